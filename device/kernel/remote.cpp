// Reaching windows of other programs of the device through their program sockets.
#include "remote.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include <filesystem>
#include <string>

#include "common/socket_line.h"
#include "common/utf.h"
#include "remote_messages.h"
#include "state.h"
#include "system/desktop_session.h"
#include "system/instance_lock.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

constexpr int kTimeoutMs = 3000;

std::filesystem::path socketOf(uint32_t pid) {
    return ce::Process::get().root().runDir() / ("prog-" + std::to_string(pid) + ".sock");
}

}  // namespace

bool remotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::string words, reply;
    if (!encodeMessageRequest(true, hwnd, msg, wParam, lParam, words)) return false;
    if (!ipc::request(socketOf(ownerPid(hwnd)), "post " + words, reply, kTimeoutMs)) return false;
    if (reply == "refused") SetLastError(ERROR_INVALID_PARAMETER);
    return reply == "ok";
}

LRESULT remoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::string words, reply;
    if (!encodeMessageRequest(false, hwnd, msg, wParam, lParam, words)) return 0;
    if (!ipc::request(socketOf(ownerPid(hwnd)), "send " + words, reply, kTimeoutMs)) return 0;
    return decodeSendReply(reply, msg, wParam, lParam);
}

bool remoteSetForeground(HWND hwnd) {
    std::string reply;
    const auto socket = socketOf(ownerPid(hwnd));
    // The caller's display goes with it: a program without a window shows it there, in front.
    if (const std::string session = ce::session::format(ce::session::fromEnvironment()); !session.empty())
        ipc::request(socket, "session " + hexOf(session.data(), session.size()), reply, kTimeoutMs);
    return ipc::request(socket, "foreground " + std::to_string(reinterpret_cast<uintptr_t>(hwnd)), reply, kTimeoutMs) &&
           reply == "ok";
}

HWND remoteFind(const char16_t* className, const char16_t* windowName) {
    auto dir = ce::Process::get().root().runDir();
    std::error_code ec;
    std::string me = "prog-" + std::to_string(::getpid()) + ".sock";
    std::string request = "find " + encodeFindArgument(className ? std::u16string_view(className) : u"") + " " +
                          (windowName ? encodeFindArgument(windowName) : std::string("-"));
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("prog-", 0) != 0 || name == me) continue;
        std::string reply;
        // A socket nobody listens on belongs to a program that died: it finds nothing.
        if (!ipc::request(entry.path(), request, reply, kTimeoutMs)) continue;
        uint64_t handle = 0;
        if (reply.rfind("hwnd ", 0) == 0 && ipc::parseUnsigned(std::string_view(reply).substr(5), handle) && handle != 0 &&
            handle <= UINTPTR_MAX)
            return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    }
    return nullptr;
}

}  // namespace ce::kernel

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    using namespace ce::kernel;
    for (Window* w : state().topLevels) {
        if (className && !IS_INTRESOURCE(className) && !ce::equalsNoCase(w->cls->name, className)) continue;
        if (windowName && w->text != windowName) continue;
        if (!className && !windowName) return w->handle;
        return w->handle;
    }
    if (className && IS_INTRESOURCE(className)) return nullptr;
    HWND found = remoteFind(className, windowName);
    if (found || !ce::instance::secondCopy()) return found;
    // An earlier copy of this program holds its instance lock: its windows may not be made yet. Wait for
    // them while it lives; once it has ended this copy is the program. A first copy that shows no such
    // window for long (stuck before it makes it) is not waited for forever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ce::instance::tryAgain() && std::chrono::steady_clock::now() < giveUp) {
        ::poll(nullptr, 0, 10);
        if ((found = remoteFind(className, windowName))) return found;
    }
    return nullptr;
}
