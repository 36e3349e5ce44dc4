// Device profile lookups for graphics.
#include "gdi/device_info.h"

#include <atomic>

namespace ce::gdi {
namespace {

// Holds the process-wide screen size and OS version in one static built on first use, each field a
// separate atomic; resetDeviceInfo repeats these defaults, so both places must change together.
struct DeviceInfo {
    std::atomic<LONG> width{240}, height{320};
    std::atomic<int> osMajor{3};
};

DeviceInfo& info() {
    static DeviceInfo i;
    return i;
}

}  // namespace

SIZE deviceScreenSize() { return SIZE{info().width.load(), info().height.load()}; }

int deviceOsMajor() { return info().osMajor.load(); }

void setDeviceInfo(SIZE screen, int osMajor) {
    info().width = screen.cx;
    info().height = screen.cy;
    info().osMajor = osMajor;
}

void resetDeviceInfo() { setDeviceInfo(SIZE{240, 320}, 3); }

}  // namespace ce::gdi
