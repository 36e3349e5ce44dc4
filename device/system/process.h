// This process's view of its device: the root, the profile, the clock and the host.
// Set up once by the process entry (or by a test fixture) before any API call.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "device_root.h"
#include "host/host.h"

namespace ce {

class Process {
public:
    // The process's device. Valid between init() and shutdown().
    static Process& get();
    static bool active();

    // Sets the device up for this process. `hostKind` is "sdl", "headless" or "" (SDL when a display exists).
    // `windowLater`: an SDL window is not made yet but waited for (openWindow), so a copy that hands over
    // to a running one never shows a window of its own.
    static bool init(const std::filesystem::path& root, const std::string& hostKind, std::string& error,
                     bool windowLater = false);
    static void shutdown();

    const DeviceRoot& root() const { return root_; }
    const Profile& profile() const { return profile_; }
    host::Host& host() { return *host_; }

    // The host changes while the program runs. openWindow makes the device window on the display this
    // process's environment names, in place of a host without one (false when none can be made there);
    // closeWindow goes on without it (its display ended). A process run headless on purpose gets none. Both on the UI thread, outside any use of host().
    bool openWindow();
    void closeWindow();
    bool hasWindow() const { return std::string_view(host_->name()) == "sdl"; }
    // A window was asked for and not made yet (init's `windowLater`).
    bool windowWanted() const { return windowWanted_; }

    // Device clock offsets, cached; refreshed when a clock change is announced to this process.
    const ClockOffsets& clock() const { return clock_; }
    void reloadClock();
    uint32_t tickCount() const;
    int64_t localMs() const;   // device local time, ms since 1601-01-01

    // Hooks other parts install, called on the UI thread.
    std::function<void()> onClockChanged;   // the kernel re-evaluates timers
    std::function<void()> onExit;           // ExitProcess: the window manager ends before the process

    Process(DeviceRoot root, Profile profile, std::unique_ptr<host::Host> host);
    ~Process();

private:
    void replaceHost(std::unique_ptr<host::Host> next);

    DeviceRoot root_;
    Profile profile_;
    ClockOffsets clock_;
    std::unique_ptr<host::Host> host_;
    bool windowWanted_ = false;
    bool headlessAskedFor_ = false;   // scripts and tests: never a window
};

}  // namespace ce
