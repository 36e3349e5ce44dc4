// The record of the desktop session: what it accepts, how it is kept, and when its display counts.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "host/speaker.h"
#include "system/desktop_session.h"
#include "system/process.h"

namespace fs = std::filesystem;
using namespace ce;

namespace {

// A listening socket for as long as it lives.
class Listening {
public:
    // The socket file appears on disk at bind and stays there after the descriptor is closed, so a
    // test that wants the path gone has to remove it itself. A bind to a path that already exists
    // fails and leaves ok() false.
    explicit Listening(const std::string& unixPath) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The address was zeroed above and at most sizeof - 1 bytes are copied, so the path stays
        // NUL-terminated. A longer path would be cut off, which is why the tests keep theirs
        // short, under /tmp.
        std::strncpy(a.sun_path, unixPath.c_str(), sizeof a.sun_path - 1);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    }
    // TCP on 127.0.0.1 at the first free port from 6000 + `first`; number() is the X display number.
    explicit Listening(int first) {
        // Tries up to 50 display numbers. With `first` 40 and port 6040 taken, the next round
        // tries 6041; if all fail, ok() stays false and the caller's ASSERT stops the test.
        for (number_ = first; number_ < first + 50 && !ok_; ++number_) {
            // The socket of the failed round is closed first, or its descriptor would be lost when
            // fd_ is overwritten.
            if (fd_ >= 0) ::close(fd_);
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(6000 + number_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
        }
        // The loop increments once more before it sees ok_, so a success at 40 leaves 41 here;
        // this brings the number back to the one that was bound.
        --number_;
    }
    // Closing the descriptor ends the listening, so tests use a block scope to make a display go
    // silent at a known point.
    ~Listening() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return ok_; }
    int number() const { return number_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    int number_ = 0;
};

// Gives each test a device root in a temporary folder of its own, so records written by one test
// are not seen by another. The same folder doubles as the runtime folder in which the tests place
// their Wayland sockets.
class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/ce-session-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        root_ = std::make_unique<DeviceRoot>(dir_);
        std::string error;
        ASSERT_TRUE(root_->create(error)) << error;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    std::unique_ptr<DeviceRoot> root_;
};

