// The trackbar driven through TBM_* messages, the stylus and keys; WM_HSCROLL recorded in the parent.
#include <algorithm>

#include "../controls_list/control_session.h"
#include "controls/trackbar.h"
#include "gdi/surface.h"

namespace {

using ctltest::ControlSession;

// Builds trackbars in a parent that records their WM_HSCROLL messages. Tests act through messages,
// stylus or keys and then compare the recorded codes with the position read back.
class TrackbarTest : public ControlSession {
protected:
    // The program's page slider on the smallest screen: 58 x 24, pages 0..lastPosition.
    HWND makeSlider(int last, int pos, int width = 58) {
        HWND tb = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 262, width, 24, 1002);
        // The position comes last because it is clamped to the range in force. Sent before the
        // maximum, a position such as 200 would be cut to the default maximum of 100.
        SendMessageW(tb, TBM_SETRANGEMIN, FALSE, 0);
        SendMessageW(tb, TBM_SETRANGEMAX, TRUE, last);
        SendMessageW(tb, TBM_SETPOS, TRUE, pos);
        pump();
        // Starts the test from an empty record, whatever the set-up caused.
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
        // Takes the client width as the trackbar's length, so this fits horizontal trackbars only.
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
    // Delivers anything still posted, so the check covers late notifications too.
    pump();
    EXPECT_TRUE(scrollCodes().empty());
    // Tells a dialog to leave the arrow keys to the trackbar instead of using them to move the
    // focus.
    EXPECT_EQ(send(tb, WM_GETDLGCODE), DLGC_WANTARROWS);
}

TEST_F(TrackbarTest, DraggingTheThumbTracksThenEnds) {
    HWND tb = makeSlider(10, 0, 154);
    // Grabbing the thumb at its exact centre makes the later offsets the distances the thumb
    // should travel.
    const int x = thumbX(tb);
    down(tb, x, 10);
    for (int dx = 10; dx <= 70; dx += 10) move(tb, x + dx, 10);
    const int posBeforeRelease = static_cast<int>(send(tb, TBM_GETPOS));
    up(tb, x + 70, 10);
    const auto codes = scrollCodes();
    // The shortest valid drag is one tracking message, then the final position, then the end of
    // tracking.
    ASSERT_GE(codes.size(), 3u);
    // Written as i + 2 < size because the size is unsigned and subtracting from it could wrap.
    for (size_t i = 0; i + 2 < codes.size(); ++i) EXPECT_EQ(codes[i], TB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], TB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), TB_ENDTRACK);
    // Eleven positions on a trackbar 154 wide lie roughly 14 pixels apart, so 70 pixels must pass
    // position 3 by a clear margin.
    EXPECT_GT(posBeforeRelease, 3);
    // The release is at the same point as the last move, so it must not shift the position.
    EXPECT_EQ(send(tb, TBM_GETPOS), posBeforeRelease);
    for (const auto& n : rec.notes) {
        // These two codes carry the position in the high word, so the other codes are left out of
        // the comparison.
        if (n.code == TB_THUMBTRACK || n.code == TB_THUMBPOSITION) {
            EXPECT_EQ(n.extra, n.value) << "the position rides in the high word";
        }
    }
    // The last note but one is TB_THUMBPOSITION, which has to report the position the trackbar
    // ends up with.
    EXPECT_EQ(rec.notes[rec.notes.size() - 2].extra, posBeforeRelease);
}

TEST_F(TrackbarTest, TapBesideTheThumbPagesOnce) {
    // The page is a fifth of the range: 100 / 5 = 20 takes 50 to 70 or 30, 10 / 5 = 2 takes 0 to
    // 2, and 3 / 5 rounds down to 0 and is raised to 1.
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
        // Taps close to either end of the control, clear of the thumb at these positions, so the
        // tap pages instead of starting a drag.
        tap(tb, c.right ? cr.right - 4 : 2, 10);
        EXPECT_EQ(send(tb, TBM_GETPOS), c.wantPos) << c.last << "/" << c.pos;
        // Comparing the whole list also proves that nothing else was sent, such as a second page
        // from one tap.
        EXPECT_EQ(scrollCodes(), (std::vector<int>{c.wantCode, TB_ENDTRACK})) << c.last << "/" << c.pos;
        DestroyWindow(tb);
        pump();
    }
}

