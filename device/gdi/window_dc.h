// The seam between the window manager and graphics: device contexts on windows and the screen.
#pragma once
#include <functional>
#include <vector>

#include "surface.h"
#include "wingdi.h"

namespace ce::gdi {

// Where a window's device context draws. The window manager builds it; graphics only draws through it.
struct DrawTarget {
    Surface* surface = nullptr;     // the top-level window's backing store (32 bits per pixel)
    POINT origin{0, 0};             // surface position of the DC's (0, 0)
    std::vector<RECT> clip;         // visible parts, in surface coordinates; empty means nothing is visible
    std::function<void(const RECT&)> touched;  // told of every surface rectangle drawing changed
};

// Opens a device context that draws into `target`; owner is the window (or null for the screen).
HDC openWindowDC(HWND owner, DrawTarget target);
// Replaces the target of an open window DC (the window moved or was resized while the DC is held).
void retargetWindowDC(HDC dc, DrawTarget target);
// Closes a DC opened with openWindowDC; false when dc is not such a DC.
bool closeWindowDC(HDC dc);
// The window a window DC belongs to, or null.
HWND windowOfDC(HDC dc);

// The device's default font for DCs without one, and the dialog font (8-point sans serif, base units 6 x 13).
HFONT defaultFont();
// Count of live GDI objects and DCs (for leak checks).
size_t liveObjectCount();

// Direct drawing helpers the window manager and controls use for non-client parts.
void fillSurfaceRect(Surface& s, const RECT& r, uint32_t rgb, const std::vector<RECT>* clip = nullptr);

}  // namespace ce::gdi
