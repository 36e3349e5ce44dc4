// The device on a real desktop, end to end: an X server, a session bus with a notification server, a
// window manager, and the timed-start service started without any of them in its environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/file_format.h"
#include "support/data_file.h"
#include "support/run_command.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using ce::testing::runCommand;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool inPath(const char* program) { return runCommand(std::string("command -v ") + program).code == 0; }

// A helper process (X server, bus) for the life of the object; its descriptor 3 is read for one line.
// What it prints goes to `log`, so that a test can show why a helper failed.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args, const std::string& log = "/dev/null") {
        int p[2];
        if (::pipe(p) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, p[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(p[1]);
        if (pid_ > 0) {
            pollfd f{p[0], POLLIN, 0};
            char c;
            while (::poll(&f, 1, 10000) == 1 && ::read(p[0], &c, 1) == 1 && c != '\n') line_ += c;
        }
        ::close(p[0]);
    }
    ~Helper() {
        if (pid_ <= 0 || ended_) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    const std::string& line() const { return line_; }
    // False once it has ended (and then it is reaped).
    bool running() {
        if (pid_ > 0 && !ended_ && ::waitpid(pid_, nullptr, WNOHANG) != 0) ended_ = true;
        return pid_ > 0 && !ended_;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string line_;
};

// A notification server on the bus: records what it is asked and answers actions as a person would.
class NotificationServer {
public:
    struct Call {
        std::string member, summary, body;
        uint32_t id = 0, replaces = 0;
        std::vector<std::string> actions;
    };

    explicit NotificationServer(const std::string& address) {
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
            return;
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("CloseNotification", "u", "", close, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        if (sd_bus_add_object_vtable(bus_, nullptr, kPath, kInterface, table, this) < 0) return;
        if (sd_bus_request_name(bus_, kInterface, 0) < 0) return;
        ok_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~NotificationServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    bool ok() const { return ok_; }

    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The person chooses an action of notification `id` (it stays, as a resident one would).
    void invoke(uint32_t id, const char* key) {
        std::lock_guard lock(mutex_);
        sd_bus_emit_signal(bus_, kPath, kInterface, "ActionInvoked", "us", id, key);
        sd_bus_flush(bus_);
    }

private:
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    static int notify(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* s = static_cast<NotificationServer*>(self);
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        Call call;
        call.member = "Notify";
        char** actions = nullptr;
        int32_t timeout = 0;
        if (sd_bus_message_read(m, "susss", &app, &call.replaces, &icon, &summary, &body) < 0 ||
            sd_bus_message_read_strv(m, &actions) < 0 || sd_bus_message_skip(m, "a{sv}") < 0 ||
            sd_bus_message_read(m, "i", &timeout) < 0)
            return -EINVAL;
        call.summary = summary;
        call.body = body;
        for (char** a = actions; a && *a; ++a) {
            call.actions.push_back(*a);
            std::free(*a);
        }
        std::free(actions);
        call.id = call.replaces ? call.replaces : ++s->lastId_;
        s->calls_.push_back(call);
        return sd_bus_reply_method_return(m, "u", call.id);
    }
    static int close(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* s = static_cast<NotificationServer*>(self);
        Call call;
        call.member = "CloseNotification";
        if (sd_bus_message_read(m, "u", &call.id) < 0) return -EINVAL;
        s->calls_.push_back(call);
        return sd_bus_reply_method_return(m, "");
    }
    static int capabilities(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "as", 2, "actions", "body");
    }
    void serve() {
        while (!stop_) {
            {
                std::lock_guard lock(mutex_);
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
            }
            pollfd f{sd_bus_get_fd(bus_), POLLIN, 0};
            ::poll(&f, 1, 50);
        }
    }

    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Call> calls_;
    uint32_t lastId_ = 0;
};

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!inPath(tool)) GTEST_SKIP() << tool << " is not installed (Debian: xvfb, xdotool)";
        x_ = std::make_unique<Helper>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                                                               "-nolisten", "tcp"});
        ASSERT_FALSE(x_->line().empty()) << "Xvfb did not start";
        display_ = ":" + x_->line();
        char tmpl[] = "/tmp/ce-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        root_ = dir_ / "device";
        runtime_ = dir_ / "runtime";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        ASSERT_EQ(ce("init").code, 0);
        ASSERT_EQ(runCommand(std::string(BIN_DIR) + "/zorpa-setup --root " + root_.string() + " --no-desktop-entry").code, 0);
    }
    void TearDown() override {
        if (root_.empty()) return;
        ce("stop");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    ce::testing::CommandResult ce(const std::string& args, const std::string& env = "") {
        return runCommand(env + " " + BIN_DIR + "/cedevice --root '" + root_.string() + "' " + args);
    }
    // Nothing of a desktop session: the service as a login manager may start it.
    static std::string noSession() {
        return "env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER "
               "-u CEDEVICE_HOST XDG_RUNTIME_DIR=/nonexistent";
    }
    // The desktop session: the X display, a runtime folder, and no bus unless one is added.
    std::string onDisplay() const {
        return "env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS DISPLAY=" + display_ +
               " XDG_RUNTIME_DIR=" + runtime_.string();
    }
    // An X client on the display; in a UTF-8 locale, so the window's title (with its dash) can be read.
    ce::testing::CommandResult x(const std::string& args) {
        return runCommand("LC_ALL=C.UTF-8 DISPLAY=" + display_ + " " + args);
    }

    std::string window(const std::string& needle) {
        const std::string all = ce("windows").out;
        const size_t at = all.find(needle);
        if (at == std::string::npos) return "";
        size_t start = all.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        return all.substr(start, all.find('\n', at) - start);
    }
    void tapWindow(const std::string& needle, int dx = 0, int dy = 0, bool answered = true) {
        const std::string line = window(needle);
        int l = 0, t = 0, r = 0, b = 0;
        const size_t at = line.find("\"rect\":[");
        ASSERT_NE(at, std::string::npos) << needle;
        std::sscanf(line.c_str() + at + 8, "%d,%d,%d,%d", &l, &t, &r, &b);
        const auto tapped = ce("tap " + std::to_string(dx > 0 ? r - dx : (l + r) / 2) + " " +
                               std::to_string(dy > 0 ? t + dy : (t + b) / 2));
        if (answered) {
            ASSERT_EQ(tapped.code, 0) << needle << ": " << tapped.out;
        }
    }
    bool programRuns() { return !window("\"class\":\"ZORPA!\"").empty(); }

    // A tap at client coordinates of the main window (inside its one-pixel border).
    void tapMain(int x, int y) {
        const std::string line = window("\"class\":\"ZORPA!\"");
        int l = 0, t = 0;
        const size_t at = line.find("\"rect\":[");
        ASSERT_NE(at, std::string::npos);
        std::sscanf(line.c_str() + at + 8, "%d,%d", &l, &t);
        ASSERT_EQ(ce("tap " + std::to_string(l + 1 + x) + " " + std::to_string(t + 1 + y)).code, 0);
    }
    // The program started with `env` and its first page titled `title`, with an alarm in a minute.
    void armPage(const std::string& title, const std::string& env) {
        ASSERT_EQ(ce("run '\\Program Files\\Zorpa\\zorpa.exe'", env).code, 0);
        tapWindow("\"kind\":\"notifyicon\"");
        tapWindow("\"id\":1005");
        ASSERT_EQ(ce("type '" + title + "'").code, 0);
        tapWindow("\"class\":\"COMBOBOX\"");
        ASSERT_EQ(ce("key Down Up Enter").code, 0);   // "1 minute", the first interval
        ASSERT_NE(ce("schedule").out.find("zorpa.exe"), std::string::npos);
    }
    // The service started with no session at all, as at login before the desktop is there.
    bool startServiceWithNoSession() {
        return runCommand(noSession() + " " + BIN_DIR + "/cedevice --root '" + root_.string() + "' service >>'" +
                          (root_ / "run" / "timed.log").string() + "' 2>&1 &")
                       .code == 0 &&
               waitFor([&] { return fs::exists(root_ / "run" / "timed.sock"); });
    }

    // The same as armPage, and the program closed again.
    void armPageAndClose(const std::string& title, const std::string& env) {
        armPage(title, env);
        if (HasFatalFailure()) return;
        tapWindow("\"class\":\"ZORPA!\"", 8, 8, false);   // the close control: the program ends at once
        ASSERT_TRUE(waitFor([&] { return !programRuns(); }));
    }
    bool soundLoops() { return ce("sound").out.find("looped") != std::string::npos; }
    PageRecord firstPage() {
        return ce::testing::DataFile::read(root_ / "fs" / "Program Files" / "Zorpa" / "zorpa.dat").atPosition(0);
    }
    // What the service and the programs it started said, for a failure's message.
    std::string logs() {
        std::string out;
        for (const char* name : {"timed.log", "programs.log"}) {
            std::ifstream in(root_ / "run" / name);
            out += std::string(name) + ":\n" + std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
        }
        return out + ce("schedule").out + "windows:\n" + ce("windows").out + "programs:\n" +
               runCommand("ps -eo pid,ppid,stat,etime,args | grep -e zorpa.exe -e 'cedevice.*service' | grep -v grep").out +
               x("xwininfo -root -tree").out;
    }
    // The ids (0x...) of the windows on the display whose name has `name`, one a line (a window manager
    // puts them in frames of its own).
    std::string deviceWindowIds(const std::string& name = "Handheld device") {
        const std::string tree = x("xwininfo -root -tree").out;
        std::string ids;
        for (size_t at = tree.find(name); at != std::string::npos; at = tree.find(name, at + 1)) {
            const size_t line = tree.rfind('\n', at) + 1;
            const size_t id = tree.find("0x", line);
            if (id < at) ids += tree.substr(id, tree.find(' ', id) - id) + "\n";
        }
        return ids;
    }

    std::unique_ptr<Helper> x_;
    std::string display_;
    fs::path dir_, root_, runtime_;
};

