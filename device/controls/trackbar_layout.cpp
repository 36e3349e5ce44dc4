#include <algorithm>

#include "trackbar.h"

namespace ce::controls {

int TrackbarValue::pageStep() const {
    if (page >= 0) return page;
    return std::max(1, (max - min) / 5);
}

int TrackbarValue::clamp(int p) const {
    return std::clamp(p, min, std::max(min, max));
}

bool TrackbarValue::setPos(int p) {
    p = clamp(p);
    if (p == pos) return false;
    pos = p;
    return true;
}

bool TrackbarValue::setMin(int m) {
    min = m;
    if (max < min) max = min;
    return setPos(pos);
}

bool TrackbarValue::setMax(int m) {
    max = m;
    if (min > max) min = max;
    return setPos(pos);
}

int TrackbarLayout::channelEnd() const {
    return std::max(channelStart() + 1, length - kMargin - kThumbLength / 2);
}

int TrackbarLayout::centreOf(const TrackbarValue& v, int pos) const {
    const long span = static_cast<long>(v.max) - v.min;
    const long pixels = channelEnd() - 1 - channelStart();
    if (span <= 0) return channelStart();
    const long offset = static_cast<long>(v.clamp(pos)) - v.min;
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
    int stride = 1;
    while (stride < span && pixels * stride / span < 3) stride *= 2;
    return stride;
}

}  // namespace ce::controls
