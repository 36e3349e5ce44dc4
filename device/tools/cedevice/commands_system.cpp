// cedevice reg, schedule, sound, stop, session and service.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "commands.h"
#include "common/utf.h"
#include "system/desktop_session.h"
#include "system/registry.h"
#include "system/sound.h"
#include "system/spawn.h"
#include "system/timed_service.h"
#include "system/timed_start.h"

namespace cedevice {
namespace {

constexpr auto kGracePeriod = std::chrono::seconds(3);

bool needDevice(const Context& ctx, const char* command) {
    if (ce::DeviceRoot(ctx.root).exists()) return true;
    std::fprintf(stderr, "cedevice %s: no device at %s (create one with 'cedevice init')\n", command,
                 ctx.root.string().c_str());
    return false;
}

int reg(Context& ctx, const std::vector<std::string>& args) {
    const bool get = args.size() == 3 && args[0] == "get";
    const bool set = args.size() == 4 && args[0] == "set";
    if (!get && !set) {
        std::fprintf(stderr, "usage: cedevice reg get KEY VALUE | reg set KEY VALUE TEXT\n");
        return 2;
    }
    if (!needDevice(ctx, "reg")) return 1;
    const ce::DeviceRoot root(ctx.root);
    std::string error;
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

// Something accepts connections on the socket: its program is alive (a leftover refuses them).
bool listening(const std::filesystem::path& socketPath) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string s = socketPath.string();
    if (s.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

struct Program {
    pid_t pid;
    std::filesystem::path socket;
};

// Programs of the device: run/prog-<pid>.sock with someone listening. Leftovers are removed.
std::vector<Program> runningPrograms(const ce::DeviceRoot& root) {
    std::vector<Program> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root.runDir(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("prog-", 0) != 0 || name.size() <= 10 || name.substr(name.size() - 5) != ".sock") continue;
        const std::string digits = name.substr(5, name.size() - 10);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && ce::spawn::alive(pid) && listening(entry.path())) {
            out.push_back({pid, entry.path()});
        } else {
            std::error_code rm;
            std::filesystem::remove(entry.path(), rm);
        }
    }
    return out;
}

int stop(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cedevice stop\n");
        return 2;
    }
    if (!needDevice(ctx, "stop")) return 1;
    const ce::DeviceRoot root(ctx.root);
    const bool service = ce::timed::serviceRunning(root);
    // The service first, so it starts nothing new while the programs end.
    if (!ce::timed::stopService(root, 3000)) {
        std::fprintf(stderr, "cedevice stop: the timed-start service does not end\n");
        return 1;
    }
    auto programs = runningPrograms(root);
    for (const auto& p : programs) ::kill(p.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    auto anyAlive = [&] {
        for (const auto& p : programs)
            if (ce::spawn::alive(p.pid)) return true;
        return false;
    };
    while (anyAlive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& p : programs)
        if (ce::spawn::alive(p.pid)) ::kill(p.pid, SIGKILL);
    while (anyAlive() && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& p : programs) {
        std::error_code ec;
        if (!ce::spawn::alive(p.pid)) std::filesystem::remove(p.socket, ec);
    }
    std::printf("stopped %zu program%s%s\n", programs.size(), programs.size() == 1 ? "" : "s",
                service ? " and the timed-start service" : "");
    return anyAlive() ? 1 : 0;
}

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
    if (!args.empty()) {
        if (ce::session::clear(root)) return 0;
        std::fprintf(stderr, "cedevice session: cannot remove the record\n");
        return 1;
    }
    std::string error;
    const auto vars = ce::session::fromEnvironment();
    if (!ce::session::record(root, vars, error)) {
        std::fprintf(stderr, "cedevice session: %s\n", error.c_str());
        return 1;
    }
    std::fputs(ce::session::format(vars).c_str(), stdout);
    return 0;
}

int service(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--install" && args[0] != "--uninstall")) {
        std::fprintf(stderr, "usage: cedevice service [--install|--uninstall]\n");
        return 2;
    }
    std::string report, error;
    if (args.size() == 1 && args[0] == "--uninstall") {
        bool ok = ce::timed::uninstallService(ce::DeviceRoot(ctx.root), report, error);
        std::fputs(report.c_str(), stdout);
        if (!ok) std::fprintf(stderr, "cedevice service: %s\n", error.c_str());
        return ok ? 0 : 1;
    }
    if (!needDevice(ctx, "service")) return 1;
    const ce::DeviceRoot root(ctx.root);
    if (args.size() == 1) {
        bool ok = ce::timed::installService(root, selfExe(), report, error);
        std::fputs(report.c_str(), stdout);
        if (!ok) std::fprintf(stderr, "cedevice service: %s\n", error.c_str());
        return ok ? 0 : 1;
    }
    return ce::timed::runService(ctx.root);
}

}  // namespace

std::vector<Command> systemCommands() {
    return {
        {"reg", "get KEY VALUE | set KEY VALUE TEXT", reg},
        {"schedule", "", schedule},
        {"sound", "", sound},
        {"stop", "", stop},
        {"session", "[--clear]", session},
        {"service", "[--install|--uninstall]", service},
    };
}

}  // namespace cedevice
