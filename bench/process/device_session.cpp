/*
 * Builds a throwaway device in a temporary folder, runs the installed program there as a separate
 * process, and measures it from outside. A session is used in order: construct it, check ok(),
 * write the data file, start the program, wait until it is idle, then end it. Control goes through
 * the program's socket in the run folder, named after its pid, while readings come from /proc and
 * from wait4. The methods hold no state beyond the root path and the ok flag, so clock, sound and
 * service pid are looked up afresh on each call.
 */
#include "device_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "common/socket_line.h"
#include "sound/sound.h"
#include "store/file_format.h"
#include "system/clock.h"
#include "system/device_root.h"
#include "timed/timed_service.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened to 64 bits before the multiplication; 2 s and 5 ns give 2,000,000,005.
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The watch begins here, so a change made between construction and waitFor is queued and not lost.
FolderWatch::FolderWatch(const fs::path& dir) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE);
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::waitFor(const std::function<bool()>& done, int timeoutMs) {
    const int64_t deadline = monotonicNs() + static_cast<int64_t>(timeoutMs) * 1'000'000;
    for (;;) {
        // Tested before the first sleep and again after each wake-up, including the one at the
        // timeout, so a condition that already holds needs no event.
        if (done()) return true;
        // Whole milliseconds, rounded down: with less than 1 ms left the wait counts as over.
        const int64_t left = (deadline - monotonicNs()) / 1'000'000;
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) > 0) {
            char events[4096];
            // Empties the queue, because leftover events would make the next poll return at once.
            // What the events say is ignored; only done() decides. The descriptor is non-blocking,
            // so the read on an empty queue fails and ends the loop.
            while (::read(fd_, events, sizeof events) > 0) {
            }
        }
    }
}

namespace {

std::string quoted(const fs::path& p) { return std::string("'").append(p.string()).append("'"); }

int shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

fs::path programSocket(const fs::path& runDir, pid_t pid) { return runDir / std::string("prog-").append(std::to_string(pid)).append(".sock"); }

// Two lower-case digits per byte, so "ZORPA!" becomes 5a4f52504121. The unsigned char keeps bytes
// from 0x80 up from giving a negative index.
std::string hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Signal 0 only tests that the process exists. An ended child that has not been waited for still
// counts as alive, so children of this process go through end(), which reaps them.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

}  // namespace

DeviceSession::DeviceSession() {
    char pattern[] = "/tmp/ce-bench-process-XXXXXX";
    // On failure root_ stays empty and ok_ false, and the destructor then has nothing to stop or
    // remove.
    if (!::mkdtemp(pattern)) return;
    root_ = pattern;
    ok_ = shell(std::string(CEDEVICE_BIN) + " --root " + quoted(root_) + " init") == 0 &&
          shell(std::string(SETUP_BIN) + " --root " + quoted(root_) + " --no-desktop-entry") == 0;
    std::error_code ec;
    // An inotify watch can only be put on an existing folder, and waitIdle may watch this one
    // before a program has created its socket.
    fs::create_directories(runDir(), ec);
}

