// The trackbar's value and its geometry, apart from the window: range, position, line and page
// steps, and where the channel, thumb and ticks lie in a client area of a given size.
#pragma once
#include <vector>

#include "windows.h"

namespace ce::controls {

struct TrackbarValue {
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = -1;   // -1: one fifth of the range, following the range (TBM_SETPAGESIZE -1 restores it)

    int pageStep() const;
    int clamp(int p) const;
    // Each returns true when the position changed.
    bool setPos(int p);
    bool moveBy(long delta);   // without overflowing at the ends of int
    bool setMin(int m);
    bool setMax(int m);
    bool setRange(int low, int high);
};

// The tick marks between the two ends the trackbar always has: every `freq` positions from the minimum
// with TBS_AUTOTICKS (TBM_GETNUMTICS counts (max - min) / freq of them), and those TBM_SETTIC placed.
struct TrackbarTicks {
    static constexpr long kMaxAuto = 65536;

    bool autoTicks = false;
    int freq = 1;
    std::vector<int> placed;

    // Sorted, each position once, within the range.
    std::vector<int> positions(const TrackbarValue& v) const;
    bool place(const TrackbarValue& v, int pos);   // false outside the range
};

// Geometry along the trackbar's axis: `length` is the client width (height when vertical) and
// `thickness` the other side. All coordinates are along the axis unless named otherwise.
struct TrackbarLayout {
    static constexpr int kThumbLength = 11;   // along the axis
    static constexpr int kMargin = 3;

    int length = 0;
    int thickness = 0;

    int channelStart() const { return kMargin + kThumbLength / 2; }
    int channelEnd() const;                     // exclusive; >= channelStart()
    int centreOf(const TrackbarValue& v, int pos) const;
    // The position whose centre is nearest `coord`.
    int posAt(const TrackbarValue& v, int coord) const;
    // Thumb extent along the axis [start, end).
    int thumbStart(const TrackbarValue& v) const { return centreOf(v, v.pos) - kThumbLength / 2; }
    int thumbEnd(const TrackbarValue& v) const { return thumbStart(v) + kThumbLength; }
    // Every how many positions a tick is drawn so that ticks stay at least 3 pixels apart.
    int tickStride(const TrackbarValue& v) const;
};

}  // namespace ce::controls
