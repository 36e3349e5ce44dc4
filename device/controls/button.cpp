// The BUTTON control: push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>
#include <memory>
#include <string>

#include "classes.h"
#include "commctrl_util.h"
#include "windows.h"

namespace ce::controls {
namespace {

constexpr int kBoxSize = 12;   // check box square and radio circle
constexpr int kBoxGap = 4;     // between the box and the text

struct Button {
    HWND hwnd = nullptr;
    UINT check = BST_UNCHECKED;
    bool pushed = false;       // drawn pressed
    bool focused = false;
    bool tracking = false;     // the stylus went down on the button and has not come up
    bool spaceDown = false;    // Space went down while focused
    HFONT font = nullptr;
    HANDLE image = nullptr;    // BS_ICON / BS_BITMAP picture (BM_SETIMAGE)
    UINT imageType = IMAGE_BITMAP;

    DWORD style() const { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
    DWORD type() const { return style() & BS_TYPEMASK; }
};

Button* buttonOf(HWND hwnd) { return reinterpret_cast<Button*>(GetWindowLongPtrW(hwnd, 0)); }

bool isCheckType(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool isRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool isPushType(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW; }

std::u16string windowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::u16string s(static_cast<size_t>(std::max(0, n)) + 1, u'\0');
    int got = GetWindowTextW(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(0, got)));
    return s;
}

void notify(Button& b, WORD code) {
    if (HWND parent = GetParent(b.hwnd))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b.hwnd), code), reinterpret_cast<LPARAM>(b.hwnd));
}

void redraw(Button& b) { InvalidateRect(b.hwnd, nullptr, FALSE); }

// Check boxes, radio buttons and group boxes show their parent through them: a new text or look needs
// the parent's background drawn again first.
void redrawWithBackground(Button& b) {
    DWORD t = b.type();
    HWND parent = GetParent(b.hwnd);
    if (parent && !isPushType(t) && !(b.style() & BS_PUSHLIKE)) {
        RECT r{};
        GetWindowRect(b.hwnd, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        InvalidateRect(parent, &r, TRUE);
    }
    InvalidateRect(b.hwnd, nullptr, TRUE);
}

// ----- painting -----

UINT textFormat(DWORD style, bool push) {
    UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    DWORD h = style & BS_CENTER;
    if (h == BS_LEFT) f |= DT_LEFT;
    else if (h == BS_RIGHT) f |= DT_RIGHT;
    else if (h == BS_CENTER || (h == 0 && push)) f |= DT_CENTER;
    DWORD v = style & BS_VCENTER;
    if (!(style & BS_MULTILINE)) {
        if (v == BS_TOP) f |= DT_TOP;
        else if (v == BS_BOTTOM) f |= DT_BOTTOM;
        else f |= DT_VCENTER;
    }
    return f;
}

// Draws the text (or picture) into `r`; returns the rectangle the text took, for the focus frame.
RECT drawLabel(Button& b, HDC dc, RECT r, UINT format, bool enabled) {
    RECT used = r;
    if (b.image && (b.style() & (BS_ICON | BS_BITMAP))) {
        int w = 0, h = 0;
        if (b.imageType == IMAGE_BITMAP) {
            BITMAP bm{};
            if (GetObjectW(b.image, sizeof bm, &bm)) w = bm.bmWidth, h = bm.bmHeight;
        } else {
            w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
        }
        int x = r.left + ((r.right - r.left) - w) / 2, y = r.top + ((r.bottom - r.top) - h) / 2;
        if (b.imageType == IMAGE_BITMAP) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, b.image);
            BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        } else {
            DrawIcon(dc, x, y, static_cast<HICON>(b.image));
        }
        return RECT{x, y, x + w, y + h};
    }
    std::u16string text = windowText(b.hwnd);
    if (text.empty()) return RECT{r.left, r.top, r.left, r.top};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    // Where the text landed, for the focus frame.
    RECT calc = r;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
    int w = calc.right - calc.left, h = calc.bottom - calc.top;
    used.left = (format & DT_CENTER) ? r.left + ((r.right - r.left) - w) / 2 : (format & DT_RIGHT) ? r.right - w : r.left;
    used.top = (format & DT_VCENTER) ? r.top + ((r.bottom - r.top) - h) / 2 : (format & DT_BOTTOM) ? r.bottom - h : r.top;
    used.right = used.left + w;
    used.bottom = used.top + h;
    return used;
}

void paintPush(Button& b, HDC dc, RECT r, bool enabled) {
    bool def = b.type() == BS_DEFPUSHBUTTON;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (def) {
        // The default button wears a heavier black frame.
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    if (b.pushed) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        DrawEdge(dc, &inner, BDR_SUNKENINNER, BF_RECT);
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    }
    RECT label = r;
    InflateRect(&label, -3, -2);
    if (b.pushed) OffsetRect(&label, 1, 1);
    drawLabel(b, dc, label, textFormat(b.style(), true), enabled);
    if (b.focused) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        if (f.right > f.left && f.bottom > f.top) DrawFocusRect(dc, &f);
    }
}

