// A device folder is its user's alone: a folder another user owns or may write to, on the way to the
// device or to one of its programs, makes every command, the service and every program start refuse.
#include <sys/stat.h>

#include <cstdlib>

#include "boundary.h"

namespace boundary {
namespace {

// An unused user ("nobody" on most systems) that the folders are given to.
constexpr uid_t kOtherUser = 65534;

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 010000;
}

bool canGiveAway() { return ::geteuid() == 0; }
constexpr const char* kCannotGiveAway = "giving a folder to another user needs root; this test runs as another user";

void giveAway(const fs::path& p) { ASSERT_EQ(::chown(p.c_str(), kOtherUser, static_cast<gid_t>(-1)), 0) << p; }
void takeBack(const fs::path& p) { ::chown(p.c_str(), ::geteuid(), static_cast<gid_t>(-1)); }

bool says(const Result& r, const std::string& what) { return r.out.find(what) != std::string::npos; }

TEST_F(Boundary, AFolderOthersMayWriteToIsRefusedUntilInitNarrowsIt) {
    const struct Case {
        const char* folder;
        mode_t mode;
        const char* why;
    } cases[] = {
        {"", 0777, "writable by every user (mode 0777)"},
        {"fs", 0770, "writable by its group (mode 0770)"},
        {"run", 0733, "writable by every user (mode 0733)"},
    };
    for (const Case& c : cases) {
        const fs::path folder = *c.folder ? root / c.folder : root;
        SCOPED_TRACE(folder.string());
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        for (const char* command : {"schedule", "clock", "run --headless '\\Windows\\demo.exe' still"}) {
            Result r = ce(command);
            EXPECT_EQ(r.code, 1) << command << ": " << r.out;
            EXPECT_TRUE(says(r, "not yours alone: " + folder.string())) << r.out;
            EXPECT_TRUE(says(r, c.why)) << r.out;
        }
        // The folder is the user's: init takes the others' rights away, and the device works again.
        Result init = ce("init");
        EXPECT_EQ(init.code, 0) << init.out;
        EXPECT_EQ(modeOf(folder) & 077, 0u);
        EXPECT_EQ(ce("schedule").code, 0);
    }
}

TEST_F(Boundary, AFolderOfAnotherUserIsRefusedAndInitSaysWhy) {
    if (!canGiveAway()) GTEST_SKIP() << kCannotGiveAway;
    for (const char* name : {"", "fs", "run"}) {
        const fs::path folder = *name ? root / name : root;
        SCOPED_TRACE(folder.string());
        giveAway(folder);
        const std::string why = folder.string() + " belongs to uid 65534, not to you (uid 0)";
        Result r = ce("schedule");
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(says(r, why)) << r.out;
        Result init = ce("init");
        EXPECT_EQ(init.code, 1);
        EXPECT_TRUE(says(init, "cannot make the device at " + root.string() + " yours alone: " + why)) << init.out;
        takeBack(folder);
        EXPECT_EQ(ce("schedule").code, 0);
    }
}

// The fault as it was met: in a shared folder such as /tmp another user makes the device's folders
// open to all before the user's init and installation, to swap the program afterwards.
TEST_F(Boundary, ADevicePreparedByAnotherUserIsNotTaken) {
    if (!canGiveAway()) GTEST_SKIP() << kCannotGiveAway;
    std::string shared = "/tmp/ce-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(shared.data()), nullptr);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);   // sticky and open to all, as /tmp
    const fs::path x = fs::path(shared) / "x";
    for (const fs::path& d : {x, x / "fs", x / "run"}) {
        fs::create_directory(d);
        ::chmod(d.c_str(), 0777);
        giveAway(d);
    }
    const std::string why = x.string() + " belongs to uid 65534";
    Result init = ce::testing::runCommand(std::string(CEDEVICE_BIN) + " --root " + x.string() + " init");
    EXPECT_EQ(init.code, 1);
    EXPECT_TRUE(says(init, why)) << init.out;
    Result setup = ce::testing::runCommand(std::string(SETUP_BIN) + " --root " + x.string() + " --no-desktop-entry");
    EXPECT_NE(setup.code, 0);
    EXPECT_TRUE(says(setup, why)) << setup.out;
    EXPECT_FALSE(fs::exists(x / "fs" / "Program Files" / "Zorpa" / "zorpa.exe"));

    // The user's own device in the same sticky folder is fine; below a folder open to all without the
    // sticky bit (where another user could rename the device away and put another in its place) it is not.
    const fs::path mine = fs::path(shared) / "mine";
    EXPECT_EQ(ce::testing::runCommand(std::string(CEDEVICE_BIN) + " --root " + mine.string() + " init").code, 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    Result open = ce::testing::runCommand(std::string(CEDEVICE_BIN) + " --root " + mine.string() + " schedule");
    EXPECT_EQ(open.code, 1);
    EXPECT_TRUE(says(open, shared + " is writable by every user (mode 0777)")) << open.out;
    std::error_code ec;
    fs::remove_all(shared, ec);
}

// Nothing on the way from fs/ to a program may be another user's to change: not the folders, not the file.
TEST_F(Boundary, AProgramAnotherUserCouldChangeIsNotStarted) {
    const fs::path windows = root / "fs" / "Windows", demo = windows / "demo.exe";
    ASSERT_EQ(::chmod(windows.c_str(), 0777), 0);
    Result r = ce("run --headless '\\Windows\\demo.exe' still");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(says(r, "refusing to start \\Windows\\demo.exe: " + windows.string() + " is writable by every user"))
        << r.out;
    ASSERT_EQ(::chmod(windows.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(demo.c_str(), 0757), 0);
    r = ce("run --headless '\\Windows\\demo.exe' still");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(says(r, demo.string() + " is writable by every user")) << r.out;
    ASSERT_EQ(::chmod(demo.c_str(), 0755), 0);
    if (canGiveAway()) {
        giveAway(demo);
        r = ce("run --headless '\\Windows\\demo.exe' still");
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(says(r, demo.string() + " belongs to uid 65534")) << r.out;
        takeBack(demo);
    }
    EXPECT_EQ(ce("run --headless '\\Windows\\demo.exe' still").code, 0);
}

}  // namespace
}  // namespace boundary
