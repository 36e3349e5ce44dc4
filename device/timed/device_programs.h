// Which processes are programs of a device: proven by what the process is (its executable lies in the
// device's file system, or it is the process listening on its program socket), never by whether it
// answers in time, and never by a process id read from a file name or by its environment alone.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "system/device_root.h"

namespace ce::programs {

// The command line of `pid` (argv), empty when it has ended or cannot be read.
std::vector<std::string> commandLine(pid_t pid);

// `pid` is alive, the user's, and a program of the device at `root`: its executable lies in the device's
// file system, or it is the process listening on the program socket named for it. The timed-start
// service is not a program.
bool isDeviceProgram(const DeviceRoot& root, pid_t pid);

// The process id a program socket's file name carries ("prog-PID.sock"), or 0.
pid_t socketPid(const std::string& fileName);

// A program proven to be the device's, held by a process descriptor (pidfd) taken before the proof: a
// signal reaches that process, never one that was given its id after it ended. (On a kernel without
// pidfds, before Linux 5.3, the id is signalled, as proven a moment before.)
struct Running {
    pid_t pid;
    std::filesystem::path socket;   // empty for a program without one (an orphan whose socket was lost)
    UniqueFd process;                // its pidfd, -1 where the kernel has none

    bool alive() const;
    void signal(int sig) const;
};

// Every program of the device: those whose socket is in run/ and, when `orphans` is set, those found
// among the user's processes whose executable lies in the device's file system. Sockets whose process
// has ended are removed.
std::vector<Running> running(const DeviceRoot& root, bool orphans);

}  // namespace ce::programs
