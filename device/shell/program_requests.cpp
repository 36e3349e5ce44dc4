// Requests that reach a running program through its socket: input, screenshots, the window list,
// cross-process window messages, clock changes and the program's object counts.
#include "shell/program_requests.h"

#include <unistd.h>

#include <sstream>
#include <vector>

#include "common/socket_line.h"
#include "common/utf.h"
#include "gdi/png.h"
#include "kernel/remote_messages.h"
#include "kernel/state.h"
#include "kernel/stats.h"
#include "system/process.h"

namespace ce::shell {
namespace {

using namespace ce::kernel;
using Kind = host::InputEvent::Kind;

// A class or window name of a find request; the longest a window's text may be.
constexpr size_t kMaxFindBytes = 4 * 32768;

bool unhexText(const std::string& hex, std::string& out) {
    std::vector<unsigned char> bytes;
    if (!unhex(hex, bytes, kMaxFindBytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Local top-level window of class (and title, when given), front first.
HWND findLocal(std::u16string_view cls, const std::u16string* title) {
    for (Window* w : state().topLevels) {
        if (!equalsNoCase(w->cls->name, cls)) continue;
        if (title && w->text != *title) continue;
        return w->handle;
    }
    return nullptr;
}

std::string handleInput(std::istringstream& in) {
    std::string what;
    in >> what;
    host::InputEvent e{};
    if (what == "down" || what == "move" || what == "up") {
        e.kind = what == "down" ? Kind::StylusDown : what == "move" ? Kind::StylusMove : Kind::StylusUp;
        if (!(in >> e.x >> e.y)) return "error: expected X Y";
    } else if (what == "keydown" || what == "keyup") {
        e.kind = what == "keydown" ? Kind::KeyDown : Kind::KeyUp;
        unsigned vk = 0, ch = 0;
        if (!(in >> vk)) return "error: expected a virtual key";
        in >> ch;
        e.vk = vk;
        e.ch = static_cast<char16_t>(ch);
    } else if (what == "char") {
        unsigned ch = 0;
        if (!(in >> ch)) return "error: expected a character code";
        e.kind = Kind::Char;
        e.ch = static_cast<char16_t>(ch);
    } else {
        return "error: unknown input '" + what + "'";
    }
    queueInput(e);
    return "ok";
}

}  // namespace

std::string handleProgramRequest(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "ping") return "ok " + std::to_string(::getpid());
    if (cmd == "input") return handleInput(in);
    // The data goes back over the socket: the asking side writes the file, so no peer can make the
    // program create or truncate a path of its choosing.
    if (cmd == "screenshot") {
        std::string png, error;
        if (!gdi::encodePng(composedScreen(), png, error)) return "error: " + error;
        return ipc::dataReply(png);
    }
    if (cmd == "windows") return ipc::dataReply(windowsJson());
    if (cmd == "find") {
        std::string clsHex, titleHex, cls, title;
        in >> clsHex >> titleHex;
        if (!unhexText(clsHex, cls) || !unhexText(titleHex, title)) return "error: bad find request";
        std::u16string t16 = toUtf16(title);
        HWND h = findLocal(toUtf16(cls), titleHex == "-" ? nullptr : &t16);
        return h ? "hwnd " + std::to_string(reinterpret_cast<uintptr_t>(h)) : "none";
    }
    if (cmd == "post" || cmd == "send") {
        std::string words;
        std::getline(in, words);
        return serveMessageRequest(cmd == "post", words);
    }
    if (cmd == "foreground") {
        unsigned long long hwnd = 0;
        in >> hwnd;
        return SetForegroundWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(hwnd))) ? "ok" : "error";
    }
    if (cmd == "session") {
        // The user's session is there (again), for a program without a window: a start handed over to this
        // one, or `cedevice session` recorded it.
        std::string hex, text;
        in >> hex;
        if (!unhexText(hex, text)) return "error: bad session request";
        return showOnSession(session::parse(text)) ? "ok" : "unchanged";
    }
    if (cmd == "stats") return "stats " + statsJson(deviceStats());
    if (cmd == "clock-changed") {
        ce::Process::get().reloadClock();
        return "ok";
    }
    return "error: unknown request '" + cmd + "'";
}

void installProgramRequests() { state().shell.request = handleProgramRequest; }

}  // namespace ce::shell
