// Pixel-level drawing on a canvas: raster operations, clipped fills, spans and single pixels.
#pragma once
#include <cstdint>

#include "gdi/dc.h"

namespace ce::gdi {

// Ternary raster operation `code` (bits 16..23 of a ROP) applied bitwise to pattern, source and destination.
inline uint32_t applyRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s;
    default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}
inline uint8_t ropCode(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
inline bool ropUsesSource(uint8_t c) { return (((c >> 2) ^ c) & 0x33) != 0; }
inline bool ropUsesPattern(uint8_t c) { return (((c >> 4) ^ c) & 0x0F) != 0; }
inline bool ropUsesDest(uint8_t c) { return (((c >> 1) ^ c) & 0x55) != 0; }

// Applies `code` with a solid pattern over `r` (surface coordinates), clipped.
void fillRop(Canvas& c, const RECT& r, uint8_t code, uint32_t patRaw);
// Sets one pixel to `raw` when visible.
inline void plot(Canvas& c, int x, int y, uint32_t raw) {
    if (!c.visible(x, y)) return;
    c.s.setRaw(x, y, raw);
    c.touch(RECT{x, y, x + 1, y + 1});
}
// Inverts one pixel when visible.
inline void invertPixel(Canvas& c, int x, int y) {
    if (!c.visible(x, y)) return;
    c.s.setRaw(x, y, ~c.s.rawAt(x, y) & c.s.rawMask());
    c.touch(RECT{x, y, x + 1, y + 1});
}
// Fills [x0, x1) on row y with `raw`, clipped.
void hspan(Canvas& c, int y, int x0, int x1, uint32_t raw);

// The raw value a brush paints on this canvas; false for a null brush.
bool brushRaw(const Canvas& c, const BrushObject& b, uint32_t& raw);

}  // namespace ce::gdi
