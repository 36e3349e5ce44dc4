/*
 * Checks when windows are asked to erase and paint, and which pixels reach the screen where
 * windows overlap. Tests create recorder windows and pump so that the first painting is over, then
 * draw through a window's device context or change what is visible. Results are read from the
 * message log or from the composed screen. Pumping first matters, since a pending paint would
 * otherwise cover the test's own drawing.
 */
#include "gdi/window_dc.h"
#include "kernel/window.h"
#include "support/message_log.h"
#include "support/device_fixture.h"

using namespace ce::testing;

class Paint : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        clearMessageLog();
        registerRecorder();
    }
    // Takes screen coordinates and reads the composed picture, so the result depends on which
    // window is on top.
    static uint32_t pixel(int x, int y) { return ce::kernel::composedScreen().rgbAt(x, y); }
};

TEST_F(Paint, InvalidateWithEraseSendsEraseBeforePaintAndValidates) {
    HWND w = CreateWindowExW(0, u"Recorder", u"", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    pump();
    clearMessageLog();
    InvalidateRect(w, nullptr, TRUE);
    pump();
    // WM_PAINT is logged first because BeginPaint sends WM_ERASEBKGND while WM_PAINT is still
    // being handled.
    EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    clearMessageLog();
    InvalidateRect(w, nullptr, FALSE);
    pump();
    EXPECT_EQ(messagesOf(w), std::vector<UINT>{WM_PAINT});
    clearMessageLog();
    // Painting has validated the window, so another pump finds nothing to paint.
    pump();
    EXPECT_TRUE(messagesOf(w).empty());
}

TEST_F(Paint, ParentPaintingNeverCoversAChild) {
    HWND top = CreateWindowExW(0, u"Recorder", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, nullptr, nullptr,
                                 nullptr);
    pump();
    HDC dc = GetDC(child);
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(child, dc);
    dc = GetDC(top);
    RECT whole{0, 0, 100, 100};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    ReleaseDC(top, dc);
    // The parent's fill spans the child's area, 10 to 29 each way, yet the child's black stays.
    EXPECT_EQ(pixel(15, 15), 0x000000u);
    EXPECT_EQ(pixel(5, 5), 0xC0C0C0u);
    // Hiding the child uncovers the parent, which repaints there with its class brush.
    ShowWindow(child, SW_HIDE);
    pump();
    EXPECT_EQ(pixel(15, 15), 0xFFFFFFu);
}

TEST_F(Paint, BorderIsDrawnByTheDevice) {
    CreateWindowExW(0, u"Recorder", u"", WS_VISIBLE | WS_BORDER, 5, 5, 30, 30, nullptr, nullptr, nullptr, nullptr);
    pump();
    EXPECT_EQ(pixel(5, 5), 0x000000u);
    // The window starts at 5 and is 30 wide, so its last column is 5 + 30 - 1 = 34.
    EXPECT_EQ(pixel(34, 20), 0x000000u);
    EXPECT_EQ(pixel(6, 6), 0xFFFFFFu);
    EXPECT_EQ(pixel(35, 20), pixel(100, 100));   // the desktop right outside
}

TEST_F(Paint, WindowsAboveHideWindowsBelow) {
    HWND below = CreateWindowExW(0, u"Recorder", u"", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND above = CreateWindowExW(0, u"Recorder", u"", WS_VISIBLE, 25, 25, 50, 50, nullptr, nullptr, nullptr, nullptr);
    pump();
    HDC dc = GetDC(below);
    RECT all{0, 0, 50, 50};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(below, dc);
    EXPECT_EQ(pixel(10, 10), 0x000000u);
    // Both windows cover (30, 30), and the fill of the lower one must not show through.
    EXPECT_EQ(pixel(30, 30), 0xFFFFFFu);
    // Bringing the lower one forward shows its own pixels where the other was.
    SetForegroundWindow(below);
    // No pump runs in between. The black was drawn while covered and kept; a repaint with the
    // class brush would give white.
    EXPECT_EQ(pixel(30, 30), 0x000000u);
    (void)above;
}
