// The STATIC control: text labels, icons, bitmaps and plain rectangles on the parent's background.
#include <memory>
#include <string>

#include "classes.h"
#include "commctrl_util.h"
#include "windows.h"

namespace ce::controls {
namespace {

// The resource an SS_ICON / SS_BITMAP control names in its text: an ordinal (as a dialog template gives it,
// 0xFFFF followed by the number), "#123", or a name.
LPCWSTR resourceName(LPCWSTR text, WORD& ordinal) {
    if (!text) return nullptr;
    // Tested before any character is read: an ordinal packed into the pointer is not the address
    // of a string.
    if (IS_INTRESOURCE(text)) return text;
    // The character after 0xFFFF is the number itself, so 0xFFFF, 101 gives MAKEINTRESOURCEW(101).
    if (text[0] == 0xFFFF) return MAKEINTRESOURCEW(text[1]);
    if (text[0] == u'#' && text[1]) {
        unsigned v = 0;
        const char16_t* p = text + 1;
        while (*p >= u'0' && *p <= u'9' && v <= 0xFFFF) v = v * 10 + static_cast<unsigned>(*p++ - u'0');
        // A number must run to the terminator and fit a WORD: "#123" gives 123, while "#12a" and
        // "#70000" fall through and are looked up as names.
        if (*p == 0 && v <= 0xFFFF) {
            ordinal = static_cast<WORD>(v);
            return MAKEINTRESOURCEW(ordinal);
        }
    }
    // Empty text names no resource, and loadPicture then leaves the control without a picture.
    return text[0] ? text : nullptr;
}

// Builds the DrawText flags for a label. The type picks alignment and wrapping first; the modifier
// bits then change that choice, so they are applied after the switch.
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
    // DT_VCENTER works only together with DT_SINGLELINE, so the wrapping chosen above is taken
    // out. SS_CENTER with SS_CENTERIMAGE ends as DT_EXPANDTABS, DT_CENTER, DT_SINGLELINE and
    // DT_VCENTER.
    if (style & SS_CENTERIMAGE) f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    return f;
}

// State of one control window. Messages enter through handle(), which changes the font or picture
// and invalidates; drawing happens later in paint(), from the state and window text of that
// moment. Not copyable, because the destructor may delete the bitmap.
class Static {
public:
    Static(HWND hwnd, const CREATESTRUCTW* cs);
    ~Static();
    Static(const Static&) = delete;
    Static& operator=(const Static&) = delete;

    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // Read from the window at each use, so a style changed after creation counts from the next
    // message or paint.
    DWORD style() const { return static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)); }
    DWORD type() const { return style() & SS_TYPEMASK; }
    bool notifies() const { return (style() & SS_NOTIFY) != 0; }

    void loadPicture(const CREATESTRUCTW& cs);
    void invalidateWithBackground();
    void paint();
    void paintLabel(HDC dc, const RECT& r);
    void drawPicture(HDC dc, const RECT& r);
    LRESULT setImage(WPARAM type, LPARAM handle);
    LRESULT image(WPARAM type) const;

    HWND hwnd_;
    HFONT font_ = nullptr;
    // Not destroyed here, whether it came from LoadIconW, whose icons are shared, or from a
    // program.
    HICON icon_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    bool ownsBitmap_ = false;   // loaded from the window text at creation: ours to delete
};

Static::Static(HWND hwnd, const CREATESTRUCTW* cs) : hwnd_(hwnd) {
    if (cs) loadPicture(*cs);
}

Static::~Static() {
    if (ownsBitmap_ && bitmap_) DeleteObject(bitmap_);
}

void Static::loadPicture(const CREATESTRUCTW& cs) {
    // The picture type is taken from the creation parameters, and text is treated as a resource
    // name for these two types only.
    const DWORD t = static_cast<DWORD>(cs.style) & SS_TYPEMASK;
    if (t != SS_ICON && t != SS_BITMAP) return;
    WORD ordinal = 0;
    LPCWSTR name = resourceName(cs.lpszName, ordinal);
    if (!name) return;
    if (t == SS_ICON) {
        icon_ = LoadIconW(cs.hInstance, name);
    } else {
        bitmap_ = LoadBitmapW(cs.hInstance, name);
        // Ownership starts only with a successful load; a failed one leaves both members as if no
        // picture was named.
        ownsBitmap_ = bitmap_ != nullptr;
    }
}

void Static::invalidateWithBackground() {
    // What shows through a transparent label must be drawn again before the new text.
    invalidateParentBehind(hwnd_);
    // Invalidates the control itself too, so that WM_PAINT follows with the new text, font or
    // enabled state.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Static::drawPicture(HDC dc, const RECT& r) {
    const Picture picture = type() == SS_ICON ? Picture{icon_, true} : Picture{bitmap_, false};
    // No picture was loaded or set, so only the background shows.
    if (!picture.handle) return;
    const SIZE size = picture.size();
    // A bitmap that reports no size has nothing to draw. An icon is let through even then.
    if (!picture.icon && size.cx == 0 && size.cy == 0) return;
    int x = r.left, y = r.top;
    if (style() & SS_CENTERIMAGE) {
        // A picture larger than the client area gets a negative offset and is cropped on both
        // sides: 32 pixels in a width of 20 start at -6, in a width of 100 at 34.
        x += ((r.right - r.left) - size.cx) / 2;
        y += ((r.bottom - r.top) - size.cy) / 2;
    }
    picture.draw(dc, x, y);
}

