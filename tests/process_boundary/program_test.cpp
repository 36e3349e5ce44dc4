// Programs of a device seen from outside: which of them live, how they end, how many copies run.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "app_e2e/e2e_session.h"
#include "boundary.h"
#include "common/socket_line.h"
#include "timed/device_programs.h"

namespace boundary {
namespace {

bool alive(pid_t pid) { return ce::spawn::alive(pid); }

TEST_F(Boundary, AProgramThatDoesNotAnswerKeepsItsSocketAndStopEndsIt) {
    const pid_t demo = startDemo();
    ASSERT_GT(demo, 0);
    ::kill(demo, SIGSTOP);
    // Before, any command whose ping went unanswered for 2 s removed the socket of the live program.
    EXPECT_EQ(ce("clock advance 1").code, 0);
    EXPECT_TRUE(fs::exists(socketOf(demo)));
    Result stop = ce("stop");
    EXPECT_EQ(stop.code, 0) << stop.out;
    EXPECT_NE(stop.out.find("stopped 1 program"), std::string::npos) << stop.out;
    EXPECT_TRUE(waitFor([&] { return !alive(demo); }));
    EXPECT_FALSE(fs::exists(socketOf(demo)));
}

TEST_F(Boundary, StopEndsAProgramWhoseSocketIsGone) {
    const pid_t demo = startDemo();
    ASSERT_GT(demo, 0);
    fs::remove(socketOf(demo));
    EXPECT_NE(ce("windows").code, 0);
    Result stop = ce("stop");
    EXPECT_NE(stop.out.find("stopped 1 program"), std::string::npos) << stop.out;
    EXPECT_TRUE(waitFor([&] { return !alive(demo); }));
}

TEST_F(Boundary, StopSignalsOnlyThisDevicesService) {
    // A stale pid file naming an unrelated process whose arguments say "service".
    pid_t other = ::fork();
    if (other == 0) {
        ::execl("/bin/sh", "/bin/sh", "-c", "sleep 60; true", "service", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(waitFor([&] { return alive(other); }));
    std::ofstream(root / "run" / "timed.pid") << other << "\n";
    ce("stop");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(alive(other)) << "an unrelated process was signalled";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

// A crashed program's socket whose pid now belongs to an unrelated process of the user, one whose
// environment names the device (started from a shell that exported CEDEVICE_ROOT): before, stop took
// the name and the environment for proof and killed it.
TEST_F(Boundary, StopSignalsNoProcessAStaleSocketNames) {
    const std::string env = "CEDEVICE_ROOT=" + root.string();
    pid_t other = ::fork();
    if (other == 0) {
        char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
        ::execle("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr), envp);
        ::_exit(127);
    }
    ASSERT_TRUE(waitFor([&] {
        const auto argv = ce::programs::commandLine(other);
        return alive(other) && !argv.empty() && argv.front() == "sleep";
    }));
    {
        // A socket file nobody listens on any more, as a crash leaves it.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketOf(other).c_str(), sizeof addr.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    const pid_t demo = startDemo();
    ASSERT_GT(demo, 0);
    Result stop = ce("stop");
    EXPECT_EQ(stop.code, 0) << stop.out;
    EXPECT_NE(stop.out.find("stopped 1 program"), std::string::npos) << stop.out;
    EXPECT_TRUE(waitFor([&] { return !alive(demo); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(alive(other)) << "an unrelated process was signalled";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

// A tap whose release ends the program (its close box) did what was asked: before, cedevice said "the
// program did not answer 'input up 229 11'" and exited 1.
TEST_F(Boundary, ATapThatClosesTheProgramIsNoError) {
    Result setup = ce::testing::runCommand(std::string(SETUP_BIN) + " --root " + root.string() + " --no-desktop-entry");
    ASSERT_EQ(setup.code, 0) << setup.out;
    Result run = ce("run --headless '\\Program Files\\Zorpa\\zorpa.exe'");
    ASSERT_EQ(run.code, 0) << run.out;
    const pid_t zorpa = static_cast<pid_t>(std::atoi(run.out.c_str()));
    // Started without a page to show, it waits in the notification area: a tap there shows its window.
    Result windows = ce("windows");
    const size_t icon = windows.out.find("\"kind\":\"notifyicon\"");
    ASSERT_NE(icon, std::string::npos) << windows.out;
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(windows.out.c_str() + windows.out.find("\"rect\":[", icon), "\"rect\":[%d,%d,%d,%d]", &left,
                          &top, &right, &bottom),
              4);
    ASSERT_EQ(ce("tap " + std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2)).code, 0);
    ASSERT_EQ(ce("wait-idle").code, 0);
    Result tap = ce("tap 229 11");
    EXPECT_EQ(tap.code, 0) << tap.out;
    EXPECT_TRUE(waitFor([&] { return !alive(zorpa); }));
}

TEST_F(Boundary, RunEndsWithTheProgramsExitCode) {
    for (int code : {0, 1, 3}) {
        Result r = ce("run --headless '\\Windows\\rec.exe' exit " + std::to_string(code));
        EXPECT_EQ(r.code, code) << r.out;
        EXPECT_NE(r.out.find("exited " + std::to_string(code)), std::string::npos) << r.out;
    }
}

TEST_F(Boundary, ADeviceDeepInTheFileSystemRunsItsPrograms) {
    fs::path deep = root / std::string(60, 'd') / std::string(60, 'e') / "device";
    const fs::path shallow = root;
    root = deep;
    fs::create_directories(deep);
    ASSERT_EQ(ce("init").code, 0);
    fs::copy_file(DEMO_BIN, root / "fs" / "Windows" / "demo.exe");
    ASSERT_GT(socketOf(0).string().size(), 108u);
    const pid_t demo = startDemo();
    EXPECT_GT(demo, 0);
    EXPECT_NE(ce("windows").out.find("\"class\":\"DEMO\""), std::string::npos);
    Result second = ce("run --headless '\\Windows\\demo.exe' still");
    EXPECT_NE(second.out.find("exited 0"), std::string::npos) << second.out;
    EXPECT_EQ(ce("stop").code, 0);
    EXPECT_TRUE(waitFor([&] { return !alive(demo); }));
    root = shallow;
}

}  // namespace
}  // namespace boundary

namespace zorpa_e2e {
namespace {

// The program on a device of its own, installed as a user installs it.
class Program : public Device {
protected:
    static constexpr const char* kZorpa = "'\\Program Files\\Zorpa\\zorpa.exe'";
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(Program, SimultaneousStartsRunOneCopyAndTheAlarmComesUp) {
    makeInstalledDevice("--screen 240x320");
    const int rounds = std::getenv("BOUNDARY_ROUNDS") ? std::atoi(std::getenv("BOUNDARY_ROUNDS")) : 20;
    for (int copies : {2, 4}) {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(std::to_string(copies) + " copies, round " + std::to_string(round));
            const int alarmCopy = round % copies;
            std::vector<pid_t> starters;
            for (int i = 0; i < copies; ++i) {
                const std::string command = std::string(CEDEVICE_BIN) + " --root " + root.string() + " run --headless " +
                                            kZorpa + (i == alarmCopy ? " AppRunAtTime" : "") + " >/dev/null 2>&1";
                pid_t p = ::fork();
                if (p == 0) {
                    ::execl("/bin/sh", "/bin/sh", "-c", command.c_str(), static_cast<char*>(nullptr));
                    ::_exit(127);
                }
                starters.push_back(p);
            }
            for (pid_t p : starters) {
                int status = 0;
                ::waitpid(p, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            ASSERT_EQ(ce("wait-idle").code, 0);
            const std::string all = ce("windows").out;
            EXPECT_EQ(count(all, "\"class\":\"ZORPA!\""), 1) << all;
            EXPECT_EQ(all.find("Can't open data file"), std::string::npos) << all;
            EXPECT_TRUE(find("ZORPA!").visible) << "the alarm start did not show the page: " << all;
            Result stop = ce("stop");
            ASSERT_NE(stop.out.find("stopped 1 program"), std::string::npos) << stop.out;
        }
    }
}

TEST_F(Program, ATerminationSignalSavesWhatIsBeingTyped) {
    makeInstalledDevice("--screen 240x320");
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string word = "kept" + std::to_string(sig);
        const int pid = start();
        ASSERT_GT(pid, 0) << lastRun;
        tapIcon();
        clientInput("tap", 30, 20);
        ce("type " + word);
        ASSERT_EQ(ce("wait-idle").code, 0);
        ASSERT_TRUE(screenShows(word));
        ::kill(pid, sig);
        ASSERT_TRUE(boundary::waitFor([&] { return !ce::spawn::alive(pid); }));
        start();
        tapIcon();
        EXPECT_TRUE(screenShows(word)) << ce("windows").out;
        ce("stop");
    }
}

}  // namespace
}  // namespace zorpa_e2e
