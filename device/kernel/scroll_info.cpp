// The standard scroll bars of a window with WS_HSCROLL / WS_VSCROLL: SetScrollInfo and its kin keep the
// range, page and position. The device's own controls (the multi-line edit, the list box) draw their bar
// and report every change through SetScrollInfo, so a program reads what the bar shows. A program's own
// window keeps the values but gets no drawn bar. There is no scroll bar control class, so SB_CTL fails.
#include <algorithm>

#include "window.h"
#include "windows.h"

using ce::kernel::ScrollState;
using ce::kernel::Window;

namespace {

// The bar `bar` names on `hwnd`, or null (with the reason in the last error).
ScrollState* barOf(HWND hwnd, int bar) {
    Window* w = ce::kernel::lookup(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (bar == SB_VERT && (w->style & WS_VSCROLL)) return &w->vertBar;
    if (bar == SB_HORZ && (w->style & WS_HSCROLL)) return &w->horzBar;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// The page lies within 0..max-min+1 and the position within min..max-max(page-1, 0).
void normalise(ScrollState& s) {
    if (s.max < s.min) s.max = s.min;
    const long span = static_cast<long>(s.max) - s.min + 1;
    s.page = static_cast<int>(std::clamp<long>(s.page, 0, span));
    const long highest = std::max<long>(s.min, static_cast<long>(s.max) - std::max(s.page - 1, 0));
    s.pos = static_cast<int>(std::clamp<long>(s.pos, s.min, highest));
    s.trackPos = s.pos;
}

void redrawBar(HWND hwnd, BOOL redraw) {
    if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    ScrollState* s = barOf(hwnd, bar);
    if (!s) return 0;
    if (!info || info->cbSize != sizeof(SCROLLINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) s->page = static_cast<int>(std::min<UINT>(info->nPage, 0x7FFFFFFF));
    if (info->fMask & SIF_POS) s->pos = info->nPos;
    normalise(*s);
    const int pos = s->pos;
    redrawBar(hwnd, redraw);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    const ScrollState* s = barOf(hwnd, bar);
    if (!s) return FALSE;
    if (!info || info->cbSize != sizeof(SCROLLINFO) || !(info->fMask & SIF_ALL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(s->page);
    if (info->fMask & SIF_POS) info->nPos = s->pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->trackPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    ScrollState* s = barOf(hwnd, bar);
    if (!s) return 0;
    const int previous = s->pos;
    s->pos = pos;
    normalise(*s);
    redrawBar(hwnd, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    const ScrollState* s = barOf(hwnd, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    ScrollState* s = barOf(hwnd, bar);
    if (!s) return FALSE;
    if (static_cast<long>(maxPos) - minPos > 0x7FFFFFFFL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->min = minPos;
    s->max = maxPos;
    normalise(*s);
    redrawBar(hwnd, redraw);
    return TRUE;
}
