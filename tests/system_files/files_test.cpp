/*
 * Exercises the Windows CE file calls, such as CreateFileW, ReadFile, FindFirstFileW and
 * MoveFileW, on a device whose files live in a folder of the host. Tests typically plant files
 * from the host side with hostWrite or std::filesystem, act through the device calls, then compare
 * results, last error and host content, so both views have to agree. Tables drive the longer
 * tests, and in some of them a row builds on the file state left by the row before, so their order
 * matters. Holds across processes and the host's file size limit need forked children, which
 * answer through exit codes or pipes. A second fixture fixes the device's storage size to test
 * what happens when room runs out.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/device_fixture.h"
#include "common/utf.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

class Files : public ce::testing::DeviceFixture {
protected:
    // Fixes the arguments that do not vary (no security attributes, normal file attributes, no
    // template file), leaving path, access, share mode and disposition to the test.
    HANDLE open(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

// Runs `child` in a forked process and returns its exit code.
template <typename Fn>
int inChild(Fn child) {
    // The child leaves through _exit, so it neither returns into the test runner nor runs exit
    // handlers inherited from the parent. A failed EXPECT inside the child stays in the child's
    // memory; the outcome has to travel in the return value, of which the low 8 bits survive.
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code. 100 stands for that case and must stay apart
    // from the codes callers return, which are 0 to 2 and 10 to 13.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(Files, PathsThatLeaveTheDeviceFailLikeMissingFiles) {
    fs::path outside = scratch() / "outside";
    fs::create_directories(outside);
    // Both secrets really exist on the host. A lookup that escaped would therefore find something
    // and succeed, whereas without them an escape would look the same as a refusal.
    hostWrite(outside / "secret.txt", "secret");
    hostWrite(root() / "secret.txt", "secret");
    // Two ways out by link: a folder link whose target contains the file, and a file link that
    // points at it directly.
    fs::create_directory_symlink(outside, fsDir() / "out");
    fs::create_symlink(outside / "secret.txt", fsDir() / "My Documents" / "link.txt");
    fs::create_directory_symlink(fsDir() / "Windows", fsDir() / "win");   // a link that stays inside is fine
    // Exists so that the "\.\Windows" and "C:\Windows" rows fail because of how the path is
    // written, not because the file is absent. It is also the target reached through the inner
    // link at the end.
    hostWrite(fsDir() / "Windows" / "inside.txt", "inside");

    const char16_t* escapes[] = {
        u"..\\secret.txt",
        u"\\..\\secret.txt",
        u"\\My Documents\\..\\..\\secret.txt",
        u"/../secret.txt",
        u"\\.\\Windows\\inside.txt",
        u"C:\\Windows\\inside.txt",
        u"\\out\\secret.txt",
        u"\\OUT\\secret.txt",
        u"\\My Documents\\link.txt",
        u"",
    };
    for (const char16_t* path : escapes) {
        // The range constructor narrows each char16_t to a char, which keeps the text intact
        // because these paths are plain ASCII.
        SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
        // Without the reset, an error left over from the previous path could satisfy the check
        // below.
        SetLastError(0);
        HANDLE h = open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        // Saved at once, because the device calls that follow may set the last error themselves.
        DWORD error = GetLastError();
        EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(DeleteFileW(path));
        // Nor can anything be created through them.
        EXPECT_EQ(open(path, GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    }
    // A CREATE_ALWAYS that got through in the loop would have emptied one of these, so intact
    // content shows the refusal came before any change to the file.
    EXPECT_EQ(hostRead(outside / "secret.txt"), "secret");
    EXPECT_EQ(hostRead(root() / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside / "new.txt"));

    // An absolute host path is just a device path: it names nothing outside.
    std::u16string hostAbsolute = ce::toUtf16((outside / "secret.txt").string());
    EXPECT_EQ(open(hostAbsolute.c_str(), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);

    // Resolves a link and a name in another case within one path: \win leads to Windows, and
    // INSIDE.TXT to inside.txt. It guards against refusing links altogether in order to stop the
    // outward ones.
    HANDLE inside = open(u"\\win\\INSIDE.TXT", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(inside, INVALID_HANDLE_VALUE);
    CloseHandle(inside);
}

TEST_F(Files, NamesAreFoundWhateverTheirCase) {
    hostWrite(fsDir() / "My Documents" / "Note.TXT", "note");
    HANDLE h = open(u"\\my documents\\NOTE.txt", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), "note");
    CloseHandle(h);

    // Creating under another spelling reuses the existing file; "/" separates too.
    h = open(u"MY DOCUMENTS/note.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // CREATE_ALWAYS succeeds and still sets ERROR_ALREADY_EXISTS when it replaces a file, which
    // tells that Note.TXT was matched rather than a new file made.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(h);
    int count = 0;
    // A create that respected case would leave both Note.TXT and note.txt here. The expected count
    // of one also relies on the folder starting out empty.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(fsDir() / "My Documents")) ++count;
    EXPECT_EQ(count, 1);

    // Two host names differing only in case: the exact spelling wins.
    hostWrite(fsDir() / "Temp" / "a.txt", "lower");
    // Makes a second file only on a host file system that tells case apart. Elsewhere it
    // overwrites a.txt, and the read below gets "upper" without any choice between two names.
    hostWrite(fsDir() / "Temp" / "A.TXT", "upper");
    h = open(u"\\Temp\\A.TXT", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), "upper");
    CloseHandle(h);
}

TEST_F(Files, DispositionsAndTheirErrors) {
    hostWrite(fsDir() / "exists.dat", "0123456789");
    const struct {
        const char16_t* path;
        DWORD disposition;
        bool opens;
        DWORD error;
        // What hostRead gives for the file afterwards, with "<missing>" for a file that is not
        // there. The two folder rows are not compared.
        std::string contentAfter;
    } cases[] = {
        {u"\\exists.dat", CREATE_NEW, false, ERROR_FILE_EXISTS, "0123456789"},
        {u"\\exists.dat", OPEN_EXISTING, true, ERROR_SUCCESS, "0123456789"},
        {u"\\exists.dat", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "0123456789"},
        {u"\\exists.dat", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {u"\\new1.dat", CREATE_NEW, true, ERROR_SUCCESS, ""},
        {u"\\new2.dat", CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {u"\\new3.dat", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {u"\\missing.dat", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {u"\\missing.dat", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {u"\\No Folder\\x.dat", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, "<missing>"},
        {u"\\Windows", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, "<missing>"},
    };
    for (const auto& c : cases) {
        std::string name(c.path, c.path + std::char_traits<char16_t>::length(c.path));
        SCOPED_TRACE(name + " disposition " + std::to_string(c.disposition));
        // Puts the ten bytes back before a row that expects to find them or is about to replace
        // them, so no row depends on what an earlier one did to exists.dat.
        if (c.contentAfter == "0123456789" || c.disposition == CREATE_ALWAYS) hostWrite(fsDir() / "exists.dat", "0123456789");
        // No row expects 12345, so the rows with ERROR_SUCCESS pass only if a successful open sets
        // the last error to zero instead of leaving it alone.
        SetLastError(12345);
        HANDLE h = open(c.path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // Keeps what follows the last backslash, so \exists.dat becomes exists.dat, its name
        // directly under fsDir().
        std::string hostName = name.substr(name.find_last_of('\\') + 1);
        // For \No Folder\x.dat the short name would point at x.dat in the root, which is not the
        // path that was tried, and Windows is a folder without content to read.
        if (name.find("Folder") == std::string::npos && hostName != "Windows") {
            EXPECT_EQ(hostRead(fsDir() / hostName), c.contentAfter);
        }
    }
    // The table tries TRUNCATE_EXISTING on a missing file only. Here it has ten bytes to remove,
    // and the second attempt then shows that it is refused without write access.
    hostWrite(fsDir() / "exists.dat", "0123456789");
    HANDLE h = open(u"\\exists.dat", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(hostRead(fsDir() / "exists.dat"), "");
    EXPECT_EQ(open(u"\\exists.dat", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE) << "needs write access";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Files, ShareModeZeroKeepsEveryOtherOpenOut) {
    hostWrite(fsDir() / "data.dat", "keep me");
    const struct {
        // Share modes of the two opens. A refusal is expected exactly when at least one of them is
        // zero.
        DWORD first, second;
        bool secondOpens;
    } cases[] = {
        {0, 0, false},
        {0, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {FILE_SHARE_READ, 0, false},
        {FILE_SHARE_READ | FILE_SHARE_WRITE, 0, false},
        {FILE_SHARE_READ, FILE_SHARE_READ, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("share " + std::to_string(c.first) + " then " + std::to_string(c.second));
        // Holds both read and write access, yet the last row still lets a second reader in
        // although it shares only reading. This table tests the effect of share mode zero and not
        // a match of access against share flags.
        HANDLE a = open(u"\\data.dat", GENERIC_READ | GENERIC_WRITE, c.first, OPEN_EXISTING);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        // The other spelling checks that the hold belongs to the file and not to the name it was
        // opened by.
        HANDLE b = open(u"\\DATA.DAT", GENERIC_READ, c.second, OPEN_EXISTING);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOpens);
        if (b == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(b);
        }
        // A refused CREATE_ALWAYS must not have emptied the file that is held.
        if (!c.secondOpens) {
            EXPECT_EQ(open(u"\\data.dat", GENERIC_WRITE, c.second, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
            EXPECT_EQ(hostRead(fsDir() / "data.dat"), "keep me");
            // An open handle blocks deletion as well, even in the row where the holder shares both
            // reading and writing.
            EXPECT_FALSE(DeleteFileW(u"\\data.dat"));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        // The rows use one file, so a hold left over from this row would decide the outcome of the
        // next.
        ASSERT_TRUE(CloseHandle(a));
    }
    // Once closed, anybody may open it again.
    HANDLE again = open(u"\\data.dat", GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(Files, ShareModeZeroHoldsAgainstAnotherProcess) {
    hostWrite(fsDir() / "data.dat", "x");
    HANDLE held = open(u"\\data.dat", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Turns the outcome into an exit code for inChild: 0 for an open that succeeds, 1 for a
    // sharing violation, 2 for any other error.
    auto tryOpen = [this]() {
        HANDLE h = open(u"\\data.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) return 0;
        return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 2;
    };
    // The first child is forked while held is open and must be refused. The second is forked after
    // the close and must get in, so the refusal may not outlive the handle.
    EXPECT_EQ(inChild(tryOpen), 1);
    CloseHandle(held);
    EXPECT_EQ(inChild(tryOpen), 0);
    // And the other way round: the child holds it while the parent tries.
    int toParent[2], toChild[2];
    // The pipes fix the order of events: the child opens and reports on toParent, the parent tries
    // its own open, then a byte on toChild lets the child go. They have to exist before the fork
    // for both processes to share them.
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Stays open until the process ends, since the last open below checks that the exit alone
        // releases the file. The child's blocking read on toChild keeps the hold in place
        // meanwhile.
        HANDLE h = open(u"\\data.dat", GENERIC_READ, 0, OPEN_EXISTING);
        char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its open; otherwise the parent could get to the file first
    // and the refusal below would not be tested.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(open(u"\\data.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    (void)!write(toChild[1], &c, 1);
    int status = 0;
    // Waits for the child to be gone, because the reopen below can succeed only after that exit.
    waitpid(pid, &status, 0);
    HANDLE h = open(u"\\data.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the child's exit released the file";
    CloseHandle(h);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// Two handles on one file: each has its own pointer, moved only by its own reads, writes and seeks, and
// every read sees what either handle wrote.
TEST_F(Files, EachHandleKeepsItsOwnPointer) {
    HANDLE a = open(u"\\My Documents\\two.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    CREATE_ALWAYS);
    HANDLE b = open(u"\\My Documents\\two.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    enum Op { Write, Read, Seek, SeekEnd, Truncate };
    struct Step {
        char handle;
        Op op;
        std::string data;     // written, or expected from a read
        LONG move;            // seek distance, or bytes to read
        DWORD pointerAfter;   // the handle's pointer afterwards
    };
    // One script on one file, so rows cannot be reordered. Two writes make "abcdef" and b turns it
    // into "abcdXY". From 6, b seeks 4 on to 10 and writes Z, which gives 11 bytes with zeros at 6
    // to 9. Cutting at 2 leaves "ab", and the last Truncate at 5 extends that with three zeros.
    const Step steps[] = {
        {'a', Write, "abc", 0, 3},
        {'a', Write, "def", 0, 6},                     // a second write follows the first
        {'b', Read, "abcd", 4, 4},                     // b starts at 0 and sees a's bytes
        {'a', Seek, "", 0, 6},                         // b's read left a where it was
        {'b', Write, "XY", 0, 6},                      // over "ef"
        {'a', Seek, "", -2, 4},
        {'a', Read, "XY", 8, 6},                       // short read at the end stops at the end
        {'a', Read, "", 8, 6},
        {'b', Seek, "", 4, 10},                        // past the end
        {'b', Write, "Z", 0, 11},                      // the gap reads as zeros
        {'a', SeekEnd, "", 0, 11},                     // the end b made
        {'a', Seek, "", -5, 6},
        {'a', Read, std::string(4, '\0') + "Z", 9, 11},
        {'b', Seek, "", -9, 2},
        {'b', Truncate, "", 0, 2},                     // the end at the pointer, the pointer kept
        {'a', Seek, "", 0, 11},                        // a's pointer now lies past the end
        {'a', Read, "", 4, 11},
        {'b', SeekEnd, "", 3, 5},
        {'b', Truncate, "", 0, 5},                     // growing by SetEndOfFile fills with zeros
        {'a', SeekEnd, "", -5, 0},
        {'a', Read, std::string("ab") + std::string(3, '\0'), 9, 5},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        HANDLE h = s.handle == 'a' ? a : b;
        DWORD done = 0;
        switch (s.op) {
        case Write:
            // A step that failed would leave content and pointers different from what later rows
            // assume, so the test stops here instead of reporting a chain of false errors.
            ASSERT_TRUE(WriteFile(h, s.data.data(), static_cast<DWORD>(s.data.size()), &done, nullptr));
            EXPECT_EQ(done, s.data.size());
            break;
        case Read: {
            // The '?' filling keeps bytes that the read did not store from passing as the zeros
            // expected out of a gap. Cutting to done makes a wrong count show up as a wrong
            // string.
            std::string got(static_cast<size_t>(s.move), '?');
            ASSERT_TRUE(ReadFile(h, got.data(), static_cast<DWORD>(s.move), &done, nullptr));
            got.resize(done);
            EXPECT_EQ(got, s.data);
            break;
        }
        // With a null high part the distance is a signed 32-bit value, so -2 from 6 gives 4. The
        // call returns the new position, which may lie past the end of the file.
        case Seek: EXPECT_EQ(SetFilePointer(h, s.move, nullptr, FILE_CURRENT), s.pointerAfter); break;
        case SeekEnd: EXPECT_EQ(SetFilePointer(h, s.move, nullptr, FILE_END), s.pointerAfter); break;
        case Truncate: ASSERT_TRUE(SetEndOfFile(h)); break;
        }
        // A move of 0 from the current position reads the pointer without changing it. For
        // Truncate steps this is the check that SetEndOfFile leaves the pointer where it was.
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), s.pointerAfter);
    }
    // Asked through a although b set the size, so the size belongs to the file while the pointers
    // belong to the handles.
    EXPECT_EQ(GetFileSize(a, nullptr), 5u);
    // A refused write moves nothing.
    HANDLE reader = open(u"\\My Documents\\two.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    // Moves off 0 first, so that a pointer reset by the refused write would be noticed as well as
    // one moved forward.
    EXPECT_EQ(SetFilePointer(reader, 1, nullptr, FILE_BEGIN), 1u);
    EXPECT_FALSE(WriteFile(reader, "q", 1, &done, nullptr));
    EXPECT_EQ(SetFilePointer(reader, 0, nullptr, FILE_CURRENT), 1u);
    for (HANDLE h : {a, b, reader}) CloseHandle(h);
    EXPECT_EQ(hostRead(fsDir() / "My Documents" / "two.dat"), std::string("ab") + std::string(3, '\0'));
}

TEST_F(Files, ReadAndWriteCountTheBytesDone) {
    HANDLE h = open(u"\\My Documents\\rw.dat", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starts at a value the write cannot produce, so the count below has to come from the call.
    DWORD done = 99;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // From offset 6 four of the ten bytes are left. The first request for 10 therefore yields 4,
    // and the next yields 0 and still returns true: the end of the file is told by the count, not
    // by a failure.
    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buf[16] = {};
    EXPECT_TRUE(ReadFile(h, buf, 10, &done, nullptr)) << "a short read at the end still succeeds";
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_TRUE(ReadFile(h, buf, 10, &done, nullptr));
    EXPECT_EQ(done, 0u);

    // With ten bytes, -3 from the end is 7 and -2 from there is 5. A further -6 would land on -1,
    // which is refused.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u) << "a failed seek leaves the position";
    // Cuts at 5, the position the refused seek left in place. The size check and the final "01234"
    // both rest on it.
    ASSERT_TRUE(SetEndOfFile(h));
    // Preset to 7 to show that GetFileSize stores the high part even when it is zero.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 0u);

    // Past 4 GiB the high part carries the rest.
    LONG moveHigh = 1;
    // High part 1 and low part 16 together mean 4 GiB + 16. Moving there does not extend the file,
    // as the five bytes found after the close confirm.
    EXPECT_EQ(SetFilePointer(h, 16, &moveHigh, FILE_BEGIN), 16u);
    EXPECT_EQ(moveHigh, 1);
    // The high part is input as well as output. Left at 1 it would ask for another 4 GiB; at 0 the
    // call moves nothing and hands back the high part of the position.
    moveHigh = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &moveHigh, FILE_CURRENT), 16u);
    EXPECT_EQ(moveHigh, 1);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(hostRead(fsDir() / "My Documents" / "rw.dat"), "01234");

    // A closed handle is gone.
    EXPECT_FALSE(ReadFile(h, buf, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Closing twice must fail cleanly, just like reading through the closed handle.
    EXPECT_FALSE(CloseHandle(h));
}

TEST_F(Files, AccessIsEnforcedPerHandle) {
    hostWrite(fsDir() / "ro.dat", "abc");
    HANDLE reader = open(u"\\ro.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    DWORD done = 5;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    // The refused write stores 0 over the 5 set before, so a caller that looks only at the count
    // sees that nothing was written.
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(reader));
    // Both handles are open on the same file at this point, one only for reading and one only for
    // writing, so the rights cannot be kept per file.
    HANDLE writer = open(u"\\ro.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char c;
    EXPECT_FALSE(ReadFile(writer, &c, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
    CloseHandle(writer);
    EXPECT_EQ(hostRead(fsDir() / "ro.dat"), "abc");
}

TEST_F(Files, AFailedWriteReportsWhatWasWritten) {
    // The host's file size limit stands in for a full disk.
    int code = inChild([this]() {
        // Going over the limit raises SIGXFSZ, which by default would kill the process before
        // WriteFile could return. When it is ignored, the host write comes back short at the limit
        // and the next one fails with an error.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        // Lowers the hard limit too, which an ordinary process cannot raise again. In a child the
        // limit ends with the process and does not touch later tests.
        setrlimit(RLIMIT_FSIZE, &limit);
        HANDLE h = open(u"\\big.dat", GENERIC_WRITE, 0, CREATE_ALWAYS);
        // Every failing step has its own code, so the number the parent prints tells which one it
        // was: 10 the open, 11 an unexpected success, 12 the count, 13 the error.
        if (h == INVALID_HANDLE_VALUE) return 10;
        std::string data(300, 'z');
        DWORD done = 0;
        BOOL ok = WriteFile(h, data.data(), 300, &done, nullptr);
        if (ok) return 11;
        if (done != 100) return 12;
        if (GetLastError() != ERROR_DISK_FULL) return 13;
        return 0;
    });
    EXPECT_EQ(code, 0);
    // The 100 bytes that fitted stay in the file, in agreement with the count the child saw.
    EXPECT_EQ(hostRead(fsDir() / "big.dat").size(), 100u);
}

TEST_F(Files, FindListsMatchingEntriesWithTheirDetails) {
    hostWrite(fsDir() / "My Documents" / "a.wav", "12345");
    hostWrite(fsDir() / "My Documents" / "B.WAV", "1");
    hostWrite(fsDir() / "My Documents" / "c.txt", "");
    hostWrite(fsDir() / "My Documents" / "noext", "");
    // A folder with a .wav name shows that patterns go by name alone and list folders next to
    // files.
    fs::create_directory(fsDir() / "My Documents" / "Sub.wav");
    // Names are compared as a set, which leaves the listing order open. The pattern *.* also takes
    // noext, which has no dot, while ?.* wants one character before a dot and so drops noext and
    // Sub.wav. The pattern *t goes by the last letter, across the dot.
    const struct {
        const char16_t* pattern;
        std::set<std::u16string> names;
    } cases[] = {
        {u"\\My Documents\\*.wav", {u"a.wav", u"B.WAV", u"Sub.wav"}},
        {u"\\my documents\\*.WAV", {u"a.wav", u"B.WAV", u"Sub.wav"}},
        {u"\\My Documents\\*", {u"a.wav", u"B.WAV", u"c.txt", u"noext", u"Sub.wav"}},
        {u"\\My Documents\\*.*", {u"a.wav", u"B.WAV", u"c.txt", u"noext", u"Sub.wav"}},
        {u"\\My Documents\\?.*", {u"a.wav", u"B.WAV", u"c.txt"}},
        {u"\\My Documents\\b.wav", {u"B.WAV"}},
        {u"\\My Documents\\*t", {u"c.txt", u"noext"}},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(c.pattern, &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        std::set<std::u16string> seen;
        // FindFirstFileW has already filled data with the first entry, so the body has to run
        // before the first FindNextFileW.
        do {
            std::u16string name(data.cFileName);
            // insert tells whether the name was new. An entry listed twice fails here, where the
            // comparison of sets below would hide it.
            EXPECT_TRUE(seen.insert(name).second);
            if (name == u"a.wav") {
                EXPECT_EQ(data.nFileSizeLow, 5u);
                EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
                SYSTEMTIME written, now;
                ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &written));
                GetLocalTime(&now);
                EXPECT_EQ(written.wYear, now.wYear);
                EXPECT_EQ(written.wDay, now.wDay);
            }
            if (name == u"Sub.wav") {
                EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            }
        } while (FindNextFileW(find, &data));
        // FindNextFileW returns false both at the end and on a failure, and the last error tells
        // them apart. It is read before FindClose, which could change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        EXPECT_EQ(seen, c.names);
    }
    WIN32_FIND_DATAW data;
    // An existing folder without a match and a folder that does not exist give different errors.
    EXPECT_EQ(FindFirstFileW(u"\\My Documents\\*.mp3", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(u"\\Nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The root lists the standard folders and never "." or "..".
    HANDLE find = FindFirstFileW(u"\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::set<std::u16string> root;
    do root.insert(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    // The comparison is exact, so a stray entry in a fresh device root fails the test as much as a
    // missing folder does.
    EXPECT_EQ(root, (std::set<std::u16string>{u"My Documents", u"Program Files", u"Temp", u"Windows"}));
}

TEST_F(Files, ManagingFilesAndFolders) {
    EXPECT_TRUE(CreateDirectoryW(u"\\Program Files\\Zorpa", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"\\program files\\ZORPA", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // \No does not exist, and parent folders are not created along the way.
    EXPECT_FALSE(CreateDirectoryW(u"\\No\\Such", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Compared whole and not by bit, so a folder must carry the directory attribute and no other.
    EXPECT_EQ(GetFileAttributesW(u"\\PROGRAM FILES\\zorpa"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(u"\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    hostWrite(fsDir() / "Program Files" / "Zorpa" / "zorpa.wav", "RIFF");
    // The last argument settles what happens to an existing target. TRUE refuses it, and since
    // case is ignored COPY.wav meets copy.wav; FALSE replaces it.
    EXPECT_TRUE(CopyFileW(u"\\Program Files\\Zorpa\\zorpa.wav", u"\\My Documents\\copy.wav", TRUE));
    EXPECT_FALSE(CopyFileW(u"\\Program Files\\Zorpa\\zorpa.wav", u"\\My Documents\\COPY.wav", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Longer than the four bytes about to be copied, so a copy that did not cut the old file would
    // leave a tail after "RIFF".
    hostWrite(fsDir() / "My Documents" / "copy.wav", "longer old content");
    EXPECT_TRUE(CopyFileW(u"\\Program Files\\Zorpa\\zorpa.wav", u"\\My Documents\\COPY.wav", FALSE));
    EXPECT_EQ(hostRead(fsDir() / "My Documents" / "copy.wav"), "RIFF");

    // A move has no way to replace: an existing target is refused and the source stays, which the
    // next move depends on.
    EXPECT_FALSE(MoveFileW(u"\\My Documents\\copy.wav", u"\\Program Files\\Zorpa\\zorpa.wav"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileW(u"\\My Documents\\copy.wav", u"\\Temp\\moved.wav"));
    // Source and target are the same file once case is ignored, so the check for an existing
    // target must let this one through.
    EXPECT_TRUE(MoveFileW(u"\\temp\\MOVED.WAV", u"\\Temp\\Moved.Wav")) << "renaming to another case";
    EXPECT_TRUE(fs::exists(fsDir() / "Temp" / "Moved.Wav"));
    EXPECT_FALSE(fs::exists(fsDir() / "Temp" / "moved.wav"));
    // The target lies inside the folder being moved, which cannot work.
    EXPECT_FALSE(MoveFileW(u"\\Program Files", u"\\Program Files\\Zorpa\\inner"));

    // The folder still holds zorpa.wav. The delete further down, spelled in another case, empties
    // it, and only then does RemoveDirectoryW succeed.
    EXPECT_FALSE(RemoveDirectoryW(u"\\Program Files\\Zorpa"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // Files and folders have separate calls: DeleteFileW refuses a folder, and RemoveDirectoryW
    // below refuses a file.
    EXPECT_FALSE(DeleteFileW(u"\\Program Files\\Zorpa"));
    EXPECT_TRUE(DeleteFileW(u"\\program files\\zorpa\\ZORPA.WAV"));
    EXPECT_FALSE(DeleteFileW(u"\\Program Files\\Zorpa\\zorpa.wav"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(RemoveDirectoryW(u"\\Temp\\Moved.wav"));
    EXPECT_TRUE(RemoveDirectoryW(u"\\Program Files\\Zorpa"));
    EXPECT_FALSE(RemoveDirectoryW(u"\\"));
    EXPECT_EQ(GetFileAttributesW(u"\\Program Files\\Zorpa"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace

namespace {

// A device whose object store holds 10,000 bytes.
class SmallStorage : public ce::testing::DeviceFixture {
protected:
    static constexpr uint64_t kSize = 10'000;
    // The last field is the storage size, which GetDiskFreeSpaceExW must then report as the total.
    ce::Profile profile() const override { return {240, 320, 3, kSize}; }
    // Checks on each call that the total is the whole store and that both free counts agree, so a
    // test gets these checks along with the number.
    static uint64_t freeBytes() {
        ULARGE_INTEGER free{}, total{}, totalFree{};
        EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\", &free, &total, &totalFree));
        EXPECT_EQ(total.QuadPart, kSize);
        EXPECT_EQ(free.QuadPart, totalFree.QuadPart);
        return free.QuadPart;
    }
    // Uses the overload that reports through ec instead of throwing, and gives 0 for a file that
    // is missing.
    uint64_t hostSize(const char* name) const {
        std::error_code ec;
        auto n = fs::file_size(fsDir() / name, ec);
        return ec ? 0 : n;
    }
};

TEST_F(SmallStorage, GrowthPastTheSizeFailsWholeWhileRewritesAndShrinkingWork) {
    HANDLE a = CreateFileW(u"\\a.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    HANDLE b = CreateFileW(u"\\b.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // WriteFile reads s.bytes bytes from here, so it must be at least as long as the largest write
    // in the table, 6000.
    const std::string data(8000, 'x');
    enum Op { Write, Truncate };
    struct Step {
        const char* what;
        HANDLE file;
        Op op;
        LONG at;         // file position before the step
        DWORD bytes;     // written
        bool ok;
        uint64_t aSize, bSize;
    };
    // Rows build on each other. At 6000 bytes, 4001 more would make 10,001 and are refused whole.
    // Writing 2000 at 5000 ends at 7000 and costs just 1000. That leaves 3000 for b, so 3001 fails
    // and 3000 fits. Once a is cut to 2000, 5000 are free again and b takes them all, reaching
    // 8000.
    const Step steps[] = {
        {"a first write", a, Write, 0, 6000, true, 6000, 0},
        {"growing a past the size writes nothing", a, Write, 6000, 4001, false, 6000, 0},
        {"a rewrite in place needs no room", a, Write, 0, 6000, true, 6000, 0},
        {"a write straddling the end counts only its growth", a, Write, 5000, 2000, true, 7000, 0},
        {"another file shares the same storage", b, Write, 0, 3001, false, 7000, 0},
        {"up to the last byte", b, Write, 0, 3000, true, 7000, 3000},
        {"not one byte more", b, Write, 3000, 1, false, 7000, 3000},
        {"a hole past the end grows the file too", b, Write, 3500, 1, false, 7000, 3000},
        {"extending by SetEndOfFile", a, Truncate, 7001, 0, false, 7000, 3000},
        {"cutting a file frees its bytes", a, Truncate, 2000, 0, true, 2000, 3000},
        {"which the other file may take", b, Write, 3000, 5000, true, 2000, 8000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // For Truncate this position is the new size. Moving past the end takes no room by itself,
        // so the seek succeeds even on a full store and the refusal comes with the write or
        // SetEndOfFile.
        ASSERT_EQ(SetFilePointer(s.file, s.at, nullptr, FILE_BEGIN), static_cast<DWORD>(s.at));
        SetLastError(0);
        DWORD done = 77;
        BOOL ok = s.op == Write ? WriteFile(s.file, data.data(), s.bytes, &done, nullptr) : SetEndOfFile(s.file);
        EXPECT_EQ(ok != 0, s.ok);
        if (!s.ok) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        }
        if (s.op == Write) {
            // A write that does not fit is refused as a whole, so the count drops from 77 to 0.
            // This differs from the host limit in AFailedWriteReportsWhatWasWritten, where a part
            // is written and counted.
            EXPECT_EQ(done, s.ok ? s.bytes : 0u);
        }
        // Checked after refused steps too, which must leave both sizes and the free space as they
        // were.
        EXPECT_EQ(hostSize("a.dat"), s.aSize);
        EXPECT_EQ(hostSize("b.dat"), s.bSize);
        EXPECT_EQ(freeBytes(), kSize - s.aSize - s.bSize);
    }
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(SmallStorage, CopyNeedsRoomForTheWholeCopyAndDeletingMakesRoom) {
    HANDLE a = CreateFileW(u"\\a.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const std::string data(6000, 'y');
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(a, data.data(), 6000, &done, nullptr));
    CloseHandle(a);
    // 6000 of the 10,000 bytes are taken, so 4000 are left for a copy that needs 6000. No partial
    // copy may stay behind.
    EXPECT_FALSE(CopyFileW(u"\\a.dat", u"\\copy.dat", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_FALSE(fs::exists(fsDir() / "copy.dat"));
    // Files anywhere on the device count.
    HANDLE doc = CreateFileW(u"\\My Documents\\n.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Creating n.txt took no room because it is empty. 4001 is one byte more than a.dat leaves.
    EXPECT_FALSE(WriteFile(doc, data.data(), 4001, &done, nullptr));
    CloseHandle(doc);
    ASSERT_TRUE(DeleteFileW(u"\\a.dat"));
    // n.txt is still there but empty after its refused write, so removing a.dat frees the whole
    // store.
    EXPECT_EQ(freeBytes(), kSize);
}

TEST_F(Files, WithoutAStorageSizeTheHostDiskIsReported) {
    ULARGE_INTEGER free{}, total{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &free, &total, nullptr));
    EXPECT_GT(total.QuadPart, 0u);
    // The host's numbers differ from machine to machine, so only their relation can be checked.
    EXPECT_LE(free.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\no such folder", &free, nullptr, nullptr));
}

// The read-only attribute holds for every caller, root included, as it does on the device.
TEST_F(Files, AReadOnlyFileRefusesWritesUntilTheAttributeIsCleared) {
    hostWrite(fsDir() / "ro.dat", "kept");
    ASSERT_TRUE(SetFileAttributesW(u"\\ro.dat", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesW(u"\\ro.dat") & FILE_ATTRIBUTE_READONLY);
    WIN32_FIND_DATAW found{};
    // The find data has to show the attribute as well, not just GetFileAttributesW.
    HANDLE find = FindFirstFileW(u"\\ro.dat", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(found.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    FindClose(find);
    struct Case {
        const char* what;
        DWORD access, disposition;
        bool opens;
    };
    // The "replacing" row asks for read access alone and is still refused, because CREATE_ALWAYS
    // would empty the file.
    const Case cases[] = {
        {"reading", GENERIC_READ, OPEN_EXISTING, true},
        {"writing", GENERIC_WRITE, OPEN_EXISTING, false},
        {"reading and writing", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, false},
        {"replacing", GENERIC_READ, CREATE_ALWAYS, false},
        {"open always for writing", GENERIC_WRITE, OPEN_ALWAYS, false},
        {"truncating", GENERIC_WRITE, TRUNCATE_EXISTING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE h = open(u"\\ro.dat", c.access, FILE_SHARE_READ, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        else EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(DeleteFileW(u"\\ro.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    hostWrite(fsDir() / "other.dat", "other");
    // FALSE allows replacing an existing target, so it is the attribute that keeps ro.dat from
    // being overwritten.
    EXPECT_FALSE(CopyFileW(u"\\other.dat", u"\\ro.dat", FALSE));
    EXPECT_EQ(hostRead(fsDir() / "ro.dat"), "kept");
    // A rename is allowed and the attribute goes with the file.
    ASSERT_TRUE(MoveFileW(u"\\ro.dat", u"\\moved.dat"));
    EXPECT_TRUE(GetFileAttributesW(u"\\moved.dat") & FILE_ATTRIBUTE_READONLY);
    // FILE_ATTRIBUTE_NORMAL takes the read-only bit away, after which opening for writing and
    // deleting work again.
    ASSERT_TRUE(SetFileAttributesW(u"\\moved.dat", FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributesW(u"\\moved.dat") & FILE_ATTRIBUTE_READONLY);
    HANDLE h = open(u"\\moved.dat", GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "new!", 4, &done, nullptr));
    CloseHandle(h);
    EXPECT_EQ(hostRead(fsDir() / "moved.dat"), "new!");
    EXPECT_TRUE(DeleteFileW(u"\\moved.dat"));
    // The file was deleted just above, so there is nothing left to carry the attribute.
    EXPECT_FALSE(SetFileAttributesW(u"\\moved.dat", FILE_ATTRIBUTE_READONLY));
}

}  // namespace
