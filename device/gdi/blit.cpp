// BitBlt, StretchBlt and PatBlt between surfaces of any two formats, with the documented colour conversions.
#include <cstring>
#include <vector>

#include "gdi/dc.h"
#include "gdi/device_info.h"
#include "gdi/geometry.h"
#include "gdi/raster.h"

namespace ce::gdi {

namespace {

// Maps raw source pixels to raw destination pixels.
class SourceConverter {
public:
    // Chooses the conversion once per blit so that the per-pixel call stays cheap. Sources of 1 or
    // 2 bpp get a table of 2 or 4 entries, while 32 bpp sources are converted as they come. The
    // destination is held by reference and must outlive the converter.
    SourceConverter(const DcObject& srcDc, const Surface& src, const DcObject& dstDc, const Surface& dst)
        : dst_(dst) {
        const BitmapObject* sb = srcDc.bitmap();
        const BitmapObject* db = dstDc.bitmap();
        const bool srcMono = sb && sb->monoDdb();
        const bool dstMono = db && db->monoDdb();
        if (src.bitsPerPixel == 32) {
            if (dstMono) {
                // Going to a monochrome bitmap, pixels equal to the source DC's background colour
                // become 1 and all others 0.
                mode_ = Mode::ToMonoByBackground;
                srcBk_ = rgbFromColorref(srcDc.st.bkColor);
            } else {
                mode_ = dst.bitsPerPixel == 32 ? Mode::Identity : Mode::Nearest;
            }
            return;
        }
        mode_ = Mode::Table;
        const uint32_t count = 1u << src.bitsPerPixel;
        // Brought into the source's raw form so that the table can compare raw values with raw
        // values.
        const uint32_t srcBkRaw = src.rawFromRgb(rgbFromColorref(srcDc.st.bkColor));
        // The handheld's first system inverted the monochrome expansion: set bits took the text colour.
        const bool oldRule = deviceOsMajor() == 1;
        const uint32_t text = rgbFromColorref(dstDc.st.textColor);
        const uint32_t bk = rgbFromColorref(dstDc.st.bkColor);
        for (uint32_t v = 0; v < count; ++v) {
            if (srcMono && dstMono) {
                table_[v] = v;
            } else if (srcMono) {
                // Normally a set bit takes the destination DC's background colour and a clear bit
                // its text colour. With oldRule true the comparison flips, so v = 1 gives text and
                // v = 0 gives bk.
                uint32_t colour = (v != 0) != oldRule ? bk : text;
                table_[v] = dst.rawFromRgb(colour);
            } else if (dstMono) {
                table_[v] = v == srcBkRaw ? 1u : 0u;
            } else {
                table_[v] = dst.rawFromRgb(src.rgbFromRaw(v));
            }
        }
    }

