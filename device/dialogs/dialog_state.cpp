/*
 * Keeps one heap-allocated state per dialog window, with its pointer in the window's extra bytes,
 * and moves the focus and the default button look with its help. The state is created on first use
 * and lives until the window's last message, so code that sends messages must fetch the pointer
 * again if the window may have gone. A focus change first settles which button is the real
 * default, then moves the look, and sets the focus last.
 */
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
    // The unique_ptr keeps ownership until the read-back below proves that the window holds the
    // pointer; on failure it frees the state.
    SetWindowLongPtrW(hwnd, kStateOffset, reinterpret_cast<LONG_PTR>(s.get()));
    // A class without the dialog's extra bytes cannot hold it.
    if (reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, kStateOffset)) != s.get()) return nullptr;
    return s.release();   // owned by the window from here; freed at WM_NCDESTROY
}

void releaseState(HWND hwnd) {
    DialogState* s = stateOf(hwnd);
    if (!s) return;
    // The slot is cleared before the state is deleted, so a later stateOf returns null rather than
    // a dangling pointer.
    SetWindowLongPtrW(hwnd, kStateOffset, 0);
    std::unique_ptr<DialogState> owned(s);
}

HWND topLevelOf(HWND hwnd) {
    while (hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) {
        HWND parent = GetParent(hwnd);
        // A child without a parent ends the climb and is returned itself; null in gives null out.
        if (!parent) break;
        hwnd = parent;
    }
    return hwnd;
}

int defaultButtonId(HWND dialog, DialogState* s) {
    if (s && s->defId) return s->defId;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
            // Pinned: later the default look may move to the focused button for a while.
            if (s) s->defId = GetDlgCtrlID(c);
            return GetDlgCtrlID(c);
        }
    }
    return 0;
}

namespace {

void setButtonLook(HWND button, bool asDefault) {
    if (button && IsWindow(button)) SendMessageW(button, BM_SETSTYLE, asDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void moveDefaultLook(HWND dialog, HWND focus, LRESULT focusCode) {
    DialogState* s = stateOf(dialog);
    if (!s) return;
    // Looked up before any look changes, since the search goes by the default look and pins the id
    // it finds.
    int defId = defaultButtonId(dialog, s);
    HWND real = defId ? GetDlgItem(dialog, defId) : nullptr;
    bool pushButton = (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    // Only a push button other than the real default borrows the look. Example: with OK as
    // default, focus on Cancel makes OK plain and Cancel default; focus on an edit then makes
    // Cancel plain and OK default again.
    HWND borrower = pushButton && focus != real ? focus : nullptr;
    if (s->borrowedDefault && s->borrowedDefault != borrower) setButtonLook(s->borrowedDefault, false);
    s->borrowedDefault = borrower;
    if (borrower) {
        setButtonLook(real, false);
        setButtonLook(borrower, true);
    } else if (real && !(SendMessageW(real, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
        setButtonLook(real, true);
    }
}

}  // namespace

void setDialogFocus(HWND dialog, HWND control) {
    if (!control) return;
    LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
    // Start 0 and end -1 select the whole text.
    if (code & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    moveDefaultLook(dialog, control, code);
    SetFocus(control);
}

HWND firstTabStop(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(c, GWL_STYLE);
        // Direct children are checked in z-order, and by their own style bits, so a hidden dialog
        // still yields its first tab stop.
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
    }
    return nullptr;
}

}  // namespace ce::dialogs
