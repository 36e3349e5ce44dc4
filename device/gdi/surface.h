// A pixel buffer of 1, 2 or 32 bits per pixel: bitmaps, window backing stores and the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wintypes.h"

namespace ce::gdi {

// 32-bit pixels are 0x00RRGGBB. 2-bit pixels are grey levels 0 (black) to 3 (white).
// 1-bit pixels are indices into `palette` (device-dependent monochrome: 0 black, 1 white).
// Pixels are packed most significant bits first, as in DDBs and DIBs.
struct Surface {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int stride = 0;                 // bytes per row (rows are 16-bit aligned for DDBs, 32-bit for DIBs)
    bool bottomUp = false;          // DIB sections are stored bottom-up
    std::vector<uint8_t> owned;     // storage when the surface owns its bits
    uint8_t* bits = nullptr;        // first byte of row 0 in storage order
    uint32_t palette[2] = {0x000000, 0xFFFFFF};  // for 1 bit per pixel

    Surface() = default;
    // A zero-filled surface; `rowAlign` is 2 for DDB rows and 4 for DIB rows.
    Surface(int w, int h, int bpp, int rowAlign = 2);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Re-creates the surface with new dimensions and zeroed storage.
    void reset(int w, int h, int bpp, int rowAlign = 2);
    // Bytes per row for a width, depth and alignment (0 when out of range).
    static int strideFor(int w, int bpp, int rowAlign);
    // Largest surface the device makes (keeps allocations and index arithmetic bounded).
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t{1} << 26;

    uint8_t* row(int y) { return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride; }
    const uint8_t* row(int y) const { return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    RECT bounds() const { return RECT{0, 0, width, height}; }
    // Mask of one raw pixel value (1, 3 or 0xFFFFFF).
    uint32_t rawMask() const { return bitsPerPixel == 1 ? 1u : bitsPerPixel == 2 ? 3u : 0xFFFFFFu; }

    // Raw pixel value in the surface's own format; the caller keeps (x, y) inside.
    uint32_t rawAt(int x, int y) const;
    void setRaw(int x, int y, uint32_t value);
    // Colour conversions for this surface's format.
    uint32_t rawFromRgb(uint32_t rgb) const;   // nearest raw value
    uint32_t rgbFromRaw(uint32_t raw) const;
    uint32_t rgbAt(int x, int y) const { return rgbFromRaw(rawAt(x, y)); }
    // Fills the whole surface with one raw value.
    void fillRaw(uint32_t value);
};

// Pixel access is inline: every drawing path runs through it.
inline uint32_t Surface::rawAt(int x, int y) const {
    const uint8_t* r = row(y);
    switch (bitsPerPixel) {
    case 1:
        return (r[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2:
        return (r[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    default: {
        uint32_t v;
        std::memcpy(&v, r + static_cast<ptrdiff_t>(x) * 4, 4);
        return v & 0xFFFFFFu;
    }
    }
}

inline void Surface::setRaw(int x, int y, uint32_t value) {
    uint8_t* r = row(y);
    switch (bitsPerPixel) {
    case 1: {
        uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        if (value & 1)
            r[x >> 3] |= bit;
        else
            r[x >> 3] &= static_cast<uint8_t>(~bit);
        break;
    }
    case 2: {
        int shift = 6 - 2 * (x & 3);
        uint8_t& b = r[x >> 2];
        b = static_cast<uint8_t>((b & ~(3u << shift)) | ((value & 3u) << shift));
        break;
    }
    default: {
        uint32_t v = value & 0xFFFFFFu;
        std::memcpy(r + static_cast<ptrdiff_t>(x) * 4, &v, 4);
        break;
    }
    }
}

// The four grey levels of a 2-bit surface, as 0x00RRGGBB.
inline constexpr uint32_t kGreyLevels[4] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF};
// Nearest of the four grey levels to a colour.
uint32_t nearestGrey(uint32_t rgb);

// COLORREF (0x00BBGGRR) <-> surface colour (0x00RRGGBB).
inline constexpr uint32_t rgbFromColorref(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline constexpr COLORREF colorrefFromRgb(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace ce::gdi
