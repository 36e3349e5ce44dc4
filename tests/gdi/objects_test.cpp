// Handles: stock objects, selection rules, deletion, stale handles, object queries.
#include <gtest/gtest.h>

#include <climits>

#include "gdi_fixture.h"

using namespace gditest;

// Deleting a stock object reports success but does nothing, so code may delete whatever it got
// without knowing where it came from.
TEST(Objects, StockObjectsSurviveDeletion) {
    const int stock[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                         WHITE_PEN,   BLACK_PEN,    NULL_PEN,   SYSTEM_FONT,  DEFAULT_GUI_FONT};
    // Taken before the first GetStockObject call of this test, so fetching the objects must not
    // raise the count either.
    const size_t live = ce::gdi::liveObjectCount();
    for (int index : stock) {
        HGDIOBJ obj = GetStockObject(index);
        ASSERT_NE(obj, nullptr) << index;
        EXPECT_EQ(GetStockObject(index), obj);
        EXPECT_TRUE(DeleteObject(obj)) << index;
        EXPECT_NE(GetObjectType(obj), 0u) << index << " was destroyed";
    }
    EXPECT_EQ(ce::gdi::liveObjectCount(), live);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    // An index inside the range of the known values, yet with no object behind it here, gives null
    // just as out-of-range ones do.
    EXPECT_EQ(GetStockObject(12), nullptr);
    EXPECT_EQ(GetStockObject(1000), nullptr);
}

