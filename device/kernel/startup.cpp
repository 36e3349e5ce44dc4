#include <utility>

#include "event_loop.h"
#include "kernel.h"
#include "state.h"

namespace ce::kernel {

bool startUp(bool withSocket, std::string& error) {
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
    s.notifier.reset();   // the alarm's notification goes while the windows its actions reach are there
    // Every field back to a fresh process's, a field added later included; the old windows and classes are
    // freed once the fresh state is in place.
    const KernelState ended = std::exchange(s, KernelState{});
}

size_t windowCount() { return state().windows.size(); }

}  // namespace ce::kernel
