// The trackbar "msctls_trackbar32": a channel with a thumb and tick marks. The user's moves reach the
// parent as WM_HSCROLL (WM_VSCROLL with TBS_VERT); the TBM_* messages of a program send nothing.
// Ticks: the two ends always (unless TBS_NOTICKS), those of TBS_AUTOTICKS and those TBM_SETTIC placed;
// ticks closer than 3 pixels are thinned out when drawn. TBS_ENABLESELRANGE highlights the selection in
// the channel and marks its ends with triangles.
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
constexpr DWORD kSupportedStyles = TBS_AUTOTICKS | TBS_VERT | TBS_NOTICKS | TBS_ENABLESELRANGE | TBS_FIXEDLENGTH;

class Trackbar {
public:
    Trackbar(HWND hwnd, DWORD style) : hwnd_(hwnd), style_(style) { ticks_.autoTicks = style & TBS_AUTOTICKS; }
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
    RECT thumbRect() const;
    RECT channelRect() const;
    void drawTicks(HDC hdc, COLORREF ink) const;
    void drawSelection(HDC hdc, const RECT& channel, COLORREF ink) const;

    // TBM_* answers, one routine each.
    LRESULT setPageSize(LPARAM size);
    LRESULT setTicFreq(WPARAM freq);
    LRESULT numTics() const;
    LRESULT tic(WPARAM index) const;
    LRESULT ticPos(WPARAM index) const;
    LRESULT ticArray();
    LRESULT setTic(LPARAM pos);
    void clearTics(WPARAM redrawNow);
    void setSelection(WPARAM redrawNow, int start, int end);
    LRESULT selectionStart() const;
    LRESULT selectionEnd() const;
    LRESULT copyRect(const RECT& r, LPARAM out) const;
    void setThumbLength(WPARAM length);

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
    TrackbarTicks ticks_;
    std::vector<DWORD> ticArray_;   // what TBM_GETPTICS points at, until the next one
    int selStart_ = 0;
    int selEnd_ = 0;
    int thumbAcross_ = 0;           // TBM_SETTHUMBLENGTH with TBS_FIXEDLENGTH; 0 follows the height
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
    if (thumbAcross_ > 0) return thumbAcross_;
    const int t = layout().thickness;
    return std::clamp(t - 8, 6, 16);
}

RECT Trackbar::thumbRect() const {
    const TrackbarLayout l = layout();
    const int t0 = thumbAcrossStart();
    return rectOf(l.thumbStart(value_), t0, l.thumbEnd(value_), t0 + thumbAcrossLength());
}

RECT Trackbar::channelRect() const {
    const TrackbarLayout l = layout();
    const int mid = thumbAcrossStart() + thumbAcrossLength() / 2;
    return rectOf(l.channelStart() - 2, mid - 2, l.channelEnd() + 2, mid + 2);
}

// The ends are a pixel longer than the ticks between them; ticks denser than 3 pixels are thinned to every
// stride-th position from the minimum.
void Trackbar::drawTicks(HDC hdc, COLORREF ink) const {
    const TrackbarLayout l = layout();
    const int t0 = thumbAcrossStart() + thumbAcrossLength() + 1;
    const long stride = l.tickStride(value_);
    for (int p : ticks_.positions(value_)) {
        if ((static_cast<long>(p) - value_.min) % stride != 0) continue;
        const int x = l.centreOf(value_, p);
        fillSolid(hdc, rectOf(x, t0, x + 1, t0 + 3), ink);
    }
    for (int end : {value_.min, value_.max}) {
        const int x = l.centreOf(value_, end);
        fillSolid(hdc, rectOf(x, t0, x + 1, t0 + 4), ink);
    }
}

// The channel between the selection's ends in the highlight colour, and a small triangle under each end
// pointing at the channel.
void Trackbar::drawSelection(HDC hdc, const RECT& channel, COLORREF ink) const {
    const TrackbarLayout l = layout();
    const int a = l.centreOf(value_, std::min(selStart_, selEnd_));
    const int b = l.centreOf(value_, std::max(selStart_, selEnd_));
    RECT inner = vertical() ? RECT{channel.left + 1, a, channel.right - 1, b + 1}
                            : RECT{a, channel.top + 1, b + 1, channel.bottom - 1};
    fillSolid(hdc, inner, GetSysColor(COLOR_HIGHLIGHT));
    const int t0 = thumbAcrossStart() + thumbAcrossLength() + 1;
    for (int x : {a, b})
        for (int row = 0; row < 3; ++row) fillSolid(hdc, rectOf(x - row, t0 + row, x + row + 1, t0 + row + 1), ink);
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

    // Channel
    RECT channel = channelRect();
    fillSolid(hdc, channel, kWhite);
    DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT);

    const COLORREF ink = enabled ? kBlack : kGrey;
    if (!(style_ & TBS_NOTICKS)) drawTicks(hdc, ink);
    if (style_ & TBS_ENABLESELRANGE) drawSelection(hdc, channel, ink);

    // Thumb
    RECT thumb = thumbRect();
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
    case TBM_SETPAGESIZE: return setPageSize(lParam);
    case TBM_GETPAGESIZE:
        return value_.pageStep();
    case TBM_SETLINESIZE: {
        const int old = value_.line;
        value_.line = std::max(0, value);
        return old;
    }
    case TBM_GETLINESIZE:
        return value_.line;
    case TBM_SETTICFREQ: return setTicFreq(wParam);
    case TBM_GETNUMTICS: return numTics();
    case TBM_GETTIC: return tic(wParam);
    case TBM_GETTICPOS: return ticPos(wParam);
    case TBM_GETPTICS: return ticArray();
    case TBM_SETTIC: return setTic(lParam);
    case TBM_CLEARTICS: clearTics(wParam); return 0;
    case TBM_SETSEL: setSelection(wParam, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))); return 0;
    case TBM_SETSELSTART: setSelection(wParam, value, selEnd_); return 0;
    case TBM_SETSELEND: setSelection(wParam, selStart_, value); return 0;
    case TBM_CLEARSEL: setSelection(wParam, 0, 0); return 0;
    case TBM_GETSELSTART: return selectionStart();
    case TBM_GETSELEND: return selectionEnd();
    case TBM_GETTHUMBRECT: return copyRect(thumbRect(), lParam);
    case TBM_GETCHANNELRECT: return copyRect(channelRect(), lParam);
    case TBM_GETTHUMBLENGTH: return thumbAcrossLength();
    case TBM_SETTHUMBLENGTH: setThumbLength(wParam); return 0;
    default:
        handled = false;
        return 0;
    }
}