TEST(Objects, StockBrushColours) {
    struct Case { int index; COLORREF colour; };
    const Case cases[] = {{WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
                          {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
                          {BLACK_BRUSH, RGB(0, 0, 0)}};
    for (const Case& c : cases) {
        LOGBRUSH lb{};
        // GetObjectW returns the number of bytes it filled in, so equality with the structure size
        // means success.
        ASSERT_EQ(GetObjectW(GetStockObject(c.index), sizeof lb, &lb), static_cast<int>(sizeof lb));
        EXPECT_EQ(lb.lbColor, c.colour) << c.index;
    }
}

// Runs a deleted pen, a deleted DC, an invented value and null through the calls. The other
// arguments are valid, so the handle alone causes the failure. Drawing calls and queries give 0,
// colour calls give CLR_INVALID.
TEST(Objects, StaleAndForeignHandlesFailCleanly) {
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    ASSERT_TRUE(DeleteObject(pen));
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(dc));
    HGDIOBJ junk = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x1234));
    RECT r{0, 0, 4, 4};
    POINT pts[2] = {{0, 0}, {3, 3}};
    for (HGDIOBJ bad : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(dc), junk, static_cast<HGDIOBJ>(nullptr)}) {
        HDC h = static_cast<HDC>(bad);
        EXPECT_FALSE(DeleteObject(bad));
        EXPECT_EQ(GetObjectType(bad), 0u);
        EXPECT_EQ(GetObjectW(bad, 0, nullptr), 0);
        EXPECT_FALSE(DeleteDC(h));
        EXPECT_EQ(SelectObject(h, GetStockObject(BLACK_PEN)), nullptr);
        EXPECT_FALSE(PatBlt(h, 0, 0, 4, 4, WHITENESS));
        EXPECT_FALSE(BitBlt(h, 0, 0, 4, 4, h, 0, 0, SRCCOPY));
        EXPECT_FALSE(Polyline(h, pts, 2));
        EXPECT_EQ(FillRect(h, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
        EXPECT_EQ(GetPixel(h, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetTextColor(h, 0), CLR_INVALID);
        EXPECT_FALSE(ExtTextOutW(h, 0, 0, 0, nullptr, u"a", 1, nullptr));
        EXPECT_EQ(DrawTextW(h, u"a", 1, &r, 0), 0);
        EXPECT_EQ(GetDeviceCaps(h, BITSPIXEL), 0);
        // Null is left out because CreateCompatibleDC(nullptr) is valid and makes a memory DC, as
        // done above.
        if (bad) {
            EXPECT_EQ(CreateCompatibleDC(h), nullptr);
        }
    }
}

// A bitmap belongs to at most one DC at a time. Pens differ: they can be deleted while selected.
TEST(Objects, SelectedBitmapCannotBeDeletedOrSharedUntilReleased) {
    // Counted before anything is made, so the final comparison proves that both DCs and the bitmap
    // are gone.
    const size_t live = ce::gdi::liveObjectCount();
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(8, 8, 1, 2, nullptr);
    HGDIOBJ oldA = SelectObject(a, bmp);
    ASSERT_NE(oldA, nullptr);
    EXPECT_EQ(GetObjectType(oldA), static_cast<DWORD>(OBJ_BITMAP));  // the 1 x 1 default bitmap
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    // Both DCs start with the same default bitmap, which is why the handle that came out of a can
    // be compared with b's.
    EXPECT_EQ(GetCurrentObject(b, OBJ_BITMAP), oldA) << "second DC keeps its default bitmap";
    // Putting the default back frees bmp, and the call returns the bitmap it replaced. Without
    // this step the next selection would fail like the one before.
    EXPECT_EQ(SelectObject(a, oldA), bmp);
    EXPECT_NE(SelectObject(b, bmp), nullptr);
    EXPECT_TRUE(DeleteDC(b));  // deleting the DC releases the bitmap
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_EQ(ce::gdi::liveObjectCount(), live);
}

// Without a bitmap of its own selected, a memory DC can draw on a single black-or-white pixel, so
// callers must select a real bitmap first.
TEST(Objects, NewMemoryDcHoldsOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // The depth reported is that of the selected bitmap, not that of the screen.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    DeleteDC(dc);
}

// The new bitmap takes its depth from what the DC currently holds. In a fresh memory DC that is
// the 1-bit default, so a compatible bitmap made before selecting anything is monochrome.
TEST(Objects, CompatibleBitmapFollowsTheSelectedFormat) {
    struct Case { int selectedBpp; int expected; };
    // A selectedBpp of 0 means that nothing is selected and the default bitmap stays in place.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {32, 32}};
    for (const Case& c : cases) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP sel = c.selectedBpp ? CreateBitmap(4, 4, 1, c.selectedBpp, nullptr) : nullptr;
        HGDIOBJ old = sel ? SelectObject(dc, sel) : nullptr;
        HBITMAP made = CreateCompatibleBitmap(dc, 20, 10);
        BITMAP bm{};
        ASSERT_TRUE(GetObjectW(made, sizeof bm, &bm));
        EXPECT_EQ(bm.bmBitsPixel, c.expected) << c.selectedBpp;
        EXPECT_EQ(bm.bmWidth, 20);
        // Rows are rounded up to 16 bits. For 20 pixels that gives 4 bytes at 1 bit, 6 bytes at 2
        // bits and 80 bytes at 32 bits.
        EXPECT_EQ(bm.bmWidthBytes, (20 * c.expected + 15) / 16 * 2);
        DeleteObject(made);
        if (sel) {
            // The default goes back first, since deleting sel while it is selected would fail.
            SelectObject(dc, old);
            DeleteObject(sel);
        }
        DeleteDC(dc);
    }
    // A null DC stands for the screen, hence 32 bits rather than the 1 bit of a fresh memory DC.
    HBITMAP screen = CreateCompatibleBitmap(nullptr, 3, 3);
    BITMAP bm{};
    GetObjectW(screen, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(screen);
}

TEST(Objects, BitmapCreationLimits) {
    EXPECT_EQ(CreateBitmap(4, 4, 2, 1, nullptr), nullptr);    // planes
    EXPECT_EQ(CreateBitmap(4, 4, 1, 5, nullptr), nullptr);    // depth
    EXPECT_EQ(CreateBitmap(-4, 4, 1, 1, nullptr), nullptr);
    // The byte count for this size overflows 32 bits, so it has to be refused rather than allowed
    // to wrap to a small allocation.
    EXPECT_EQ(CreateBitmap(INT_MAX, INT_MAX, 1, 32, nullptr), nullptr);
    // At 32 bits this would need 40,000,000,000 bytes.
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 100000, 100000), nullptr);
}

