// A simulated week of reminders with the real program and the device's timed-start service: alarms set from the
// interval list on many pages, some unticked, some pages deleted or moved in the page list, the program closed
// and started again, the clock moved to just before and then past each moment. A model of the pages says which
// alarm must fire when; every armed alarm must fire once, at its moment and not before, an unticked or deleted
// one never, and whatever became overdue must be waiting to be acknowledged, oldest first.
//
// ALARM_SOAK_EVENTS sets how many alarms are set over the week (default 40); ALARM_SOAK_SEED the seed.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound.h"
#include "store/file_format.h"
#include "support/data_file.h"
#include "support/installed_device.h"
#include "support/program_socket.h"
#include "support/window_list.h"
#include "system/clock.h"
#include "system/device_root.h"
#include "timed/timed_start.h"

namespace fs = std::filesystem;

namespace {

using ce::testing::jsonNumber;
using ce::testing::lineWith;
using ce::testing::ProgramSocket;
using ce::testing::Rect;
using ce::testing::rectOf;

constexpr unsigned kVkUp = 0x26, kVkDown = 0x28, kVkEnter = 0x0D;
constexpr int64_t kMinuteMs = 60'000;
const int kIntervalMinutes[26] = {1,   2,   3,   4,   5,   10,  15,   20,   30,   45,   60,   90,   120,
                                  180, 240, 300, 480, 600, 720, 1440, 2880, 4320, 5760, 7200, 8640, 10080};

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string textOf(const std::string& line) {
    size_t at = line.find("\"text\":\"");
    if (at == std::string::npos) return "";
    at += 8;
    return line.substr(at, line.find('"', at) - at);
}

// What the test believes of one page.
struct Page {
    std::string title;
    int64_t momentMs = 0;   // device local ms since 1601; 0: no alarm
    bool armed = false;
};

std::string moment(int64_t ms) { return ce::timed::formatMoment(ms, true); }

class AlarmSoak : public ce::testing::InstalledDevice {
protected:
    void SetUp() override {
        keepRootOnFailure = true;
        makeInstalledDevice();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ce("clock set \"2026-03-02 08:00:00\"").code, 0);
    }
    void TearDown() override {
        if (HasFailure()) {
            std::printf("the last steps:\n");
            for (size_t i = log.size() > 25 ? log.size() - 25 : 0; i < log.size(); ++i) std::printf("  %s\n", log[i].c_str());
        }
        InstalledDevice::TearDown();
    }
    ce::DeviceRoot device() const { return ce::DeviceRoot(root); }
    int64_t nowMs() const { return ce::clock::deviceLocalMs(device().readClock()); }
    fs::path dataPath() const { return devicePath("Program Files/Zorpa/zorpa.dat"); }

    // --- The data file, read as the program left it ---

