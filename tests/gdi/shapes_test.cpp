// Rectangles, frames, focus rectangles, 3-D edges, ellipses and single pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "gdi_fixture.h"

using namespace gditest;

// The bitmap starts black, so inverted pixels show white. Frame pixels with an even x + y are
// inverted: (1, 3) changes and (0, 3) does not.
TEST(Shapes, FocusRectangleIsADottedXorFrame) {
    MemDc m(5, 4, 2);
    RECT r{0, 0, 5, 4};
    ASSERT_TRUE(DrawFocusRect(m.dc, &r));
    EXPECT_EQ(picture(m.dc, 5, 4), ".#.#.\n#####\n.###.\n#.#.#\n");
    ASSERT_TRUE(DrawFocusRect(m.dc, &r));
    EXPECT_EQ(picture(m.dc, 5, 4), "#####\n#####\n#####\n#####\n");
}

TEST(Shapes, FocusRectangleTwiceRestoresAnyPicture) {
    struct Case { RECT r; };
    // Beyond an ordinary rectangle these cover one pixel wide, one pixel high, partly outside at
    // either corner, and empty. In the thin ones opposite edges coincide, and inverting a pixel
    // once for each edge would cancel the frame out.
    const Case cases[] = {{{1, 1, 7, 6}}, {{2, 0, 3, 8}}, {{0, 3, 8, 4}}, {{-3, -3, 4, 4}}, {{5, 5, 20, 20}},
                          {{4, 4, 4, 4}}};
    for (int bpp : {1, 2, 32})
        for (const Case& c : cases) {
            MemDc m(8, 8, bpp);
            // Scattered white dots and one grey pixel give the XOR something other than a uniform
            // background to restore.
            for (int i = 0; i < 8; ++i) SetPixel(m.dc, i, (i * 3) % 8, RGB(255, 255, 255));
            SetPixel(m.dc, 2, 2, RGB(128, 128, 128));
            const std::string before = picture(m.dc, 8, 8);
            DrawFocusRect(m.dc, &c.r);
            // The empty rectangle draws nothing, so it is not expected to change the picture.
            if (c.r.right > c.r.left) {
                EXPECT_NE(picture(m.dc, 8, 8), before);
            }
            DrawFocusRect(m.dc, &c.r);
            EXPECT_EQ(picture(m.dc, 8, 8), before) << bpp << " bpp, " << c.r.left << "," << c.r.top;
        }
}

TEST(Shapes, FillFrameAndInvert) {
    MemDc m(5, 4, 2);
    RECT all{0, 0, 5, 4}, inner{1, 1, 4, 3};
    EXPECT_TRUE(FillRect(m.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    EXPECT_TRUE(FrameRect(m.dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))));
    EXPECT_EQ(picture(m.dc, 5, 4), "ddddd\nd...d\nd...d\nddddd\n");
    EXPECT_TRUE(InvertRect(m.dc, &inner));
    EXPECT_EQ(picture(m.dc, 5, 4), "ddddd\nd###d\nd###d\nddddd\n");
    // Left and right, and top and bottom, are swapped. The fill still covers x 1 to 3 and y 1 to
    // 2, the same area as inner.
    RECT backwards{4, 3, 1, 1};
    FillRect(m.dc, &backwards, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(picture(m.dc, 5, 4), "ddddd\ndllld\ndllld\nddddd\n");
    // A missing brush or rectangle returns 0.
    EXPECT_EQ(FillRect(m.dc, &all, nullptr), 0);
    EXPECT_EQ(FillRect(m.dc, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
}

TEST(Shapes, SystemColourIndexStandsInForABrush) {
    MemDc m(3, 1, 32);
    RECT r{0, 0, 3, 1};
    for (int index : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_WINDOWTEXT, COLOR_BTNSHADOW}) {
        // FillRect accepts a system colour index plus one in place of a brush handle. The one is
        // added because index 0 would otherwise be a null handle.
        EXPECT_TRUE(FillRect(m.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1))));
        EXPECT_EQ(GetPixel(m.dc, 1, 0), GetSysColor(index)) << index;
    }
}

