/*
 * Does the trackbar's arithmetic on plain numbers, with no window calls. Position changes are
 * limited to the range and report whether anything moved, so a caller can skip a redraw. The
 * layout maps positions to pixels and back using the same channel ends, and both directions round
 * to the nearest. A range given the wrong way round is accepted throughout and has its own result
 * in each calculation.
 */
#include <algorithm>

#include "trackbar.h"

namespace ce::controls {

int TrackbarValue::pageStep() const {
    if (page >= 0) return page;
    // A range of 0 to 100 pages by 20; 0 to 3, or a reversed range, still pages by 1.
    return static_cast<int>(std::max(1L, (static_cast<long>(max) - min) / 5));
}

int TrackbarValue::clamp(int p) const {
    // std::clamp needs its low bound no higher than its high one. With a reversed range both
    // become min, so each position clamps to min.
    return std::clamp(p, min, std::max(min, max));
}

bool TrackbarValue::moveBy(long delta) {
    const long target = static_cast<long>(pos) + delta;
    return setPos(static_cast<int>(std::clamp<long>(target, min, std::max(min, max))));
}

bool TrackbarValue::setPos(int p) {
    p = clamp(p);
    if (p == pos) return false;
    pos = p;
    return true;
}

// The ends stay as the program gives them, even the wrong way round: it reads back what it set. Only the
// position follows the end that moved past it.
bool TrackbarValue::setMin(int m) {
    min = m;
    if (pos >= min) return false;
    pos = min;
    return true;
}

bool TrackbarValue::setMax(int m) {
    max = m;
    if (pos <= max) return false;
    pos = max;
    return true;
}

bool TrackbarValue::setRange(int low, int high) {
    const int was = pos;
    min = low;
    max = high;
    // The maximum is applied last and wins in a reversed range: with 10 to 0, position 5 goes to
    // 10 and then to 0.
    if (pos < min) pos = min;
    if (pos > max) pos = max;
    return pos != was;
}

std::vector<int> TrackbarTicks::positions(const TrackbarValue& v) const {
    const int low = std::min(v.min, v.max), high = std::max(v.min, v.max);
    std::vector<int> out;
    const long span = static_cast<long>(high) - low;
    const long count = span / std::max(freq, 1);
    // Range 0 to 100 with freq 30 gives 30, 60 and 90. Above kMaxAuto the automatic ticks are left
    // out altogether, which bounds the list.
    if (autoTicks && count <= kMaxAuto) {
        out.reserve(static_cast<size_t>(count) + placed.size());
        for (long k = 1; k <= count; ++k) out.push_back(static_cast<int>(low + k * std::max(freq, 1)));
    }
    // Placed ticks outlive a range change, so those now outside are skipped here rather than
    // removed.
    for (int p : placed)
        if (p >= low && p <= high) out.push_back(p);
    std::sort(out.begin(), out.end());
    // std::unique drops only neighbours, hence the sort before it.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool TrackbarTicks::place(const TrackbarValue& v, int pos) {
    if (pos < std::min(v.min, v.max) || pos > std::max(v.min, v.max)) return false;
    if (placed.size() < static_cast<size_t>(kMaxAuto)) placed.push_back(pos);
    return true;
}

int TrackbarLayout::channelEnd() const {
    // At least one pixel past the start, so a tiny window never gives a negative pixel count.
    return std::max(channelStart() + 1, length - kMargin - kThumbLength / 2);
}

int TrackbarLayout::centreOf(const TrackbarValue& v, int pos) const {
    const long span = static_cast<long>(v.max) - v.min;
    const long pixels = channelEnd() - 1 - channelStart();
    if (span <= 0) return channelStart();
    const long offset = static_cast<long>(v.clamp(pos)) - v.min;
    // Half the span is added to round. With length 100 and range 0 to 100, position 50 gives (50 *
    // 83 + 50) / 100 = 42, so pixel 50.
    return channelStart() + static_cast<int>((offset * pixels + span / 2) / span);
}

int TrackbarLayout::posAt(const TrackbarValue& v, int coord) const {
    const long span = static_cast<long>(v.max) - v.min;
    const long pixels = channelEnd() - 1 - channelStart();
    if (span <= 0 || pixels <= 0) return v.min;
    const long offset = std::clamp<long>(coord - channelStart(), 0, pixels);
    return v.clamp(v.min + static_cast<int>((offset * span + pixels / 2) / pixels));
}

int TrackbarLayout::tickStride(const TrackbarValue& v) const {
    const long span = static_cast<long>(v.max) - v.min;
    const long pixels = channelEnd() - 1 - channelStart();
    if (span <= 0) return 1;
    // Doubles until neighbouring ticks are 3 pixels apart: 83 pixels for a span of 100 give 0, 1,
    // then 3, so stride 4. The 1 << 30 limit keeps the doubling within int.
    int stride = 1;
    while (stride < span && stride < (1 << 30) && pixels * stride / span < 3) stride *= 2;
    return stride;
}

}  // namespace ce::controls
