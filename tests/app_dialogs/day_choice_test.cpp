// Choosing the alarm's day: the program's day grid on a first-generation device, the month calendar on
// later ones, and the weekday rule behind the grid.
#include "zorpa_session.h"

using namespace zorpa_test;

namespace {

std::u16string number(int n) { return decimal(n); }

TEST(DayOfWeekRule, FollowsTheGregorianCalendar) {
    struct Case {
        int d, m, y, expected;
    };
    // Sunday is 0 and Saturday 6. The century rule is covered on both sides: 29 February 2000 is a
    // Tuesday and 1 March the Wednesday after it, while 1 February and 1 March 2100 are both
    // Mondays, 28 days apart.
    const Case cases[] = {
        {1, 1, 2000, 6}, {29, 2, 2000, 2}, {1, 3, 2000, 3}, {1, 10, 2000, 0}, {1, 2, 2100, 1},
        {1, 3, 2100, 1}, {25, 12, 1999, 6}, {31, 12, 2250, 2}, {1, 1, 1996, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(DayOfWeek(c.d, c.m, c.y), c.expected) << c.d << "." << c.m << "." << c.y;
}

// Runs the day grid both alone, through openGrid, and from the alarm dialog. Reporting major
// version 1 is what makes button 1055 bring up the grid; MonthCalendar below keeps the session's
// default and gets the system control.
class DayGrid : public ZorpaSession {
protected:
    int osMajor() const override { return 1; }

    // Dialog 113 on its own over the main window, starting from dialogDateTime.
    HWND openGrid(int year, int month) {
        // Must be set before the dialog is created, since the grid takes its month from here. Day
        // 15 exists in every month.
        dialogDateTime = at(year, month, 15, 10, 0);
        HRSRC found = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(113), RT_DIALOG);
        auto tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(GetModuleHandleW(nullptr), found)));
        // Created modeless, so the call returns at once and the test can send commands and read
        // buttons directly. The caller has to destroy the window.
        HWND d = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), tmpl, MainWindow, DayChoiceDialogProc, 0);
        pump();
        return d;
    }
    static std::u16string dayText(HWND d, int index) { return textOf(GetDlgItem(d, 1010 + index)); }
    static bool dayEnabled(HWND d, int index) { return IsWindowEnabled(GetDlgItem(d, 1010 + index)) != FALSE; }

    // Every button as expected for a month of `length` days whose first falls in column `first`, after a
    // month of `previous` days.
    static void expectGrid(HWND d, int first, int length, int previous) {
        // Six rows of seven buttons, with ids from 1010 up. For March 2000 (first 3, length 31,
        // previous 29), buttons 0 to 2 show 27 to 29, button 3 shows 1, button 33 shows 31, and
        // buttons 34 to 41 show 1 to 8 of April. Only the month's own days may be enabled.
        for (int i = 0; i < 42; ++i) {
            int shown;
            bool own = false;
            if (i < first) shown = previous - first + 1 + i;
            else if (i < first + length) shown = i - first + 1, own = true;
            else shown = i - first - length + 1;
            EXPECT_EQ(dayText(d, i), number(shown)) << "button " << i;
            EXPECT_EQ(dayEnabled(d, i), own) << "button " << i;
        }
    }
};

