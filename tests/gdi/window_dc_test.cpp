// Window DCs: drawing lands at the target's origin, inside its clip, and reports what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gdi/window_dc.h"
#include "gdi_fixture.h"

using namespace gditest;
using ce::gdi::DrawTarget;
using ce::gdi::Surface;

namespace {

// Opens a window DC on a 20 by 12 surface in memory for each test and collects the changed
// rectangles it reports. Tests that need another origin or clip retarget the same DC.
struct WindowFixture : ::testing::Test {
    Surface surface{20, 12, 32, 4};
    std::vector<RECT> touched;
    // No window is created for this handle; it is only compared with what windowOfDC returns.
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5000));
    HDC dc = nullptr;

    DrawTarget target(POINT origin, std::vector<RECT> clip) {
        DrawTarget t;
        t.surface = &surface;
        t.origin = origin;
        t.clip = std::move(clip);
        // The callback holds a pointer to the fixture, so the DC must not outlive it; TearDown
        // closes the DC first.
        t.touched = [this](const RECT& r) { touched.push_back(r); };
        return t;
    }
    // The clip is in surface coordinates, not relative to the origin. With the origin at (10, 4),
    // the DC can reach x and y from -2 to 5.
    void SetUp() override { dc = ce::gdi::openWindowDC(owner, target({10, 4}, {RECT{8, 2, 16, 10}})); }
    void TearDown() override {
        if (dc) ce::gdi::closeWindowDC(dc);
    }
    std::string surfacePicture() {
        std::string s;
        for (int y = 0; y < surface.height; ++y) {
            // Any colour other than pure white becomes '#', and the line breaks are separate
            // characters, so counting '.' counts white pixels.
            for (int x = 0; x < surface.width; ++x) s.push_back(surface.rgbAt(x, y) == 0xFFFFFF ? '.' : '#');
            s.push_back('\n');
        }
        return s;
    }
};

}  // namespace

TEST_F(WindowFixture, DrawingIsOffsetClippedAndReportedOncePerCall) {
    // Shifted by the origin, this covers the whole clip, so the one report must be the clip itself
    // and not the larger rectangle asked for.
    EXPECT_TRUE(PatBlt(dc, -5, -5, 100, 100, WHITENESS));
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0].left, 8);
    EXPECT_EQ(touched[0].top, 2);
    EXPECT_EQ(touched[0].right, 16);
    EXPECT_EQ(touched[0].bottom, 10);
    touched.clear();
    // Polyline leaves out its last point: x 0 to 2 are drawn, which is 10 to 12 on the surface.
    // The reported right edge is therefore 13, and pixel 13 keeps its white.
    POINT pts[2] = {{0, 0}, {3, 0}};
    Polyline(dc, pts, 2);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0].left, 10);
    EXPECT_EQ(touched[0].top, 4);
    EXPECT_EQ(touched[0].right, 13);
    EXPECT_EQ(touched[0].bottom, 5);
    EXPECT_EQ(surface.rgbAt(10, 4), 0u);
    EXPECT_EQ(surface.rgbAt(13, 4), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    // x 7 lies at 17 on the surface, beyond the clip's right edge at 16.
    EXPECT_EQ(GetPixel(dc, 7, 0), CLR_INVALID) << "outside the visible part";
    touched.clear();
    PatBlt(dc, 50, 50, 3, 3, BLACKNESS);
    EXPECT_TRUE(touched.empty()) << "nothing visible changed";
}

TEST_F(WindowFixture, EmptyClipDrawsNothing) {
    // An empty list means that nothing is visible, not that there is no clipping. The surface
    // holds no white at the start, so a single '.' would reveal drawing.
    ce::gdi::retargetWindowDC(dc, target({0, 0}, {}));
    PatBlt(dc, 0, 0, 20, 12, WHITENESS);
    EXPECT_EQ(surfacePicture().find('.'), std::string::npos);
    EXPECT_TRUE(touched.empty());
}

