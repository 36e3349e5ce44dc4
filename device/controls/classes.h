// The device's built-in window classes. The window manager registers them when a process starts;
// the common controls (trackbar, month calendar) come with InitCommonControls / InitCommonControlsEx.
#pragma once

namespace ce::controls {

void registerStandardClasses();   // EDIT, BUTTON, STATIC, LISTBOX, COMBOBOX (and the combo's drop list)

// Each control file registers its own class.
void registerEditClass();
void registerButtonClass();
void registerStaticClass();
void registerListBoxClass();
void registerComboBoxClass();
void registerTrackbarClass();
void registerMonthCalendarClass();

}  // namespace ce::controls