    // The record of the page titled `title`, found through the header's order; nullopt when none has it.
    std::optional<PageRecord> record(const std::string& title) const {
        return ce::testing::DataFile::read(dataPath()).titled(std::u16string(title.begin(), title.end()));
    }
    static int64_t momentOf(const PageRecord& r) {
        const uint64_t ticks = (static_cast<uint64_t>(r.alarmTime.dwHighDateTime) << 32) | r.alarmTime.dwLowDateTime;
        return static_cast<int64_t>(ticks / 10'000);
    }

    // Pages "Page 01".. written as the program writes a file, before its first start: setting pages up is
    // not what this test is about.
    void writePages(int count) {
        FileHeader h{};
        h.tag = kFileTag;
        h.lastPosition = static_cast<BYTE>(count - 1);
        h.slotCount = static_cast<BYTE>(count);
        h.defaultIntervalIndex = 0;
        const std::u16string sound = u"\\Program Files\\Zorpa\\zorpa.wav";
        std::copy(sound.begin(), sound.end(), h.defaultSoundPath);
        std::ofstream out(dataPath(), std::ios::binary | std::ios::trunc);
        for (int i = 0; i < count; ++i) h.pageOrder[i] = static_cast<BYTE>(i);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        for (int i = 0; i < count; ++i) {
            PageRecord r{};
            std::copy(sound.begin(), sound.end(), r.soundPath);
            char title[16];
            std::snprintf(title, sizeof title, "Page %02d", i + 1);
            for (int k = 0; title[k]; ++k) r.title[k] = static_cast<WCHAR>(title[k]);
            std::memset(r.ink, 0xFF, sizeof r.ink);   // white
            out.write(reinterpret_cast<const char*>(&r), sizeof r);
            pages.push_back(Page{title});
        }
    }

    // --- The running program ---

    // The program's socket, once one answers (a start takes a moment).
    bool attach() {
        for (int i = 0; i < 500; ++i) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(root / "run", ec)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("prog-", 0) != 0 || e.path().extension() != ".sock") continue;
                ProgramSocket s(e.path());
                std::string reply;
                if (s.ask("ping", reply, 2000) && reply.rfind("ok", 0) == 0 && s.idle() &&
                    lineWith(s.windows(), {"\"class\":\"ZORPA!\""}) != "") {
                    program = std::make_unique<ProgramSocket>(e.path());
                    pid = std::atoi(reply.c_str() + 3);
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Alive and not a zombie waiting for its parent.
    bool running() const {
        if (pid <= 0 || ::kill(pid, 0) != 0) return false;
        // The process can end while its stat is read, which fails the read (ESRCH): read without exceptions.
        std::string text(512, '\0');
        int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ssize_t n = ::read(fd, text.data(), text.size());
        ::close(fd);
        if (n <= 0) return false;
        text.resize(static_cast<size_t>(n));
        size_t paren = text.rfind(')');
        return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] != 'Z';
    }
    std::string windows() const { return program ? program->windows() : ""; }
    std::string mainLine() { return lineWith(windows(), {"\"class\":\"ZORPA!\""}); }
    std::string shownTitle() { return textOf(lineWith(windows(), {"\"class\":\"EDIT\"", "\"id\":1005"})); }
    int shownPosition() {
        return static_cast<int>(jsonNumber(lineWith(windows(), {"\"class\":\"msctls_trackbar32\""}), "pos"));
    }
    bool client(int x, int y) {
        Rect m = rectOf(mainLine());
        return program->tap(m.l + 1 + x, m.t + 1 + y);
    }
    bool tapLine(const std::string& line) {
        Rect r = rectOf(line);
        return r.r > r.l && program->tap(r.cx(), r.cy());
    }

    // Started by the user: the program waits in the notification area; its icon shows it.
    void startByUser() {
        auto r = runProgram();
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_TRUE(attach());
        ASSERT_TRUE(tapLine(lineWith(windows(), {"\"kind\":\"notifyicon\""})));
        ASSERT_NE(mainLine().find("\"visible\":true"), std::string::npos);
        ++userStarts;
        trace("started by the user");
    }

    // Its close button; the program ends.
    void close() {
        Rect m = rectOf(mainLine());
        // The program may be gone before it could answer the release, so only the press must be taken.
        const int x = m.l + 1 + (m.r - m.l - 2) - 5, y = m.t + 1 + 7;
        ASSERT_TRUE(program->down(x, y));
        program->up(x, y);
        for (int i = 0; i < 1000 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(running()) << "the program did not end";
        program.reset();
        pid = 0;
        trace("closed");
    }

    // Opens the page list and selects the entry at `position` (a tap on the first entry, then Down).
    std::string openListAt(int position) {
        const Rect m = rectOf(mainLine());
        if (!client(m.r - m.l - 2 - 8, 22)) return "";
        std::string all = windows();
        const Rect lr = rectOf(lineWith(all, {"\"class\":\"LISTBOX\"", "\"id\":200"}));
        if (lr.r <= lr.l || !program->tap(lr.l + 20, lr.t + 6)) return "";
        for (int i = 0; i < position; ++i)
            if (!program->key(kVkDown)) return "";
        return windows();
    }

    // Shows the page at `position`: chosen in the page list with OK.
    void goTo(int position) {
        if (shownPosition() == position && shownTitle() == pages[position].title) return;
        const std::string all = openListAt(position);
        ASSERT_EQ(jsonNumber(lineWith(all, {"\"class\":\"LISTBOX\"", "\"id\":200"}), "selected"), position) << all;
        ASSERT_TRUE(tapLine(lineWith(all, {"\"class\":\"BUTTON\"", "\"id\":1,"})));
        ASSERT_EQ(shownPosition(), position);
        ASSERT_EQ(shownTitle(), pages[position].title);
    }

    // Chooses an interval in the list: the page's alarm is now plus that many minutes.
    void setAlarm(int position, int index) {
        goTo(position);
        if (HasFatalFailure()) return;
        const std::string combo = lineWith(windows(), {"\"class\":\"COMBOBOX\""});
        const int selected = static_cast<int>(jsonNumber(combo, "selected"));
        ASSERT_TRUE(tapLine(combo));
        for (int i = selected; i < index; ++i) ASSERT_TRUE(program->key(kVkDown));
        for (int i = selected; i > index; --i) ASSERT_TRUE(program->key(kVkUp));
        const int64_t before = nowMs();
        ASSERT_TRUE(program->key(kVkEnter, 13));
        const int64_t after = nowMs();
        auto r = record(pages[position].title);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->flags, PAGE_ALARM_ARMED) << pages[position].title;
        const int64_t m = momentOf(*r);
        ASSERT_GE(m, before + kIntervalMinutes[index] * kMinuteMs);
        ASSERT_LE(m, after + kIntervalMinutes[index] * kMinuteMs);
        pages[position].momentMs = m;
        pages[position].armed = true;
        ++alarmsSet;
        trace("set " + pages[position].title + " at " + moment(m));
    }

    // Unticks "Zorpa in": the page keeps its moment but no longer starts anything.
    void untick(int position) {
        goTo(position);
        if (HasFatalFailure()) return;
        const std::string box = lineWith(windows(), {"\"text\":\"Zorpa in\""});
        ASSERT_NE(box.find("\"checked\":1"), std::string::npos) << box;
        ASSERT_TRUE(tapLine(box));
        auto r = record(pages[position].title);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->flags, 0);
        ASSERT_EQ(momentOf(*r), pages[position].momentMs);
        pages[position].armed = false;
        ++unticked;
        trace("untick " + pages[position].title);
    }

