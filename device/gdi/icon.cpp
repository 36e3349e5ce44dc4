// Icon objects and their drawing.
#include "gdi/icon.h"

#include <cstring>

#include "gdi/dc.h"
#include "gdi/geometry.h"
#include "gdi/raster.h"
#include "wingdi.h"

namespace ce::gdi {

// Stores an icon as a 32-bit colour surface plus a 1-bit mask of equal size, and draws it by
// clearing the pixels where the mask is 0 and then combining the colour. createIcon copies the
// caller's arrays and hands the object to the shared table; the other functions start from its
// handle through findIcon and fail on one that does not resolve. DrawIconEx scales, clips and
// writes straight to the canvas surface.
HICON createIcon(int w, int h, const uint32_t* colour, const uint8_t* mask) {
    if (w < 1 || h < 1 || w > 256 || h > 256 || !colour) return nullptr;
    auto icon = std::make_unique<IconObject>();
    icon->colour.reset(w, h, 32, 4);
    icon->mask.reset(w, h, 1, 4);
    // Mask rows are padded to 4 bytes: widths 1 to 32 take 4 bytes, 33 takes 8.
    const int maskStride = (w + 31) / 32 * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            icon->colour.setRaw(x, y, colour[static_cast<size_t>(y) * w + x]);
            uint32_t m = mask ? (mask[static_cast<size_t>(y) * maskStride + x / 8] >> (7 - x % 8)) & 1 : 0;
            icon->mask.setRaw(x, y, m);
        }
    return static_cast<HICON>(objects().add(std::move(icon)));
}

bool iconSize(HICON handle, int& w, int& h) {
    IconObject* icon = findIcon(handle);
    if (!icon) return false;
    w = icon->colour.width;
    h = icon->colour.height;
    return true;
}

bool iconArgb(HICON handle, int& w, int& h, std::vector<uint32_t>& pixels) {
    IconObject* icon = findIcon(handle);
    if (!icon) return false;
    w = icon->colour.width;
    h = icon->colour.height;
    // Starting from zeros leaves each masked pixel fully transparent; only the opaque ones are
    // written.
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!icon->mask.rawAt(x, y))
                pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | (icon->colour.rawAt(x, y) & 0xFFFFFFu);
    return true;
}

}  // namespace ce::gdi

using namespace ce::gdi;

BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT flags) {
    IconObject* icon = findIcon(handle);
    if (!icon) return FALSE;
    auto canvas = canvasFor(hdc);
    if (!canvas) return FALSE;
    Canvas& c = *canvas;
    const int iw = icon->colour.width, ih = icon->colour.height;
    // A width or height of zero or less means the icon's own size. The 64-bit type keeps the sums
    // and products below from overflowing.
    const int64_t w = width > 0 ? width : iw, h = height > 0 ? height : ih;
    if (flags == 0) flags = DI_NORMAL;
    const bool useMask = flags & 0x0001;   // DI_MASK
    const bool useImage = flags & 0x0002;  // DI_IMAGE
    const int64_t X = int64_t{x} + c.org.x, Y = int64_t{y} + c.org.y;
    RECT area = intersect(RECT{clampLong(X), clampLong(Y), clampLong(X + w), clampLong(Y + h)}, c.clipBox);
    const uint32_t maskAll = c.s.rawMask();
    for (int py = area.top; py < area.bottom; ++py) {
        // Nearest-pixel scaling: a 16-pixel icon drawn 32 high takes row 5 from 5 * 16 / 32 = 2.
        // Clipping keeps py between Y and Y + h, so the source row stays in range.
        const int sy = static_cast<int>((py - Y) * ih / h);
        for (int px = area.left; px < area.right; ++px) {
            if (!c.visible(px, py)) continue;
            const int sx = static_cast<int>((px - X) * iw / w);
            uint32_t d = c.s.rawAt(px, py);
            // The mask step must precede the image step: it blanks opaque pixels to 0, so the XOR
            // below yields the plain icon colour.
            if (useMask && !icon->mask.rawAt(sx, sy)) d = 0;
            if (useImage) {
                const uint32_t rgb = icon->colour.rawAt(sx, sy);
                if (c.s.bitsPerPixel == 32)
                    d ^= rgb;
                else if (rgb != 0)  // on grey and monochrome surfaces the image colour replaces what the mask cleared
                    d = (d ^ c.s.rawFromRgb(rgb)) & maskAll;
            }
            c.s.setRaw(px, py, d & maskAll);
        }
    }
    // One notification covers the whole clipped area, instead of one per pixel.
    if (!rectEmpty(area)) c.touch(area);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// The icon lookup comes first, so a handle it does not resolve never reaches remove().
BOOL DestroyIcon(HICON icon) { return findIcon(icon) && objects().remove(icon) ? TRUE : FALSE; }
