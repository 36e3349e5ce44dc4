/*
 * Carries newline-ended text, and replies with a counted block of bytes, over Unix stream sockets
 * between processes of one user. A client call connects, checks the peer's user, writes one line
 * and reads the answer against a deadline. The listening side binds a private socket file and
 * hands out non-blocking connections whose peers passed the same user check. Both sides build
 * their socket addresses through one helper, which copes with long paths.
 */
#include "socket_line.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace ce::ipc {
namespace {

// 16 MiB, the bound on a line that has not ended yet; requestData allows 16 times as much for its
// data.
constexpr size_t kMaxLine = size_t{1} << 24;

// A socket address for `path`. A path too long for sun_path is reached through a descriptor of its
// folder (/proc/self/fd/N/NAME), so a device root may lie as deep as the host allows.
class Address {
public:
    // ok_ turns true only at the very end, so an early return leaves an address that must not be
    // used. When the path goes through dirFd_, it works only while this object lives, so callers
    // keep it until connect, bind or unlink is done.
    explicit Address(const std::filesystem::path& path) {
        std::memset(&addr_, 0, sizeof addr_);
        addr_.sun_family = AF_UNIX;
        std::string s = path.string();
        // Equal length is already too long, because the terminating zero copied below needs a byte
        // as well.
        if (s.size() >= sizeof addr_.sun_path) {
            const std::string name = path.filename().string();
            dirFd_ = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (dirFd_ < 0 || name.empty()) return;
            s = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + name;
            if (s.size() >= sizeof addr_.sun_path) return;
        }
        std::memcpy(addr_.sun_path, s.c_str(), s.size() + 1);
        ok_ = !s.empty();
    }
    ~Address() {
        if (dirFd_ >= 0) ::close(dirFd_);
    }
    Address(const Address&) = delete;
    Address& operator=(const Address&) = delete;
    bool ok() const { return ok_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t size() const { return sizeof addr_; }
    const char* path() const { return addr_.sun_path; }

private:
    sockaddr_un addr_;
    int dirFd_ = -1;
    bool ok_ = false;
};

// Milliseconds left for poll(). A negative timeout gives -1, which waits without end; a passed
// deadline gives 0, so poll still reports data that is already there.
int remainingMs(std::chrono::steady_clock::time_point deadline, int timeoutMs) {
    if (timeoutMs < 0) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Connected to a listener of this user, or -1.
int connectTo(const std::filesystem::path& socketPath) {
    Address addr(socketPath);
    if (!addr.ok()) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int r;
    do {
        r = ::connect(fd, addr.get(), addr.size());
    } while (r != 0 && errno == EINTR);
    // On a connected client socket the peer credentials are those of the listening process, so
    // this holds before the other side has accepted.
    if (r != 0 || !peerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Fills `out` with exactly n bytes, or returns false on timeout, error or early end, when `out`
// may hold a part.
bool readExactly(int fd, std::string& out, size_t n, std::chrono::steady_clock::time_point deadline, int timeoutMs) {
    out.clear();
    char buf[65536];
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, remainingMs(deadline, timeoutMs));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // Never asks for more than is missing, so bytes after the block stay in the socket.
        ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out.append(buf, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

bool peerIsSameUser(int fd, pid_t* pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    // Set before the user is compared, so the caller can get a pid even when the result is false.
    if (pid) *pid = cred.pid;
    return cred.uid == ::geteuid();
}

pid_t listenerPid(const std::filesystem::path& socketPath) {
    Address addr(socketPath);
    if (!addr.ok()) return 0;
    // Non-blocking: a listener that does not accept (stopped, busy) must not hold the caller up.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    int r;
    do {
        r = ::connect(fd, addr.get(), addr.size());
    } while (r != 0 && errno == EINTR);
    pid_t pid = 0;
    // peerIsSameUser may have stored another user's pid, hence the reset to 0.
    if (r != 0 || !peerIsSameUser(fd, &pid)) pid = 0;
    ::close(fd);
    return pid;
}

// The whole text must be a number that fits 64 bits: "12" passes, while "12x" stops at the x and
// fails. `out` counts only when the result is true, since "12x" may still have stored 12.
bool parseUnsigned(std::string_view text, uint64_t& out) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseSigned(std::string_view text, int64_t& out) {
    // A minus is taken and a plus is not: "-5" gives -5, "+5" fails.
    if (text.empty() || text.front() == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Gives the line without its newline. False means timeout, error, an end before the newline or too
// long a line, and `line` may then hold a part. The deadline is fixed once, so a peer that sends a
// byte at a time cannot stretch the wait.
bool readLine(int fd, std::string& line, int timeoutMs) {
    line.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, remainingMs(deadline, timeoutMs));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[4096];
        // Looks without consuming: only after the newline is found is it known how many bytes
        // belong to this line. With "ab\ncd" waiting, 3 bytes are taken and "cd" stays, which
        // requestData relies on for the bytes behind its header.
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_PEEK);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Take bytes up to and including the newline only, so a second line stays for the next read.
        const char* nl = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(n)));
        size_t take = nl ? static_cast<size_t>(nl - buf) + 1 : static_cast<size_t>(n);
        n = ::recv(fd, buf, take, 0);
        if (n <= 0) return false;
        if (nl) {
            line.append(buf, static_cast<size_t>(n) - 1);
            return true;
        }
        line.append(buf, static_cast<size_t>(n));
        if (line.size() > kMaxLine) return false;
    }
}

// send() may take only a part, so the loop goes on from `done`. MSG_NOSIGNAL turns a closed peer
// into a false result instead of a SIGPIPE that would end the process.
bool writeLine(int fd, const std::string& line) {
    std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The timeout covers the wait for the reply, not connecting or writing.
bool request(const std::filesystem::path& socketPath, const std::string& line, std::string& reply, int timeoutMs) {
    UniqueFd fd(connectTo(socketPath));
    return fd.get() >= 0 && writeLine(fd.get(), line) && readLine(fd.get(), reply, timeoutMs);
}

// The bytes may contain newlines, so their count goes ahead: "abc" becomes "data 3", a newline and
// "abc".
std::string dataReply(const std::string& bytes) { return "data " + std::to_string(bytes.size()) + "\n" + bytes; }

bool parseDataHeader(std::string_view line, uint64_t& size, uint64_t limit) {
    if (line.substr(0, 5) != "data ") return false;
    return parseUnsigned(line.substr(5), size) && size <= limit;
}

bool requestData(const std::filesystem::path& socketPath, const std::string& line, std::string& data,
                 std::string& error, int timeoutMs) {
    data.clear();
    // Fixed before connecting, so the data gets what the header left over: with 1000 ms and 300
    // spent so far, at most 700 remain.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    UniqueFd fd(connectTo(socketPath));
    std::string header;
    if (fd.get() < 0 || !writeLine(fd.get(), line) || !readLine(fd.get(), header, timeoutMs)) {
        error = "the program did not answer '" + line + "'";
        return false;
    }
    uint64_t size = 0;
    // The announced size is checked before any data is read, so a huge number fails here at once.
    if (!parseDataHeader(header, size, kMaxLine * 16)) {
        // An answer that begins with "error" is passed on as it stands; other text is cut to 200
        // bytes.
        error = header.rfind("error", 0) == 0 ? header : "unexpected answer '" + header.substr(0, 200) + "'";
        return false;
    }
    if (!readExactly(fd.get(), data, static_cast<size_t>(size), deadline, timeoutMs)) {
        error = "the program's answer to '" + line + "' ended early";
        return false;
    }
    return true;
}

// Removes what lies at the path first, because bind() fails on a name that exists. fd_ is set only
// after bind, chmod and listen have all succeeded.
Listener::Listener(std::filesystem::path path) : path_(std::move(path)) {
    Address addr(path_);
    if (!addr.ok()) return;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    ::unlink(addr.path());
    // The mode is set before listen(): until then nobody can connect, whatever the umask gave it.
    if (::bind(fd, addr.get(), addr.size()) != 0 || ::chmod(addr.path(), 0600) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

Listener::~Listener() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Built anew, since the constructor's address was local and a long path needs its folder
        // descriptor open again.
        Address addr(path_);
        if (addr.ok()) ::unlink(addr.path());
    }
}

// Returns -1 both when nobody is waiting and on failure, so a caller can loop until then. A
// connection from another user is closed and the next one tried, so it does not hide those queued
// behind it.
int Listener::accept() {
    if (fd_ < 0) return -1;
    for (;;) {
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
        // asked for here.
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return -1;
        pid_t pid = 0;
        if (peerIsSameUser(client, &pid)) return client;
        ucred cred{};
        socklen_t len = sizeof cred;
        ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len);
        std::fprintf(stderr, "refused a connection on %s from pid %d of user %u\n", path_.c_str(),
                     static_cast<int>(cred.pid), static_cast<unsigned>(cred.uid));
        ::close(client);
    }
}

}  // namespace ce::ipc