TEST(SessionValues, OnlyTheSessionNamesWithSaneValuesAreAccepted) {
    const struct {
        const char* name;
        // A std::string and not a C string, so that the case with a NUL inside reaches the check
        // at its full length of 3.
        std::string value;
        bool ok;
    } cases[] = {
        {"DISPLAY", ":0", true},
        {"DISPLAY", ":1.0", true},
        {"DISPLAY", "localhost:10.0", true},
        {"DISPLAY", "unix:3", true},
        {"DISPLAY", "[::1]:2", true},
        {"DISPLAY", "0", false},
        {"DISPLAY", ":x", false},
        {"DISPLAY", ":0; rm -rf ~", false},
        {"DISPLAY", "", false},
        {"WAYLAND_DISPLAY", "wayland-0", true},
        {"WAYLAND_DISPLAY", "../../tmp/evil", false},
        {"XAUTHORITY", "/run/user/1000/.mutter-Xwaylandauth", true},
        {"XAUTHORITY", "relative/path", false},
        {"XDG_RUNTIME_DIR", "/run/user/1000", true},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus,guid=0123", true},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x\nLD_PRELOAD=/tmp/x.so", false},
        {"PULSE_SERVER", "unix:/run/user/1000/pulse/native", true},
        {"PULSE_SERVER", std::string(2000, 'a'), false},
        {"PULSE_SERVER", std::string("a\0b", 3), false},
        {"LD_PRELOAD", "/tmp/x.so", false},
        {"PATH", "/usr/bin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(session::acceptable(c.name, c.value), c.ok) << c.name << "=" << c.value;
}

// Walks one text through the rules of parse: the second DISPLAY loses to the first, an unknown
// name and lines without a usable name are skipped, and a bad value drops just its own line
// without failing the rest.
TEST(SessionValues, ParsingKeepsTheFirstSaneLineOfEachSessionName) {
    const auto vars = session::parse("DISPLAY=:3\n"
                                     "LD_PRELOAD=/tmp/evil.so\n"
                                     "DISPLAY=:4\n"
                                     "garbage line\n"
                                     "XAUTHORITY=not/absolute\n"
                                     "XDG_RUNTIME_DIR=/run/user/7\r\n"
                                     "PULSE_SERVER=unix:/p\n"
                                     "=x\n");
    // XDG_RUNTIME_DIR is missing here because its line ends in \r\n: the carriage return stays
    // part of the value and makes it unacceptable. XAUTHORITY is missing because its path is
    // relative.
    const session::Variables expected{{"DISPLAY", ":3"}, {"PULSE_SERVER", "unix:/p"}};
    EXPECT_EQ(vars, expected);
    // systemctl's quoting of unusual values is not understood, so such values are not passed on.
    EXPECT_EQ(session::parseManagerEnvironment("DISPLAY=:1\nXAUTHORITY=$'/home/a b\\n'\nHOME=/home/a\n"),
              (session::Variables{{"DISPLAY", ":1"}}));
}

// WAYLAND_DISPLAY=wayland-9 has no successor in the new session and still goes, so a program
// cannot end up with a display from one session and a bus from another. The kept entries come
// first in their old order, then the session's own.
TEST(SessionValues, AppliedReplacesEverySessionVariableAndKeepsTheRest) {
    const auto env = session::applied({"HOME=/home/a", "DISPLAY=:9", "WAYLAND_DISPLAY=wayland-9", "CEDEVICE_HOST=sdl"},
                                      {{"DISPLAY", ":1"}, {"XDG_RUNTIME_DIR", "/run/user/1"}});
    EXPECT_EQ(env, (std::vector<std::string>{"HOME=/home/a", "CEDEVICE_HOST=sdl", "DISPLAY=:1",
                                             "XDG_RUNTIME_DIR=/run/user/1"}));
}

TEST_F(DesktopSession, TheRecordIsPrivateAndOnlyAPrivateRecordOfOursIsRead) {
    std::string error;
    // A sound server alone does not make a session: without a display the record is refused, and
    // the message has to name what is lacking.
    EXPECT_FALSE(session::record(*root_, {{"PULSE_SERVER", "unix:/p"}}, error));
    EXPECT_NE(error.find("DISPLAY"), std::string::npos);
    const session::Variables vars{{"DISPLAY", ":5"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus"}};
    ASSERT_TRUE(session::record(*root_, vars, error)) << error;
    const fs::path file = root_->runDir() / "session.txt";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask strips the file type bits from st_mode, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(session::recorded(*root_), vars);

    // Readable by others: not trusted.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_FALSE(session::recorded(*root_));
    // A link to a file of someone's choosing: not followed.
    ASSERT_TRUE(session::record(*root_, vars, error));
    // Moves the real record aside and puts a link under its old name, so that reading through the
    // link would find a file that exists.
    fs::rename(file, dir_ / "elsewhere.txt");
    fs::create_symlink(dir_ / "elsewhere.txt", file);
    EXPECT_FALSE(session::recorded(*root_));

    EXPECT_TRUE(session::clear(*root_));
    // symlink_status looks at the link itself. A plain exists() would follow it, and would report
    // a dangling link as absent even if clear had left it behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_FALSE(session::recorded(*root_));
}

TEST_F(DesktopSession, ADisplayCountsOnlyWhileItTakesConnections) {
    const std::string runtime = dir_.string();
    {
        Listening wayland(runtime + "/wayland-test");
        ASSERT_TRUE(wayland.ok());
        EXPECT_TRUE(session::displayAnswers({{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtime}}));
        // An absolute path in WAYLAND_DISPLAY stands on its own and needs no XDG_RUNTIME_DIR.
        EXPECT_TRUE(session::displayAnswers({{"WAYLAND_DISPLAY", runtime + "/wayland-test"}}));
        // Without the runtime folder a relative name leads nowhere.
        EXPECT_FALSE(session::displayAnswers({{"WAYLAND_DISPLAY", "wayland-test"}}));
    }
    // The listener is closed by now but its socket file is still there; removing it tests the case
    // where the name leads to nothing.
    fs::remove(runtime + "/wayland-test");
    EXPECT_FALSE(session::displayAnswers({{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", runtime}}));

    // Kept outside the block so that the same address can be asked again once the listener is
    // gone.
    int number = 0;
    {
        Listening x(40);
        ASSERT_TRUE(x.ok());
        number = x.number();
        EXPECT_TRUE(session::displayAnswers({{"DISPLAY", "127.0.0.1:" + std::to_string(number)}}));
    }
    EXPECT_FALSE(session::displayAnswers({{"DISPLAY", "127.0.0.1:" + std::to_string(number)}}));
    EXPECT_FALSE(session::displayAnswers({{"DISPLAY", ":9999"}}));
    // With no variables there is no display to ask, which counts as not answering.
    EXPECT_FALSE(session::displayAnswers({}));
}

TEST_F(DesktopSession, AStartUsesTheRecordsDisplayWhileItAnswersAndTheRestOfTheRecordAlways) {
    const std::string runtime = dir_.string();
    const std::string bus = "unix:path=" + runtime + "/bus";
    std::string error;
    ASSERT_TRUE(session::record(
        *root_, {{"WAYLAND_DISPLAY", "wayland-t"}, {"XDG_RUNTIME_DIR", runtime}, {"DBUS_SESSION_BUS_ADDRESS", bus}}, error));
    {
        Listening wayland(runtime + "/wayland-t");
        ASSERT_TRUE(wayland.ok());
        const auto vars = session::forStart(*root_);
        ASSERT_TRUE(vars);
        // The display is expected first, in the order in which it was recorded.
        EXPECT_EQ(vars->front(), (std::pair<std::string, std::string>{"WAYLAND_DISPLAY", "wayland-t"}));
    }
    fs::remove(runtime + "/wayland-t");
    const auto later = session::forStart(*root_);
    // Gone: the user manager's session, when it has a live one, else the record without its display: the
    // alarm is still told on the session's bus and heard on its sound server.
    ASSERT_TRUE(later);
    for (const auto& [name, value] : *later) EXPECT_FALSE(name == "WAYLAND_DISPLAY" && value == "wayland-t");
    // The result depends on the machine running the test. If the user manager offers a live
    // session, its variables cannot be predicted, so the exact contents are compared only when no
    // display answers: then the runtime folder and the bus must remain, without WAYLAND_DISPLAY.
    if (!session::displayAnswers(*later)) {
        EXPECT_EQ(*later, (session::Variables{{"XDG_RUNTIME_DIR", runtime}, {"DBUS_SESSION_BUS_ADDRESS", bus}}));
    }
}

// The display variables of this process for a scope.
class ScopedDisplay {
public:
    // Both arguments must be non-null, since set() reads their first character; an empty string
    // means the variable is unset. The old values are saved before either variable is changed.
    ScopedDisplay(const char* x, const char* wayland) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
        set("DISPLAY", x);
        set("WAYLAND_DISPLAY", wayland);
    }
    // Unsets both first, because saved_ holds only the variables that existed: one that was absent
    // before must be absent again.
    ~ScopedDisplay() {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // A copy would restore the same variables a second time, possibly in the middle of another
    // scope.
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

private:
    static void set(const char* name, const char* value) {
        if (*value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(SessionDisplay, AMalformedOrSilentDisplayIsNamedAndOnlyALiveOneIsRecordable) {
    Listening live(40);
    ASSERT_TRUE(live.ok());
    const std::string liveDisplay = "127.0.0.1:" + std::to_string(live.number());
    // The number after the live one, for example 41 when the listener got 40; the test opens no
    // listener there.
    const std::string deadDisplay = "127.0.0.1:" + std::to_string(live.number() + 1);
    struct Case {
        std::string x, wayland;
        std::string problem;   // "" for none
    } cases[] = {
        {liveDisplay, "", ""},
        {"nonsense:abc", "", "DISPLAY=nonsense:abc is malformed (an X display is named like :0 or host:0.0)"},
        {deadDisplay, "", "the display DISPLAY=" + deadDisplay + " does not answer"},
        {"", "", "no desktop session here: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {deadDisplay, "/nonexistent/wayland-0",
         "the display DISPLAY=" + deadDisplay + " or WAYLAND_DISPLAY=/nonexistent/wayland-0 does not answer"},
        {liveDisplay, "/nonexistent/wayland-0", ""},
    };
    // The environment is set anew for each case and put back at the end of each round. The last
    // case pairs a live X display with a dead Wayland one and expects no complaint: one that
    // answers is enough.
    for (const auto& c : cases) {
        ScopedDisplay env(c.x.c_str(), c.wayland.c_str());
        EXPECT_EQ(session::displayProblem(), c.problem) << "DISPLAY=" << c.x << " WAYLAND_DISPLAY=" << c.wayland;
    }
}

}  // namespace

// SDL's audio thread asks the system bus (RealtimeKit) for its priority as it starts; libdbus keeps a
// buffer of that call past SDL_Quit when the output closes soon after. Nothing of the device's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The first sound opens the output on a thread of its own: looking for a sound server takes up to several
// 100 ms, and an alarm's page must not wait for it. The sound starts once the output is there.
TEST(HostSound, PlayingNeverWaitsForTheOutputToOpen) {
    char tmpl[] = "/tmp/ce-speaker-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const fs::path out = dir / "speaker.raw";
    const std::string saved = std::getenv("CEDEVICE_AUDIO") ? std::getenv("CEDEVICE_AUDIO") : "";
    ::unsetenv("CEDEVICE_AUDIO");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    // play() is held up by this gate if it waits for the output. The future is shared because the
    // lambda keeps a copy of it, and a plain future cannot be copied.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    {
        host::Speaker speaker(true, [opened] { opened.wait(); });   // an output that takes its time
        auto clip = std::make_shared<host::AudioClip>();
        clip->rate = 22050;
        // One second of a square wave: 22050 samples at 22050 per second, 50 high and 50 low, so
        // about 220 Hz. No sample is zero, which sets the sound apart from silence in the output
        // file.
        for (int i = 0; i < 22050; ++i) clip->samples.push_back(static_cast<int16_t>(i % 100 < 50 ? 8000 : -8000));
        // Runs on another thread so that a blocking play() shows up as a timeout after 5 seconds
        // instead of hanging the test.
        auto played = std::async(std::launch::async, [&] { speaker.play(clip, true); });
        const bool returned = played.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // EXPECT and not ASSERT: leaving here would destroy `played` with the gate still shut, and
        // the destructor of a std::async future waits for its task.
        EXPECT_TRUE(returned) << "play() waited for the output";
        EXPECT_TRUE(speaker.playing()) << "the sound counts as playing before the output is there";
        // Must come before played.wait(), or a play() that waits for the output would never
        // return.
        gate.set_value();
        played.wait();
        EXPECT_TRUE(speaker.playing());
        std::optional<std::string> heard;
        // Polls for up to 2 seconds (200 times 10 ms) and stops at the first non-zero byte. Zero
        // bytes are silence, so a file that merely exists or holds only zeros does not count.
        for (int i = 0; i < 200 && !(heard && heard->find_first_not_of('\0') != std::string::npos); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            heard = readWholeFile(out);
        }
        EXPECT_TRUE(heard && heard->find_first_not_of('\0') != std::string::npos) << "nothing reached the output";
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::setenv("CEDEVICE_AUDIO", saved.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Where a program's sound goes: SDL's disk driver stands in for the speaker and keeps what it was given.
TEST(HostSound, AProgramHeadlessForWantOfADisplayStillPlaysOnTheSpeaker) {
    const struct {
        const char* hostKind;   // "" lets the device choose, as a program started by the service does
        const char* audio;      // CEDEVICE_AUDIO, or null
        bool heard;
    } cases[] = {
        {"", nullptr, true},
        {"", "none", false},          // the silent sink of the tests
        {"headless", nullptr, false}, // headless on purpose (scripts, benchmarks)
    };
    const std::string saved = std::getenv("CEDEVICE_AUDIO") ? std::getenv("CEDEVICE_AUDIO") : "";
    // Each round sets the environment before Process::init and ends with Process::shutdown, so
    // each case starts its own process state with its own output file.
    for (const auto& c : cases) {
        char tmpl[] = "/tmp/ce-speaker-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        const fs::path dir = tmpl;
        const fs::path out = dir / "speaker.raw";
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        if (c.audio) ::setenv("CEDEVICE_AUDIO", c.audio, 1);
        else ::unsetenv("CEDEVICE_AUDIO");
        std::string error;
        ASSERT_TRUE(Process::init(dir / "device", c.hostKind, error)) << error;
        auto clip = std::make_shared<host::AudioClip>();
        clip->rate = 22050;
        for (int i = 0; i < 22050; ++i) clip->samples.push_back(static_cast<int16_t>(i % 100 < 50 ? 8000 : -8000));
        Process::get().host().play(clip, true);
        // Holds in all three cases, including those where nothing is heard: the host reports the
        // clip as playing whether or not it reaches an output.
        EXPECT_TRUE(Process::get().host().playing());
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Process::get().host().play(nullptr, false);
        Process::shutdown();
        std::string heard;
        // A missing file leaves `heard` empty, which counts as not heard, just like a file of
        // zeros.
        if (auto bytes = readWholeFile(out)) heard = *bytes;
        EXPECT_EQ(heard.find_first_not_of('\0') != std::string::npos, c.heard)
            << "host " << c.hostKind << ", CEDEVICE_AUDIO " << (c.audio ? c.audio : "unset") << ": " << heard.size()
            << " bytes";
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::setenv("CEDEVICE_AUDIO", saved.c_str(), 1);
}

}  // namespace