TEST_F(WindowFixture, SeveralClipRectangles) {
    // The second rectangle reaches past the surface, and only its 2 by 2 corner at (18, 10)
    // counts. The single report spans both parts and ends at the surface's edge, 20 by 12.
    ce::gdi::retargetWindowDC(dc, target({0, 0}, {RECT{0, 0, 2, 2}, RECT{18, 10, 25, 15}}));
    PatBlt(dc, 0, 0, 20, 12, WHITENESS);
    const std::string pic = surfacePicture();
    EXPECT_EQ(std::count(pic.begin(), pic.end(), '.'), 4 + 4);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0].right, 20);
    EXPECT_EQ(touched[0].bottom, 12);
}

TEST_F(WindowFixture, OverlappingClipRectanglesInvertOnce) {
    // The third rectangle repeats the first. Inverting once per rectangle would turn the first
    // one's 12 unshared pixels back to black and leave 16 white instead of 28.
    ce::gdi::retargetWindowDC(dc, target({0, 0}, {RECT{0, 0, 4, 4}, RECT{2, 2, 6, 6}, RECT{0, 0, 4, 4}}));
    PatBlt(dc, 0, 0, 20, 12, DSTINVERT);
    const std::string pic = surfacePicture();
    EXPECT_EQ(std::count(pic.begin(), pic.end(), '.'), 16 + 16 - 4);
    EXPECT_EQ(surface.rgbAt(3, 3), 0xFFFFFFu);
}

TEST_F(WindowFixture, WindowDcRules) {
    EXPECT_EQ(ce::gdi::windowOfDC(dc), owner);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    // A window DC ends through closeWindowDC; DeleteDC refuses it and leaves it usable for the
    // checks that follow.
    EXPECT_FALSE(DeleteDC(dc));
    HBITMAP bmp = CreateCompatibleBitmap(dc, 3, 3);
    BITMAP bm{};
    GetObjectW(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(SelectObject(dc, bmp), nullptr) << "bitmaps go into memory DCs only";
    HDC mem = CreateCompatibleDC(dc);
    ASSERT_NE(mem, nullptr);
    DeleteDC(mem);
    DeleteObject(bmp);
    EXPECT_TRUE(ce::gdi::closeWindowDC(dc));
    // After the first close the handle is dead: a second close fails, it has no owner, and drawing
    // through it fails.
    EXPECT_FALSE(ce::gdi::closeWindowDC(dc));
    EXPECT_EQ(ce::gdi::windowOfDC(dc), nullptr);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, WHITENESS));
    // Keeps TearDown from closing the DC again.
    dc = nullptr;
}

TEST_F(WindowFixture, CopyFromTwoBitBitmapToWindow) {
    MemDc pic(4, 2, 2);
    SetPixel(pic.dc, 0, 0, RGB(255, 255, 255));
    SetPixel(pic.dc, 1, 0, RGB(192, 192, 192));
    // The four columns land at x 10 to 13 on the surface, inside the clip. Pixels of the bitmap
    // that were not set are black.
    BitBlt(dc, 0, 0, 4, 2, pic.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(surface.rgbAt(10, 4), 0xFFFFFFu);
    EXPECT_EQ(surface.rgbAt(11, 4), 0xC0C0C0u);
    EXPECT_EQ(surface.rgbAt(12, 4), 0u);
    // and back from the window into a bitmap
    MemDc back(4, 2, 2);
    BitBlt(back.dc, 0, 0, 4, 2, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(picture(back.dc, 4, 2), ".l##\n####\n");
}

TEST(WindowDc, LeakFree) {
    const size_t before = ce::gdi::liveObjectCount();
    for (int i = 0; i < 10; ++i) {
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP b = CreateBitmap(8, 8, 1, 2, nullptr);
        HGDIOBJ old = SelectObject(mem, b);
        HPEN p = CreatePen(PS_SOLID, 2, 0);
        HGDIOBJ oldPen = SelectObject(mem, p);
        // Pen and bitmap are taken out of the DC before they are deleted, so that each is really
        // freed. One object lost per turn would show as a difference of ten.
        SelectObject(mem, oldPen);
        DeleteObject(p);
        SelectObject(mem, old);
        DeleteObject(b);
        DeleteDC(mem);
    }
    EXPECT_EQ(ce::gdi::liveObjectCount(), before);
}
