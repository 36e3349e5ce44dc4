// Cosmetic (Bresenham) and wide (filled capsule) lines, clipped before rasterising so any coordinates are safe.
#include "gdi/lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdi/geometry.h"
#include "gdi/raster.h"

namespace ce::gdi {

namespace {

// Draws line segments with the current pen, choosing between a one-pixel stepped line and a filled
// round-ended stroke by pen width. Polyline and LineTo fetch the canvas and pen and pass logical
// points to strokeSegment, which adds the canvas origin and picks the routine. Both routines first
// narrow the work to the clip box, so cost follows the visible part and not the length. The dash
// phase travels by reference, letting a pattern run on from one segment to the next.
constexpr int kDashOn = 6;
// Of each 9 pixels, 0 to 5 are drawn and 6 to 8 are left as they are.
constexpr int kDashPeriod = 9;

void cosmeticLine(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t raw, bool dashed,
                  int& dashPhase) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int64_t n = std::max(adx, ady);  // pixels drawn: the end point is left out
    if (n == 0) return;
    // The longer axis moves one pixel per step and the shorter one follows, so the same loop
    // serves all directions once the axes and signs are picked.
    const bool xMajor = adx >= ady;
    const int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    const int64_t sm = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t sn = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t majorD = n, minorD = xMajor ? ady : adx;

    // Only the steps whose major coordinate lies inside the clip box are walked.
    const int64_t lo = xMajor ? c.clipBox.left : c.clipBox.top;
    const int64_t hi = (xMajor ? c.clipBox.right : c.clipBox.bottom) - 1;
    if (hi < lo) return;
    int64_t i0, i1;
    // Turns the clip range into step numbers. Going left from 100 with clip columns 0 to 49, the
    // steps run from 51 to 100.
    if (sm > 0) {
        i0 = lo - m0;
        i1 = hi - m0;
    } else {
        i0 = m0 - hi;
        i1 = m0 - lo;
    }
    i0 = std::max<int64_t>(i0, 0);
    i1 = std::min<int64_t>(i1, n - 1);
    if (i0 > i1) {
        // A segment outside the clip still uses up its n pixels of the pattern, so the dashes of
        // later segments do not shift with the clipping.
        if (dashed) dashPhase = static_cast<int>((dashPhase + n) % kDashPeriod);
        return;
    }
    // minor(i) = n0 + sn * floor((2 i minorD + majorD) / (2 majorD)), stepped incrementally from i0.
    const __int128 num = static_cast<__int128>(2) * i0 * minorD + majorD;
    int64_t q = static_cast<int64_t>(num / (2 * majorD));
    int64_t r = static_cast<int64_t>(num % (2 * majorD));
    const int64_t minLo = xMajor ? c.clipBox.top : c.clipBox.left;
    const int64_t minHi = xMajor ? c.clipBox.bottom : c.clipBox.right;
    for (int64_t i = i0; i <= i1; ++i) {
        const int64_t m = m0 + sm * i, mn = n0 + sn * q;
        const bool on = !dashed || (dashPhase + i) % kDashPeriod < kDashOn;
        // The step range limits the major axis only, so the minor coordinate is tested for each
        // pixel.
        if (on && mn >= minLo && mn < minHi) {
            int px = static_cast<int>(xMajor ? m : mn), py = static_cast<int>(xMajor ? mn : m);
            plot(c, px, py, raw);
        }
        r += 2 * minorD;
        // A single subtraction is enough: minorD never exceeds majorD, so the remainder cannot
        // pass the divisor twice in one step.
        if (r >= 2 * majorD) {
            r -= 2 * majorD;
            ++q;
        }
    }
    if (dashed) dashPhase = static_cast<int>((dashPhase + n) % kDashPeriod);
}

// Cuts the segment to `box` (Liang-Barsky); false when nothing of it is inside.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double bx0, double by0, double bx1, double by1) {
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - bx0, bx1 - x0, y0 - by0, by1 - y0};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge never crosses it, so it is either wholly outside or
        // unaffected; this also avoids dividing by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        // A negative p means the segment is entering across this edge and raises the start; a
        // positive one means it is leaving and lowers the end.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    return true;
}

