/*
 * Finds the session variables a started program should get and tests whether their display takes
 * connections. Values come from this process's environment, the record file or the user's systemd
 * manager, and each passes acceptable() before it is kept. record() writes the file that
 * recorded() reads back under strict conditions. forStart() picks among the sources by connecting
 * to the display they name, and applied() merges the choice into an environment. The probes and
 * the systemctl call have time limits, so a dead display or a hung manager delays a start but does
 * not block it.
 */
#include "desktop_session.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <system_error>

// Handed to systemctl, which needs this process's own variables to reach the user manager.
extern char** environ;

namespace ce::session {
namespace {

// In bytes. Six variables of this length with their names come to about 6 KB, well within
// kMaxRecord.
constexpr size_t kMaxValue = 1024;
constexpr size_t kMaxRecord = 16 * 1024;
// Applies to each address tried, not to a whole display check.
constexpr int kConnectTimeoutMs = 500;

std::filesystem::path recordFile(const DeviceRoot& root) { return root.runDir() / "session.txt"; }

bool known(const std::string& name) {
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

// The result points into `vars` and is valid only while that stays unchanged.
const std::string* find(const Variables& vars, const char* name) {
    for (const auto& [n, v] : vars)
        if (n == name) return &v;
    return nullptr;
}

// Six digits at most, so that atoi and the port sum in xDisplayAnswers cannot overflow an int.
bool allDigits(std::string_view s) {
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "[host]:N[.S]"; the host as X names it (a name, an address, "unix", or a socket path).
bool saneDisplay(const std::string& v) {
    // The last colon, as the host may hold colons itself. In "host:0.0" the rest is "0.0", which
    // splits into display 0 and screen 0.
    const size_t colon = v.rfind(':');
    if (colon == std::string::npos) return false;
    std::string_view number = std::string_view(v).substr(colon + 1);
    if (size_t dot = number.find('.'); dot != std::string_view::npos) {
        if (!allDigits(number.substr(dot + 1))) return false;
        number = number.substr(0, dot);
    }
    if (!allDigits(number)) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = v[i];
        // strchr would also match a NUL against the list's terminator, but acceptable() has turned
        // control characters away before this runs.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr(".-_/:[]", c))) return false;
    }
    return true;
}

// Connects to a stream socket within the timeout; true when something accepted.
bool connects(int family, const sockaddr* addr, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, addr, length) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // poll only tells that the attempt has ended; SO_ERROR tells whether it succeeded, and a
        // refused connection shows up there.
        ok = ::poll(&p, 1, kConnectTimeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
             err == 0;
    }
    ::close(fd);
    return ok;
}

// Tries a socket file, or with `abstract` a Linux name outside the file system, marked by a
// leading zero byte that the cleared struct already holds.
bool unixConnects(const std::string& path, bool abstract) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // Leaves room for the closing zero of a path or the leading one of an abstract name.
    if (path.size() + offset >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path + offset, path.data(), path.size());
    // An abstract name's length must be exact, as trailing zeros would count as part of it. A path
    // counts its terminator instead.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&a), length);
}

// Relies on the colon that saneDisplay requires. atoi stops at the dot, so ":10.0" gives display
// 10.
bool xDisplayAnswers(const std::string& display) {
    const size_t colon = display.rfind(':');
    const std::string host = display.substr(0, colon);
    const int number = std::atoi(display.c_str() + colon + 1);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return unixConnects(path, false) || unixConnects(path, true);
    }
    if (host[0] == '/') return unixConnects(host, false);   // a launchd-style socket path
    // Display N listens on TCP port 6000 + N, and 6000 + 59535 is 65535, the highest port.
    if (number < 0 || number > 59535) return false;
    // Only addresses and "localhost" are tried: a name lookup could keep the start waiting on the network.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (host == "localhost" ? 0 : AI_NUMERICHOST);
    addrinfo* found = nullptr;
    const std::string port = std::to_string(6000 + number);
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return true;   // a name: not checked
    bool ok = false;
    // "localhost" may yield both an IPv6 and an IPv4 address; the first that accepts settles it.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) ok = connects(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return ok;
}

// A relative name lives in the runtime folder: "wayland-0" becomes /run/user/1000/wayland-0.
// Without that folder it cannot be found. `display` must not be empty.
bool waylandAnswers(const std::string& display, const std::string* runtimeDir) {
    if (display[0] == '/') return unixConnects(display, false);
    if (!runtimeDir) return false;
    return unixConnects(*runtimeDir + "/" + display, false);
}

// Runs `systemctl --user show-environment` and returns what it printed (bounded, within two seconds).
std::optional<std::string> managerEnvironment() {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copy that dup2 makes as
    // its standard output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char arg0[] = "systemctl", arg1[] = "--user", arg2[] = "show-environment";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = 0;
    const int r = ::posix_spawnp(&pid, "systemctl", &actions, nullptr, argv, environ);
    // The parent's write end is closed right after this; while it stayed open, read would never
    // report the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (r != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string out;
    // One deadline for the whole output: each poll gets just the time left, so a slow trickle
    // cannot stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past 64 KB the output is still read but dropped, so the child does not stall on a full
        // pipe.
        if (out.size() < 4 * kMaxRecord) out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    ::kill(pid, SIGKILL);   // gone already when it finished; harmless then
    int status = 0;
    // Collects the child so that no zombie remains; a signal may interrupt the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed at the deadline has not exited normally, so its partial output is discarded.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// Unknown names, lines without "=" and unacceptable values are skipped rather than failing the
// whole text.
Variables parseLines(const std::string& text, bool quotedMeansUnusable) {
    Variables vars;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Splits at the first "=", because values may hold more, as in
        // "unix:path=/run/user/1000/bus".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        // systemctl quotes values with special characters ($'...'): such a value is not passed on.
        if (quotedMeansUnusable && !value.empty() && (value[0] == '$' || value[0] == '"' || value[0] == '\'')) continue;
        // The first acceptable line of a name wins: after "DISPLAY=:0", a later "DISPLAY=:1" is
        // ignored.
        if (!known(name) || find(vars, name.c_str()) || !acceptable(name, value)) continue;
        vars.emplace_back(std::move(name), std::move(value));
    }
    return vars;
}

}  // namespace

