#include "timed_service.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/line_server.h"
#include "common/utf.h"
#include "system/desktop_session.h"
#include "system/processes.h"
#include "system/clock.h"
#include "self_executable.h"
#include "timed_start.h"
#include "system/file_lock.h"
#include "common/unique_fd.h"

namespace ce::timed {
namespace {

constexpr int64_t kFarAheadMs = 365LL * 24 * 3600 * 1000;

// Blocks the termination signals for this thread so they arrive through a signalfd; restores on exit.
class SignalBlock {
public:
    SignalBlock() {
        sigemptyset(&set_);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set_, s);
        ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~SignalBlock() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
    const sigset_t& set() const { return set_; }

private:
    sigset_t set_, old_;
};

// Removes the pid file on the way out, while the lock is still held.
class PidFile {
public:
    explicit PidFile(std::filesystem::path path) : path_(std::move(path)) {
        writeFileAtomically(path_, std::to_string(::getpid()) + "\n");
    }
    ~PidFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;

private:
    std::filesystem::path path_;
};

int64_t realtimeMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// The host real time (ms since 1970) at which the device clock shows `deviceMs`, so the timer
// follows daylight-saving changes of the host's local time.
int64_t realtimeForDeviceMs(int64_t deviceMs, int64_t nowDeviceMs, const ClockOffsets& offsets) {
    const int64_t nowReal = realtimeMs();
    const int64_t fallback = nowReal + (deviceMs - nowDeviceMs);
    SYSTEMTIME st = clock::systemTimeFromMs(deviceMs - offsets.wallMs);
    tm t{};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    t.tm_isdst = -1;
    time_t secs = ::mktime(&t);
    if (secs == static_cast<time_t>(-1)) return fallback;
    int64_t target = static_cast<int64_t>(secs) * 1000 + st.wMilliseconds;
    // A local time the host skips or repeats must not make the timer fire before the moment.
    if (deviceMs > nowDeviceMs && target <= nowReal) return fallback;
    return target;
}

void armTimer(int timerFd, int64_t realMs) {
    itimerspec spec{};
    if (realMs < 1) realMs = 1;
    spec.it_value.tv_sec = static_cast<time_t>(realMs / 1000);
    spec.it_value.tv_nsec = static_cast<long>(realMs % 1000) * 1'000'000;
    // Cancelled when the host wall clock is set, which wakes the service to look again.
    ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void logLine(const std::string& text) {
    std::string line = clock::hostLocalMs() ? formatMoment(clock::hostLocalMs(), false) + " " + text + "\n" : text + "\n";
    ssize_t n = ::write(2, line.data(), line.size());
    (void)n;
}

void startDue(const DeviceRoot& root, const std::vector<Entry>& due) {
    if (due.empty()) return;
    // Looked up afresh at every start: the session the service began in may have ended since. A device
    // kept headless on purpose shows nothing on any session.
    const char* kind = std::getenv("CEDEVICE_HOST");
    const bool headless = kind && std::strcmp(kind, "headless") == 0;
    const auto desktop = headless ? std::nullopt : session::forStart(root);
    const auto environment = desktop ? session::applied(spawn::currentEnvironment(), *desktop)
                                     : spawn::currentEnvironment();
    std::string where;
    for (const auto& [name, value] : desktop ? *desktop : session::Variables{})
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") where += " " + name + "=" + value;
    if (desktop) where = " on" + where;
    for (const auto& e : due) {
        DWORD winError = 0;
        std::string error;
        auto child = processes::start(root, toUtf16(e.path), u"AppRunAtTime", processes::headlessHost(), winError,
                                      error, &environment);
        if (child)
            logLine("started " + e.path + " (due " + formatMoment(e.localMs, true) + ") as pid " +
                    std::to_string(child->pid()) + where);
        else
            logLine("cannot start " + e.path + ": " + error);
    }
}

// Starts what is due and sets the timer for the next entry.
void evaluate(const DeviceRoot& root, int timerFd) {
    for (int round = 0; round < 8; ++round) {
        const ClockOffsets offsets = root.readClock();
        const int64_t now = clock::deviceLocalMs(offsets);
        int64_t next = INT64_MAX;
        auto due = takeDue(root, now, next);
        startDue(root, due);
        if (!due.empty()) continue;   // starting took time: look again before sleeping
        armTimer(timerFd, next == INT64_MAX ? realtimeMs() + kFarAheadMs : realtimeForDeviceMs(next, now, offsets));
        return;
    }
    armTimer(timerFd, realtimeMs());
}

// False when the service must end: its executable was removed (its package was). A replaced one (an
// upgrade) is run in its place; if that fails, this one goes on.
bool executableStillHere(const SelfExecutable& self) {
    switch (self.check()) {
    case SelfExecutable::State::Same: return true;
    case SelfExecutable::State::Removed:
        logLine(self.path().string() + " was removed: the service ends and starts nothing");
        return false;
    case SelfExecutable::State::Replaced:
        logLine(self.path().string() + " was replaced: the new one takes over");
        self.runReplacement();
        logLine("cannot run the new " + self.path().string() + "; this service goes on");
        return true;
    }
    return true;
}

enum class Answer { Continue, Stop };

Answer answer(ipc::LineServer& server, ipc::LineServer::ClientId id, const std::string& line) {
    if (line == "stop") {
        server.reply(id, "ok");
        return Answer::Stop;
    }
    if (line == "clock-changed" || line == "schedule-changed" || line == "ping")
        server.reply(id, "ok");
    else
        server.reply(id, "error unknown request");
    return Answer::Continue;
}

}  // namespace

int runService(const std::filesystem::path& rootDir) {
    std::error_code ec;
    const DeviceRoot root(std::filesystem::absolute(rootDir, ec));
    if (std::string why = root.safetyProblem(); !why.empty()) {
        logLine("refusing the device at " + root.dir().string() + ": " + why);
        return 1;
    }
    if (!root.makeRunDir()) {
        logLine("cannot use the run folder " + root.runDir().string());
        return 1;
    }
    FileLock lock(root.runDir() / "timed.lock", FileLock::Mode::Exclusive, false);
    if (!lock.ok()) {
        const auto pid = readWholeFile(root.runDir() / "timed.pid");
        const std::string number = pid ? pid->substr(0, pid->find_first_not_of("0123456789")) : std::string();
        logLine("the timed-start service of " + root.dir().string() + " is already running" +
                (number.empty() ? std::string() : " (pid " + number + ")"));
        return kAlreadyRunning;
    }
    PidFile pid(root.runDir() / "timed.pid");
    SignalBlock signals;
    UniqueFd sigFd(::signalfd(-1, &signals.set(), SFD_CLOEXEC | SFD_NONBLOCK));
    UniqueFd timerFd(::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
    ipc::LineServer server(root.runDir() / "timed.sock");
    if (sigFd.get() < 0 || timerFd.get() < 0 || !server.ok()) {
        logLine("cannot set the service up in " + root.runDir().string());
        return 1;
    }
    const SelfExecutable self;
    logLine("service running for " + root.dir().string());
    evaluate(root, timerFd.get());
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign({{timerFd.get(), POLLIN, 0}, {sigFd.get(), POLLIN, 0}});
        server.addPollFds(fds);
        int r = ::poll(fds.data(), fds.size(), -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            logLine("poll failed");
            return 1;
        }
        if (fds[1].revents) {
            signalfd_siginfo info;
            ssize_t n = ::read(sigFd.get(), &info, sizeof info);
            (void)n;
            logLine("service ends on a signal");
            return 0;
        }
        bool look = false;
        if (fds[0].revents) {
            uint64_t expirations = 0;
            // ECANCELED here means the host clock was set: look again all the same.
            ssize_t n = ::read(timerFd.get(), &expirations, sizeof expirations);
            (void)n;
            look = true;
        }
        bool stop = false;
        server.serve(fds, [&](ipc::LineServer::ClientId id, const std::string& line) {
            if (answer(server, id, line) == Answer::Stop) stop = true;
            look = true;
        });
        if (stop) {
            logLine("service ends on request");
            return 0;
        }
        if (look && !executableStillHere(self)) return 0;
        if (look) evaluate(root, timerFd.get());
    }
}

}  // namespace ce::timed
