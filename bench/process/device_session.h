// A fresh device with the program installed, and the program run as its own process, started the way the
// device starts it; what the whole-process benchmarks need to start, watch and end it.
#pragma once
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

int64_t monotonicNs();
// Starts `args` (searched on PATH when not a path) with exactly `env`, its output thrown away; -1 on failure.
pid_t spawnQuietly(std::vector<std::string> args, std::vector<std::string> env);

// Waits for changes in one folder without polling.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& dir);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    // True as soon as `done` holds; false when it still does not after `timeoutMs`.
    bool waitFor(const std::function<bool()>& done, int timeoutMs);

private:
    int fd_ = -1;
};

// A program started by this process: its pid, and its resource use once it has ended.
struct Started {
    pid_t pid = -1;
    rusage usage{};
    bool ended = false;
};

class DeviceSession {
public:
    DeviceSession();   // init + zorpa-setup on a new temporary root
    ~DeviceSession();  // ends the device's programs and its service, removes the root
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path runDir() const { return root_ / "run"; }
    bool ok() const { return ok_; }

    // Device local time now, ms since 1601.
    int64_t deviceNowMs() const;
    // A data file of `pages` pages; page 0's alarm is armed at `alarmMs` (device local ms) unless 0.
    void writeDataFile(int pages, int64_t alarmMs) const;

    // Starts the installed program with `commandLine` ("" or "AppRunAtTime"), as a child: headless, or with
    // `onScreen` in the SDL host on this process's X display.
    Started start(const std::string& commandLine, bool onScreen = false) const;
    // Closes a program started here as its close box does (SIGKILL after 5 s) and collects its resource use.
    void end(Started& program) const;
    // Closes a program that another process started, and waits until it has ended.
    void close(pid_t pid) const;

    // Waits until the program with `pid` has nothing queued and everything painted (its "wait-idle").
    bool waitIdle(pid_t pid, int timeoutMs) const;
    // The program's `windows` listing.
    std::string windows(pid_t pid) const;
    // The pid that plays a looped sound now, or -1; `startNs` gets the moment it started (monotonic ns).
    pid_t loopedSoundPid(int64_t* startNs = nullptr) const;
    // Lets `ms` pass on the device clock (wall clock and tick count) and tells the running programs and
    // the timed-start service, as `cedevice clock advance` does. Returns the moment (monotonic ns) the
    // clock was written.
    int64_t advanceClock(int64_t ms) const;
    // The timed-start service's pid, or -1.
    pid_t servicePid() const;
    // Ends every program of the device and its service.
    void stopAll() const;

private:
    std::filesystem::path root_;
    bool ok_ = false;
};

// What a waiting process does over a span: wake-ups (context switches of all its threads) and CPU time.
struct Activity {
    long switches = 0;
    double cpuMs = 0;
};
Activity activityOf(pid_t pid);

}  // namespace bench
