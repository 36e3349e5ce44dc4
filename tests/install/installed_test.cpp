// An installation into a prefix of its own, used as a user would: the installed commands make a device,
// put the program on it and run it, and the application menu's entry sets everything up on first use.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_command.h"
#include "system/clock.h"
#include "system/spawn.h"
#include "timed/device_programs.h"
#include "timed/timed_service.h"
#include "timed/timed_start.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that programs and images compare byte for byte. A file that cannot be opened
// gives an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Width and height from a PNG's header, or 0 0 when it is none.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& p) {
    const std::string b = readFile(p);
    // 24 bytes reach just past the two sizes: 8 of signature, 4 of chunk length, the type "IHDR"
    // at 12, the width at 16 and the height at 20.
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        // The most significant byte comes first: 0, 0, 1, 0 gives 256. Without the cast to an
        // unsigned byte, values from 0x80 up could be sign-extended and spoil the upper bits.
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// Installs the build once per test suite into a temporary prefix, which the suite's tests share
// through static members. Commands run for a user whose home is in the same temporary folder, so
// the real user's devices are not touched.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/ce-installed-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        prefix_ = dir_ / "usr";
        auto r = ce::testing::runCommand(std::string(CMAKE_COMMAND) + " --install " + BUILD_DIR + " --prefix " +
                                         prefix_.string());
        installOutput_ = r.out;
        // The result is only noted here; SetUp asserts it, so each test fails with the installer's
        // output instead of with missing files.
        installed_ = r.code == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void SetUp() override { ASSERT_TRUE(installed_) << installOutput_; }

    // A command of the installation, run for a user whose home and data are in the test's folder.
    static ce::testing::CommandResult user(const std::string& command) {
        const fs::path home = dir_ / "home";
        fs::create_directories(home);
        // Both variables are removed because they could lead the commands to a device or data
        // folder outside the test. Without XDG_DATA_HOME, the data folder is the default one under
        // HOME.
        return ce::testing::runCommand("env -u CEDEVICE_ROOT -u XDG_DATA_HOME HOME=" + home.string() +
                                       " CEDEVICE_HOST=headless " + command);
    }
    static std::string bin(const char* name) { return (prefix_ / "bin" / name).string(); }

    static fs::path dir_, prefix_;
    static std::string installOutput_;
    static bool installed_;
};
// Static members need a definition outside the class. A suite derived from this one runs
// SetUpTestSuite again and puts its own installation here.
fs::path Installed::dir_, Installed::prefix_;
std::string Installed::installOutput_;
bool Installed::installed_ = false;

TEST_F(Installed, HoldsTheCommandsTheProgramItsFilesTheMenuEntryIconsManualsAndCompletion) {
    for (const char* file : {"bin/cedevice", "bin/zorpa-setup", "lib/zorpa/zorpa", "share/zorpa/zorpa.wav",
                             "share/zorpa/zorpa.htc", "share/applications/zorpa.desktop",
                             "share/man/man1/cedevice.1.gz", "share/man/man1/zorpa-setup.1.gz",
                             "share/man/man1/zorpa-export.1.gz", "share/bash-completion/completions/cedevice",
                             "share/bash-completion/completions/zorpa-export"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
    }
    for (uint32_t size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string s = std::to_string(size);
        EXPECT_EQ(pngSize(prefix_ / ("share/icons/hicolor/" + s + "x" + s + "/apps/zorpa.png")), std::make_pair(size, size))
            << s;
    }
    const std::string entry = readFile(prefix_ / "share/applications/zorpa.desktop");
    // The line breaks on both sides make this match a whole line, not part of a longer key or
    // value.
    EXPECT_NE(entry.find("\nName=Zorpa!\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=zorpa\n"), std::string::npos) << entry;
}

TEST_F(Installed, CommandsMakeADeviceInstallTheProgramAndRunIt) {
    const std::string root = (dir_ / "device").string();
    // Each command is a process of its own; what one leaves for the next is kept under the root
    // folder.
    auto r = user(bin("cedevice") + " --root " + root + " init --screen 480x240");
    ASSERT_EQ(r.code, 0) << r.out;
    r = user(bin("zorpa-setup") + " --root " + root + " --no-desktop-entry");
    ASSERT_EQ(r.code, 0) << r.out;
    // Compares contents, not just presence: the installed program gets another name and place on
    // the device but must keep its bytes.
    EXPECT_EQ(readFile(root + "/fs/Program Files/Zorpa/zorpa.exe"), readFile(prefix_ / "lib/zorpa/zorpa"));
    EXPECT_EQ(readFile(root + "/fs/Program Files/Zorpa/zorpa.wav"), readFile(prefix_ / "share/zorpa/zorpa.wav"));
    EXPECT_EQ(readFile(root + "/fs/Windows/zorpa.htc"), readFile(prefix_ / "share/zorpa/zorpa.htc"));
    // The single quotes keep the shell from treating the backslashes of the device path as
    // escapes.
    r = user(bin("cedevice") + " --root " + root + " run '\\Program Files\\Zorpa\\zorpa.exe'");
    ASSERT_EQ(r.code, 0) << r.out;
    r = user(bin("cedevice") + " --root " + root + " windows");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\"class\":\"ZORPA!\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"kind\":\"notifyicon\""), std::string::npos) << r.out;
    // Ends the program started above, which would otherwise outlive the test; the count also shows
    // that exactly one was running.
    r = user(bin("cedevice") + " --root " + root + " stop");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("stopped 1 program"), std::string::npos) << r.out;
}

