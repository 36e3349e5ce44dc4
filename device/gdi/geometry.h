// Rectangle arithmetic on half-open rectangles (right and bottom exclusive).
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "wintypes.h"

namespace ce::gdi {

inline bool rectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

inline RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (rectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

inline RECT unite(const RECT& a, const RECT& b) {
    if (rectEmpty(a)) return b;
    if (rectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

inline LONG clampLong(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Moves a rectangle, saturating at the int range instead of overflowing.
inline RECT offsetRect(const RECT& r, int64_t dx, int64_t dy) {
    return RECT{clampLong(r.left + dx), clampLong(r.top + dy), clampLong(r.right + dx), clampLong(r.bottom + dy)};
}

// Orders the corners so that left <= right and top <= bottom.
inline RECT normalized(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

// Each rectangle of `list` cut down to `r`; empty pieces dropped.
inline std::vector<RECT> intersectList(const std::vector<RECT>& list, const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& a : list) {
        RECT i = intersect(a, r);
        if (!rectEmpty(i)) out.push_back(i);
    }
    return out;
}

// `list` with `r` taken out; disjoint inputs give disjoint outputs.
inline std::vector<RECT> subtractList(const std::vector<RECT>& list, const RECT& r) {
    std::vector<RECT> out;
    for (const RECT& a : list) {
        RECT i = intersect(a, r);
        if (rectEmpty(i)) {
            out.push_back(a);
            continue;
        }
        if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
        if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
        if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
        if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
    }
    return out;
}

// The union of possibly overlapping rectangles as disjoint ones, so no pixel is visited twice.
inline std::vector<RECT> disjointList(const std::vector<RECT>& list) {
    std::vector<RECT> out;
    for (const RECT& r : list) {
        std::vector<RECT> pieces;
        if (!rectEmpty(r)) pieces.push_back(r);
        for (const RECT& taken : out) {
            if (pieces.empty()) break;
            pieces = subtractList(pieces, taken);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

inline RECT boundsOf(const std::vector<RECT>& list) {
    RECT b{0, 0, 0, 0};
    for (const RECT& r : list) b = unite(b, r);
    return b;
}

}  // namespace ce::gdi
