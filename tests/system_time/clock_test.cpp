/*
 * Checks the conversions between calendar fields and 100 ns counts since 1601, then the device
 * clock and time zones built on them. The make helper turns a plain list of numbers into a
 * SYSTEMTIME, and the zone tests reuse it through utc, which writes expected moments as Unix
 * seconds. Conversions are compared with known values and walked day by day, while the zone tests
 * look at the minutes around a change. The test that alters the process's TZ puts it back at its
 * end, because the environment is shared by the tests of one process.
 */
#include "system/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct Civil {
    int y, mo, d, h, mi, s, ms;
};

SYSTEMTIME make(const Civil& c) {
    // The empty initialiser leaves wDayOfWeek at 0, so a test that compares whole structures has
    // to set the weekday itself.
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(c.y);
    st.wMonth = static_cast<WORD>(c.mo);
    st.wDay = static_cast<WORD>(c.d);
    st.wHour = static_cast<WORD>(c.h);
    st.wMinute = static_cast<WORD>(c.mi);
    st.wSecond = static_cast<WORD>(c.s);
    st.wMilliseconds = static_cast<WORD>(c.ms);
    return st;
}

struct RoundTrip {
    Civil when;
    uint64_t fileTime;   // independently known value, in 100 ns units since 1601
    int dayOfWeek;       // 0 = Sunday
};

TEST(FileTimeConversion, KnownMomentsRoundTrip) {
    const RoundTrip cases[] = {
        {{1601, 1, 1, 0, 0, 0, 0}, 0ull, 1},
        // 1970-01-01 is 11644473600 s after 1601-01-01 (the Unix epoch offset).
        {{1970, 1, 1, 0, 0, 0, 0}, 116444736000000000ull, 4},
        {{1999, 12, 31, 23, 59, 59, 999}, 125911583999990000ull, 5},
        {{2000, 2, 29, 0, 0, 0, 0}, 125962560000000000ull, 2},
        {{2000, 3, 1, 12, 30, 15, 250}, 125963874152500000ull, 3},
        {{2100, 2, 28, 0, 0, 0, 0}, 157519296000000000ull, 0},
        {{2100, 3, 1, 0, 0, 0, 0}, 157520160000000000ull, 1},
        {{30827, 12, 31, 23, 59, 59, 999}, 9223149887999990000ull, 5},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(std::to_string(c.when.y) + "-" + std::to_string(c.when.mo) + "-" + std::to_string(c.when.d));
        // Starts at 1 because the 1601 case expects 0; a conversion that returned true without
        // writing its output would otherwise pass.
        uint64_t ft = 1;
        ASSERT_TRUE(ce::clock::systemTimeToFileTime(make(c.when), ft));
        EXPECT_EQ(ft, c.fileTime);
        SYSTEMTIME back{};
        ASSERT_TRUE(ce::clock::fileTimeToSystemTime(ft, back));
        SYSTEMTIME expected = make(c.when);
        expected.wDayOfWeek = static_cast<WORD>(c.dayOfWeek);
        // SYSTEMTIME is eight 16-bit fields without padding, so a byte comparison covers them all,
        // the computed weekday included.
        EXPECT_EQ(0, memcmp(&back, &expected, sizeof back))
            << back.wYear << "-" << back.wMonth << "-" << back.wDay << " " << back.wHour << ":" << back.wMinute << ":"
            << back.wSecond << "." << back.wMilliseconds << " dow " << back.wDayOfWeek;
    }
}

TEST(FileTimeConversion, EveryDayOfFourCenturiesRoundTrips) {
    // Walking day by day catches any slip at month, leap-year and century boundaries.
    SYSTEMTIME prev{};
    ASSERT_TRUE(ce::clock::fileTimeToSystemTime(0, prev));
    const uint64_t day = 864000000000ull;
    // 146097 days make one 400-year Gregorian cycle. The walk covers two cycles and some 400 days
    // more, from 1601 into 2402, so it meets leap centuries (2000, 2400) as well as ordinary ones
    // (1700, 2100).
    for (uint64_t n = 1; n < 146097 * 2 + 400; ++n) {
        // The extra 123456789 units put each sample 12.3456789 s after midnight, so the way back
        // also has to cope with a part smaller than a millisecond.
        uint64_t ft = n * day + 123456789;
        SYSTEMTIME st{};
        ASSERT_TRUE(ce::clock::fileTimeToSystemTime(ft, st));
        bool nextDay = st.wYear == prev.wYear && st.wMonth == prev.wMonth && st.wDay == prev.wDay + 1;
        bool nextMonth = st.wYear == prev.wYear && st.wMonth == prev.wMonth + 1 && st.wDay == 1;
        bool nextYear = st.wYear == prev.wYear + 1 && st.wMonth == 1 && st.wDay == 1 && prev.wMonth == 12 &&
                        prev.wDay == 31;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        // Day 0 is a Monday, and the weekday has to advance by one each day, wrapping from 6
        // (Saturday) to 0 (Sunday).
        ASSERT_EQ(st.wDayOfWeek, (prev.wDayOfWeek + 1) % 7);
        uint64_t back = 0;
        ASSERT_TRUE(ce::clock::systemTimeToFileTime(st, back));
        // SYSTEMTIME holds whole milliseconds, which are 10000 units each, so the last 6789 units
        // of the sample are lost and the rest must come back exactly.
        ASSERT_EQ(back, ft - ft % 10000);
        prev = st;
    }
}

