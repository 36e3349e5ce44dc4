// The desktop notification of an alarm, and its actions coming back as what the user would do on the
// device: "Show" brings the window to the front, "Acknowledge" taps it.
#include "common/utf.h"
#include "notify.h"
#include "state.h"
#include "system/process.h"
#include "windows.h"

namespace ce::kernel {
namespace {

void answer(desktop::Notifier::Action action) {
    auto& s = state();
    Window* w = lookup(s.notifyWindow);
    if (!w) return;   // withdrawn, or its window is gone
    HWND top = topLevelOf(w)->handle;
    ShowWindow(top, SW_SHOW);
    SetForegroundWindow(top);
    if (action != desktop::Notifier::Action::Acknowledge) return;
    const RECT r = windowRectOnScreen(w);
    host::InputEvent e{host::InputEvent::Kind::StylusDown, (r.left + r.right) / 2, (r.top + r.bottom) / 2};
    queueInput(e);
    e.kind = host::InputEvent::Kind::StylusUp;
    queueInput(e);
}

// The caption of the window owning `w` (the program's main window).
std::u16string programName(Window* w) {
    for (int depth = 0; depth < 16 && w && w->owner; ++depth) {
        Window* owner = lookup(w->owner);
        if (!owner) break;
        w = owner;
    }
    w = topLevelOf(w);
    return w && !w->text.empty() ? w->text : u"Handheld device";
}

}  // namespace
}  // namespace ce::kernel

using namespace ce::kernel;

BOOL CeNotifyDesktop(HWND window, LPCWSTR text) {
    Window* w = lookup(window);
    if (!w || !text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A device run on purpose without a screen (scripts, tests) keeps the desktop out of it.
    if (!ce::Process::get().host().attended()) return FALSE;
    auto& s = state();
    if (!s.notifier) {
        s.notifier = std::make_unique<ce::desktop::Notifier>();
        s.notifier->onAction = answer;
    }
    s.notifyWindow = window;
    return s.notifier->show(ce::toUtf8(programName(w)), ce::toUtf8(ce::wideView(text))) ? TRUE : FALSE;
}

BOOL CeWithdrawDesktopNotification() {
    auto& s = state();
    s.notifyWindow = nullptr;
    if (s.notifier) s.notifier->withdraw();
    return TRUE;
}
