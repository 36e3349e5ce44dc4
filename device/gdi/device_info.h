// What graphics needs to know about the device it runs on, told by the process that sets the device up.
#pragma once
#include "wintypes.h"

namespace ce::gdi {

// Screen size of the device profile (240 x 320 when no device is set up for this process).
SIZE deviceScreenSize();
// Major version of the device's operating system (3 when no device is set up).
int deviceOsMajor();

// Called as the process's device is set up and again (with the defaults) as it goes.
void setDeviceInfo(SIZE screen, int osMajor);
void resetDeviceInfo();

}  // namespace ce::gdi