// Fills every pixel whose centre lies within width/2 of the segment: a stroke with round ends.
void wideLine(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width, uint32_t raw) {
    if (rectEmpty(c.clipBox)) return;
    // Even widths centre on the grid corner, so a width-2 dot is 2 x 2 pixels; odd ones on the pixel centre.
    const double off = (width % 2) ? 0.5 : 0.0;
    const double radius = width / 2.0;
    double ax = static_cast<double>(x0) + off, ay = static_cast<double>(y0) + off;
    double bx = static_cast<double>(x1) + off, by = static_cast<double>(y1) + off;
    // The clip box is widened by more than the radius, so the round end created at a cut stays out
    // of view.
    const double margin = radius + 2;
    if (!clipSegment(ax, ay, bx, by, c.clipBox.left - margin, c.clipBox.top - margin, c.clipBox.right + margin,
                     c.clipBox.bottom + margin))
        return;
    const double r2 = radius * radius;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const int left = std::max<int>(c.clipBox.left, static_cast<int>(std::floor(std::min(ax, bx) - radius)));
    const int right = std::min<int>(c.clipBox.right, static_cast<int>(std::ceil(std::max(ax, bx) + radius)) + 1);
    const int top = std::max<int>(c.clipBox.top, static_cast<int>(std::floor(std::min(ay, by) - radius)));
    const int bottom = std::min<int>(c.clipBox.bottom, static_cast<int>(std::ceil(std::max(ay, by) + radius)) + 1);
    for (int py = top; py < bottom; ++py) {
        const double cy = py + 0.5;
        int spanStart = -1;
        // Runs one column past the end, where inside stays false, so a span reaching the right
        // edge is still closed and drawn.
        for (int px = left; px <= right; ++px) {
            bool inside = false;
            if (px < right) {
                const double cx = px + 0.5;
                // Projects the pixel centre onto the segment. Clamping to 0..1 measures from the
                // nearer end beyond the segment, which makes the round ends; a zero-length segment
                // becomes a dot.
                double t = len2 > 0 ? ((cx - ax) * dx + (cy - ay) * dy) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = cx - (ax + t * dx), ey = cy - (ay + t * dy);
                inside = ex * ex + ey * ey <= r2 + 1e-9;
            }
            if (inside && spanStart < 0) spanStart = px;
            if (!inside && spanStart >= 0) {
                hspan(c, py, spanStart, px, raw);
                spanStart = -1;
            }
        }
    }
}

}  // namespace

void strokeSegment(Canvas& c, const PenObject& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int& dashPhase) {
    if (pen.log.lopnStyle == PS_NULL) return;
    const uint32_t raw = c.raw(pen.log.lopnColor);
    x0 += c.org.x, y0 += c.org.y, x1 += c.org.x, y1 += c.org.y;
    // Dashes apply to pens up to one pixel wide; wider ones draw solid and leave the phase
    // unchanged.
    const int width = penPixelWidth(pen);
    if (width <= 1)
        cosmeticLine(c, x0, y0, x1, y1, raw, pen.log.lopnStyle == PS_DASH, dashPhase);
    else
        wideLine(c, x0, y0, x1, y1, width, raw);
}

}  // namespace ce::gdi

using namespace ce::gdi;

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    auto canvas = canvasFor(hdc);
    if (!canvas) return FALSE;
    const PenObject& pen = currentPen(canvas->dc);
    // The phase is shared by all segments: after a first one of 10 pixels, the next starts at
    // phase 1. One-pixel segments omit their end point, so a joint is drawn by the segment that
    // starts there.
    int phase = 0;
    for (int i = 0; i + 1 < count; ++i)
        strokeSegment(*canvas, pen, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, phase);
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    DcObject* dc = findDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->st.pos;
    dc->st.pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DcObject* dc = findDc(hdc);
    if (!dc) return FALSE;
    if (auto canvas = canvasFor(hdc)) {
        // Each call starts the dash pattern afresh.
        int phase = 0;
        strokeSegment(*canvas, currentPen(*dc), dc->st.pos.x, dc->st.pos.y, x, y, phase);
    }
    // The position moves even when there is no canvas or the pen draws nothing, so the next LineTo
    // starts from here.
    dc->st.pos = POINT{x, y};
    return TRUE;
}
