// The SDL host as the X display shows it: every rectangle the device presents reaches the window's pixels,
// scaled, and a pointer press, move and release come back as stylus input that wakes the device.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "host/host.h"

// Last: Xlib's macros (None, True, Bool) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using ce::host::InputEvent;

constexpr int kWidth = 40, kHeight = 30, kScale = 2;

struct XConnection {
    Display* display = XOpenDisplay(nullptr);
    ~XConnection() {
        if (display) XCloseDisplay(display);
    }
};

class SdlHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !x_.display) GTEST_SKIP() << "no display (the test script runs one under Xvfb)";
        ce::host::WindowOptions options;
        options.scale = kScale;
        host_ = ce::host::createHost("sdl", kWidth, kHeight, options);
        ASSERT_TRUE(host_);
        ASSERT_STREQ(host_->name(), "sdl");
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) set(x, y, static_cast<uint32_t>((x * 6) << 16 | (y * 8) << 8 | ((x + y) & 1) * 255));
        host_->present(screen_, RECT{0, 0, kWidth, kHeight});
        for (int i = 0; i < 500 && !(window_ = findWindow()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(window_) << "no window of the device's size on the display";
        // Out of the way of other tests' device windows, which open in the middle of the display.
        XMoveWindow(x_.display, *window_, 0, 0);
        XRaiseWindow(x_.display, *window_);
        XSync(x_.display, False);
    }

    void set(int x, int y, uint32_t rgb) { std::memcpy(screen_.row(y) + x * 4, &rgb, 4); }
    uint32_t at(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, screen_.row(y) + x * 4, 4);
        return v & 0xFFFFFF;
    }

    // Other tests share the display and may show device windows of the same size: only ours counts.
    bool ownedByThisProcess(Window w) {
        const Atom pidAtom = XInternAtom(x_.display, "_NET_WM_PID", True);
        if (pidAtom == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool ours = false;
        if (XGetWindowProperty(x_.display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                Success &&
            data && format == 32 && items == 1)
            ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == ::getpid();
        if (data) XFree(data);
        return ours;
    }

    // The shown window of the device's size, scaled.
    std::optional<Window> findWindow() {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (!XQueryTree(x_.display, DefaultRootWindow(x_.display), &root, &parent, &children, &count)) return found;
        for (unsigned i = count; i-- > 0 && !found;) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(x_.display, children[i], &a) && a.map_state == IsViewable && a.width == kWidth * kScale &&
                a.height == kHeight * kScale && ownedByThisProcess(children[i]))
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }

    // Device pixels whose window pixels differ from the screen, once the display has settled (at most 2 s).
    int mismatches() {
        int bad = 0;
        for (int attempt = 0; attempt < 200; ++attempt) {
            XImage* image = XGetImage(x_.display, *window_, 0, 0, kWidth * kScale, kHeight * kScale, AllPlanes, ZPixmap);
            if (!image) return -1;
            bad = 0;
            for (int y = 0; y < kHeight * kScale; ++y)
                for (int x = 0; x < kWidth * kScale; ++x)
                    bad += (XGetPixel(image, x, y) & 0xFFFFFF) != at(x / kScale, y / kScale);
            XDestroyImage(image);
            if (bad == 0) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return bad;
    }

    // The input the host delivers within 2 s of its wake-up.
    std::vector<InputEvent> input(size_t count) {
        std::vector<InputEvent> got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{host_->wakeFd(), POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) host_->takeInput(got);
        }
        return got;
    }

    XConnection x_;
    std::unique_ptr<ce::host::Host> host_;
    ce::gdi::Surface screen_{kWidth, kHeight, 32, 4};
    std::optional<Window> window_;
};

TEST_F(SdlHostTest, EveryPresentedRectangleReachesTheWindowScaled) {
    EXPECT_EQ(mismatches(), 0) << "the first full frame";
    struct Case {
        const char* what;
        RECT dirty;
    };
    const Case cases[] = {
        {"one pixel at the bottom right corner", {kWidth - 1, kHeight - 1, kWidth, kHeight}},
        {"one pixel at the top left corner", {0, 0, 1, 1}},
        {"a small rectangle inside", {7, 5, 10, 7}},
        {"a rectangle reaching past the screen", {30, 20, kWidth + 50, kHeight + 9}},
        {"a rectangle starting left of and above it", {-5, -3, 4, 2}},
    };
    uint32_t colour = 0x102030;
    for (const auto& c : cases) {
        for (int y = std::max<LONG>(0, c.dirty.top); y < std::min<LONG>(kHeight, c.dirty.bottom); ++y)
            for (int x = std::max<LONG>(0, c.dirty.left); x < std::min<LONG>(kWidth, c.dirty.right); ++x) set(x, y, colour);
        colour += 0x203040;
        host_->present(screen_, c.dirty);
        EXPECT_EQ(mismatches(), 0) << c.what;
    }
    // Several presents before the host gets to them are all shown.
    set(1, 1, 0xFF0000);
    host_->present(screen_, RECT{1, 1, 2, 2});
    set(38, 28, 0x00FF00);
    host_->present(screen_, RECT{38, 28, 39, 29});
    EXPECT_EQ(mismatches(), 0) << "two presents in a row";
    // Nothing presented: an empty rectangle changes nothing and does not fail.
    host_->present(screen_, RECT{5, 5, 5, 9});
    EXPECT_EQ(mismatches(), 0);
}

TEST_F(SdlHostTest, AWindowMadeLargerThanAskedStillShowsTheScreen) {
    // As a tiling window manager would: the window gets more pixels than the scaled screen has.
    XResizeWindow(x_.display, *window_, kWidth * kScale * 3, kHeight * kScale * 2 + 7);
    XSync(x_.display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    set(kWidth - 1, kHeight - 1, 0xABCDEF);
    host_->present(screen_, RECT{0, 0, kWidth, kHeight});
    EXPECT_EQ(mismatches(), 0);
}

TEST_F(SdlHostTest, PointerPressMoveAndReleaseWakeTheDeviceAsStylusInput) {
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(x_.display, *window_, DefaultRootWindow(x_.display), 0, 0, &wx, &wy, &child);
    // From outside the window: the press that brings the pointer (and the focus) in is a tap too.
    XTestFakeMotionEvent(x_.display, -1, wx + 2 * kWidth * kScale, wy, CurrentTime);
    XSync(x_.display, False);
    XTestFakeMotionEvent(x_.display, -1, wx + 11 * kScale, wy + 7 * kScale, CurrentTime);
    XTestFakeButtonEvent(x_.display, 1, True, CurrentTime);
    XTestFakeMotionEvent(x_.display, -1, wx + 14 * kScale + 1, wy + 9 * kScale, CurrentTime);
    XTestFakeButtonEvent(x_.display, 1, False, CurrentTime);
    XSync(x_.display, False);
    auto got = input(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, InputEvent::Kind::StylusDown);
    EXPECT_EQ(got[0].x, 11);
    EXPECT_EQ(got[0].y, 7);
    EXPECT_EQ(got[1].kind, InputEvent::Kind::StylusMove);
    EXPECT_EQ(got[1].x, 14);
    EXPECT_EQ(got[1].y, 9);
    EXPECT_EQ(got[2].kind, InputEvent::Kind::StylusUp);
    // A move with the button up is no stylus input.
    XTestFakeMotionEvent(x_.display, -1, wx + 20 * kScale, wy + 20 * kScale, CurrentTime);
    XSync(x_.display, False);
    EXPECT_TRUE(input(1).empty());
}

}  // namespace
