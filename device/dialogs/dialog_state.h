// Per-dialog state, kept in the dialog window's extra bytes and freed with the window.
#pragma once
#include <functional>

#include "dialogs/layout.h"
#include "windows.h"

namespace ce::dialogs {

// Extra bytes of a dialog window: DWL_MSGRESULT (0), DWL_DLGPROC (4), DWL_USER (8) as documented,
// then the dialog manager's own pointer.
inline constexpr int kStateOffset = 12;
inline constexpr int kDialogExtraBytes = kStateOffset + static_cast<int>(sizeof(void*)) + 4;

struct DialogState {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    bool ownsFont = false;
    BaseUnits units;
    HWND focusSave = nullptr;     // the control that had the focus when the dialog was deactivated
    int defId = 0;                // set with DM_SETDEFID, or the BS_DEFPUSHBUTTON control once looked up
    HWND borrowedDefault = nullptr;   // a push button drawn as the default while it has the focus
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND owner = nullptr;         // top-level owner disabled while a modal dialog runs
    bool ownerDisabled = false;
    void* appData = nullptr;      // the device's own dialogs (message box, file open) keep their data here

    ~DialogState();
};

// The state of a dialog window, or null when `hwnd` is not a dialog (or is gone).
DialogState* stateOf(HWND hwnd);
// The state of a dialog window, created on first use; null when the window has no room for it.
DialogState* ensureState(HWND hwnd);
// Frees the state (when the window is destroyed).
void releaseState(HWND hwnd);

// Top-level window that contains `hwnd` (itself when it is top-level).
HWND topLevelOf(HWND hwnd);

// The dialog's default button id (DM_GETDEFID), or 0 when it has none.
int defaultButtonId(HWND dialog, DialogState* s);
// Focus moves the dialog manager makes: edits get their whole text selected, as when tabbing into them,
// and a push button that takes the focus shows the default look while it has it.
void setDialogFocus(HWND dialog, HWND control);
// First visible, enabled WS_TABSTOP control, or null.
HWND firstTabStop(HWND dialog);

}  // namespace ce::dialogs
