// The dialog manager's entry points for the rest of the device.
#pragma once
#include <cstddef>

#include "windows.h"

namespace ce::dialogs {

// Class name of dialog windows (the documented "#32770" is registered as an alias).
inline constexpr const char16_t* kDialogClassName = u"Dialog";
inline constexpr const char16_t* kDialogClassAlias = u"#32770";

// Registers the dialog classes; the device calls it at process start (startup/).
void registerDialogClass();

// Builds a dialog from a template of `size` bytes (templates are untrusted input: nothing is read past it).
// Null when the template is malformed or a control cannot be created.
HWND createDialogFromTemplate(HINSTANCE instance, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                              LPARAM param);
// Runs the dialog modally; -1 when it cannot be created.
INT_PTR dialogBoxFromTemplate(HINSTANCE instance, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                              LPARAM param);

}  // namespace ce::dialogs