// The parent chooses the background and text colour; without a brush the label is transparent.
void Static::paintLabel(HDC dc, const RECT& r) {
    // Comes before any text is drawn, since the parent may set the text colour on this DC while
    // answering.
    if (HBRUSH brush = brushFromParent(hwnd_, dc, WM_CTLCOLORSTATIC)) FillRect(dc, &r, brush);
    const DWORD t = type();
    if (t == SS_ICON || t == SS_BITMAP) {
        drawPicture(dc, r);
        return;
    }
    const std::u16string text = windowText(hwnd_);
    if (text.empty()) return;
    // Set after the parent has answered, so grey wins over the parent's colour on a disabled
    // label.
    if (!IsWindowEnabled(hwnd_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT box = r;
    drawTransparentText(dc, text, box, textFormat(style()));
}

void Static::paint() {
    PaintScope ps(hwnd_);
    HDC dc = ps.dc();
    if (!dc) return;
    // The font and colours set below are undone by RestoreDC, so the program's font does not stay
    // selected in the DC.
    const int saved = SaveDC(dc);
    if (font_) SelectObject(dc, font_);
    RECT r{};
    GetClientRect(hwnd_, &r);
    auto stock = [](int brush) { return static_cast<HBRUSH>(GetStockObject(brush)); };
    // The rectangle and frame types use stock brushes, which need no deleting, and do not ask the
    // parent for a colour.
    switch (type()) {
    case SS_BLACKRECT: FillRect(dc, &r, stock(BLACK_BRUSH)); break;
    case SS_GRAYRECT: FillRect(dc, &r, stock(GRAY_BRUSH)); break;
    case SS_WHITERECT: FillRect(dc, &r, stock(WHITE_BRUSH)); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, stock(BLACK_BRUSH)); break;
    case SS_GRAYFRAME: FrameRect(dc, &r, stock(GRAY_BRUSH)); break;
    case SS_WHITEFRAME: FrameRect(dc, &r, stock(WHITE_BRUSH)); break;
    default: paintLabel(dc, r); break;
    }
    RestoreDC(dc, saved);
}

LRESULT Static::setImage(WPARAM type, LPARAM handle) {
    LRESULT old = 0;
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        // Icons and cursors share one slot, so setting either replaces the other and returns its
        // handle.
        old = reinterpret_cast<LRESULT>(icon_);
        icon_ = reinterpret_cast<HICON>(handle);
    } else if (type == IMAGE_BITMAP) {
        old = reinterpret_cast<LRESULT>(bitmap_);
        // The bitmap loaded at creation is deleted here and 0 returned, so the caller does not
        // receive a dead handle. A bitmap set by the program is handed back instead.
        if (ownsBitmap_ && bitmap_) {
            DeleteObject(bitmap_);
            old = 0;
        }
        bitmap_ = reinterpret_cast<HBITMAP>(handle);
        // The new bitmap stays the program's: neither the destructor nor the next call deletes it.
        ownsBitmap_ = false;
    } else {
        return 0;
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    return old;
}

LRESULT Static::image(WPARAM type) const {
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) return reinterpret_cast<LRESULT>(icon_);
    if (type == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(bitmap_);
    return 0;
}

LRESULT Static::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCHITTEST:
        // A label is part of the background unless it asks to hear taps.
        return notifies() ? DefWindowProcW(hwnd_, msg, wParam, lParam) : HTTRANSPARENT;
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT draws the background the parent asks for
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the sender's redraw flag; without it the new font shows at the
        // next paint.
        if (LOWORD(lParam)) invalidateWithBackground();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: {
        // The default procedure stores the text first, because paint() reads it back from the
        // window.
        const LRESULT r = DefWindowProcW(hwnd_, msg, wParam, lParam);
        invalidateWithBackground();
        return r;
    }
    case WM_ENABLE:
        invalidateWithBackground();
        if (notifies()) notifyCommand(hwnd_, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_LBUTTONDOWN:
        if (notifies()) notifyCommand(hwnd_, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (notifies()) notifyCommand(hwnd_, STN_DBLCLK);
        return 0;
    case STM_SETICON:
        // STM_SETICON carries its handle in wParam, unlike STM_SETIMAGE, which has the type there.
        return setImage(IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(icon_);
    case STM_SETIMAGE:
        return setImage(wParam, lParam);
    case STM_GETIMAGE:
        return image(wParam);
    default:
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
}

std::unique_ptr<Static> makeStatic(HWND hwnd, const CREATESTRUCTW* cs) { return std::make_unique<Static>(hwnd, cs); }

constexpr WNDPROC staticProc = stateWindowProc<Static, makeStatic>;

}  // namespace

void registerStaticClass() {
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive; without it STN_DBLCLK would not be sent.
    registerControlClass(u"STATIC", staticProc, CS_GLOBALCLASS | CS_DBLCLKS);
}

}  // namespace ce::controls
