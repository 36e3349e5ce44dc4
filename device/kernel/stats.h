// What this process holds of the device right now: live objects per kind and its memory, for leak checks.
#pragma once
#include <cstddef>
#include <string>

namespace ce::kernel {

struct DeviceStats {
    size_t windows = 0;      // created and not yet destroyed
    size_t classes = 0;      // registered window classes
    size_t timers = 0;
    size_t dcs = 0;          // memory and window device contexts
    size_t bitmaps = 0;      // stock objects are never counted
    size_t pens = 0;
    size_t brushes = 0;
    size_t fonts = 0;
    size_t icons = 0;
    size_t handles = 0;      // kernel handles: files, searches, processes
    size_t residentKb = 0;   // the process's resident memory
    size_t heapBytes = 0;    // heap blocks in use
};

// Reads counters the registries keep as they go; nothing is scanned.
DeviceStats deviceStats();
// One JSON object on one line.
std::string statsJson(const DeviceStats& s);

}  // namespace ce::kernel
