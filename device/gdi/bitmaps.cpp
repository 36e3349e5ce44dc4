// Creating bitmaps: device-dependent (1, 2, 32 bpp) and DIB sections (1, 32 bpp).
#include <cstring>

#include "gdi/dc.h"

using namespace ce::gdi;

namespace {

// Both sides are bounded before they are multiplied, and the 64-bit parameters let a caller pass a
// negated height that would not fit in an int.
bool sizeAllowed(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= Surface::kMaxSide && h <= Surface::kMaxSide && w * h <= Surface::kMaxPixels;
}

HBITMAP makeDdb(int w, int h, int bpp) {
    auto b = std::make_unique<BitmapObject>();
    b->surface.reset(w, h, bpp, 2);
    // A failed reset shows only in the surface's dimensions, so they are compared with the request
    // before a handle is given out.
    if (b->surface.width != w || b->surface.height != h) return nullptr;
    return static_cast<HBITMAP>(objects().add(std::move(b)));
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 32)) return nullptr;
    // A zero side yields the shared stock bitmap whatever depth was asked for. Negative sides go
    // on to sizeAllowed and fail there.
    if (width == 0 || height == 0) return static_cast<HBITMAP>(objects().stockBitmap());
    if (!sizeAllowed(width, height)) return nullptr;
    HBITMAP h = makeDdb(width, height, static_cast<int>(bitsPerPixel));
    if (h && bits) {
        Surface& s = findBitmap(h)->surface;
        // The rows are copied as one block, so the caller's buffer must have this surface's stride
        // and hold at least owned.size() bytes.
        std::memcpy(s.bits, bits, s.owned.size());
        if (s.bitsPerPixel == 32)  // the unused top byte of each pixel is not kept
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) s.setRaw(x, y, s.rawAt(x, y));
    }
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DcObject* dc = findDc(hdc);
    // A null DC is accepted and means 32 bpp, while a handle that names no DC is an error.
    if (hdc && !dc) return nullptr;
    if (width < 0 || height < 0) return nullptr;
    if (width == 0 || height == 0) return static_cast<HBITMAP>(objects().stockBitmap());
    if (!sizeAllowed(width, height)) return nullptr;
    int bpp = 32;
    // A memory DC passes on the depth of the bitmap it holds. One fresh from CreateCompatibleDC
    // holds the stock bitmap, so the result follows that bitmap's depth and not the screen's.
    if (dc && dc->memory) {
        Surface* s = dc->surface();
        bpp = s ? s->bitsPerPixel : 1;
    }
    return makeDdb(width, height, bpp);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    if (bits) *bits = nullptr;
    if (hdc && !findDc(hdc)) return nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset) return nullptr;
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    if (hd.biSize < sizeof(BITMAPINFOHEADER) || hd.biSize > 124 || hd.biPlanes != 1 || hd.biCompression != BI_RGB) return nullptr;
    if (hd.biBitCount != 1 && hd.biBitCount != 32) return nullptr;
    const int64_t w = hd.biWidth;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart. A
    // negative height marks rows stored top first, which is why bottomUp is set only for positive
    // ones.
    const int64_t h = hd.biHeight < 0 ? -static_cast<int64_t>(hd.biHeight) : hd.biHeight;
    if (!sizeAllowed(w, h)) return nullptr;
    auto b = std::make_unique<BitmapObject>();
    b->dib = true;
    b->dibHeader = hd;
    // Longer headers are accepted, but only the basic part is kept, so the stored size is
    // rewritten to match what GetObjectW hands back.
    b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    b->surface.reset(static_cast<int>(w), static_cast<int>(h), hd.biBitCount, 4);
    b->surface.bottomUp = hd.biHeight > 0;
    b->dibHeader.biSizeImage = static_cast<DWORD>(b->surface.owned.size());
    if (hd.biBitCount == 1) {
        // The colour table follows the header; entries beyond biClrUsed (when given) are not read.
        for (int i = 0; i < 2; ++i) {
            if (hd.biClrUsed != 0 && static_cast<DWORD>(i) >= hd.biClrUsed) break;
            RGBQUAD q;
            // The table starts after the caller's own biSize, not after the basic header. Red goes
            // in the high byte, so red 0x12, green 0x34, blue 0x56 is stored as 0x123456.
            std::memcpy(&q, reinterpret_cast<const uint8_t*>(info) + hd.biSize + i * sizeof(RGBQUAD), sizeof(q));
            b->surface.palette[i] = (static_cast<uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
        }
    }
    // Read before the move, since b is empty once the object table owns the bitmap.
    void* data = b->surface.bits;
    HBITMAP handle = static_cast<HBITMAP>(objects().add(std::move(b)));
    if (bits) *bits = data;
    return handle;
}
