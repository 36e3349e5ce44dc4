// The desktop notification of an alarm, and its actions coming back to the program as what they mean: a
// message naming the action, whatever window is in front, never a simulated tap.
#include "common/utf.h"
#include "notify.h"
#include "state.h"
#include "system/process.h"
#include "windows.h"

namespace ce::kernel {
namespace {

void answer(desktop::Notifier::Action action) {
    auto& s = state();
    if (!lookup(s.notifyWindow)) return;   // withdrawn, or its window is gone
    const WPARAM meaning = action == desktop::Notifier::Action::Acknowledge ? CENDA_ACKNOWLEDGE : CENDA_SHOW;
    PostMessageW(s.notifyWindow, s.notifyMessage, meaning, 0);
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

BOOL CeNotifyDesktop(HWND window, UINT callbackMessage, LPCWSTR text) {
    Window* w = lookup(window);
    if (!w || !text || callbackMessage == 0) {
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
    s.notifyMessage = callbackMessage;
    return s.notifier->show(ce::toUtf8(programName(w)), ce::toUtf8(ce::wideView(text))) ? TRUE : FALSE;
}

BOOL CeWithdrawDesktopNotification() {
    auto& s = state();
    s.notifyWindow = nullptr;
    s.notifyMessage = 0;
    if (s.notifier) s.notifier->withdraw();
    return TRUE;
}
