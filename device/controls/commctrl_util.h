// Small helpers the device's controls share: their per-window state, notifications to the parent,
// what they ask of the parent when they paint, and RAII wrappers for the GDI objects they draw with.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "windows.h"

namespace ce::controls {

// The controls keep a pointer to their state in the first window word (cbWndExtra >= sizeof(LONG_PTR)).
constexpr int kStateBytes = static_cast<int>(sizeof(LONG_PTR));

template <class T>
T* stateOf(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}
template <class T>
T* attachState(HWND hwnd, std::unique_ptr<T> state) {
    T* raw = state.release();
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(raw));
    return raw;
}
template <class T>
void destroyState(HWND hwnd) {
    std::unique_ptr<T> owned(stateOf<T>(hwnd));
    SetWindowLongPtrW(hwnd, 0, 0);
}

// The window procedure of a control that keeps its state object in the first window word. `make` builds the
// state from WM_NCCREATE's CREATESTRUCTW (which may be null); a null state refuses the window. The state
// goes with WM_NCDESTROY; every other message goes to its handle().
template <class T, auto make>
LRESULT CALLBACK stateWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        std::unique_ptr<T> state = make(hwnd, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        if (!state) return FALSE;
        attachState(hwnd, std::move(state));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        destroyState<T>(hwnd);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    T* state = stateOf<T>(hwnd);
    return state ? state->handle(msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registers a system-wide control class whose window words hold its state pointer.
void registerControlClass(LPCWSTR name, WNDPROC proc, UINT style, LPCWSTR cursor = IDC_ARROW,
                          HBRUSH background = nullptr);

// WM_COMMAND to the parent: MAKEWPARAM(id, code), lParam the control.
void notifyCommand(HWND control, WORD code);

// The stylus position of a mouse message, in client coordinates (negative left of or above the client).
POINT pointFrom(LPARAM lParam);

// The window text as GetWindowTextW gives it.
std::u16string windowText(HWND hwnd);

// The brush the parent chooses for the control's background with `ctlColorMsg` (WM_CTLCOLORSTATIC,
// WM_CTLCOLOREDIT, ...), which may also set the DC's colours; null when there is no parent or no brush.
HBRUSH brushFromParent(HWND control, HDC hdc, UINT ctlColorMsg);

// Invalidates (and erases) the part of the parent behind a control the parent shows through, so that a
// new text or look is not drawn over the old one.
void invalidateParentBehind(HWND control);

// An icon or a bitmap that a label shows in place of text (STM_SETIMAGE, BM_SETIMAGE).
struct Picture {
    HANDLE handle = nullptr;
    bool icon = false;   // else a bitmap

    // Icons have the system's icon size; a bitmap its own. {0, 0} when a bitmap cannot be read.
    SIZE size() const;
    void draw(HDC hdc, int x, int y) const;
};

// Text in the DC's font and text colour over whatever is behind it.
void drawTransparentText(HDC hdc, std::u16string_view text, RECT& r, UINT format);

// The plain handheld look.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kGrey = RGB(128, 128, 128);

void fillSolid(HDC hdc, const RECT& r, COLORREF colour);
void frameSolid(HDC hdc, const RECT& r, COLORREF colour);
// A small solid triangle pointing `dir`, centred in `box` (scroll arrows, drop buttons, calendar arrows).
enum class ArrowDir { Up, Down, Left, Right };
void drawArrowGlyph(HDC hdc, const RECT& box, ArrowDir dir, COLORREF colour);
// Height of a text line in `font` (the DC's font when null).
int lineHeight(HDC hdc, HFONT font);

// BeginPaint / EndPaint.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd) { hdc_ = BeginPaint(hwnd, &ps_); }
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return hdc_; }
    const RECT& dirty() const { return ps_.rcPaint; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC hdc_ = nullptr;
};

// GetDC / ReleaseDC.
class ClientDC {
public:
    explicit ClientDC(HWND hwnd) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {}
    ~ClientDC() {
        if (hdc_) ReleaseDC(hwnd_, hdc_);
    }
    ClientDC(const ClientDC&) = delete;
    ClientDC& operator=(const ClientDC&) = delete;
    HDC dc() const { return hdc_; }

private:
    HWND hwnd_;
    HDC hdc_;
};

// Selects an object into a DC for a scope and puts the previous one back.
class SelectScope {
public:
    SelectScope(HDC hdc, HGDIOBJ obj) : hdc_(hdc), old_(obj ? SelectObject(hdc, obj) : nullptr) {}
    ~SelectScope() {
        if (old_) SelectObject(hdc_, old_);
    }
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;

private:
    HDC hdc_;
    HGDIOBJ old_;
};

// A GDI object deleted at the end of its scope.
class GdiObject {
public:
    explicit GdiObject(HGDIOBJ obj) : obj_(obj) {}
    ~GdiObject() {
        if (obj_) DeleteObject(obj_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    HGDIOBJ get() const { return obj_; }
    operator HGDIOBJ() const { return obj_; }

private:
    HGDIOBJ obj_;
};

}  // namespace ce::controls