bool acceptable(const std::string& name, const std::string& value) {
    if (!known(name) || value.empty() || value.size() > kMaxValue) return false;
    // A newline in a value would start a new line in the record. Bytes from 0x80 up pass, so UTF-8
    // paths work.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return false;
    if (name == "DISPLAY") return saneDisplay(value);
    if (name == "XAUTHORITY" || name == "XDG_RUNTIME_DIR") return value[0] == '/';
    // The name is appended to the runtime folder, and ".." could lead out of it.
    if (name == "WAYLAND_DISPLAY") return value.find("..") == std::string::npos;
    return true;
}

Variables fromEnvironment() {
    Variables vars;
    for (const char* name : kNames) {
        const char* v = std::getenv(name);
        if (v && acceptable(name, v)) vars.emplace_back(name, v);
    }
    return vars;
}

// Filters again, so that each line written is one parse() will accept.
std::string format(const Variables& vars) {
    std::string out;
    for (const auto& [name, value] : vars)
        if (acceptable(name, value)) out += name + "=" + value + "\n";
    return out;
}

Variables parse(const std::string& text) { return parseLines(text, false); }
Variables parseManagerEnvironment(const std::string& text) { return parseLines(text, true); }

bool displayAnswers(const Variables& vars) {
    const std::string* x = find(vars, "DISPLAY");
    const std::string* wayland = find(vars, "WAYLAND_DISPLAY");
    // Wayland is tried first; if it answers, X is not probed.
    return (wayland && waylandAnswers(*wayland, find(vars, "XDG_RUNTIME_DIR"))) || (x && xDisplayAnswers(*x));
}

// Reads the environment directly, since fromEnvironment() silently drops the malformed values this
// has to report. An empty variable counts as unset.
std::string displayProblem() {
    std::string named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        if (!acceptable(name, v))
            return std::string(name) + "=" + v + " is malformed (" +
                   (std::strcmp(name, "DISPLAY") == 0 ? "an X display is named like :0 or host:0.0)" : "a socket name)");
        named += (named.empty() ? "" : " or ") + std::string(name) + "=" + v;
    }
    if (named.empty()) return "no desktop session here: neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (!displayAnswers(fromEnvironment())) return "the display " + named + " does not answer";
    return "";
}

bool record(const DeviceRoot& root, const Variables& vars, std::string& error) {
    if (!find(vars, "DISPLAY") && !find(vars, "WAYLAND_DISPLAY")) {
        error = "no desktop session here: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(root.runDir(), ec);
    // Mode 0600 is required by recorded(), which refuses a file that group or others have any
    // access to. A folder that could not be created shows up here as a failed write.
    if (!replaceFileContent(recordFile(root), format(vars), 0600)) {
        error = "cannot write " + recordFile(root).string();
        return false;
    }
    return true;
}

// A record that was not there counts as cleared, since remove() reports no error for it.
bool clear(const DeviceRoot& root) {
    std::error_code ec;
    std::filesystem::remove(recordFile(root), ec);
    return !ec;
}

std::optional<Variables> recorded(const DeviceRoot& root) {
    // O_NOFOLLOW refuses a symbolic link in the file's place, and O_NONBLOCK keeps the open from
    // hanging on a FIFO before fstat can reject it.
    const int fd = ::open(recordFile(root).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string text;
    // Someone else's file, or one others may change, could point the program at a display of their choosing.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
        st.st_size <= static_cast<off_t>(kMaxRecord)) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // If the file shrank after fstat, only the bytes actually read are parsed.
        text.resize(got);
    } else {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    Variables vars = parse(text);
    if (!find(vars, "DISPLAY") && !find(vars, "WAYLAND_DISPLAY")) return std::nullopt;
    return vars;
}

std::optional<Variables> forStart(const DeviceRoot& root) {
    const auto record = recorded(root);
    if (record && displayAnswers(*record)) return record;
    // Reached only without a live recorded display, because asking the manager can take up to two
    // seconds.
    if (auto text = managerEnvironment()) {
        Variables vars = parseManagerEnvironment(*text);
        if (displayAnswers(vars)) return vars;
    }
    if (!record) return std::nullopt;
    // The display has gone, the rest of the session may not have: each part is used on its own.
    Variables rest;
    // XAUTHORITY goes along with the display it unlocks. The result may be empty, which still
    // differs from nullopt: applied() would then strip the session variables.
    for (const auto& [name, value] : *record)
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "XAUTHORITY") rest.emplace_back(name, value);
    return rest;
}

std::vector<std::string> applied(const std::vector<std::string>& base, const Variables& vars) {
    std::vector<std::string> out;
    for (const auto& entry : base) {
        const size_t eq = entry.find('=');
        // Old session variables go even when `vars` has no new value for them, so two sessions are
        // not mixed. Entries without "=" are kept.
        if (eq != std::string::npos && known(entry.substr(0, eq))) continue;
        out.push_back(entry);
    }
    for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
    return out;
}

}  // namespace ce::session
