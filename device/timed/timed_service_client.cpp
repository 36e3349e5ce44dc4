// Finding, starting and stopping the timed-start service from other processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "common/socket_line.h"
#include "device_programs.h"
#include "system/spawn.h"
#include "timed_service.h"

namespace ce::timed {
namespace {

constexpr int kRequestTimeoutMs = 2000;
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);

std::filesystem::path socketOf(const DeviceRoot& root) { return root.runDir() / "timed.sock"; }

pid_t recordedPid(const DeviceRoot& root) {
    std::ifstream in(root.runDir() / "timed.pid");
    long pid = 0;
    if (!(in >> pid) || pid <= 0 || pid > INT32_MAX) return 0;
    return static_cast<pid_t>(pid);
}

std::filesystem::path realPath(const std::filesystem::path& p) {
    std::error_code ec;
    auto c = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
    return ec ? p.lexically_normal() : c;
}

// A recorded pid is only signalled when it still is this device's service (pids are reused): its
// command line is `cedevice --root ROOT service` or `PROGRAM --ce-timed-service ROOT` for this root.
bool isService(const DeviceRoot& root, pid_t pid) {
    if (!spawn::alive(pid)) return false;
    const auto argv = programs::commandLine(pid);
    if (argv.size() < 3) return false;
    const auto want = realPath(root.dir());
    if (argv[1] == kServiceFlag) return argv.size() == 3 && realPath(argv[2]) == want;
    if (std::filesystem::path(argv[0]).filename() != "cedevice" || argv.back() != "service") return false;
    for (size_t i = 1; i + 1 < argv.size(); ++i) {
        if (argv[i] == "--root") return realPath(argv[i + 1]) == want;
        if (argv[i].rfind("--root=", 0) == 0) return realPath(argv[i].substr(7)) == want;
    }
    return false;
}

std::filesystem::path selfExe() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

bool executable(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// How to run the service: `cedevice` when this is it or lies beside it (the build's bin folder),
// else this device program again, whose entry runs the service on kServiceFlag.
std::vector<std::string> serviceCommand(const std::filesystem::path& root) {
    std::filesystem::path self = selfExe();
    if (self.filename() == "cedevice") return {self.string(), "--root", root.string(), "service"};
    std::filesystem::path beside = self.parent_path() / "cedevice";
    if (executable(beside)) return {beside.string(), "--root", root.string(), "service"};
    return {self.string(), kServiceFlag, root.string()};
}

// Runs `argv` as a daemon: a session of its own, detached from the caller's terminal and process.
bool startDaemon(const std::vector<std::string>& argv, const std::filesystem::path& logPath, std::string& error) {
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    const std::string log = logPath.string();

    pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec: the caller may have other threads.
        ::setsid();
        pid_t second = ::fork();
        if (second != 0) ::_exit(second < 0 ? 1 : 0);
        int null = ::open("/dev/null", O_RDWR);
        int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
        }
        ::dup2(out >= 0 ? out : null, 2);
        ::close_range(3, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
        if (::chdir("/") != 0) ::_exit(1);
        ::execv(argp[0], argp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "cannot detach the service";
        return false;
    }
    return true;
}

}  // namespace

void notifyService(const DeviceRoot& root, const char* line) {
    std::string reply;
    ipc::request(socketOf(root), line, reply, kRequestTimeoutMs);
}

bool serviceRunning(const DeviceRoot& root) {
    std::string reply;
    return ipc::request(socketOf(root), "ping", reply, kRequestTimeoutMs) && reply == "ok";
}

bool ensureService(const DeviceRoot& root, std::string& error) {
    if (serviceRunning(root)) return true;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(root.dir(), ec);
    std::filesystem::create_directories(root.runDir(), ec);
    const auto command = serviceCommand(dir);
    if (!executable(command[0])) {
        error = "cannot find the program to run the timed-start service";
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A service that is starting or ending still has its pid recorded: give it time instead.
        if (!isService(root, recordedPid(root)) && !startDaemon(command, root.runDir() / "timed.log", error))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kStartWait;
        auto vanishedSince = std::chrono::steady_clock::time_point::max();
        while (std::chrono::steady_clock::now() < deadline) {
            if (serviceRunning(root)) return true;
            const auto now = std::chrono::steady_clock::now();
            if (isService(root, recordedPid(root))) {
                vanishedSince = std::chrono::steady_clock::time_point::max();
            } else if (vanishedSince == std::chrono::steady_clock::time_point::max()) {
                vanishedSince = now;
            } else if (now - vanishedSince > std::chrono::milliseconds(1500)) {
                break;   // nothing came up (or the one we met ended): start again
            }
            std::this_thread::sleep_for(kPoll);
        }
    }
    error = "the timed-start service did not come up (see " + (root.runDir() / "timed.log").string() + ")";
    return false;
}

std::filesystem::path serviceLockFile(const DeviceRoot& root) { return root.runDir() / "timed.lock"; }

bool stopService(const DeviceRoot& root, int timeoutMs) {
    const pid_t pid = recordedPid(root);
    // Only a recorded pid that still is a service is waited for or signalled.
    const bool ours = isService(root, pid);
    std::string reply;
    const bool asked = ipc::request(socketOf(root), "stop", reply, kRequestTimeoutMs);
    if (!ours) return asked || !serviceRunning(root);
    if (!asked) ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (spawn::alive(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPoll);
    if (spawn::alive(pid)) {
        ::kill(pid, SIGKILL);
        const auto killDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (spawn::alive(pid) && std::chrono::steady_clock::now() < killDeadline) std::this_thread::sleep_for(kPoll);
        // A killed service leaves its socket and pid file behind.
        std::error_code ec;
        std::filesystem::remove(socketOf(root), ec);
        std::filesystem::remove(root.runDir() / "timed.pid", ec);
    }
    return !spawn::alive(pid);
}

}  // namespace ce::timed
