// The in-client scroll bar's geometry and stylus handling, without a window.
#include <gtest/gtest.h>

#include "controls/scrollbar.h"

namespace {

using ce::controls::ScrollBar;
using ce::controls::ScrollRange;
using Part = ScrollBar::Part;

// A 100 x 130 client: the bar is x 87..99, arrows y 0..12 and 117..129, track y 13..116 (104 px).
constexpr RECT kClient{0, 0, 100, 130};

// Returns the bar by value with its range already set. Passing true for `always` keeps the bar on
// show even when everything fits.
ScrollBar barWith(int min, int max, int page, int pos, bool always = false) {
    ScrollBar bar(always);
    bar.set(ScrollRange{min, max, page, pos});
    return bar;
}

// The last allowed top is max - page + 1, so 26 - 10 + 1 = 17 leaves items 17..26 filling the
// page. With page 0 the limit is max itself, and a page as large as the range pins the position at
// the minimum.
TEST(ScrollRange, ClampsToLastFullPage) {
    struct Case { ScrollRange r; int want; };
    const Case cases[] = {
        {{0, 26, 10, 50}, 17},    // 27 items, 10 visible: the top stops at 17
        {{0, 26, 10, -3}, 0},
        {{0, 9, 10, 5}, 0},       // everything fits
        {{0, 0, 0, 4}, 0},
        {{5, 20, 0, 30}, 20},     // no page: every position reachable
        {{0, 26, 27, 1}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.r.clamp(c.r.pos), c.want) << c.r.max << "/" << c.r.page;
}

// A page of 10 holds 0..9 exactly, so nothing scrolls; raising max to 10 makes eleven positions
// and the bar appears. A kept bar is visible without being enabled, so the two states must be
// asked for separately.
TEST(ScrollBar, VisibleOnlyWhenScrollingOrKept) {
    EXPECT_FALSE(barWith(0, 9, 10, 0).visible());
    EXPECT_TRUE(barWith(0, 9, 10, 0, true).visible());
    EXPECT_FALSE(barWith(0, 9, 10, 0, true).enabled());
    EXPECT_TRUE(barWith(0, 10, 10, 0).visible());

    // A hidden bar takes no width and leaves the content the full 100 pixels; a visible one takes
    // kWidth off the right.
    const RECT hidden = barWith(0, 3, 10, 0).contentRect(kClient);
    EXPECT_EQ(hidden.right, 100);
    const RECT shown = barWith(0, 30, 10, 0).contentRect(kClient);
    EXPECT_EQ(shown.right, 100 - ScrollBar::kWidth);
    const RECT kept = barWith(0, 3, 10, 0, true).barRect(kClient);
    EXPECT_EQ(kept.left, 87);
    EXPECT_EQ(kept.right, 100);
}

TEST(ScrollBar, HitTestFindsEachPart) {
    // The last top is 90, so 45 is halfway and the thumb straddles y 65, near the centre of the
    // track.
    ScrollBar bar = barWith(0, 99, 10, 45);   // thumb in the middle of the track
    struct Case { POINT pt; Part want; };
    const Case cases[] = {
        {{50, 60}, Part::None},        // the control's own content
        {{87, 0}, Part::LineUp},
        {{99, 12}, Part::LineUp},
        {{90, 14}, Part::PageUp},
        {{90, 65}, Part::Thumb},
        {{90, 115}, Part::PageDown},
        {{90, 117}, Part::LineDown},
        {{99, 129}, Part::LineDown},
        {{100, 60}, Part::None},       // right edge is exclusive
    };
    for (const auto& c : cases)
        EXPECT_EQ(bar.hitTest(kClient, c.pt), c.want) << c.pt.x << "," << c.pt.y;
}

TEST(ScrollBar, DisabledBarSwallowsTapsButDoesNothing) {
    ScrollBar bar = barWith(0, 4, 10, 0, true);
    // Range 0..4 fits in a page of 10, so the arrow has nowhere to go. The tap still counts as
    // handled, which lets the owning control tell it from a tap on its content; x 40 lies left of
    // the bar and is not handled.
    const auto a = bar.press(kClient, POINT{92, 5});
    EXPECT_TRUE(a.handled);
    EXPECT_FALSE(a.moved);
    EXPECT_FALSE(bar.tracking());
    EXPECT_FALSE(bar.press(kClient, POINT{40, 5}).handled);
}

TEST(ScrollBar, ArrowsAndTrackStepAndStopAtTheEnds) {
    struct Case { int pos; POINT pt; int wantPos; int wantCode; };
    const Case cases[] = {
        {5, {92, 5}, 4, SB_LINEUP},
        {0, {92, 5}, 0, SB_LINEUP},          // already at the top: no move
        {5, {92, 125}, 6, SB_LINEDOWN},
        {90, {92, 125}, 90, SB_LINEDOWN},    // 100 positions, page 10: last top is 90
        {50, {92, 14}, 40, SB_PAGEUP},
        {5, {92, 14}, 0, SB_PAGEUP},
        {10, {92, 115}, 20, SB_PAGEDOWN},
        {85, {92, 115}, 90, SB_PAGEDOWN},
    };
    for (const auto& c : cases) {
        ScrollBar bar = barWith(0, 99, 10, c.pos);
        const auto a = bar.press(kClient, c.pt);
        EXPECT_TRUE(a.handled);
        EXPECT_EQ(a.pos, c.wantPos) << "from " << c.pos;
        // Moved reports a real change, so a press against an end still gives its code and starts
        // tracking. From 85, a page of 10 would reach 95 and is clamped to 90.
        EXPECT_EQ(a.moved, c.wantPos != c.pos);
        EXPECT_EQ(a.code, c.wantCode);
        EXPECT_TRUE(bar.tracking());
        const auto end = bar.release(kClient, c.pt);
        EXPECT_EQ(end.code, SB_ENDSCROLL);
        EXPECT_FALSE(bar.tracking());
    }
}

TEST(ScrollBar, RepeatActsOnlyWhileOnThePressedPart) {
    ScrollBar bar = barWith(0, 99, 10, 50);
    // This press already steps 50 to 51, so the first repeat gives 52. Off the arrow a repeat does
    // nothing, but the press stays held: y 120 is still inside the arrow and resumes at 53 without
    // a new press.
    bar.press(kClient, POINT{92, 125});
    EXPECT_EQ(bar.repeat(kClient, POINT{92, 125}).pos, 52);
    const auto off = bar.repeat(kClient, POINT{40, 125});
    EXPECT_FALSE(off.moved);
    EXPECT_EQ(off.pos, 52);
    EXPECT_EQ(bar.repeat(kClient, POINT{92, 120}).pos, 53);
}

TEST(ScrollBar, TrackPagingStopsWhenTheThumbReachesTheStylus) {
    ScrollBar bar = barWith(0, 99, 10, 0);
    const POINT pt{92, 70};
    auto a = bar.press(kClient, pt);
    // Turns a repeat that never settles into a failure instead of a hang. From 0 to the last top
    // of 90 is nine pages, so 50 is ample.
    int guard = 0;
    while (a.moved && ++guard < 50) a = bar.repeat(kClient, pt);
    EXPECT_LT(guard, 50);
    EXPECT_EQ(bar.hitTest(kClient, pt), Part::Thumb);
}

TEST(ScrollBar, ThumbDragFollowsTheStylusAndClamps) {
    ScrollBar bar = barWith(0, 99, 10, 0);
    // At position 0 the thumb starts at the top of the track, y 13, so y 15 grabs it two pixels
    // in. The grab itself scrolls nothing.
    const auto grab = bar.press(kClient, POINT{92, 15});
    ASSERT_EQ(bar.held(), Part::Thumb);
    EXPECT_FALSE(grab.moved);
    EXPECT_EQ(grab.code, SB_THUMBTRACK);

    int last = 0;
    for (int y = 16; y < 140; y += 7) {
        const auto a = bar.drag(kClient, POINT{92, y});
        EXPECT_EQ(a.code, SB_THUMBTRACK);
        EXPECT_GE(a.pos, last) << "moving down never scrolls back";
        last = a.pos;
    }
    // The loop's last drag is at y 135, below the track, and is held at 90; y -40 is held at 0 in
    // the same way.
    EXPECT_EQ(last, 90);
    EXPECT_EQ(bar.drag(kClient, POINT{92, -40}).pos, 0);

    // Dragging back to where the thumb was grabbed restores the start position.
    bar.drag(kClient, POINT{92, 80});
    // Release works out the position from its own point, so the drag to y 80 just before leaves no
    // trace.
    const auto done = bar.release(kClient, POINT{92, 15});
    EXPECT_EQ(done.code, SB_THUMBPOSITION);
    EXPECT_EQ(done.pos, 0);
    EXPECT_FALSE(bar.tracking());
}

TEST(ScrollBar, ThumbNeverLeavesTheTrackOnTinyBars) {
    // Two 13-pixel arrows need 26 pixels, so heights up to 26 leave no track, and 30 and 40 leave
    // 4 and 14 pixels.
    for (int h : {0, 5, 20, 26, 30, 40}) {
        const RECT client{0, 0, 50, h};
        ScrollBar bar = barWith(0, 1000, 3, 998);
        // One bar serves the whole sweep, so a bad position would carry into later presses. Drag
        // and release follow even when the press lands outside the client, and the result must
        // still lie in 0..998, where 998 is 1000 - 3 + 1.
        for (int y = -5; y <= h + 5; ++y) {
            bar.press(client, POINT{45, y});
            bar.drag(client, POINT{45, y + 3});
            const auto a = bar.release(client, POINT{45, y + 3});
            EXPECT_GE(a.pos, 0);
            EXPECT_LE(a.pos, 998);
        }
    }
}

}  // namespace
