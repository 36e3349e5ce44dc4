// SetScrollInfo and its kin on a window's standard bars, and the bars of the device's own controls
// reporting what they show through them.
#include "control_session.h"

namespace {

using ctltest::ControlSession;

// Gives short forms for filling and reading a SCROLLINFO; the bars themselves belong to the
// windows each test creates.
class ScrollInfoTest : public ControlSession {
protected:
    // The defaults let a caller name just the fields its mask covers; the others are passed as 0
    // and must be ignored by the call.
    static SCROLLINFO info(UINT mask, int min = 0, int max = 0, UINT page = 0, int pos = 0) {
        return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
    }
    static SCROLLINFO read(HWND hwnd, int bar = SB_VERT) {
        SCROLLINFO si = info(SIF_ALL);
        // A failed read is reported here but does not stop the test; the caller then compares what
        // the structure still holds, zeros unless the call wrote to it.
        EXPECT_TRUE(GetScrollInfo(hwnd, bar, &si));
        return si;
    }
};

TEST_F(ScrollInfoTest, StandardBarKeepsRangePageAndClampedPosition) {
    HWND w = child(u"STATIC", WS_VSCROLL | WS_HSCROLL, 0, 0, 100, 100);
    struct Step { const char* what; SCROLLINFO set; int wantReturn; int min, max, page, pos; };
    // Each step starts from the bar the one before left. The highest position is max - (page - 1):
    // 99 - 9 = 90 for the request of 95. A page of 500 is cut to the 100 values of 0 to 99, then
    // to the 11 of 10 to 20. With page 0 the position may reach 20. A maximum of 2 below the
    // minimum 5 is raised to 5.
    const Step steps[] = {
        {"all at once", info(SIF_ALL, 0, 99, 10, 40), 40, 0, 99, 10, 40},
        {"position past the last page", info(SIF_POS, 0, 0, 0, 95), 90, 0, 99, 10, 90},
        {"position below the minimum", info(SIF_POS, 0, 0, 0, -3), 0, 0, 99, 10, 0},
        {"page wider than the range", info(SIF_PAGE, 0, 0, 500, 0), 0, 0, 99, 100, 0},
        {"range alone keeps the page within it", info(SIF_RANGE, 10, 20), 10, 10, 20, 11, 10},
        {"page 0 lets the position reach the maximum", info(SIF_PAGE | SIF_POS, 0, 0, 0, 99), 20, 10, 20, 0, 20},
        {"maximum below the minimum", info(SIF_RANGE, 5, 2), 5, 5, 5, 0, 5},
    };
    for (const auto& s : steps) {
        // SetScrollInfo answers the position after clamping, unlike SetScrollPos below, which
        // answers the one before.
        EXPECT_EQ(SetScrollInfo(w, SB_VERT, &s.set, TRUE), s.wantReturn) << s.what;
        const SCROLLINFO got = read(w);
        EXPECT_EQ(got.nMin, s.min) << s.what;
        EXPECT_EQ(got.nMax, s.max) << s.what;
        EXPECT_EQ(got.nPage, static_cast<UINT>(s.page)) << s.what;
        EXPECT_EQ(got.nPos, s.pos) << s.what;
        // Nobody is dragging the thumb, so the track position equals the position.
        EXPECT_EQ(got.nTrackPos, s.pos) << s.what;
    }
    EXPECT_TRUE(SetScrollRange(w, SB_HORZ, 0, 50, FALSE));
    EXPECT_EQ(SetScrollPos(w, SB_HORZ, 30, FALSE), 0) << "answers the previous position";
    // Answers 30, the position before, while the 80 asked for is held at 50. This bar was given no
    // page, so the position can reach the maximum.
    EXPECT_EQ(SetScrollPos(w, SB_HORZ, 80, FALSE), 30);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 50);
    EXPECT_TRUE(SetScrollRange(w, SB_HORZ, 0, 10, FALSE));
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 10) << "a smaller range pulls the position in";
    // 5 is what the last step of the table left on the vertical bar; the changes to the horizontal
    // one must not touch it.
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 5) << "the two bars are apart";
}

