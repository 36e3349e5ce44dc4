// The trackbar "msctls_trackbar32": a channel with a thumb and tick marks. The user's moves reach the
// parent as WM_HSCROLL (WM_VSCROLL with TBS_VERT); the TBM_* messages of a program send nothing.
//
// Keys: a key-down moves (TB_LINEUP ...) and its key-up ends the move (TB_ENDTRACK). A key-up of a
// moving key whose key-down never reached the trackbar (a parent forwarding the hardware keys to it)
// does both, so each press moves exactly one step whichever window had the focus.
#include "trackbar.h"

#include <algorithm>
#include <bitset>
#include <memory>

#include "classes.h"
#include "commctrl.h"
#include "commctrl_util.h"
#include "common/control_description.h"

namespace ce::controls {

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatInterval = 100;

class Trackbar {
public:
    Trackbar(HWND hwnd, DWORD style) : hwnd_(hwnd), style_(style) {}
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    bool vertical() const { return (style_ & TBS_VERT) != 0; }
    TrackbarLayout layout() const;
    int along(POINT pt) const { return vertical() ? pt.y : pt.x; }
    // A rectangle given along / across the axis, in client coordinates.
    RECT rectOf(int a0, int c0, int a1, int c1) const {
        return vertical() ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1};
    }
    int thumbAcrossStart() const { return 2; }
    int thumbAcrossLength() const;

    void notify(int code);
    void redraw(bool really) {
        if (really) InvalidateRect(hwnd_, nullptr, FALSE);
    }
    void paint();

    void onButtonDown(POINT pt);
    void onMouseMove(POINT pt);
    void onButtonUp();
    void pageTowardStylus();
    void endDrag(bool notifyEnd);
    bool keyAction(UINT vk);
    LRESULT tbmMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

    enum class Drag { None, Thumb, Page };

    HWND hwnd_;
    DWORD style_;
    TrackbarValue value_;
    int ticFreq_ = 1;
    bool focused_ = false;
    Drag drag_ = Drag::None;
    int grab_ = 0;            // stylus offset from the thumb centre while dragging
    int pageDir_ = 0;
    int stylusAlong_ = 0;
    std::bitset<256> keySeen_;
};

TrackbarLayout Trackbar::layout() const {
    RECT c{};
    GetClientRect(hwnd_, &c);
    TrackbarLayout l;
    l.length = vertical() ? c.bottom - c.top : c.right - c.left;
    l.thickness = vertical() ? c.right - c.left : c.bottom - c.top;
    return l;
}

int Trackbar::thumbAcrossLength() const {
    const int t = layout().thickness;
    return std::clamp(t - 8, 6, 16);
}

void Trackbar::notify(int code) {
    HWND parent = GetParent(hwnd_);
    if (!parent) return;
    const bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    const WPARAM wParam = MAKEWPARAM(code, thumb ? value_.pos : 0);
    SendMessageW(parent, vertical() ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(hwnd_));
}

void Trackbar::paint() {
    PaintScope ps(hwnd_);
    HDC hdc = ps.dc();
    if (!hdc) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    const bool enabled = IsWindowEnabled(hwnd_);

    HBRUSH background = brushFromParent(hwnd_, hdc, WM_CTLCOLORSTATIC);
    if (background) FillRect(hdc, &client, background);
    else fillSolid(hdc, client, kWhite);

    const TrackbarLayout l = layout();
    const int thumb0 = thumbAcrossStart();
    const int thumbLen = thumbAcrossLength();
    const int mid = thumb0 + thumbLen / 2;

    // Channel
    RECT channel = rectOf(l.channelStart() - 2, mid - 2, l.channelEnd() + 2, mid + 2);
    fillSolid(hdc, channel, kWhite);
    DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT);

    // Ticks, beyond the thumb, at every stride of positions; the ends always
    if (!(style_ & TBS_NOTICKS)) {
        const int stride = std::max(l.tickStride(value_), std::max(1, ticFreq_));
        const int t0 = thumb0 + thumbLen + 1;
        const COLORREF ink = enabled ? kBlack : kGrey;
        for (long p = value_.min; p <= value_.max; p += stride) {
            const int x = l.centreOf(value_, static_cast<int>(p));
            fillSolid(hdc, rectOf(x, t0, x + 1, t0 + 3), ink);
        }
        for (int end : {value_.min, value_.max}) {
            const int x = l.centreOf(value_, end);
            fillSolid(hdc, rectOf(x, t0, x + 1, t0 + 4), ink);
        }
    }

    // Thumb
    RECT thumb = rectOf(l.thumbStart(value_), thumb0, l.thumbEnd(value_), thumb0 + thumbLen);
    fillSolid(hdc, thumb, drag_ == Drag::Thumb ? kWhite : kFace);
    DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
    if (!enabled) {
        RECT inner = thumb;
        InflateRect(&inner, -3, -3);
        fillSolid(hdc, inner, kGrey);
    }

    if (focused_) {
        RECT focus = client;
        DrawFocusRect(hdc, &focus);
    }
}