TEST_F(Desktop, AnAlarmOfAClosedProgramComesUpOnTheRecordedSessionAndItsNotificationAcknowledges) {
    if (!inPath("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (Debian: dbus)";
    Helper bus({"dbus-daemon", "--session", "--nofork", "--print-address=3"});
    ASSERT_FALSE(bus.line().empty()) << "dbus-daemon did not start";
    NotificationServer server(bus.line());
    ASSERT_TRUE(server.ok());

    // The service starts with no session at all, as at login before the desktop is there.
    ASSERT_TRUE(startServiceWithNoSession());
    armPageAndClose("Dentist", "CEDEVICE_HOST=headless");

    const auto recorded = ce("session", onDisplay() + " DBUS_SESSION_BUS_ADDRESS='" + bus.line() + "'");
    ASSERT_EQ(recorded.code, 0) << recorded.out;
    EXPECT_NE(recorded.out.find("DISPLAY=" + display_), std::string::npos) << recorded.out;
    EXPECT_EQ(deviceWindowIds(), "");

    ASSERT_EQ(ce("clock advance 70").code, 0);
    ASSERT_TRUE(waitFor([&] { return !deviceWindowIds().empty(); })) << "no window on " << display_ << "\n" << logs();
    EXPECT_TRUE(waitFor([&] { return !deviceWindowIds("\"Zorpa! — Handheld device\"").empty(); }));
    ASSERT_TRUE(waitFor([&] { return soundLoops(); }));

    std::vector<NotificationServer::Call> calls;
    ASSERT_TRUE(waitFor([&] { return !(calls = server.calls()).empty(); }));
    const auto notify = calls.front();
    EXPECT_EQ(notify.member, "Notify");
    EXPECT_EQ(notify.summary, "Zorpa!");
    EXPECT_NE(notify.body.find("Dentist"), std::string::npos) << notify.body;
    EXPECT_EQ(notify.actions, (std::vector<std::string>{"show", "Show", "acknowledge", "Acknowledge"}));
    EXPECT_NE(firstPage().alarmTime.dwLowDateTime | firstPage().alarmTime.dwHighDateTime, 0u);

    // Another client of the bus cannot acknowledge by sending the server's signal itself.
    {
        sd_bus* forger = nullptr;
        ASSERT_GE(sd_bus_new(&forger), 0);
        ASSERT_GE(sd_bus_set_address(forger, bus.line().c_str()), 0);
        ASSERT_GE(sd_bus_set_bus_client(forger, 1), 0);
        ASSERT_GE(sd_bus_start(forger), 0);
        EXPECT_GE(sd_bus_emit_signal(forger, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                     "ActionInvoked", "us", notify.id, "acknowledge"),
                  0);
        sd_bus_flush(forger);
        sd_bus_flush_close_unref(forger);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ce("wait-idle");
        EXPECT_TRUE(soundLoops()) << "a forged action acknowledged the alarm";
    }

    // "Acknowledge" on the desktop does what a tap on the page does.
    server.invoke(notify.id, "acknowledge");
    ASSERT_TRUE(waitFor([&] { return !soundLoops(); })) << ce("sound").out;
    ASSERT_TRUE(waitFor([&] { return (firstPage().alarmTime.dwLowDateTime | firstPage().alarmTime.dwHighDateTime) == 0; }));
    ce("wait-idle");
    EXPECT_NE(window("\"class\":\"ZORPA!\"").find("\"visible\":true"), std::string::npos);
    // The device withdraws it too, as after any acknowledgement there.
    ASSERT_TRUE(waitFor([&] { return server.calls().size() >= 2; }));
    EXPECT_EQ(server.calls()[1].member, "CloseNotification");
    EXPECT_EQ(server.calls()[1].id, notify.id);
}

TEST_F(Desktop, WithoutASessionBusTheAlarmStillComesUp) {
    ASSERT_TRUE(startServiceWithNoSession());
    armPageAndClose("Bus stop", "CEDEVICE_HOST=headless");
    ASSERT_EQ(ce("session", onDisplay()).code, 0);
    ASSERT_EQ(ce("clock advance 70").code, 0);
    ASSERT_TRUE(waitFor([&] { return !deviceWindowIds().empty(); })) << "no window on " << display_ << "\n" << logs();
    ASSERT_TRUE(waitFor([&] { return soundLoops(); }));
    EXPECT_NE(window("\"class\":\"ZORPA!\"").find("\"visible\":true"), std::string::npos);
}

// A display that refuses the window is said, and the program goes on without one: the window is never made
// off the screen, where an alarm would reach nobody without a word.
TEST_F(Desktop, AProgramWhoseDisplayRefusesItSaysSoAndRunsWithoutAWindow) {
    int unused = 900;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused)) || fs::exists("/tmp/.X" + std::to_string(unused) + "-lock"))
        ++unused;
    const std::string display = ":" + std::to_string(unused);
    ASSERT_EQ(ce("run '\\Program Files\\Zorpa\\zorpa.exe'",
                 "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display + " XDG_RUNTIME_DIR=" + runtime_.string())
                  .code,
              0);
    ASSERT_TRUE(waitFor([&] { return programRuns(); }));
    EXPECT_TRUE(waitFor([&] {
        return readAll((root_ / "run" / "programs.log").string()).find("device window: no display answers (DISPLAY=" + display) !=
               std::string::npos;
    })) << readAll((root_ / "run" / "programs.log").string());
}

