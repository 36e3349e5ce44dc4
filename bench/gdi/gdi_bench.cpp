// How fast the drawing paths the program leans on are: ink strokes, canvas repaints, caption text.
#include <benchmark/benchmark.h>

#include "gdi/surface.h"
#include "gdi/window_dc.h"
#include "windows.h"

namespace {

struct Bitmap {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    Bitmap(int w, int h, int bpp) {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateBitmap(w, h, 1, bpp, nullptr);
        old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Bitmap() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

// A screen-sized window surface with a window DC on it.
struct Screen {
    ce::gdi::Surface surface{240, 320, 32, 4};
    HDC dc;
    Screen() { dc = ce::gdi::openWindowDC(nullptr, {&surface, {0, 0}, {RECT{0, 0, 240, 320}}, [](const RECT&) {}}); }
    ~Screen() { ce::gdi::closeWindowDC(dc); }
};

void strokeSegments(benchmark::State& state, HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, static_cast<int>(state.range(0)), RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    int i = 0;
    for (auto _ : state) {
        // A typical stylus move between two mouse messages: a few pixels up to a fast 40-pixel flick.
        const int len = 3 + (i % 8) * 5;
        POINT pts[2] = {{20 + i % 100, 30 + (i * 7) % 150}, {20 + i % 100 + len, 30 + (i * 7) % 150 + len / 2}};
        Polyline(dc, pts, 2);
        ++i;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void BM_PolylineSegmentTwoBit(benchmark::State& state) {
    Bitmap canvas(208, 232, 2);
    strokeSegments(state, canvas.dc);
}
BENCHMARK(BM_PolylineSegmentTwoBit)->Arg(0)->Arg(2)->Arg(4);

void BM_PolylineSegmentScreen(benchmark::State& state) {
    Screen screen;
    strokeSegments(state, screen.dc);
}
BENCHMARK(BM_PolylineSegmentScreen)->Arg(0)->Arg(2)->Arg(4);

void BM_FullScreenBlitTwoBitToScreen(benchmark::State& state) {
    Bitmap canvas(240, 320, 2);
    Screen screen;
    for (auto _ : state) BitBlt(screen.dc, 0, 0, 240, 320, canvas.dc, 0, 0, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * 240 * 320);
}
BENCHMARK(BM_FullScreenBlitTwoBitToScreen);

void BM_TextLine(benchmark::State& state) {
    Screen screen;
    SetBkMode(screen.dc, TRANSPARENT);
    const char16_t text[] = u"Acknowledge Reminder ! 10:08 A";  // 30 characters
    for (auto _ : state) ExtTextOutW(screen.dc, 2, 2, 0, nullptr, text, 30, nullptr);
}
BENCHMARK(BM_TextLine);

}  // namespace