TEST_F(DayGrid, MonthsStartingOnEachWeekdayFillTheGrid) {
    struct Case {
        int year, month, first, length, previous;
    };
    // The first column takes every value from 0 to 6. With 0 there are no leading days at all;
    // with 6, as in January 2000, six days of the previous year's December come first.
    const Case cases[] = {
        {2000, 10, 0, 31, 30}, {2000, 5, 1, 31, 30}, {2000, 2, 2, 29, 31}, {2000, 3, 3, 31, 29},
        {2000, 6, 4, 30, 31},  {2000, 9, 5, 30, 31}, {2000, 1, 6, 31, 31}, {2100, 2, 1, 29, 31},
        {2100, 3, 1, 31, 29},  {2001, 2, 4, 28, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
        HWND d = openGrid(c.year, c.month);
        expectGrid(d, c.first, c.length, c.previous);
        DestroyWindow(d);
    }
}

TEST_F(DayGrid, TheArrowsTurnTheYearAtItsEnds) {
    HWND d = openGrid(2000, 12);
    EXPECT_EQ(textOf(d), u"              December 2000");
    // 1053 turns one month forward and 1054 one month back. The high word is zero, which is
    // BN_CLICKED, so this passes for a click on the arrow.
    SendMessageW(d, WM_COMMAND, 1053, 0);
    EXPECT_EQ(textOf(d), u"              January 2001");
    expectGrid(d, 1, 31, 31);
    // Two steps back from January 2001: the first crosses the year's end to December, the second
    // reaches November 2000.
    SendMessageW(d, WM_COMMAND, 1054, 0);
    SendMessageW(d, WM_COMMAND, 1054, 0);
    EXPECT_EQ(textOf(d), u"              November 2000");
    expectGrid(d, 3, 30, 31);
    // The month on show is kept apart from dialogDateTime, which must not change until a day is
    // picked.
    EXPECT_EQ(dialogDateTime.wMonth, 12) << "turning months chooses nothing";
    DestroyWindow(d);
}

TEST_F(DayGrid, APastDayIsRefusedTodayAndLaterAreTakenFromTheAlarmDialog) {
    std::u16string said, caption, dateText;
    HWND alarm = nullptr, grid = nullptr;
    bool gridStillOpen = false;
    runScripted([] { chooseInterval(customIndex); },
                {
                    [&] {
                        alarm = active();
                        // The "at" mode has to come first, because 1055 is disabled while the
                        // dialog is in the "in" mode.
                        tapCentre(GetDlgItem(alarm, 501));
                    },
                    [&] { tapCentre(GetDlgItem(alarm, 1055)); },
                    [&] {
                        grid = active();
                        caption = textOf(grid);
                        // Day n sits on button 1010 + first column + n - 1, so the 4th is 1016
                        // and, further down, the 20th is 1032.
                        tapCentre(GetDlgItem(grid, 1010 + 3 + 3));   // 4 March 2000, March starting on Wednesday
                    },
                    waitUntil([&] { return active() != grid; }),
                    [&] {
                        said = staticTexts(active());
                        EXPECT_EQ(textOf(active()), u"Day choice");
                        PostMessageW(active(), WM_COMMAND, IDOK, 0);
                    },
                    waitUntil([&] { return active() == grid; }),
                    [&] {
                        gridStillOpen = active() == grid;
                        // An accepted day closes the grid by itself; the next wait relies on the
                        // alarm dialog becoming active again.
                        tapCentre(GetDlgItem(grid, 1010 + 3 + 19));   // 20 March
                    },
                    waitUntil([&] { return active() == alarm; }),
                    [&] {
                        dateText = textOf(GetDlgItem(alarm, 119));
                        // Replaces the time proposed from the clock, so the stored moment can be
                        // compared exactly.
                        SetDlgItemTextW(alarm, 116, u"9");
                        SetDlgItemTextW(alarm, 117, u"15");
                        SetDlgItemTextW(alarm, 118, u"AM");
                        tapCentre(GetDlgItem(alarm, IDOK));
                    },
                });
    EXPECT_EQ(caption, u"              March 2000");
    EXPECT_EQ(said, u"You are in the past !");
    EXPECT_TRUE(gridStillOpen);
    EXPECT_EQ(dateText, u"20 March 2000");
    EXPECT_EQ(toTicks(record(0).alarmTime), ticksOf(at(2000, 3, 20, 9, 15)));
}

class MonthCalendar : public ZorpaSession {
protected:
    // The calendar is a child of the alarm dialog, so active() stays the dialog while it is open.
    // Its closing is seen by this search returning null.
    static HWND calendarOf(HWND d) { return childOfClass(d, u"SysMonthCal32"); }

    // Taps the calendar's cell of `day` in the month on show.
    static void tapDay(HWND calendar, int year, int month, int day) {
        RECT r{};
        GetClientRect(calendar, &r);
        for (int y = 0; y < r.bottom; y += 2) {
            for (int x = 0; x < r.right; x += 2) {
                MCHITTESTINFO hit{};
                hit.cbSize = sizeof(hit);
                hit.pt = POINT{x, y};
                SendMessageW(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
                // Days of the neighbouring months at the edges of the grid report other hit codes,
                // and the title reports no date, so only a cell of the month on show can match.
                if (hit.uHit == MCHT_CALENDARDATE && hit.st.wYear == year && hit.st.wMonth == month && hit.st.wDay == day) {
                    // The first match lies at the cell's top left edge; one pixel further in keeps
                    // the tap off the border. tap() takes screen coordinates.
                    POINT p{x + 1, y + 1};
                    ClientToScreen(calendar, &p);
                    tap(p.x, p.y);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no cell for day " << day;
    }
};

TEST_F(MonthCalendar, OpensOverTheDialogAndOkOrCancelOnlyCloseIt) {
    HWND d = nullptr, calendar = nullptr;
    RECT placed{};
    SYSTEMTIME shown{};
    bool calendarGone = false, dialogOpen = false;
    runScripted([] { chooseInterval(customIndex); },
                {
                    [&] {
                        d = active();
                        tapCentre(GetDlgItem(d, 501));
                    },
                    [&] { tapCentre(GetDlgItem(d, 1055)); },
                    [&] {
                        calendar = calendarOf(d);
                        // Inside a lambda a failed ASSERT leaves only this step; the later steps
                        // still run.
                        ASSERT_NE(calendar, nullptr);
                        EXPECT_EQ(calendar, monthCalendarWindow);
                        GetWindowRect(calendar, &placed);
                        // Treats the RECT as two points and converts both from the screen to the
                        // dialog's client area, where the calendar is expected at (20, 10).
                        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&placed), 2);
                        SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
                        // While the calendar is open the dialog's fields and mode buttons are
                        // locked. OK stays enabled because it now serves to close the calendar.
                        for (int id : {500, 501, 114, 115, 1055, 116, 117, 1057, 1058, 1059, 1060, 1061, 1062})
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
                        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
                        tapCentre(GetDlgItem(d, IDOK));
                    },
                    [&] {
                        calendarGone = !IsWindow(calendar) && !calendarOf(d);
                        dialogOpen = active() == d;
                        // Closing must restore the controls of the current mode, not simply enable
                        // everything: the "in" fields checked next have to stay disabled.
                        for (int id : {500, 501, 1055, 116, 117, 1057, 1058, 1059, 1060, 1061, 1062})
                            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, id))) << id;
                        for (int id : {114, 115, 1063, 1064, 1065, 1066})
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << "the at-mode stays: " << id;
                        // Opens the calendar a second time, so that Cancel is tried as well as OK.
                        tapCentre(GetDlgItem(d, 1055));
                    },
                    [&] { tapCentre(GetDlgItem(d, IDCANCEL)); },
                    [&] {
                        EXPECT_EQ(active(), d) << "Cancel only closed the calendar";
                        EXPECT_EQ(calendarOf(d), nullptr);
                        // With the calendar gone, the same button now ends the dialog itself.
                        tapCentre(GetDlgItem(d, IDCANCEL));
                    },
                });
    EXPECT_EQ(placed.left, 20);
    EXPECT_EQ(placed.top, 10);
    EXPECT_EQ(shown.wYear, 2000);
    EXPECT_EQ(shown.wMonth, 3);
    EXPECT_EQ(shown.wDay, 5);
    EXPECT_TRUE(calendarGone);
    EXPECT_TRUE(dialogOpen);
    EXPECT_FALSE(boxTicked());
    // The global handle has to be cleared along with the window, or it would name a destroyed one.
    EXPECT_EQ(monthCalendarWindow, nullptr);
}