// A logout ends the display under the program: what was typed is kept, and the program runs on in the
// notification area, reachable through the device, until it is ended.
TEST_F(Desktop, TheProgramOutlivesItsDisplayAndKeepsWhatWasTyped) {
    const auto started = ce("run '\\Program Files\\Zorpa\\zorpa.exe'", onDisplay());
    ASSERT_EQ(started.code, 0);
    const std::string pid = started.out.substr(0, started.out.find_first_not_of("0123456789"));
    ASSERT_FALSE(pid.empty()) << started.out;
    ASSERT_TRUE(waitFor([&] { return !deviceWindowIds().empty(); }));
    tapWindow("\"kind\":\"notifyicon\"");
    tapWindow("\"id\":1005");
    ASSERT_EQ(ce("type 'Logout'").code, 0);
    ce("wait-idle");

    x_.reset();   // the display ends, as at every logout
    const auto dataFile = root_ / "fs" / "Program Files" / "Zorpa" / "zorpa.dat";
    EXPECT_TRUE(waitFor([&] { return ce::testing::DataFile::read(dataFile).titled(u"Logout").has_value(); }))
        << logs();
    EXPECT_TRUE(waitFor([&] { return programRuns(); })) << logs();
    EXPECT_EQ(::kill(std::stoi(pid), 0), 0) << "the program ended with its display\n" << logs();
    EXPECT_TRUE(fs::exists(root_ / "run" / ("prog-" + pid + ".sock")));

    ASSERT_EQ(ce("stop").code, 0);
    EXPECT_TRUE(waitFor([&] { return !fs::exists(root_ / "run" / ("prog-" + pid + ".sock")); }));
}

