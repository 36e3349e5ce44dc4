// System metrics and cursors.
#include "state.h"
#include "system/process.h"

namespace {

// Cursor handles are small constants; the device shows only the arrow and the wait cursor.
HCURSOR cursorHandle(int id) { return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x10000 + id)); }

}  // namespace

// The screen size comes from the process's profile; the other metrics are constants. An index not
// listed gives 0, which a caller can't tell from a real zero.
int GetSystemMetrics(int index) {
    const auto& p = ce::Process::get().profile();
    switch (index) {
    case SM_CXSCREEN: return p.screenWidth;
    case SM_CYSCREEN: return p.screenHeight;
    case SM_CXVSCROLL: return 13;
    case SM_CYHSCROLL: return 13;
    case SM_CYCAPTION: return ce::kernel::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 8;
    default: return 0;
    }
}

// Only ordinal names work. The handle is computed from the id without checking that such a cursor
// exists.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    return cursorHandle(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = ce::kernel::state();
    HCURSOR old = s.cursor;
    s.cursor = cursor;
    // This is the handle LoadCursorW returns for id 32514: 0x10000 + 32514 = 98050.
    bool wait = cursor == cursorHandle(32514);
    bool wasWait = old == cursorHandle(32514);
    // The host hears only of changes into or out of the wait cursor, so setting the same cursor
    // repeatedly costs it nothing.
    if (wait != wasWait) ce::Process::get().host().setWaitCursor(wait);
    return old;
}

HCURSOR GetCursor() { return ce::kernel::state().cursor; }

BOOL MessageBeep(UINT) { return TRUE; }
