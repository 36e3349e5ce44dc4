// Device profile lookups for graphics.
#include "gdi/device_info.h"

#include "system/process.h"

namespace ce::gdi {

SIZE deviceScreenSize() {
    if (Process::active()) {
        const Profile& p = Process::get().profile();
        return SIZE{p.screenWidth, p.screenHeight};
    }
    return SIZE{240, 320};
}

int deviceOsMajor() { return Process::active() ? Process::get().profile().osMajor : 3; }

}  // namespace ce::gdi