// The single-copy check comes before any window: a second start hands over to the running copy without
// a window of its own, not even for a moment (the X server is asked for every window made or mapped).
TEST_F(Desktop, ASecondStartMakesNoWindowOfItsOwn) {
    const std::string zorpa = "run '\\Program Files\\Zorpa\\zorpa.exe'";
    ASSERT_EQ(ce(zorpa, onDisplay()).code, 0);
    ASSERT_TRUE(waitFor([&] { return !deviceWindowIds().empty(); }));
    ce("wait-idle");
    const std::string events = (dir_ / "x-events.log").string();
    Helper watcher({"sh", "-c", "echo >&3; exec env DISPLAY=" + display_ + " xev -root -event substructure -event property"},
                   events);
    // Watching once a mark set on the screen comes back.
    ASSERT_TRUE(waitFor([&] {
        x("xprop -root -f CE_WATCHED 8s -set CE_WATCHED 1");
        return readAll(events).find("PropertyNotify") != std::string::npos;
    }));
    const auto second = ce(zorpa + " --wait", onDisplay());
    EXPECT_EQ(second.code, 0) << second.out;
    ce("wait-idle");
    const std::string seen = readAll(events);
    EXPECT_EQ(seen.find("CreateNotify"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("MapNotify"), std::string::npos) << seen;
}

// A program running without a window shows it as soon as the user's session is there: when the user starts
// it on a display, and when `cedevice session` records a session after its display ended.
TEST_F(Desktop, AProgramWithoutAWindowShowsItOnTheUsersNextDisplay) {
    const std::string zorpa = "run '\\Program Files\\Zorpa\\zorpa.exe'";
    ASSERT_EQ(ce(zorpa, noSession()).code, 0);
    ASSERT_TRUE(waitFor([&] { return programRuns(); }));
    EXPECT_EQ(deviceWindowIds(), "");

    const auto handedOver = ce(zorpa + " --wait", onDisplay());
    EXPECT_EQ(handedOver.code, 0) << handedOver.out;
    EXPECT_TRUE(waitFor([&] { return !deviceWindowIds("\"Zorpa! — Handheld device\"").empty(); })) << logs();

    x_.reset();   // a logout
    ASSERT_TRUE(waitFor([&] { return programRuns(); }));
    x_ = std::make_unique<Helper>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                                                           "-nolisten", "tcp"});
    ASSERT_FALSE(x_->line().empty()) << "Xvfb did not start";
    display_ = ":" + x_->line();
    EXPECT_EQ(deviceWindowIds(), "");
    const auto recorded = ce("session", onDisplay());
    ASSERT_EQ(recorded.code, 0) << recorded.out;
    EXPECT_TRUE(waitFor([&] { return !deviceWindowIds("\"Zorpa! — Handheld device\"").empty(); })) << logs();
    EXPECT_TRUE(programRuns());
}

