// cedevice reg, schedule, sound, stop, session and service.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "commands.h"
#include "common/socket_line.h"
#include "common/utf.h"
#include "kernel/remote_messages.h"
#include "program_link.h"
#include "timed/device_programs.h"
#include "system/file_lock.h"
#include "system/desktop_session.h"
#include "registry/registry.h"
#include "sound/sound.h"
#include "system/spawn.h"
#include "timed/timed_service.h"
#include "timed/timed_start.h"

namespace cedevice {
namespace {

// Covers the device's registry strings, pending starts, current sound, recorded desktop session,
// and the ending of its programs and timed-start service. Handlers check their arguments first and
// return 2 for a mistake, then ask `needDevice`, then leave the work to the ce libraries and print
// the outcome. stop depends on order: it takes the service down and holds its lock before it ends
// programs in rounds. service --uninstall alone skips the device check.
constexpr auto kGracePeriod = std::chrono::seconds(5);

// Prints the message itself, under the sub-command's name, so callers just return 1.
bool needDevice(const Context& ctx, const char* command) {
    if (ce::DeviceRoot(ctx.root).exists()) return true;
    std::fprintf(stderr, "cedevice %s: no device at %s (create one with 'cedevice init')\n", command,
                 ctx.root.string().c_str());
    return false;
}

int reg(Context& ctx, const std::vector<std::string>& args) {
    // The count includes the word get or set: `get KEY VALUE` has 3 arguments, `set KEY VALUE
    // TEXT` has 4. A text with spaces must therefore be quoted.
    const bool get = args.size() == 3 && args[0] == "get";
    const bool set = args.size() == 4 && args[0] == "set";
    if (!get && !set) {
        std::fprintf(stderr, "usage: cedevice reg get KEY VALUE | reg set KEY VALUE TEXT\n");
        return 2;
    }
    if (!needDevice(ctx, "reg")) return 1;
    const ce::DeviceRoot root(ctx.root);
    std::string error;
    // Checked before reading as well as writing, so a damaged registry is reported as such and
    // `set` changes nothing in it.
    if (!ce::registry::check(root, error)) {
        std::fprintf(stderr, "cedevice reg: the registry is damaged: %s\n", error.c_str());
        return 1;
    }
    const std::u16string key = ce::toUtf16(args[1]), value = ce::toUtf16(args[2]);
    if (get) {
        std::u16string text;
        if (!ce::registry::getString(root, key, value, text, error)) {
            std::fprintf(stderr, "cedevice reg get: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", ce::toUtf8(text).c_str());
        return 0;
    }
    if (!ce::registry::setString(root, key, value, ce::toUtf16(args[3]), error)) {
        std::fprintf(stderr, "cedevice reg set: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int schedule(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cedevice schedule\n");
        return 2;
    }
    if (!needDevice(ctx, "schedule")) return 1;
    // Keeps the table's order, earliest first; an empty table prints nothing and still succeeds.
    for (const auto& e : ce::timed::readTable(ce::DeviceRoot(ctx.root)))
        std::printf("%s\t%s\n", ce::timed::formatMoment(e.localMs, false).c_str(), e.path.c_str());
    return 0;
}

int sound(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cedevice sound\n");
        return 2;
    }
    if (!needDevice(ctx, "sound")) return 1;
    std::printf("%s\n", ce::sound::describe(ce::DeviceRoot(ctx.root)).c_str());
    return 0;
}

// SIGTERM is a close from outside: each program saves what is on show and ends; one that has not ended
// when the grace period is over is killed. False when one is still alive after all.
bool endPrograms(const std::vector<ce::programs::Running>& programs) {
    // All programs get the signal before any waiting starts, so they share one grace period
    // instead of having one each.
    for (const auto& p : programs) p.signal(SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    // Asks anew on each call, so the same test serves both waits and the final result.
    auto anyAlive = [&] {
        for (const auto& p : programs)
            if (p.alive()) return true;
        return false;
    };
    while (anyAlive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Reached when all have ended or the 5 seconds are over; only those still alive are killed.
    for (const auto& p : programs)
        if (p.alive()) p.signal(SIGKILL);
    // Killing takes a moment to show, so this wait runs until at most 7 seconds after the first
    // signal: 5 of grace and 2 more.
    while (anyAlive() && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& p : programs) {
        std::error_code ec;
        // Only the socket of a program that has ended is removed; a living one still needs its own
        // to be reached. A failed removal is ignored.
        if (!p.socket.empty() && !p.alive()) std::filesystem::remove(p.socket, ec);
    }
    return !anyAlive();
}

// Works in up to five rounds, because a program may have been started while others were ending.
// Each round stops the service, takes its lock, and ends what is running; a round that finds no
// program finishes the work.
int stop(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cedevice stop\n");
        return 2;
    }
    if (!needDevice(ctx, "stop")) return 1;
    const ce::DeviceRoot root(ctx.root);
    bool service = false;
    // Holds process ids rather than a count, so a program met again in a later round is counted
    // once.
    std::vector<pid_t> ended;
    bool anyLeft = false;
    for (int round = 0; round < 5; ++round) {
        // The service first, so it starts nothing new while the programs end; its lock then stays with us,
        // so a program that registers a start as it ends cannot bring a service up again meanwhile.
        std::unique_ptr<ce::FileLock> hold;
        // Another service can take the lock between the stop and the locking, so both steps are
        // repeated until the lock is held, ten times at most.
        for (int attempt = 0; attempt < 10 && !(hold && hold->ok()); ++attempt) {
            // Stays true once a service was seen in any attempt, since later attempts may find it
            // already stopped. It affects only the closing message.
            service = ce::timed::serviceRunning(root) || service;
            if (!ce::timed::stopService(root, 3000)) {
                std::fprintf(stderr, "cedevice stop: the timed-start service does not end\n");
                return 1;
            }
            hold = std::make_unique<ce::FileLock>(ce::timed::serviceLockFile(root), ce::FileLock::Mode::Exclusive, false);
        }
        // Listed only after the service was stopped, so the list includes programs it started
        // until then.
        const auto programs = ce::programs::running(root, true);
        if (programs.empty()) break;
        anyLeft = !endPrograms(programs);
        for (const auto& p : programs)
            if (std::find(ended.begin(), ended.end(), p.pid) == ended.end()) ended.push_back(p.pid);
        // A service a program asked for just before it ended finds the lock held and gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::printf("stopped %zu program%s%s\n", ended.size(), ended.size() == 1 ? "" : "s",
                service ? " and the timed-start service" : "");
    return anyLeft ? 1 : 0;
}

// On Linux this link names the running executable, whatever way the command was called. If it
// cannot be read, `ec` takes the error and the path is empty, with no exception.
std::filesystem::path selfExe() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

int session(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--clear")) {
        std::fprintf(stderr, "usage: cedevice session [--clear]\n");
        return 2;
    }
    if (!needDevice(ctx, "session")) return 1;
    const ce::DeviceRoot root(ctx.root);
    // The only argument that gets this far is --clear.
    if (!args.empty()) {
        if (ce::session::clear(root)) return 0;
        std::fprintf(stderr, "cedevice session: cannot remove the record\n");
        return 1;
    }
    // Only a display that is there now is recorded: a dead or malformed one would leave alarms without a window.
    if (const std::string problem = ce::session::displayProblem(); !problem.empty()) {
        std::fprintf(stderr, "cedevice session: %s; nothing recorded\n", problem.c_str());
        return 1;
    }
    std::string error;
    const auto vars = ce::session::fromEnvironment();
    if (!ce::session::record(root, vars, error)) {
        std::fprintf(stderr, "cedevice session: %s\n", error.c_str());
        return 1;
    }
    // One text serves both purposes: it is shown to the user and sent to the running programs.
    const std::string text = ce::session::format(vars);
    std::fputs(text.c_str(), stdout);
    // A running program without a window shows it on this session now.
    for (const auto& sock : programSockets(root.dir())) {
        std::string reply;
        // Hex digits contain no spaces or line breaks, so the whole text travels as one word of
        // the request. Replies are ignored, as the session is already recorded.
        ce::ipc::request(sock, "session " + ce::kernel::hexOf(text.data(), text.size()), reply, 5000);
    }
    return 0;
}

int service(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--install" && args[0] != "--uninstall")) {
        std::fprintf(stderr, "usage: cedevice service [--install|--uninstall]\n");
        return 2;
    }
    std::string report, error;
    // Comes before the device check, so the service can be uninstalled even when the device's
    // folder is gone.
    if (args.size() == 1 && args[0] == "--uninstall") {
        bool ok = ce::timed::uninstallService(ce::DeviceRoot(ctx.root), report, error);
        std::fputs(report.c_str(), stdout);
        if (!ok) std::fprintf(stderr, "cedevice service: %s\n", error.c_str());
        return ok ? 0 : 1;
    }
    if (!needDevice(ctx, "service")) return 1;
    const ce::DeviceRoot root(ctx.root);
    if (args.size() == 1) {
        // The path of this executable is passed along for the installation. The report is printed
        // on failure too, ahead of the error.
        bool ok = ce::timed::installService(root, selfExe(), report, error);
        std::fputs(report.c_str(), stdout);
        if (!ok) std::fprintf(stderr, "cedevice service: %s\n", error.c_str());
        return ok ? 0 : 1;
    }
    // Without an option the service runs inside this command, and its result becomes the exit
    // code.
    return ce::timed::runService(ctx.root);
}

}  // namespace

// Connects each name to its handler above; the names and usage texts here must match the arguments
// the handlers check.
std::vector<Command> systemCommands() {
    return {
        {"reg", "get KEY VALUE | set KEY VALUE TEXT", reg,
         "read or write a string value of the device's registry\n"
         "KEY is a full key name such as 'HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!'."},
        {"schedule", "", schedule, "list the pending timed starts: moment and program"},
        {"sound", "", sound, "tell what is playing: the sound's path and whether it loops, or nothing"},
        {"stop", "", stop, "end every program of the device and its timed-start service"},
        {"session", "[--clear]", session,
         "record the desktop session programs started by the device show themselves on\n"
         "Keeps DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and PULSE_SERVER\n"
         "as they are now, for the timed-start service; --clear forgets them."},
        {"service", "[--install|--uninstall]", service,
         "run the timed-start service, which starts programs at their moments\n"
         "Without an option it runs in the foreground (programs start it when they need it). --install has\n"
         "the desktop session start it with the graphical session; --uninstall undoes that."},
    };
}

}  // namespace cedevice