void Trackbar::pageTowardStylus() {
    const TrackbarLayout l = layout();
    // Paging stops once the thumb has reached the stylus.
    if (stylusAlong_ >= l.thumbStart(value_) && stylusAlong_ < l.thumbEnd(value_)) return;
    const int dir = stylusAlong_ < l.thumbStart(value_) ? -1 : 1;
    if (dir != pageDir_) return;
    if (value_.moveBy(static_cast<long>(dir) * value_.pageStep())) {
        redraw(true);
        notify(dir < 0 ? TB_PAGEUP : TB_PAGEDOWN);
    }
}

void Trackbar::onButtonDown(POINT pt) {
    HWND self = hwnd_;
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    if (!IsWindow(self)) return;
    const TrackbarLayout l = layout();
    const int a = along(pt);
    stylusAlong_ = a;
    SetCapture(hwnd_);
    if (a >= l.thumbStart(value_) && a < l.thumbEnd(value_)) {
        drag_ = Drag::Thumb;
        grab_ = a - l.centreOf(value_, value_.pos);
        redraw(true);
        return;
    }
    drag_ = Drag::Page;
    pageDir_ = a < l.thumbStart(value_) ? -1 : 1;
    SetTimer(hwnd_, kRepeatTimer, kRepeatDelay, nullptr);
    pageTowardStylus();
}

void Trackbar::onMouseMove(POINT pt) {
    stylusAlong_ = along(pt);
    if (drag_ != Drag::Thumb) return;
    if (value_.setPos(layout().posAt(value_, stylusAlong_ - grab_))) {
        redraw(true);
        notify(TB_THUMBTRACK);
    }
}

void Trackbar::endDrag(bool notifyEnd) {
    const Drag was = drag_;
    drag_ = Drag::None;   // first: releasing the capture comes back as WM_CAPTURECHANGED
    KillTimer(hwnd_, kRepeatTimer);
    if (GetCapture() == hwnd_) ReleaseCapture();
    redraw(true);
    if (!notifyEnd) return;
    HWND self = hwnd_;
    if (was == Drag::Thumb) notify(TB_THUMBPOSITION);
    if (IsWindow(self) && was != Drag::None) notify(TB_ENDTRACK);
}

void Trackbar::onButtonUp() {
    if (drag_ == Drag::None) return;
    endDrag(true);
}

// Returns false for keys that do not move the trackbar.
bool Trackbar::keyAction(UINT vk) {
    int code;
    long delta = 0;
    switch (vk) {
    case VK_LEFT: case VK_UP: code = TB_LINEUP; delta = -static_cast<long>(value_.line); break;
    case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; delta = value_.line; break;
    case VK_PRIOR: code = TB_PAGEUP; delta = -static_cast<long>(value_.pageStep()); break;
    case VK_NEXT: code = TB_PAGEDOWN; delta = value_.pageStep(); break;
    case VK_HOME: code = TB_TOP; delta = static_cast<long>(value_.min) - value_.pos; break;
    case VK_END: code = TB_BOTTOM; delta = static_cast<long>(value_.max) - value_.pos; break;
    default: return false;
    }
    redraw(value_.moveBy(delta));
    notify(code);
    return true;
}

