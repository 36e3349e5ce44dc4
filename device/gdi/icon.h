// Icons: a colour image and a transparency mask, drawn with DrawIcon / DrawIconEx.
#pragma once
#include <cstdint>
#include <vector>

#include "wintypes.h"

namespace ce::gdi {

// Creates an icon of w x h pixels (1..256 each).
// `colour`: w * h pixels 0x00RRGGBB, rows top-down (the XOR image; required).
// `mask`: the AND mask, 1 bit per pixel, rows top-down, each row (w + 31) / 32 * 4 bytes, most significant bit
// leftmost; a set bit keeps the screen (transparent), a clear bit shows the colour. Null means fully opaque.
// The icon is drawn as screen = (screen AND mask) XOR colour, so a transparent pixel should have colour 0.
HICON createIcon(int w, int h, const uint32_t* colour, const uint8_t* mask);
// Size of an icon; false for an invalid handle.
bool iconSize(HICON icon, int& w, int& h);
// The icon as w * h pixels 0xAARRGGBB (transparent where the mask keeps the screen), for a host window.
bool iconArgb(HICON icon, int& w, int& h, std::vector<uint32_t>& pixels);

}  // namespace ce::gdi