TEST(FileTimeConversion, LastRepresentableMoment) {
    SYSTEMTIME st{};
    // The largest signed 64-bit value is 922337203685.4775807 s after 1601; the fraction is cut,
    // not rounded, to 477 ms.
    ASSERT_TRUE(ce::clock::fileTimeToSystemTime(0x7FFFFFFFFFFFFFFFull, st));
    EXPECT_EQ(st.wYear, 30828);
    EXPECT_EQ(st.wMonth, 9);
    EXPECT_EQ(st.wDay, 14);
    EXPECT_EQ(st.wHour, 2);
    EXPECT_EQ(st.wMinute, 48);
    EXPECT_EQ(st.wSecond, 5);
    EXPECT_EQ(st.wMilliseconds, 477);
    // Values with the top bit set are refused, from the first one after the last moment up to the
    // largest.
    EXPECT_FALSE(ce::clock::fileTimeToSystemTime(0x8000000000000000ull, st));
    EXPECT_FALSE(ce::clock::fileTimeToSystemTime(0xFFFFFFFFFFFFFFFFull, st));
}

TEST(FileTimeConversion, InvalidFieldsAreRefused) {
    const struct {
        const char* what;
        Civil when;
    } cases[] = {
        {"month 0", {2024, 0, 1, 0, 0, 0, 0}},
        {"month 13", {2024, 13, 1, 0, 0, 0, 0}},
        {"day 0", {2024, 1, 0, 0, 0, 0, 0}},
        {"31 April", {2024, 4, 31, 0, 0, 0, 0}},
        {"31 June", {2024, 6, 31, 0, 0, 0, 0}},
        {"32 January", {2024, 1, 32, 0, 0, 0, 0}},
        {"29 February 1900", {1900, 2, 29, 0, 0, 0, 0}},
        {"29 February 2100", {2100, 2, 29, 0, 0, 0, 0}},
        {"29 February 2023", {2023, 2, 29, 0, 0, 0, 0}},
        {"30 February 2000", {2000, 2, 30, 0, 0, 0, 0}},
        {"hour 24", {2024, 1, 1, 24, 0, 0, 0}},
        {"minute 60", {2024, 1, 1, 0, 60, 0, 0}},
        {"second 60", {2024, 1, 1, 0, 0, 60, 0}},
        {"milliseconds 1000", {2024, 1, 1, 0, 0, 0, 1000}},
        {"year 1600", {1600, 12, 31, 23, 59, 59, 999}},
        {"year 30828", {30828, 1, 1, 0, 0, 0, 0}},
        {"year 0", {0, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A recognisable starting value shows that a refused conversion leaves the caller's output
        // as it was.
        uint64_t ft = 42;
        EXPECT_FALSE(ce::clock::systemTimeToFileTime(make(c.when), ft)) << c.what;
        EXPECT_EQ(ft, 42u) << c.what << ": output touched on failure";
    }
    // Valid dates right beside the refused ones show that the refusals come from the fields and
    // not from 29 February as such.
    uint64_t ft = 0;
    EXPECT_TRUE(ce::clock::systemTimeToFileTime(make({2000, 2, 29, 23, 59, 59, 999}), ft)) << "2000 is a leap year";
    EXPECT_TRUE(ce::clock::systemTimeToFileTime(make({2024, 2, 29, 0, 0, 0, 0}), ft));
}

TEST(FileTimeConversion, DayOfWeekOnInputIsIgnored) {
    SYSTEMTIME st = make({2024, 5, 17, 8, 0, 0, 0});
    uint64_t a = 0, b = 0;
    ASSERT_TRUE(ce::clock::systemTimeToFileTime(st, a));
    // 17 May 2024 is a Friday (5), so both the 0 left by make and this 6 are wrong, and neither
    // may alter the result.
    st.wDayOfWeek = 6;
    ASSERT_TRUE(ce::clock::systemTimeToFileTime(st, b));
    EXPECT_EQ(a, b);
}

TEST(DeviceClock, OffsetsShiftLocalTimeAndTicks) {
    ce::ClockOffsets zero;
    ce::ClockOffsets ahead{3'600'000, 5'000'000'000, {}};
    int64_t local = ce::clock::deviceLocalMs(zero);
    int64_t shifted = ce::clock::deviceLocalMs(ahead);
    // The two readings are taken one after the other, so the difference is an hour plus the time
    // between the calls; two seconds of slack allow for a slow machine.
    EXPECT_NEAR(static_cast<double>(shifted - local), 3'600'000.0, 2000.0);
    // The local clock agrees with the host's local calendar at least to the year.
    SYSTEMTIME st = ce::clock::systemTimeFromMs(local);
    time_t now = time(nullptr);
    tm lt{};
    localtime_r(&now, &lt);
    EXPECT_EQ(st.wYear, lt.tm_year + 1900);
    EXPECT_EQ(st.wMonth, lt.tm_mon + 1);

    uint32_t t0 = ce::clock::tickCount(zero);
    uint32_t t1 = ce::clock::tickCount(ahead);
    // 5e9 ms ahead, truncated to 32 bits.
    uint32_t expected = static_cast<uint32_t>(t0 + static_cast<uint32_t>(5'000'000'000ull & 0xFFFFFFFFull));
    // 5000000000 modulo 2^32 is 705032704. The unsigned subtraction stays right when the counter
    // wraps, and a tick count below the expected one turns into a huge number and fails.
    EXPECT_LE(static_cast<uint32_t>(t1 - expected), 2000u);
}

TEST(DeviceClock, MsConversionClampsOutOfRange) {
    // A moment before 1601 becomes the first day of the range, and one beyond the end lands in its
    // last year, 30828; neither reports an error.
    SYSTEMTIME st = ce::clock::systemTimeFromMs(-5);
    EXPECT_EQ(st.wYear, 1601);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    st = ce::clock::systemTimeFromMs(INT64_MAX);
    EXPECT_EQ(st.wYear, 30828);
}

}  // namespace

namespace zone_tests {

using ce::clock::TimeZone;

// Unix seconds of a UTC date and time.
int64_t utc(int y, int mo, int d, int h, int mi) {
    uint64_t ft = 0;
    // A fatal ASSERT cannot be used in a function that returns a value. After a failed conversion
    // ft is still 0 and the result is -11644473600.
    EXPECT_TRUE(ce::clock::systemTimeToFileTime(make({y, mo, d, h, mi, 0, 0}), ft));
    return static_cast<int64_t>(ft / 10'000'000) - 11'644'473'600;
}

TEST(TimeZone, NamesAreZoneNamesNeverPaths) {
    for (const char* good : {"Europe/Berlin", "Etc/GMT+5", "America/Port-au-Prince", "UTC", "America/Argentina/Salta"})
        EXPECT_TRUE(TimeZone::validName(good)) << good;
    // Covers empty names, absolute paths, parent steps, empty components, a leading dot, blanks,
    // line breaks and backslashes.
    for (const char* bad : {"", "/etc/passwd", "../../etc/passwd", "Europe/../../x", "Europe//Berlin", "Europe/",
                            ".hidden", "Europe/Ber lin", "Europe/Berlin\n", "a\\b"})
        EXPECT_FALSE(TimeZone::validName(bad)) << bad;
    EXPECT_EQ(TimeZone::named("No/Such_Zone"), nullptr);
    EXPECT_EQ(TimeZone::named("zone.tab"), nullptr) << "a file of the database that is no zone";
    // The data begins with the right signature but ends before a full header, which must give null
    // and not a half-built zone.
    EXPECT_EQ(TimeZone::fromTzif("x", "TZif2 and then nothing"), nullptr);
}

TEST(TimeZone, OffsetsFollowTheZonesChangesAndRulesPastTheListedOnes) {
    const auto berlin = TimeZone::named("Europe/Berlin");
    const auto tokyo = TimeZone::named("Asia/Tokyo");
    const auto newYork = TimeZone::named("America/New_York");
    // The table below dereferences these pointers, so a missing zone has to end the test here.
    ASSERT_TRUE(berlin && tokyo && newYork);
    struct Case {
        const TimeZone& zone;
        int64_t at;
        // Seconds to add to UTC, so places west of Greenwich are negative: New York goes from
        // -14400 to -18000 at 06:00 UTC.
        int32_t offset;
    } cases[] = {
        {*tokyo, utc(2026, 12, 15, 2, 0), 9 * 3600},
        {*berlin, utc(2027, 1, 10, 12, 0), 3600},
        {*berlin, utc(2027, 3, 28, 0, 59), 3600},     // a minute before the change to summer time
        {*berlin, utc(2027, 3, 28, 1, 0), 7200},
        {*berlin, utc(2060, 7, 1, 12, 0), 7200},      // past the listed changes: the zone's rule
        {*berlin, utc(2060, 12, 1, 12, 0), 3600},
        {*newYork, utc(2026, 11, 1, 5, 59), -4 * 3600},
        {*newYork, utc(2026, 11, 1, 6, 0), -5 * 3600},
    };
    for (const auto& c : cases) EXPECT_EQ(c.zone.offsetAt(c.at), c.offset) << c.zone.name() << " at " << c.at;
}

TEST(TimeZone, SkippedLocalTimesAreReachedAtTheChangeAndRepeatedOnesAtTheirFirstOccurrence) {
    const auto berlin = TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    struct Case {
        const char* what;
        // A local clock reading written through utc as if it were UTC, whereas reached is a true
        // UTC moment. Berlin's 02:30 on 25 October 2026 happens at 00:30 and again at 01:30 UTC,
        // and the first is expected.
        int64_t local;
        int64_t reached;
    } cases[] = {
        {"ordinary winter time", utc(2027, 1, 10, 12, 0), utc(2027, 1, 10, 11, 0)},
        {"02:30 that the spring change skips", utc(2027, 3, 28, 2, 30), utc(2027, 3, 28, 1, 0)},
        {"02:00, the first skipped moment", utc(2027, 3, 28, 2, 0), utc(2027, 3, 28, 1, 0)},
        {"03:00, the first moment after", utc(2027, 3, 28, 3, 0), utc(2027, 3, 28, 1, 0)},
        {"02:30 that the autumn change repeats", utc(2026, 10, 25, 2, 30), utc(2026, 10, 25, 0, 30)},
        {"03:00 after the repeated hour", utc(2026, 10, 25, 3, 0), utc(2026, 10, 25, 2, 0)},
        {"a skipped moment past the listed changes", utc(2060, 3, 28, 2, 30), utc(2060, 3, 28, 1, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(berlin->firstMomentReaching(c.local), c.reached) << c.what;
}

TEST(DeviceClock, LocalTimeComesFromTheDevicesZoneNotTheProcesssTz) {
    const char* saved = std::getenv("TZ");
    // Copied before the loop, since setenv may invalidate the text that getenv points to.
    const std::string was = saved ? saved : "";
    ce::ClockOffsets tokyo;
    tokyo.zone = "Asia/Tokyo";
    ce::ClockOffsets utcZone;
    utcZone.zone = "UTC";
    for (const char* tz : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        const int64_t unixMs = utc(2026, 12, 15, 2, 0) * 1000;
        // Both readings are of the same fixed moment, so their difference is Tokyo's nine hours
        // alone, whatever TZ the process has.
        EXPECT_EQ(ce::clock::deviceLocalMsAt(tokyo, unixMs) - ce::clock::deviceLocalMsAt(utcZone, unixMs), 9 * 3'600'000)
            << "TZ=" << tz;
    }
    if (saved) ::setenv("TZ", was.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST(DeviceClock, TheServicesMomentForADeviceTimeHonoursTheZoneAndTheWallOffset) {
    ce::ClockOffsets c;
    c.zone = "Europe/Berlin";
    // Device times count milliseconds from 1601, so the seconds that utc took off are added back.
    auto deviceMs = [](int y, int mo, int d, int h, int mi) { return (utc(y, mo, d, h, mi) + 11'644'473'600) * 1000; };
    // The additional 250 ms vanish here, because the clock jumps over the whole skipped hour at
    // 01:00 UTC; in the repeated hour below they are kept.
    EXPECT_EQ(ce::clock::unixMsWhenDeviceShows(c, deviceMs(2027, 3, 28, 2, 30) + 250), utc(2027, 3, 28, 1, 0) * 1000)
        << "a skipped moment comes at the change";
    EXPECT_EQ(ce::clock::unixMsWhenDeviceShows(c, deviceMs(2026, 10, 25, 2, 30) + 250), utc(2026, 10, 25, 0, 30) * 1000 + 250)
        << "a repeated moment comes once, the first time";
    c.wallMs = 3'600'000;   // the device clock an hour ahead of the zone's
    // The device shows 13:00 when Berlin has 12:00, which in winter is 11:00 UTC.
    EXPECT_EQ(ce::clock::unixMsWhenDeviceShows(c, deviceMs(2027, 1, 10, 13, 0)), utc(2027, 1, 10, 11, 0) * 1000);
}

}  // namespace zone_tests
