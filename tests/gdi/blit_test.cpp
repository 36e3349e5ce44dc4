// BitBlt / PatBlt / StretchBlt: conversions between formats, raster operations, clipping, overlap.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "gdi_fixture.h"
#include "system/process.h"

using namespace gditest;

namespace {

// A w x 1 bitmap of `bpp` whose pixels are white where `pattern` has '.', black where '#'.
void paintRow(HDC dc, const char* pattern) {
    // The string's length sets the width, and a character other than '.' paints black.
    for (int x = 0; pattern[x]; ++x) SetPixel(dc, x, 0, pattern[x] == '.' ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

}  // namespace

// The four columns hold the four pairs of source and destination, so each expected string is the
// operation's truth table with white as 1. SRCERASE, source and not destination, leaves white just
// in the third column, where the source is white and the destination black: "##.#".
TEST(Blit, RasterOperationsOnEveryDepth) {
    // Source ##.. , destination #.#. , pattern white.
    struct Case { DWORD rop; const char* name; const char* expected; };
    const Case cases[] = {
        {SRCCOPY, "SRCCOPY", "##.."},       {SRCPAINT, "SRCPAINT", "#..."},     {SRCAND, "SRCAND", "###."},
        {SRCINVERT, "SRCINVERT", "#..#"},   {SRCERASE, "SRCERASE", "##.#"},     {NOTSRCCOPY, "NOTSRCCOPY", "..##"},
        {NOTSRCERASE, "NOTSRCERASE", ".###"}, {MERGEPAINT, "MERGEPAINT", "..#."}, {PATCOPY, "PATCOPY", "...."},
        {PATINVERT, "PATINVERT", ".#.#"},   {DSTINVERT, "DSTINVERT", ".#.#"},   {BLACKNESS, "BLACKNESS", "####"},
        {WHITENESS, "WHITENESS", "...."},
    };
    for (int bpp : {1, 2, 32}) {
        for (const Case& c : cases) {
            // New bitmaps for each case, because the operation before has changed the destination.
            MemDc src(4, 1, bpp), dst(4, 1, bpp);
            paintRow(src.dc, "##..");
            paintRow(dst.dc, "#.#.");
            // White makes the pattern 1 in each column, so PATINVERT comes out the same as
            // DSTINVERT.
            SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
            EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, c.rop));
            EXPECT_EQ(picture(dst.dc, 4, 1), std::string(c.expected) + "\n") << c.name << " at " << bpp << " bpp";
        }
    }
}

TEST(Blit, MonochromeExpandsToTextAndBackgroundColours) {
    // Bits 1 0 : a set bit takes the background colour, a clear bit the text colour.
    struct Case { COLORREF text, bk; int dstBpp; const char* expected; };
    const Case cases[] = {
        {RGB(0, 0, 0), RGB(255, 255, 255), 2, ".#"},
        {RGB(0, 0, 0), RGB(255, 255, 255), 32, ".#"},
        {RGB(255, 255, 255), RGB(0, 0, 0), 2, "#."},
        {RGB(128, 128, 128), RGB(192, 192, 192), 2, "ld"},
        {RGB(192, 192, 192), RGB(128, 128, 128), 32, "dl"},
    };
    for (const Case& c : cases) {
        // The top bit is the leftmost pixel, so 0x80 is a set bit followed by a clear one. The
        // second byte is padding: CreateBitmap takes rows in whole 16-bit words.
        const uint8_t bits[2] = {0x80, 0};
        HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(src, mono);
        MemDc dst(2, 1, c.dstBpp);
        // The colours come from the destination's DC, not from the monochrome source's. With dark
        // grey text on light grey, bits 1 0 become "ld".
        SetTextColor(dst.dc, c.text);
        SetBkColor(dst.dc, c.bk);
        BitBlt(dst.dc, 0, 0, 2, 1, src, 0, 0, SRCCOPY);
        EXPECT_EQ(picture(dst.dc, 2, 1), std::string(c.expected) + "\n") << c.dstBpp;
        // A bitmap has to be out of its DC before it is deleted, so the old one goes back first.
        SelectObject(src, old);
        DeleteObject(mono);
        DeleteDC(src);
    }
}

