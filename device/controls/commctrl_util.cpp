#include "commctrl_util.h"

namespace ce::controls {

void notifyCommand(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    const int id = GetDlgCtrlID(control);
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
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

int lineHeight(HDC hdc, HFONT font) {
    SelectScope sel(hdc, font);
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(hdc, &tm) || tm.tmHeight <= 0) return 13;
    return tm.tmHeight;
}

}  // namespace ce::controls
