// CreateProcessW and the process handles: finding programs by device name, the command line and device
// handed over, waiting, exit codes, termination, reaping, and the built-in help viewer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/utf.h"
#include "system/device_root.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, so a missing log shows up as a mismatch in
// the comparison.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh device, found by CreateProcessW through CEDEVICE_ROOT, with the recorder installed.
class Processes : public ::testing::Test {
protected:
    // The device must exist before programs are copied into it. The recorder goes to three places,
    // a folder of its own, \Windows and the root, so that the lookup tests can tell the search
    // locations apart. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/ce-proc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::string error;
        ASSERT_TRUE(ce::DeviceRoot(dir_).create(error)) << error;
        ::setenv("CEDEVICE_ROOT", dir_.c_str(), 1);
        ::setenv("CEDEVICE_HOST", "headless", 1);
        fs::create_directories(fsDir() / "Program Files" / "Rec");
        fs::copy_file(RECORDER_EXE, fsDir() / "Program Files" / "Rec" / "rec.exe");
        fs::copy_file(RECORDER_EXE, fsDir() / "Windows" / "winrec.exe");
        fs::copy_file(RECORDER_EXE, fsDir() / "toprec.exe");
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path fsDir() const { return dir_ / "fs"; }

    // Runs `app` with `line`, waits for it and returns its exit code; -1 when it could not start.
    long run(const char16_t* app, const char16_t* line) {
        // The command line is passed as a writable copy. A null line stays null in the call below,
        // so that tests can tell it from an empty one.
        std::u16string buffer = line ? line : u"";
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(app, line ? buffer.data() : nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            nullptr, &pi))
            return -1;
        // The wait is bounded to ten seconds, so a program that hangs fails the test instead of
        // blocking the run.
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10'000), static_cast<DWORD>(WAIT_OBJECT_0));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_TRUE(CloseHandle(pi.hProcess));
        EXPECT_TRUE(CloseHandle(pi.hThread));
        return static_cast<long>(code);
    }

    fs::path dir_;
};

