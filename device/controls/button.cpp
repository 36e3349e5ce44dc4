// The BUTTON control: push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>
#include <memory>
#include <string>

#include "classes.h"
#include "commctrl_util.h"
#include "common/control_description.h"
#include "windows.h"

namespace ce::controls {
namespace {

constexpr int kBoxSize = 12;   // check box square and radio circle
constexpr int kBoxGap = 4;     // between the box and the text

// State of one button window. Messages enter through handle(), which changes the fields and
// invalidates the window; the drawing itself waits for WM_PAINT. The kind of button is not stored:
// type() reads the window style each time, so a style change takes effect at the next message. A
// press comes from the stylus (tracking_) or from Space (spaceDown_), and both show through
// pushed_ and end in click().
class Button {
public:
    Button(HWND hwnd, const CREATESTRUCTW* cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    DWORD style() const { return static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)); }
    DWORD type() const { return style() & BS_TYPEMASK; }
    bool isGroup() const { return type() == BS_GROUPBOX; }
    bool notifies() const { return (style() & BS_NOTIFY) != 0; }

    void redraw();
    void redrawWithBackground();

    RECT drawLabel(HDC dc, RECT r, UINT format, bool enabled);
    void paintPush(HDC dc, RECT r, bool enabled);
    void paintBox(HDC dc, RECT r, bool enabled, bool radio);
    void paintGroup(HDC dc, RECT r, bool enabled);
    void paint();

    void setPushed(bool on);
    void setCheck(WPARAM value);
    void checkInGroup();
    void click();
    void stylusDown();
    void stylusUp(LPARAM lParam);
    void stylusMoved(LPARAM lParam);
    void captureLost();
    void spaceDown();
    void spaceUp();
    void enable(bool on);
    void focusChanged(bool gained);
    void setStyle(WPARAM style, LPARAM lParam);
    LRESULT setImage(WPARAM type, LPARAM image);
    // The check value fills the low two bits and the flags lie above it, so a checked, pressed and
    // focused button reports 1 | 4 | 8 = 13.
    LRESULT state() const { return check_ | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0); }
    LRESULT dialogCode() const;

    HWND hwnd_;
    UINT check_ = BST_UNCHECKED;
    // Only the look: BM_SETSTATE can set it with no press under way, so it does not tell whether a
    // click is due.
    bool pushed_ = false;       // drawn pressed
    bool focused_ = false;
    bool tracking_ = false;     // the stylus went down on the button and has not come up
    bool spaceDown_ = false;    // Space went down while focused
    // Kept as the handle WM_SETFONT passed and never deleted here; null leaves the DC's own font
    // in use.
    HFONT font_ = nullptr;
    HANDLE image_ = nullptr;    // BS_ICON / BS_BITMAP picture (BM_SETIMAGE)
    UINT imageType_ = IMAGE_BITMAP;
};

Button::Button(HWND hwnd, const CREATESTRUCTW* cs) : hwnd_(hwnd) {
    // A group box only frames the controls inside it: it must not hide them nor the parent behind.
    if (cs && (static_cast<DWORD>(cs->style) & BS_TYPEMASK) == BS_GROUPBOX)
        SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
}

