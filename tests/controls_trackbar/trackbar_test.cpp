// The trackbar driven through TBM_* messages, the stylus and keys; WM_HSCROLL recorded in the parent.
#include <algorithm>

#include "../controls_list/control_session.h"
#include "controls/trackbar.h"

namespace {

using ctltest::ControlSession;

class TrackbarTest : public ControlSession {
protected:
    // The program's page slider on the smallest screen: 58 x 24, pages 0..lastPosition.
    HWND makeSlider(int last, int pos, int width = 58) {
        HWND tb = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 262, width, 24, 1002);
        SendMessageW(tb, TBM_SETRANGEMIN, FALSE, 0);
        SendMessageW(tb, TBM_SETRANGEMAX, TRUE, last);
        SendMessageW(tb, TBM_SETPOS, TRUE, pos);
        pump();
        rec.notes.clear();
        return tb;
    }
    LRESULT send(HWND tb, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(tb, msg, w, l); }
    std::vector<int> scrollCodes() const { return rec.codes(WM_HSCROLL); }
    // Client x of the thumb's centre, from the trackbar's own geometry.
    int thumbX(HWND tb) {
        RECT c{};
        GetClientRect(tb, &c);
        ce::controls::TrackbarValue v{static_cast<int>(send(tb, TBM_GETRANGEMIN)),
                                      static_cast<int>(send(tb, TBM_GETRANGEMAX)),
                                      static_cast<int>(send(tb, TBM_GETPOS))};
        const ce::controls::TrackbarLayout l{static_cast<int>(c.right), static_cast<int>(c.bottom)};
        return l.centreOf(v, v.pos);
    }
};

TEST_F(TrackbarTest, MessagesSetAndClampWithoutNotifying) {
    HWND tb = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 150, 24, 1002);
    struct Step { UINT msg; WPARAM w; LPARAM l; LRESULT want; };
    const Step steps[] = {
        {TBM_GETRANGEMIN, 0, 0, 0},
        {TBM_GETRANGEMAX, 0, 0, 100},
        {TBM_GETPOS, 0, 0, 0},
        {TBM_GETPAGESIZE, 0, 0, 20},
        {TBM_GETLINESIZE, 0, 0, 1},
        {TBM_SETPOS, TRUE, 70, 0},
        {TBM_GETPOS, 0, 0, 70},
        {TBM_SETRANGEMAX, TRUE, 12, 0},
        {TBM_GETPOS, 0, 0, 12},
        {TBM_SETPOS, TRUE, -5, 0},
        {TBM_GETPOS, 0, 0, 0},
        {TBM_SETRANGEMIN, FALSE, 3, 0},
        {TBM_GETPOS, 0, 0, 3},
        // Ends the wrong way round are kept as given; the position follows the end that passed it.
        {TBM_SETRANGEMAX, TRUE, 1, 0},
        {TBM_GETRANGEMIN, 0, 0, 3},
        {TBM_GETRANGEMAX, 0, 0, 1},
        {TBM_GETPOS, 0, 0, 1},
        {TBM_SETRANGEMIN, TRUE, 9, 0},
        {TBM_GETRANGEMIN, 0, 0, 9},
        {TBM_GETRANGEMAX, 0, 0, 1},
        {TBM_SETRANGE, TRUE, MAKELPARAM(30, 20), 0},
        {TBM_GETRANGEMIN, 0, 0, 30},
        {TBM_GETRANGEMAX, 0, 0, 20},
        {TBM_SETRANGE, TRUE, MAKELPARAM(0, 40), 0},
        {TBM_GETRANGEMIN, 0, 0, 0},
        {TBM_GETRANGEMAX, 0, 0, 40},
        {TBM_GETPAGESIZE, 0, 0, 8},
        {TBM_SETPAGESIZE, 0, 5, 8},
        {TBM_GETPAGESIZE, 0, 0, 5},
        {TBM_SETLINESIZE, 0, 2, 1},
        {TBM_GETLINESIZE, 0, 0, 2},
    };
    int i = 0;
    for (const auto& s : steps) EXPECT_EQ(send(tb, s.msg, s.w, s.l), s.want) << "step " << i++;
    pump();
    EXPECT_TRUE(scrollCodes().empty());
    EXPECT_EQ(send(tb, WM_GETDLGCODE), DLGC_WANTARROWS);
}

