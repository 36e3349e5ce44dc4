#include "controls/classes.h"
#include "dialogs/dialogs.h"
#include "event_loop.h"
#include "kernel.h"
#include "state.h"

namespace ce::kernel {

void registerBuiltinClasses() {
    ce::controls::registerStandardClasses();
    ce::dialogs::registerDialogClass();
}

bool startUp(bool withSocket, std::string& error) {
    registerBuiltinClasses();
    if (withSocket && !startProgramSocket()) {
        error = "cannot open the program socket in the device's run folder";
        return false;
    }
    return true;
}

void shutDown() {
    auto& s = state();
    std::vector<HWND> tops;
    for (Window* w : s.topLevels) tops.push_back(w->handle);
    for (HWND h : tops) DestroyWindow(h);
    stopProgramSocket();
    s.notifier.reset();
    s.notifyWindow = nullptr;
    s.graveyard.clear();
    s.windows.clear();
    s.topLevels.clear();
    s.classes.clear();
    s.posted.clear();
    s.input.clear();
    s.timers.clear();
    s.notifyIcons.clear();
    s.caret = Caret{};
    s.focus = s.active = s.capture = nullptr;
    s.quitPosted = false;
    s.screen.reset();
    s.screenDirty = false;
}

size_t windowCount() { return state().windows.size(); }

}  // namespace ce::kernel
