// The trackbar's value rules and where positions land on the channel.
#include <gtest/gtest.h>

#include <climits>

#include "controls/trackbar.h"

namespace {

using ce::controls::TrackbarLayout;
using ce::controls::TrackbarValue;

TEST(TrackbarValue, EndsStayAsSetAndOnlyThePositionFollowsThem) {
    struct Case { const char* what; int min, max, pos; int setMin, setMax; int wantMin, wantMax, wantPos; };
    const Case cases[] = {
        {"max drops below pos", 0, 10, 8, 0, 5, 0, 5, 5},
        {"min rises above pos", 0, 10, 2, 4, 10, 4, 10, 4},
        {"pos inside keeps", 0, 10, 3, 1, 9, 1, 9, 3},
        {"single position", 0, 10, 7, 0, 0, 0, 0, 0},
        {"min set above max keeps max", 0, 10, 5, 20, 10, 20, 10, 10},
        {"max set below min keeps min", 5, 10, 7, 5, 2, 5, 2, 2},
    };
    for (const auto& c : cases) {
        // Min is set before max, and the position can be pulled twice. With 0..10 at 5, setMin(20)
        // moves it to 20 and setMax(10) then brings it to 10, while both ends stay as given.
        TrackbarValue v{c.min, c.max, c.pos};
        v.setMin(c.setMin);
        v.setMax(c.setMax);
        EXPECT_EQ(v.min, c.wantMin) << c.what;
        EXPECT_EQ(v.max, c.wantMax) << c.what;
        EXPECT_EQ(v.pos, c.wantPos) << c.what;
    }
}

// The page slider: minimum 0, maximum the last position, then the position; the end moving under the
// position takes it along.
TEST(TrackbarValue, ThePageSlidersSequenceGivesTheRangeAndPositionItAskedFor) {
    for (int last : {0, 1, 37, 254}) {
        for (int current : {0, last / 2, last}) {
            // The starting position of 60 lies above the smaller maxima. For last = 37, setMax
            // pulls it to 37 and setPos then places it; for 254 it stays at 60 until setPos.
            TrackbarValue v{0, 100, 60};
            v.setMin(0);
            v.setMax(last);
            v.setPos(current);
            EXPECT_EQ(v.min, 0);
            EXPECT_EQ(v.max, last);
            EXPECT_EQ(v.pos, current);
        }
    }
}

TEST(TrackbarValue, RangesAtTheEndsOfIntMoveWithoutOverflow) {
    TrackbarValue v{0, 100, 50};
    v.setMin(INT_MIN);
    v.setMax(INT_MAX);
    // The width of this range is 4294967295, too large for an int, so the subtraction has to be
    // done in a 64-bit long. A fifth of it, 858993459, fits in an int again.
    EXPECT_EQ(v.pageStep(), static_cast<int>((static_cast<long>(INT_MAX) - INT_MIN) / 5));
    v.setPos(INT_MAX);
    // moveBy returns whether the position changed. At an end it must stop there instead of
    // wrapping round to the other.
    EXPECT_FALSE(v.moveBy(v.pageStep()));
    EXPECT_EQ(v.pos, INT_MAX);
    v.setPos(INT_MIN);
    EXPECT_FALSE(v.moveBy(-1));
    // A single move across the full range needs a distance wider than int, which is why moveBy
    // must accept a long.
    EXPECT_TRUE(v.moveBy(static_cast<long>(INT_MAX) - INT_MIN));
    EXPECT_EQ(v.pos, INT_MAX);
    const TrackbarLayout l{154, 24};
    EXPECT_GE(l.tickStride(v), 1);
    // channelEnd is exclusive, so the largest position is centred on the pixel before it.
    EXPECT_EQ(l.centreOf(v, INT_MAX), l.channelEnd() - 1);
    EXPECT_EQ(l.posAt(v, l.channelStart()), INT_MIN);
}

TEST(TrackbarValue, DefaultPageIsAFifthOfTheRangeUntilSet) {
    TrackbarValue v;
    EXPECT_EQ(v.pageStep(), 20);
    // 3 / 5 is 0 in whole numbers and is raised to 1, since a zero page would leave track taps and
    // page keys without effect.
    v.setMax(3);
    EXPECT_EQ(v.pageStep(), 1);   // never a zero step
    v.setMax(254);
    EXPECT_EQ(v.pageStep(), 50);
    // A page set explicitly stops following the range: a maximum of 1000 would otherwise give 200.
    v.page = 7;
    v.setMax(1000);
    EXPECT_EQ(v.pageStep(), 7);
}

TEST(TrackbarLayout, EndsOfTheRangeSitAtTheEndsOfTheChannel) {
    // The program's page slider: 58 pixels wide on the smallest screen, up to 255 pages.
    for (int length : {58, 74, 154}) {
        for (int max : {0, 1, 2, 10, 254}) {
            TrackbarValue v{0, max, 0};
            TrackbarLayout l{length, 24};
            EXPECT_EQ(l.centreOf(v, 0), l.channelStart());
            // With max 0 the single position sits at the channel's start, so there is no second
            // end to check.
            if (max > 0) {
                EXPECT_EQ(l.centreOf(v, max), l.channelEnd() - 1) << length << "/" << max;
            }
            EXPECT_GE(l.thumbStart(v), 0);
            v.pos = max;
            // The thumb reaches past the channel at both ends but must stay inside the control;
            // thumbEnd may equal the length.
            EXPECT_LE(l.thumbEnd(v), length);
        }
    }
}

TEST(TrackbarLayout, PositionUnderACentreIsThatPosition) {
    for (int max : {1, 5, 27, 254}) {
        TrackbarValue v{0, max, 0};
        TrackbarLayout l{154, 24};
        // Lies below any valid centre, so the first comparison passes even for a centre at 0.
        int previous = -1;
        for (int p = 0; p <= max; ++p) {
            const int x = l.centreOf(v, p);
            EXPECT_GE(x, previous) << "centres never go backwards";
            previous = x;
            // With fewer positions than pixels, each centre maps back to its own position.
            if (max <= 100) {
                EXPECT_EQ(l.posAt(v, x), p) << max << ":" << p;
            }
        }
        // Points outside the channel count as its nearest end, which keeps a drag beyond the
        // control in range.
        EXPECT_EQ(l.posAt(v, -50), 0);
        EXPECT_EQ(l.posAt(v, 500), max);
    }
}

TEST(TrackbarLayout, TicksStayApartOnNarrowTrackbars) {
    // The wanted strides are powers of two, the smallest that keeps neighbouring ticks at least
    // three pixels apart. 254 positions need 32 on 58 pixels and 8 on 154.
    struct Case { int length; int max; int wantStride; };
    const Case cases[] = {{154, 10, 1}, {58, 10, 1}, {58, 254, 32}, {154, 254, 8}, {20, 5, 8}};
    for (const auto& c : cases) {
        TrackbarValue v{0, c.max, 0};
        TrackbarLayout l{c.length, 24};
        const int stride = l.tickStride(v);
        EXPECT_EQ(stride, c.wantStride) << c.length << "/" << c.max;
        // In the last row the stride of 8 exceeds the maximum of 5, so centreOf is asked for a
        // position beyond the range and must extend the scale without clamping.
        EXPECT_GE(l.centreOf(v, stride) - l.centreOf(v, 0), 3);
    }
}

TEST(TrackbarLayout, DegenerateSizesDoNotDivideByZero) {
    // Both divisors are at risk here: the range is 0 wide, and the lengths leave little or no room
    // for a channel. The channel is therefore kept at least one pixel wide, and any point answers
    // the single position 5.
    TrackbarValue v{5, 5, 5};
    for (int length : {0, 1, 10}) {
        TrackbarLayout l{length, 0};
        EXPECT_EQ(l.posAt(v, 3), 5);
        EXPECT_GE(l.channelEnd(), l.channelStart() + 1);
        EXPECT_EQ(l.tickStride(v), 1);
    }
}

}  // namespace
