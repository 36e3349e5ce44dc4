// The window list as `cedevice windows` prints it: what a user sees of every window and control.
#include <sstream>

#include "common/control_description.h"
#include "common/json_text.h"
#include "common/utf.h"
#include "kernel/state.h"
#include "shell/program_requests.h"

namespace ce::shell {
namespace {

using namespace ce::kernel;

std::string jsonString(std::u16string_view s) { return jsonQuoted(toUtf8(s)); }

// What a control adds of its own: its items, check state, range or date.
std::string controlMembers(Window* w) {
    ControlDescription control;
    sendMessage(w, WM_DESCRIBE_CONTROL, 0, reinterpret_cast<LPARAM>(&control));
    return control.json();
}

void describe(std::ostringstream& out, Window* w) {
    auto& s = state();
    RECT r = windowRectOnScreen(w);
    out << "{\"handle\":" << reinterpret_cast<uintptr_t>(w->handle)
        << ",\"parent\":" << reinterpret_cast<uintptr_t>(w->isChild() ? w->parent->handle : nullptr)
        << ",\"owner\":" << reinterpret_cast<uintptr_t>(w->owner) << ",\"class\":" << jsonString(w->cls->name)
        << ",\"text\":" << jsonString(w->text) << ",\"id\":" << static_cast<long long>(w->id) << ",\"style\":" << w->style
        << ",\"rect\":[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]"
        << ",\"visible\":" << (visibleChain(w) ? "true" : "false")
        << ",\"enabled\":" << (enabledChain(w) ? "true" : "false")
        << ",\"focus\":" << (s.focus == w->handle ? "true" : "false")
        << ",\"foreground\":" << (s.active == w->handle ? "true" : "false");
    out << controlMembers(w) << "}\n";
    for (Window* c : w->children) describe(out, c);
}

}  // namespace

std::string windowsJson() {
    std::ostringstream out;
    for (Window* w : state().topLevels) describe(out, w);
    if (state().shell.iconsJson) out << state().shell.iconsJson();
    return out.str();
}

}  // namespace ce::shell
