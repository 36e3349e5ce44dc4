// Keyboard navigation in dialogs: tab order, groups, and IsDialogMessageW.
#include <vector>

#include "dialogs/control_ids.h"
#include "dialogs/dialog_state.h"

namespace ce::dialogs {
namespace {

// Takes a snapshot of the direct children in z-order, which serves as the tab order. The searches
// below can then step through it by index.
std::vector<HWND> childrenOf(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

// Looks at the control's own style bits, so controls count as usable even while the dialog itself
// is still hidden.
bool usable(HWND c) {
    LONG style = GetWindowLongW(c, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool isTabStop(HWND c) { return usable(c) && (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP); }

// The direct child of `dialog` that contains `hwnd` (a control's own children report as the control).
HWND controlOf(HWND dialog, HWND hwnd) {
    while (hwnd && GetParent(hwnd) != dialog) {
        // For a window without WS_CHILD, GetParent can return the owner, so the climb stops here
        // rather than leave the window's own tree.
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

// GetKeyState sets the high bit while the key is down, which makes the SHORT negative.
bool shiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// Sent rather than posted, so the dialog procedure has run by the time this returns. `control` may
// be null when the dialog has no such button.
void sendCommand(HWND dialog, int id, HWND control) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Enter: the focused push button, else the default button (DM_GETDEFID), else IDOK.
void pressDefault(HWND dialog, HWND focus, LRESULT focusCode) {
    // A disabled focused button falls through to the default button.
    if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
        sendCommand(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    // A disabled default button swallows Enter, while a missing one still sends its command with a
    // null control.
    if (button && !IsWindowEnabled(button)) return;
    sendCommand(dialog, id, button);
}

}  // namespace
}  // namespace ce::dialogs

HWND GetNextDlgTabItem(HWND dialog, HWND ctl, BOOL previous) {
    using namespace ce::dialogs;
    if (!dialog || !IsWindow(dialog)) return nullptr;
    std::vector<HWND> kids = childrenOf(dialog);
    if (kids.empty()) return nullptr;
    const int n = static_cast<int>(kids.size());
    HWND from = ctl ? controlOf(dialog, ctl) : nullptr;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (kids[i] == from) start = i;
    if (start < 0) start = previous ? 0 : n - 1;   // so the first step lands on the first (last) control
    for (int step = 1; step <= n; ++step) {
        // Adding n * 2 keeps the dividend from going negative: with n = 4, start 0 and step 4
        // going back, (0 - 4 + 8) % 4 = 0. The last step returns to the start, so a lone tab stop
        // finds itself.
        int i = previous ? (start - step + n * 2) % n : (start + step) % n;
        if (isTabStop(kids[i])) return kids[i];
    }
    // No tab stop at all: the caller gets its own control back, or null if it gave none.
    return from;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND ctl, BOOL previous) {
    using namespace ce::dialogs;
    if (!dialog || !IsWindow(dialog)) return nullptr;
    std::vector<HWND> kids = childrenOf(dialog);
    const int n = static_cast<int>(kids.size());
    HWND from = ctl ? controlOf(dialog, ctl) : nullptr;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (kids[i] == from) at = i;
    // A null or foreign `ctl` gives the first child, whether or not it is usable.
    if (at < 0) return n ? kids[0] : nullptr;
    // A group runs from a WS_GROUP control up to the next one.
    int first = at;
    while (first > 0 && !(GetWindowLongW(kids[first], GWL_STYLE) & WS_GROUP)) --first;
    int last = at;
    while (last + 1 < n && !(GetWindowLongW(kids[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
    // With WS_GROUP on children 0, 1 and 4 and `at` = 3, the group is 1 to 3 and size is 3. Going
    // forward, offset 2 wraps to (2 + 1) % 3 = 0, which is child 1.
    const int size = last - first + 1;
    for (int step = 1; step < size; ++step) {
        int offset = at - first;
        int i = first + (previous ? (offset - step + size * 2) % size : (offset + step) % size);
        // WS_TABSTOP is not required here, so arrows reach radio buttons that Tab skips.
        if (usable(kids[i])) return kids[i];
    }
    return from;
}

// TRUE means the message was consumed or already dispatched here, so the caller must not dispatch
// it again. FALSE leaves it to the caller.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    using namespace ce::dialogs;
    if (!dialog || !msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;

    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
        // Asks the control which keys it wants for itself; the answer decides whether a key
        // navigates or is delivered.
        LRESULT code = msg->hwnd ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
        bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
        if (msg->message == WM_KEYDOWN && !wantsAll) {
            HWND focus = msg->hwnd != dialog ? msg->hwnd : nullptr;
            switch (msg->wParam) {
                case VK_TAB:
                    // Leaves only the switch, so the key goes on to the normal dispatch at the
                    // end.
                    if (code & DLGC_WANTTAB) break;
                    if (HWND next = GetNextDlgTabItem(dialog, focus, shiftDown())) setDialogFocus(dialog, next);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    if (!focus) return TRUE;
                    bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(dialog, focus, back);
                    // The focus may be a window inside a control, while `next` is a direct child,
                    // so the comparison uses the containing control. Without it, a group of one
                    // would be focused and clicked again.
                    if (next && next != controlOf(dialog, focus)) {
                        setDialogFocus(dialog, next);
                        // Moving onto a radio button chooses it, as a tap would.
                        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                            SendMessageW(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN:
                    pressDefault(dialog, focus, code);
                    return TRUE;
                case VK_ESCAPE: {
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    // A disabled Cancel button swallows Escape. With no such button IDCANCEL is
                    // still sent, and the dialog procedure decides; messageBoxProc turns it into
                    // OK for an OK-only box.
                    if (cancel && !IsWindowEnabled(cancel)) return TRUE;
                    sendCommand(dialog, IDCANCEL, cancel);
                    return TRUE;
                }
                default:
                    break;
            }
        }
        if (msg->message == WM_CHAR && !wantsAll && !(code & DLGC_WANTCHARS)) {
            // The characters of the keys handled above never reach a control that did not ask for them.
            char16_t ch = static_cast<char16_t>(msg->wParam);
            if ((ch == u'\t' && !(code & DLGC_WANTTAB)) || ch == u'\r' || ch == 0x1B) return TRUE;
        }
    }
    // Turns key presses into WM_CHAR messages, which are posted and come through the message loop
    // separately.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}
