// What the device leaves in its root for others to see: nothing readable but by its user, and no
// half-written files after a crash.
#include <sys/stat.h>

#include <fstream>

#include "boundary.h"
#include "common/utf.h"
#include "kernel/kernel.h"
#include "system/process.h"
#include "windows.h"

namespace boundary {
namespace {

// Creates files and folders through `cedevice` runs and through direct calls in the test process,
// then compares their permission bits with 0600 and 0700. It also plants temporary files named
// after a dead and a living process and starts a program to see which ones go. The umask is shared
// by both routes, since child processes inherit it.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    // A path that cannot be read gives 01000, a bit the 0777 mask removes from real modes, so a
    // missing file never equals an expected mode.
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

// Sets the process-wide umask for the lifetime of the object and puts the old one back on scope
// exit, even when an ASSERT leaves the test early.
class Umask {
public:
    explicit Umask(mode_t m) : old_(::umask(m)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST_F(Boundary, TheDevicesFilesAreItsUsersAlone) {
    // With a umask of 0 nothing is masked off, so a file asked for with 0666 would stay 0666; the
    // tight modes below must come from the creating code itself.
    Umask open(0);
    const fs::path fresh = root / "fresh";
    ASSERT_EQ(ce::testing::runCommand(std::string(CEDEVICE_BIN) + " --root " + fresh.string() + " init").code, 0);
    for (const char* dir : {"", "fs", "run", "fs/My Documents"}) EXPECT_EQ(modeOf(fresh / dir), 0700u) << dir;
    ASSERT_EQ(ce::testing::runCommand(std::string(CEDEVICE_BIN) + " --root " + fresh.string() +
                                      " reg set 'HKEY_CURRENT_USER\\Software\\T' V text")
                  .code,
              0);
    EXPECT_EQ(modeOf(fresh / "registry.txt"), 0600u);

    EXPECT_TRUE(ce::writeFileAtomically(root / "a.txt", "a"));
    EXPECT_TRUE(ce::replaceFileContent(root / "run" / "b.txt", "b"));
    EXPECT_EQ(modeOf(root / "a.txt"), 0600u);
    EXPECT_EQ(modeOf(root / "run" / "b.txt"), 0600u);

    // A program's own files and folders: the data file is made with CreateFileW.
    std::string error;
    // The Win32 calls below act on this device only between init and shutdown; `\My Documents`
    // then means `fs/My Documents` under the root.
    ASSERT_TRUE(ce::Process::init(root, "headless", error)) << error;
    HANDLE h = CreateFileW(u"\\My Documents\\zorpa.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(CreateDirectoryW(u"\\My Documents\\Notes", nullptr));
    ce::Process::shutdown();
    EXPECT_EQ(modeOf(root / "fs" / "My Documents" / "zorpa.dat"), 0600u);
    EXPECT_EQ(modeOf(root / "fs" / "My Documents" / "Notes"), 0700u);
}

TEST_F(Boundary, TheNextStartRemovesWhatACrashLeftHalfWritten) {
    // A process that has ended, and one that still runs (its replacement may be under way).
    pid_t gone = ::fork();
    // `_exit` keeps the child out of the test framework's exit work, and reaping it frees its
    // process id, as a zombie would still count as existing.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), live = std::to_string(::getpid());
    const std::vector<fs::path> left = {root / (".registry.txt.tmp." + dead + ".0"), root / (".clipboard.txt.tmp." + dead + ".7"),
                                        root / "run" / (".sound.txt.tmp." + dead + ".2")};
    const std::vector<fs::path> kept = {root / (".registry.txt.tmp." + live + ".0"), root / "fs" / "Windows" / ".x.tmp.1.0",
                                        root / "notes.tmp.txt"};
    for (const auto& p : left) std::ofstream(p) << "half";
    for (const auto& p : kept) std::ofstream(p) << "keep";
    Result r = ce("run --headless '\\Windows\\rec.exe' exit 0");
    ASSERT_EQ(r.code, 0) << r.out;
    for (const auto& p : left) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

}  // namespace
}  // namespace boundary
