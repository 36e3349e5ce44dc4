#include "dialogs/dialog_state.h"

#include <memory>

#include "dialogs/control_ids.h"

namespace ce::dialogs {

DialogState::~DialogState() {
    if (ownsFont && font) DeleteObject(font);
}

DialogState* stateOf(HWND hwnd) {
    // Not IsWindow: the state must stay reachable while the window is being destroyed.
    if (!hwnd) return nullptr;
    return reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, kStateOffset));
}

DialogState* ensureState(HWND hwnd) {
    if (DialogState* s = stateOf(hwnd)) return s;
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    auto s = std::make_unique<DialogState>();
    SetWindowLongPtrW(hwnd, kStateOffset, reinterpret_cast<LONG_PTR>(s.get()));
    // A class without the dialog's extra bytes cannot hold it.
    if (reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, kStateOffset)) != s.get()) return nullptr;
    return s.release();   // owned by the window from here; freed at WM_NCDESTROY
}

void releaseState(HWND hwnd) {
    DialogState* s = stateOf(hwnd);
    if (!s) return;
    SetWindowLongPtrW(hwnd, kStateOffset, 0);
    std::unique_ptr<DialogState> owned(s);
}

HWND topLevelOf(HWND hwnd) {
    while (hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) {
        HWND parent = GetParent(hwnd);
        if (!parent) break;
        hwnd = parent;
    }
    return hwnd;
}

void setDialogFocus(HWND dialog, HWND control) {
    (void)dialog;
    if (!control) return;
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

HWND firstTabStop(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(c, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
    }
    return nullptr;
}

}  // namespace ce::dialogs
