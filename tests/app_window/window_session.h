// The program's window on a device of a chosen screen width, with helpers to read its layout.
#pragma once
#include "app_alarms/zorpa_session.h"
#include "canvas/canvas.h"
#include "support/data_file.h"

namespace zorpa_test {

// A rectangle as x, y, width, height in the main window's client coordinates.
struct Box {
    int x, y, w, h;
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "{" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << "}";
}

inline Box clientBox(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    ScreenToClient(MainWindow, &p);
    return {p.x, p.y, r.right - r.left, r.bottom - r.top};
}

class WindowSession : public ZorpaSession {
protected:
    virtual int screenWidth() const { return 240; }
    ce::Profile profile() const override {
        ce::Profile p;
        p.screenWidth = screenWidth();
        p.screenHeight = screenWidth() == 240 ? 320 : 240;
        p.osMajor = osMajor();
        return p;
    }
    void SetUp() override {
        currentTool = 0;
        penWidthIndex = 0;
        ZorpaSession::SetUp();
    }
    // The data file on the host.
    std::filesystem::path dataPath() const { return hostPath("Program Files/Zorpa/zorpa.dat"); }
    std::vector<unsigned char> fileBytes() const { return ce::testing::readBytes(dataPath()); }
    int fileHeaderByte(size_t offset) const {
        auto bytes = fileBytes();
        return offset < bytes.size() ? bytes[offset] : -1;
    }
    PageRecord fileRecord(int slot) const { return ce::testing::DataFile::read(dataPath()).slot(slot); }
    // A point of the canvas in screen coordinates.
    static POINT onCanvas(int x, int y) {
        POINT p{x, y};
        ClientToScreen(InkCanvas, &p);
        return p;
    }
    // A stylus stroke through canvas points: down at the first, moves, up at the last. The whole stroke
    // is queued before it is handled, as the stroke loop holds the thread until the pen is lifted.
    static void stroke(std::initializer_list<POINT> points) {
        using Kind = ce::host::InputEvent::Kind;
        bool first = true;
        POINT last{};
        for (POINT p : points) {
            POINT s = onCanvas(p.x, p.y);
            ce::kernel::injectInput({first ? Kind::StylusDown : Kind::StylusMove, static_cast<int>(s.x), static_cast<int>(s.y)});
            first = false;
            last = s;
        }
        ce::kernel::injectInput({Kind::StylusUp, static_cast<int>(last.x), static_cast<int>(last.y)});
        pump();
    }
    static bool picturePixelBlack(int x, int y) { return GetPixel(canvasDC, x, y) == RGB(0, 0, 0); }
    static int blackPixels(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += picturePixelBlack(x, y);
        return n;
    }
};

}  // namespace zorpa_test
