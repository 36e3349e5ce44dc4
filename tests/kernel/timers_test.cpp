/*
 * Checks window timers against a device clock that the tests move by hand, so no test waits for
 * real seconds. A test sets timers on the fixture's one window, calls advance() to make them due
 * and reads the ids back through fired(). Since fired() returns every WM_TIMER still in the log,
 * the log must be cleared between two readings.
 */
#include "support/message_log.h"
#include "support/device_fixture.h"

using namespace ce::testing;

class Timers : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        clearMessageLog();
        registerRecorder();
        w = CreateWindowExW(0, u"Recorder", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        pump();
        clearMessageLog();
    }
    // Lets device time pass without waiting, as `cedevice clock advance` does.
    void advance(int ms) {
        // The new time is written to the stored clock first, then reloaded by the running process;
        // only after that can pump() deliver timers that have become due.
        ce::DeviceRoot root(this->root());
        auto c = root.readClock();
        c.tickMs += ms;
        c.wallMs += ms;
        root.writeClock(c);
        ce::Process::get().reloadClock();
        pump();
    }
    std::vector<WPARAM> fired() {
        std::vector<WPARAM> ids;
        for (auto& r : messageLog())
            if (r.msg == WM_TIMER) ids.push_back(r.wParam);
        return ids;
    }
    HWND w{};
};

TEST_F(Timers, FireWhenDeviceTimePassesInOrderOfDueTime) {
    SetTimer(w, 77, 15000, nullptr);
    SetTimer(w, 5, 1000, nullptr);
    advance(500);
    EXPECT_TRUE(fired().empty());
    advance(600);
    EXPECT_EQ(fired(), std::vector<WPARAM>{5});
    clearMessageLog();
    // About 21100 ms have now passed since the timers were set. Timer 5 was due again near 2000
    // and timer 77 at 15000, which gives the order 5, 77.
    advance(20000);
    // Both are due: the earlier first, and a periodic timer does not catch up on missed periods.
    EXPECT_EQ(fired(), (std::vector<WPARAM>{5, 77}));
}

TEST_F(Timers, KillTimerStopsItAndSettingAgainRestarts) {
    SetTimer(w, 1, 1000, nullptr);
    advance(900);
    // Without this second call the timer would be due at 1000 and would fire in the next advance,
    // which reaches 1800. Now it is due at 1900.
    SetTimer(w, 1, 1000, nullptr);   // restarts the period
    advance(900);
    EXPECT_TRUE(fired().empty());
    EXPECT_TRUE(KillTimer(w, 1));
    advance(5000);
    EXPECT_TRUE(fired().empty());
    EXPECT_FALSE(KillTimer(w, 1));
}

TEST_F(Timers, DestroyingTheWindowKillsItsTimers) {
    SetTimer(w, 1, 1000, nullptr);
    DestroyWindow(w);
    advance(5000);
    EXPECT_TRUE(fired().empty());
}
