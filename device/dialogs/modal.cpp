// Template dialogs: modal and modeless creation, EndDialog.
#include "dialogs/builder.h"
#include "dialogs/dialog_state.h"
#include "dialogs/dialogs.h"
#include "dialogs/template.h"
#include "resources/resources.h"

namespace ce::dialogs {
namespace {

// Without a size (the API takes only a pointer) a template from the program's resources is bounded by
// its resource; one built in memory by the program is trusted up to this much.
constexpr size_t kUnknownTemplateSize = 64 * 1024;

size_t templateSize(const void* tmpl) {
    size_t inResource = ce::res::dataSizeAt(tmpl);
    return inResource ? inResource : kUnknownTemplateSize;
}

}  // namespace

HWND createDialogFromTemplate(HINSTANCE instance, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                              LPARAM param) {
    auto parsed = parseDialogTemplate(static_cast<const uint8_t*>(tmpl), size);
    if (!parsed) return nullptr;
    return buildDialog(layoutFromTemplate(*parsed), instance, owner, proc, param, true);
}

INT_PTR dialogBoxFromTemplate(HINSTANCE instance, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                              LPARAM param) {
    auto parsed = parseDialogTemplate(static_cast<const uint8_t*>(tmpl), size);
    if (!parsed) return -1;
    HWND dialog = buildDialog(layoutFromTemplate(*parsed), instance, owner, proc, param, false);
    if (!dialog) return -1;
    return runModal(dialog, owner);
}

}  // namespace ce::dialogs

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    return ce::dialogs::dialogBoxFromTemplate(instance, tmpl, ce::dialogs::templateSize(tmpl), owner, proc, param);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    return ce::dialogs::createDialogFromTemplate(instance, tmpl, ce::dialogs::templateSize(tmpl), owner, proc,
                                                 param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    using namespace ce::dialogs;
    DialogState* s = stateOf(dialog);
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    s->ended = true;
    s->result = result;
    // The owner is enabled before the dialog hides, so activation can go back to it.
    if (s->ownerDisabled && s->owner && IsWindow(s->owner)) EnableWindow(s->owner, TRUE);
    s->ownerDisabled = false;
    ShowWindow(dialog, SW_HIDE);
    // Wakes the modal loop when EndDialog comes from outside the dialog's own messages.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}
