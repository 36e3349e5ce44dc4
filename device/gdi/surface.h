// A pixel buffer of 1, 2 or 32 bits per pixel: bitmaps, window backing stores and the screen.
#pragma once
#include <cstdint>
#include <vector>

#include "wintypes.h"

namespace ce::gdi {

// 32-bit pixels are 0x00RRGGBB. 2-bit pixels are grey levels 0 (black) to 3 (white).
// 1-bit pixels are indices into `palette` (device-dependent monochrome: 0 black, 1 white).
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
    Surface(int w, int h, int bpp, int rowAlign = 2);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    uint8_t* row(int y) { return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride; }
    const uint8_t* row(int y) const { return bits + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride; }

    // Raw pixel value in the surface's own format.
    uint32_t rawAt(int x, int y) const;
    void setRaw(int x, int y, uint32_t value);
    // Colour conversions for this surface's format.
    uint32_t rawFromRgb(uint32_t rgb) const;   // nearest raw value
    uint32_t rgbFromRaw(uint32_t raw) const;
    uint32_t rgbAt(int x, int y) const { return rgbFromRaw(rawAt(x, y)); }
};

}  // namespace ce::gdi
