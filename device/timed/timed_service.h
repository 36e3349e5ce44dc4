// The resident timed-start service of a device: one per device root, it starts each program of the
// timed-start table with the command line "AppRunAtTime" when the device clock reaches its moment.
//
// Files in <root>/run/: timed.sock (requests, one line each: "clock-changed", "schedule-changed",
// "ping", "stop"), timed.lock (held while a service runs), timed.pid, timed.log (what it started).
#pragma once
#include <filesystem>
#include <string>

#include "system/device_root.h"

namespace ce::timed {

// argv[1] of a device program re-executed as the service; argv[2] is the device root.
inline constexpr const char* kServiceFlag = "--ce-timed-service";

// Pokes the service with `line` if it runs; starts nothing.
void notifyService(const DeviceRoot& root, const char* line);
// Starts the service as a daemon if none answers, and waits until it answers.
bool ensureService(const DeviceRoot& root, std::string& error);
bool serviceRunning(const DeviceRoot& root);
// Ends the service (asks it, then signals it) and waits up to `timeoutMs`; true when none runs afterwards.
bool stopService(const DeviceRoot& root, int timeoutMs);
// Held by a running service; whoever holds it keeps any other service of the root from running.
std::filesystem::path serviceLockFile(const DeviceRoot& root);

// The exit code of a service that found another one running for its root (the unit does not restart it).
inline constexpr int kAlreadyRunning = 3;

// The service itself, run by `cedevice service` and by a device program started with kServiceFlag.
// Returns the exit code; kAlreadyRunning at once, saying so, when another service runs for the root.
int runService(const std::filesystem::path& root);

// Login start for the user: a systemd user unit of the graphical session (enabled) and XDG autostart
// entries running `cedeviceExe --root ROOT session` and `... service`, named for the root.
// `report` lists what was written or removed; uninstalling removes exactly those files.
bool installService(const DeviceRoot& root, const std::filesystem::path& cedeviceExe, std::string& report,
                    std::string& error);
bool uninstallService(const DeviceRoot& root, std::string& report, std::string& error);

// The short hash of the root that the names of a device's login files and menu entry carry, so two
// devices never replace each other's ("cedevice-timed-TAG.service").
std::string rootTag(const DeviceRoot& root);
// One word of a desktop entry's Exec key: double quotes with `"`, `` ` ``, `$` and `\` escaped, then
// the string-level escaping of backslashes, and % doubled.
std::string desktopWord(const std::string& s);

}  // namespace ce::timed