TEST_F(Installed, MenuEntrySetsUpTheDefaultDeviceOnFirstUseAndStartsTheProgram) {
    const std::string entry = readFile(prefix_ / "share/applications/zorpa.desktop");
    const size_t at = entry.find("\nExec=");
    ASSERT_NE(at, std::string::npos) << entry;
    // The value starts 6 characters after the line break that was found, the length of "\nExec=".
    // The search for its end starts at at + 1 so as not to find that same line break.
    const std::string exec = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
    EXPECT_EQ(exec, "\"" + bin("zorpa-setup") + "\" --start");
    // This is the default place for user data under the test's home. The test before it passes its
    // own --root, so the folder must not exist yet, which the assertion below makes sure of.
    const fs::path device = dir_ / "home/.local/share/zorpa/device";
    ASSERT_FALSE(fs::exists(device));

    auto r = user(exec);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::is_regular_file(device / "fs/Program Files/Zorpa/zorpa.exe")) << r.out;
    const std::string cedevice = bin("cedevice") + " --root " + device.string();
    r = user(cedevice + " windows");
    EXPECT_NE(r.out.find("\"kind\":\"notifyicon\""), std::string::npos) << r.out;
    // The menu's entry only asks the program's own window to come up again once it runs.
    r = user(exec);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("installed"), std::string::npos) << r.out;
    r = user(cedevice + " stop");
    EXPECT_NE(r.out.find("stopped 1 program"), std::string::npos) << r.out;

    // A newer installation replaces the copy on the device at the next start; the notes stay.
    const fs::path notes = device / "fs/Program Files/Zorpa/zorpa.dat";
    // The file exists because the program has already run on the device. Without this check, the
    // comparison after the upgrade could be one of two empty strings.
    ASSERT_TRUE(fs::is_regular_file(notes));
    const std::string notesBefore = readFile(notes);
    // Changing one installed file is enough to make the installation differ from the copy on the
    // device. It changes the prefix the whole suite shares, so other tests should compare with the
    // prefix and not with fixed contents.
    std::ofstream(prefix_ / "share/zorpa/zorpa.htc", std::ios::app) << "<p>new</p>\n";
    r = user(exec);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("installed"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(device / "fs/Windows/zorpa.htc"), readFile(prefix_ / "share/zorpa/zorpa.htc"));
    EXPECT_EQ(readFile(notes), notesBefore);
    // The start after the change has left the program running again, so it is stopped a second
    // time.
    r = user(cedevice + " stop");
    EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace

