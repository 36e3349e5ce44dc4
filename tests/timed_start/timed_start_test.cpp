// The timed-start table, CeRunAppAtTime and the resident service that starts programs on time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "common/utf.h"
#include "support/run_command.h"
#include "system/clock.h"
#include "system/spawn.h"
#include "timed/timed_service.h"
#include "timed/timed_start.h"
#include "windows.h"

namespace fs = std::filesystem;
using namespace ce;

namespace {

// Names the recorder as the device sees it; SetUp copies the executable to the matching place
// below the device's file system directory.
constexpr const char16_t* kProgram = u"\\Program Files\\Rec\\rec.exe";

// Polls every 10 ms and returns false once the limit has passed, so the caller decides whether
// that is fatal. The steady clock keeps the limit independent of changes to the wall clock. The
// condition is tested before the deadline, so it runs at least once.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A file that does not exist reads as an empty string, which is how the tests see that no program
// has started yet.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// TZ of this process (and of a service it starts) for a scope.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        // The old value is copied before setenv replaces it, since the pointer from getenv may not
        // survive that.
        if (const char* was = std::getenv("TZ")) saved_ = was;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTz() {
        // A variable that was not set is removed again, because an empty TZ does not mean the same
        // as none.
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore TZ a second time at its own end, possibly in the middle of another
    // scope.
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    std::optional<std::string> saved_;
};

// Gives 0 when the pid file is absent or holds no number, so a caller has to check for a positive
// value before using it as a process.
pid_t servicePid(const DeviceRoot& root) {
    long pid = 0;
    std::ifstream(root.runDir() / "timed.pid") >> pid;
    return static_cast<pid_t>(pid);
}

// A fresh device with the recorder installed at kProgram; the service and what it started end with it.
class TimedStart : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into this array, which therefore cannot be a string
        // constant. A directory per test keeps tables, logs and services apart.
        char tmpl[] = "/tmp/ce-timed-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        root_ = std::make_unique<DeviceRoot>(dir_);
        std::string error;
        ASSERT_TRUE(root_->create(error)) << error;
        ::setenv("CEDEVICE_ROOT", dir_.c_str(), 1);
        ::setenv("CEDEVICE_HOST", "headless", 1);
        // The two variables set above are inherited by the processes started from here; the
        // recorder reads CEDEVICE_ROOT to find where to write started.txt.
        fs::create_directories(root_->fsDir() / "Program Files" / "Rec");
        fs::copy_file(RECORDER_EXE, root_->fsDir() / "Program Files" / "Rec" / "rec.exe");
    }
    void TearDown() override {
        // The service goes first, because its pid file, socket and log lie in the directory that
        // is removed next.
        timed::stopService(*root_, 5000);
        std::error_code ec;
        // With the error code a failed removal does not throw out of the teardown.
        fs::remove_all(dir_, ec);
    }

    // Reads the stored offsets anew on every call, so the result follows moveClock and setZone at
    // once.
    int64_t deviceNow() const { return clock::deviceLocalMs(root_->readClock()); }
    SYSTEMTIME deviceTimeIn(int64_t ms) const { return clock::systemTimeFromMs(deviceNow() + ms); }
    void moveClock(int64_t ms) {
        ClockOffsets c = root_->readClock();
        // Added to the present offset, so moves accumulate and a later opposite move takes an
        // earlier one back.
        c.wallMs += ms;
        ASSERT_TRUE(root_->writeClock(c));
        // Sent after the write, so that a service woken by the message finds the new offsets in
        // the file.
        timed::notifyService(*root_, "clock-changed");
    }
    // An empty name makes the device follow the host's zone. As in moveClock, the file is written
    // before the service is told.
    void setZone(const char* zone) {
        ClockOffsets c = root_->readClock();
        c.zone = zone;
        ASSERT_TRUE(root_->writeClock(c));
        timed::notifyService(*root_, "clock-changed");
    }
    // The root goes into the command line unquoted, which works because the mkdtemp template holds
    // no blanks or shell characters.
    std::string cedevice(const std::string& args) const {
        return ce::testing::runCommand(std::string(CEDEVICE_EXE) + " --root " + dir_.string() + " " + args).out;
    }
    std::string started() const { return readFile(dir_ / "started.txt"); }
    long startCount() const {
        const std::string s = started();
        // The recorder appends one line per start, so the number of line breaks is the number of
        // starts.
        return std::count(s.begin(), s.end(), '\n');
    }

    fs::path dir_;
    std::unique_ptr<DeviceRoot> root_;
};

