// Pixel packing and colour conversion of surfaces.
#include "gdi/surface.h"

#include <cstdlib>
#include <cstring>

namespace ce::gdi {

namespace {

// Translates between 0xRRGGBB colours and raw pixel values of 1, 2 or 32 bits, and lays out the
// memory that holds them. reset() fixes size, depth and stride together and allocates the rows;
// the conversions then depend on the depth and, at 1 bit, on the two palette entries. Going to raw
// loses detail on shallow surfaces: 1 bit picks the nearer palette colour, 2 bits the nearest
// grey.
int distance2(uint32_t a, uint32_t b) {
    int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// The weights add up to 100, so white gives 255 and pure red 255 * 30 / 100 = 76. On a tie the
// lower index wins.
uint32_t nearestGrey(uint32_t rgb) {
    // Luminance decides, so saturated colours land on the grey a viewer perceives.
    int lum = (static_cast<int>((rgb >> 16) & 0xFF) * 30 + static_cast<int>((rgb >> 8) & 0xFF) * 59 +
               static_cast<int>(rgb & 0xFF) * 11) / 100;
    uint32_t best = 0;
    int bestDiff = 1 << 30;
    for (uint32_t i = 0; i < 4; ++i) {
        int diff = std::abs(lum - static_cast<int>(kGreyLevels[i] & 0xFF));
        if (diff < bestDiff) {
            bestDiff = diff;
            best = i;
        }
    }
    return best;
}

int Surface::strideFor(int w, int bpp, int rowAlign) {
    if (w < 0 || w > kMaxSide || (bpp != 1 && bpp != 2 && bpp != 32) || (rowAlign != 2 && rowAlign != 4))
        return 0;
    int64_t bitsPerRow = static_cast<int64_t>(w) * bpp;
    int64_t alignBits = rowAlign * 8;
    // Rounds the row up to whole alignment units: 33 pixels at 1 bit with 4-byte rows take (33 +
    // 31) / 32 * 4 = 8 bytes.
    return static_cast<int>((bitsPerRow + alignBits - 1) / alignBits * rowAlign);
}

Surface::Surface(int w, int h, int bpp, int rowAlign) { reset(w, h, bpp, rowAlign); }

// Sizes out of range give a 0x0 surface, and depths other than 1 and 2 become 32. `rowAlign` must
// be 2 or 4.
void Surface::reset(int w, int h, int bpp, int rowAlign) {
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || static_cast<int64_t>(w) * h > kMaxPixels)
        w = h = 0;
    width = w;
    height = h;
    bitsPerPixel = (bpp == 1 || bpp == 2) ? bpp : 32;
    stride = strideFor(w, bitsPerPixel, rowAlign);
    bottomUp = false;
    owned.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
    // assign() may move the storage, so the pointer is taken afresh.
    bits = owned.data();
    palette[0] = 0x000000;
    palette[1] = 0xFFFFFF;
}

uint32_t Surface::rawFromRgb(uint32_t rgb) const {
    rgb &= 0xFFFFFF;
    switch (bitsPerPixel) {
    case 1:
        // A tie goes to entry 0.
        return distance2(rgb, palette[1]) < distance2(rgb, palette[0]) ? 1u : 0u;
    case 2:
        return nearestGrey(rgb);
    default:
        return rgb;
    }
}

uint32_t Surface::rgbFromRaw(uint32_t raw) const {
    switch (bitsPerPixel) {
    case 1:
        return palette[raw & 1];
    case 2:
        return kGreyLevels[raw & 3];
    default:
        return raw & 0xFFFFFF;
    }
}

void Surface::fillRaw(uint32_t value) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) setRaw(x, y, value);
}

}  // namespace ce::gdi