// A Wayland session without X (weston's headless back-end, which offers no seat, so SDL can make no window
// there): the program says why it has no window and runs on; the device reaches it and its alarm comes.
TEST_F(Desktop, OnAWaylandSessionItNeverCrashesAndSaysWhyThereIsNoWindow) {
    if (!inPath("weston")) GTEST_SKIP() << "weston is not installed (Debian: weston)";
    const std::string socket = "wayland-ce-test";
    Helper weston({"sh", "-c", "echo >&3; exec env -u DISPLAY XDG_RUNTIME_DIR=" + runtime_.string() +
                                   " weston --backend=headless-backend.so --no-config --socket=" + socket},
                  (dir_ / "weston.log").string());
    ASSERT_TRUE(waitFor([&] { return fs::exists(runtime_ / socket); })) << readAll((dir_ / "weston.log").string());
    const std::string onWayland = "env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY=" + socket +
                                  " XDG_RUNTIME_DIR=" + runtime_.string();
    armPageAndClose("Ferry", onWayland);
    ASSERT_EQ(ce("run '\\Program Files\\Zorpa\\zorpa.exe'", onWayland).code, 0);
    ASSERT_TRUE(waitFor([&] { return programRuns(); }));
    EXPECT_TRUE(waitFor([&] {
        return readAll((root_ / "run" / "programs.log").string()).find("WAYLAND_DISPLAY=" + socket) != std::string::npos;
    })) << readAll((root_ / "run" / "programs.log").string());
    ASSERT_EQ(ce("clock advance 70").code, 0);
    EXPECT_TRUE(waitFor([&] { return soundLoops(); })) << logs();
    EXPECT_TRUE(waitFor([&] { return window("\"class\":\"ZORPA!\"").find("\"visible\":true") != std::string::npos; }));
    EXPECT_TRUE(weston.running());
    EXPECT_EQ(readAll((root_ / "run" / "programs.log").string()).find("Sanitizer"), std::string::npos)
        << readAll((root_ / "run" / "programs.log").string());
}

