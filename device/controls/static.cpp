// The STATIC control: text labels, icons, bitmaps and plain rectangles on the parent's background.
#include <algorithm>
#include <memory>
#include <string>

#include "classes.h"
#include "commctrl_util.h"
#include "windows.h"

namespace ce::controls {
namespace {

struct Static {
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
    bool ownsBitmap = false;   // loaded from the window text at creation: ours to delete

    DWORD style() const { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
    DWORD type() const { return style() & SS_TYPEMASK; }
};

Static* staticOf(HWND hwnd) { return reinterpret_cast<Static*>(GetWindowLongPtrW(hwnd, 0)); }

std::u16string windowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::u16string s(static_cast<size_t>(std::max(0, n)) + 1, u'\0');
    int got = GetWindowTextW(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(0, got)));
    return s;
}

void notify(Static& s, WORD code) {
    if (HWND parent = GetParent(s.hwnd))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s.hwnd), code), reinterpret_cast<LPARAM>(s.hwnd));
}

// The resource an SS_ICON / SS_BITMAP control names in its text: an ordinal (as a dialog template gives it,
// 0xFFFF followed by the number), "#123", or a name.
LPCWSTR resourceName(LPCWSTR text, WORD& ordinal) {
    if (!text) return nullptr;
    if (IS_INTRESOURCE(text)) return text;
    if (text[0] == 0xFFFF) return MAKEINTRESOURCEW(text[1]);
    if (text[0] == u'#' && text[1]) {
        unsigned v = 0;
        const char16_t* p = text + 1;
        while (*p >= u'0' && *p <= u'9' && v <= 0xFFFF) v = v * 10 + static_cast<unsigned>(*p++ - u'0');
        if (*p == 0 && v <= 0xFFFF) {
            ordinal = static_cast<WORD>(v);
            return MAKEINTRESOURCEW(ordinal);
        }
    }
    return text[0] ? text : nullptr;
}

void invalidateWithBackground(Static& s) {
    // What shows through a transparent label must be drawn again before the new text.
    if (HWND parent = GetParent(s.hwnd)) {
        RECT r{};
        GetWindowRect(s.hwnd, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        InvalidateRect(parent, &r, TRUE);
    }
    InvalidateRect(s.hwnd, nullptr, TRUE);
}

UINT textFormat(DWORD style) {
    UINT f = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: f |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: f |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: f |= DT_LEFT; break;
    case SS_SIMPLE: f |= DT_LEFT | DT_SINGLELINE; break;
    default: f |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
    if (style & SS_CENTERIMAGE) f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    return f;
}

void drawPicture(Static& s, HDC dc, const RECT& r) {
    int w = 0, h = 0;
    if (s.type() == SS_ICON) {
        if (!s.icon) return;
        w = GetSystemMetrics(SM_CXICON);
        h = GetSystemMetrics(SM_CYICON);
    } else {
        BITMAP bm{};
        if (!s.bitmap || !GetObjectW(s.bitmap, sizeof bm, &bm)) return;
        w = bm.bmWidth;
        h = bm.bmHeight;
    }
    int x = r.left, y = r.top;
    if (s.style() & SS_CENTERIMAGE) {
        x += ((r.right - r.left) - w) / 2;
        y += ((r.bottom - r.top) - h) / 2;
    }
    if (s.type() == SS_ICON) {
        DrawIcon(dc, x, y, s.icon);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s.bitmap);
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void paint(Static& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s.hwnd, &ps);
    if (!dc) return;
    int saved = SaveDC(dc);
    if (s.font) SelectObject(dc, s.font);
    RECT r{};
    GetClientRect(s.hwnd, &r);
    DWORD type = s.type();
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); break;
    case SS_GRAYRECT: FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); break;
    case SS_WHITERECT: FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); break;
    case SS_GRAYFRAME: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); break;
    case SS_WHITEFRAME: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); break;
    default: {
        // The parent chooses the background and text colour; without a brush the label is transparent.
        HWND parent = GetParent(s.hwnd);
        auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                                     reinterpret_cast<LPARAM>(s.hwnd)))
                            : nullptr;
        if (brush) FillRect(dc, &r, brush);
        if (type == SS_ICON || type == SS_BITMAP) {
            drawPicture(s, dc, r);
            break;
        }
        std::u16string text = windowText(s.hwnd);
        if (text.empty()) break;
        SetBkMode(dc, TRANSPARENT);
        if (!IsWindowEnabled(s.hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, textFormat(s.style()));
        break;
    }
    }
    RestoreDC(dc, saved);
    EndPaint(s.hwnd, &ps);
}

LRESULT create(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto st = std::make_unique<Static>();
    st->hwnd = hwnd;
    Static& s = *st;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(st.release()));
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (!cs) return DefWindowProcW(hwnd, msg, wParam, lParam);
    DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
    if (type != SS_ICON && type != SS_BITMAP) return DefWindowProcW(hwnd, msg, wParam, lParam);
    WORD ordinal = 0;
    LPCWSTR name = resourceName(cs->lpszName, ordinal);
    if (name) {
        if (type == SS_ICON) {
            s.icon = LoadIconW(cs->hInstance, name);
        } else {
            s.bitmap = LoadBitmapW(cs->hInstance, name);
            s.ownsBitmap = s.bitmap != nullptr;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void destroy(HWND hwnd, Static* s) {
    SetWindowLongPtrW(hwnd, 0, 0);
    if (s->ownsBitmap && s->bitmap) DeleteObject(s->bitmap);
    delete s;
}

LRESULT setImage(Static& s, WPARAM type, LPARAM handle) {
    LRESULT old = 0;
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        old = reinterpret_cast<LRESULT>(s.icon);
        s.icon = reinterpret_cast<HICON>(handle);
    } else if (type == IMAGE_BITMAP) {
        old = reinterpret_cast<LRESULT>(s.bitmap);
        if (s.ownsBitmap && s.bitmap) {
            DeleteObject(s.bitmap);
            old = 0;
        }
        s.bitmap = reinterpret_cast<HBITMAP>(handle);
        s.ownsBitmap = false;
    } else {
        return 0;
    }
    InvalidateRect(s.hwnd, nullptr, TRUE);
    return old;
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) return create(hwnd, msg, wParam, lParam);
    Static* sp = staticOf(hwnd);
    if (!sp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    Static& s = *sp;
    bool notifies = s.style() & SS_NOTIFY;
    switch (msg) {
    case WM_NCDESTROY:
        destroy(hwnd, sp);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
        // A label is part of the background unless it asks to hear taps.
        return notifies ? DefWindowProcW(hwnd, msg, wParam, lParam) : HTTRANSPARENT;
    case WM_PAINT:
        paint(s);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT draws the background the parent asks for
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) invalidateWithBackground(s);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
        invalidateWithBackground(s);
        return r;
    }
    case WM_ENABLE:
        invalidateWithBackground(s);
        if (notifies) notify(s, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_LBUTTONDOWN:
        if (notifies) notify(s, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (notifies) notify(s, STN_DBLCLK);
        return 0;
    case STM_SETICON:
        return setImage(s, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s.icon);
    case STM_SETIMAGE:
        return setImage(s, wParam, lParam);
    case STM_GETIMAGE:
        if (wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) return reinterpret_cast<LRESULT>(s.icon);
        if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(s.bitmap);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void registerStaticClass() {
    registerControlClass(u"STATIC", staticProc, CS_GLOBALCLASS | CS_DBLCLKS);
}

}  // namespace ce::controls