TEST_F(TrackbarTest, DraggingTheThumbTracksThenEnds) {
    HWND tb = makeSlider(10, 0, 154);
    const int x = thumbX(tb);
    down(tb, x, 10);
    for (int dx = 10; dx <= 70; dx += 10) move(tb, x + dx, 10);
    const int posBeforeRelease = static_cast<int>(send(tb, TBM_GETPOS));
    up(tb, x + 70, 10);
    const auto codes = scrollCodes();
    ASSERT_GE(codes.size(), 3u);
    for (size_t i = 0; i + 2 < codes.size(); ++i) EXPECT_EQ(codes[i], TB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], TB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), TB_ENDTRACK);
    EXPECT_GT(posBeforeRelease, 3);
    EXPECT_EQ(send(tb, TBM_GETPOS), posBeforeRelease);
    for (const auto& n : rec.notes) {
        if (n.code == TB_THUMBTRACK || n.code == TB_THUMBPOSITION) {
            EXPECT_EQ(n.extra, n.value) << "the position rides in the high word";
        }
    }
    EXPECT_EQ(rec.notes[rec.notes.size() - 2].extra, posBeforeRelease);
}

TEST_F(TrackbarTest, TapBesideTheThumbPagesOnce) {
    struct Case { int last; int pos; bool right; int wantPos; int wantCode; };
    const Case cases[] = {
        {100, 50, true, 70, TB_PAGEDOWN},
        {100, 50, false, 30, TB_PAGEUP},
        {10, 0, true, 2, TB_PAGEDOWN},    // page is a fifth of the range
        {3, 0, true, 1, TB_PAGEDOWN},     // and at least one
    };
    for (const auto& c : cases) {
        HWND tb = makeSlider(c.last, c.pos, 154);
        RECT cr{};
        GetClientRect(tb, &cr);
        tap(tb, c.right ? cr.right - 4 : 2, 10);
        EXPECT_EQ(send(tb, TBM_GETPOS), c.wantPos) << c.last << "/" << c.pos;
        EXPECT_EQ(scrollCodes(), (std::vector<int>{c.wantCode, TB_ENDTRACK})) << c.last << "/" << c.pos;
        DestroyWindow(tb);
        pump();
    }
}

TEST_F(TrackbarTest, KeysStepAndEndOnRelease) {
    struct Case { UINT vk; int wantPos; int wantCode; };
    const Case cases[] = {
        {VK_RIGHT, 6, TB_LINEDOWN}, {VK_DOWN, 6, TB_LINEDOWN}, {VK_LEFT, 4, TB_LINEUP}, {VK_UP, 4, TB_LINEUP},
        {VK_HOME, 0, TB_TOP},       {VK_END, 20, TB_BOTTOM},   {VK_NEXT, 9, TB_PAGEDOWN}, {VK_PRIOR, 1, TB_PAGEUP},
    };
    for (const auto& c : cases) {
        HWND tb = makeSlider(20, 5);
        SetFocus(tb);
        pump();
        rec.notes.clear();
        key(c.vk);
        EXPECT_EQ(send(tb, TBM_GETPOS), c.wantPos) << c.vk;
        EXPECT_EQ(scrollCodes(), (std::vector<int>{c.wantCode, TB_ENDTRACK})) << c.vk;
        DestroyWindow(tb);
        pump();
    }
}

// The program's main window forwards the key-ups of the hardware Up and Down keys to its slider.
TEST_F(TrackbarTest, EachPressMovesOneStepWhereverTheFocusIs) {
    HWND tb = makeSlider(20, 5);
    struct Case { const char* what; bool sliderFocused; };
    for (const auto& c : {Case{"slider focused", true}, Case{"parent focused", false}}) {
        SetFocus(c.sliderFocused ? tb : parent);
        pump();
        send(tb, TBM_SETPOS, TRUE, 5);
        rec.notes.clear();
        // The key as the user presses it; a parent that has the focus forwards the key-up to the slider.
        ce::kernel::injectInput({K::KeyDown, 0, 0, VK_DOWN});
        ce::kernel::injectInput({K::KeyUp, 0, 0, VK_DOWN});
        pump();
        if (!c.sliderFocused) SendMessageW(tb, WM_KEYUP, VK_DOWN, 0);
        pump();
        EXPECT_EQ(send(tb, TBM_GETPOS), 6) << c.what;
        const auto codes = scrollCodes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), TB_LINEDOWN), 1) << c.what;
    }
}

TEST_F(TrackbarTest, Looks) {
    HWND small = makeSlider(3, 1);
    HWND wide = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 40, 200, 24, 1);
    SendMessageW(wide, TBM_SETRANGEMAX, TRUE, 254);
    SendMessageW(wide, TBM_SETPOS, TRUE, 200);
    HWND focused = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 80, 150, 24, 2);
    SendMessageW(focused, TBM_SETRANGEMAX, TRUE, 10);
    SendMessageW(focused, TBM_SETPOS, TRUE, 0);
    SetFocus(focused);
    HWND grey = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 120, 150, 24, 3);
    SendMessageW(grey, TBM_SETPOS, TRUE, 50);
    EnableWindow(grey, FALSE);
    (void)small;
    expectScreenMatchesGolden("trackbar_states");
}

}  // namespace
