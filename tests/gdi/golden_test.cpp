// Golden images: rendered pictures compared with reviewed PNGs in golden/.
// GDI_WRITE_GOLDEN=1 in the environment writes the PNGs instead (review each before checking it in).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "gdi/objects.h"
#include "gdi/png.h"
#include "gdi_fixture.h"

using namespace gditest;

namespace {

// The result of findBitmap is dereferenced at once, so b must be a live bitmap handle. The
// reference points into the bitmap object, so use it while that bitmap still exists.
const ce::gdi::Surface& surfaceOf(HBITMAP b) { return ce::gdi::findBitmap(b)->surface; }

// Either stores got as the golden PNG or compares it with the stored one. The ASSERT macros return
// from this helper alone, so a caller carries on after a failure here.
void checkGolden(const std::string& name, const ce::gdi::Surface& got) {
    const std::filesystem::path file = std::filesystem::path(GDI_GOLDEN_DIR) / (name + ".png");
    std::string error;
    // The presence of the variable decides, not its value: setting it to 0 also turns writing on.
    if (std::getenv("GDI_WRITE_GOLDEN")) {
        ASSERT_TRUE(ce::gdi::writePng(got, file, error)) << error;
        return;
    }
    ce::gdi::Surface want;
    ASSERT_TRUE(ce::gdi::readPng(file, want, error)) << error;
    // Size mismatches end the helper, because the loops below index want with got's coordinates.
    ASSERT_EQ(want.width, got.width) << name;
    ASSERT_EQ(want.height, got.height) << name;
    // Differences are counted over the whole picture and reported as one number, rather than as a
    // failure for each pixel. Comparing through rgbAt lets the two surfaces have different depths.
    int differing = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (want.rgbAt(x, y) != got.rgbAt(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << name << ": pixels differ from " << file;
}

// Renders into a fresh w x h bitmap of `bpp`, white at first, and compares it.
void golden(const std::string& name, int w, int h, int bpp, const std::function<void(HDC)>& draw) {
    MemDc m(w, h, bpp);
    fillWhite(m.dc, w, h);
    draw(m.dc);
    // The bitmap stays selected in m.dc while its surface is read directly, and m must outlive
    // this call because surfaceOf returns a reference.
    checkGolden(name, surfaceOf(m.bmp));
}

}  // namespace

// Sixteen spokes leave the centre of each 80-pixel panel, one panel for each pen width. Width 0
// gives the one-pixel pen.
TEST(Golden, LinesOfEveryWidthInEveryDirection) {
    golden("lines", 3 * 80, 80, 2, [](HDC dc) {
        const int widths[3] = {0, 2, 4};
        for (int panel = 0; panel < 3; ++panel) {
            HPEN pen = CreatePen(PS_SOLID, widths[panel], RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(dc, pen);
            const int cx = panel * 80 + 40, cy = 40;
            const POINT ends[16] = {{30, 0},  {30, 12}, {30, 30}, {12, 30}, {0, 30},  {-12, 30}, {-30, 30}, {-30, 12},
                                    {-30, 0}, {-30, -12}, {-30, -30}, {-12, -30}, {0, -30}, {12, -30}, {30, -30}, {30, -12}};
            for (const POINT& e : ends) {
                // Spokes start a fifth of the way out, so the centre does not become a blob.
                // Integer division drops the fraction: in panel 0 the end {30, 12} gives a line
                // from (46, 42) to (70, 52).
                POINT pts[2] = {{cx + e.x / 5, cy + e.y / 5}, {cx + e.x, cy + e.y}};
                Polyline(dc, pts, 2);
            }
            // The earlier pen goes back in before the delete, so the DC is not left holding a
            // deleted object.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    });
}

// Draws a zigzag as 24 separate two-point polylines, the way a pen is followed sample by sample,
// so gaps or bumps at the joints would show.
TEST(Golden, PenStrokeLooksContinuous) {
    golden("stroke", 3 * 60, 50, 2, [](HDC dc) {
        const int widths[3] = {0, 2, 4};
        for (int panel = 0; panel < 3; ++panel) {
            HPEN pen = CreatePen(PS_SOLID, widths[panel], RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(dc, pen);
            POINT prev{panel * 60 + 5, 25};
            for (int i = 1; i <= 24; ++i) {
                // A triangle wave with a period of six steps: i = 1 gives y = 22, i = 3 the lowest
                // point at 34, and i = 6 the highest at 16. Each step moves 2 pixels right.
                POINT next{panel * 60 + 5 + i * 2, 25 + static_cast<LONG>((i % 6 < 3 ? i % 6 : 6 - i % 6) * 6) - 9};
                POINT pts[2] = {prev, next};
                Polyline(dc, pts, 2);
                // The next segment must start where this one ended. One-pixel lines leave out
                // their last point, and the following segment fills it in.
                prev = next;
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    });
}

TEST(Golden, PatBltWhitenessAndDstInvert) {
    golden("patblt", 64, 32, 2, [](HDC dc) {
        // Four grey bands, then a white square and an inverted band across them.
        const int greys[4] = {0, 128, 192, 255};
        for (int i = 0; i < 4; ++i) {
            HBRUSH b = CreateSolidBrush(RGB(greys[i], greys[i], greys[i]));
            RECT r{i * 16, 0, i * 16 + 16, 32};
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        // Covers x 4 to 15 and y 4 to 11, since PatBlt takes a width and height rather than a
        // right and bottom edge.
        PatBlt(dc, 4, 4, 12, 8, WHITENESS);
        PatBlt(dc, 0, 18, 64, 8, DSTINVERT);
    });
}

// Takes a picture through two depth changes, 1 bit to 2 bits and 2 bits to 32, with the last copy
// going through a window DC instead of a memory DC.
TEST(Golden, MonochromePageThroughTwoBitToScreen) {
    // A 1-bit page picture (set bits white): a frame, a diagonal and a checker patch.
    const int w = 48, h = 32, stride = 6;
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * h, 0xFF);
    // The leftmost pixel is the top bit of its byte. For x = 10 this clears 0x20 in the row's
    // second byte, turning that pixel black.
    auto clear = [&](int x, int y) { bits[static_cast<size_t>(y) * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8))); };
    for (int x = 0; x < w; ++x) clear(x, 0), clear(x, h - 1);
    for (int y = 0; y < h; ++y) clear(0, y), clear(w - 1, y);
    for (int i = 2; i < 30; ++i) clear(i, i);
    for (int y = 6; y < 20; ++y)
        for (int x = 26; x < 42; ++x)
            if ((x + y) % 2) clear(x, y);
    // The rows fit CreateBitmap's 16-bit alignment without padding: 48 pixels are 6 bytes.
    HBITMAP mono = CreateBitmap(w, h, 1, 1, bits.data());
    MemDc canvas(w, h, 2);
    HDC mem = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(mem, mono);
    BitBlt(canvas.dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, so it is swapped out first.
    SelectObject(mem, old);
    DeleteObject(mono);
    DeleteDC(mem);
    ce::gdi::Surface screen(w, h, 32, 4);
    // The window DC draws into screen through a pointer, so screen has to outlive it. The one
    // rectangle covers the full surface, so nothing is clipped away.
    HDC win = ce::gdi::openWindowDC(nullptr, ce::gdi::DrawTarget{&screen, {0, 0}, {RECT{0, 0, w, h}}, nullptr});
    BitBlt(win, 0, 0, w, h, canvas.dc, 0, 0, SRCCOPY);
    ce::gdi::closeWindowDC(win);
    // Calls checkGolden directly because the result lies in a plain Surface, not in the bitmap
    // that golden() sets up.
    checkGolden("mono_2bit_screen", screen);
}

// The frame is drawn by XOR, so the second call on the right-hand rectangle undoes the first and
// that half should end up plain white. The left half keeps two nested frames.
TEST(Golden, FocusRectangleOnceAndTwice) {
    golden("focusrect", 60, 24, 2, [](HDC dc) {
        RECT once{2, 2, 28, 22}, twice{32, 2, 58, 22};
        DrawFocusRect(dc, &once);
        DrawFocusRect(dc, &twice);
        DrawFocusRect(dc, &twice);
        RECT inner{5, 5, 25, 19};
        DrawFocusRect(dc, &inner);
    });
}

TEST(Golden, DefaultFontText) {
    golden("text_default", 200, 34, 2, [](HDC dc) {
        SetBkMode(dc, TRANSPARENT);
        // The count is in UTF-16 units and must match the literal, here 21, because ExtTextOutW
        // does not look for a terminator. No font is selected, so the DC's own default is used.
        ExtTextOutW(dc, 2, 2, 0, nullptr, u"Zorpa! Today 10:08 AM", 21, nullptr);
        ExtTextOutW(dc, 2, 18, 0, nullptr, u"The quick brown fox 0123", 24, nullptr);
    });
}

TEST(Golden, ArialHeightTwentyText) {
    golden("text_arial20", 240, 46, 2, [](HDC dc) {
        // A positive height asks for a 20-pixel character cell, so the 42-pixel-high rectangle
        // below has room for two lines.
        HFONT f = CreateFontW(20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ old = SelectObject(dc, f);
        RECT r{2, 2, 238, 44};
        // A length of -1 means the text is zero-terminated. With no DT_SINGLELINE flag, the
        // carriage return starts a second line.
        DrawTextW(dc, u"Buy milk\rCall Anna at 5 pm", -1, &r, 0);
        SelectObject(dc, old);
        DeleteObject(f);
    });
}