    void deletePage(int position) {
        goTo(position);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(client(5, 76));
        ASSERT_FALSE(record(pages[position].title)) << "deleted page still in the file";
        if (pages[position].armed) ++deletedArmed;
        trace("delete " + pages[position].title);
        pages.erase(pages.begin() + position);
        ASSERT_EQ(shownPosition(), 0);
        ++deleted;
    }

    // Moves the page at `position` one place up or down in the page list and chooses it with OK.
    void movePage(int position, int delta) {
        const std::string all = openListAt(position);
        ASSERT_EQ(jsonNumber(lineWith(all, {"\"class\":\"LISTBOX\"", "\"id\":200"}), "selected"), position) << all;
        ASSERT_TRUE(tapLine(lineWith(all, {"\"class\":\"BUTTON\"", delta < 0 ? "\"id\":500" : "\"id\":501"})));
        ASSERT_TRUE(tapLine(lineWith(windows(), {"\"class\":\"BUTTON\"", "\"id\":1,"})));
        std::swap(pages[position], pages[position + delta]);
        trace("move " + pages[position + delta].title + (delta < 0 ? " up" : " down"));
        ASSERT_EQ(shownPosition(), position + delta);
        ASSERT_EQ(shownTitle(), pages[position + delta].title);
        ++moved;
    }

    // --- The model's expectations ---