TEST_F(TrackbarTest, KeysStepAndEndOnRelease) {
    // Starting at 5 in 0..20, the page is 20 / 5 = 4, so VK_NEXT gives 9 and VK_PRIOR gives 1.
    // Down and right raise the position; up and left lower it.
    struct Case { UINT vk; int wantPos; int wantCode; };
    const Case cases[] = {
        {VK_RIGHT, 6, TB_LINEDOWN}, {VK_DOWN, 6, TB_LINEDOWN}, {VK_LEFT, 4, TB_LINEUP}, {VK_UP, 4, TB_LINEUP},
        {VK_HOME, 0, TB_TOP},       {VK_END, 20, TB_BOTTOM},   {VK_NEXT, 9, TB_PAGEDOWN}, {VK_PRIOR, 1, TB_PAGEUP},
    };
    for (const auto& c : cases) {
        HWND tb = makeSlider(20, 5);
        // Keys go to the window with the focus. The focus messages are pumped and the record
        // cleared before the key, so the list below holds just what the key caused.
        SetFocus(tb);
        pump();
        rec.notes.clear();
        key(c.vk);
        EXPECT_EQ(send(tb, TBM_GETPOS), c.wantPos) << c.vk;
        // The step is reported for the press and TB_ENDTRACK for the release.
        EXPECT_EQ(scrollCodes(), (std::vector<int>{c.wantCode, TB_ENDTRACK})) << c.vk;
        DestroyWindow(tb);
        pump();
    }
}

// The program's main window forwards the key-ups of the hardware Up and Down keys to its slider.
TEST_F(TrackbarTest, EachPressMovesOneStepWhereverTheFocusIs) {
    HWND tb = makeSlider(20, 5);
    struct Case { const char* what; bool sliderFocused; };
    // The two rounds reach the same result by different routes. A focused slider gets both halves
    // of the key press; with the parent focused it gets a lone key-up.
    for (const auto& c : {Case{"slider focused", true}, Case{"parent focused", false}}) {
        SetFocus(c.sliderFocused ? tb : parent);
        pump();
        // One slider serves both rounds, so the position goes back to 5 each time. Setting it by
        // message notifies nobody.
        send(tb, TBM_SETPOS, TRUE, 5);
        rec.notes.clear();
        // The key as the user presses it; a parent that has the focus forwards the key-up to the slider.
        ce::kernel::injectInput({K::KeyDown, 0, 0, VK_DOWN});
        ce::kernel::injectInput({K::KeyUp, 0, 0, VK_DOWN});
        pump();
        // A key-up whose key-down the slider did not get has to make the step itself. When it did
        // get the key-down, the step is already done and the key-up must not add another, so both
        // rounds end at 6.
        if (!c.sliderFocused) SendMessageW(tb, WM_KEYUP, VK_DOWN, 0);
        pump();
        EXPECT_EQ(send(tb, TBM_GETPOS), 6) << c.what;
        const auto codes = scrollCodes();
        // Counts a single code and not the whole list, since other codes such as TB_ENDTRACK may
        // accompany the step.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), TB_LINEDOWN), 1) << c.what;
    }
}

TEST_F(TrackbarTest, Looks) {
    // Takes no further part in the test; it is there to be in the picture beside the wide, focused
    // and disabled trackbars.
    HWND small = makeSlider(3, 1);
    HWND wide = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 40, 200, 24, 1);
    SendMessageW(wide, TBM_SETRANGEMAX, TRUE, 254);
    SendMessageW(wide, TBM_SETPOS, TRUE, 200);
    HWND focused = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 80, 150, 24, 2);
    SendMessageW(focused, TBM_SETRANGEMAX, TRUE, 10);
    SendMessageW(focused, TBM_SETPOS, TRUE, 0);
    // Just one window can hold the focus, so the focused look gets a trackbar of its own.
    SetFocus(focused);
    HWND grey = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 120, 150, 24, 3);
    SendMessageW(grey, TBM_SETPOS, TRUE, 50);
    EnableWindow(grey, FALSE);
    (void)small;
    expectScreenMatchesGolden("trackbar_states");
}