TEST(Blit, ColourToMonochromeMatchesSourceBackground) {
    MemDc src(4, 1, 32), dst(4, 1, 1);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(255, 255, 255));
    SetPixel(src.dc, 2, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 3, 0, RGB(0, 0, 0));
    // In this direction the source DC's background decides: pixels of exactly that colour become
    // white and the others black. With red as background the two red pixels turn white and the
    // white one turns black.
    SetBkColor(src.dc, RGB(255, 0, 0));
    BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(picture(dst.dc, 4, 1), ".#.#\n");
    // Same pixels, new background: now just the white pixel stays white.
    SetBkColor(src.dc, RGB(255, 255, 255));
    BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(picture(dst.dc, 4, 1), "#.##\n");
}

TEST(Blit, TwoBitToMonochromeMatchesSourceBackground) {
    MemDc src(4, 1, 2), dst(4, 1, 1);
    const COLORREF greys[4] = {RGB(0, 0, 0), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255)};
    for (int x = 0; x < 4; ++x) SetPixel(src.dc, x, 0, greys[x]);
    // No background is set, so the default white applies. Light grey turns black although it is
    // nearer to white, because the rule is equality, not brightness.
    BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(picture(dst.dc, 4, 1), "###.\n");
}

TEST(Blit, ColourToTwoBitTakesNearestGrey) {
    MemDc src(5, 1, 32), dst(5, 1, 2);
    const COLORREF colours[5] = {RGB(10, 10, 10), RGB(120, 130, 125), RGB(200, 190, 185), RGB(250, 250, 250),
                                 RGB(0, 0, 255)};
    // Blue turns black although its plain average, 85, is nearer to dark grey (128) than to black.
    // Blue must therefore count for less than a third of the brightness.
    for (int x = 0; x < 5; ++x) SetPixel(src.dc, x, 0, colours[x]);
    BitBlt(dst.dc, 0, 0, 5, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(picture(dst.dc, 5, 1), "#dl.#\n");
    // Going back to 32 bits must give the four exact greys, since picture shows any other colour
    // as 'x'.
    MemDc back(5, 1, 32);
    BitBlt(back.dc, 0, 0, 5, 1, dst.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(picture(back.dc, 5, 1), "#dl.#\n");
}

TEST(Blit, PageRoundTripThroughMonochromeBitmapAndDibSection) {
    // A 16 x 3 page picture: 1 bits white, rows top-down, 2 bytes per row.
    const uint8_t page[6] = {0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF};
    HBITMAP mono = CreateBitmap(16, 3, 1, 1, page);
    ASSERT_NE(mono, nullptr);
    MemDc canvas(16, 3, 2);
    HDC mem = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(mem, mono);
    // The default black text on a white background turns set bits white, so 0xF0 0x0F reads as
    // four white, eight black and four white pixels.
    BitBlt(canvas.dc, 0, 0, 16, 3, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(mono);
    EXPECT_EQ(picture(canvas.dc, 16, 3), "....########....\n.#.#.#.##.#.#.#.\n########........\n");

    // The two colours follow the header directly, the layout in which BITMAPINFO expects its
    // colour table.
    struct { BITMAPINFOHEADER h; RGBQUAD colours[2]; } info{};
    // The positive height makes the rows run bottom-up.
    info.h = {sizeof(BITMAPINFOHEADER), 16, 3, 1, 1, BI_RGB, 0, 72, 72, 0, 0};
    // Black at index 0 and white at 1 give the bits the same meaning as in the page, so the bytes
    // can be compared directly.
    info.colours[0] = {0, 0, 0, 0};
    info.colours[1] = {255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(canvas.dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, 16, 3, canvas.dc, 0, 0, SRCCOPY);
    // Rows are 4 bytes apart and stored bottom-up.
    const uint8_t* b = static_cast<const uint8_t*>(bits);
    for (int row = 0; row < 3; ++row) {
        // Page row 0 sits in the last stored row, at byte (2 - 0) * 4 = 8. The 16 pixels fill two
        // bytes and the other two pad the row.
        EXPECT_EQ(b[(2 - row) * 4], page[row * 2]) << row;
        EXPECT_EQ(b[(2 - row) * 4 + 1], page[row * 2 + 1]) << row;
    }
    // The pixel memory belongs to the DIB section, so the comparison has to come before this
    // clean-up.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

TEST(Blit, DibSectionTakesNearestColourTableEntry) {
    struct { BITMAPINFOHEADER h; RGBQUAD colours[2]; } info{};
    // A height of -1 means one row stored top-down.
    info.h = {sizeof(BITMAPINFOHEADER), 4, -1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.colours[0] = {255, 255, 255, 0};  // white first: index 0 is white
    info.colours[1] = {0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    MemDc src(4, 1, 2);
    const COLORREF greys[4] = {RGB(0, 0, 0), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255)};
    for (int x = 0; x < 4; ++x) SetPixel(src.dc, x, 0, greys[x]);
    // The colour table decides here, not the source's background as with a plain monochrome
    // bitmap: the same four greys give "#..." instead of "###.". Just the black pixel takes index
    // 1, which sets the top bit.
    BitBlt(mem, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
    // Dark grey (128) is nearer to white than to black.
    EXPECT_EQ(static_cast<const uint8_t*>(bits)[0], 0x80);
    EXPECT_EQ(picture(mem, 4, 1), "#...\n");
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

// The first four cases hang a 4 x 4 block over each corner of a 6 x 6 bitmap, leaving 2 x 2 pixels
// inside. The last two lie wholly outside: nothing is drawn, yet the call still succeeds.
TEST(Blit, ClippedAtEveryEdge) {
    struct Case { int x, y; const char* expected; };
    const Case cases[] = {
        {-2, -2, "..####\n..####\n######\n######\n######\n######\n"},
        {4, -2, "####..\n####..\n######\n######\n######\n######\n"},
        {-2, 4, "######\n######\n######\n######\n..####\n..####\n"},
        {4, 4, "######\n######\n######\n######\n####..\n####..\n"},
        {-4, 0, "######\n######\n######\n######\n######\n######\n"},
        {6, 6, "######\n######\n######\n######\n######\n######\n"},
    };
    MemDc white(4, 4, 2);
    fillWhite(white.dc, 4, 4);
    for (const Case& c : cases) {
        MemDc dst(6, 6, 2);
        EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, 4, 4, white.dc, 0, 0, SRCCOPY));
        EXPECT_EQ(picture(dst.dc, 6, 6), c.expected) << c.x << "," << c.y;
    }
}

TEST(Blit, SourceOutsideItsBitmapLeavesDestinationAlone) {
    MemDc src(2, 2, 32), dst(4, 1, 32);
    fillWhite(src.dc, 2, 2);
    // Starting at -1, the four columns read source columns -1 to 2. Just 0 and 1 exist, so the
    // outer two destination pixels keep their black.
    BitBlt(dst.dc, 0, 0, 4, 1, src.dc, -1, 0, SRCCOPY);
    EXPECT_EQ(picture(dst.dc, 4, 1), "#..#\n");
}

TEST(Blit, ExtremeCoordinatesAreSafe) {
    MemDc src(4, 4, 2), dst(4, 4, 2);
    // Sums such as 3 + INT_MAX don't fit an int, and INT_MIN has no positive counterpart, so edges
    // and negative extents can't be worked out in plain int arithmetic. Each value meets each
    // other one as both position and size.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 3, INT_MAX - 1, INT_MAX};
    for (int a : extremes)
        for (int b : extremes) {
            EXPECT_TRUE(PatBlt(dst.dc, a, b, b, a, WHITENESS));
            EXPECT_TRUE(BitBlt(dst.dc, a, b, INT_MAX, INT_MAX, src.dc, b, a, SRCCOPY));
            // The result isn't checked, as some pairs give a zero extent; the call just has to
            // come back.
            StretchBlt(dst.dc, a, a, b, b, src.dc, b, a, a, b, SRCCOPY);
        }
}

TEST(Blit, OverlappingCopyWithinOneBitmap) {
    MemDc m(5, 1, 1);
    paintRow(m.dc, "..##.");
    // Copying to the right pixel by pixel from the left would read pixels already overwritten and
    // smear the first one into ".....".
    BitBlt(m.dc, 1, 0, 4, 1, m.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(picture(m.dc, 5, 1), "...##\n");
    // The opposite shift needs the opposite order: going from the right would spread the last
    // black pixel over the whole row.
    BitBlt(m.dc, 0, 0, 4, 1, m.dc, 1, 0, SRCCOPY);
    EXPECT_EQ(picture(m.dc, 5, 1), "..###\n");
}

TEST(Blit, StretchDoublesAndMirrors) {
    MemDc src(2, 1, 32), dst(4, 1, 32);
    paintRow(src.dc, ".#");
    StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(picture(dst.dc, 4, 1), "..##\n");
    // A negative width runs left from x = 4, covering columns 3 to 0, so the source comes out
    // mirrored as well as doubled.
    StretchBlt(dst.dc, 4, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(picture(dst.dc, 4, 1), "##..\n");
}

TEST(Blit, PatBltUsesSelectedBrushAndNegativeExtents) {
    MemDc m(4, 2, 2);
    SelectObject(m.dc, GetStockObject(LTGRAY_BRUSH));
    // Negative extents reach back from the given corner: from (3, 2) by -2 and -1 covers columns 1
    // and 2 of row 1.
    PatBlt(m.dc, 3, 2, -2, -1, PATCOPY);
    EXPECT_EQ(picture(m.dc, 4, 2), "####\n#ll#\n");
    // The inversion flips the grey level, not the RGB value: light grey, level 2 of 0 to 3,
    // becomes dark grey, level 1. Inverting 192 as a colour would give 63, which is nearer to
    // black.
    PatBlt(m.dc, 0, 1, 4, 1, DSTINVERT);
    EXPECT_EQ(picture(m.dc, 4, 2), "####\n.dd.\n");
    SelectObject(m.dc, GetStockObject(NULL_BRUSH));
    PatBlt(m.dc, 0, 0, 4, 2, PATCOPY);
    EXPECT_EQ(picture(m.dc, 4, 2), "####\n.dd.\n");
    // SRCCOPY needs a source, which PatBlt doesn't have, so it must refuse.
    EXPECT_FALSE(PatBlt(m.dc, 0, 0, 4, 2, SRCCOPY));
}

TEST(Blit, ClipRectanglesLimitDrawing) {
    MemDc m(6, 3, 2);
    ASSERT_EQ(SaveDC(m.dc), 1);
    EXPECT_EQ(IntersectClipRect(m.dc, 1, 0, 5, 3), SIMPLEREGION);
    // The first call keeps columns 1 to 4, as right and bottom edges are exclusive. This one cuts
    // columns 2 and 3 out of row 1, so the clip is no longer a single rectangle.
    EXPECT_EQ(ExcludeClipRect(m.dc, 2, 1, 4, 2), COMPLEXREGION);
    PatBlt(m.dc, -10, -10, 100, 100, WHITENESS);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), CLR_INVALID) << "pixels outside the clip are not read either";
    // Must come before the picture: while the clip holds, GetPixel gives CLR_INVALID outside it
    // and those pixels would show as 'x'.
    ASSERT_TRUE(RestoreDC(m.dc, 1));
    EXPECT_EQ(picture(m.dc, 6, 3), "#....#\n#.##.#\n#....#\n");
    EXPECT_EQ(IntersectClipRect(m.dc, 10, 10, 20, 20), NULLREGION);
}

// On the first handheld system the monochrome expansion is the other way round.
TEST(Blit, OldSystemExpandsMonochromeTheOtherWay) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto root = std::filesystem::temp_directory_path() / ("gdi-os1-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    ce::DeviceRoot dr(root);
    std::string error;
    ASSERT_TRUE(dr.create(error)) << error;
    ce::Profile p;
    p.osMajor = 1;
    p.screenWidth = 480;
    p.screenHeight = 240;
    // The profile has to be in the folder before Process::init starts on it; the width of 480
    // checked below shows that it took effect.
    ASSERT_TRUE(dr.writeProfile(p));
    ASSERT_TRUE(ce::Process::init(root, "headless", error)) << error;
    {
        // The braces end dst's life before Process::shutdown, so its bitmap and DC are released
        // while the process still exists.
        const uint8_t bits[2] = {0x80, 0};
        HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(src, mono);
        MemDc dst(2, 1, 2);
        EXPECT_EQ(GetDeviceCaps(dst.dc, HORZRES), 480);
        SetTextColor(dst.dc, RGB(255, 255, 255));
        SetBkColor(dst.dc, RGB(0, 0, 0));
        // The set bit takes the white text colour and the clear bit the black background, giving
        // ".#". The same colours give "#." in the expansion test above.
        BitBlt(dst.dc, 0, 0, 2, 1, src, 0, 0, SRCCOPY);
        EXPECT_EQ(picture(dst.dc, 2, 1), ".#\n") << "set bits take the text colour";
        SelectObject(src, old);
        DeleteObject(mono);
        DeleteDC(src);
    }
    ce::Process::shutdown();
    std::filesystem::remove_all(root);
}
