// Calendar arithmetic behind the month grid.
#include <gtest/gtest.h>

#include "controls/monthcal_date.h"

namespace {

using ce::controls::Date;
namespace cc = ce::controls;

TEST(MonthCalDate, LeapYearsFollowTheGregorianRule) {
    struct Case { int year; int febDays; };
    // 1900 and 2100 divide by 100 but not by 400 and stay common years; 2000 and 2400 divide by
    // 400 and are leap years.
    const Case cases[] = {{2024, 29}, {2023, 28}, {1900, 28}, {2000, 29}, {2100, 28}, {1601, 28}, {2400, 29}};
    for (const auto& c : cases) EXPECT_EQ(cc::daysInMonth(c.year, 2), c.febDays) << c.year;
    // A month outside 1..12 gives 0 days, so no day number can pass as valid in it.
    EXPECT_EQ(cc::daysInMonth(2023, 0), 0);
    EXPECT_EQ(cc::daysInMonth(2023, 13), 0);
}

TEST(MonthCalDate, DayOfWeekOfKnownDates) {
    // Days of the week count from Sunday as 0, the numbering SYSTEMTIME uses for wDayOfWeek.
    struct Case { Date d; int dow; };
    const Case cases[] = {
        {{1601, 1, 1}, 1},    // Monday, the start of FILETIME
        {{1970, 1, 1}, 4},
        {{2000, 2, 29}, 2},
        {{2023, 10, 1}, 0},   // a month beginning on a Sunday
        {{2026, 12, 13}, 0},
        {{2100, 3, 1}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(cc::dayOfWeek(c.d), c.dow) << c.d.year << "-" << c.d.month << "-" << c.d.day;
}

TEST(MonthCalDate, AddMonthsClampsTheDayAndCrossesYears) {
    struct Case { Date from; int months; Date want; };
    // The month moves first and the day is then cut to that month's length: 31 March 2024 less 13
    // months is February 2023, so 31 becomes 28.
    const Case cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2023, 12, 15}, 1, {2024, 1, 15}},
        {{2024, 1, 15}, -1, {2023, 12, 15}},
        {{2024, 3, 31}, -13, {2023, 2, 28}},
        {{2024, 5, 10}, 0, {2024, 5, 10}},
    };
    for (const auto& c : cases) EXPECT_EQ(cc::addMonths(c.from, c.months), c.want) << c.months;
}

TEST(MonthCalDate, AddDaysCrossesMonthAndYearEnds) {
    EXPECT_EQ(cc::addDays({2023, 12, 31}, 1), (Date{2024, 1, 1}));
    EXPECT_EQ(cc::addDays({2024, 3, 1}, -1), (Date{2024, 2, 29}));
    // 2024 has 366 days, so this lands exactly on the next New Year's Day.
    EXPECT_EQ(cc::addDays({2024, 1, 1}, 366), (Date{2025, 1, 1}));
    EXPECT_EQ(cc::addDays({2024, 1, 25}, 7), (Date{2024, 2, 1}));
}

TEST(MonthCalDate, GridStartsOnTheSundayBeforeTheFirst) {
    // October 2023 begins on a Sunday: the 1st is the first cell.
    EXPECT_EQ(cc::gridDate({2023, 10, 17}, 0), (Date{2023, 10, 1}));
    // February 2024 begins on a Thursday: four days of January lead.
    EXPECT_EQ(cc::gridDate({2024, 2, 1}, 0), (Date{2024, 1, 28}));
    // Cells 0..3 hold 28..31 January and cells 4..32 hold the 29 days of February. March starts at
    // cell 33, which puts 9 March in cell 41, the last of six weeks.
    EXPECT_EQ(cc::gridDate({2024, 2, 1}, 4), (Date{2024, 2, 1}));
    EXPECT_EQ(cc::gridDate({2024, 2, 1}, 41), (Date{2024, 3, 9}));
    // Every day of every month of a few years lands in the 42 cells.
    for (int y : {2023, 2024, 2100}) {
        for (int m = 1; m <= 12; ++m) {
            const Date last{y, m, cc::daysInMonth(y, m)};
            int found = -1;
            for (int i = 0; i < 42; ++i)
                if (cc::gridDate({y, m, 1}, i) == last) found = i;
            // The earliest cell a last day can take is 27, for a 28-day month that begins on a
            // Sunday. A value of -1 means the day was not in the grid.
            EXPECT_GE(found, 27) << y << "-" << m;
        }
    }
}

TEST(MonthCalDate, ValidityAndSystemTimeRoundTrip) {
    EXPECT_TRUE(cc::isValidDate({2024, 2, 29}));
    EXPECT_FALSE(cc::isValidDate({2023, 2, 29}));
    // The day before 1 January 1601, where FILETIME starts, is already refused.
    EXPECT_FALSE(cc::isValidDate({1600, 12, 31}));
    EXPECT_FALSE(cc::isValidDate({2023, 4, 31}));
    EXPECT_FALSE(cc::isValidDate({2023, 0, 1}));

    SYSTEMTIME st{};
    st.wHour = 9;
    st.wMinute = 30;
    // Storing a date works out the day of the week but must leave the time fields alone, so the
    // hour set above has to survive.
    cc::storeDate({2026, 12, 13}, st);
    EXPECT_EQ(st.wDayOfWeek, 0);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(cc::dateOf(st), (Date{2026, 12, 13}));
}

}  // namespace