LRESULT Trackbar::tbmMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    const int value = static_cast<int>(lParam);
    switch (msg) {
    case TBM_GETPOS:
        return value_.pos;
    case TBM_GETRANGEMIN:
        return value_.min;
    case TBM_GETRANGEMAX:
        return value_.max;
    case TBM_SETPOS:
        value_.setPos(value);
        redraw(wParam != 0);
        return 0;
    case TBM_SETRANGE:
        value_.setRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        redraw(wParam != 0);
        return 0;
    case TBM_SETRANGEMIN:
        value_.setMin(value);
        redraw(wParam != 0);
        return 0;
    case TBM_SETRANGEMAX:
        value_.setMax(value);
        redraw(wParam != 0);
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = value_.pageStep();
        value_.page = std::max(0, value);
        return old;
    }
    case TBM_GETPAGESIZE:
        return value_.pageStep();
    case TBM_SETLINESIZE: {
        const int old = value_.line;
        value_.line = std::max(0, value);
        return old;
    }
    case TBM_GETLINESIZE:
        return value_.line;
    case TBM_SETTICFREQ:
        ticFreq_ = std::max(1, static_cast<int>(wParam));
        redraw(true);
        return 0;
    default:
        handled = false;
        return 0;
    }
}

LRESULT Trackbar::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESCRIBE_CONTROL: {
        ControlDescription& d = descriptionFrom(lParam);
        d.addNumber("min", value_.min);
        d.addNumber("max", value_.max);
        d.addNumber("pos", value_.pos);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_SIZE:
        redraw(true);
        return 0;
    case WM_SETFOCUS:
        focused_ = true;
        redraw(true);
        return 0;
    case WM_KILLFOCUS:
        focused_ = false;
        redraw(true);
        return 0;
    case WM_ENABLE:
        if (!wParam && drag_ != Drag::None) endDrag(true);
        redraw(true);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (IsWindowEnabled(hwnd_) && drag_ == Drag::None) onButtonDown(pointFrom(lParam));
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(pointFrom(lParam));
        return 0;
    case WM_LBUTTONUP:
        onButtonUp();
        return 0;
    case WM_CAPTURECHANGED:
        if (drag_ != Drag::None && reinterpret_cast<HWND>(lParam) != hwnd_) endDrag(true);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer && drag_ == Drag::Page) {
            SetTimer(hwnd_, kRepeatTimer, kRepeatInterval, nullptr);
            pageTowardStylus();
        }
        return 0;
    case WM_KEYDOWN: {
        const UINT vk = static_cast<UINT>(wParam) & 0xFF;
        if (!IsWindowEnabled(hwnd_)) return 0;
        if (keyAction(vk)) keySeen_.set(vk);
        return 0;
    }
    case WM_KEYUP: {
        const UINT vk = static_cast<UINT>(wParam) & 0xFF;
        if (!IsWindowEnabled(hwnd_)) return 0;
        if (keySeen_.test(vk)) {
            keySeen_.reset(vk);
            notify(TB_ENDTRACK);
        } else if (keyAction(vk)) {
            notify(TB_ENDTRACK);
        }
        return 0;
    }
    default: {
        bool handled = false;
        const LRESULT r = tbmMessage(msg, wParam, lParam, handled);
        return handled ? r : DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
    }
}

std::unique_ptr<Trackbar> makeTrackbar(HWND hwnd, const CREATESTRUCTW* cs) {
    return std::make_unique<Trackbar>(hwnd, cs ? static_cast<DWORD>(cs->style) : 0);
}

constexpr WNDPROC trackbarProc = stateWindowProc<Trackbar, makeTrackbar>;

}  // namespace

void registerTrackbarClass() {
    registerControlClass(TRACKBAR_CLASSW, trackbarProc, CS_GLOBALCLASS);
}

}  // namespace ce::controls
