// Packing, row alignment and colour conversion of surfaces.
#include <gtest/gtest.h>

#include "gdi/surface.h"

using ce::gdi::Surface;

// A row is width times depth in bits, rounded up to a multiple of align bytes: 17 pixels at 1 bit
// need 4 bytes with align 2, and 208 pixels need 26 with align 2 but 28 with align 4. A width of 0
// gives no bytes.
TEST(Surface, RowAlignment) {
    struct Case { int w, bpp, align, stride; };
    const Case cases[] = {
        {1, 1, 2, 2},   {16, 1, 2, 2},  {17, 1, 2, 4},  {208, 1, 2, 26}, {1, 1, 4, 4},   {32, 1, 4, 4},
        {33, 1, 4, 8},  {208, 1, 4, 28}, {7, 2, 2, 2},  {8, 2, 2, 2},    {9, 2, 2, 4},   {208, 2, 2, 52},
        {3, 32, 2, 12}, {3, 32, 4, 12}, {0, 1, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Surface::strideFor(c.w, c.bpp, c.align), c.stride) << c.w << "x" << c.bpp << " align " << c.align;
        Surface s(c.w, 3, c.bpp, c.align);
        EXPECT_EQ(s.stride, c.stride);
        // Padding is part of the allocation: every row takes a full stride, the last one included.
        EXPECT_EQ(s.owned.size(), static_cast<size_t>(c.stride) * 3);
    }
}

TEST(Surface, OneBitPackingIsMostSignificantBitFirst) {
    Surface s(10, 2, 1, 2);
    s.setRaw(0, 0, 1);
    s.setRaw(7, 0, 1);
    s.setRaw(8, 0, 1);
    s.setRaw(9, 1, 1);
    // Pixel 0 is the top bit and pixel 7 the lowest, so together they make 0x81. Pixel 8 begins
    // the next byte.
    EXPECT_EQ(s.bits[0], 0x81);
    EXPECT_EQ(s.bits[1], 0x80);
    EXPECT_EQ(s.bits[2], 0x00);  // row 1 starts on the next 16-bit boundary
    EXPECT_EQ(s.bits[3], 0x40);
    s.setRaw(0, 0, 0);
    // Writing 0 must clear just its own bit and leave pixel 7 set.
    EXPECT_EQ(s.bits[0], 0x01);
    EXPECT_EQ(s.rawAt(7, 0), 1u);
    EXPECT_EQ(s.rawAt(6, 0), 0u);
}

TEST(Surface, TwoBitPackingKeepsNeighbours) {
    Surface s(5, 1, 2, 2);
    const uint32_t values[5] = {3, 1, 2, 0, 3};
    for (int x = 0; x < 5; ++x) s.setRaw(x, 0, values[x]);
    EXPECT_EQ(s.bits[0], 0xD8);  // 11 01 10 00
    EXPECT_EQ(s.bits[1], 0xC0);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(s.rawAt(x, 0), values[x]) << x;
    // The two old bits have to be masked out before the new ones go in: the byte changes from 0xD8
    // to 0xE8 and both neighbours stay as they were.
    s.setRaw(1, 0, 2);
    EXPECT_EQ(s.rawAt(0, 0), 3u);
    EXPECT_EQ(s.rawAt(2, 0), 2u);
}

TEST(Surface, BottomUpRowsAreStoredLastFirst) {
    Surface s(8, 3, 1, 4);
    // The flag decides where a row lies, so it must be set before any pixel is written. With 3
    // rows of 4 bytes, row 0 starts at byte 8.
    s.bottomUp = true;
    s.setRaw(0, 0, 1);
    EXPECT_EQ(s.bits[2 * 4], 0x80);
    EXPECT_EQ(s.bits[0], 0x00);
}

// The nearest of 0, 128, 192 and 255 wins: 0xA8 is 168, which is 40 from 128 and 24 from 192, so
// level 2. Colours are weighed by brightness: a plain average of 85 would put blue at level 1,
// like red and green.
TEST(Surface, GreyConversion) {
    Surface s(1, 1, 2);
    struct Case { uint32_t rgb, raw; };
    const Case cases[] = {{0x000000, 0}, {0x808080, 1}, {0xC0C0C0, 2}, {0xFFFFFF, 3}, {0x202020, 0},
                          {0x707070, 1}, {0xA8A8A8, 2}, {0xE8E8E8, 3}, {0xFF0000, 1}, {0x00FF00, 1}, {0x0000FF, 0}};
    for (const Case& c : cases) EXPECT_EQ(s.rawFromRgb(c.rgb), c.raw) << std::hex << c.rgb;
    // The four greys must map back to themselves, or repeated copies would drift.
    for (uint32_t raw = 0; raw < 4; ++raw) EXPECT_EQ(s.rawFromRgb(s.rgbFromRaw(raw)), raw);
}

TEST(Surface, MonochromeUsesNearestPaletteEntry) {
    Surface s(1, 1, 1);
    EXPECT_EQ(s.rawFromRgb(0xFFFFFF), 1u);
    EXPECT_EQ(s.rawFromRgb(0x404040), 0u);
    EXPECT_EQ(s.rawFromRgb(0xC0C0C0), 1u);
    // After the swap the same white gives index 0, so the match must go through the palette and
    // not assume that 1 is white.
    s.palette[0] = 0xFFFFFF;  // a DIB colour table may put white first
    s.palette[1] = 0x000000;
    EXPECT_EQ(s.rawFromRgb(0xFFFFFF), 0u);
    EXPECT_EQ(s.rgbFromRaw(1), 0x000000u);
}

// A side that is too long or negative leaves an empty surface, so callers can test for a width of
// 0.
TEST(Surface, OversizedSurfacesAreEmpty) {
    Surface s(Surface::kMaxSide + 1, 1, 32);
    EXPECT_EQ(s.width, 0);
    Surface t(-5, 4, 1);
    EXPECT_EQ(t.width, 0);
    EXPECT_TRUE(t.owned.empty());
}
