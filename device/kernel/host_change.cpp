// The device's host changes while the program runs: the window's display ends (a logout), or a display is
// there for a program without a window (the user's session came back, or a start handed one over).
#include <cstdlib>

#include "state.h"
#include "system/desktop_session.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

struct HostChange {
    bool lost = false;     // the window's display ended
    bool wanted = false;   // a display is there to show the window on
};

HostChange& pending() {
    static HostChange c;
    return c;
}

// The new window shows the whole screen, named for the program in front.
void showWholeScreen() {
    const auto& profile = Process::get().profile();
    markScreenDirty(RECT{0, 0, profile.screenWidth, profile.screenHeight});
    Window* front = lookup(state().active);
    if (!front && !state().topLevels.empty()) front = state().topLevels.front();
    showProgramOnHost(front);
    flushScreen();
}

}  // namespace

void displayLost() {
    // What was typed is kept, as at a close from outside, and the program runs on: its windows are asked
    // to give back what they can, as when the device runs short.
    for (Window* t : state().topLevels)
        if (!t->owner) PostMessageW(t->handle, WM_HIBERNATE, 0, 0);
    pending().lost = true;
}

bool showOnSession(const session::Variables& vars) {
    if ((Process::get().hasWindow() && !pending().lost) || !session::displayAnswers(vars)) return false;
    // The window and what it loads (input methods, the sound server) take the session from the environment.
    for (const char* name : session::kNames) {
        const std::string* value = nullptr;
        for (const auto& [n, v] : vars)
            if (n == name) value = &v;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    pending().wanted = true;
    return true;
}

void applyHostChange() {
    auto& change = pending();
    auto& process = Process::get();
    if (change.lost) {
        change.lost = false;
        process.closeWindow();
    }
    if (change.wanted || process.windowWanted()) {
        change.wanted = false;
        if (process.openWindow()) showWholeScreen();
    }
}

}  // namespace ce::kernel
