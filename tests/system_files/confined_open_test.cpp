// Opening files of the device where somebody on the host plays with links: a folder swapped for a link
// between the lookup and the open, a second name (hard link) of a file outside the device, a FIFO.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/device_fixture.h"
#include "files/files.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

using ce::files::Resolve;

// Keeps a file with the text "secret" in a host folder beside the device root, so a test can tell
// by content alone which side of the boundary an open reached.
class ConfinedOpen : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        // Has to run first: it sets the scratch folder from which `outside` is built, and starts
        // the device that the API calls need.
        DeviceFixture::SetUp();
        outside = scratch() / "outside";
        fs::create_directories(outside);
        hostWrite(outside / "secret.txt", "secret");
    }
    // Reads from offset 0 without moving the descriptor's position. One call of up to 64 bytes
    // covers the short texts used here; a read error and an empty file both give "".
    static std::string readAll(int fd) {
        char buf[64];
        ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    fs::path outside;
};

TEST_F(ConfinedOpen, NoLinkIsFollowedAndNothingOutsideIsReachedEitherWay) {
    fs::create_directories(fsDir() / "dir");
    hostWrite(fsDir() / "dir" / "plain.txt", "plain");
    fs::create_symlink(outside / "secret.txt", fsDir() / "dir" / "file-link");
    fs::create_directory_symlink(outside, fsDir() / "dir-link");
    // The target lies in the same folder, so this link leads nowhere forbidden. It is refused all
    // the same: the rule is that no link is followed, not merely none that leaves the device.
    fs::create_symlink("plain.txt", fsDir() / "dir" / "inside-link");
    // With O_PATH the descriptor serves only as the starting point for lookups, which is all
    // `openBeneath` is given it for.
    int base = ::open(fsDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(base, 0);
    // Only the plain relative path opens. "dir/../dir/plain.txt" would end at that same file but
    // is refused for its "..", and an absolute path is refused rather than taken as relative to
    // the base.
    const struct {
        const char* path;
        bool opens;
    } cases[] = {
        {"dir/plain.txt", true},   {"dir/file-link", false},       {"dir-link/secret.txt", false},
        {"dir/inside-link", false}, {"../outside/secret.txt", false}, {"dir/../dir/plain.txt", false},
        {"/etc/passwd", false},
    };
    // Both ways of resolving must give the same answer for each path, so callers see no difference
    // between them.
    for (Resolve how : {Resolve::Kernel, Resolve::Walk}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (how == Resolve::Kernel ? " (openat2)" : " (walk)"));
            int fd = ce::files::openBeneath(base, c.path, O_RDONLY | O_CLOEXEC, 0, how);
            EXPECT_EQ(fd >= 0, c.opens);
            if (fd >= 0) {
                // A valid descriptor is not enough: the content shows that it belongs to the
                // intended file.
                EXPECT_EQ(readAll(fd), "plain");
                ::close(fd);
            }
        }
    }
    ::close(base);
}

TEST_F(ConfinedOpen, AFolderSwappedForALinkDuringOpensNeverLeadsOutside) {
    // "race" flips between a real folder and a link to the outside, as fast as the host can rename.
    fs::create_directories(fsDir() / "race");
    // The same file name exists in both folders, so "race/secret.txt" names something whichever
    // way the swap stands, and reading "inside" or "secret" tells which folder was reached.
    hostWrite(fsDir() / "race" / "secret.txt", "inside");
    fs::create_directory_symlink(outside, fsDir() / "other");
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps the two names in one atomic step, so "race" exists at each moment,
    // either as the folder or as the link. With two separate renames there would be gaps in which
    // opens fail merely because the name is gone.
    std::thread swapper([&] {
        std::string a = (fsDir() / "race").string(), b = (fsDir() / "other").string();
        while (!stop) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int base = ::open(fsDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int leaks = 0, opened = 0;
    // Each round makes up to three opens, one through the API and two direct ones, so 3000 rounds
    // give at most 9000 chances to hit the moment of a swap.
    for (int i = 0; i < 3000; ++i) {
        // Through the API (lookup, then open) and through both resolutions directly.
        HANDLE h = CreateFileW(u"\\race\\secret.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // A failed open is a proper outcome, since "race" may be the link just then. Only an open
        // that succeeds and yields the outside text counts as a leak.
        if (h != INVALID_HANDLE_VALUE) {
            char buf[16] = {};
            DWORD done = 0;
            ReadFile(h, buf, sizeof buf, &done, nullptr);
            leaks += std::string(buf, done) == "secret";
            ++opened;
            CloseHandle(h);
        }
        for (Resolve how : {Resolve::Kernel, Resolve::Walk}) {
            int fd = ce::files::openBeneath(base, "race/secret.txt", O_RDONLY | O_CLOEXEC, 0, how);
            if (fd < 0) continue;
            leaks += readAll(fd) == "secret";
            ++opened;
            ::close(fd);
        }
    }
    // The thread must be joined before its captured locals go out of scope and before TearDown
    // removes the folders it renames; destroying a joinable std::thread would also end the
    // process.
    stop = true;
    swapper.join();
    ::close(base);
    EXPECT_EQ(leaks, 0);
    // Without this the test would pass even if each open had failed and nothing had been compared.
    EXPECT_GT(opened, 0);
    EXPECT_EQ(hostRead(outside / "secret.txt"), "secret");
}

TEST_F(ConfinedOpen, AFileWithASecondNameIsReadButNeverWritten) {
    // A hard link is an ordinary directory entry for the same file, so a check for symbolic links
    // does not notice it, and a write through it would change the file outside.
    fs::create_hard_link(outside / "secret.txt", fsDir() / "My Documents" / "linked.txt");
    hostWrite(fsDir() / "My Documents" / "source.txt", "overwrite");
    HANDLE h = CreateFileW(u"\\My Documents\\linked.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // CREATE_ALWAYS and TRUNCATE_EXISTING would empty the file during the open itself, so the
    // refusal has to come before any truncation; the final hostRead would show the loss.
    for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
        SCOPED_TRACE(disposition);
        // Cleared in each round so that an error left by the previous one cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(CreateFileW(u"\\My Documents\\linked.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0,
                              nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // FALSE allows an existing target to be overwritten, so the copy cannot fail merely because
    // linked.txt is already there.
    EXPECT_FALSE(CopyFileW(u"\\My Documents\\source.txt", u"\\My Documents\\linked.txt", FALSE));
    EXPECT_EQ(hostRead(outside / "secret.txt"), "secret");
}

// A plain blocking open of a FIFO waits for the other end, for reading as well as for writing.
// Nobody opens the other end here, so such an open would hang the test instead of failing it.
TEST_F(ConfinedOpen, AFifoIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo((fsDir() / "My Documents" / "pipe").c_str(), 0600), 0);
    for (DWORD access : {DWORD(GENERIC_READ), DWORD(GENERIC_WRITE)}) {
        SetLastError(0);
        EXPECT_EQ(CreateFileW(u"\\My Documents\\pipe", access, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}

}  // namespace
