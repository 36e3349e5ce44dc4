#include "process.h"

#include <cstdlib>
#include <memory>

#include "clock.h"

namespace ce {
namespace {

std::unique_ptr<Process>& current() {
    static std::unique_ptr<Process> p;
    return p;
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int hostScale() {
    const char* s = std::getenv("CEDEVICE_SCALE");
    int v = s ? std::atoi(s) : 2;
    return v >= 1 && v <= 8 ? v : 2;
}

}  // namespace

Process::Process(DeviceRoot root, Profile profile, std::unique_ptr<host::Host> host)
    : root_(std::move(root)), profile_(profile), host_(std::move(host)) {
    clock_ = root_.readClock();
}

Process::~Process() = default;

Process& Process::get() { return *current(); }
bool Process::active() { return static_cast<bool>(current()); }

bool Process::init(const std::filesystem::path& rootDir, const std::string& hostKind, std::string& error) {
    DeviceRoot root(rootDir);
    if (!root.exists() && !root.create(error)) return false;
    Profile profile = root.readProfile();
    std::string kind = hostKind.empty() ? (hasDisplay() ? "sdl" : "headless") : hostKind;
    auto host = host::createHost(kind, profile.screenWidth, profile.screenHeight, hostScale());
    if (!host && kind == "sdl") host = host::createHost("headless", profile.screenWidth, profile.screenHeight, 1);
    if (!host) {
        error = "cannot create the '" + kind + "' host";
        return false;
    }
    current() = std::make_unique<Process>(std::move(root), profile, std::move(host));
    return true;
}

void Process::shutdown() { current().reset(); }

void Process::reloadClock() {
    clock_ = root_.readClock();
    if (onClockChanged) onClockChanged();
}

uint32_t Process::tickCount() const { return clock::tickCount(clock_); }
int64_t Process::localMs() const { return clock::deviceLocalMs(clock_); }

}  // namespace ce