TEST_F(Desktop, AMinimisedDeviceWindowIsRaisedAtAnAlarm) {
    if (!inPath("openbox")) GTEST_SKIP() << "openbox is not installed (Debian: openbox)";
    const std::string wmLog = (dir_ / "openbox.log").string();
    const auto wmReady = [&] { return x("xprop -root _NET_SUPPORTING_WM_CHECK").out.find("window id") != std::string::npos; };
    std::unique_ptr<Helper> wm;
    for (int attempt = 0; attempt < 2 && !wmReady(); ++attempt) {
        wm.reset();
        wm = std::make_unique<Helper>(std::vector<std::string>{"sh", "-c", "echo >&3; exec env DISPLAY=" + display_ + " openbox --sm-disable"}, wmLog);
        waitFor([&] { return wmReady() || !wm->running(); });
    }
    // Nothing of the device is on the display yet: a window manager that does not take it is the machine's.
    if (!wmReady())
        GTEST_SKIP() << "openbox " << (wm->running() ? "runs but manages no screen" : "does not run") << " here; it said:\n"
                     << readAll(wmLog);
    armPageAndClose("Train", "CEDEVICE_HOST=headless");
    // The program started on the display by the user, then minimised.
    ASSERT_EQ(ce("run '\\Program Files\\Zorpa\\zorpa.exe'", onDisplay()).code, 0);
    std::string id;
    ASSERT_TRUE(waitFor([&] { return !(id = deviceWindowIds()).empty(); }));
    id = id.substr(0, id.find('\n'));
    // The program raises its window as it shows it, which can come after the window is on the display: a
    // minimise made before that is undone, as it would be for a user. Minimised once the program is idle,
    // and again if its raise was still on its way.
    ce("wait-idle");
    const auto iconic = [&] { return x("xprop -id " + id + " WM_STATE").out.find("Iconic") != std::string::npos; };
    bool minimised = false;
    for (int attempt = 0; attempt < 5 && !minimised; ++attempt) {
        ASSERT_EQ(x("xdotool windowminimize --sync " + id).code, 0);
        minimised = waitFor(iconic, std::chrono::seconds(3));
    }
    ASSERT_TRUE(minimised) << x("xprop -id " + id + " WM_STATE").out << logs();

    ASSERT_EQ(ce("clock advance 70").code, 0);
    ASSERT_TRUE(waitFor([&] { return soundLoops(); }));
    EXPECT_TRUE(waitFor([&] { return x("xprop -id " + id + " WM_STATE").out.find("Normal") != std::string::npos; }))
        << x("xprop -id " + id + " WM_STATE").out;
    EXPECT_TRUE(waitFor([&] { return x("xdotool getactivewindow").out.find(std::to_string(std::stoul(id, nullptr, 16))) == 0; }))
        << x("xdotool getactivewindow").out;

    // Where the window was is kept for the device's next window.
    ASSERT_EQ(x("xdotool windowmove --sync " + id + " 100 60").code, 0);
    ce("stop");
    std::ifstream kept(root_ / "window.txt");
    int left = -1, top = -1;
    kept >> left >> top;
    EXPECT_TRUE(left >= 90 && left <= 110 && top >= 50 && top <= 90) << left << " " << top;
}