TEST_F(TrackbarTest, PageSizeMinusOneGoesBackToAFifthOfTheRange) {
    HWND tb = makeSlider(40, 20, 154);
    // The answer is the page in force before the change: 40 / 5 = 8 by default, and then the
    // explicit 3 on the next line.
    EXPECT_EQ(send(tb, TBM_SETPAGESIZE, 0, 3), 8);
    EXPECT_EQ(send(tb, TBM_SETPAGESIZE, 0, -1), 3);
    EXPECT_EQ(send(tb, TBM_GETPAGESIZE), 8);
    // After -1 the page is worked out from the current range again, so a maximum of 100 gives 20.
    // The tap below then pages from 20 to 40.
    send(tb, TBM_SETRANGEMAX, TRUE, 100);
    EXPECT_EQ(send(tb, TBM_GETPAGESIZE), 20) << "the default follows the range";
    RECT c{};
    GetClientRect(tb, &c);
    tap(tb, c.right - 4, 10);
    EXPECT_EQ(send(tb, TBM_GETPOS), 40);
    EXPECT_EQ(scrollCodes(), (std::vector<int>{TB_PAGEDOWN, TB_ENDTRACK}));
}

// The documented rule: a new maximum below the position moves the position to it, a new minimum above it
// likewise, even when the ends then lie the wrong way round.
TEST_F(TrackbarTest, RangeEndsPullThePositionAsDocumented) {
    // In the third row the new maximum of 10 is below the minimum of 20, and the position goes to
    // 10 all the same. The end just set decides, not the opposite one.
    struct Case { const char* what; int min, max, pos; UINT msg; int value; int wantPos; };
    const Case cases[] = {
        {"max below the position", 0, 100, 50, TBM_SETRANGEMAX, 30, 30},
        {"max above the position", 0, 100, 50, TBM_SETRANGEMAX, 80, 50},
        {"max below the minimum too", 20, 100, 50, TBM_SETRANGEMAX, 10, 10},
        {"min above the position", 0, 100, 50, TBM_SETRANGEMIN, 60, 60},
        {"min above the maximum too", 0, 100, 50, TBM_SETRANGEMIN, 120, 120},
    };
    for (const auto& c : cases) {
        HWND tb = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 150, 24, 1002);
        // The range precedes the position so that the starting position is not clamped by other
        // ends. The assertion below confirms the start before the message under test is sent.
        send(tb, TBM_SETRANGE, FALSE, MAKELPARAM(c.min, c.max));
        send(tb, TBM_SETPOS, FALSE, c.pos);
        ASSERT_EQ(send(tb, TBM_GETPOS), c.pos) << c.what;
        send(tb, c.msg, TRUE, c.value);
        EXPECT_EQ(send(tb, TBM_GETPOS), c.wantPos) << c.what;
        DestroyWindow(tb);
    }
}