// The right and bottom edges given to Rectangle are exclusive, so the outline runs along column 3
// and row 2.
TEST(Shapes, RectangleOutlinesWithPenAndFillsWithBrush) {
    MemDc m(4, 3, 2);
    fillWhite(m.dc, 4, 3);
    SelectObject(m.dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(m.dc, 0, 0, 4, 3);
    EXPECT_EQ(picture(m.dc, 4, 3), "####\n#ll#\n####\n");
    fillWhite(m.dc, 4, 3);
    SelectObject(m.dc, GetStockObject(NULL_PEN));
    Rectangle(m.dc, 0, 0, 4, 3);
    // Without a pen the fill does not grow into the outline's place: it stops one pixel short at
    // the right and bottom, covering 3 x 2.
    EXPECT_EQ(picture(m.dc, 4, 3), "lll.\nlll.\n....\n");
}

TEST(Shapes, EdgesInTheDeviceGreyStyle) {
    struct Case { UINT edge; const char* expected; };
    const Case cases[] = {
        {EDGE_RAISED, "lll#\nl.d#\nldd#\n####\n"},
        {EDGE_SUNKEN, "ddd.\nd#l.\ndll.\n....\n"},
        {BDR_RAISEDINNER, "...d\n.xxd\n.xxd\ndddd\n"},
    };
    for (const Case& c : cases) {
        MemDc m(4, 4, 32);
        RECT all{0, 0, 4, 4};
        // A colour that no edge uses, shown as 'x', reveals which pixels DrawEdge left alone. The
        // two-ring edges cover all of the 4 x 4 square; BDR_RAISEDINNER draws one ring and leaves
        // the 2 x 2 middle.
        HBRUSH odd = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(m.dc, &all, odd);
        DeleteObject(odd);
        RECT r = all;
        ASSERT_TRUE(DrawEdge(m.dc, &r, c.edge, BF_RECT));
        std::string expected = c.expected;
        expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        EXPECT_EQ(picture(m.dc, 4, 4), expected) << c.edge;
    }
}

TEST(Shapes, EdgeAdjustAndMiddle) {
    MemDc m(6, 6, 2);
    RECT r{0, 0, 6, 6};
    // BF_ADJUST shrinks r by the two rings just drawn, from 0..6 to 2..4 both ways, so a caller
    // can go on drawing inside. BF_MIDDLE fills that rest with light grey; the bitmap was black,
    // so the colour checked below comes from it.
    DrawEdge(m.dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(m.dc, 3, 3), RGB(192, 192, 192));
}

// The exclusive box covers columns 1 to 7 and rows 1 to 5. Both counts are odd, which puts a real
// pixel, (4, 3), at the centre.
TEST(Shapes, EllipseIsSymmetricAndInsideItsBox) {
    MemDc m(9, 7, 32);
    fillWhite(m.dc, 9, 7);
    SelectObject(m.dc, GetStockObject(GRAY_BRUSH));
    Ellipse(m.dc, 1, 1, 8, 6);
    const std::string pic = picture(m.dc, 9, 7);
    EXPECT_EQ(pic.substr(0, 10), ".........\n");
    for (int y = 0; y < 7; ++y) {
        // Each text row is 9 pixels and a newline, hence steps of 10. A row must equal its own
        // reverse and the row 6 - y; with row 0 blank, row 6 must be blank too.
        std::string row = pic.substr(static_cast<size_t>(y) * 10, 9);
        EXPECT_EQ(row, std::string(row.rbegin(), row.rend())) << y;
        EXPECT_EQ(row, pic.substr(static_cast<size_t>(6 - y) * 10, 9)) << y;
        EXPECT_EQ(row[0], '.');
        EXPECT_EQ(row[8], '.');
    }
    // The centre shows the brush, while the leftmost pixel of the middle row shows the default
    // black pen.
    EXPECT_EQ(GetPixel(m.dc, 4, 3), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(m.dc, 1, 3), RGB(0, 0, 0));
}

TEST(Shapes, SetPixelReportsTheColourItSet) {
    MemDc m(2, 2, 2);
    // The 2-bit surface cannot hold 200, so the nearest grey is stored and returned. Callers learn
    // the actual colour, not the one they asked for.
    EXPECT_EQ(SetPixel(m.dc, 0, 0, RGB(200, 200, 200)), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(192, 192, 192));
    // Positions outside the bitmap give CLR_INVALID for writing and reading, including a
    // coordinate at the integer limit.
    EXPECT_EQ(SetPixel(m.dc, 2, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(m.dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(m.dc, 0, INT_MAX), CLR_INVALID);
}
