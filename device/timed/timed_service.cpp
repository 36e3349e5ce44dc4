#include "timed_service.h"

#include <poll.h>
#include <sys/inotify.h>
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
#include <map>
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

// The host real time (ms since 1970) at which the device clock shows `deviceMs`, in the device's zone, so
// the timer follows its daylight-saving changes whatever this process's TZ says.
int64_t realtimeForDeviceMs(int64_t deviceMs, int64_t nowDeviceMs, const ClockOffsets& offsets) {
    const int64_t nowReal = clock::hostRealtimeMs();
    const int64_t target = clock::unixMsWhenDeviceShows(offsets, deviceMs);
    // Never before the moment, whatever the zone's changes do.
    if (deviceMs > nowDeviceMs && target <= nowReal) return nowReal + (deviceMs - nowDeviceMs);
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
    std::string line = formatMoment(clock::deviceLocalMs(ClockOffsets{}), false) + " " + text + "\n";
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
    if (!where.empty()) where = " on" + where;
    else if (desktop) where = " without a display (the session's display is gone)";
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

// The moment each program was last started for. A started program that registers that moment again (its
// clock saying it is not due yet) is not started again for it: one registration, at most one start, so no
// disagreement of clocks can make a start loop. Once our clock is back before the moment (set back), the
// moment is a new one.
class StartedMoments {
public:
    void forgetAfter(int64_t now) { std::erase_if(moments_, [&](const auto& m) { return m.second > now; }); }
    // True when `e` is to be started (and it is noted); false when it was started for this moment already.
    bool first(const Entry& e) {
        auto [it, added] = moments_.try_emplace(foldCase(toUtf16(e.path)), e.localMs);
        if (added || it->second != e.localMs) {
            it->second = e.localMs;
            return true;
        }
        return false;
    }

private:
    std::map<std::u16string, int64_t> moments_;
};

// Starts what is due and sets the timer for the next entry.
void evaluate(const DeviceRoot& root, int timerFd, StartedMoments& started) {
    for (int round = 0; round < 8; ++round) {
        const ClockOffsets offsets = root.readClock();
        const int64_t now = clock::deviceLocalMs(offsets);
        started.forgetAfter(now);
        int64_t next = INT64_MAX;
        const auto due = takeDue(root, now, next);
        std::vector<Entry> toStart;
        for (const auto& e : due) {
            if (started.first(e)) toStart.push_back(e);
            else logLine("not starting " + e.path + " again for " + formatMoment(e.localMs, true));
        }
        startDue(root, toStart);
        if (!due.empty()) continue;   // starting took time: look again before sleeping
        armTimer(timerFd, next == INT64_MAX ? clock::hostRealtimeMs() + kFarAheadMs
                                            : realtimeForDeviceMs(next, now, offsets));
        return;
    }
    armTimer(timerFd, clock::hostRealtimeMs());
}

// Reads the watch's events; true when one is about the system's zone.
bool hostZoneChanged(int watchFd) {
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(watchFd, buffer, sizeof buffer);
        if (n <= 0) return changed;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string_view name(e->name, ::strnlen(e->name, e->len));
            if (name == "localtime" || name == "timezone") changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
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
    FileLock lock(serviceLockFile(root), FileLock::Mode::Exclusive, false);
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
    // The host's zone changing (a laptop travelling) moves a device that follows it: looked at again at once.
    UniqueFd zoneWatch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (zoneWatch.get() >= 0 &&
        ::inotify_add_watch(zoneWatch.get(), "/etc", IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB) < 0)
        zoneWatch.reset();
    const SelfExecutable self;
    logLine("service running for " + root.dir().string());
    StartedMoments started;
    evaluate(root, timerFd.get(), started);
    std::vector<pollfd> fds;
    for (;;) {
        fds.assign({{timerFd.get(), POLLIN, 0}, {sigFd.get(), POLLIN, 0}, {zoneWatch.get(), POLLIN, 0}});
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
        if (fds[2].revents && hostZoneChanged(zoneWatch.get())) {
            clock::forgetHostZone();
            look = true;
        }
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
        if (look) evaluate(root, timerFd.get(), started);
    }
}

}  // namespace ce::timed
