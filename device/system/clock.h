// The device clock as every process of one device sees it.
#pragma once
#include <cstdint>

#include "device_root.h"
#include "wintypes.h"

namespace ce::clock {

// Host clocks, in milliseconds.
int64_t hostMonotonicMs();
int64_t hostLocalMs();   // host local wall time, ms since 1601-01-01 (local, not UTC)
// A host moment (seconds and nanoseconds since the Unix epoch) as host local ms since 1601-01-01.
int64_t hostLocalMsAt(int64_t unixSeconds, int64_t nanoseconds);

// Device clocks with the offsets of this process's device (see process.h for how they are refreshed).
int64_t deviceLocalMs(const ClockOffsets& c);   // ms since 1601-01-01, device local time
uint32_t tickCount(const ClockOffsets& c);

// FILETIME <-> SYSTEMTIME, exact over the whole range; false for invalid fields.
bool systemTimeToFileTime(const SYSTEMTIME& st, uint64_t& ft);
bool fileTimeToSystemTime(uint64_t ft, SYSTEMTIME& st);
SYSTEMTIME systemTimeFromMs(int64_t msSince1601);

}  // namespace ce::clock
