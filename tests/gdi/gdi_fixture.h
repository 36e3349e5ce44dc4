// Small helpers for pixel tests: memory DCs on fresh bitmaps and pictures of their pixels as text.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "gdi/window_dc.h"
#include "windows.h"

namespace gditest {

// A memory DC holding a new w x h bitmap of `bpp` bits per pixel, all zero (black).
struct MemDc {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    MemDc(int w, int h, int bpp) {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateBitmap(w, h, 1, bpp, nullptr);
        old = SelectObject(dc, bmp);
    }
    ~MemDc() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    MemDc(const MemDc&) = delete;
    MemDc& operator=(const MemDc&) = delete;
};

// One character per pixel: '#' black, '.' white, 'd' dark grey, 'l' light grey, 'x' anything else.
inline char pixelChar(COLORREF c) {
    switch (c) {
    case RGB(0, 0, 0): return '#';
    case RGB(255, 255, 255): return '.';
    case RGB(128, 128, 128): return 'd';
    case RGB(192, 192, 192): return 'l';
    default: return 'x';
    }
}

inline std::string picture(HDC dc, int w, int h) {
    std::string s;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) s.push_back(pixelChar(GetPixel(dc, x, y)));
        s.push_back('\n');
    }
    return s;
}

inline void fillWhite(HDC dc, int w, int h) { PatBlt(dc, 0, 0, w, h, WHITENESS); }

}  // namespace gditest