bool isCheckType(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool isRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool isPushType(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }

void Button::redraw() { InvalidateRect(hwnd_, nullptr, FALSE); }

// Check boxes, radio buttons and group boxes show their parent through them: a new text or look needs
// the parent's background drawn again first.
void Button::redrawWithBackground() {
    // Push buttons and push-like boxes fill their whole rectangle themselves, so the parent need
    // not be redrawn for them.
    if (!isPushType(type()) && !(style() & BS_PUSHLIKE)) invalidateParentBehind(hwnd_);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// ----- painting -----

UINT textFormat(DWORD style, bool push) {
    // Turns the BS_ alignment bits into DrawText flags. BS_CENTER is BS_LEFT and BS_RIGHT
    // together, and BS_VCENTER is likewise BS_TOP and BS_BOTTOM, so the masked value must be
    // compared whole: testing single bits would take centred text for left-aligned. With no
    // horizontal bit set, push buttons centre and the others stay left.
    UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    DWORD h = style & BS_CENTER;
    if (h == BS_LEFT) f |= DT_LEFT;
    else if (h == BS_RIGHT) f |= DT_RIGHT;
    else if (h == BS_CENTER || (h == 0 && push)) f |= DT_CENTER;
    DWORD v = style & BS_VCENTER;
    // DrawText honours vertical centring and bottom alignment only for a single line, so multiline
    // text starts at the top.
    if (!(style & BS_MULTILINE)) {
        if (v == BS_TOP) f |= DT_TOP;
        else if (v == BS_BOTTOM) f |= DT_BOTTOM;
        else f |= DT_VCENTER;
    }
    return f;
}

// Draws the text (or picture) into `r`; returns the rectangle the text took, for the focus frame.
RECT Button::drawLabel(HDC dc, RECT r, UINT format, bool enabled) {
    RECT used = r;
    // A picture replaces the text only when the style asks for one too; an image set on a plain
    // text button is kept but not drawn.
    if (image_ && (style() & (BS_ICON | BS_BITMAP))) {
        const Picture picture{image_, imageType_ != IMAGE_BITMAP};
        const SIZE size = picture.size();
        const int x = r.left + ((r.right - r.left) - size.cx) / 2, y = r.top + ((r.bottom - r.top) - size.cy) / 2;
        picture.draw(dc, x, y);
        return RECT{x, y, x + size.cx, y + size.cy};
    }
    std::u16string text = windowText(hwnd_);
    // An empty rectangle tells paintBox that there is no label to put a focus frame around.
    if (text.empty()) return RECT{r.left, r.top, r.left, r.top};
    SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    drawTransparentText(dc, text, r, format);
    // Where the text landed, for the focus frame.
    RECT calc = r;
    // DT_CALCRECT only measures, so the vertical flags are dropped and the position is worked out
    // below from the size. Text 40 wide, centred in a rectangle from 0 to 100, gets left = 0 +
    // (100 - 40) / 2 = 30.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
    int w = calc.right - calc.left, h = calc.bottom - calc.top;
    used.left = (format & DT_CENTER) ? r.left + ((r.right - r.left) - w) / 2 : (format & DT_RIGHT) ? r.right - w : r.left;
    used.top = (format & DT_VCENTER) ? r.top + ((r.bottom - r.top) - h) / 2 : (format & DT_BOTTOM) ? r.bottom - h : r.top;
    used.right = used.left + w;
    used.bottom = used.top + h;
    return used;
}

void Button::paintPush(HDC dc, RECT r, bool enabled) {
    bool def = type() == BS_DEFPUSHBUTTON;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (def) {
        // The default button wears a heavier black frame.
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The edge, label and focus frame that follow are laid out inside the black frame, so it
        // is not drawn over.
        InflateRect(&r, -1, -1);
    }
    if (pushed_) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        DrawEdge(dc, &inner, BDR_SUNKENINNER, BF_RECT);
    } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    }
    RECT label = r;
    InflateRect(&label, -3, -2);
    // The label moves with the pressed face, one pixel right and down.
    if (pushed_) OffsetRect(&label, 1, 1);
    drawLabel(dc, label, textFormat(style(), true), enabled);
    if (focused_) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        // A button too small for the inset would give an inverted rectangle, so it gets no focus
        // frame.
        if (f.right > f.left && f.bottom > f.top) DrawFocusRect(dc, &f);
    }
}

