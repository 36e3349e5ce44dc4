// A program polling an empty queue (as the stroke loop does while the pen rests) gets what arrives
// meanwhile from the very poll that waits for it, in order, without spinning through thousands of polls.
#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/socket_line.h"
#include "kernel/event_loop.h"
#include "support/message_log.h"
#include "support/device_fixture.h"

using namespace ce::testing;

class PeekWait : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(ce::kernel::startProgramSocket());
        registerRecorder();
        w = CreateWindowExW(0, u"Recorder", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        pump();
    }
    void TearDown() override {
        ce::kernel::stopProgramSocket();
        DeviceFixture::TearDown();
    }
    std::filesystem::path socket() const { return root() / "run" / ("prog-" + std::to_string(::getpid()) + ".sock"); }
    HWND w{};
};

TEST_F(PeekWait, MessagesPostedDuringEmptyPollsComeBackInOrderFromTheWaitingPoll) {
    std::atomic<int> posted{0};
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int i = 1; i <= 3; ++i) {
            std::string reply;
            std::string line = "post " + std::to_string(reinterpret_cast<uintptr_t>(w)) + " " +
                               std::to_string(WM_APP + 5) + " " + std::to_string(i) + " 0";
            if (ce::ipc::request(socket(), line, reply, 10000) && reply == "ok") ++posted;
        }
    });
    std::vector<WPARAM> got;
    long emptyPolls = 0;
    MSG m;
    // The stroke loop's pattern: look without removing until something is there, then take it.
    while (got.size() < 3 && emptyPolls < 10'000'000) {
        if (!PeekMessageW(&m, w, 0, 0, PM_NOREMOVE)) {
            ++emptyPolls;
            continue;
        }
        ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
        if (m.message == WM_APP + 5) got.push_back(m.wParam);
    }
    peer.join();
    EXPECT_EQ(posted.load(), 3);
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));
    // Spinning polls a few hundred thousand times in those 100 ms; waiting polls take a few milliseconds each.
    EXPECT_LT(emptyPolls, 1000);
}

TEST_F(PeekWait, AWaitingMessageIsReturnedAtOnceAndTheFilterStillApplies) {
    HWND other = CreateWindowExW(0, u"Recorder", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    pump();
    MSG m;
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE));
    PostMessageW(other, WM_APP + 1, 0, 0);
    PostMessageW(w, WM_APP + 2, 0, 0);
    // Another window's message stays queued; this window's one is seen, kept, then taken.
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 2));
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 2));
    EXPECT_FALSE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, other);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 1));
}
