// The device itself: creating it, starting its programs, and its clock.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "commands.h"
#include "common/socket_line.h"
#include "common/utf.h"
#include "program_link.h"
#include "system/clock.h"
#include "system/device_paths.h"
#include "system/device_root.h"
#include "timed/timed_service.h"
#include "timed/timed_start.h"

namespace cedevice {
namespace {

// Carries out init, run and clock on a device's folder. init writes screen, OS and storage
// settings into the profile; run checks the program's path, forks, hands settings over in
// environment variables and executes the program; clock edits the stored offsets and prints the
// resulting device time. A clock change is written first and then announced to the running
// programs and the timed-start service. A malformed command line gives exit code 2, while run can
// also pass on the program's own exit code.
bool parseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096;
}

// Sets what the options of `cedevice init` ask for in `p`; an exit code other than 0 for a mistake.
int applyInitOptions(const std::vector<std::string>& args, ce::Profile& p) {
    // Works from left to right, so a repeated option keeps its last value. It stops at the first
    // mistake with the earlier options already in `p`, which is why the caller tries the arguments
    // on a scratch profile first.
    for (size_t i = 0; i < args.size(); ++i) {
        // Matches only when a value follows; a trailing --screen falls through to the branch that
        // reports the missing value.
        if (args[i] == "--screen" && i + 1 < args.size()) {
            if (!parseSize(args[++i], p.screenWidth, p.screenHeight)) {
                std::fprintf(stderr, "cedevice: --screen takes WIDTHxHEIGHT, e.g. 240x320\n");
                return 2;
            }
        } else if (args[i] == "--os" && i + 1 < args.size()) {
            p.osMajor = std::atoi(args[++i].c_str());
            if (p.osMajor < 1 || p.osMajor > 99) {
                std::fprintf(stderr, "cedevice: --os takes an operating-system major version such as 1 or 3\n");
                return 2;
            }
        } else if (args[i] == "--storage" && i + 1 < args.size()) {
            const std::string& bytes = args[++i];
            char* end = nullptr;
            // strtoull reports overflow through errno and does not reset it on success, so an old
            // error must be cleared first.
            errno = 0;
            unsigned long long v = std::strtoull(bytes.c_str(), &end, 10);
            // strtoull takes a minus sign and wraps the number around, so -1 would become the
            // largest size; hence the check of the first character. With 10MB, `end` stops at the
            // M and the text is refused.
            if (bytes.empty() || bytes[0] == '-' || *end || errno) {
                std::fprintf(stderr, "cedevice: --storage takes the storage size in bytes (0: no limit)\n");
                return 2;
            }
            p.storageBytes = v;
        } else if (args[i] == "--screen" || args[i] == "--os" || args[i] == "--storage") {
            std::fprintf(stderr, "cedevice init: %s needs a value\n", args[i].c_str());
            return 2;
        } else {
            return unknownOption("init", args[i], {"--screen", "--os", "--storage"});
        }
    }
    return 0;
}

// Goes through the options twice: into a scratch profile to find mistakes, then over the profile
// read from the device, so settings not named keep their stored values. On a 480x240 device, `init
// --os 1` changes the version and leaves the screen alone.
int initCommand(Context& ctx, const std::vector<std::string>& args) {
    // A command line with a mistake makes no device.
    ce::Profile p;
    if (int bad = applyInitOptions(args, p)) return bad;
    ce::DeviceRoot root(ctx.root);
    std::string error;
    // Also for a device that is there: its folders are made the user's alone, or it is refused.
    if (!root.create(error)) {
        std::fprintf(stderr, "cedevice init: cannot make the device at %s yours alone: %s\n", ctx.root.c_str(),
                     error.c_str());
        return 1;
    }
    p = root.readProfile();
    // The result needs no check: the same arguments passed above, and whether they pass does not
    // depend on what the profile held.
    applyInitOptions(args, p);
    if (!root.writeProfile(p)) {
        std::fprintf(stderr, "cedevice: cannot write the profile of %s\n", ctx.root.c_str());
        return 1;
    }
    std::printf("%s screen %dx%d os %d", std::filesystem::absolute(ctx.root).c_str(), p.screenWidth, p.screenHeight,
                p.osMajor);
    // 0 means no limit, so the line then says nothing about storage.
    if (p.storageBytes > 0) std::printf(" storage %llu", static_cast<unsigned long long>(p.storageBytes));
    std::printf("\n");
    return 0;
}

// Picks out its own options wherever they stand, even after the program's path; the rest is the
// path followed by the program's arguments. An option it does not know is no mistake but goes to
// the program.
int runCommand(Context& ctx, const std::vector<std::string>& argsIn) {
    std::string hostKind, scale;
    bool wait = false, scaleNext = false;
    std::vector<std::string> args;
    for (const auto& a : argsIn) {
        // The argument after --scale is taken as it is, even if it looks like another option. A
        // trailing --scale leaves `scaleNext` set, which the check after the loop reports.
        if (scaleNext) {
            scale = a;
            scaleNext = false;
        } else if (a == "--scale") scaleNext = true;
        else if (a == "--headless") hostKind = "headless";
        else if (a == "--sdl") hostKind = "sdl";
        else if (a == "--wait") wait = true;
        else args.push_back(a);
    }
    // One digit is the whole range: 10 fails by its length, 9 by its value.
    if (scaleNext || (!scale.empty() && (scale.size() != 1 || scale[0] < '1' || scale[0] > '8'))) {
        std::fprintf(stderr, "cedevice run: --scale takes a whole factor from 1 to 8\n");
        return 2;
    }
    if (args.empty()) {
        std::fprintf(stderr, "cedevice: name the program, e.g. \"\\Program Files\\Zorpa\\zorpa.exe\"\n");
        return 2;
    }
    // Made absolute because the program gets this folder in CEDEVICE_ROOT and may work in another
    // directory.
    ce::DeviceRoot root(std::filesystem::absolute(ctx.root));
    if (!root.exists()) {
        std::fprintf(stderr, "cedevice: no device at %s (cedevice init makes one)\n", ctx.root.c_str());
        return 1;
    }
    auto exe = ce::hostPathFor(root, ce::toUtf16(args[0]), true);
    if (!exe || !std::filesystem::is_regular_file(*exe)) {
        std::fprintf(stderr, "cedevice: no program %s on the device\n", args[0].c_str());
        return 1;
    }
    if (std::string why = root.programProblem(*exe); !why.empty()) {
        std::fprintf(stderr, "cedevice run: refusing to start %s: %s\n", args[0].c_str(), why.c_str());
        return 1;
    }
    std::string commandLine;
    // Joins the arguments with single spaces: `run PATH a b` gives "a b". The program gets them as
    // one string, so the shell's division into words is not kept.
    for (size_t i = 1; i < args.size(); ++i) commandLine += (i > 1 ? " " : "") + args[i];
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("cedevice: fork");
        return 1;
    }
    if (pid == 0) {
        // The program lives in a session of its own: it outlives this command and the terminal, and
        // keeps nothing of ours open; what it prints goes to the device's program log.
        if (!wait) {
            ::setsid();
            // O_CLOEXEC closes these two descriptors at the exec; the copies dup2 makes on 0, 1
            // and 2 do not inherit the flag and stay open for the program.
            int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            int log = ::open((root.runDir() / "programs.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (in >= 0) ::dup2(in, 0);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
        }
        ::setenv("CEDEVICE_ROOT", root.dir().c_str(), 1);
        // Set only when an option asked for it; otherwise a value already in this command's
        // environment reaches the program unchanged.
        if (!hostKind.empty()) ::setenv("CEDEVICE_HOST", hostKind.c_str(), 1);
        if (!scale.empty()) ::setenv("CEDEVICE_SCALE", scale.c_str(), 1);
        std::string exePath = exe->string();
        // argv[0] is the host path and argv[1] the whole command line, an empty string when there
        // are no arguments.
        char* argv[] = {exePath.data(), commandLine.data(), nullptr};
        ::execv(exePath.c_str(), argv);
        // Reached only if execv failed. The child must leave through _exit, or it would go on with
        // the parent's code below and flush the parent's buffered output a second time.
        std::perror("cedevice: exec");
        ::_exit(127);
    }
    if (wait) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A program ended by a signal gives 1 here, unlike the 128 plus signal number used without
        // --wait.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    // Return once the program is ready for input, or has already ended (a second copy hands over and ends).
    auto sock = root.programSocket(pid);
    // The deadline is looked at only between tries, so a request already under way can carry the
    // wait past these 20 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Looks for an ended child before asking for idleness, because a program that has ended
        // can no longer answer on its socket.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Signals are reported as a shell does: SIGTERM, number 15, gives 143. A failed exec
            // shows up as 127.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::printf("%d exited %d\n", pid, code);
            return code;
        }
        std::string reply;
        // Fails as long as the new program does not answer yet; the loop then pauses 5 ms and
        // tries again.
        if (ce::ipc::request(sock, "wait-idle", reply, 20000) && reply == "idle") {
            std::printf("%d\n", pid);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(stderr, "cedevice: program %d did not become ready\n", pid);
    return 1;
}

// Tells every running program and the timed-start service that the clock moved.
void announceClock(const ce::DeviceRoot& root) {
    // Replies and failures are ignored: the new offsets are already on disk, and one program that
    // does not answer must not keep the others or the service from being told.
    for (const auto& sock : programSockets(root.dir())) {
        std::string reply;
        ce::ipc::request(sock, "clock-changed", reply, 5000);
    }
    ce::timed::notifyService(root, "clock-changed");
}

// "Asia/Tokyo", or "host (Europe/Berlin)" while the device follows the host.
std::string describeZone(const ce::ClockOffsets& c) {
    // An empty zone stands for following the host; the name shown is then that of the zone in
    // effect.
    const std::string name = ce::clock::zoneOf(c)->name();
    return c.zone.empty() ? "host (" + name + ")" : name;
}

// args[0] is the word `zone` itself, so one argument shows the zone and two change it. "host" is
// stored as an empty zone, and any other name must be known to TimeZone before it is written.
int clockZone(const ce::DeviceRoot& root, ce::ClockOffsets& c, const std::vector<std::string>& args) {
    if (args.size() == 1) {
        std::printf("%s\n", describeZone(c).c_str());
        return 0;
    }
    const std::string& name = args[1];
    if (name == "host") {
        c.zone.clear();
    } else if (!ce::clock::TimeZone::named(name)) {
        std::fprintf(stderr, "cedevice clock zone: no time zone '%s' (an IANA name such as Europe/Berlin, or host)\n",
                     name.c_str());
        return 2;
    } else {
        c.zone = name;
    }
    // The wall offset stays: the device shows the new zone's time, and alarms keep their local times.
    if (!root.writeClock(c)) {
        std::fprintf(stderr, "cedevice: cannot write the clock of %s\n", root.dir().c_str());
        return 1;
    }
    announceClock(root);
    std::printf("%s %s\n", describeZone(c).c_str(), ce::timed::formatMoment(ce::clock::deviceLocalMs(c), false).c_str());
    return 0;
}

int clockCommand(Context& ctx, const std::vector<std::string>& args) {
    ce::DeviceRoot root(std::filesystem::absolute(ctx.root));
    if (!root.exists()) {
        std::fprintf(stderr, "cedevice: no device at %s\n", ctx.root.c_str());
        return 1;
    }
    ce::ClockOffsets c = root.readClock();
    if (args.empty()) {
        std::printf("%s\n", ce::timed::formatMoment(ce::clock::deviceLocalMs(c), false).c_str());
        return 0;
    }
    // More than two words do not match here and end at the usage message below.
    if (args[0] == "zone" && args.size() <= 2) return clockZone(root, c, args);
    if (args[0] == "set" && args.size() == 2) {
        SYSTEMTIME st{};
        unsigned y, mo, d, h, mi, s;
        // All six fields must be read: a date alone yields 3 and is refused. Values out of range,
        // such as month 13, are left to the conversion below.
        if (std::sscanf(args[1].c_str(), "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s) != 6) {
            std::fprintf(stderr, "cedevice: clock set takes \"YYYY-MM-DD HH:MM:SS\"\n");
            return 2;
        }
        st.wYear = static_cast<WORD>(y);
        st.wMonth = static_cast<WORD>(mo);
        st.wDay = static_cast<WORD>(d);
        st.wHour = static_cast<WORD>(h);
        st.wMinute = static_cast<WORD>(mi);
        st.wSecond = static_cast<WORD>(s);
        uint64_t ft = 0;
        if (!ce::clock::systemTimeToFileTime(st, ft)) {
            std::fprintf(stderr, "cedevice: %s is not a valid date and time\n", args[1].c_str());
            return 2;
        }
        // Only the wall clock moves, as when a user sets the time; the tick count goes on.
        c.wallMs = ce::clock::wallOffsetShowing(c, static_cast<int64_t>(ft / 10000));
    } else if (args[0] == "advance" && args.size() == 2) {
        char* end = nullptr;
        double seconds = std::strtod(args[1].c_str(), &end);
        if (*end || seconds < 0) {
            std::fprintf(stderr, "cedevice: clock advance takes a number of seconds\n");
            return 2;
        }
        // Adding 0.5 before the cut rounds to the nearest millisecond: 0.0006 s gives 1.1 and
        // becomes 1, 0.0004 s gives 0.9 and becomes 0.
        auto ms = static_cast<int64_t>(seconds * 1000 + 0.5);
        c.wallMs += ms;
        c.tickMs += ms;
    } else {
        std::fprintf(stderr, "cedevice: clock [set \"YYYY-MM-DD HH:MM:SS\" | advance SECONDS | zone [NAME]]\n");
        return 2;
    }
    // Only `set` and `advance` get here; reading the clock and the zone command have returned
    // earlier.
    if (!root.writeClock(c)) {
        std::fprintf(stderr, "cedevice: cannot write the clock of %s\n", ctx.root.c_str());
        return 1;
    }
    announceClock(root);
    std::printf("%s\n", ce::timed::formatMoment(ce::clock::deviceLocalMs(c), false).c_str());
    return 0;
}

}  // namespace

// The handlers sit in an unnamed namespace, so this table is the way to reach them, and a new
// sub-command needs an entry here.
std::vector<Command> deviceCommands() {
    return {
        {"init", "[--screen WxH] [--os N] [--storage BYTES]", initCommand,
         "create a device, or change the profile of one\n"
         "  --screen WxH     screen size in pixels: 240x320 (the default), 480x240, 640x240, or any other\n"
         "  --os N           the operating system's major version (3 by default; 1 for the old behaviours)\n"
         "  --storage BYTES  size of its storage; writes past it fail as on a full device (0: no limit)\n"
         "Prints the device's folder and profile."},
        {"run", "PATH [ARGS...] [--headless|--sdl] [--scale N] [--wait]", runCommand,
         "start a program of the device, e.g. '\\Program Files\\Zorpa\\zorpa.exe'\n"
         "ARGS become its command line. It runs in the device's window (--sdl, the default when there is a\n"
         "display; --scale N shows it N times the device's size) or without one (--headless). Prints its\n"
         "process id once it is ready for input; --wait waits until it ends instead and returns its exit code."},
        {"clock", "[set \"YYYY-MM-DD HH:MM:SS\" | advance SECONDS | zone [NAME]]", clockCommand,
         "read the device's clock, set it, let time pass on the device, or show or change its time zone\n"
         "'set' moves the wall clock only, as a user setting the time does. 'advance' moves the wall clock\n"
         "and the tick count together, so timers and timed starts due in that span happen, in order.\n"
         "'zone' shows the device's time zone; 'zone NAME' sets it to an IANA name such as Europe/Berlin,\n"
         "'zone host' has it follow the host's zone (the default). Alarms keep their local times."},
    };
}

}  // namespace cedevice