    // The armed page with the earliest moment (the lower position on a tie), or -1.
    int earliestArmed() const {
        int best = -1;
        for (int p = 0; p < static_cast<int>(pages.size()); ++p)
            if (pages[p].armed && (best < 0 || pages[p].momentMs < pages[best].momentMs)) best = p;
        return best;
    }
    // Pages whose alarm moment has passed and waits for acknowledgement, oldest first.
    std::vector<int> overdue(int64_t now) const {
        std::vector<int> out;
        for (int p = 0; p < static_cast<int>(pages.size()); ++p)
            if (pages[p].momentMs && pages[p].momentMs < now) out.push_back(p);
        std::stable_sort(out.begin(), out.end(),
                         [&](int a, int b) { return pages[a].momentMs < pages[b].momentMs; });
        return out;
    }
    int startsLogged() const {
        std::ifstream in(root / "run" / "timed.log");
        std::string line;
        int n = 0;
        while (std::getline(in, line)) n += line.find(" started ") != std::string::npos;
        return n;
    }
    int64_t scheduledMs() const {
        for (const auto& e : ce::timed::readTable(device()))
            if (ce::timed::samePath(e.path, kProgram)) return e.localMs;
        return 0;
    }
    std::string sound() const { return ce::sound::describe(device()); }

    // The device's timed start is the model's earliest armed alarm (or none).
    void checkSchedule(const char* when) {
        const int e = earliestArmed();
        EXPECT_EQ(scheduledMs(), e < 0 ? 0 : pages[e].momentMs)
            << when << ": scheduled " << moment(scheduledMs()) << ", earliest armed "
            << (e < 0 ? "none" : pages[e].title + " at " + moment(pages[e].momentMs));
    }

