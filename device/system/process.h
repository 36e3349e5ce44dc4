// This process's view of its device: the root, the profile, the clock and the host.
// Set up once by the process entry (or by a test fixture) before any API call.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "device_root.h"
#include "host/host.h"

namespace ce {

class Process {
public:
    // The process's device. Valid between init() and shutdown().
    static Process& get();
    static bool active();

    // Sets the device up for this process. `hostKind` is "sdl", "headless" or "" (SDL when a display exists).
    static bool init(const std::filesystem::path& root, const std::string& hostKind, std::string& error);
    static void shutdown();

    const DeviceRoot& root() const { return root_; }
    const Profile& profile() const { return profile_; }
    host::Host& host() { return *host_; }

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
    DeviceRoot root_;
    Profile profile_;
    ClockOffsets clock_;
    std::unique_ptr<host::Host> host_;
};

}  // namespace ce