// Any negative size goes back to the default, a fifth of the range.
LRESULT Trackbar::setPageSize(LPARAM size) {
    const int old = value_.pageStep();
    value_.page = std::max(-1, static_cast<int>(size));
    return old;
}

// Only TBS_AUTOTICKS makes ticks at a frequency; the new frequency replaces the ticks of the old one.
LRESULT Trackbar::setTicFreq(WPARAM freq) {
    if (!(style_ & TBS_AUTOTICKS)) return 0;
    ticks_.autoTicks = true;
    ticks_.freq = std::clamp<int>(static_cast<int>(freq), 1, 0x7FFFFFFF);
    redraw(true);
    return 0;
}

// The ends count as two ticks.
LRESULT Trackbar::numTics() const {
    if (style_ & TBS_NOTICKS) return 0;
    return static_cast<LRESULT>(ticks_.positions(value_).size()) + 2;
}

// The ticks between the ends, by index; -1 for an index outside them.
LRESULT Trackbar::tic(WPARAM index) const {
    if (style_ & TBS_NOTICKS) return -1;
    const std::vector<int> p = ticks_.positions(value_);
    return index < p.size() ? p[index] : -1;
}

LRESULT Trackbar::ticPos(WPARAM index) const {
    const LRESULT pos = tic(index);
    return pos == -1 && index >= ticks_.positions(value_).size() ? -1 : layout().centreOf(value_, static_cast<int>(pos));
}

LRESULT Trackbar::ticArray() {
    ticArray_.clear();
    if (!(style_ & TBS_NOTICKS))
        for (int p : ticks_.positions(value_)) ticArray_.push_back(static_cast<DWORD>(p));
    return ticArray_.empty() ? 0 : reinterpret_cast<LRESULT>(ticArray_.data());
}

LRESULT Trackbar::setTic(LPARAM pos) {
    if (style_ & TBS_NOTICKS) return FALSE;
    if (!ticks_.place(value_, static_cast<int>(pos))) return FALSE;
    redraw(true);
    return TRUE;
}

// Removes every tick between the ends, those of TBS_AUTOTICKS too, until the next TBM_SETTICFREQ.
void Trackbar::clearTics(WPARAM redrawNow) {
    ticks_.placed.clear();
    ticks_.autoTicks = false;
    redraw(redrawNow != 0);
}

// Without TBS_ENABLESELRANGE the selection messages are ignored.
void Trackbar::setSelection(WPARAM redrawNow, int start, int end) {
    if (!(style_ & TBS_ENABLESELRANGE)) return;
    selStart_ = start;
    selEnd_ = end;
    redraw(redrawNow != 0);
}

LRESULT Trackbar::selectionStart() const { return (style_ & TBS_ENABLESELRANGE) ? selStart_ : 0; }

LRESULT Trackbar::selectionEnd() const { return (style_ & TBS_ENABLESELRANGE) ? selEnd_ : 0; }

LRESULT Trackbar::copyRect(const RECT& r, LPARAM out) const {
    if (out) *reinterpret_cast<RECT*>(out) = r;
    return 0;
}

// Only TBS_FIXEDLENGTH lets a program size the thumb across the channel.
void Trackbar::setThumbLength(WPARAM length) {
    if (!(style_ & TBS_FIXEDLENGTH)) return;
    thumbAcross_ = std::clamp<int>(static_cast<int>(std::min<WPARAM>(length, 0x7FFF)), 1, 0x7FFF);
    redraw(true);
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

// A style the trackbar does not draw refuses the window.
std::unique_ptr<Trackbar> makeTrackbar(HWND hwnd, const CREATESTRUCTW* cs) {
    const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
    if (style & 0xFFFF & ~kSupportedStyles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::make_unique<Trackbar>(hwnd, style);
}

constexpr WNDPROC trackbarProc = stateWindowProc<Trackbar, makeTrackbar>;

}  // namespace

void registerTrackbarClass() {
    registerControlClass(TRACKBAR_CLASSW, trackbarProc, CS_GLOBALCLASS);
}

}  // namespace ce::controls
