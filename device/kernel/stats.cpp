/*
 * Takes a snapshot of how many windows, GDI objects and handles the process holds and how much
 * memory it uses, then formats such a snapshot as JSON. The counts come from the kernel state, the
 * GDI object table and the handle registry, the memory figures from the system and the allocator.
 * Formatting works only on the struct it is given, so a snapshot can be kept and printed later.
 */
#include "kernel/stats.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "common/handles.h"
#include "gdi/objects.h"
#include "state.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CE_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CE_HEAP_FROM_SANITIZER 1
#endif
#ifdef CE_HEAP_FROM_SANITIZER
// The sanitizer runtime's own count (its public header is not shipped with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ce::kernel {
namespace {

// The second field of statm is the resident size in pages. A file that can't be opened or parsed
// gives 0, so 0 means unknown.
size_t residentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (n != 2) return 0;
    // Pages become kilobytes: 2500 pages of 4096 bytes give 10000.
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

size_t heapBytes() {
#ifdef CE_HEAP_FROM_SANITIZER
    // The sanitizer's allocator replaces malloc; glibc's own figures would read zero.
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = ::mallinfo2();
    // Large blocks that malloc maps directly are counted only in hblkhd, so both fields are
    // needed.
    return m.uordblks + m.hblkhd;
#endif
}

}  // namespace

DeviceStats deviceStats() {
    DeviceStats s;
    KernelState& k = state();
    s.windows = k.windows.size();
    s.classes = k.classes.size();
    s.timers = k.timers.size();
    const gdi::ObjectTable& t = gdi::objects();
    s.dcs = t.liveCount(gdi::ObjKind::Dc);
    s.bitmaps = t.liveCount(gdi::ObjKind::Bitmap);
    s.pens = t.liveCount(gdi::ObjKind::Pen);
    s.brushes = t.liveCount(gdi::ObjKind::Brush);
    s.fonts = t.liveCount(gdi::ObjKind::Font);
    s.icons = t.liveCount(gdi::ObjKind::Icon);
    s.handles = handles::liveCount();
    s.residentKb = residentKb();
    s.heapBytes = heapBytes();
    return s;
}

std::string statsJson(const DeviceStats& s) {
    // The fixed text takes 123 characters and twelve 64-bit values at most 20 digits each, 363 in
    // total, so the buffer can't truncate the object.
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"windows\":%zu,\"classes\":%zu,\"timers\":%zu,\"dcs\":%zu,\"bitmaps\":%zu,\"pens\":%zu,"
                  "\"brushes\":%zu,\"fonts\":%zu,\"icons\":%zu,\"handles\":%zu,\"rss_kb\":%zu,\"heap_bytes\":%zu}",
                  s.windows, s.classes, s.timers, s.dcs, s.bitmaps, s.pens, s.brushes, s.fonts, s.icons, s.handles,
                  s.residentKb, s.heapBytes);
    return buf;
}

}  // namespace ce::kernel
