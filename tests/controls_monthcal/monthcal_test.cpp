// The month calendar driven through MCM_* messages and the stylus; WM_NOTIFY recorded in the parent.
#include "../controls_list/control_session.h"

namespace {

using ctltest::ControlSession;

// Fills in the date fields and leaves the weekday and time at zero, so callers must not rely on
// wDayOfWeek here.
SYSTEMTIME day(int y, int m, int d) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    return st;
}

class MonthCalTest : public ControlSession {
protected:
    // As the alarm dialog opens it: created empty, then sized to its minimum at (20, 10).
    HWND makeCalendar(const SYSTEMTIME& date) {
        HWND mc = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, parent,
                                  nullptr, nullptr, nullptr);
        if (!mc) return nullptr;
        RECT r{};
        // The minimum size can be asked for once the window exists, which is why it is created at
        // 0 x 0 first. The rectangle starts at (0, 0), so right and bottom serve as width and
        // height.
        SendMessageW(mc, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r));
        SetWindowPos(mc, nullptr, 20, 10, r.right, r.bottom, SWP_NOOWNERZORDER);
        SendMessageW(mc, MCM_SETCOLOR, MCSC_BACKGROUND, 0xAFAFAF);
        // MessagesSetWithoutNotifying expects this colour back as the previous value, so the two
        // must change together.
        SendMessageW(mc, MCM_SETCOLOR, MCSC_MONTHBK, 0xE1F5F8);
        SendMessageW(mc, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date));
        ShowWindow(mc, SW_SHOW);
        UpdateWindow(mc);
        pump();
        // Drops whatever creation and set-up recorded, so a test sees just the notifications its
        // own actions cause.
        rec.notes.clear();
        return mc;
    }
    // A client point whose hit test answers `hit` (and, for dates, `date`).
    static bool pointFor(HWND mc, UINT hit, const SYSTEMTIME* date, POINT& out) {
        RECT c{};
        GetClientRect(mc, &c);
        // Asks the control about one pixel after another, row by row, and stops at the first
        // match. Tests therefore tap real targets without knowing the layout. With no match it
        // returns false and leaves `out` as it was.
        for (int y = c.top; y < c.bottom; ++y) {
            for (int x = c.left; x < c.right; ++x) {
                MCHITTESTINFO info{};
                info.cbSize = sizeof(info);
                info.pt = POINT{x, y};
                SendMessageW(mc, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
                if (info.uHit != hit) continue;
                // A null date accepts the first point of the wanted kind, as needed for the
                // arrows, which stand for no particular day.
                if (date && (info.st.wYear != date->wYear || info.st.wMonth != date->wMonth || info.st.wDay != date->wDay))
                    continue;
                out = info.pt;
                return true;
            }
        }
        return false;
    }
    static SYSTEMTIME selection(HWND mc) {
        SYSTEMTIME st{};
        SendMessageW(mc, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
        return st;
    }
};

TEST_F(MonthCalTest, MinimumSizeFitsOverTheAlarmDialog) {
    HWND mc = makeCalendar(day(2027, 3, 14));
    ASSERT_NE(mc, nullptr);
    RECT r{};
    EXPECT_TRUE(SendMessageW(mc, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_GE(r.right, 130);
    // The calendar sits at x 20, so its width and that offset together must stay within 235.
    EXPECT_LE(20 + r.right, 235);
    EXPECT_GE(r.bottom, 110);
    EXPECT_LE(r.bottom, 170);
    // Every day of the month is reachable at that size.
    for (int d = 1; d <= 31; ++d) {
        POINT pt{};
        const SYSTEMTIME st = day(2027, 3, d);
        EXPECT_TRUE(pointFor(mc, MCHT_CALENDARDATE, &st, pt)) << d;
    }
}

TEST_F(MonthCalTest, MessagesSetWithoutNotifying) {
    HWND mc = makeCalendar(day(2027, 3, 14));
    SYSTEMTIME st = selection(mc);
    EXPECT_EQ(st.wYear, 2027);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 14);
    // 14 March 2027 is a Sunday, which is day 0.
    EXPECT_EQ(st.wDayOfWeek, 0);

    // One real leap day, then three dates to refuse: 29 February in a common year, month 13 and
    // day 0. After the refusals the selection must still be 29 February 2028.
    const struct { SYSTEMTIME date; BOOL ok; } sets[] = {
        {day(2028, 2, 29), TRUE}, {day(2027, 2, 29), FALSE}, {day(2027, 13, 1), FALSE}, {day(2027, 4, 0), FALSE},
    };
    for (const auto& s : sets)
        EXPECT_EQ(SendMessageW(mc, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&s.date)), s.ok) << s.date.wMonth;
    EXPECT_EQ(selection(mc).wDay, 29) << "refused dates leave the selection";

    // Setting a colour answers with the one it replaces, here the month background from
    // makeCalendar. An index past the last colour answers -1.
    EXPECT_EQ(SendMessageW(mc, MCM_SETCOLOR, MCSC_MONTHBK, 0x123456), 0xE1F5F8);
    EXPECT_EQ(SendMessageW(mc, MCM_GETCOLOR, MCSC_MONTHBK, 0), 0x123456);
    EXPECT_EQ(SendMessageW(mc, MCM_SETCOLOR, 6, 0), -1);

    const SYSTEMTIME today = day(2027, 6, 1);
    SendMessageW(mc, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&today));
    SYSTEMTIME got{};
    EXPECT_TRUE(SendMessageW(mc, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.wMonth, 6);
    // Lets posted messages arrive before the check, so a late notification would be caught as
    // well.
    pump();
    EXPECT_TRUE(rec.notes.empty());
}

TEST_F(MonthCalTest, TapsNotifyAsTheUserChooses) {
    // Tapping a date sends MCN_SELCHANGE and then MCN_SELECT, even for the day already selected.
    // An arrow sends MCN_SELCHANGE alone and keeps the day number, so 14 March becomes 14 April or
    // 14 February.
    struct Case { const char* what; UINT hit; SYSTEMTIME target; std::vector<int> want; SYSTEMTIME wantSel; };
    const Case cases[] = {
        {"a day of the month", MCHT_CALENDARDATE, day(2027, 3, 20),
         {static_cast<int>(MCN_SELCHANGE), static_cast<int>(MCN_SELECT)}, day(2027, 3, 20)},
        {"the selected day", MCHT_CALENDARDATE, day(2027, 3, 14),
         {static_cast<int>(MCN_SELCHANGE), static_cast<int>(MCN_SELECT)}, day(2027, 3, 14)},
        {"a greyed day of the next month", MCHT_CALENDARDATENEXT, day(2027, 4, 2),
         {static_cast<int>(MCN_SELCHANGE), static_cast<int>(MCN_SELECT)}, day(2027, 4, 2)},
        {"a greyed day of the previous month", MCHT_CALENDARDATEPREV, day(2027, 2, 28),
         {static_cast<int>(MCN_SELCHANGE), static_cast<int>(MCN_SELECT)}, day(2027, 2, 28)},
        {"the next arrow", MCHT_TITLEBTNNEXT, {}, {static_cast<int>(MCN_SELCHANGE)}, day(2027, 4, 14)},
        {"the previous arrow", MCHT_TITLEBTNPREV, {}, {static_cast<int>(MCN_SELCHANGE)}, day(2027, 2, 14)},
    };
    for (const auto& c : cases) {
        HWND mc = makeCalendar(day(2027, 3, 14));
        POINT pt{};
        // Arrow rows leave the target empty; their zero year is the sign to search by hit code
        // alone.
        ASSERT_TRUE(pointFor(mc, c.hit, c.target.wYear ? &c.target : nullptr, pt)) << c.what;
        tap(mc, pt.x, pt.y);
        EXPECT_EQ(rec.codes(WM_NOTIFY), c.want) << c.what;
        const SYSTEMTIME sel = selection(mc);
        // Packs each date into one number, such as 20270320, so the weekday and time are left out
        // and a mismatch prints as a readable date.
        EXPECT_EQ(sel.wYear * 10000 + sel.wMonth * 100 + sel.wDay,
                  c.wantSel.wYear * 10000 + c.wantSel.wMonth * 100 + c.wantSel.wDay)
            << c.what;
        // Each notification must already carry the new date, since a parent may act on it without
        // asking for the selection again.
        for (const auto& n : rec.notes) {
            EXPECT_EQ(n.date.wDay, c.wantSel.wDay) << c.what;
            EXPECT_EQ(n.date.wMonth, c.wantSel.wMonth) << c.what;
        }
        // The window goes first and its messages are pumped before the notes are cleared, so
        // nothing from this case is counted in the next.
        DestroyWindow(mc);
        pump();
        rec.notes.clear();
    }
}

TEST_F(MonthCalTest, ArrowsCrossTheYear) {
    HWND mc = makeCalendar(day(2027, 12, 31));
    POINT next{};
    ASSERT_TRUE(pointFor(mc, MCHT_TITLEBTNNEXT, nullptr, next));
    tap(mc, next.x, next.y);
    SYSTEMTIME sel = selection(mc);
    EXPECT_EQ(sel.wYear, 2028);
    EXPECT_EQ(sel.wMonth, 1);
    EXPECT_EQ(sel.wDay, 31);
    // The same point is tapped again because the arrow stays in place when the month changes. 31
    // January then goes to February 2028, a leap year, which cuts 31 to 29.
    tap(mc, next.x, next.y);
    sel = selection(mc);
    EXPECT_EQ(sel.wMonth, 2);
    EXPECT_EQ(sel.wDay, 29) << "pulled back to the month's last day";
}

// The alarm dialog destroys the calendar when MCN_SELECT arrives.
TEST_F(MonthCalTest, ParentMayDestroyTheCalendarOnSelect) {
    HWND mc = makeCalendar(day(2027, 3, 14));
    // The window is destroyed from inside its own notification, while the control is still
    // handling the tap. After sending MCN_SELECT the control must not use its window or per-window
    // state without checking that they still exist.
    rec.onNote = [](const ctltest::Note& n, HWND from) {
        if (n.code == static_cast<int>(MCN_SELECT)) DestroyWindow(from);
    };
    POINT pt{};
    const SYSTEMTIME target = day(2027, 3, 9);
    ASSERT_TRUE(pointFor(mc, MCHT_CALENDARDATE, &target, pt));
    tap(mc, pt.x, pt.y);
    EXPECT_FALSE(IsWindow(mc));
    ASSERT_FALSE(rec.notes.empty());
    // The last note is the one that triggered the destruction, and it still carries the tapped
    // day.
    EXPECT_EQ(rec.notes.back().date.wDay, 9);
    rec.onNote = nullptr;
}

TEST_F(MonthCalTest, StylesItDoesNotHaveAreRefused) {
    for (DWORD style : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u}) {   // MCS_DAYSTATE ... MCS_NOTODAY
        // Clears the error left by the previous round; otherwise a creation that failed without
        // setting an error could pass the check below.
        SetLastError(0);
        EXPECT_EQ(CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | style, 0, 0, 0, 0, parent, nullptr, nullptr,
                                  nullptr),
                  nullptr)
            << style;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << style;
    }
}

TEST_F(MonthCalTest, Looks) {
    HWND mc = makeCalendar(day(2027, 3, 14));
    // Fixes today's date so the picture does not depend on the day the test runs.
    const SYSTEMTIME today = day(2027, 3, 2);
    SendMessageW(mc, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&today));
    expectScreenMatchesGolden("monthcal_march_2027");
}

}  // namespace
