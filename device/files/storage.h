// The device's object store has a fixed size when its profile gives one, as a handheld's does: a write that
// would take the device's files past it fails with ERROR_DISK_FULL and writes nothing.
#pragma once
#include <cstdint>
#include <optional>

#include "system/device_root.h"

namespace ce::files {

// The size of this process's device storage; nullopt when the profile sets none.
std::optional<uint64_t> storageLimit();

// Bytes held by the device's files (every regular file under the root's "\").
uint64_t storageInUse(const DeviceRoot& root);

// False, with ERROR_DISK_FULL, when the device's files may not grow by `growth` bytes. Costs nothing
// without a limit.
bool roomToGrow(uint64_t growth);

// The read-only attribute, kept in the host file's owner write bit so it holds for every process (and for
// root, whom the host's permissions would not stop).
bool isReadOnly(unsigned mode);

}  // namespace ce::files
