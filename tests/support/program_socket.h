// Talking to a running device program over its socket with the requests `cedevice` sends, without starting a
// `cedevice` process for each one: long scripted sessions would spend their time starting processes.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/socket_line.h"

namespace ce::testing {

class ProgramSocket {
public:
    // The socket of the program with process id `pid` on the device at `root`.
    ProgramSocket(const std::filesystem::path& root, int pid)
        : path_(root / "run" / ("prog-" + std::to_string(pid) + ".sock")) {}
    explicit ProgramSocket(std::filesystem::path socket) : path_(std::move(socket)) {}
    const std::filesystem::path& path() const { return path_; }

    bool ask(const std::string& line, std::string& reply, int timeoutMs = 30000) const {
        return ipc::request(path_, line, reply, timeoutMs);
    }
    bool ok(const std::string& line) const {
        std::string reply;
        return ask(line, reply) && reply.rfind("ok", 0) == 0;
    }
    // Returns once the program has handled everything queued.
    bool idle() const {
        std::string reply;
        return ask("wait-idle", reply) && reply == "idle";
    }
    bool tap(int x, int y) const { return ok(input("down", x, y)) && ok(input("up", x, y)) && idle(); }
    bool down(int x, int y) const { return ok(input("down", x, y)); }
    bool move(int x, int y) const { return ok(input("move", x, y)); }
    bool up(int x, int y) const { return ok(input("up", x, y)) && idle(); }
    bool key(unsigned vk, unsigned ch = 0) const {
        return ok("input keydown " + std::to_string(vk) + " " + std::to_string(ch)) &&
               ok("input keyup " + std::to_string(vk)) && idle();
    }
    // `cedevice windows`: one JSON object per line.
    std::string windows() const {
        std::string data, error;
        if (!idle() || !ipc::requestData(path_, "windows", data, error, 30000)) return "";
        return data;
    }
    // `cedevice stats`: the JSON line, or "" when the program did not answer.
    std::string stats() const {
        std::string reply;
        if (!idle() || !ask("stats", reply) || reply.rfind("stats ", 0) != 0) return "";
        return reply.substr(6);
    }

private:
    static std::string input(const char* what, int x, int y) {
        return std::string("input ") + what + " " + std::to_string(x) + " " + std::to_string(y);
    }
    std::filesystem::path path_;
};

// A whole-number field of a flat JSON object; -1 when it is missing.
inline long long jsonNumber(const std::string& json, const std::string& name) {
    size_t at = json.find("\"" + name + "\":");
    if (at == std::string::npos) return -1;
    return std::strtoll(json.c_str() + at + name.size() + 3, nullptr, 10);
}

}  // namespace ce::testing
