// The trackbar's value rules and where positions land on the channel.
#include <gtest/gtest.h>

#include "controls/trackbar.h"

namespace {

using ce::controls::TrackbarLayout;
using ce::controls::TrackbarValue;

TEST(TrackbarValue, PositionStaysInsideTheRangeAsTheRangeChanges) {
    struct Case { const char* what; int min, max, pos; int setMin, setMax; int wantPos; };
    const Case cases[] = {
        {"max drops below pos", 0, 10, 8, 0, 5, 5},
        {"min rises above pos", 0, 10, 2, 4, 10, 4},
        {"pos inside keeps", 0, 10, 3, 1, 9, 3},
        {"single position", 0, 10, 7, 0, 0, 0},
        {"min above max pulls max", 0, 10, 5, 20, 20, 20},
    };
    for (const auto& c : cases) {
        TrackbarValue v{c.min, c.max, c.pos};
        v.setMin(c.setMin);
        v.setMax(c.setMax);
        EXPECT_EQ(v.pos, c.wantPos) << c.what;
        EXPECT_LE(v.min, v.max) << c.what;
    }
}

TEST(TrackbarValue, DefaultPageIsAFifthOfTheRangeUntilSet) {
    TrackbarValue v;
    EXPECT_EQ(v.pageStep(), 20);
    v.setMax(3);
    EXPECT_EQ(v.pageStep(), 1);   // never a zero step
    v.setMax(254);
    EXPECT_EQ(v.pageStep(), 50);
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
            if (max > 0) {
                EXPECT_EQ(l.centreOf(v, max), l.channelEnd() - 1) << length << "/" << max;
            }
            EXPECT_GE(l.thumbStart(v), 0);
            v.pos = max;
            EXPECT_LE(l.thumbEnd(v), length);
        }
    }
}

TEST(TrackbarLayout, PositionUnderACentreIsThatPosition) {
    for (int max : {1, 5, 27, 254}) {
        TrackbarValue v{0, max, 0};
        TrackbarLayout l{154, 24};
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
        EXPECT_EQ(l.posAt(v, -50), 0);
        EXPECT_EQ(l.posAt(v, 500), max);
    }
}

TEST(TrackbarLayout, TicksStayApartOnNarrowTrackbars) {
    struct Case { int length; int max; int wantStride; };
    const Case cases[] = {{154, 10, 1}, {58, 10, 1}, {58, 254, 32}, {154, 254, 8}, {20, 5, 8}};
    for (const auto& c : cases) {
        TrackbarValue v{0, c.max, 0};
        TrackbarLayout l{c.length, 24};
        const int stride = l.tickStride(v);
        EXPECT_EQ(stride, c.wantStride) << c.length << "/" << c.max;
        EXPECT_GE(l.centreOf(v, stride) - l.centreOf(v, 0), 3);
    }
}

TEST(TrackbarLayout, DegenerateSizesDoNotDivideByZero) {
    TrackbarValue v{5, 5, 5};
    for (int length : {0, 1, 10}) {
        TrackbarLayout l{length, 0};
        EXPECT_EQ(l.posAt(v, 3), 5);
        EXPECT_GE(l.channelEnd(), l.channelStart() + 1);
        EXPECT_EQ(l.tickStride(v), 1);
    }
}

}  // namespace
