// The dialog window class: DefDlgProcW and the class registration.
#include "dialogs/control_ids.h"
#include "dialogs/dialog_state.h"
#include "dialogs/dialogs.h"

namespace ce::dialogs {
namespace {

// Messages whose dialog-procedure result is the window procedure's result, not DWL_MSGRESULT.
bool returnsProcResult(UINT msg) {
    switch (msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
        case 0x0037:   // WM_QUERYDRAGICON
        case 0x0039:   // WM_COMPAREITEM
        case 0x002E:   // WM_VKEYTOITEM
        case 0x002F:   // WM_CHARTOITEM
            return true;
        default:
            return false;
    }
}

// This is the colour of the LTGRAY_BRUSH stock brush, so the background behind text blends into
// the face that brush paints.
constexpr COLORREF kDialogFace = RGB(0xC0, 0xC0, 0xC0);

// A stock object, so neither the dialog nor the code that receives it from a WM_CTLCOLOR message
// has to delete it.
HBRUSH faceBrush() { return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)); }

void saveFocus(HWND dialog, DialogState* s) {
    HWND focus = GetFocus();
    // A focus outside the dialog leaves the earlier saved control in place, so a late or repeated
    // save does not lose it.
    if (focus && IsChild(dialog, focus)) s->focusSave = focus;
}

void restoreFocus(HWND dialog, DialogState* s) {
    HWND target = s->focusSave;
    // The saved control may have been destroyed, moved to another parent, disabled or hidden since
    // it was saved; the first tab stop then takes its place.
    if (!target || !IsWindow(target) || !IsChild(dialog, target) || !IsWindowEnabled(target) ||
        !IsWindowVisible(target))
        target = firstTabStop(dialog);
    // Plain SetFocus rather than setDialogFocus: coming back to a dialog must not reselect an
    // edit's text. With no target the focus stays where it is.
    if (target) SetFocus(target);
}

LRESULT defIdResult(HWND dialog, DialogState* s) {
    int id = defaultButtonId(dialog, s);
    // The id is in the low word and DC_HASDEFID in the high word, so a result of 0 means that
    // there is no default button.
    return id ? MAKELONG(id, DC_HASDEFID) : 0;
}