// "Acknowledge" on the desktop acknowledges the alarm as the user's own acknowledgement does, whatever the
// program shows: the note instead of the picture, a message box, the page list.
TEST_F(Desktop, AcknowledgeFromTheDesktopReachesTheAlarmWhateverIsInFront) {
    if (!inPath("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (Debian: dbus)";
    Helper bus({"dbus-daemon", "--session", "--nofork", "--print-address=3"});
    ASSERT_FALSE(bus.line().empty()) << "dbus-daemon did not start";
    NotificationServer server(bus.line());
    ASSERT_TRUE(server.ok());
    const std::string session = onDisplay() + " DBUS_SESSION_BUS_ADDRESS='" + bus.line() + "'";
    constexpr int kClientWidth = 240 - 2;
    struct Case {
        const char* what;
        const char* title;    // typed after the titles of the cases before
        int x, y;             // the tap that puts it in front, in the main window's client area
        const char* inFront;  // what then shows, in `cedevice windows`
    } cases[] = {
        {"note view", "Note", kClientWidth - 100 + 13 + 6, 7, "\"class\":\"EDIT\""},
        {"a message box", "Box", 10, 31 + 3 * 15 + 5, "This is the last page. You can't delete it!"},
        {"the page list", "List", kClientWidth - 8, 22, "\"id\":200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t callsBefore = server.calls().size();
        armPage(c.title, session);
        if (HasFatalFailure()) return;
        tapMain(c.x, c.y);
        ce("wait-idle");
        ASSERT_NE(ce("windows").out.find(c.inFront), std::string::npos) << ce("windows").out;

        ASSERT_EQ(ce("clock advance 70").code, 0);
        ASSERT_TRUE(waitFor([&] { return soundLoops(); })) << logs();
        std::vector<NotificationServer::Call> calls;
        ASSERT_TRUE(waitFor([&] { return (calls = server.calls()).size() > callsBefore; })) << logs();
        const auto notify = calls.back();
        ASSERT_EQ(notify.member, "Notify");
        EXPECT_NE(notify.body.find(c.title), std::string::npos) << notify.body;

        server.invoke(notify.id, "acknowledge");
        EXPECT_TRUE(waitFor([&] { return !soundLoops(); }, std::chrono::seconds(10))) << ce("sound").out;
        EXPECT_TRUE(waitFor([&] { return (firstPage().alarmTime.dwLowDateTime | firstPage().alarmTime.dwHighDateTime) == 0; },
                            std::chrono::seconds(10)))
            << "the alarm was not acknowledged";
        EXPECT_TRUE(waitFor([&] { return server.calls().back().member == "CloseNotification"; }, std::chrono::seconds(10)));
        EXPECT_NE(ce("windows").out.find(c.inFront), std::string::npos) << "what was in front stays";
        ce("stop");
    }
}

// `cedevice session` records only a display that is there: a dead one and a malformed one are refused, named.
TEST_F(Desktop, SessionRefusesADisplayThatDoesNotAnswerOrIsMalformed) {
    int unused = 900;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused)) || fs::exists("/tmp/.X" + std::to_string(unused) + "-lock"))
        ++unused;
    const std::string dead = ":" + std::to_string(unused);
    struct Case {
        std::string display;
        int code;
        std::string said;
    } cases[] = {
        {dead, 1, "cedevice session: the display DISPLAY=" + dead + " does not answer; nothing recorded"},
        {"nonsense:abc", 1, "cedevice session: DISPLAY=nonsense:abc is malformed"},
        {display_, 0, "DISPLAY=" + display_},
    };
    for (const auto& c : cases) {
        ce("session --clear");
        const auto r = ce("session", "env -u WAYLAND_DISPLAY DISPLAY=" + c.display + " XDG_RUNTIME_DIR=" + runtime_.string());
        EXPECT_EQ(r.code, c.code) << c.display << ": " << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.display << ": " << r.out;
        EXPECT_EQ(fs::exists(root_ / "run" / "session.txt"), c.code == 0) << c.display;
    }
}

// A recorded session whose display has ended still has its bus: the alarm is told there and heard.
TEST_F(Desktop, AnAlarmAfterTheDisplayEndedIsStillToldOnTheSessionBusAndHeard) {
    if (!inPath("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (Debian: dbus)";
    Helper bus({"dbus-daemon", "--session", "--nofork", "--print-address=3"});
    ASSERT_FALSE(bus.line().empty()) << "dbus-daemon did not start";
    NotificationServer server(bus.line());
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(startServiceWithNoSession());
    armPageAndClose("Parcel", "CEDEVICE_HOST=headless");
    ASSERT_EQ(ce("session", onDisplay() + " DBUS_SESSION_BUS_ADDRESS='" + bus.line() + "'").code, 0);
    x_.reset();   // the display ends (a logout of the X session, the bus stays)

    ASSERT_EQ(ce("clock advance 70").code, 0);
    EXPECT_TRUE(waitFor([&] { return soundLoops(); })) << logs();
    std::vector<NotificationServer::Call> calls;
    ASSERT_TRUE(waitFor([&] { return !(calls = server.calls()).empty(); })) << logs();
    EXPECT_EQ(calls.front().member, "Notify");
    EXPECT_NE(calls.front().body.find("Parcel"), std::string::npos) << calls.front().body;
}

}  // namespace
