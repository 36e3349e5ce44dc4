#include "system/clock.h"

#include <time.h>

#include <limits>
#include <mutex>

namespace ce::clock {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kTicksPerMs = 10'000;   // FILETIME counts 100 ns units
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;          // the last whole year a FILETIME can hold
constexpr int kDaysPer400Years = 146'097;
constexpr int kDaysPer100Years = 36'524;  // a century of the cycle starting in 1601 whose last year is not leap
constexpr int kDaysPer4Years = 1'461;
constexpr int64_t kUnixEpochMs = 11'644'473'600'000;   // 1970-01-01 in ms since 1601-01-01

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int m) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

int64_t leapYearsUpTo(int64_t y) { return y / 4 - y / 100 + y / 400; }

// Days from 1601-01-01 to the given date; the fields must already be valid.
int64_t daysSince1601(int64_t y, int m, int d) {
    int64_t days = 365 * (y - kFirstYear) + leapYearsUpTo(y - 1) - leapYearsUpTo(kFirstYear - 1);
    for (int i = 1; i < m; ++i) days += daysInMonth(y, i);
    return days + d - 1;
}

struct Date {
    int64_t year;
    int month;
    int day;
};

// Inverse of daysSince1601. 1601 starts a 400-year cycle whose fourth century ends with a leap year (2000, 2400, ...).
Date dateFromDays(int64_t days) {
    int64_t cycles = days / kDaysPer400Years;
    int64_t d = days % kDaysPer400Years;
    int64_t centuries = d / kDaysPer100Years;
    if (centuries > 3) centuries = 3;
    d -= centuries * kDaysPer100Years;
    int64_t quads = d / kDaysPer4Years;
    d -= quads * kDaysPer4Years;
    int64_t years = d / 365;
    if (years > 3) years = 3;
    d -= years * 365;
    Date out{kFirstYear + 400 * cycles + 100 * centuries + 4 * quads + years, 1, 0};
    while (d >= daysInMonth(out.year, out.month)) {
        d -= daysInMonth(out.year, out.month);
        ++out.month;
    }
    out.day = static_cast<int>(d) + 1;
    return out;
}

int64_t timespecMs(clockid_t id, timespec& ts) {
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

int64_t hostMonotonicMs() {
    timespec ts{};
    return timespecMs(CLOCK_MONOTONIC, ts);
}

int64_t hostRealtimeMs() {
    timespec ts{};
    return timespecMs(CLOCK_REALTIME, ts);
}

namespace {

// Zones loaded once per name; the host's is read again at most once a second, so a host changing its zone
// (a laptop travelling) is followed without a file read on every call.
struct ZoneCache {
    std::mutex lock;
    std::string namedName;
    std::shared_ptr<const TimeZone> named, host;
    int64_t hostReadAt = 0;
};

ZoneCache& zoneCache() {
    static ZoneCache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const TimeZone> zoneOf(const ClockOffsets& c) {
    ZoneCache& cache = zoneCache();
    std::lock_guard guard(cache.lock);
    if (!c.zone.empty() && c.zone != "host") {
        if (cache.namedName != c.zone) {
            cache.namedName = c.zone;
            cache.named = TimeZone::named(c.zone);
        }
        if (cache.named) return cache.named;
    }
    const int64_t now = hostMonotonicMs();
    if (!cache.host || now - cache.hostReadAt >= 1000) {
        cache.host = TimeZone::host();
        cache.hostReadAt = now;
    }
    return cache.host;
}

void forgetHostZone() {
    ZoneCache& cache = zoneCache();
    std::lock_guard guard(cache.lock);
    cache.host.reset();
}

int64_t deviceLocalMsAt(const ClockOffsets& c, int64_t unixMs) {
    const int64_t seconds = unixMs / 1000 - (unixMs % 1000 < 0 ? 1 : 0);
    const int64_t ms = unixMs + int64_t{zoneOf(c)->offsetAt(seconds)} * 1000 + kUnixEpochMs + c.wallMs;
    return ms < 0 ? 0 : ms;
}

int64_t deviceLocalMs(const ClockOffsets& c) { return deviceLocalMsAt(c, hostRealtimeMs()); }

int64_t unixMsWhenDeviceShows(const ClockOffsets& c, int64_t deviceMs) {
    const auto zone = zoneOf(c);
    const int64_t local = deviceMs - c.wallMs - kUnixEpochMs;
    const int64_t localSeconds = local / 1000 - (local % 1000 < 0 ? 1 : 0);
    const int64_t first = zone->firstMomentReaching(localSeconds);
    // Within a skipped span the change itself is the moment; otherwise the milliseconds carry over.
    return first * 1000 + (zone->localSeconds(first) == localSeconds ? local - localSeconds * 1000 : 0);
}

int64_t wallOffsetShowing(const ClockOffsets& c, int64_t deviceMs) {
    ClockOffsets plain = c;
    plain.wallMs = 0;
    return deviceMs - deviceLocalMsAt(plain, hostRealtimeMs());
}

uint32_t tickCount(const ClockOffsets& c) {
    // Wraps like the device's 32-bit millisecond counter.
    return static_cast<uint32_t>(static_cast<uint64_t>(hostMonotonicMs() + c.tickMs));
}

bool systemTimeToFileTime(const SYSTEMTIME& st, uint64_t& ft) {
    if (st.wYear < kFirstYear || st.wYear > kLastYear) return false;
    if (st.wMonth < 1 || st.wMonth > 12) return false;
    if (st.wDay < 1 || st.wDay > daysInMonth(st.wYear, st.wMonth)) return false;
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) return false;
    int64_t days = daysSince1601(st.wYear, st.wMonth, st.wDay);
    int64_t ms = days * kMsPerDay + ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * int64_t{1000} + st.wMilliseconds;
    ft = static_cast<uint64_t>(ms) * kTicksPerMs;
    return true;
}

bool fileTimeToSystemTime(uint64_t ft, SYSTEMTIME& st) {
    if (ft > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    int64_t ms = static_cast<int64_t>(ft / kTicksPerMs);
    int64_t days = ms / kMsPerDay;
    int64_t msOfDay = ms % kMsPerDay;
    Date date = dateFromDays(days);
    st.wYear = static_cast<WORD>(date.year);
    st.wMonth = static_cast<WORD>(date.month);
    st.wDay = static_cast<WORD>(date.day);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);   // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(msOfDay / 3'600'000);
    st.wMinute = static_cast<WORD>(msOfDay / 60'000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return true;
}

SYSTEMTIME systemTimeFromMs(int64_t msSince1601) {
    constexpr int64_t maxMs = std::numeric_limits<int64_t>::max() / kTicksPerMs;
    if (msSince1601 < 0) msSince1601 = 0;
    if (msSince1601 > maxMs) msSince1601 = maxMs;
    SYSTEMTIME st{};
    fileTimeToSystemTime(static_cast<uint64_t>(msSince1601) * kTicksPerMs, st);
    return st;
}

}  // namespace ce::clock
