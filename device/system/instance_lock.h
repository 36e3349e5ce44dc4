// One copy of a program per device: the first copy of a program path holds a lock for its whole life, taken
// before the program looks for a running copy of itself. A later copy knows it came second however the
// starts were timed, and waits for the first one's windows instead of starting beside it.
#pragma once
#include <filesystem>

#include "system/device_root.h"

namespace ce::instance {

// Takes the lock of the program at `exe` on the device; true when this process is the first copy.
bool acquire(const DeviceRoot& root, const std::filesystem::path& exe);
// Another copy of this program held the lock when this one started, and still did at the last look.
bool secondCopy();
// Tries the lock again (the first copy may have ended); true once this process holds it.
bool tryAgain();

}  // namespace ce::instance
