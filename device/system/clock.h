// The device clock as every process of one device sees it.
#pragma once
#include <cstdint>
#include <memory>

#include "device_root.h"
#include "time_zone.h"
#include "wintypes.h"

namespace ce::clock {

// Host clocks, in milliseconds.
int64_t hostMonotonicMs();
int64_t hostRealtimeMs();   // ms since 1970-01-01 UTC

// The device's time zone: the one its clock names, else the host's (looked at again as the host changes it).
std::shared_ptr<const TimeZone> zoneOf(const ClockOffsets& c);
// Has the next zoneOf read the host's zone afresh (the system's zone has just changed).
void forgetHostZone();

// Device clocks (see process.h for how a process refreshes its offsets). Local times are ms since 1601-01-01.
int64_t deviceLocalMs(const ClockOffsets& c);
int64_t deviceLocalMsAt(const ClockOffsets& c, int64_t unixMs);
// The first host moment (Unix ms) at which the device clock shows `deviceMs`: a local time the zone skips
// is reached at the change that skips it, one it repeats at its first occurrence.
int64_t unixMsWhenDeviceShows(const ClockOffsets& c, int64_t deviceMs);
// The wall offset with which the device clock shows `deviceMs` now.
int64_t wallOffsetShowing(const ClockOffsets& c, int64_t deviceMs);
uint32_t tickCount(const ClockOffsets& c);

// FILETIME <-> SYSTEMTIME, exact over the whole range; false for invalid fields.
bool systemTimeToFileTime(const SYSTEMTIME& st, uint64_t& ft);
bool fileTimeToSystemTime(uint64_t ft, SYSTEMTIME& st);
SYSTEMTIME systemTimeFromMs(int64_t msSince1601);

}  // namespace ce::clock
