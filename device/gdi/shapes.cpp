// Rectangles, ellipses, rectangle fills and frames, focus rectangles, 3-D edges and single pixels.
#include <algorithm>
#include <cmath>

#include "gdi/dc.h"
#include "gdi/geometry.h"
#include "gdi/lines.h"
#include "gdi/raster.h"
#include "winuser.h"

namespace ce::gdi {

// The device's 3-D grey style: highlight, light face, shadow and dark shadow.
constexpr COLORREF kEdgeHighlight = RGB(255, 255, 255);
constexpr COLORREF kEdgeLight = RGB(192, 192, 192);
constexpr COLORREF kEdgeShadow = RGB(128, 128, 128);
constexpr COLORREF kEdgeDark = RGB(0, 0, 0);
constexpr COLORREF kEdgeFace = RGB(192, 192, 192);

namespace {

// The step from logical to surface coordinates for shapes. The fills work on its result, while
// strokeSegment takes logical coordinates.
RECT surfaceRect(const Canvas& c, const RECT& logical) {
    return offsetRect(normalized(logical), c.org.x, c.org.y);
}

// 0xF0 yields the pattern alone, so fillRop does not read the destination.
void fillSolid(Canvas& c, const RECT& r, uint32_t raw) { fillRop(c, r, 0xF0, raw); }

// One-pixel frame just inside `r` (surface coordinates).
void frame(Canvas& c, const RECT& r, uint32_t raw) {
    if (rectEmpty(r)) return;
    // The top and bottom rows own the corners. In a rectangle one row high the side pieces come
    // out empty and fillRop skips them.
    fillSolid(c, RECT{r.left, r.top, r.right, r.top + 1}, raw);
    fillSolid(c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, raw);
    fillSolid(c, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, raw);
    fillSolid(c, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, raw);
}

// Computed in 64 bits and clamped, so coordinates near the limits cannot wrap.
RECT shrink(const RECT& r, int by) {
    return RECT{clampLong(int64_t{r.left} + by), clampLong(int64_t{r.top} + by), clampLong(int64_t{r.right} - by),
                clampLong(int64_t{r.bottom} - by)};
}

// Top and left in one colour, bottom and right in another; the bottom-right colour owns both far corners.
void edgeLines(Canvas& c, const RECT& r, UINT flags, uint32_t topLeft, uint32_t bottomRight) {
    if (rectEmpty(r)) return;
    // For {0, 0, 4, 4} the top line covers x 0 to 2, and the right line covers x 3 for y 0 to 3.
    if (flags & BF_TOP) fillSolid(c, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    if (flags & BF_LEFT) fillSolid(c, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    if (flags & BF_RIGHT) fillSolid(c, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    if (flags & BF_BOTTOM) fillSolid(c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

// FillRect and FrameRect also take a system colour index plus one in place of a brush, as documented.
BrushObject* brushArgument(HBRUSH brush) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // Handles from the object table start at 0x47D00004, far above this range, so the two meanings
    // cannot clash. A value of 6 stands for colour index 5.
    if (value >= 1 && value <= COLOR_STATICTEXT + 1) return findBrush(GetSysColorBrush(static_cast<int>(value - 1)));
    return findBrush(brush);
}

// Only the sides that were drawn move in, so the next ring or the middle reaches up to an undrawn
// side.
RECT shrinkSides(const RECT& r, UINT flags) {
    RECT o = r;
    if (flags & BF_LEFT) ++o.left;
    if (flags & BF_TOP) ++o.top;
    if (flags & BF_RIGHT) --o.right;
    if (flags & BF_BOTTOM) --o.bottom;
    return o;
}

}  // namespace

}  // namespace ce::gdi

using namespace ce::gdi;

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto canvas = canvasFor(hdc);
    if (!canvas) return FALSE;
    Canvas& c = *canvas;
    RECT r = surfaceRect(c, RECT{left, top, right, bottom});
    const PenObject& pen = currentPen(c.dc);
    const bool hasPen = pen.log.lopnStyle != PS_NULL;
    uint32_t fill = 0;
    // The fill goes first so that a wide pen covers its edge. With sides 0 and 10 it covers pixels
    // 1 to 8 when there is a pen, and 0 to 8 without one, as the last row and column are then left
    // out.
    if (brushRaw(c, currentBrush(c.dc), fill))
        fillSolid(c, hasPen ? shrink(r, 1) : RECT{r.left, r.top, r.right - 1, r.bottom - 1}, fill);
    if (!hasPen) return TRUE;
    if (penPixelWidth(pen) <= 1 && pen.log.lopnStyle == PS_SOLID) {
        frame(c, r, c.raw(pen.log.lopnColor));
        return TRUE;
    }
    // Segments are given by end points, so a right side of 10 becomes pixel 9. The subtraction is
    // done in 64 bits to avoid overflow.
    const int64_t l = left, t = top, rr = int64_t{right} - 1, b = int64_t{bottom} - 1;
    int phase = 0;
    // The sides run in one closed loop. A cosmetic pen leaves out each segment's last point, which
    // the next segment begins with, and the shared `phase` carries a dash pattern around the
    // corners.
    strokeSegment(c, pen, l, t, rr, t, phase);
    strokeSegment(c, pen, rr, t, rr, b, phase);
    strokeSegment(c, pen, rr, b, l, b, phase);
    strokeSegment(c, pen, l, b, l, t, phase);
    return TRUE;
}

// Tests pixel centres against two ellipses: the ring between the outer and the inner takes the
// pen's colour, the inside of the inner one the brush's. The pen's width grows inward only, so
// nothing falls outside the rectangle.
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto canvas = canvasFor(hdc);
    if (!canvas) return FALSE;
    Canvas& c = *canvas;
    RECT r = surfaceRect(c, RECT{left, top, right, bottom});
    if (rectEmpty(r)) return TRUE;
    const PenObject& pen = currentPen(c.dc);
    const bool hasPen = pen.log.lopnStyle != PS_NULL;
    const double penW = hasPen ? penPixelWidth(pen) : 0;
    uint32_t fill = 0;
    const bool hasFill = brushRaw(c, currentBrush(c.dc), fill);
    const uint32_t penRaw = c.raw(pen.log.lopnColor);
    // For sides 0 and 10 the centre is 5 and the radius 5. Pixel (0, 0) has its centre 4.5 away on
    // both axes, and 20.25 / 25 * 2 = 1.62 is above 1, so it stays unpainted.
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    const double rx = (double(r.right) - r.left) / 2, ry = (double(r.bottom) - r.top) / 2;
    const double irx = std::max(0.0, rx - penW), iry = std::max(0.0, ry - penW);
    auto inside = [](double dx, double dy, double ax, double ay) {
        // A pen at least as wide as a radius leaves no inner ellipse. This test avoids dividing by
        // zero and gives the whole shape the pen's colour.
        if (ax <= 0 || ay <= 0) return false;
        return (dx * dx) / (ax * ax) + (dy * dy) / (ay * ay) <= 1.0;
    };
    RECT area = intersect(r, c.clipBox);
    for (int y = area.top; y < area.bottom; ++y) {
        const double dy = y + 0.5 - cy;
        for (int x = area.left; x < area.right; ++x) {
            const double dx = x + 0.5 - cx;
            if (!inside(dx, dy, rx, ry)) continue;
            if (hasPen && !inside(dx, dy, irx, iry))
                plot(c, x, y, penRaw);
            else if (hasFill)
                plot(c, x, y, fill);
        }
    }
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    BrushObject* b = brushArgument(brush);
    if (!rect || !b) return 0;
    auto canvas = canvasFor(hdc);
    if (!canvas) return 0;
    uint32_t raw = 0;
    // A null brush paints nothing but still counts as success.
    if (brushRaw(*canvas, *b, raw)) fillSolid(*canvas, surfaceRect(*canvas, *rect), raw);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    BrushObject* b = brushArgument(brush);
    if (!rect || !b) return 0;
    auto canvas = canvasFor(hdc);
    if (!canvas) return 0;
    uint32_t raw = 0;
    if (brushRaw(*canvas, *b, raw)) frame(*canvas, surfaceRect(*canvas, *rect), raw);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    auto canvas = canvasFor(hdc);
    if (!canvas) return FALSE;
    // 0x55 inverts the destination and ignores the pattern, so a second call restores the pixels.
    fillRop(*canvas, surfaceRect(*canvas, *rect), 0x55, 0);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    auto canvas = canvasFor(hdc);
    if (!canvas) return FALSE;
    Canvas& c = *canvas;
    RECT r = surfaceRect(c, *rect);
    if (rectEmpty(r)) return TRUE;
    // Every other pixel of the frame is inverted, in a checkerboard fixed to the surface, so that drawing
    // the same rectangle again restores it and adjacent frames line up.
    RECT area = intersect(r, RECT{c.clipBox.left - 1, c.clipBox.top - 1, c.clipBox.right + 1, c.clipBox.bottom + 1});
    if (rectEmpty(area)) return TRUE;
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0) invertPixel(c, x, y);
    };
    for (int x = area.left; x < area.right; ++x) {
        if (r.top >= area.top) dot(x, r.top);
        // In a frame one row high the bottom row is the top row, and inverting it twice would
        // erase the dots.
        if (r.bottom - 1 > r.top && r.bottom - 1 < area.bottom) dot(x, r.bottom - 1);
    }
    // Starts and ends one row in because the corners were already handled above.
    for (int y = std::max(r.top + 1, area.top); y < std::min(r.bottom - 1, area.bottom); ++y) {
        if (r.left >= area.left) dot(r.left, y);
        if (r.right - 1 > r.left && r.right - 1 < area.right) dot(r.right - 1, y);
    }
    return TRUE;
}

