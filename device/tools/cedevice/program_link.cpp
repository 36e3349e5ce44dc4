#include "program_link.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "common/socket_line.h"

namespace cedevice {

std::vector<std::filesystem::path> programSockets(const std::filesystem::path& root) {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root / "run", ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("prog-", 0) != 0 || e.path().extension() != ".sock") continue;
        std::string reply;
        if (!ce::ipc::request(e.path(), "ping", reply, 2000)) {
            std::filesystem::remove(e.path(), ec);   // nobody listens: a program that died
            continue;
        }
        found.emplace_back(std::filesystem::last_write_time(e.path(), ec), e.path());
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

bool ask(const std::filesystem::path& socket, const std::string& request, std::string& reply, int timeoutMs,
         const std::string& expect) {
    if (!ce::ipc::request(socket, request, reply, timeoutMs)) {
        std::fprintf(stderr, "cedevice: the program did not answer '%s'\n", request.c_str());
        return false;
    }
    if (reply.rfind(expect, 0) != 0) {
        std::fprintf(stderr, "cedevice: %s\n", reply.c_str());
        return false;
    }
    return true;
}

}  // namespace cedevice