TEST(Objects, CreateBitmapTakesDdbRows) {
    // 10 pixels at 1 bpp: 2 bytes per row (16-bit aligned).
    const uint8_t bits[] = {0xC0, 0x40, 0x00, 0x80};
    HBITMAP bmp = CreateBitmap(10, 2, 1, 1, bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(picture(dc, 10, 2), "..#######.\n########.#\n");
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(Objects, GetObjectOfPenBrushFontAndDib) {
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(1, 2, 3));
    LOGPEN lp{};
    EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 4);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    // A buffer too small for the structure yields 0 rather than a partial copy.
    EXPECT_EQ(GetObjectW(pen, 2, &lp), 0);
    HFONT font = CreateFontW(20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");

    // BITMAPINFO declares room for one colour, but a 1-bit DIB needs two. This struct puts both
    // directly behind the header, where the call looks for them.
    struct { BITMAPINFOHEADER h; RGBQUAD colours[2]; } info{};
    // The positive height of 3 makes the DIB bottom-up.
    info.h = {sizeof(BITMAPINFOHEADER), 40, 3, 1, 1, BI_RGB, 0, 2835, 2835, 0, 0};
    // Entry 0 keeps its zeros and is black; entry 1 becomes white.
    info.colours[1] = {255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // 40 pixels at 1 bit are 5 bytes, rounded up to 8. The 16-bit rounding of ordinary bitmaps
    // would give 6.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);  // DIB rows are 32-bit aligned
    // The query must return the same address that creation handed out, since callers write pixels
    // through it.
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 3);
    // The same DIB handle also answers with the shorter BITMAP: the buffer size selects which
    // structure is filled.
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBits, bits);
    DeleteObject(dib);
    DeleteObject(font);
    DeleteObject(pen);
}

// Resolution and size describe a fixed 240 x 320 screen whatever is selected, even the 1 x 1
// default bitmap. The depth does follow the selection.
TEST(Objects, DeviceCaps) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 240);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 320);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    HBITMAP bmp = CreateBitmap(2, 2, 1, 2, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 2);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(Objects, SaveAndRestoreState) {
    MemDc m(4, 4, 32);
    HPEN pen = CreatePen(PS_SOLID, 2, 0);
    int level = SaveDC(m.dc);
    // SaveDC returns the depth of the save stack, so the first save is level 1.
    EXPECT_EQ(level, 1);
    SelectObject(m.dc, pen);
    SetTextColor(m.dc, RGB(9, 9, 9));
    IntersectClipRect(m.dc, 0, 0, 1, 1);
    // Reading is clipped as well: (2, 2) lies inside the bitmap but outside the 1 x 1 clip, so no
    // colour comes back.
    EXPECT_EQ(GetPixel(m.dc, 2, 2), CLR_INVALID);
    // -1 means the most recent save. Text colour, pen and clip return together, and the level is
    // taken off the stack, so restoring level 1 again below fails.
    EXPECT_TRUE(RestoreDC(m.dc, -1));
    EXPECT_EQ(GetTextColor(m.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(m.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_NE(GetPixel(m.dc, 2, 2), CLR_INVALID);
    EXPECT_FALSE(RestoreDC(m.dc, 1));
    DeleteObject(pen);
}

// Deleting a selected pen succeeds, unlike deleting a selected bitmap, and the DC must not keep
// using it. The row comes out black, from the default pen, instead of red.
TEST(Objects, DeletedSelectedPenFallsBackToDefault) {
    MemDc m(4, 1, 32);
    fillWhite(m.dc, 4, 1);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(m.dc, pen);
    EXPECT_TRUE(DeleteObject(pen));
    POINT pts[2] = {{0, 0}, {4, 0}};
    EXPECT_TRUE(Polyline(m.dc, pts, 2));
    EXPECT_EQ(picture(m.dc, 4, 1), "####\n");
}