namespace {

// A copy of the installation whose timed-start service runs (as the login starts it) for a device with
// the program installed and an alarm an hour ahead; then the copy is upgraded or removed, as the
// package is, and the device's time moves to the alarm.
class InstalledService : public Installed {
protected:
    void SetUp() override {
        Installed::SetUp();
        // The test's name keeps the copies apart, since both tests of this suite share dir_.
        usr_ = dir_ / ("usr-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // These tests replace or delete installed files, so each works on a copy and leaves the
        // shared prefix whole.
        fs::copy(prefix_, usr_, fs::copy_options::recursive);
        // The device lies beside the copy, not in it, so that removing the installation leaves the
        // device and its alarms in place.
        root_ = usr_.string() + "-device";
        auto r = user(cedevice() + " init");
        ASSERT_EQ(r.code, 0) << r.out;
        r = user((usr_ / "bin/zorpa-setup").string() + " --root " + root_.string() + " --no-desktop-entry");
        ASSERT_EQ(r.code, 0) << r.out;
        // setsid gives the service its own session, and with the redirected streams and the final
        // & the shell can return while the service goes on.
        r = ce::testing::runCommand("env CEDEVICE_HOST=headless CEDEVICE_AUDIO=none setsid " + cedevice() + " service > " +
                                    log().string() + " 2>&1 < /dev/null &");
        const ce::DeviceRoot root(root_);
        // Waits up to 500 * 10 ms, or five seconds, because the service comes up in the background
        // after runCommand has returned.
        for (int i = 0; i < 500 && !ce::timed::serviceRunning(root); ++i) usleep(10'000);
        ASSERT_TRUE(ce::timed::serviceRunning(root)) << readFile(log());
        // The process id is kept from before the upgrade or removal, so the tests can tell whether
        // this same process goes on or ends.
        service_ = static_cast<pid_t>(std::atol(readFile(root_ / "run/timed.pid").c_str()));
        std::string error;
        // The alarm is set in the device's local time, 3,600,000 ms ahead. The service is told
        // afterwards, so that it reads a table that already holds the alarm.
        ASSERT_TRUE(ce::timed::schedule(root, "\\Program Files\\Zorpa\\zorpa.exe",
                                        ce::clock::deviceLocalMs(root.readClock()) + 3600'000, error))
            << error;
        ce::timed::notifyService(root, "schedule-changed");
    }
    void TearDown() override {
        // Uses the command from the shared prefix, because the copy's own may be gone by now.
        ce::testing::runCommand((prefix_ / "bin/cedevice").string() + " --root " + root_.string() + " stop");
        std::error_code ec;
        fs::remove_all(usr_, ec);
        fs::remove_all(root_, ec);
    }
    std::string cedevice() const { return (usr_ / "bin/cedevice").string() + " --root " + root_.string(); }
    fs::path log() const { return root_.string() + ".log"; }
    // Moves the device's time past the alarm and tells the service, as `cedevice clock advance` does.
    void alarmComes() const {
        const ce::DeviceRoot root(root_);
        ce::ClockOffsets c = root.readClock();
        // Wall time and tick count move together by 3601 seconds, one more than the alarm's
        // distance, so the alarm is due at once. The clock is written before the service is
        // notified.
        c.wallMs += 3601'000;
        c.tickMs += 3601'000;
        ASSERT_TRUE(root.writeClock(c));
        ce::timed::notifyService(root, "clock-changed");
    }
    bool programRuns() const { return !ce::programs::running(ce::DeviceRoot(root_), true).empty(); }

    fs::path usr_, root_;
    pid_t service_ = 0;
};

TEST_F(InstalledService, AnUpgradeRunsTheNewServiceWhichStartsTheAlarmsProgram) {
    // As the package manager upgrades: the new file is renamed over the old one.
    const fs::path exe = usr_ / "bin/cedevice";
    // The running file is not written over, which Linux refuses for a program in use. The rename
    // puts a new file under the old name in one step, while the service still runs from the old
    // one.
    fs::copy_file(exe, exe.string() + ".new");
    fs::rename(exe.string() + ".new", exe);
    alarmComes();
    // Waits up to ten seconds, since the service has to notice the change, take over and start the
    // program first.
    for (int i = 0; i < 1000 && !programRuns(); ++i) usleep(10'000);
    EXPECT_TRUE(programRuns()) << readFile(log());
    EXPECT_NE(readFile(log()).find(exe.string() + " was replaced: the new one takes over"), std::string::npos)
        << readFile(log());
    // The same process, now running the new file.
    EXPECT_TRUE(ce::spawn::alive(service_));
    // The /proc link names the file the process really runs. For a replaced file Linux adds "
    // (deleted)" to the path, so equality shows that the same process id now runs the new file.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(service_) + "/exe"), exe);
}

TEST_F(InstalledService, AfterTheRemovalAnAlarmStartsNothing) {
    // Only the installation goes; the device with its alarm table stays, as it would when the
    // package is removed.
    fs::remove_all(usr_);
    alarmComes();
    for (int i = 0; i < 1000 && ce::spawn::alive(service_); ++i) usleep(10'000);
    EXPECT_FALSE(ce::spawn::alive(service_)) << "the service of a removed installation goes on";
    // The service has ended by now. Half a second more gives a program it might have started on
    // its way out time to appear before the check.
    usleep(500'000);
    EXPECT_FALSE(programRuns()) << "an alarm started the program of a removed installation";
    EXPECT_NE(readFile(log()).find(" was removed: the service ends and starts nothing"), std::string::npos)
        << readFile(log());
    // The one alarm from SetUp must still be in the table: the service ends without using it up.
    EXPECT_EQ(ce::timed::readTable(ce::DeviceRoot(root_)).size(), 1u) << "the alarm is kept for a new installation";
}

}  // namespace