void setDefId(HWND dialog, DialogState* s, int id) {
    // The old default goes back to a plain push button, the new one takes the default look.
    int old = defaultButtonId(dialog, s);
    if (old && old != id) {
        HWND b = GetDlgItem(dialog, old);
        // The button is asked for its current kind first, so a control that does not look like a
        // default button is not restyled. Example: with default 1 and a new id 2, button 1 turns
        // plain here and button 2 takes the default look below.
        if (b && (SendMessageW(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            SendMessageW(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    // Stored even when no control has this id yet; defaultButtonId then returns it without
    // searching the children.
    if (s) s->defId = id;
    HWND b = GetDlgItem(dialog, id);
    if (b && (SendMessageW(b, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessageW(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The close box and WM_CLOSE act as the Cancel button, unless that button is there and disabled.
void postCancel(HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) return;
    // Posted, not sent, so the dialog procedure gets the command only after the current message is
    // finished. Without a Cancel button the command still goes out, with a null control handle.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

// Runs for messages the dialog procedure left unhandled, and for WM_NCDESTROY in either case. The
// state may be null, so each case that uses it checks first.
LRESULT defaultHandling(HWND dialog, DialogState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Sent to the dialog itself, so it passes through DefDlgProcW again and the dialog
            // procedure can choose the brush; otherwise the WM_CTLCOLORDLG case below supplies it.
            auto brush = reinterpret_cast<HBRUSH>(
                SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
            if (!brush) brush = faceBrush();
            RECT rc{};
            GetClientRect(dialog, &rc);
            FillRect(dc, &rc, brush);
            return 1;
        }
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORMSGBOX: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, kDialogFace);
            SetTextColor(dc, RGB(0, 0, 0));
            return reinterpret_cast<LRESULT>(faceBrush());
        }
        case WM_SETFOCUS:
            if (s) restoreFocus(dialog, s);
            return 0;
        case WM_ACTIVATE:
            if (!s) break;
            // Deactivation stores the focused control, and activation by mouse or otherwise puts
            // the focus back on it.
            if (LOWORD(wParam) == WA_INACTIVE) saveFocus(dialog, s);
            else restoreFocus(dialog, s);
            return 0;
        case WM_SHOWWINDOW:
            // Hiding also saves the focus; the message still goes on to DefWindowProcW.
            if (s && !wParam) saveFocus(dialog, s);
            break;
        case WM_CLOSE:
            postCancel(dialog);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are used by the system, so they are masked off:
            // 0xF063 still compares as SC_CLOSE, 0xF060.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                postCancel(dialog);
                return 0;
            }
            break;
        case DM_GETDEFID:
            return defIdResult(dialog, s);
        case DM_SETDEFID:
            setDefId(dialog, s, static_cast<int>(wParam));
            return TRUE;
        case WM_SETFONT:
            if (s) {
                // Only a font the dialog owns is deleted, and not when the same handle is set
                // again, as buildDialog does: s->font would then name a deleted object.
                if (s->ownsFont && s->font && s->font != reinterpret_cast<HFONT>(wParam)) DeleteObject(s->font);
                s->font = reinterpret_cast<HFONT>(wParam);
                s->ownsFont = false;
            }
            return 0;
        case WM_GETFONT:
            return s ? reinterpret_cast<LRESULT>(s->font) : 0;
        case WM_NEXTDLGCTL: {
            HWND target = nullptr;
            // A nonzero low word means wParam is the control's handle; otherwise wParam only gives
            // the direction, nonzero for the previous tab stop.
            if (LOWORD(lParam)) {
                target = reinterpret_cast<HWND>(wParam);
            } else {
                HWND focus = GetFocus();
                if (focus && !IsChild(dialog, focus)) focus = nullptr;
                target = GetNextDlgTabItem(dialog, focus, wParam != 0);
            }
            if (target && IsChild(dialog, target)) setDialogFocus(dialog, target);
            return 0;
        }
        case WM_NCDESTROY: {
            // The default handling runs first, while the state can still be reached; after
            // releaseState no code may use s.
            LRESULT r = DefWindowProcW(dialog, msg, wParam, lParam);
            releaseState(dialog);
            return r;
        }
        default:
            break;
    }
    return DefWindowProcW(dialog, msg, wParam, lParam);
}

}  // namespace

}  // namespace ce::dialogs

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    using namespace ce::dialogs;
    // WM_NCDESTROY only looks the state up: creating one for a window on its way out would serve
    // no purpose.
    DialogState* s = msg == WM_NCDESTROY ? stateOf(dialog) : ensureState(dialog);
    if (s && s->proc) {
        // The procedure may destroy the dialog and with it the state, so s is not used again until
        // it has been fetched anew below.
        DLGPROC proc = s->proc;
        BOOL handled = proc(dialog, msg, wParam, lParam);
        // WM_NCDESTROY goes on to the default handling even when the procedure handled it, because
        // that is where the state is freed.
        if (handled && msg != WM_NCDESTROY) {
            if (returnsProcResult(msg)) return handled;
            // The procedure stores its real result in this slot before it returns TRUE; the slot
            // is not cleared between messages.
            return GetWindowLongW(dialog, DWL_MSGRESULT);
        }
        // The procedure may have destroyed the dialog.
        bool goingAway = msg == WM_DESTROY || msg == WM_NCDESTROY;
        if (!goingAway && !IsWindow(dialog)) return 0;
        s = goingAway ? stateOf(dialog) : ensureState(dialog);
    }
    return defaultHandling(dialog, s, msg, wParam, lParam);
}

namespace ce::dialogs {

void registerDialogClass() {
    for (const char16_t* name : {kDialogClassName, kDialogClassAlias}) {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = DefDlgProcW;
        // Room for the documented dialog slots and the state pointer. Without it ensureState
        // cannot store the state and returns null.
        wc.cbWndExtra = kDialogExtraBytes;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
}

}  // namespace ce::dialogs