void paintBox(Button& b, HDC dc, RECT r, bool enabled, bool radio) {
    DWORD style = b.style();
    bool leftText = style & BS_LEFTTEXT;
    int top = r.top + ((r.bottom - r.top) - kBoxSize) / 2;
    if (style & BS_MULTILINE) top = std::max(top, static_cast<int>(r.top));
    int left = leftText ? r.right - kBoxSize : r.left;
    RECT box{left, top, left + kBoxSize, top + kBoxSize};
    HBRUSH frame = static_cast<HBRUSH>(GetStockObject(enabled ? BLACK_BRUSH : GRAY_BRUSH));
    HBRUSH fill = b.pushed ? GetSysColorBrush(COLOR_BTNFACE) : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    COLORREF mark = enabled ? RGB(0, 0, 0) : RGB(128, 128, 128);
    if (radio) {
        HPEN pen = CreatePen(PS_SOLID, 1, mark);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (b.check) {
            HBRUSH dot = CreateSolidBrush(mark);
            SelectObject(dc, dot);
            Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
            SelectObject(dc, fill);
            DeleteObject(dot);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        FillRect(dc, &box, fill);
        FrameRect(dc, &box, frame);
        if (b.check == BST_INDETERMINATE) {
            RECT in = box;
            InflateRect(&in, -3, -3);
            FillRect(dc, &in, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        } else if (b.check) {
            // A tick two pixels thick: down from the left, then up to the right.
            HPEN pen = CreatePen(PS_SOLID, 1, mark);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            for (int d = 0; d < 2; ++d) {
                MoveToEx(dc, box.left + 2, box.top + 5 + d, nullptr);
                LineTo(dc, box.left + 4, box.top + 7 + d);
                LineTo(dc, box.left + 10, box.top + 1 + d);
            }
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }
    RECT label = r;
    if (leftText) label.right = box.left - kBoxGap;
    else label.left = box.right + kBoxGap;
    UINT format = textFormat(style, false);
    if (leftText && !(style & BS_CENTER)) format = (format & ~DT_CENTER) | DT_RIGHT;
    RECT used = drawLabel(b, dc, label, format, enabled);
    if (b.focused && used.right > used.left) {
        InflateRect(&used, 1, 1);
        IntersectRect(&used, &used, &r);
        DrawFocusRect(dc, &used);
    }
}

void paintGroup(Button& b, HDC dc, RECT r, bool enabled) {
    std::u16string text = windowText(b.hwnd);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    int lineY = r.top + std::max<LONG>(tm.tmHeight, 2) / 2;
    RECT label{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
    RECT used{label.left, label.top, label.left, label.top};
    if (!text.empty()) {
        RECT calc = label;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
        used = RECT{label.left - 2, label.top, std::min(calc.right, label.right) + 2, label.bottom};
    }
    // The frame runs behind the text, so the text is cut out of it; the inside is left alone (transparent).
    int saved = SaveDC(dc);
    if (used.right > used.left) ExcludeClipRect(dc, used.left, used.top, used.right, used.bottom);
    RECT frame{r.left, lineY, r.right, r.bottom};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    RestoreDC(dc, saved);
    if (!text.empty()) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_LEFT);
    }
}

void paint(Button& b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(b.hwnd, &ps);
    if (!dc) return;
    int saved = SaveDC(dc);
    if (b.font) SelectObject(dc, b.font);
    RECT r{};
    GetClientRect(b.hwnd, &r);
    bool enabled = IsWindowEnabled(b.hwnd);
    DWORD t = b.type();
    if (isPushType(t)) {
        paintPush(b, dc, r, enabled);
    } else {
        // Check boxes, radio buttons and group boxes sit on their parent's background.
        HWND parent = GetParent(b.hwnd);
        auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                                     reinterpret_cast<LPARAM>(b.hwnd)))
                            : nullptr;
        if (t == BS_GROUPBOX) {
            paintGroup(b, dc, r, enabled);
        } else {
            if (brush) FillRect(dc, &r, brush);
            if (b.style() & BS_PUSHLIKE) paintPush(b, dc, r, enabled);
            else paintBox(b, dc, r, enabled, isRadioType(t));
        }
    }
    RestoreDC(dc, saved);
    EndPaint(b.hwnd, &ps);
}

// ----- state -----

void setPushed(Button& b, bool on) {
    if (b.pushed == on) return;
    b.pushed = on;
    redraw(b);
}

void setCheck(Button& b, WPARAM value) {
    DWORD t = b.type();
    if (!isCheckType(t) && !isRadioType(t)) return;
    UINT v = static_cast<UINT>(value);
    bool threeState = t == BS_3STATE || t == BS_AUTO3STATE;
    if (v > BST_INDETERMINATE) v = BST_CHECKED;
    if (v == BST_INDETERMINATE && !threeState) v = BST_CHECKED;
    if (b.check == v) return;
    b.check = v;
    redraw(b);
}