TEST(TimedTable, MomentsRoundTripAndRefuseInvalidFields) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"2024-02-29 23:59:59.999", true}, {"1601-01-01 00:00:00.000", true}, {"2023-06-01 08:30:00", true},
        {"2023-02-29 10:00:00", false},    {"2024-04-31 10:00:00", false},    {"2024-01-01 24:00:00", false},
        {"2024-01-01 10:60:00", false},    {"2024-13-01 10:00:00", false},    {"2024-01-01 10:00", false},
        {"2024-01-01T10:00:00", false},    {"", false},                       {"-024-01-01 10:00:00", false},
    };
    for (const auto& c : cases) {
        int64_t ms = 0;
        EXPECT_EQ(timed::parseMoment(c.text, ms), c.valid) << c.text;
        // 23 characters is the length of a moment with milliseconds. The shorter valid form
        // without them is parsed too, but would not come back as the same text.
        if (c.valid && std::string(c.text).size() == 23) {
            EXPECT_EQ(timed::formatMoment(ms, true), c.text);
        }
    }
}

TEST(TimedTable, PathsCompareAsDevicePaths) {
    // Case, the kind of slash and doubled slashes make no difference, and a path without a leading
    // slash counts from the device's root.
    EXPECT_TRUE(timed::samePath("\\Program Files\\Rec\\rec.exe", "/program files//REC/Rec.EXE"));
    EXPECT_TRUE(timed::samePath("Windows\\x.exe", "\\windows\\X.exe"));
    EXPECT_FALSE(timed::samePath("\\Windows\\x.exe", "\\Windows\\x.exe2"));
    EXPECT_EQ(timed::normalizePath("a//b/"), "\\a\\b");
}

TEST_F(TimedStart, TableKeepsOneEntryPerProgramEarliestFirst) {
    std::string error;
    int64_t base = 0;
    ASSERT_TRUE(timed::parseMoment("2030-05-01 12:00:00.000", base));
    ASSERT_TRUE(timed::schedule(*root_, "\\b.exe", base + 5000, error));
    ASSERT_TRUE(timed::schedule(*root_, "\\Program Files\\Rec\\rec.exe", base + 9000, error));
    // The same program in other letters moves from the last place (9 s) to the first (1 s), and
    // the table keeps the new spelling.
    ASSERT_TRUE(timed::schedule(*root_, "\\PROGRAM FILES\\rec\\REC.EXE", base + 1000, error));   // replaces
    auto table = timed::readTable(*root_);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].localMs, base + 1000);
    EXPECT_EQ(table[0].path, "\\PROGRAM FILES\\rec\\REC.EXE");
    EXPECT_EQ(table[1].path, "\\b.exe");
    EXPECT_EQ(readFile(root_->scheduleFile()),
              "2030-05-01 12:00:01.000\t\\PROGRAM FILES\\rec\\REC.EXE\n2030-05-01 12:00:05.000\t\\b.exe\n");

    bool removed = false;
    ASSERT_TRUE(timed::cancel(*root_, "/program files/rec/rec.exe", removed, error));
    EXPECT_TRUE(removed);
    // Cancelling a program that has no entry still succeeds; the flag, which must be reset from
    // the true of the call before, tells the difference.
    ASSERT_TRUE(timed::cancel(*root_, "\\nothing.exe", removed, error));
    EXPECT_FALSE(removed);
    ASSERT_EQ(timed::readTable(*root_).size(), 1u);
}

