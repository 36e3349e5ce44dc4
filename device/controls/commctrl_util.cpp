/*
 * Provides what the controls have in common: registering a window class, reporting to the parent
 * and drawing simple shapes, pictures and text. The functions keep no state between calls and work
 * on the window or device context passed in. Those that need the parent look it up on each call
 * and do nothing without one.
 */
#include "commctrl_util.h"

#include <algorithm>

namespace ce::controls {

void registerControlClass(LPCWSTR name, WNDPROC proc, UINT style, LPCWSTR cursor, HBRUSH background) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = kStateBytes;
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    // The result is not examined: registering a name that is already taken fails and leaves the
    // existing class in place.
    RegisterClassW(&wc);
}

void notifyCommand(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    const int id = GetDlgCtrlID(control);
    // The send is synchronous, so the program's handler has run when this returns and may have
    // destroyed the control.
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

POINT pointFrom(LPARAM lParam) {
    // The signed casts matter for points left of or above the client area: 0xFFFF becomes -1, not
    // 65535.
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

std::u16string windowText(HWND hwnd) {
    const int n = GetWindowTextLengthW(hwnd);
    std::u16string s(static_cast<size_t>(std::max(0, n)) + 1, u'\0');
    const int got = GetWindowTextW(hwnd, s.data(), n + 1);
    // Drops the extra unit for the terminator and follows the length really copied.
    s.resize(static_cast<size_t>(std::max(0, got)));
    return s;
}

HBRUSH brushFromParent(HWND control, HDC hdc, UINT ctlColorMsg) {
    HWND parent = GetParent(control);
    if (!parent) return nullptr;
    return reinterpret_cast<HBRUSH>(
        SendMessageW(parent, ctlColorMsg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
}

void invalidateParentBehind(HWND control) {
    HWND parent = GetParent(control);
    if (!parent) return;
    RECT r{};
    GetWindowRect(control, &r);
    // Two points are mapped, the rectangle's corners, from screen to parent coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
}

SIZE Picture::size() const {
    // An icon counts as the system icon size, the size at which DrawIcon paints it.
    if (icon) return SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
    BITMAP bm{};
    if (!handle || !GetObjectW(handle, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void Picture::draw(HDC hdc, int x, int y) const {
    if (icon) {
        DrawIcon(hdc, x, y, static_cast<HICON>(handle));
        return;
    }
    const SIZE s = size();
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, handle);
    BitBlt(hdc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
    // The bitmap has to be selected out again before its memory context is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void drawTransparentText(HDC hdc, std::u16string_view text, RECT& r, UINT format) {
    SetBkMode(hdc, TRANSPARENT);
    // The length is passed because a view need not end in a terminator.
    DrawTextW(hdc, text.data(), static_cast<int>(text.size()), &r, format);
}

void fillSolid(HDC hdc, const RECT& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    GdiObject brush(CreateSolidBrush(colour));
    FillRect(hdc, &r, static_cast<HBRUSH>(brush.get()));
}

void frameSolid(HDC hdc, const RECT& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    GdiObject brush(CreateSolidBrush(colour));
    FrameRect(hdc, &r, static_cast<HBRUSH>(brush.get()));
}

void drawArrowGlyph(HDC hdc, const RECT& box, ArrowDir dir, COLORREF colour) {
    const bool vertical = dir == ArrowDir::Up || dir == ArrowDir::Down;
    const int along = vertical ? box.bottom - box.top : box.right - box.left;
    const int across = vertical ? box.right - box.left : box.bottom - box.top;
    // Between 1 and 4 rows. A box of 14 by 14 gives min(4, 10 / 2) = 4 rows, starting at 5 and
    // centred on 6; pointing down, they are 7, 5, 3 and 1 pixels wide.
    const int rows = std::min(4, std::max(1, (std::min(along, across) - 4) / 2));
    const int centre = vertical ? (box.left + box.right - 1) / 2 : (box.top + box.bottom - 1) / 2;
    const int start = (vertical ? box.top : box.left) + (along - rows) / 2;
    GdiObject brush(CreateSolidBrush(colour));
    for (int i = 0; i < rows; ++i) {
        // Row i of the tip-first triangle is 2i+1 pixels wide.
        const bool tipFirst = dir == ArrowDir::Up || dir == ArrowDir::Left;
        const int half = tipFirst ? i : rows - 1 - i;
        const RECT r = vertical ? RECT{centre - half, start + i, centre + half + 1, start + i + 1}
                                : RECT{start + i, centre - half, start + i + 1, centre + half + 1};
        FillRect(hdc, &r, static_cast<HBRUSH>(brush.get()));
    }
}

int lineHeight(HDC hdc, HFONT font) {
    SelectScope sel(hdc, font);
    TEXTMETRICW tm{};
    // Falls back to a usable height, so callers never get zero or less.
    if (!GetTextMetricsW(hdc, &tm) || tm.tmHeight <= 0) return 13;
    return tm.tmHeight;
}

}  // namespace ce::controls
