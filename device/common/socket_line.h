// One-line requests over Unix stream sockets: how device processes and `cedevice` talk.
#pragma once
#include <filesystem>
#include <string>

namespace ce::ipc {

// Connects to `socketPath`, sends `line` (a '\n' is added), and reads one reply line into `reply`.
// Fails when nothing listens there (a dead program's leftover socket) or after `timeoutMs` (-1: wait forever).
bool request(const std::filesystem::path& socketPath, const std::string& line, std::string& reply, int timeoutMs);

// A listening socket; the file is removed when the listener goes away.
class Listener {
public:
    explicit Listener(std::filesystem::path path);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // Accepts a waiting client (non-blocking); -1 when none.
    int accept();

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Reads one line from a connected client (blocking up to timeoutMs); false on EOF, error or timeout.
bool readLine(int fd, std::string& line, int timeoutMs);
// Writes `line` and a '\n'.
bool writeLine(int fd, const std::string& line);

}  // namespace ce::ipc
