// Which processes are programs of a device: decided by the process itself (its id, its command line and
// its environment), never by whether it answers in time.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system/device_root.h"

namespace ce::programs {

// The command line of `pid` (argv), empty when it has ended or cannot be read.
std::vector<std::string> commandLine(pid_t pid);

// `pid` is alive and runs a program of the device at `root`: started from the device's file system, or
// with CEDEVICE_ROOT naming the root. The timed-start service is not a program.
bool isDeviceProgram(const DeviceRoot& root, pid_t pid);

// The process id a program socket's file name carries ("prog-PID.sock"), or 0.
pid_t socketPid(const std::string& fileName);

struct Running {
    pid_t pid;
    std::filesystem::path socket;   // empty for a program without one (an orphan whose socket was lost)
};

// Every program of the device: those whose socket is in run/ and, when `orphans` is set, those found
// among the user's processes started from the device's file system. Sockets of ended programs are removed.
std::vector<Running> running(const DeviceRoot& root, bool orphans);

}  // namespace ce::programs
