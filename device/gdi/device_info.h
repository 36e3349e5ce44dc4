// What graphics needs to know about the device it runs on.
#pragma once
#include "wintypes.h"

namespace ce::gdi {

// Screen size of the device profile (240 x 320 when no device is set up for this process).
SIZE deviceScreenSize();
// Major version of the device's operating system (3 when no device is set up).
int deviceOsMajor();

}  // namespace ce::gdi
