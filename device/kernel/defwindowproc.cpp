// The documented default handling of window messages.
#include <algorithm>
#include <cstring>

#include "state.h"

using namespace ce::kernel;

namespace {

// Tests from the inside out: outside the window, client area, caption with its close box, and
// whatever remains is border.
LRESULT hitTest(Window* w, LPARAM lParam) {
    // The halves are read as signed, so a point left of or above the screen stays negative: 0xFFFB
    // is -5, not 65531.
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    RECT wr = windowRectOnScreen(w);
    if (!PtInRect(&wr, p)) return HTNOWHERE;
    POINT o = clientOriginOnScreen(w);
    RECT c = clientRectInWindow(w);
    RECT client{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
    if (PtInRect(&client, p)) return HTCLIENT;
    if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < wr.top + 1 + kCaptionHeight) {
        if ((w->style & WS_SYSMENU) && p.x >= wr.right - 1 - kCaptionHeight) return HTCLOSE;
        return HTCAPTION;
    }
    return HTBORDER;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = lookup(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE:
        // Any nonzero answer lets the creation go on; zero would refuse the window.
        return TRUE;
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? std::u16string(text) : std::u16string();
        // The text shows only in a caption, so other windows just store it without a repaint.
        if ((w->style & WS_CAPTION) == WS_CAPTION && visibleChain(w)) {
            w->ncDirty = true;
            markScreenDirty(windowRectOnScreen(w));
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || wParam == 0) return 0;
        // wParam counts the terminator too: "Hello" into a buffer of 4 copies 3 characters, adds
        // the zero and returns 3.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(out, w->text.data(), n * sizeof(char16_t));
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        // Without a class brush nothing is drawn, and 0 tells the sender that the background is
        // not erased.
        if (!brush) return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        return 1;
    }
    // The BeginPaint and EndPaint pair validates the update region, as Win32 defines it; a window
    // that left it invalid would keep getting WM_PAINT.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are not part of it, so 0xF062 also counts as 0xF060.
        // The close goes out as WM_CLOSE, which gives the window procedure the chance to refuse or
        // ask first.
        if ((wParam & 0xFFF0) == 0xF060) SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND f = GetFocus();
            // A focus already on this window or on a child inside it is kept; only one elsewhere,
            // or none, is moved here.
            if (!f || (f != hwnd && !IsChild(hwnd, f))) SetFocus(hwnd);
        }
        return 0;
    case WM_NCHITTEST:
        return hitTest(w, lParam);
    case WM_MOUSEACTIVATE:
        // The parent has the first say, as documented; otherwise MA_ACTIVATE.
        if (w->isChild()) {
            LRESULT r = SendMessageW(w->parent->handle, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return 1;
    case WM_SETICON: {
        // The previous icon is read before it is overwritten, because it is the return value.
        HICON old = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
        (wParam == ICON_BIG ? w->bigIcon : w->smallIcon) = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->bigIcon : w->smallIcon);
    case WM_HELP:
        // Help goes up to the parent until someone takes it.
        if (w->isChild()) return SendMessageW(w->parent->handle, WM_HELP, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}
