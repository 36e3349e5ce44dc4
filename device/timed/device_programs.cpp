/*
 * Finds a device's running programs through /proc and the socket names in its run folder. A
 * process id can be reused at any moment, so running pins a candidate with a pidfd, tests it, and
 * then checks that the pinned process has not ended. The pidfd stays in the returned Running for
 * its alive and signal calls. isDeviceProgram makes the same test without a pidfd, so its answer
 * holds only for the moment of asking.
 */
#include "device_programs.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "common/socket_line.h"
#include "system/spawn.h"
#include "timed_service.h"

namespace ce::programs {
namespace {

namespace fs = std::filesystem;

std::string readProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::string out;
    char buf[4096];
    // Bounded: a command line or environment longer than this is not one of ours to judge by.
    while (in && out.size() < (1u << 20)) {
        // The last, short read sets the stream's fail state but still delivers bytes, so gcount
        // decides how much is appended. A file that cannot be opened gives an empty string.
        in.read(buf, sizeof buf);
        out.append(buf, static_cast<size_t>(in.gcount()));
    }
    return out;
}

// Empty arguments are kept, while the closing NUL adds none: "a\0\0b\0" gives "a", "" and "b".
std::vector<std::string> split0(const std::string& s) {
    std::vector<std::string> out;
    for (size_t from = 0; from < s.size();) {
        size_t end = s.find('\0', from);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// Links are resolved because the kernel reports an executable's resolved path, which would not
// match a device folder reached through a symlink.
fs::path realPath(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? p.lexically_normal() : c;
}

// Compares whole path components, not characters, so /a/fs2 is not within /a/fs. Equal paths count
// as within.
bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;   // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// A process that has already ended has no /proc folder, so stat fails and the answer is false.
bool ownedByMe(pid_t pid) {
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

bool isService(const std::vector<std::string>& argv) {
    return std::find(argv.begin(), argv.end(), std::string(timed::kServiceFlag)) != argv.end();
}

// The process's executable (as the kernel knows it, not as argv says) lies under `realFsDir`. One replaced
// or removed since it started still counts: the kernel names it with " (deleted)" after it.
bool runsFromDevice(const fs::path& realFsDir, pid_t pid) {
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (ec || exe.empty() || exe[0] != '/') return false;
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        exe.resize(exe.size() - kDeleted.size());
    return within(fs::path(exe).lexically_normal(), realFsDir);
}

// Gives a negative descriptor both when the process is gone and when the kernel lacks the call;
// callers then fall back on the bare id.
UniqueFd openProcess(pid_t pid) {
#ifdef SYS_pidfd_open
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return UniqueFd();
#endif
}

// A pidfd becomes readable when its process ends.
bool processEnded(const UniqueFd& process) {
    // The zero timeout makes this a query that does not wait; a poll error reads as "not ended".
    pollfd p{process.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

bool proven(const DeviceRoot& root, const fs::path& realFsDir, pid_t pid) {
    if (pid <= 0 || pid == ::getpid() || !spawn::alive(pid) || !ownedByMe(pid)) return false;
    const auto argv = commandLine(pid);
    // A zombie has an empty command line and is turned away here, although its id still exists.
    if (argv.empty() || isService(argv)) return false;
    // The socket covers a program whose executable lies outside the device's folder. The listener
    // must be this very pid, as a socket file merely named for it proves nothing.
    return runsFromDevice(realFsDir, pid) || ipc::listenerPid(root.programSocket(pid)) == pid;
}

// `pid` proven the device's, and the pidfd taken before the proof still names that same process.
bool provenAndHeld(const DeviceRoot& root, const fs::path& realFsDir, pid_t pid, UniqueFd& process) {
    process = openProcess(pid);
    if (!proven(root, realFsDir, pid)) return false;
    // An id is not given out again before its process has ended. If the pinned process is still
    // running now, the proof just made was about it and not a successor.
    return process.get() < 0 || !processEnded(process);
}

}  // namespace

std::vector<std::string> commandLine(pid_t pid) {
    if (pid <= 0) return {};
    return split0(readProcFile(pid, "cmdline"));
}

bool isDeviceProgram(const DeviceRoot& root, pid_t pid) { return proven(root, realPath(root.fsDir()), pid); }

bool Running::alive() const { return process.get() >= 0 ? !processEnded(process) : spawn::alive(pid); }

void Running::signal(int sig) const {
#ifdef SYS_pidfd_send_signal
    // Once a pidfd is held there is no fallback to the id, even if the call fails, because the id
    // may belong to another process by then.
    if (process.get() >= 0) {
        ::syscall(SYS_pidfd_send_signal, process.get(), sig, nullptr, 0);
        return;
    }
#endif
    ::kill(pid, sig);
}

pid_t socketPid(const std::string& name) {
    // The prefix and suffix take 5 characters each, so a length of 10 or less leaves no digits. In
    // "prog-1234.sock", 14 characters long, the 4 from position 5 are the id.
    if (name.size() <= 10 || name.rfind("prog-", 0) != 0 || name.substr(name.size() - 5) != ".sock") return 0;
    uint64_t pid = 0;
    if (!ipc::parseUnsigned(std::string_view(name).substr(5, name.size() - 10), pid) || pid == 0 || pid > 0x3fffffff)
        return 0;
    return static_cast<pid_t>(pid);
}

std::vector<Running> running(const DeviceRoot& root, bool orphans) {
    std::vector<Running> out;
    const fs::path fsDir = realPath(root.fsDir());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root.runDir(), ec)) {
        const pid_t pid = socketPid(entry.path().filename().string());
        // The service's own timed.pid and timed.sock lie in the same folder and are skipped here.
        if (!pid) continue;
        UniqueFd process;
        if (provenAndHeld(root, fsDir, pid, process)) {
            out.push_back({pid, entry.path(), std::move(process)});
        } else if (!spawn::alive(pid)) {
            std::error_code rm;
            fs::remove(entry.path(), rm);   // its program has ended: nobody else uses that name
        }
        // A live process the name points at but that is not the device's (its id was reused) is left alone.
    }
    if (!orphans) return out;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        uint64_t n = 0;
        if (!ipc::parseUnsigned(name, n) || n > 0x3fffffff) continue;
        const pid_t pid = static_cast<pid_t>(n);
        if (pid == ::getpid() || !ownedByMe(pid)) continue;
        // Programs found through their socket are already listed and must not appear twice.
        if (std::any_of(out.begin(), out.end(), [&](const Running& r) { return r.pid == pid; })) continue;
        UniqueFd process;
        // The executable is tested first, which spares a pidfd for each unrelated process and
        // keeps out one that only its socket would prove. provenAndHeld then repeats the test with
        // the process pinned.
        if (runsFromDevice(fsDir, pid) && provenAndHeld(root, fsDir, pid, process))
            out.push_back({pid, {}, std::move(process)});
    }
    return out;
}

}  // namespace ce::programs