TEST_F(TimedStart, DueIsReachedToTheMillisecondNeverBefore) {
    std::string error;
    const int64_t at = 1'000'000'000;
    ASSERT_TRUE(timed::schedule(*root_, "\\a.exe", at, error));
    ASSERT_TRUE(timed::schedule(*root_, "\\b.exe", at + 1, error));
    int64_t next = 0;
    // One millisecond early nothing is handed out, and next names the moment to wait for.
    EXPECT_TRUE(timed::takeDue(*root_, at - 1, next).empty());
    EXPECT_EQ(next, at);
    // Taking an entry also removes it from the table, so next moves on to the following one.
    auto due = timed::takeDue(*root_, at, next);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].path, "\\a.exe");
    EXPECT_EQ(next, at + 1);
    EXPECT_EQ(timed::takeDue(*root_, at + 1, next).size(), 1u);
    // With an empty table there is nothing to wait for, which is expressed as the largest possible
    // moment.
    EXPECT_EQ(next, INT64_MAX);
    EXPECT_TRUE(timed::readTable(*root_).empty());
}

TEST_F(TimedStart, DamagedTableLinesAreSkipped) {
    // The lines fail in different ways: no separator, an impossible date, no moment, no program,
    // and bytes that are not text. Between them stand two good lines for one program, the second
    // with a Windows line ending that must not become part of the path.
    ASSERT_TRUE(writeFileAtomically(root_->scheduleFile(), "garbage\n2030-02-30 00:00:00\t\\x.exe\n\t\\y.exe\n"
                                                           "2030-01-01 00:00:00.000\t\n"
                                                           "2029-01-01 00:00:00.100\t\\OK.EXE\n"
                                                           "2030-01-01 00:00:00.500\t\\ok.exe\r\n"
                                                           "\xff\xfe\x00\x01"));
    auto table = timed::readTable(*root_);
    ASSERT_EQ(table.size(), 1u);   // the later line of a program wins
    EXPECT_EQ(table[0].path, "\\ok.exe");
    // The 2029 entry is earlier in time, but the order of the lines decides between entries of one
    // program, not their moments.
    EXPECT_EQ(timed::formatMoment(table[0].localMs, true), "2030-01-01 00:00:00.500");
}