// Draws from the outside in: `r` shrinks after each ring, so the inner ring, the middle and the
// BF_ADJUST result start where the last ring ended.
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    auto canvas = canvasFor(hdc);
    if (!canvas) return FALSE;
    Canvas& c = *canvas;
    RECT r = surfaceRect(c, *rect);
    UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    auto colours = [&](bool isOuter, UINT bits, uint32_t& tl, uint32_t& br) {
        // BF_MONO is tested first and so wins over BF_FLAT.
        if (flags & BF_MONO) {
            tl = br = c.raw(isOuter ? kEdgeDark : kEdgeHighlight);
            return;
        }
        if (flags & BF_FLAT) {
            tl = br = c.raw(isOuter ? kEdgeShadow : kEdgeFace);
            return;
        }
        // Raised wins when raised and sunken bits are both set.
        const bool raised = bits & (BDR_RAISEDOUTER | BDR_RAISEDINNER);
        if (isOuter) {
            // A plain raised edge is light and dark outside, highlight and shadow inside; BF_SOFT
            // swaps the two top-left colours.
            tl = c.raw(raised ? ((flags & BF_SOFT) ? kEdgeHighlight : kEdgeLight) : kEdgeShadow);
            br = c.raw(raised ? kEdgeDark : kEdgeHighlight);
        } else {
            tl = c.raw(raised ? ((flags & BF_SOFT) ? kEdgeLight : kEdgeHighlight) : kEdgeDark);
            br = c.raw(raised ? kEdgeShadow : kEdgeLight);
        }
    };
    uint32_t tl = 0, br = 0;
    if (outer) {
        colours(true, outer, tl, br);
        edgeLines(c, r, flags, tl, br);
        r = shrinkSides(r, flags);
    }
    if (inner) {
        colours(false, inner, tl, br);
        edgeLines(c, r, flags, tl, br);
        r = shrinkSides(r, flags);
    }
    if (flags & BF_MIDDLE) fillSolid(c, r, c.raw((flags & BF_MONO) ? kEdgeHighlight : kEdgeFace));
    // Goes back to the caller's logical coordinates. With BF_RECT and both rings, {0, 0, 10, 10}
    // becomes {2, 2, 8, 8}.
    if (flags & BF_ADJUST) *rect = offsetRect(r, -int64_t{c.org.x}, -int64_t{c.org.y});
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto canvas = canvasFor(hdc);
    if (!canvas) return CLR_INVALID;
    Canvas& c = *canvas;
    const int px = c.sx(x), py = c.sy(y);
    if (!c.visible(px, py)) return CLR_INVALID;
    const uint32_t raw = c.raw(color);
    plot(c, px, py, raw);
    // Made from the stored raw value, so the result can differ from `color` at low depths.
    return colorrefFromRgb(c.s.rgbFromRaw(raw));
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto canvas = canvasFor(hdc);
    if (!canvas) return CLR_INVALID;
    Canvas& c = *canvas;
    const int px = c.sx(x), py = c.sy(y);
    // A clipped pixel is refused even when it lies on the surface.
    if (!c.visible(px, py)) return CLR_INVALID;
    return colorrefFromRgb(c.s.rgbAt(px, py));
}

namespace ce::gdi {

// Works on a bare surface, so nothing is reported through touch(). A null `clip` means the whole
// surface, while an empty list paints nothing.
void fillSurfaceRect(Surface& s, const RECT& r, uint32_t rgb, const std::vector<RECT>* clip) {
    if (!s.bits) return;
    // Cutting to the bounds keeps setRaw within the bitmap, however large `r` is.
    std::vector<RECT> pieces = clip ? intersectList(*clip, s.bounds()) : std::vector<RECT>{s.bounds()};
    const uint32_t raw = s.rawFromRgb(rgb);
    for (const RECT& piece : pieces) {
        RECT a = intersect(piece, r);
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < a.right; ++x) s.setRaw(x, y, raw);
    }
}

}  // namespace ce::gdi