// Names match without regard to case and with either slash. A path containing ".." is refused even
// where it would lead back to an existing program, and /bin/true is looked up inside the device,
// not on the host.
TEST_F(Processes, ProgramsAreFoundByDeviceName) {
    struct Case {
        const char16_t* app;
        bool found;
    } cases[] = {
        {u"\\Program Files\\Rec\\rec.exe", true},
        {u"/program files/REC/Rec.EXE", true},
        {u"\\Program Files\\Rec\\rec", true},     // ".exe" may be left out
        {u"winrec", true},                         // relative: searched in \Windows ...
        {u"toprec.exe", true},                     // ... and then in the root
        {u"rec.exe", false},                       // not in \Windows nor in the root
        {u"\\Program Files\\Rec", false},          // a folder
        {u"\\Program Files\\Rec\\..\\Rec\\rec.exe", false},
        {u"\\..\\..\\..\\bin\\true", false},
        {u"/bin/true", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        // Clearing the error first means a nonzero value afterwards was set by this call and is
        // not left over from an earlier case.
        SetLastError(0);
        const long code = run(c.app, u"x");
        EXPECT_EQ(code != -1, c.found) << ce::toUtf8(c.app);
        // 42 is the recorder's exit code for an ordinary command line, so it proves that the
        // recorder itself ran.
        if (c.found) EXPECT_EQ(code, 42);
        else EXPECT_NE(GetLastError(), 0u) << ce::toUtf8(c.app);
    }
}

// Nothing another user could have changed is started: a folder on the way to the program, or the
// program itself, writable by others, or the device's own folders (as an alarm would start it).
TEST_F(Processes, AProgramOthersCouldChangeIsNotStarted) {
    // The list covers each level from the device folder down to the program file, one at a time,
    // because a single writable level has to be enough for a refusal.
    const fs::path places[] = {fsDir() / "Program Files", fsDir() / "Program Files" / "Rec",
                               fsDir() / "Program Files" / "Rec" / "rec.exe", fsDir(), dir_};
    for (const fs::path& place : places) {
        SCOPED_TRACE(place.string());
        struct stat st {};
        ASSERT_EQ(::stat(place.c_str(), &st), 0);
        // The mask 07777 drops the file type bits from st_mode, and 002 adds write permission for
        // others.
        ASSERT_EQ(::chmod(place.c_str(), (st.st_mode & 07777) | 002), 0);
        SetLastError(0);
        EXPECT_EQ(run(u"\\Program Files\\Rec\\rec.exe", u"x"), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // The old mode is restored before the next place is tried; otherwise a later refusal could
        // be due to an earlier folder. The start after the loop confirms that permissions alone
        // caused the refusals.
        ASSERT_EQ(::chmod(place.c_str(), st.st_mode & 07777), 0);
    }
    EXPECT_EQ(run(u"\\Program Files\\Rec\\rec.exe", u"x"), 42);
}

TEST_F(Processes, CommandLineAndDeviceArriveUnchanged) {
    struct Case {
        const char16_t* line;
        const char* recorded;
    } cases[] = {
        {u"AppRunAtTime", "AppRunAtTime"},
        {u"a b  c ", "a b  c "},
        {u"", ""},
        {nullptr, ""},
        {u"\"quoted\" \u00e9t\u00e9", "\"quoted\" \xc3\xa9t\xc3\xa9"},
    };
    // The recorder appends one line for each start: the command line, a tab, the device folder and
    // a newline. The expected text therefore grows in the order of the cases, and a null command
    // line is recorded like an empty one.
    std::string expected;
    for (const auto& c : cases) {
        // A start that fails would leave a line out of the record and make the final comparison
        // misleading, so the test stops at once.
        ASSERT_EQ(run(u"\\Program Files\\Rec\\rec.exe", c.line), 42);
        expected += std::string(c.recorded) + "\t" + fs::absolute(dir_).string() + "\n";
    }
    EXPECT_EQ(readFile(dir_ / "started.txt"), expected);
}

TEST_F(Processes, NoApplicationNameTakesTheFirstWordOfTheCommandLine) {
    std::u16string line = u"\"\\Program Files\\Rec\\rec.exe\" hello world";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // "hello world" is 11 characters and the tab is the twelfth. The quoted program name is thus
    // not part of what the program receives.
    EXPECT_EQ(readFile(dir_ / "started.txt").substr(0, 12), "hello world\t");
}

// Three different failures need three different errors: executable but in no known format, not
// marked executable, and absent. GetLastError is read right after run, before another call can
// replace the value.
TEST_F(Processes, FilesThatAreNotProgramsFailToStart) {
    std::ofstream(fsDir() / "Windows" / "notes.exe") << "not a program\n";
    ::chmod((fsDir() / "Windows" / "notes.exe").c_str(), 0755);
    std::ofstream(fsDir() / "Windows" / "plain.exe") << "not executable\n";
    EXPECT_EQ(run(u"\\Windows\\notes.exe", u""), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(run(u"\\Windows\\plain.exe", u""), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(run(u"\\Windows\\missing.exe", u""), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Processes, WaitTerminateAndReap) {
    std::u16string line = u"wait";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(u"winrec", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    ASSERT_GT(pi.dwProcessId, 0u);
    // The id outlives the handles and is probed at the end with signal 0, which sends nothing.
    // That probe still succeeds for a zombie, so its failure with ESRCH shows that the child was
    // reaped.
    const pid_t pid = static_cast<pid_t>(pi.dwProcessId);
    // Started with "wait", the program keeps running, so both the short wait and the immediate
    // poll must time out.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_FALSE(GetExitCodeProcess(pi.hThread, &code));   // a thread handle is no process handle

    ASSERT_TRUE(TerminateProcess(pi.hProcess, 5));
    // The thread handle is signalled by the end of the process as well, although it gives no exit
    // code.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 6));   // already ended
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    // The closed value must be refused by later calls, both by a second close and by a wait.
    EXPECT_FALSE(CloseHandle(pi.hProcess));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_FAILED);
    // Reaped: not even a zombie is left.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(Processes, ExitProcessEndsWithItsCodeAndRemovesTheProgramSocket) {
    EXPECT_EQ(run(u"winrec", u"exit 9"), 9);
    EXPECT_EQ(run(u"winrec", u"exit 0"), 0);
    // With an error_code, a missing run folder gives an empty range instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "run", ec))
        EXPECT_EQ(e.path().filename().string().rfind("prog-", 0), std::string::npos) << e.path();
    // An "exit" command line ends the program without recording a start.
    EXPECT_FALSE(fs::exists(dir_ / "started.txt"));
}

TEST_F(Processes, ChildrenAreReapedWhenNobodyAsks) {
    std::u16string line = u"x";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(u"winrec", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    const pid_t pid = static_cast<pid_t>(pi.dwProcessId);
    // Both handles are closed without a wait, so nothing in this test collects the child's exit
    // status.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Signal 0 succeeds while the child runs and also while it is a zombie. The loop therefore
    // ends early only once the child has been reaped, and the deadline stops it otherwise.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(::kill(pid, 0), -1) << "the ended child stays a zombie";
}

TEST_F(Processes, HelpViewerRecordsTheHelpFileWhenHeadless) {
    std::ofstream(fsDir() / "Windows" / "zorpa.htc") << "<html><body>Help</body></html>\n";
    std::ofstream(fsDir() / "Windows" / "Other.HTM") << "<html></html>\n";
    // This file exists in the device root, so the cases that point at it fail because of where it
    // lies and not because it is missing.
    std::ofstream(fsDir() / "secret.htc") << "outside \\Windows\n";
    struct Case {
        const char16_t* app;
        const char16_t* line;
        bool opens;
        const char* file;
    } cases[] = {
        {u"peghelp.exe", u"file:zorpa.htc", true, "Windows/zorpa.htc"},
        {u"\\Windows\\peghelp.exe", u"file:ZORPA.HTC", true, "Windows/zorpa.htc"},
        {u"PegHelp", u"file:other.htm#intro", true, "Windows/Other.HTM"},
        {u"peghelp.exe", u"file:missing.htc", false, nullptr},
        {u"peghelp.exe", u"file:..\\secret.htc", false, nullptr},
        {u"peghelp.exe", u"file:../secret.htc", false, nullptr},
        {u"peghelp.exe", u"file:\\secret.htc", false, nullptr},
        {u"peghelp.exe", u"file:", false, nullptr},
        {u"peghelp.exe", u"zorpa.htc", false, nullptr},
    };
    std::string expected;
    for (const auto& c : cases) {
        // Exit code 0 means the page was opened. Any other code, or -1 for no start, counts as a
        // refusal.
        EXPECT_EQ(run(c.app, c.line) == 0, c.opens) << ce::toUtf8(c.line);
        // The log holds the path as spelled on disk, not as requested: "file:other.htm#intro" is
        // logged as Windows/Other.HTM, without the fragment. Refused requests add no line.
        if (c.opens) expected += (dir_ / "fs" / c.file).string() + "\n";
    }
    EXPECT_EQ(readFile(dir_ / "run" / "help.log"), expected);
}

// Null, an arbitrary number and INVALID_HANDLE_VALUE must give an error return and not be followed
// as pointers.
TEST(ProcessHandles, ForeignHandlesAreRefused) {
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x1234), &code));
    EXPECT_FALSE(TerminateProcess(INVALID_HANDLE_VALUE, 1));
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

}  // namespace
