// Dialog templates as untrusted input: the input is the program's one dialog resource, so the device
// bounds the template by the resource's size, as it does for the program's own dialogs. The template is
// parsed, the dialog and its controls are built, painted and destroyed; nothing may read past the
// resource, and a dialog that was made must go away whole, with every graphics object and handle it took.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/handles.h"
#include "dialogs/template.h"
#include "fuzz_device.h"
#include "gdi/objects.h"
#include "resources/resources.h"
#include "windows.h"

namespace {

// The input, copied into a buffer of exactly its size so that a read past it is caught.
std::unique_ptr<uint8_t[]> resourceBytes;
ce::res::Entry resourceEntry{nullptr, 5 /* RT_DIALOG */, nullptr, 1, nullptr, 0};
HWND owner = nullptr;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "dialog fuzzer: %s\n", what);
    std::abort();
}

BOOL CALLBACK dialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

}  // namespace

// The program's resource table: this one dialog.
ce::res::Table ceProgramResources() {
    return ce::res::Table{resourceEntry.data ? &resourceEntry : nullptr, resourceEntry.data ? 1u : 0u};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::device();
    if (!owner) {
        owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr,
                                nullptr, nullptr);
    }
    if (size == 0) return 0;
    resourceBytes.reset(new uint8_t[size]);
    memcpy(resourceBytes.get(), data, size);
    resourceEntry.data = resourceBytes.get();
    resourceEntry.size = static_cast<uint32_t>(size);

    auto parsed = ce::dialogs::parseDialogTemplate(resourceBytes.get(), size);
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(5));
    if (!found || SizeofResource(nullptr, found) != size) fault("the dialog resource is not found");
    auto tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, found)));

    const size_t objectsBefore = ce::gdi::objects().liveCount();
    const size_t handlesBefore = ce::handles::liveCount();
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), tmpl, owner, dialogProc, 0);
    if (dialog && !parsed) fault("a dialog was made from a template the parser refuses");
    if (dialog) {
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        fuzz::pump();
        DestroyWindow(dialog);
        if (IsWindow(dialog)) fault("a destroyed dialog is still a window");
    }
    fuzz::pump();
    if (ce::gdi::objects().liveCount() != objectsBefore) fault("graphics objects are left behind by a dialog");
    if (ce::handles::liveCount() != handlesBefore) fault("handles are left behind by a dialog");
    resourceEntry.data = nullptr;
    resourceEntry.size = 0;
    resourceBytes.reset();
    return 0;
}
