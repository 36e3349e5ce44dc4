// Hostile peers on both sides of a program socket: clients that connect and say nothing or half a line,
// a user who is not the device's, and "programs" whose answers are garbage.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>

#include "boundary.h"
#include "common/socket_line.h"
#include "kernel/kernel.h"
#include "startup/startup.h"
#include "system/process.h"
#include "windows.h"

namespace boundary {
namespace {

// The peer: answers every request but "wait-idle" with the reply it was given, then hangs up.
int runPeer(const std::string& reply) {
    // `startPeer` passes an environment holding nothing but this variable; without it there is no
    // device to listen in.
    const char* rootEnv = std::getenv("CEDEVICE_ROOT");
    if (!rootEnv) return 2;
    // The path is built from the peer's own process id, so it matches the `socketOf(pid)` that the
    // parent waits for.
    const fs::path path = ce::DeviceRoot(rootEnv).programSocket(::getpid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 16) != 0) return 2;
    for (;;) {
        int c = ::accept(listener, nullptr, nullptr);
        // A failed accept is simply retried; once it listens, the peer has no way out of the loop
        // and ends only when a test kills it.
        if (c < 0) continue;
        std::string line;
        // The result is ignored on purpose: a client whose request cannot be read still gets the
        // reply.
        ce::ipc::readLine(c, line, 2000);
        // Idle requests get a proper answer, so a caller that first waits for idleness goes on to
        // meet the garbage. An empty reply writes nothing, and the client sees just a closed
        // connection.
        if (line == "wait-idle") {
            (void)!::write(c, "idle\n", 5);
        } else if (!reply.empty()) {
            (void)!::write(c, reply.data(), reply.size());
        }
        ::close(c);
    }
}

TEST_F(Boundary, ClientsThatSayNothingOrHalfALineHoldUpNobody) {
    const pid_t demo = startDemo();
    ASSERT_GT(demo, 0);
    struct Case {
        const char* name;
        int clients;
        const char* sends;
    };
    // The cases share one demo, so each also shows that it survived the clients of the case
    // before. The half lines carry no newline and so are never complete requests.
    for (Case c : {Case{"silent", 1, ""}, Case{"half a line", 1, "wait-id"}, Case{"a crowd of silent ones", 100, ""},
                   Case{"half lines", 100, "input down 1"}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> held;
        for (int i = 0; i < c.clients; ++i) {
            int fd = connectRaw(socketOf(demo));
            ASSERT_GE(fd, 0);
            if (*c.sends) {
                ASSERT_EQ(::write(fd, c.sends, std::strlen(c.sends)), static_cast<ssize_t>(std::strlen(c.sends)));
            }
            held.push_back(fd);
        }
        // Before, each such client held the program up to 2 s: a second was not enough for one answer.
        std::string reply;
        // The request is made while all the held connections are still open; closing them earlier
        // would take away the load being tested.
        EXPECT_TRUE(ce::ipc::request(socketOf(demo), "ping", reply, 1000)) << "the program does not answer";
        EXPECT_EQ(reply, "ok " + std::to_string(demo));
        for (int fd : held) ::close(fd);
    }
    EXPECT_EQ(ce("wait-idle").code, 0);
}

TEST_F(Boundary, TheProgramWritesNoFileARequestNames) {
    const pid_t demo = startDemo();
    const fs::path target = root / "made-by-the-program";
    for (const char* verb : {"windows ", "screenshot "}) {
        SCOPED_TRACE(verb);
        std::string reply;
        // The path is sent along as the verb's argument. The reply must begin with "data ",
        // meaning the content comes back over the socket, and no file may appear at that path.
        ASSERT_TRUE(ce::ipc::request(socketOf(demo), verb + target.string(), reply, 10000));
        EXPECT_EQ(reply.rfind("data ", 0), 0u) << reply;
        EXPECT_FALSE(fs::exists(target));
    }
    // `cedevice` writes the file itself.
    const fs::path shot = root / "shot.png";
    ASSERT_EQ(ce("screenshot '" + shot.string() + "'").code, 0);
    std::ifstream in(shot, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison
    // skips the first of the four bytes.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_NE(ce("windows").out.find("\"class\":\"DEMO\""), std::string::npos);
}

TEST_F(Boundary, SocketsAndTheRunFolderAreTheUsersAlone) {
    ::umask(0);   // whatever the umask, as every program of the device inherits it
    // The umask matters only while the demo is being started, because a process takes its copy at
    // creation.
    const pid_t demo = startDemo();
    ::umask(022);
    struct stat st {};
    ASSERT_EQ(::stat(socketOf(demo).c_str(), &st), 0);
    // Under a umask of 0, Linux creates a bound socket file open to everyone, so 0600 shows that
    // the program narrows it itself.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root / "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Boundary, AnotherUserIsRefusedWithALogLine) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // The demo has to start before the folders are opened up, because `cedevice` refuses a device
    // with open folders.
    const pid_t demo = startDemo();
    // Opened up on purpose, so the peer check is the only thing left in the way.
    fs::permissions(root, fs::perms::all);
    fs::permissions(root / "run", fs::perms::all);
    fs::permissions(socketOf(demo), fs::perms::all);
    pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after `setuid` the child no longer has the right to change it.
        // Every path of the child ends in `_exit`, so it never reaches the fixture's TearDown,
        // which would stop the device.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fd = connectRaw(socketOf(demo));
        if (fd < 0) ::_exit(4);
        std::string line;
        // A refusal may show up as a failed write or as a failed read, so only both succeeding
        // counts as answered.
        bool answered = ce::ipc::writeLine(fd, "ping") && ce::ipc::readLine(fd, line, 5000);
        ::_exit(answered ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: no such user, 4: could not connect";
    std::ifstream log(root / "run" / "programs.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("refused a connection"), std::string::npos) << text;
    // Open folders make cedevice refuse the device: closed again, it is used as before.
    EXPECT_NE(ce("wait-idle").code, 0);
    // `replace` sets exactly 0700 on both folders. The socket keeps its open mode, yet the device
    // is accepted again.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(ce("wait-idle").code, 0);
}

TEST_F(Boundary, GarbageFromAProgramIsAnErrorForCedevice) {
    // The replies cover a missing keyword, a length too big for 64 bits, a negative one, ten bytes
    // announced but three sent, the largest 64-bit value (where adding anything would wrap to a
    // small number), no reply at all, a header without its newline, and a long run without one.
    for (const std::string& reply :
         {std::string("garbage\n"), std::string("data 99999999999999999999999\n"), std::string("data -1\n"),
          std::string("data 10\nabc"), std::string("data 18446744073709551615\n"), std::string(""),
          std::string("data 5"), std::string(70000, 'x')}) {
        SCOPED_TRACE(reply.substr(0, 40));
        // One peer per reply, killed and reaped before the next, so that no earlier peer can
        // answer the commands.
        const pid_t peer = startPeer(reply);
        for (const char* command : {"windows", "screenshot '" /* completed below */}) {
            std::string args = command;
            // The screenshot command ends in an open quote because the root is known only at run
            // time; the path and closing quote are added here.
            if (args != "windows") args += (root / "shot.png").string() + "'";
            Result r = ce(args);
            EXPECT_EQ(r.code, 1) << args << ": " << r.out;
            EXPECT_NE(r.out.find("cedevice"), std::string::npos) << r.out;
        }
        ::kill(peer, SIGKILL);
        ::waitpid(peer, nullptr, 0);
    }
}

TEST_F(Boundary, GarbageFromAProgramFindsNoWindow) {
    std::string error;
    ASSERT_TRUE(ce::Process::init(root, "headless", error)) << error;
    // The test process itself becomes a program of the device, so that `FindWindowW` can be called
    // directly and not through `cedevice`.
    ASSERT_TRUE(ce::startup::startUp(false, error)) << error;
    // Besides malformed numbers there is a well-formed zero, which is no window, and "12 13",
    // which must not be taken as 12.
    for (const char* reply : {"hwnd 123456789012345678901234567890\n", "hwnd -5\n", "hwnd abc\n", "hwnd \n",
                              "hwnd 0\n", "hwnd 12 13\n", "none\n", "\n"}) {
        SCOPED_TRACE(reply);
        const pid_t peer = startPeer(reply);
        // No demo is started in this test, so a handle other than null could only come from the
        // peer's reply.
        EXPECT_EQ(FindWindowW(u"DEMO", nullptr), nullptr);
        ::kill(peer, SIGKILL);
        ::waitpid(peer, nullptr, 0);
    }
    // Taken down in the reverse order of the start: the kernel first, then the process it was
    // started on.
    ce::kernel::shutDown();
    ce::Process::shutdown();
}

}  // namespace
}  // namespace boundary

// The same binary is both test runner and peer. The peer branch comes before the framework sees
// the arguments, and an empty reply still counts as an argument, so argc is 3 for it too.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], boundary::kPeerFlag) == 0) return boundary::runPeer(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
