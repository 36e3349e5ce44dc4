// Reading and writing dialog controls by id; dialog units.
#include <algorithm>
#include <string>

#include "dialogs/control_ids.h"
#include "dialogs/dialog_state.h"
#include "dialogs/int_text.h"

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, which a caller cannot tell from a control that answered 0.
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    return static_cast<BOOL>(SendMessageW(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
    // Emptied first, so the caller has a terminated string even when the control is missing.
    if (text && maxCount > 0) text[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item || !text || maxCount <= 0) return 0;
    return static_cast<UINT>(SendMessageW(item, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::u16string text = ce::dialogs::formatInt(value, isSigned != 0);
    return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Cleared up front, so each early return reports failure; the flag is what tells a failed 0
    // from a real one.
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    LRESULT length = SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
    if (length < 0 || length > 4096) return 0;   // no number is that long
    // One more than the length, because the size given to WM_GETTEXT counts the terminator.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    LRESULT got = SendMessageW(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (got < 0) got = 0;
    // Cut to the characters copied, since parseInt would reject a trailing null. For "42" the
    // buffer holds 3, WM_GETTEXT returns 2, and 2 remain.
    text.resize(std::min<size_t>(static_cast<size_t>(got), text.size()));
    auto value = ce::dialogs::parseInt(text, isSigned != 0);
    if (!value) return 0;
    if (translated) *translated = TRUE;
    return *value;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    // The control's answer is ignored: TRUE only means that the control exists.
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!dialog || !IsWindow(dialog)) return FALSE;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        // Both ends of the range are included. If check lies outside it, all buttons in the range
        // are cleared.
        if (id >= first && id <= last) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

LONG GetDialogBaseUnits() {
    // Default units, the same that baseUnitsOf returns for the device's own font; dialogs with
    // another font need MapDialogRect.
    ce::dialogs::BaseUnits units;
    return MAKELONG(units.x, units.y);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return FALSE;
    // stateOf rather than ensureState, so that asking about a window without a state fails instead
    // of giving it one.
    ce::dialogs::DialogState* s = ce::dialogs::stateOf(dialog);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Each edge is scaled by the units of the dialog's font. With 6 x 13 units, a right edge of 50
    // becomes 75 and a bottom edge of 14 becomes 23 (22.75 rounded).
    rect->left = ce::dialogs::unitsToPixelsX(rect->left, s->units);
    rect->right = ce::dialogs::unitsToPixelsX(rect->right, s->units);
    rect->top = ce::dialogs::unitsToPixelsY(rect->top, s->units);
    rect->bottom = ce::dialogs::unitsToPixelsY(rect->bottom, s->units);
    return TRUE;
}