TEST_F(ScrollInfoTest, RefusesWhatHasNoBar) {
    HWND plain = child(u"STATIC", 0, 0, 0, 100, 100);
    HWND vertOnly = child(u"STATIC", WS_VSCROLL, 0, 0, 100, 100);
    SCROLLINFO si = info(SIF_ALL, 0, 10, 1, 5);
    SCROLLINFO wrongSize = si;
    wrongSize.cbSize = sizeof(SCROLLINFO) + 4;
    SCROLLINFO nothingAsked = info(0);
    struct Case { const char* what; HWND hwnd; int bar; SCROLLINFO* info; DWORD error; };
    // Each row has one thing wrong, and both the setter and the getter must refuse it with the
    // same error.
    const Case cases[] = {
        {"no WS_VSCROLL", plain, SB_VERT, &si, ERROR_INVALID_PARAMETER},
        {"no WS_HSCROLL", vertOnly, SB_HORZ, &si, ERROR_INVALID_PARAMETER},
        {"no scroll bar control class", vertOnly, SB_CTL, &si, ERROR_INVALID_PARAMETER},
        {"unknown bar", vertOnly, 7, &si, ERROR_INVALID_PARAMETER},
        {"not a window", reinterpret_cast<HWND>(0x7777), SB_VERT, &si, ERROR_INVALID_WINDOW_HANDLE},
        {"no structure", vertOnly, SB_VERT, nullptr, ERROR_INVALID_PARAMETER},
        {"wrong cbSize", vertOnly, SB_VERT, &wrongSize, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(SetScrollInfo(c.hwnd, c.bar, c.info, FALSE), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        // Cleared again between the two calls, or the error from SetScrollInfo could stand in for
        // the one GetScrollInfo must set.
        SetLastError(0);
        EXPECT_FALSE(GetScrollInfo(c.hwnd, c.bar, c.info)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // Without a bar the position calls answer 0, which is also a valid position, so the result
    // alone does not show the refusal.
    EXPECT_EQ(GetScrollPos(plain, SB_VERT), 0);
    EXPECT_EQ(SetScrollPos(plain, SB_VERT, 3, FALSE), 0);
    EXPECT_FALSE(SetScrollRange(plain, SB_VERT, 0, 3, FALSE));
    // Here the window, the bar and the size are right; the empty mask alone makes the call fail.
    EXPECT_FALSE(GetScrollInfo(vertOnly, SB_VERT, &nothingAsked)) << "a mask asking for nothing retrieves nothing";
}

TEST_F(ScrollInfoTest, ListBoxBarReportsTheRowsItShows) {
    HWND lb = child(u"LISTBOX", LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER, 2, 10, 153, 72, 200);
    for (int i = 0; i < 30; ++i) SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    pump();
    RECT c{};
    GetClientRect(lb, &c);
    // The bar's page is counted in whole rows and its position in items, so 30 items give a range
    // of 0 to 29.
    const int rows = c.bottom / static_cast<int>(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0));
    SCROLLINFO si = read(lb);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(si.nPage, static_cast<UINT>(rows));
    EXPECT_EQ(si.nPos, 0);
    SendMessageW(lb, LB_SETTOPINDEX, 5, 0);
    EXPECT_EQ(GetScrollPos(lb, SB_VERT), 5);
    // One line down from the 5 set above. The position has to stay equal to the list's top index
    // whether a message or the stylus scrolled it.
    tap(lb, c.right - 5, c.bottom - 4);   // the bar's down arrow
    EXPECT_EQ(GetScrollPos(lb, SB_VERT), 6);
    EXPECT_EQ(GetScrollPos(lb, SB_VERT), SendMessageW(lb, LB_GETTOPINDEX, 0, 0));
    // Removing the last item must reach the bar without any scrolling: 29 items, so a maximum of
    // 28.
    SendMessageW(lb, LB_DELETESTRING, 29, 0);
    EXPECT_EQ(read(lb).nMax, 28);
}

TEST_F(ScrollInfoTest, MultiLineEditBarReportsItsLines) {
    HWND ed = child(u"EDIT", ES_MULTILINE | WS_VSCROLL | WS_BORDER, 2, 10, 150, 60);
    std::u16string text;
    // Twenty lines with a break and "last" without one make 21 lines, so the highest line index is
    // 20.
    for (int i = 0; i < 20; ++i) text += u"line\r\n";
    text += u"last";
    SetWindowTextW(ed, text.c_str());
    pump();
    SCROLLINFO si = read(ed);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 20);
    // The exact page depends on the font. At least one line must fit, and fewer than 21, or there
    // would be nothing to scroll.
    EXPECT_GT(si.nPage, 0u);
    EXPECT_LT(si.nPage, 21u);
    // Scrolls by 4 lines from the top, so the bar's position and the first visible line must both
    // be 4.
    SendMessageW(ed, EM_LINESCROLL, 0, 4);
    EXPECT_EQ(GetScrollPos(ed, SB_VERT), 4);
    EXPECT_EQ(GetScrollPos(ed, SB_VERT), SendMessageW(ed, EM_GETFIRSTVISIBLELINE, 0, 0));
}

}  // namespace
