// The time functions of the API. The device's zone (device root) makes its local time; "system" time is
// the device's local time too, as on a device whose programs only know local time.
#include <chrono>
#include <thread>

#include "system/clock.h"
#include "system/process.h"
#include "winbase.h"

namespace {

ce::ClockOffsets offsets() {
    return ce::Process::active() ? ce::Process::get().clock() : ce::ClockOffsets{};
}

uint64_t toU64(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME st) {
    if (!st) return;
    *st = ce::clock::systemTimeFromMs(ce::clock::deviceLocalMs(offsets()));
}

void GetSystemTime(LPSYSTEMTIME st) {
    GetLocalTime(st);
}

BOOL SetLocalTime(const SYSTEMTIME* st) {
    uint64_t ft = 0;
    if (!st || !ce::clock::systemTimeToFileTime(*st, ft)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ce::Process::active()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ce::Process& process = ce::Process::get();
    // Only the wall clock moves; the tick count (and so every timer) keeps running as before.
    ce::ClockOffsets c = process.root().readClock();
    c.wallMs = ce::clock::wallOffsetShowing(c, static_cast<int64_t>(ft / 10'000));
    if (!process.root().writeClock(c)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    process.reloadClock();
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    uint64_t value = 0;
    if (!st || !ft || !ce::clock::systemTimeToFileTime(*st, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ft->dwLowDateTime = static_cast<DWORD>(value);
    ft->dwHighDateTime = static_cast<DWORD>(value >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (!ft || !st || !ce::clock::fileTimeToSystemTime(toU64(*ft), *st)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    if (!a || !b) return 0;
    uint64_t x = toU64(*a), y = toU64(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

DWORD GetTickCount() {
    return ce::clock::tickCount(offsets());
}

void Sleep(DWORD ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
