/*
 * Cuts a list of rectangles down to a rectangle or punches one out of it, returning a new list
 * whose pieces do not overlap if the input's did not.
 */
#include "region.h"

#include <algorithm>

namespace ce::kernel::region {

std::vector<RECT> intersect(const std::vector<RECT>& region, const RECT& r) {
    std::vector<RECT> out;
    out.reserve(region.size());
    for (const RECT& a : region) {
        // Rectangles that merely touch give an empty result and are dropped.
        RECT i{std::max(a.left, r.left), std::max(a.top, r.top), std::min(a.right, r.right), std::min(a.bottom, r.bottom)};
        if (i.left < i.right && i.top < i.bottom) out.push_back(i);
    }
    return out;
}

// Cutting (2,2,8,8) out of (0,0,10,10) leaves (0,0,10,2), (0,8,10,10), (0,2,2,8) and (8,2,10,8).
std::vector<RECT> subtract(const std::vector<RECT>& region, const RECT& r) {
    std::vector<RECT> out;
    out.reserve(region.size() + 4);
    for (const RECT& a : region) {
        if (r.right <= a.left || r.left >= a.right || r.bottom <= a.top || r.top >= a.bottom || r.left >= r.right ||
            r.top >= r.bottom) {
            out.push_back(a);
            continue;
        }
        // Up to four pieces: above, below, left and right of the hole.
        if (r.top > a.top) out.push_back(RECT{a.left, a.top, a.right, r.top});
        if (r.bottom < a.bottom) out.push_back(RECT{a.left, r.bottom, a.right, a.bottom});
        // The side pieces span only the hole's rows, so they never overlap those above and below.
        int top = std::max(a.top, r.top), bottom = std::min(a.bottom, r.bottom);
        if (r.left > a.left) out.push_back(RECT{a.left, top, r.left, bottom});
        if (r.right < a.right) out.push_back(RECT{r.right, top, a.right, bottom});
    }
    return out;
}

}  // namespace ce::kernel::region