void Button::paintBox(HDC dc, RECT r, bool enabled, bool radio) {
    const DWORD st = style();
    bool leftText = st & BS_LEFTTEXT;
    int top = r.top + ((r.bottom - r.top) - kBoxSize) / 2;
    // In a client area lower than the box, centring gives a negative offset: at height 8, (8 - 12)
    // / 2 = -2. Multiline boxes are held at the top edge instead.
    if (st & BS_MULTILINE) top = std::max(top, static_cast<int>(r.top));
    int left = leftText ? r.right - kBoxSize : r.left;
    RECT box{left, top, left + kBoxSize, top + kBoxSize};
    HBRUSH frame = static_cast<HBRUSH>(GetStockObject(enabled ? BLACK_BRUSH : GRAY_BRUSH));
    HBRUSH fill = pushed_ ? GetSysColorBrush(COLOR_BTNFACE) : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    COLORREF mark = enabled ? RGB(0, 0, 0) : RGB(128, 128, 128);
    if (radio) {
        HPEN pen = CreatePen(PS_SOLID, 1, mark);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (check_) {
            HBRUSH dot = CreateSolidBrush(mark);
            SelectObject(dc, dot);
            Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
            // The dot brush must leave the DC before it is deleted, as GDI objects may not be
            // deleted while selected. The old brush and pen go back below for the same reason.
            SelectObject(dc, fill);
            DeleteObject(dot);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        FillRect(dc, &box, fill);
        FrameRect(dc, &box, frame);
        if (check_ == BST_INDETERMINATE) {
            RECT in = box;
            InflateRect(&in, -3, -3);
            FillRect(dc, &in, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        } else if (check_) {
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
    UINT format = textFormat(st, false);
    // With the box on the right and no alignment given, the text is set against the box rather
    // than at the far left.
    if (leftText && !(st & BS_CENTER)) format = (format & ~DT_CENTER) | DT_RIGHT;
    RECT used = drawLabel(dc, label, format, enabled);
    if (focused_ && used.right > used.left) {
        InflateRect(&used, 1, 1);
        // Growing the frame by a pixel can push it past the client area, so it is cut back to it.
        IntersectRect(&used, &used, &r);
        DrawFocusRect(dc, &used);
    }
}

void Button::paintGroup(HDC dc, RECT r, bool enabled) {
    std::u16string text = windowText(hwnd_);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The top line of the frame passes through the middle of the text: with a height of 16 it lies
    // 8 below the top. The height is taken as at least 2.
    int lineY = r.top + std::max<LONG>(tm.tmHeight, 2) / 2;
    RECT label{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
    RECT used{label.left, label.top, label.left, label.top};
    if (!text.empty()) {
        RECT calc = label;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
        // Two pixels of air on each side keep the frame off the letters. The width is capped at
        // the label's right edge, so a long caption does not cut away the frame's corner.
        used = RECT{label.left - 2, label.top, std::min(calc.right, label.right) + 2, label.bottom};
    }
    // The frame runs behind the text, so the text is cut out of it; the inside is left alone (transparent).
    int saved = SaveDC(dc);
    if (used.right > used.left) ExcludeClipRect(dc, used.left, used.top, used.right, used.bottom);
    RECT frame{r.left, lineY, r.right, r.bottom};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // Lifts the clip, which would otherwise hide the caption drawn next.
    RestoreDC(dc, saved);
    if (!text.empty()) {
        SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
        drawTransparentText(dc, text, label, DT_SINGLELINE | DT_LEFT);
    }
}

void Button::paint() {
    PaintScope ps(hwnd_);
    HDC dc = ps.dc();
    if (!dc) return;
    // The saved state brings back the font, colours and other settings changed while painting, so
    // font_ does not stay selected in the DC.
    int saved = SaveDC(dc);
    if (font_) SelectObject(dc, font_);
    RECT r{};
    GetClientRect(hwnd_, &r);
    bool enabled = IsWindowEnabled(hwnd_);
    DWORD t = type();
    if (isPushType(t)) {
        paintPush(dc, r, enabled);
    } else {
        // Check boxes, radio buttons and group boxes sit on their parent's background.
        HBRUSH brush = brushFromParent(hwnd_, dc, WM_CTLCOLORSTATIC);
        if (t == BS_GROUPBOX) {
            paintGroup(dc, r, enabled);
        } else {
            // The group box branch above has no such fill, because it would paint over the
            // controls inside the frame.
            if (brush) FillRect(dc, &r, brush);
            if (style() & BS_PUSHLIKE) paintPush(dc, r, enabled);
            else paintBox(dc, r, enabled, isRadioType(t));
        }
    }
    RestoreDC(dc, saved);
}

// ----- state -----

void Button::setPushed(bool on) {
    // Stylus moves call this continually; returning early on an unchanged state avoids a repaint
    // for each.
    if (pushed_ == on) return;
    pushed_ = on;
    redraw();
}

void Button::setCheck(WPARAM value) {
    DWORD t = type();
    // Push buttons and group boxes hold no check state, so the request is ignored and check_ stays
    // BST_UNCHECKED.
    if (!isCheckType(t) && !isRadioType(t)) return;
    UINT v = static_cast<UINT>(value);
    bool threeState = t == BS_3STATE || t == BS_AUTO3STATE;
    // Out-of-range values count as checked, and so does the third state on a two-state button: 5
    // becomes 1 on any type, 2 becomes 1 on a plain check box.
    if (v > BST_INDETERMINATE) v = BST_CHECKED;
    if (v == BST_INDETERMINATE && !threeState) v = BST_CHECKED;
    if (check_ == v) return;
    check_ = v;
    redraw();
}

bool reportsRadio(HWND w) { return SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON; }
bool startsGroup(HWND w) { return GetWindowLongW(w, GWL_STYLE) & WS_GROUP; }

// An automatic radio button checks itself and clears the other radio buttons of its group: the siblings
// from the nearest WS_GROUP at or before it up to the next WS_GROUP.
void Button::checkInGroup() {
    // Siblings are separate windows, so their state is changed by message. With A (WS_GROUP), B, C
    // and D (WS_GROUP), a tap on C walks back to A, clears A and B if they report as radio
    // buttons, and stops at D.
    HWND self = hwnd_;
    SendMessageW(self, BM_SETCHECK, BST_CHECKED, 0);
    if (!GetParent(self)) return;
    HWND first = self;
    while (!startsGroup(first)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        // Without a WS_GROUP before it, the group starts at the first sibling.
        if (!prev) break;
        first = prev;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The first window may carry WS_GROUP itself, so it must not end the walk.
        if (w != first && startsGroup(w)) break;
        if (w != self && reportsRadio(w)) SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a completed tap or Space does: automatic types change state before the parent hears of it.
void Button::click() {
    switch (type()) {
    case BS_AUTOCHECKBOX: setCheck(check_ ? BST_UNCHECKED : BST_CHECKED); break;
    // Steps from unchecked to checked to indeterminate and back: 0, 1, 2, 0.
    case BS_AUTO3STATE: setCheck((check_ + 1) % 3); break;
    case BS_AUTORADIOBUTTON: checkInGroup(); break;
    // The non-automatic types keep their check state; the parent changes it with BM_SETCHECK if it
    // wants to.
    default: break;
    }
    notifyCommand(hwnd_, BN_CLICKED);
}

bool inside(HWND hwnd, LPARAM lParam) {
    RECT r{};
    GetClientRect(hwnd, &r);
    // PtInRect leaves out the right and bottom edges: a button 50 wide takes x from 0 to 49.
    return PtInRect(&r, pointFrom(lParam));
}

void Button::stylusDown() {
    HWND hwnd = hwnd_;
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        // SetFocus sends messages at once, and a handler may destroy this window and its state.
        // Until this test has passed, only the local copy of the handle may be used, not a member.
        if (!IsWindow(hwnd) || stateOf<Button>(hwnd) != this) return;
    }
    tracking_ = true;
    // Capture keeps moves and the release coming here after the stylus leaves the button; without
    // it the button could stay pressed.
    SetCapture(hwnd);
    setPushed(true);
}

void Button::stylusUp(LPARAM lParam) {
    if (!tracking_) return;
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED comes back into captureLost() and
    // must find nothing left to cancel.
    tracking_ = false;
    setPushed(false);
    if (GetCapture() == hwnd_) ReleaseCapture();
    // Lifting the stylus outside the button cancels the tap. click() comes last because the parent
    // may destroy the window in answer to it.
    if (inside(hwnd_, lParam)) click();
}

void Button::stylusMoved(LPARAM lParam) {
    // Sliding off the button releases its look and sliding back presses it again, while the tap
    // stays open.
    if (tracking_) setPushed(inside(hwnd_, lParam));
}

// Another window took the capture during a tap: the press ends without a click.
void Button::captureLost() {
    if (!tracking_) return;
    tracking_ = false;
    setPushed(false);
}

void Button::spaceDown() {
    // A held key repeats WM_KEYDOWN, so only the first one counts. A stylus press under way also
    // keeps Space out.
    if (isGroup() || spaceDown_ || tracking_) return;
    spaceDown_ = true;
    setPushed(true);
}

void Button::spaceUp() {
    if (!spaceDown_) return;
    spaceDown_ = false;
    // A stylus tap made while Space is held clears pushed_ when it ends, so releasing the key does
    // not click a second time.
    const bool was = pushed_;
    setPushed(false);
    if (was) click();
}

void Button::enable(bool on) {
    // Disabling drops any press without a click. The fields are set directly because the redraw
    // below covers the change of look.
    if (!on) {
        spaceDown_ = false;
        if (tracking_ && GetCapture() == hwnd_) ReleaseCapture();
        tracking_ = false;
        pushed_ = false;
    }
    redrawWithBackground();
}

void Button::focusChanged(bool gained) {
    focused_ = gained;
    // Once focus is gone the key-up goes elsewhere, so a Space press is dropped here. A stylus
    // press is left to the capture messages.
    if (!gained && spaceDown_) {
        spaceDown_ = false;
        pushed_ = false;
    }
    redrawWithBackground();
    if (notifies()) notifyCommand(hwnd_, gained ? BN_SETFOCUS : BN_KILLFOCUS);
}

void Button::setStyle(WPARAM style, LPARAM lParam) {
    const LONG st = GetWindowLongW(hwnd_, GWL_STYLE);
    // Replaces only the low 16 bits, which hold the button styles; window styles such as
    // WS_VISIBLE in the high half survive. 0x50010000 with BS_DEFPUSHBUTTON becomes 0x50010001.
    SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>((static_cast<DWORD>(st) & 0xFFFF0000u) | (style & 0xFFFFu)));
    if (LOWORD(lParam)) redrawWithBackground();
}

LRESULT Button::setImage(WPARAM type, LPARAM image) {
    HANDLE old = image_;
    image_ = reinterpret_cast<HANDLE>(image);
    imageType_ = static_cast<UINT>(type);
    redraw();
    // The previous handle goes back to the caller, since the button deletes neither the old
    // picture nor the new one.
    return reinterpret_cast<LRESULT>(old);
}

// The dialog manager uses these codes to move the default frame between push buttons and to find
// radio groups; reportsRadio() relies on the radio code as well.
LRESULT Button::dialogCode() const {
    switch (type()) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

LRESULT Button::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESCRIBE_CONTROL:
        descriptionFrom(lParam).addNumber("checked", check_);
        return 0;
    case WM_NCHITTEST:
        // A group box lets taps through to what lies inside it.
        return isGroup() ? HTTRANSPARENT : DefWindowProcW(hwnd_, msg, wParam, lParam);
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT draws everything a button shows
    case WM_GETDLGCODE:
        return dialogCode();
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) redrawWithBackground();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: {
        // The default procedure stores the new text first, so the repaint reads it.
        const LRESULT r = DefWindowProcW(hwnd_, msg, wParam, lParam);
        redrawWithBackground();
        return r;
    }
    case WM_ENABLE:
        enable(wParam != 0);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focusChanged(msg == WM_SETFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick taps arrives as a double click.
    // Treating it as a press keeps that tap from being lost.
    case WM_LBUTTONDBLCLK:
        if (!isGroup()) stylusDown();
        return 0;
    case WM_MOUSEMOVE:
        stylusMoved(lParam);
        return 0;
    case WM_LBUTTONUP:
        stylusUp(lParam);
        return 0;
    case WM_CAPTURECHANGED:
        captureLost();
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) spaceDown();
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) spaceUp();
        return 0;
    case WM_CHAR:
        return 0;
    case BM_GETCHECK:
        return check_;
    case BM_SETCHECK:
        setCheck(wParam);
        return 0;
    case BM_GETSTATE:
        return state();
    case BM_SETSTATE:
        setPushed(wParam != 0);
        return 0;
    case BM_SETSTYLE:
        setStyle(wParam, lParam);
        return 0;
    case BM_CLICK:
        // A click by message skips the pressed look but runs the same state change and
        // notification as a tap.
        if (!isGroup() && IsWindowEnabled(hwnd_)) click();
        return 0;
    case BM_SETIMAGE:
        return setImage(wParam, lParam);
    case BM_GETIMAGE:
        // A caller asking for the other kind of picture gets 0, not a handle of the wrong kind.
        return wParam == imageType_ ? reinterpret_cast<LRESULT>(image_) : 0;
    default:
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
}

// The kinds of button it draws; any other kind (owner-drawn among them) refuses the window.
std::unique_ptr<Button> makeButton(HWND hwnd, const CREATESTRUCTW* cs) {
    const DWORD type = cs ? static_cast<DWORD>(cs->style) & BS_TYPEMASK : BS_PUSHBUTTON;
    // Types above BS_AUTORADIOBUTTON are refused, and 8 is ruled out separately because it lies
    // inside the range. Without creation data the type counts as a push button.
    if (type > BS_AUTORADIOBUTTON || type == 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::make_unique<Button>(hwnd, cs);
}

constexpr WNDPROC buttonProc = stateWindowProc<Button, makeButton>;

}  // namespace

void registerButtonClass() {
    registerControlClass(u"BUTTON", buttonProc, CS_GLOBALCLASS | CS_DBLCLKS);
}

}  // namespace ce::controls
