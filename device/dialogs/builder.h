// Builds a dialog window and its controls from a layout; shared by templates and the device's own boxes.
#pragma once
#include "dialogs/layout.h"
#include "windows.h"

namespace ce::dialogs {

// Work area of the screen: everything above the task bar.
RECT workArea();

// Creates the dialog hidden (unless `showIfVisible` and the layout has WS_VISIBLE), its controls,
// sends WM_INITDIALOG with `param` and applies the focus rule. `appData` is stored in the dialog's
// state before any message reaches `proc`. Null when the window or a control cannot be created.
HWND buildDialog(const DialogLayout& layout, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param,
                 bool showIfVisible, void* appData = nullptr);

// Runs a dialog built hidden by buildDialog until EndDialog; returns its end code.
INT_PTR runModal(HWND dialog, HWND owner);

}  // namespace ce::dialogs