    uint32_t operator()(uint32_t raw) {
        switch (mode_) {
        case Mode::Table: return table_[raw & 3];
        case Mode::Identity: return raw;
        case Mode::ToMonoByBackground: return raw == srcBk_ ? 1u : 0u;
        case Mode::Nearest:
            // Remembers the last conversion, so a run of equal pixels needs one colour match. The
            // flag is needed because a first pixel of 0 would equal the initial lastIn_ without
            // having been converted.
            if (raw != lastIn_ || !haveLast_) {
                lastIn_ = raw;
                lastOut_ = dst_.rawFromRgb(raw);
                haveLast_ = true;
            }
            return lastOut_;
        }
        return raw;
    }

private:
    enum class Mode { Table, Identity, ToMonoByBackground, Nearest };
    const Surface& dst_;
    Mode mode_ = Mode::Identity;
    uint32_t table_[4] = {};
    uint32_t srcBk_ = 0;
    uint32_t lastIn_ = 0, lastOut_ = 0;
    bool haveLast_ = false;
};

// Source coordinate for each destination coordinate in [d0, d1), or -1 outside the source.
// Extents are positive; `mirror` flips the source.
std::vector<int> sourceCoords(int64_t d0, int64_t d1, int64_t dstStart, int64_t dstExtent, int64_t srcStart,
                              int64_t srcExtent, bool mirror, int srcLimit) {
    std::vector<int> out;
    out.reserve(static_cast<size_t>(std::max<int64_t>(0, d1 - d0)));
    for (int64_t d = d0; d < d1; ++d) {
        int64_t rel = d - dstStart;
        // Scaling samples at the centre of each destination pixel. Shrinking 4 source pixels to 2
        // picks offsets 1*4/4 = 1 and 3*4/4 = 3; stretching 2 to 4 picks 0, 0, 1, 1. The 128-bit
        // product keeps large extents from overflowing.
        int64_t q = srcExtent == dstExtent
                        ? rel
                        : static_cast<int64_t>(static_cast<__int128>(2 * rel + 1) * srcExtent / (2 * dstExtent));
        // Mirroring counts back from the last source pixel: start 10 and extent 4 send offset 0 to
        // 13.
        int64_t s = mirror ? srcStart + srcExtent - 1 - q : srcStart + q;
        out.push_back(s >= 0 && s < srcLimit ? static_cast<int>(s) : -1);
    }
    return out;
}

// Common path of the three public calls: check the DCs, make the extents positive, clip, then
// either fill or convert pixel by pixel. False means a DC or surface was not usable. A request
// that leaves nothing to draw, such as an empty or fully clipped area, still succeeds.
bool blit(HDC dstHdc, int64_t x, int64_t y, int64_t w, int64_t h, HDC srcHdc, int64_t sx, int64_t sy, int64_t sw,
          int64_t sh, DWORD rop) {
    DcObject* dstDc = findDc(dstHdc);
    if (!dstDc) return false;
    const uint8_t code = ropCode(rop);
    const bool useSrc = ropUsesSource(code);
    // The source handle is looked up only when the raster operation reads a source, so a null one
    // does no harm otherwise.
    DcObject* srcDc = useSrc ? findDc(srcHdc) : nullptr;
    if (useSrc && (!srcDc || !srcDc->surface())) return false;
    auto canvas = canvasFor(dstHdc);
    if (!canvas) return false;
    Canvas& c = *canvas;
    if (w == 0 || h == 0) return true;
    // Negative extents name the other corner; opposite signs mirror the picture.
    const bool mirrorX = (w < 0) != (sw < 0);
    const bool mirrorY = (h < 0) != (sh < 0);
    // The signs are lost here, so the mirror flags have to be worked out first. A width of -4 at x
    // = 10 becomes a width of 4 at x = 6.
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    if (sw < 0) sx += sw, sw = -sw;
    if (sh < 0) sy += sh, sh = -sh;
    if (useSrc && (sw == 0 || sh == 0)) return true;

    // Added in 64 bits and clamped only when stored in the RECT. X and Y stay unclamped because
    // the source mapping measures from the true corner.
    const int64_t X = x + c.org.x, Y = y + c.org.y;
    RECT dstRect{clampLong(X), clampLong(Y), clampLong(X + w), clampLong(Y + h)};
    RECT area = intersect(dstRect, c.clipBox);
    if (rectEmpty(area)) return true;

    uint32_t pat = 0;
    if (ropUsesPattern(code) && !brushRaw(c, currentBrush(*dstDc), pat)) return true;

    if (!useSrc) {
        fillRop(c, area, code, pat);
        return true;
    }

    Surface& dst = c.s;
    Surface* srcSurface = srcDc->surface();
    const POINT so = srcDc->origin();
    // The source lies within its DC's visible surface only.
    std::vector<int> xs = sourceCoords(area.left, area.right, X, w, sx + so.x, sw, mirrorX, srcSurface->width);
    // The tables cover only the clipped area, so their size follows what is visible and not the
    // requested extents. Offsets are still measured from Y, so clipping does not shift the
    // scaling.
    std::vector<int> ys = sourceCoords(area.top, area.bottom, Y, h, sy + so.y, sh, mirrorY, srcSurface->height);

    // Copying within one surface reads from a snapshot so overlapping areas come out right.
    Surface snapshot;
    const Surface* src = srcSurface;
    if (srcSurface == &dst) {
        snapshot.reset(srcSurface->width, srcSurface->height, srcSurface->bitsPerPixel, 4);
        // Indexed pixels mean nothing without their palette, so the snapshot needs the same two
        // colours before the converter reads it.
        snapshot.palette[0] = srcSurface->palette[0];
        snapshot.palette[1] = srcSurface->palette[1];
        // Copied row by row because the strides can differ: the snapshot is reset with 4,
        // device-dependent bitmaps with 2.
        for (int row = 0; row < srcSurface->height; ++row)
            std::memcpy(snapshot.row(row), srcSurface->row(row),
                        static_cast<size_t>(std::min(snapshot.stride, srcSurface->stride)));
        src = &snapshot;
    }
    SourceConverter convert(*srcDc, *src, *dstDc, dst);
    const uint32_t mask = dst.rawMask();
    const bool needDest = ropUsesDest(code);
    // Each rectangle is drawn on its own, so an operation that reads the destination depends on
    // the clip list being disjoint; a pixel in two rectangles would be combined twice.
    for (const RECT& clip : c.clip) {
        RECT a = intersect(area, clip);
        if (rectEmpty(a)) continue;
        bool any = false;
        for (int py = a.top; py < a.bottom; ++py) {
            int syy = ys[static_cast<size_t>(py - area.top)];
            // Destination pixels with no source behind them keep their old value.
            if (syy < 0) continue;
            for (int px = a.left; px < a.right; ++px) {
                int sxx = xs[static_cast<size_t>(px - area.left)];
                if (sxx < 0) continue;
                uint32_t s = convert(src->rawAt(sxx, syy));
                uint32_t d = needDest ? dst.rawAt(px, py) : 0;
                // The mask drops bits the operation sets above the surface's depth. At 2 bpp,
                // inverting 1 gives 0xFFFFFFFE, which is cut to 2.
                dst.setRaw(px, py, applyRop3(code, pat, s, d) & mask);
                any = true;
            }
        }
        // Reports the whole clipped rectangle once a pixel in it was written, even if others were
        // skipped for lack of a source.
        if (any) c.touch(a);
    }
    return true;
}

}  // namespace

}  // namespace ce::gdi

using namespace ce::gdi;

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    // Passing the same extents for both sides rules out scaling, and also mirroring, since the
    // signs always agree.
    return blit(dst, x, y, width, height, src, srcX, srcY, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    return blit(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop) ? TRUE : FALSE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // There is no source DC here, so operations that need one are refused before any drawing.
    if (ropUsesSource(ropCode(rop))) return FALSE;
    return blit(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop) ? TRUE : FALSE;
}
