// One-line requests over Unix stream sockets: how device processes and `cedevice` talk.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ce::ipc {

// Connects to `socketPath`, sends `line` (a '\n' is added), and reads one reply line into `reply`.
// Fails when nothing listens there (a dead program's leftover socket), when the peer is another user,
// or after `timeoutMs` (-1: wait forever).
bool request(const std::filesystem::path& socketPath, const std::string& line, std::string& reply, int timeoutMs);

// A request whose answer is "data N" followed by N bytes (a file's content); any other answer is
// returned in `error`.
bool requestData(const std::filesystem::path& socketPath, const std::string& line, std::string& data,
                 std::string& error, int timeoutMs);
// The answer requestData expects: the header line and the bytes.
std::string dataReply(const std::string& bytes);
// Reads the size from a "data N" header; false for anything else or a size over `limit`.
bool parseDataHeader(std::string_view line, uint64_t& size, uint64_t limit);

// A listening socket, 0600 and for this user only; the file is removed when the listener goes away.
class Listener {
public:
    explicit Listener(std::filesystem::path path);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // Accepts a waiting client (non-blocking, its descriptor non-blocking too); -1 when none.
    // A client of another user is refused with a line on standard error.
    int accept();

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Reads one line from a connected client (blocking up to timeoutMs); false on EOF, error or timeout.
bool readLine(int fd, std::string& line, int timeoutMs);
// Writes `line` and a '\n'.
bool writeLine(int fd, const std::string& line);

// The peer of a connected socket runs as this process's user.
bool peerIsSameUser(int fd, pid_t* pid = nullptr);

// The process of this user listening on `socketPath` (as the kernel recorded it when it listened), or 0
// when nothing listens there, another user does, or the listener's queue is full. Sends nothing.
pid_t listenerPid(const std::filesystem::path& socketPath);

// Whole decimal numbers from a peer, without exceptions: the text must be exactly a number in range.
bool parseUnsigned(std::string_view text, uint64_t& out);
bool parseSigned(std::string_view text, int64_t& out);

}  // namespace ce::ipc