TEST_F(TrackbarTest, TickMessagesCountTheEndsAndTheTicksBetween) {
    struct Step { UINT msg; WPARAM w; LPARAM l; LRESULT want; const char* what; };
    // The steps of a case build on one another, so their order matters and a new step can change
    // what later ones should answer.
    struct Case { DWORD style; std::vector<Step> steps; };
    // TBM_GETNUMTICS counts the two ends besides the ticks after the minimum, so 0..10 gives 10 +
    // 2 = 12 even though the last tick lies on the maximum. TBM_GETTIC leaves the ends out and
    // counts from 0, so index 9 is position 10. With frequency 3 and a placed tick at 4 the list
    // is 3, 4, 6, 9, and index 1 answers 4.
    const Case cases[] = {
        {TBS_AUTOTICKS, {
            {TBM_GETNUMTICS, 0, 0, 12, "0..10: ten ticks after the minimum, and the two ends"},
            {TBM_GETTIC, 0, 0, 1, "the first tick between"},
            {TBM_GETTIC, 9, 0, 10, "the last"},
            {TBM_GETTIC, 10, 0, -1, "past the last"},
            {TBM_SETTICFREQ, 3, 0, 0, "every third"},
            {TBM_GETNUMTICS, 0, 0, 5, "3, 6, 9 and the ends"},
            {TBM_GETTIC, 1, 0, 6, "the second"},
            {TBM_SETTIC, 0, 4, TRUE, "a tick of the program's own"},
            {TBM_GETNUMTICS, 0, 0, 6, "joins the automatic ones"},
            {TBM_GETTIC, 1, 0, 4, "in order"},
            {TBM_CLEARTICS, FALSE, 0, 0, "clear"},
            {TBM_GETNUMTICS, 0, 0, 2, "leaves the ends"},
            {TBM_SETTICFREQ, 5, 0, 0, "a frequency brings automatic ticks back"},
            {TBM_GETNUMTICS, 0, 0, 4, "5, 10 and the ends"},
        }},
        {0, {
            {TBM_GETNUMTICS, 0, 0, 2, "only the ends without TBS_AUTOTICKS"},
            {TBM_SETTICFREQ, 2, 0, 0, "frequency needs TBS_AUTOTICKS"},
            {TBM_GETNUMTICS, 0, 0, 2, "still the ends"},
            {TBM_SETTIC, 0, 7, TRUE, "placed"},
            {TBM_SETTIC, 0, 11, FALSE, "outside the range"},
            {TBM_SETTIC, 0, -1, FALSE, "below it"},
            {TBM_GETNUMTICS, 0, 0, 3, "the ends and 7"},
            {TBM_GETTIC, 0, 0, 7, "7"},
        }},
        {TBS_NOTICKS | TBS_AUTOTICKS, {
            {TBM_GETNUMTICS, 0, 0, 0, "none at all"},
            {TBM_SETTIC, 0, 5, FALSE, "refused"},
            {TBM_GETTIC, 0, 0, -1, "nothing to get"},
            {TBM_GETPTICS, 0, 0, 0, "no array"},
        }},
    };
    for (const auto& c : cases) {
        HWND tb = child(TRACKBAR_CLASSW, c.style, 10, 10, 150, 24, 1002);
        // The expected counts in the table hold for this range of 0..10; the placed ticks at 11
        // and -1 are refused because they fall outside it.
        send(tb, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
        for (const auto& s : c.steps) EXPECT_EQ(send(tb, s.msg, s.w, s.l), s.want) << c.style << ": " << s.what;
        DestroyWindow(tb);
    }
}

TEST_F(TrackbarTest, TickArrayAndTickPositionsMatchTheTicks) {
    HWND tb = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 10, 150, 24, 1002);
    send(tb, TBM_SETRANGE, FALSE, MAKELPARAM(0, 8));
    send(tb, TBM_SETTICFREQ, 2);
    // The message answers with the address of an array of DWORD positions, carried in the result
    // value. It is read here while the ticks stay unchanged.
    const auto* array = reinterpret_cast<const DWORD*>(send(tb, TBM_GETPTICS));
    ASSERT_NE(array, nullptr);
    // The count includes the two ends but the array does not. Range 0..8 with frequency 2 gives 2,
    // 4, 6 and 8.
    const int between = static_cast<int>(send(tb, TBM_GETNUMTICS)) - 2;
    ASSERT_EQ(between, 4);
    RECT channel{};
    send(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // Starting from the channel's left edge makes the first tick lie strictly inside it, and each
    // later tick strictly to the right of the one before.
    int lastX = channel.left;
    for (int i = 0; i < between; ++i) {
        EXPECT_EQ(static_cast<LRESULT>(array[i]), send(tb, TBM_GETTIC, i)) << i;
        EXPECT_EQ(static_cast<int>(array[i]), 2 * (i + 1)) << i;
        const int x = static_cast<int>(send(tb, TBM_GETTICPOS, i));
        EXPECT_GT(x, lastX) << i;
        // The tick at 8 lies on the maximum and still passes, because the rectangle's right edge
        // is exclusive.
        EXPECT_LT(x, channel.right) << i;
        lastX = x;
    }
    send(tb, TBM_SETPOS, FALSE, 8);
    EXPECT_EQ(send(tb, TBM_GETTICPOS, 3), thumbX(tb)) << "the tick at 8 lies under the thumb's centre at 8";
    // Index 4 is one past the last tick, and -1 is the answer for a tick that does not exist.
    EXPECT_EQ(send(tb, TBM_GETTICPOS, 4), -1);
}

TEST_F(TrackbarTest, ThumbAndChannelRectanglesAndThumbLength) {
    // Position 5 of 0..10 puts the thumb in the middle, so the channel must show on both sides of
    // it.
    HWND tb = makeSlider(10, 5, 154);
    RECT thumb{}, channel{};
    send(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    send(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    EXPECT_EQ(thumb.right - thumb.left, ce::controls::TrackbarLayout::kThumbLength);
    EXPECT_EQ((thumb.left + thumb.right) / 2, thumbX(tb));
    // The length that TBM_GETTHUMBLENGTH reports is measured across the trackbar, which is the
    // height here. kThumbLength is the extent along it.
    EXPECT_EQ(thumb.bottom - thumb.top, send(tb, TBM_GETTHUMBLENGTH));
    EXPECT_LT(channel.left, thumb.left);
    EXPECT_GT(channel.right, thumb.right);
    EXPECT_GT(channel.top, thumb.top) << "the channel runs through the thumb";
    EXPECT_LT(channel.bottom, thumb.bottom);
    // Without TBS_FIXEDLENGTH the request is ignored and the old length stays; the second trackbar
    // has the style and takes the 8.
    send(tb, TBM_SETTHUMBLENGTH, 8);
    EXPECT_EQ(send(tb, TBM_GETTHUMBLENGTH), thumb.bottom - thumb.top) << "needs TBS_FIXEDLENGTH";

    HWND fixed = child(TRACKBAR_CLASSW, TBS_FIXEDLENGTH, 10, 60, 154, 24, 1003);
    send(fixed, TBM_SETTHUMBLENGTH, 8);
    EXPECT_EQ(send(fixed, TBM_GETTHUMBLENGTH), 8);
    send(fixed, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    EXPECT_EQ(thumb.bottom - thumb.top, 8);

    HWND vert = child(TRACKBAR_CLASSW, TBS_VERT, 180, 10, 24, 150, 1004);
    send(vert, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // On a vertical trackbar the axes swap, so the extent along the channel is now the height of
    // the rectangle.
    EXPECT_EQ(thumb.bottom - thumb.top, ce::controls::TrackbarLayout::kThumbLength) << "along the vertical axis";
}

TEST_F(TrackbarTest, SelectionRangeNeedsItsStyle) {
    struct Step { UINT msg; WPARAM w; LPARAM l; LRESULT wantStart, wantEnd; };
    // TBM_SETSEL packs the start in the low word and the end in the high word. The next two
    // messages each change one end and keep the other, and clearing sets both to 0.
    const Step steps[] = {
        {TBM_SETSEL, TRUE, MAKELPARAM(2, 5), 2, 5},
        {TBM_SETSELEND, TRUE, 7, 2, 7},
        {TBM_SETSELSTART, FALSE, 3, 3, 7},
        {TBM_CLEARSEL, TRUE, 0, 0, 0},
    };
    HWND with = child(TRACKBAR_CLASSW, TBS_ENABLESELRANGE, 10, 10, 150, 24, 1002);
    HWND without = child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 10, 40, 150, 24, 1003);
    // Both trackbars get the same messages, so the style is what makes the difference: without it
    // the selection stays at 0, 0.
    for (const auto& s : steps) {
        send(with, s.msg, s.w, s.l);
        send(without, s.msg, s.w, s.l);
        EXPECT_EQ(send(with, TBM_GETSELSTART), s.wantStart) << s.msg;
        EXPECT_EQ(send(with, TBM_GETSELEND), s.wantEnd) << s.msg;
        EXPECT_EQ(send(without, TBM_GETSELSTART), 0) << s.msg;
        EXPECT_EQ(send(without, TBM_GETSELEND), 0) << s.msg;
    }
}

TEST_F(TrackbarTest, StylesItDoesNotDrawAreRefused) {
    struct Case { DWORD style; bool accepted; const char* what; };
    const Case cases[] = {
        {TBS_AUTOTICKS | TBS_VERT | TBS_NOTICKS | TBS_ENABLESELRANGE | TBS_FIXEDLENGTH, true, "all it supports"},
        {0x0004, false, "TBS_TOP"},
        {0x0008, false, "TBS_BOTH"},
        {0x0080, false, "TBS_NOTHUMB"},
        {0x0100, false, "TBS_TOOLTIPS"},
    };
    for (const auto& c : cases) {
        // Clears any earlier error, so ERROR_INVALID_PARAMETER must come from this creation.
        SetLastError(0);
        HWND tb = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 100, 24, parent,
                                  nullptr, nullptr, nullptr);
        // The first row combines the supported styles in one window, so they must be accepted
        // together as well as refused styles being turned down.
        EXPECT_EQ(tb != nullptr, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
        }
        if (tb) DestroyWindow(tb);
    }
}

// Ticks drawn where TBM_GETTICPOS says, a pixel below the thumb; none between the ends without ticks asked.
TEST_F(TrackbarTest, TicksAreDrawnWhereTheyAre) {
    HWND plain = child(TRACKBAR_CLASSW, 0, 10, 10, 150, 24, 1002);
    HWND placed = child(TRACKBAR_CLASSW, 0, 10, 60, 150, 24, 1003);
    HWND none = child(TRACKBAR_CLASSW, TBS_NOTICKS, 10, 110, 150, 24, 1004);
    // The three trackbars share one width and one range, so the end positions measured on the
    // first hold for the others too.
    for (HWND tb : {plain, placed, none}) send(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    send(placed, TBM_SETTIC, 0, 3);
    // Painting has to be finished before the composed screen is read.
    pump();
    const auto& screen = ce::kernel::composedScreen();
    // Dark pixels on the tick row of a trackbar, as client x positions.
    const auto tickColumns = [&](HWND tb) {
        RECT thumb{};
        send(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        // Samples below the thumb, so the thumb's own dark pixels are not taken for ticks.
        POINT row{0, thumb.bottom + 2};
        // The screen is addressed in screen coordinates, while the results are kept as client x so
        // they compare directly with TBM_GETTICPOS.
        ClientToScreen(tb, &row);
        RECT c{};
        GetClientRect(tb, &c);
        std::vector<int> xs;
        for (int x = 1; x < c.right - 1; ++x)
            if (screen.rgbAt(row.x + x, row.y) == 0) xs.push_back(x);
        return xs;
    };
    const int first = thumbX(plain);   // position 0
    // Moves the thumb to the maximum just long enough to read its centre there, then puts it back
    // at 0. FALSE asks for no redraw.
    send(plain, TBM_SETPOS, FALSE, 10);
    const int last = thumbX(plain);
    send(plain, TBM_SETPOS, FALSE, 0);
    // Without TBS_AUTOTICKS the ends are still marked. A tick placed at 3 adds one column between
    // them, and TBS_NOTICKS removes even the ends.
    EXPECT_EQ(tickColumns(plain), (std::vector<int>{first, last}));
    EXPECT_EQ(tickColumns(placed), (std::vector<int>{first, static_cast<int>(send(placed, TBM_GETTICPOS, 0)), last}));
    EXPECT_TRUE(tickColumns(none).empty());
}

}  // namespace