DeviceSession::~DeviceSession() {
    if (root_.empty()) return;
    stopAll();
    // A program still starting when it was stopped may have started the service again.
    for (int i = 0; i < 3 && servicePid() > 0; ++i) stopAll();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

int64_t DeviceSession::deviceNowMs() const { return ce::clock::deviceLocalMs(ce::DeviceRoot(root_).readClock()); }

void DeviceSession::writeDataFile(int pages, int64_t alarmMs) const {
    // The buffers are static and shared by all sessions, so calls must not overlap between
    // threads.
    static FileHeader h;
    static PageRecord record;
    const char16_t sound[] = u"\\Program Files\\Zorpa\\zorpa.wav";
    std::memset(&h, 0, sizeof h);
    h.tag = kFileTag;
    h.lastPosition = static_cast<BYTE>(pages - 1);
    // The count is stored in one byte, so 255 pages is the most it can hold; the last position is
    // then 254.
    h.slotCount = static_cast<BYTE>(pages);
    for (int p = 0; p < pages; ++p) h.pageOrder[p] = static_cast<BYTE>(p);
    std::memcpy(h.defaultSoundPath, sound, sizeof sound);
    std::ofstream out(root_ / "fs" / "Program Files" / "Zorpa" / "zorpa.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), kHeaderSize);
    for (int s = 0; s < pages; ++s) {
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.soundPath, sound, sizeof sound);
        const char16_t title[] = u"Call the dentist";
        std::memcpy(record.title, title, sizeof title);
        std::memset(record.ink, 0xFF, kInkFieldSize);
        if (s == 0 && alarmMs > 0) {
            // Milliseconds become 100 ns ticks, split into two 32-bit halves: 1,000,000 ms is
            // 10,000,000,000 ticks, high 2 and low 1,410,065,408. The calendar fields below come
            // from the same alarmMs, so both forms name the same moment.
            const uint64_t ticks = static_cast<uint64_t>(alarmMs) * 10'000;
            record.flags = PAGE_ALARM_ARMED;
            record.alarmTime.dwLowDateTime = static_cast<DWORD>(ticks);
            record.alarmTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
            const SYSTEMTIME st = ce::clock::systemTimeFromMs(alarmMs);
            record.intervalIndex = 26;
            // The year is kept as a byte counted from 1995, so 2005 is stored as 10.
            record.alarmYear = static_cast<BYTE>(st.wYear - 1995);
            record.alarmMonth = static_cast<BYTE>(st.wMonth);
            record.alarmDay = static_cast<BYTE>(st.wDay);
            record.alarmHour = static_cast<BYTE>(st.wHour);
            record.alarmMinute = static_cast<BYTE>(st.wMinute);
            record.alarmSecond = static_cast<BYTE>(st.wSecond);
        }
        out.write(reinterpret_cast<const char*>(&record), kRecordSize);
    }
}

Started DeviceSession::start(const std::string& commandLine, bool onScreen) const {
    Started started;
    const std::string exe = (root_ / "fs" / "Program Files" / "Zorpa" / "zorpa.exe").string();
    std::vector<std::string> args{exe};
    // Passed as one argument, not split at spaces; an empty command line adds no argument at all.
    if (!commandLine.empty()) args.push_back(commandLine);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string v = *e;
        // Settings inherited from the caller must not compete with the root and host added below.
        // DISPLAY survives only for an on-screen start, which needs it to reach the X server.
        if (v.rfind("CEDEVICE_", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        if (v.rfind("DISPLAY=", 0) == 0 && !onScreen) continue;
        env.push_back(v);
    }
    env.push_back(std::string("CEDEVICE_ROOT=").append(root_.string()));
    env.push_back(onScreen ? "CEDEVICE_HOST=sdl" : "CEDEVICE_HOST=headless");
    started.pid = spawnQuietly(std::move(args), std::move(env));
    return started;
}

pid_t spawnQuietly(std::vector<std::string> args, std::vector<std::string> env) {
    // These pointers refer to the strings in args and env, which must stay unchanged until the
    // spawn call returns. Both lists need the closing null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The pid is unspecified after a failed spawn, hence the explicit reset to -1.
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    return pid;
}

namespace {

// Closes the program's main window as its close box does; the program then compacts its file and ends.
void closeProgram(const fs::path& runDir, pid_t pid) {
    std::string reply;
    const fs::path sock = programSocket(runDir, pid);
    // The reply "hwnd 1234" yields the handle "1234" from offset 5. Message 16 is WM_CLOSE; it is
    // only posted, so callers must wait for the process to end, and they get no word of a failed
    // request.
    if (ce::ipc::request(sock, std::string("find ").append(hex("ZORPA!")).append(" -"), reply, 3000) && reply.rfind("hwnd ", 0) == 0)
        ce::ipc::request(sock, std::string("post ").append(reply.substr(5)).append(" 16 0 0"), reply, 3000);
}

}  // namespace

void DeviceSession::end(Started& program) const {
    if (program.pid <= 0 || program.ended) return;
    closeProgram(runDir(), program.pid);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        // Returns 0 while the child still runs. Once it has ended, this reaps it and fills in its
        // usage in one step, so it can succeed only once per child; the ended flag guards against
        // a second call.
        if (::wait4(program.pid, &status, WNOHANG, &program.usage) == program.pid) {
            program.ended = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(program.pid, SIGKILL);
    ::wait4(program.pid, &status, 0, &program.usage);
    program.ended = true;
}

void DeviceSession::close(pid_t pid) const {
    closeProgram(runDir(), pid);
    // wait4 works only on own children, so this polls for existence instead, for at most 500 times
    // 10 ms, and returns without a kill.
    for (int i = 0; i < 500 && alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool DeviceSession::waitIdle(pid_t pid, int timeoutMs) const {
    const fs::path sock = programSocket(runDir(), pid);
    FolderWatch watch(runDir());
    // A dead program also ends this wait; the request loop below then fails and gives up.
    if (!watch.waitFor([&] { return fs::exists(sock) || !alive(pid); }, timeoutMs)) return false;
    // The socket file appears at bind, a moment before the program listens on it.
    const int64_t deadline = monotonicNs() + static_cast<int64_t>(timeoutMs) * 1'000'000;
    std::string reply;
    while (!ce::ipc::request(sock, "wait-idle", reply, timeoutMs)) {
        if (monotonicNs() > deadline || !alive(pid)) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return reply == "idle";
}

std::string DeviceSession::windows(pid_t pid) const {
    std::string data, error;
    if (!ce::ipc::requestData(programSocket(runDir(), pid), "windows", data, error, 5000)) return {};
    return data;
}

pid_t DeviceSession::loopedSoundPid(int64_t* startNs) const {
    auto s = ce::sound::playingNow(ce::DeviceRoot(root_));
    // A sound that plays once is treated like silence, and startNs is left untouched whenever -1
    // is returned.
    if (!s || !s->looped) return -1;
    if (startNs) *startNs = s->startMs * 1'000'000;   // the device's host monotonic clock, as monotonicNs
    return s->pid;
}

int64_t DeviceSession::advanceClock(int64_t ms) const {
    const ce::DeviceRoot root(root_);
    ce::ClockOffsets c = root.readClock();
    // Wall clock and tick count move by the same amount, so they stay in step with each other.
    c.wallMs += ms;
    c.tickMs += ms;
    root.writeClock(c);
    // Taken after the write but before anyone is told, so a time measured from here includes
    // delivering the news.
    const int64_t written = monotonicNs();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runDir(), ec)) {
        const std::string name = entry.path().filename().string();
        // The run folder holds other files too, such as timed.pid; only program sockets carry this
        // prefix.
        if (name.rfind("prog-", 0) != 0) continue;
        std::string reply;
        ce::ipc::request(entry.path(), "clock-changed", reply, 5000);
    }
    ce::timed::notifyService(root, "clock-changed");
    return written;
}

pid_t DeviceSession::servicePid() const {
    std::ifstream in(runDir() / "timed.pid");
    pid_t pid = -1;
    in >> pid;
    // A missing or unreadable pid file and one left by an ended service both give -1.
    return in && pid > 0 && alive(pid) ? pid : -1;
}

void DeviceSession::stopAll() const { shell(std::string(CEDEVICE_BIN) + " --root " + quoted(root_) + " stop"); }

Activity activityOf(pid_t pid) {
    Activity a;
    std::error_code ec;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    // The status file of a process counts only its main thread, so the counts are summed over its
    // threads. A thread that ends between two readings drops out of the later sum.
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                a.switches += std::stol(line.substr(line.find(':') + 1));
    }
    std::ifstream stat(proc / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // last one marks its end. In "42 (a b) S 1", skipping two characters from there leads to "S",
    // field 3.
    const size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        // Fields after the name start at the state (3); utime and stime are 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        // Clock ticks to milliseconds: at 100 ticks per second, 30 + 12 ticks are 420 ms, and the
        // finest step is 10 ms.
        a.cpuMs = static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return a;
}

}  // namespace bench