TEST_F(TimedStart, InvalidTimeIsRefusedAndStartsNoService) {
    // Begins with a valid time a minute ahead, so the month is the sole reason for the refusal.
    SYSTEMTIME bad = deviceTimeIn(60'000);
    bad.wMonth = 13;
    EXPECT_FALSE(CeRunAppAtTime(kProgram, &bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A null time stands for cancelling, but without a program there is nothing to cancel, so the
    // call fails.
    EXPECT_FALSE(CeRunAppAtTime(nullptr, nullptr));
    EXPECT_TRUE(timed::readTable(*root_).empty());
    // The arguments have to be checked before a service is launched, or a refused call would leave
    // one running.
    EXPECT_FALSE(timed::serviceRunning(*root_));
}

TEST_F(TimedStart, ServiceStartsTheProgramWhenTheClockReachesItsMoment) {
    SYSTEMTIME at = deviceTimeIn(2000);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &at));
    ASSERT_EQ(timed::readTable(*root_).size(), 1u);
    ASSERT_TRUE(timed::serviceRunning(*root_));

    // A daemon of its own session, not a child that ends with its starter's terminal.
    const pid_t service = servicePid(*root_);
    // Zero would mean the calling process to getsid, so the session comparison below needs a real
    // pid.
    ASSERT_GT(service, 0);
    EXPECT_NE(::getsid(service), ::getsid(0));

    // Far shorter than the two seconds until the moment, so a start seen here can only be early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(started(), "") << "started before its moment";
    // Jumping 2500 ms passes the moment 2000 ms ahead without waiting for it, and the notification
    // makes the service look again.
    moveClock(2500);
    ASSERT_TRUE(waitFor([&] { return !started().empty(); }));
    // The service passes AppRunAtTime as the command line; the recorder writes that, a tab and the
    // device root it was given.
    EXPECT_EQ(started(), "AppRunAtTime\t" + fs::absolute(dir_).string() + "\n");
    EXPECT_TRUE(timed::readTable(*root_).empty());
}

TEST_F(TimedStart, MomentAlreadyPastStartsAtOnceAndCancelKeepsOthersFromStarting) {
    SYSTEMTIME later = deviceTimeIn(60'000);
    ASSERT_TRUE(CeRunAppAtTime(u"\\Program Files\\Rec\\REC.exe", &later));
    // A null time cancels. The entry was made with REC.exe in capitals, so this also relies on
    // paths being compared without regard to case.
    ASSERT_TRUE(CeRunAppAtTime(kProgram, nullptr));
    EXPECT_TRUE(timed::readTable(*root_).empty());

    SYSTEMTIME past = deviceTimeIn(-60'000);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &past));
    ASSERT_TRUE(waitFor([&] { return !started().empty(); }));
    EXPECT_EQ(started().substr(0, 13), "AppRunAtTime\t");

    // The cancelled start stays cancelled when the clock passes its moment.
    moveClock(120'000);
    // A service that had died would start nothing either, so the unchanged count below means
    // something only while it runs.
    ASSERT_TRUE(timed::serviceRunning(*root_));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(startCount(), 1);
}

TEST_F(TimedStart, StartsInOrderWhenTheClockJumpsOverSeveralMoments) {
    // The table holds one entry per program path, so two pending starts need two copies of the
    // recorder.
    fs::copy_file(RECORDER_EXE, root_->fsDir() / "Windows" / "rec2.exe");
    SYSTEMTIME first = deviceTimeIn(10'000), second = deviceTimeIn(20'000);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &second));
    ASSERT_TRUE(CeRunAppAtTime(u"\\Windows\\rec2.exe", &first));
    // One jump of 30 s passes both moments, 10 s and 20 s ahead, so the service finds two entries
    // due at the same look.
    moveClock(30'000);
    ASSERT_TRUE(waitFor([&] { return startCount() == 2; }));
    EXPECT_TRUE(timed::readTable(*root_).empty());
}

TEST_F(TimedStart, MissingProgramIsDroppedWithoutStoppingTheService) {
    SYSTEMTIME past = deviceTimeIn(-1000);
    ASSERT_TRUE(CeRunAppAtTime(u"\\Program Files\\Gone\\gone.exe", &past));
    // The entry has to leave the table although the start fails; if it stayed, it would be due
    // again at every look.
    ASSERT_TRUE(waitFor([&] { return timed::readTable(*root_).empty(); }));
    EXPECT_TRUE(timed::serviceRunning(*root_));
    EXPECT_NE(readFile(root_->runDir() / "timed.log").find("cannot start \\Program Files\\Gone\\gone.exe"),
              std::string::npos);
}

TEST_F(TimedStart, OneServicePerRootAndStopLeavesNothingBehind) {
    std::string error;
    ASSERT_TRUE(timed::ensureService(*root_, error)) << error;
    const pid_t service = servicePid(*root_);
    // A second service for the same root gives up at once, saying which one runs.
    ::testing::internal::CaptureStderr();
    // Called in this very process, so it must return instead of entering the service loop; that it
    // does so shows that the running service was noticed.
    EXPECT_EQ(timed::runService(dir_), timed::kAlreadyRunning);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is already running (pid " + std::to_string(service) + ")"), std::string::npos) << said;
    ASSERT_TRUE(timed::ensureService(*root_, error));
    // An unchanged pid shows that the second ensureService found the running service and did not
    // replace it.
    EXPECT_EQ(servicePid(*root_), service);

    ASSERT_TRUE(timed::stopService(*root_, 5000));
    EXPECT_FALSE(spawn::alive(service));
    // Socket and pid file must go with the process, since later calls would otherwise find traces
    // of a service that no longer exists.
    EXPECT_FALSE(fs::exists(root_->runDir() / "timed.sock"));
    EXPECT_FALSE(fs::exists(root_->runDir() / "timed.pid"));
    EXPECT_FALSE(timed::serviceRunning(*root_));
}

// Every file below `dir`, relative, sorted; symlinks as "name -> target".
std::vector<std::string> filesBelow(const fs::path& dir) {
    std::vector<std::string> out;
    // With the error code a directory that does not exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(dir).string();
        // Links are tested first because is_regular_file follows them and would list a link to a
        // file as an ordinary one.
        if (it->is_symlink()) out.push_back(name + " -> " + fs::read_symlink(it->path()).string());
        else if (it->is_regular_file()) out.push_back(name);
    }
    // Directory order is unspecified, so without sorting two lists of the same files might compare
    // as different.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(TimedStart, InstallWritesOneGraphicalSessionUnitPerRootAndUninstallRemovesExactlyIt) {
    // Pointing XDG_CONFIG_HOME here keeps the units out of the real user's configuration, and
    // TearDown removes them with the device.
    const fs::path config = dir_ / "config";
    // A second device whose path needs every kind of escaping.
    const fs::path otherDir = dir_ / "50% \"odd\" \\dev$ice\\";
    const DeviceRoot other(otherDir);
    std::string report, error;
    ASSERT_TRUE(other.create(error)) << error;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ASSERT_TRUE(timed::installService(*root_, "/opt/ce dev/cedevice", report, error)) << error;
    const auto first = filesBelow(config);
    ASSERT_TRUE(timed::installService(other, "/opt/ce dev/cedevice", report, error)) << error;
    const auto both = filesBelow(config);
    ::unsetenv("XDG_CONFIG_HOME");

    // Per root: a unit, its enabling link under the graphical session, and two autostart entries.
    ASSERT_EQ(first.size(), 4u) << ::testing::PrintToString(first);
    // Twice four files means that the names differ per root; a shared name would have overwritten
    // the first device's file.
    ASSERT_EQ(both.size(), 8u) << ::testing::PrintToString(both);
    fs::path unitFile, otherUnit;
    // The unit's file name is not fixed here, so it is found as the .service path outside the
    // wants directory, where the enabling link lies.
    for (const auto& f : first)
        if (f.find(".service") != std::string::npos && f.find("wants") == std::string::npos) unitFile = config / f;
    for (const auto& f : both)
        if (f.find(".service") != std::string::npos && f.find("wants") == std::string::npos && config / f != unitFile)
            otherUnit = config / f;
    ASSERT_FALSE(unitFile.empty());
    ASSERT_FALSE(otherUnit.empty());
    EXPECT_EQ(fs::read_symlink(config / "systemd/user/graphical-session.target.wants" / unitFile.filename()), unitFile);

    const std::string unit = readFile(unitFile);
    // PartOf stops the unit together with the graphical session, After orders it behind that
    // session, and an exit status listed in RestartPreventExitStatus is not followed by a restart.
    for (const char* line : {"PartOf=graphical-session.target\n", "After=graphical-session.target\n",
                             "WantedBy=graphical-session.target\n", "RestartPreventExitStatus=3\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << unit;
    // One login start: the autostart entries only where no systemd user session starts the unit.
    for (const auto& f : first) {
        if (f.find("autostart") == std::string::npos) continue;
        const std::string entry = readFile(config / f);
        // The leading line break makes sure that the key starts a line of its own. The first key
        // is read by systemd's autostart generator, the second by GNOME sessions that systemd
        // manages.
        for (const char* line : {"\nX-systemd-skip=true\n", "\nX-GNOME-HiddenUnderSystemd=true\n"})
            EXPECT_NE(entry.find(line), std::string::npos) << f << ":\n" << entry;
    }
    // Both words are quoted, because the blank in the executable's path would otherwise split it
    // into two arguments.
    const std::string exec = "\"/opt/ce dev/cedevice\" --root \"" + fs::absolute(dir_).string() + "\"";
    EXPECT_NE(unit.find("ExecStart=" + exec + " service\n"), std::string::npos) << unit;
    // The minus sign lets the unit go on to its main command even if the session command fails.
    EXPECT_NE(unit.find("ExecStartPre=-" + exec + " session\n"), std::string::npos) << unit;

    // systemd's escaping: % doubled in every field, $ doubled and \ and " escaped in command words.
    const std::string odd = readFile(otherUnit);
    // Description is plain text and not a command line, so the percent sign is doubled while
    // quotes, backslashes and the dollar sign stay as they are.
    EXPECT_NE(odd.find("Description=Timed starts of the handheld device at \"" + dir_.string() +
                       "/50%% \"odd\" \\dev$ice\\\"\n"),
              std::string::npos)
        << odd;
    // Inside a quoted command word the final backslash has to be doubled, or it would escape the
    // closing quote and draw the rest of the line into the path.
    EXPECT_NE(odd.find("--root \"" + dir_.string() + "/50%% \\\"odd\\\" \\\\dev$$ice\\\\\" service\n"),
              std::string::npos)
        << odd;
    EXPECT_EQ(odd.find("default.target"), std::string::npos);

    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    report.clear();
    ASSERT_TRUE(timed::uninstallService(other, report, error));
    const auto afterOne = filesBelow(config);
    // Cleared so that the exact comparison below sees just what the second removal reports;
    // finding nothing to remove still counts as success.
    report.clear();
    ASSERT_TRUE(timed::uninstallService(other, report, error));
    ::unsetenv("XDG_CONFIG_HOME");
    // Equal lists, link target included, show that removing one device's files left the other's in
    // place.
    EXPECT_EQ(afterOne, first);
    EXPECT_EQ(report, "nothing was installed\n");
}

TEST_F(TimedStart, InstallReplacesTheEarlierDefaultTargetUnitOfItsRootOnly) {
    const fs::path config = dir_ / "config";
    const fs::path units = config / "systemd/user";
    fs::create_directories(units / "default.target.wants");
    fs::create_directories(config / "autostart");
    // Writes a unit, an autostart entry and an enabling link under names that do not depend on the
    // root. The root is found only inside the command line, so that is where installService must
    // look to tell whose unit it is.
    auto earlier = [&](const fs::path& root) {
        const std::string word = "\"" + fs::absolute(root).string() + "\"";
        std::ofstream(units / "cedevice-timed.service")
            << "[Service]\nExecStart=\"/usr/bin/cedevice\" --root " << word << " service\n[Install]\nWantedBy=default.target\n";
        std::ofstream(config / "autostart/cedevice-timed.desktop")
            << "[Desktop Entry]\nExec=\"/usr/bin/cedevice\" --root " << word << " service\n";
        fs::create_symlink(units / "cedevice-timed.service", units / "default.target.wants/cedevice-timed.service");
    };
    std::string report, error;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    // Another root's earlier unit stays: it still starts that device.
    earlier(dir_ / "elsewhere");
    ASSERT_TRUE(timed::installService(*root_, "/usr/bin/cedevice", report, error)) << error;
    EXPECT_TRUE(fs::exists(units / "cedevice-timed.service"));
    EXPECT_TRUE(fs::is_symlink(units / "default.target.wants/cedevice-timed.service"));
    EXPECT_TRUE(fs::exists(config / "autostart/cedevice-timed.desktop"));

    // create_symlink fails if its target name already exists, so the files of the first half are
    // cleared before earlier runs again.
    for (const auto& f : {units / "cedevice-timed.service", units / "default.target.wants/cedevice-timed.service",
                          config / "autostart/cedevice-timed.desktop"})
        fs::remove(f);
    earlier(dir_);
    report.clear();
    ASSERT_TRUE(timed::installService(*root_, "/usr/bin/cedevice", report, error)) << error;
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(fs::exists(units / "cedevice-timed.service"));
    // exists would follow the link and report false once the unit is gone, even with the link left
    // dangling; is_symlink looks at the link itself.
    EXPECT_FALSE(fs::is_symlink(units / "default.target.wants/cedevice-timed.service"));
    EXPECT_FALSE(fs::exists(config / "autostart/cedevice-timed.desktop"));
    EXPECT_NE(report.find("removed " + (units / "cedevice-timed.service").string()), std::string::npos) << report;
}

TEST_F(TimedStart, ServiceAndProgramAgreeOnTheMomentWhateverTheirTz) {
    fs::copy_file(RECORDER_EXE, root_->fsDir() / "Windows" / "rec2.exe");
    struct Case {
        const char* serviceTz;
        const char* programTz;
        const char* deviceZone;   // "": the host's
    } cases[] = {
        {"Asia/Tokyo", "UTC", ""},
        {"UTC", "Asia/Tokyo", ""},
        {"Asia/Tokyo", "UTC", "America/New_York"},
        {"UTC", "Asia/Tokyo", "Europe/Berlin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("service TZ=") + c.serviceTz + ", program TZ=" + c.programTz + ", device zone " +
                     c.deviceZone);
        // A running service keeps the TZ it was started with, so each case needs a new one, and
        // the old record of starts is deleted with it.
        ASSERT_TRUE(timed::stopService(*root_, 5000));
        std::error_code ec;
        fs::remove(dir_ / "started.txt", ec);
        setZone(c.deviceZone);
        {
            // This scope covers just the launch: the service inherits the TZ, and the test process
            // then takes on the program's.
            ScopedTz tz(c.serviceTz);
            std::string error;
            ASSERT_TRUE(timed::ensureService(*root_, error)) << error;
        }
        ScopedTz tz(c.programTz);
        // One alarm in five hours (it must not come early), one in a moment (it must not come late).
        const SYSTEMTIME later = deviceTimeIn(5 * 3'600'000), soon = deviceTimeIn(1500);
        ASSERT_TRUE(CeRunAppAtTime(kProgram, &later));
        ASSERT_TRUE(CeRunAppAtTime(u"\\Windows\\rec2.exe", &soon));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(startCount(), 0) << "started early";
        EXPECT_TRUE(waitFor([&] { return startCount() > 0; }, std::chrono::seconds(6))) << "not started on time";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(startCount(), 1);
        // The entry left over must be the five-hour one; the near one was taken out when it
        // started.
        ASSERT_EQ(timed::readTable(*root_).size(), 1u);
        EXPECT_TRUE(timed::samePath(timed::readTable(*root_)[0].path, ce::toUtf8(kProgram)));
        // Left in the table, this alarm could come due in the next case: going from New York to
        // Berlin puts the device clock about six hours ahead.
        ASSERT_TRUE(CeRunAppAtTime(kProgram, nullptr));
    }
}

TEST_F(TimedStart, AZoneChangeKeepsTheLocalMomentAndIsLookedAtAtOnce) {
    // Alarms are local times: travelling east brings one three hours ahead into the past at once...
    setZone("UTC");
    // Three hours ahead in UTC is six hours past in Tokyo, which is nine hours further on.
    const SYSTEMTIME inThreeHours = deviceTimeIn(3 * 3'600'000);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &inThreeHours));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(startCount(), 0);
    // The test sends no notification of its own here, so the command has to both store the zone
    // and get the service to look again.
    const auto zone = cedevice("clock zone Asia/Tokyo");
    EXPECT_EQ(zone.substr(0, 11), "Asia/Tokyo ") << zone;
    EXPECT_TRUE(waitFor([&] { return startCount() == 1; }, std::chrono::seconds(3)));

    // ...and travelling west takes one due in a moment nine hours away, its local time unchanged.
    const SYSTEMTIME inAMoment = deviceTimeIn(1500);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &inAMoment));
    const int64_t moment = timed::readTable(*root_).at(0).localMs;
    setZone("UTC");
    // Longer than the 1500 ms the alarm had left under Tokyo time, so a service still using the
    // old zone would have started it by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(startCount(), 1) << "started at the old zone's time";
    ASSERT_EQ(timed::readTable(*root_).size(), 1u);
    EXPECT_EQ(timed::readTable(*root_)[0].localMs, moment);
    // About nine hours remain, less the second or so that the wait ran past the old moment; eight
    // leaves ample room.
    EXPECT_GT(moment - deviceNow(), 8 * 3'600'000);

    // cedevice shows the zone, and 'host' follows the host's again.
    EXPECT_EQ(cedevice("clock zone"), "UTC\n");
    // What follows the bracket depends on the machine that runs the test, so just the fixed
    // beginning is compared.
    EXPECT_EQ(cedevice("clock zone host").substr(0, 6),
              "host (");
    EXPECT_EQ(root_->readClock().zone, "");
    EXPECT_NE(cedevice("clock zone ../../etc/passwd")
                  .find("no time zone '../../etc/passwd'"),
              std::string::npos);
}

