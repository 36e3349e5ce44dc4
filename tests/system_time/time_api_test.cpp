/*
 * Exercises the Windows time functions as a device program calls them, on the device that the
 * fixture provides. One test sets the wall clock and checks what the other clocks and the stored
 * offsets show afterwards; the other takes file times through conversion, comparison and refusal.
 */
#include "support/device_fixture.h"
#include "windows.h"

namespace {

using TimeApi = ce::testing::DeviceFixture;

TEST_F(TimeApi, SetLocalTimeMovesTheWallClockOnly) {
    // The third field is the weekday and the fourth the day. The weekday is given as 0 here, yet
    // reading the clock back must yield the computed 1.
    SYSTEMTIME target{2031, 7, 0, 14, 9, 30, 0, 0};
    DWORD ticksBefore = GetTickCount();
    ASSERT_TRUE(SetLocalTime(&target));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, 2031);
    EXPECT_EQ(now.wMonth, 7);
    EXPECT_EQ(now.wDay, 14);
    EXPECT_EQ(now.wHour, 9);
    EXPECT_EQ(now.wMinute, 30);
    EXPECT_EQ(now.wDayOfWeek, 1) << "14 July 2031 is a Monday";
    SYSTEMTIME system{};
    GetSystemTime(&system);
    EXPECT_EQ(system.wHour, 9) << "no time zones on the device";
    EXPECT_LT(GetTickCount() - ticksBefore, 5000u) << "the tick count did not jump";
    // Every process of the device sees it: it is in the clock file.
    EXPECT_NE(device().readClock().wallMs, 0);

    SYSTEMTIME bad{2031, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_FALSE(SetLocalTime(&bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(TimeApi, FileTimeFunctions) {
    SYSTEMTIME st{2024, 2, 0, 29, 23, 59, 59, 999};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    FILETIME later = ft;
    later.dwLowDateTime += 10000;   // one millisecond, carrying into the high part if needed
    // The low half is unsigned, so a sum smaller than before the addition means that it wrapped
    // and one must be carried.
    if (later.dwLowDateTime < ft.dwLowDateTime) ++later.dwHighDateTime;
    EXPECT_EQ(CompareFileTime(&ft, &later), -1);
    EXPECT_EQ(CompareFileTime(&later, &ft), 1);
    EXPECT_EQ(CompareFileTime(&ft, &ft), 0);
    FILETIME highFirst{0, 2}, lowBig{0xFFFFFFFF, 1};
    EXPECT_EQ(CompareFileTime(&highFirst, &lowBig), 1) << "the high word decides first";
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&later, &back));
    // One millisecond after 23:59:59.999 on 29 February 2024 is midnight on 1 March.
    EXPECT_EQ(back.wMonth, 3);
    EXPECT_EQ(back.wDay, 1);
    EXPECT_EQ(back.wHour, 0);
    FILETIME top{0, 0x80000000};
    EXPECT_FALSE(FileTimeToSystemTime(&top, &back));
    SYSTEMTIME invalid{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&invalid, &ft));
}

}  // namespace
