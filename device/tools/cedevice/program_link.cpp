#include "program_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/socket_line.h"
#include "system/spawn.h"
#include "timed/device_programs.h"

namespace cedevice {

std::vector<std::filesystem::path> programSockets(const std::filesystem::path& root) {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    // Whether a program lives is asked of the process, not of its socket: a busy program that does not
    // answer at once keeps its socket.
    for (const auto& p : ce::programs::running(ce::DeviceRoot(root), false)) {
        std::error_code ec;
        found.emplace_back(std::filesystem::last_write_time(p.socket, ec), p.socket);
    }
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

std::optional<std::filesystem::path> screenProgram(const std::filesystem::path& root, std::string& error) {
    auto all = programSockets(root);
    if (all.empty()) {
        error = "no program is running on the device at " + root.string();
        return std::nullopt;
    }
    return all.front();
}

namespace {

bool expected(const std::string& reply, const std::string& expect) {
    if (reply.rfind(expect, 0) == 0) return true;
    std::fprintf(stderr, "cedevice: %s\n", reply.substr(0, 400).c_str());
    return false;
}

// The program listening on `socket` has ended as a program ends (its socket removed), or does so within
// a moment. One that crashed leaves its socket behind.
bool programEnded(const std::filesystem::path& socket) {
    const pid_t pid = ce::programs::socketPid(socket.filename().string());
    for (int i = 0; pid > 0 && i < 100; ++i) {
        std::error_code ec;
        if (!ce::spawn::alive(pid)) return !std::filesystem::exists(socket, ec);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

bool ask(const std::filesystem::path& socket, const std::string& request, std::string& reply, int timeoutMs,
         const std::string& expect) {
    if (!ce::ipc::request(socket, request, reply, timeoutMs)) {
        std::fprintf(stderr, "cedevice: the program did not answer '%s'\n", request.c_str());
        return false;
    }
    return expected(reply, expect);
}

bool askMayEnd(const std::filesystem::path& socket, const std::string& request, std::string& reply, int timeoutMs) {
    if (!ce::ipc::request(socket, request, reply, timeoutMs)) {
        if (programEnded(socket)) return true;
        std::fprintf(stderr, "cedevice: the program did not answer '%s'\n", request.c_str());
        return false;
    }
    return expected(reply, "ok");
}

}  // namespace cedevice