TEST_F(MonthCalendar, ADayChosenBecomesTheAlarmsDay) {
    HWND d = nullptr;
    std::u16string dateText;
    runScripted([] { chooseInterval(customIndex); },
                {
                    [&] {
                        d = active();
                        tapCentre(GetDlgItem(d, 501));
                    },
                    [&] { tapCentre(GetDlgItem(d, 1055)); },
                    [&] { tapDay(calendarOf(d), 2000, 3, 22); },
                    waitUntil([&] { return calendarOf(d) == nullptr; }),
                    [&] {
                        dateText = textOf(GetDlgItem(d, 119));
                        EXPECT_EQ(calendarOf(d), nullptr);
                        // Hour 0 with PM is noon on this dial, so 0:30 PM must be stored as 12:30.
                        SetDlgItemTextW(d, 116, u"0");
                        SetDlgItemTextW(d, 117, u"30");
                        SetDlgItemTextW(d, 118, u"PM");
                        tapCentre(GetDlgItem(d, IDOK));
                    },
                });
    EXPECT_EQ(dateText, u"22 March 2000");
    EXPECT_EQ(toTicks(record(0).alarmTime), ticksOf(at(2000, 3, 22, 12, 30)));
    EXPECT_EQ(record(0).alarmDay, 22);
}

}  // namespace