TEST_F(TimedStart, ARegistrationStartsItsProgramOnceWhateverTheProgramRegistersAfter) {
    const SYSTEMTIME past = deviceTimeIn(-60'000);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &past));
    ASSERT_TRUE(waitFor([&] { return startCount() == 1; }));
    // The started program, its clock behind the service's, finds the moment not yet come and registers
    // it again, over and over.
    for (int i = 0; i < 5; ++i) {
        // Program and moment are the same as in the start already made, which is what marks the
        // registration as a repetition.
        ASSERT_TRUE(CeRunAppAtTime(kProgram, &past));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(startCount(), 1) << "a start loop";
    EXPECT_NE(readFile(root_->runDir() / "timed.log").find("not starting \\Program Files\\Rec\\rec.exe again"),
              std::string::npos);

    // Another moment is another registration.
    const SYSTEMTIME other = deviceTimeIn(-30'000);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &other));
    ASSERT_TRUE(waitFor([&] { return startCount() == 2; }));

    // With the clock set back before the moment started for, it is a moment to come once more.
    moveClock(-120'000);
    ASSERT_TRUE(CeRunAppAtTime(kProgram, &other));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(startCount(), 2);
    moveClock(120'000);
    EXPECT_TRUE(waitFor([&] { return startCount() == 3; }));
}

TEST_F(TimedStart, StopDuringRapidStartsLeavesNoServiceRunning) {
    // Every start registers the program again for a moment just past: starts follow each other at once.
    std::ofstream(dir_ / "rearm") << ce::toUtf8(kProgram) << "\n";
    // The second round also shows that a registration brings up a new service after a stop.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const SYSTEMTIME past = deviceTimeIn(-1000);
        ASSERT_TRUE(CeRunAppAtTime(kProgram, &past));
        const long before = startCount();
        // Waits for at least four further starts, so that the stop falls into a chain that keeps
        // itself going and not into its beginning.
        ASSERT_TRUE(waitFor([&] { return startCount() > before + 3; }));
        cedevice("stop");
        // A recorder started just before the stop may still be registering itself; the pause gives
        // such a late call time to show its effect.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_FALSE(timed::serviceRunning(*root_));
        // Without a pid file servicePid gives 0, which is no service, so the result of alive
        // counts only together with a positive pid.
        EXPECT_FALSE(spawn::alive(servicePid(*root_)) && servicePid(*root_) > 0);
        const long after = startCount();
        // The count is compared over a further pause, since a surviving chain would go on adding
        // lines even if no service were reported.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(startCount(), after) << "programs still start";
    }
}

}  // namespace
