/*
 * Holds the one Process object of the program and chooses the host behind it. init prepares the
 * device root, reads the profile, picks a host and publishes the object; shutdown takes it away
 * again. In between, openWindow and closeWindow exchange the host through replaceHost, which
 * carries a looped sound across. The window's position is read from a file when a window is made
 * and written back through a callback.
 */
#include "process.h"

#include <cstdlib>
#include <memory>

#include "clock.h"
#include "desktop_session.h"
#include "gdi/device_info.h"

namespace ce {
namespace {

// Empty before init and after shutdown. get() dereferences it unchecked, so code that may run
// outside that span asks active() first.
std::unique_ptr<Process>& current() {
    static std::unique_ptr<Process> p;
    return p;
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// CEDEVICE_SCALE (1..8); 0 lets the host choose what fits its screen.
int hostScale() {
    const char* s = std::getenv("CEDEVICE_SCALE");
    int v = s ? std::atoi(s) : 0;
    return v >= 1 && v <= 8 ? v : 0;
}

// The host window's place on the desktop, kept per device root between runs: "X Y".
std::filesystem::path windowFile(const DeviceRoot& root) { return root.dir() / "window.txt"; }

host::WindowOptions windowOptions(const DeviceRoot& root) {
    host::WindowOptions options;
    options.scale = hostScale();
    if (auto text = readWholeFile(windowFile(root)); text && text->size() < 64) {
        char* end = nullptr;
        const long x = std::strtol(text->c_str(), &end, 10);
        const char* rest = end;
        const long y = std::strtol(rest, &end, 10);
        // One test covers both numbers, because a failed first parse leaves `rest` at the start,
        // where the second fails too. "120 45" gives x 120 and y 45; "120" alone leaves the window
        // unplaced.
        if (end != rest && x > -100000 && x < 100000 && y > -100000 && y < 100000) {
            options.placed = true;
            options.x = static_cast<int>(x);
            options.y = static_cast<int>(y);
        }
    }
    // The path is captured by value, since the callback outlives this function.
    options.moved = [file = windowFile(root)](int x, int y) {
        replaceFileContent(file, std::to_string(x) + " " + std::to_string(y) + "\n");
    };
    return options;
}

// The session this window is on is the one the device's later starts should use.
void recordSession(const DeviceRoot& root) {
    std::string ignored;
    session::record(root, session::fromEnvironment(), ignored);
}

}  // namespace

Process::Process(DeviceRoot root, Profile profile, std::unique_ptr<host::Host> host)
    : root_(std::move(root)), profile_(profile), host_(std::move(host)) {
    // Read through `root_`, because the parameter has been moved from by now.
    clock_ = root_.readClock();
}

Process::~Process() = default;

Process& Process::get() { return *current(); }
bool Process::active() { return static_cast<bool>(current()); }

bool Process::init(const std::filesystem::path& rootDir, const std::string& hostKind, std::string& error,
                   bool windowLater) {
    DeviceRoot root(rootDir);
    if (!root.exists() && !root.create(error)) return false;
    Profile profile = root.readProfile();
    // Headless for want of a display, the sound still goes to the host's speaker; a headless host asked
    // for (tests, scripts) stays silent.
    std::string kind = hostKind.empty() ? (hasDisplay() ? "sdl" : "headless-audible") : hostKind;
    const bool later = windowLater && kind == "sdl";
    auto host = later ? nullptr : host::createHost(kind, profile.screenWidth, profile.screenHeight, windowOptions(root));
    // A postponed window and one that could not be made both arrive here without a host and go on
    // windowless. The session is recorded only for a real window.
    if (!host && kind == "sdl") host = host::createHost("headless-audible", profile.screenWidth, profile.screenHeight);
    else if (host && kind == "sdl") recordSession(root);
    if (!host) {
        error = "cannot create the '" + kind + "' host";
        return false;
    }
    current() = std::make_unique<Process>(std::move(root), profile, std::move(host));
    current()->windowWanted_ = later;
    // Only an explicit "headless" bars a later window; "headless-audible", chosen for want of a
    // display, does not.
    current()->headlessAskedFor_ = kind == "headless";
    gdi::setDeviceInfo(SIZE{profile.screenWidth, profile.screenHeight}, profile.osMajor);
    return true;
}

bool Process::openWindow() {
    // Cleared before the checks, so a failed attempt also ends the waiting.
    windowWanted_ = false;
    if (hasWindow() || headlessAskedFor_ || !hasDisplay()) return hasWindow();
    auto window = host::createHost("sdl", profile_.screenWidth, profile_.screenHeight, windowOptions(root_));
    if (!window) return false;
    recordSession(root_);
    replaceHost(std::move(window));
    return true;
}

void Process::closeWindow() {
    if (!hasWindow()) return;
    replaceHost(host::createHost("headless-audible", profile_.screenWidth, profile_.screenHeight));
}

void Process::replaceHost(std::unique_ptr<host::Host> next) {
    // A looped sound (an alarm's) goes on from the new host.
    std::shared_ptr<const host::AudioClip> looping = host_->loopingClip();
    // After the swap host_ already names the new host while the old one is destroyed, and the old
    // one is gone before the sound restarts. The shared pointer keeps the clip alive across that
    // gap.
    std::swap(host_, next);
    next.reset();
    if (looping) host_->play(std::move(looping), true);
}

void Process::shutdown() {
    current().reset();
    gdi::resetDeviceInfo();
}

void Process::reloadClock() {
    // The cached offsets change before the hook runs, so timers are evaluated against the new
    // time.
    clock_ = root_.readClock();
    if (onClockChanged) onClockChanged();
}

uint32_t Process::tickCount() const { return clock::tickCount(clock_); }
int64_t Process::localMs() const { return clock::deviceLocalMs(clock_); }

}  // namespace ce
