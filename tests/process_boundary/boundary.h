// A fresh device with the demo program and the recorder installed, driven through `cedevice`, and a
// hostile peer: the test binary run again as a process of the device that answers what it is told.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_command.h"
#include "system/device_root.h"
#include "system/spawn.h"

namespace boundary {

namespace fs = std::filesystem;
using Result = ce::testing::CommandResult;

inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A bare connection to a socket, with no check of who listens.
inline int connectRaw(const fs::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// argv[1] of this test binary run as a hostile program socket (see peers_test.cpp).
inline constexpr const char* kPeerFlag = "--hostile-peer";
inline std::string selfExe() { return fs::read_symlink("/proc/self/exe").string(); }

class Boundary : public ::testing::Test {
protected:
    void SetUp() override { makeDevice("/tmp/ce-boundary-XXXXXX"); }
    void makeDevice(const std::string& pattern) {
        std::string p = pattern;
        ASSERT_NE(::mkdtemp(p.data()), nullptr);
        root = p;
        Result init = ce("init");
        ASSERT_EQ(init.code, 0) << init.out;
        fs::copy_file(DEMO_BIN, root / "fs" / "Windows" / "demo.exe");
        fs::copy_file(RECORDER_EXE, root / "fs" / "Windows" / "rec.exe");
    }
    void TearDown() override {
        ce("stop");
        for (pid_t p : peers_) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Result ce(const std::string& args) const {
        return ce::testing::runCommand(std::string(CEDEVICE_BIN) + " --root '" + root.string() + "' " + args);
    }
    // Starts the demo; its process id.
    pid_t startDemo() {
        Result r = ce("run --headless '\\Windows\\demo.exe' still");
        EXPECT_EQ(r.code, 0) << r.out;
        return static_cast<pid_t>(std::atoi(r.out.c_str()));
    }
    fs::path socketOf(pid_t pid) const { return ce::DeviceRoot(root).programSocket(pid); }
    // A process of the device (its CEDEVICE_ROOT names it) listening on its program socket and answering
    // every request with `reply` as it stands (no newline added).
    pid_t startPeer(const std::string& reply) {
        std::string exe = selfExe(), flag = kPeerFlag, text = reply, env = "CEDEVICE_ROOT=" + root.string();
        char* argv[] = {exe.data(), flag.data(), text.data(), nullptr};
        char* envp[] = {env.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp), 0);
        peers_.push_back(pid);
        EXPECT_TRUE(waitFor([&] { return fs::exists(socketOf(pid)); }));
        return pid;
    }
    fs::path root;

private:
    std::vector<pid_t> peers_;
};

}  // namespace boundary