    void advanceTo(int64_t target) {
        const int64_t delta = target - nowMs();
        if (delta <= 0) return;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(delta) / 1000.0);
        ASSERT_EQ(ce(std::string("clock advance ") + seconds).code, 0);
    }

    // Lets the clock run past the next `count` armed moments (one normally; more while the program is closed)
    // after a stop just before the first, and checks every one fired once at its moment.
    void crossAlarms(int count) {
        const int first = earliestArmed();
        ASSERT_GE(first, 0);
        const int64_t firstMoment = pages[first].momentMs;
        const int startsBefore = startsLogged();
        // Just before: nothing has fired and the start is still waiting for this moment.
        advanceTo(firstMoment - 30'000);
        if (HasFatalFailure()) return;
        checkSchedule("just before an alarm");
        ASSERT_EQ(startsLogged(), startsBefore) << "started early for " << pages[first].title;
        ASSERT_NE(sound().find("nothing"), std::string::npos) << sound();
        ASSERT_EQ(record(pages[first].title)->flags, PAGE_ALARM_ARMED) << pages[first].title << " fired early";

        // The pages that fire: the `count` earliest armed ones (ties in position order).
        std::vector<int> firing;
        for (int p = 0; p < static_cast<int>(pages.size()); ++p)
            if (pages[p].armed) firing.push_back(p);
        std::stable_sort(firing.begin(), firing.end(),
                         [&](int a, int b) { return pages[a].momentMs < pages[b].momentMs; });
        // Device time runs on with real time while the test waits, so alarms less than a minute after the
        // last of them may come due as well: they are crossed together.
        size_t take = std::min<size_t>(firing.size(), static_cast<size_t>(count));
        while (take < firing.size() && pages[firing[take]].momentMs <= pages[firing[take - 1]].momentMs + 60'000) ++take;
        firing.resize(take);
        const int64_t lastMoment = pages[firing.back()].momentMs;
        // Past the last of them, and short of the next armed one.
        int64_t target = lastMoment + 1'000;   // the next armed one is at least a minute later
        for (const Page& pg : pages)
            if (pg.armed && pg.momentMs > lastMoment) target = std::min(target, pg.momentMs - 1);
        const bool wasRunning = running();
        const bool ackBefore = wasRunning && !overdue(nowMs()).empty() && inAcknowledge;
        advanceTo(target);
        if (HasFatalFailure()) return;
        // Each fired alarm is one start of the program by the device; wait for all and for the page disarmed.
        const int want = startsBefore + static_cast<int>(firing.size());
        bool settled = false;
        for (int i = 0; i < 1500 && !settled; ++i) {
            settled = startsLogged() >= want && sound().find("looped") != std::string::npos;
            for (int p : firing) {
                const auto r = record(pages[p].title);
                settled = settled && r && r->flags == 0;
            }
            if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(settled) << "alarm of " << pages[first].title << " at " << moment(firstMoment)
                             << " did not fire: starts " << startsLogged() - startsBefore << ", sound " << sound();
        if (!wasRunning) {
            ASSERT_TRUE(attach()) << "the device did not start the program";
        }
        ASSERT_TRUE(program->idle());
        // Exactly once each: no further start for them, and none for anything else.
        ASSERT_EQ(startsLogged(), want);
        fired += static_cast<int>(firing.size());
        if (!wasRunning) firedWhileClosed += static_cast<int>(firing.size());
        for (int p : firing) {
            const auto r = record(pages[p].title);
            ASSERT_TRUE(r) << pages[p].title;
            EXPECT_EQ(momentOf(*r), pages[p].momentMs) << pages[p].title << ": the moment stays until acknowledged";
            pages[p].armed = false;
            trace("fired " + pages[p].title + (wasRunning ? "" : " (program was closed)"));
        }
        EXPECT_NE(mainLine().find("\"visible\":true"), std::string::npos);
        // The alarm page is on show unless an earlier one was already waiting for acknowledgement.
        if (!ackBefore) {
            EXPECT_EQ(shownTitle(), pages[firing.front()].title);
        }
        inAcknowledge = true;
        checkSchedule("after an alarm");
    }

    // Taps until nothing is overdue; each tap acknowledges the oldest, and the next one comes up.
    void acknowledgeAll() {
        const std::vector<int> due = overdue(nowMs());
        for (size_t i = 0; i < due.size(); ++i) {
            const Page& pg = pages[due[i]];
            // Any tap acknowledges; the middle of the canvas is as good as anywhere.
            const Rect canvas = rectOf(lineWith(windows(), {"\"class\":\"PIC\""}));
            ASSERT_TRUE(program->tap(canvas.cx(), canvas.cy()));
            auto r = record(pg.title);
            ASSERT_TRUE(r);
            EXPECT_EQ(momentOf(*r), 0) << pg.title << " was not acknowledged in its turn";
            pages[due[i]].momentMs = 0;
            trace("acknowledged " + pg.title);
            if (i + 1 < due.size()) {
                EXPECT_EQ(shownTitle(), pages[due[i + 1]].title) << "the next overdue page";
            }
            ++acknowledged;
        }
        EXPECT_NE(sound().find("nothing"), std::string::npos) << sound();
        inAcknowledge = false;
    }

    // What happened, in device time, for a failure to be followed (ALARM_SOAK_TRACE=1 prints it as it goes).
    void trace(const std::string& what) {
        log.push_back(moment(nowMs()) + "  " + what);
        if (std::getenv("ALARM_SOAK_TRACE")) std::printf("%s\n", log.back().c_str());
    }

    std::vector<std::string> log;
    std::vector<Page> pages;
    std::unique_ptr<ProgramSocket> program;
    int pid = 0;
    bool inAcknowledge = false;
    int alarmsSet = 0, unticked = 0, deleted = 0, deletedArmed = 0, moved = 0, fired = 0, firedWhileClosed = 0,
        acknowledged = 0, userStarts = 0;
};

TEST_F(AlarmSoak, AWeekOfAlarmsFiresEachArmedOneOnceAtItsMoment) {
    const unsigned seed = static_cast<unsigned>(envInt("ALARM_SOAK_SEED", 20260302));
    const int events = envInt("ALARM_SOAK_EVENTS", 40);
    std::printf("alarm soak: seed %u (ALARM_SOAK_SEED), %d alarms (ALARM_SOAK_EVENTS)\n", seed, events);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto chance = [&](int percent) { return pick(100) < percent; };

    writePages(20 + pick(21));
    const int64_t weekStart = nowMs();
    const int64_t weekEnd = weekStart + 7 * 24 * 60 * kMinuteMs;
    const auto t0 = std::chrono::steady_clock::now();
    startByUser();
    if (HasFatalFailure()) return;

    while (alarmsSet < events && nowMs() < weekEnd) {
        // A few changes while the program is on show.
        const int changes = 1 + pick(4);
        for (int c = 0; c < changes && alarmsSet < events; ++c) {
            const int n = static_cast<int>(pages.size());
            const int what = pick(100);
            // Minutes, hours, and now and then days ahead, so several wait at once.
            const int kind = pick(100);
            const int index = kind < 45 ? pick(10) : kind < 90 ? 10 + pick(9) : 19 + pick(7);
            if (what < 70) {
                setAlarm(pick(n), index);
            } else if (what < 80) {
                std::vector<int> armed;
                for (int p = 0; p < n; ++p)
                    if (pages[p].armed) armed.push_back(p);
                if (armed.empty()) setAlarm(pick(n), index);
                else untick(armed[pick(static_cast<int>(armed.size()))]);
            } else if (what < 90 && n > 12) {
                // Often a page whose alarm waits: that alarm must never come.
                std::vector<int> armed;
                for (int p = 0; p < n; ++p)
                    if (pages[p].armed) armed.push_back(p);
                deletePage(!armed.empty() && chance(60) ? armed[pick(static_cast<int>(armed.size()))] : pick(n));
            } else {
                const int p = pick(n);
                movePage(p, p == 0 ? 1 : p == n - 1 ? -1 : (chance(50) ? 1 : -1));
            }
            if (HasFatalFailure()) return;
            checkSchedule("after a change");
        }
        // Now and then the user closes the program; the device will start it for the next alarm.
        const bool closing = chance(40);
        if (closing) {
            close();
            if (HasFatalFailure()) return;
        }
        bool justStartedByUser = false;
        if (earliestArmed() < 0) {
            // Nothing armed: time passes; whatever was unticked becomes overdue and shows at the next start.
            advanceTo(nowMs() + (1 + pick(12)) * 60 * kMinuteMs);
            if (HasFatalFailure()) return;
            ASSERT_NE(sound().find("nothing"), std::string::npos) << sound();
            if (!running()) {
                startByUser();
                if (HasFatalFailure()) return;
                inAcknowledge = !overdue(nowMs()).empty();
                justStartedByUser = true;
            }
        } else {
            // While closed, several alarms may come due in one stretch.
            int count = 1;
            if (!running() && chance(50)) count = 1 + pick(3);
            crossAlarms(count);
            if (HasFatalFailure()) return;
        }
        if (inAcknowledge) {
            if (justStartedByUser && !overdue(nowMs()).empty()) {
                // At a start by the user the oldest overdue page is the one on show.
                EXPECT_EQ(shownTitle(), pages[overdue(nowMs()).front()].title);
            }
            acknowledgeAll();
            if (HasFatalFailure()) return;
        }
    }
    // The rest of the week: every alarm still armed fires in turn.
    while (earliestArmed() >= 0) {
        crossAlarms(1);
        if (HasFatalFailure()) return;
        acknowledgeAll();
        if (HasFatalFailure()) return;
    }
    // Nothing more starts the program, however long the device waits.
    const int starts = startsLogged();
    advanceTo(nowMs() + 8 * 24 * 60 * kMinuteMs);
    ASSERT_TRUE(program->idle());
    EXPECT_EQ(startsLogged(), starts);
    EXPECT_NE(sound().find("nothing"), std::string::npos) << sound();
    EXPECT_EQ(scheduledMs(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("alarm soak: %.1f simulated days, %d pages at the end, %d alarms set, %d fired (%d while the program "
                "was closed), %d unticked, %d pages deleted (%d with an armed alarm), %d moves, %d acknowledged, %d "
                "starts by the user; %.1f s\n",
                static_cast<double>(nowMs() - weekStart) / (24.0 * 60 * kMinuteMs), static_cast<int>(pages.size()),
                alarmsSet, fired, firedWhileClosed, unticked, deleted, deletedArmed, moved, acknowledged, userStarts,
                seconds);
}

}  // namespace
