// Clipped fills and spans.
#include "gdi/raster.h"

#include <cstring>

#include "gdi/geometry.h"

namespace ce::gdi {

// Paints solid raw values through the canvas's clip list. A rectangle or span is cut against the
// clip rectangles in turn, the surviving pixels are written, and each painted piece is reported
// with touch(). The clip rectangles must not overlap, since an operation that reads the
// destination, such as an invert, would hit shared pixels twice. brushRaw turns a brush into the
// raw value to paint.
void fillRop(Canvas& c, const RECT& r, uint8_t code, uint32_t patRaw) {
    const uint32_t mask = c.s.rawMask();
    const bool needDest = ropUsesDest(code);
    for (const RECT& clip : c.clip) {
        RECT a = intersect(r, clip);
        if (rectEmpty(a)) continue;
        for (int y = a.top; y < a.bottom; ++y) {
            if (!needDest && c.s.bitsPerPixel == 32) {
                // No destination is read on this path, so one value serves the whole row.
                uint32_t v = applyRop3(code, patRaw, 0, 0) & mask;
                uint8_t* row = c.s.row(y) + static_cast<ptrdiff_t>(a.left) * 4;
                for (int x = a.left; x < a.right; ++x, row += 4) std::memcpy(row, &v, 4);
                continue;
            }
            for (int x = a.left; x < a.right; ++x) {
                uint32_t d = needDest ? c.s.rawAt(x, y) : 0;
                c.s.setRaw(x, y, applyRop3(code, patRaw, 0, d) & mask);
            }
        }
        c.touch(a);
    }
}

void hspan(Canvas& c, int y, int x0, int x1, uint32_t raw) {
    if (x1 <= x0 || y < c.clipBox.top || y >= c.clipBox.bottom) return;
    for (const RECT& clip : c.clip) {
        if (y < clip.top || y >= clip.bottom) continue;
        int a = std::max(x0, static_cast<int>(clip.left)), b = std::min(x1, static_cast<int>(clip.right));
        if (a >= b) continue;
        for (int x = a; x < b; ++x) c.s.setRaw(x, y, raw);
        c.touch(RECT{a, y, b, y + 1});
    }
}

// `raw` is left alone on false; styles other than BS_NULL paint as solid lbColor.
bool brushRaw(const Canvas& c, const BrushObject& b, uint32_t& raw) {
    if (b.log.lbStyle == BS_NULL) return false;
    raw = c.raw(b.log.lbColor);
    return true;
}

}  // namespace ce::gdi