bool reportsRadio(HWND w) { return SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON; }
bool startsGroup(HWND w) { return GetWindowLongW(w, GWL_STYLE) & WS_GROUP; }

// An automatic radio button checks itself and clears the other radio buttons of its group: the siblings
// from the nearest WS_GROUP at or before it up to the next WS_GROUP.
void checkInGroup(Button& b) {
    HWND self = b.hwnd;
    SendMessageW(self, BM_SETCHECK, BST_CHECKED, 0);
    if (!GetParent(self)) return;
    HWND first = self;
    while (!startsGroup(first)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != first && startsGroup(w)) break;
        if (w != self && reportsRadio(w)) SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a completed tap or Space does: automatic types change state before the parent hears of it.
void click(Button& b) {
    switch (b.type()) {
    case BS_AUTOCHECKBOX: setCheck(b, b.check ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTO3STATE: setCheck(b, (b.check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: checkInGroup(b); break;
    default: break;
    }
    notify(b, BN_CLICKED);
}

bool inside(HWND hwnd, LPARAM lParam) {
    RECT r{};
    GetClientRect(hwnd, &r);
    POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    return PtInRect(&r, pt);
}

void stylusDown(Button& b) {
    HWND hwnd = b.hwnd;
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || buttonOf(hwnd) != &b) return;
    }
    b.tracking = true;
    SetCapture(hwnd);
    setPushed(b, true);
}

void stylusUp(Button& b, LPARAM lParam) {
    if (!b.tracking) return;
    b.tracking = false;
    setPushed(b, false);
    if (GetCapture() == b.hwnd) ReleaseCapture();
    if (inside(b.hwnd, lParam)) click(b);
}

LRESULT dialogCode(const Button& b) {
    switch (b.type()) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Button* bp = buttonOf(hwnd);
    if (msg == WM_NCCREATE) {
        auto b = std::make_unique<Button>();
        b->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(b.release()));
        // A group box only frames the controls inside it: it must not hide them nor the parent behind.
        if (const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            cs && (static_cast<DWORD>(cs->style) & BS_TYPEMASK) == BS_GROUPBOX)
            SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (!bp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    Button& b = *bp;
    bool group = b.type() == BS_GROUPBOX;
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, 0, 0);
        delete bp;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
        // A group box lets taps through to what lies inside it.
        if (group) return HTTRANSPARENT;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        paint(b);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT draws everything a button shows
    case WM_GETDLGCODE:
        return dialogCode(b);
    case WM_SETFONT:
        b.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) redrawWithBackground(b);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(b.font);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
        redrawWithBackground(b);
        return r;
    }
    case WM_ENABLE:
        if (!wParam) {
            b.spaceDown = false;
            if (b.tracking && GetCapture() == hwnd) ReleaseCapture();
            b.tracking = false;
            b.pushed = false;
        }
        redrawWithBackground(b);
        return 0;
    case WM_SETFOCUS:
        b.focused = true;
        redrawWithBackground(b);
        if (b.style() & BS_NOTIFY) notify(b, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b.focused = false;
        if (b.spaceDown) {
            b.spaceDown = false;
            b.pushed = false;
        }
        redrawWithBackground(b);
        if (b.style() & BS_NOTIFY) notify(b, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!group) stylusDown(b);
        return 0;
    case WM_MOUSEMOVE:
        if (b.tracking) setPushed(b, inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP:
        stylusUp(b, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        if (b.tracking) {
            b.tracking = false;
            setPushed(b, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !group && !b.spaceDown && !b.tracking) {
            b.spaceDown = true;
            setPushed(b, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && b.spaceDown) {
            b.spaceDown = false;
            bool was = b.pushed;
            setPushed(b, false);
            if (was) click(b);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case BM_GETCHECK:
        return b.check;
    case BM_SETCHECK:
        setCheck(b, wParam);
        return 0;
    case BM_GETSTATE:
        return b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        setPushed(b, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG st = GetWindowLongW(hwnd, GWL_STYLE);
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((static_cast<DWORD>(st) & 0xFFFF0000u) | (wParam & 0xFFFFu)));
        if (LOWORD(lParam)) redrawWithBackground(b);
        return 0;
    }
    case BM_CLICK:
        if (!group && IsWindowEnabled(hwnd)) click(b);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = b.image;
        b.image = reinterpret_cast<HANDLE>(lParam);
        b.imageType = static_cast<UINT>(wParam);
        redraw(b);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return wParam == b.imageType ? reinterpret_cast<LRESULT>(b.image) : 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void registerButtonClass() {
    registerControlClass(u"BUTTON", buttonProc, CS_GLOBALCLASS | CS_DBLCLKS);
}

}  // namespace ce::controls
