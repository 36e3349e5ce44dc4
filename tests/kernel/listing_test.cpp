// The window list and the screen asked for over the program's socket while the program is building a
// window: the answer shows whole windows, and a program waiting for input inside the building still answers.
#include <atomic>
#include <chrono>
#include <thread>

#include "common/socket_line.h"
#include "kernel/event_loop.h"
#include "support/device_fixture.h"

namespace {

using namespace std::chrono_literals;

// One `cedevice windows` from another thread, as the tool sends it.
class ListingRequest {
public:
    explicit ListingRequest(std::filesystem::path socket)
        : thread_([this, socket = std::move(socket)] {
              sent_ = true;
              std::string data, error;
              answered_ = ce::ipc::requestData(socket, "windows", data, error, 10000);
              if (answered_) listing_ = std::move(data);
              done_ = true;
          }) {}
    ~ListingRequest() { thread_.join(); }
    bool sent() const { return sent_; }
    bool done() const { return done_; }
    bool answered() const { return answered_; }
    // Read once the request is done.
    std::string listing() const { return done_ ? listing_ : std::string(); }

private:
    std::string listing_;
    std::atomic<bool> sent_{false}, done_{false}, answered_{false};
    std::thread thread_;
};

class Listing : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(ce::kernel::startProgramSocket());
        socket_ = root() / "run" / ("prog-" + std::to_string(::getpid()) + ".sock");
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Listing::builderProc;
        wc.lpszClassName = u"Builder";
        ASSERT_TRUE(RegisterClassW(&wc));
    }
    void TearDown() override {
        request_.reset();
        ce::kernel::stopProgramSocket();
        DeviceFixture::TearDown();
    }

    // Pumps as a program's loop does until the request is answered (or a few seconds have passed).
    static void pumpUntilAnswered() {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!request_->done() && std::chrono::steady_clock::now() < until) {
            pump();
            std::this_thread::sleep_for(1ms);
        }
    }
    // Spins PeekMessage as a program checking for input in the middle of its work, long enough for a
    // request that has been sent to arrive.
    static void peekAfterTheRequest() {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!request_->sent() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        const auto spin = std::chrono::steady_clock::now() + 300ms;
        MSG m;
        while (std::chrono::steady_clock::now() < spin && !request_->done()) {
            PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
            std::this_thread::sleep_for(1ms);
        }
    }

    enum class Middle { Peeks, ShowsABox };
    static inline Middle middle_ = Middle::Peeks;
    static inline std::unique_ptr<ListingRequest> request_;
    std::filesystem::path socket_;

private:
    static void CALLBACK closeBoxOnceAnswered(HWND, UINT, UINT_PTR id, DWORD) {
        if (!request_->done()) return;
        if (HWND box = FindWindowW(nullptr, u"Building")) PostMessageW(box, WM_COMMAND, IDOK, 0);
        KillTimer(nullptr, id);
    }
    // WM_CREATE makes one child, lets the request in (peeking, or waiting for the user in a box), then makes
    // the second.
    static LRESULT CALLBACK builderProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg != WM_CREATE) return DefWindowProcW(w, msg, wParam, lParam);
        CreateWindowExW(0, u"STATIC", u"first", WS_CHILD | WS_VISIBLE, 0, 0, 50, 10, w, nullptr, nullptr, nullptr);
        if (middle_ == Middle::Peeks) {
            peekAfterTheRequest();
        } else {
            SetTimer(nullptr, 0, 10, &Listing::closeBoxOnceAnswered);
            MessageBoxW(nullptr, u"Asked while building", u"Building", MB_OK);
        }
        CreateWindowExW(0, u"STATIC", u"second", WS_CHILD | WS_VISIBLE, 0, 10, 50, 10, w, nullptr, nullptr, nullptr);
        return 0;
    }
};

TEST_F(Listing, AWindowPumpingWhileItIsBuiltIsListedWhole) {
    middle_ = Middle::Peeks;
    request_ = std::make_unique<ListingRequest>(socket_);
    HWND w = CreateWindowExW(0, u"Builder", u"Built", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    EXPECT_FALSE(request_->done()) << "not answered in the middle of the building";
    pumpUntilAnswered();
    ASSERT_TRUE(request_->answered());
    const std::string listing = request_->listing();
    EXPECT_NE(listing.find("\"text\":\"Built\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"text\":\"first\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"text\":\"second\""), std::string::npos) << listing;
    DestroyWindow(w);
}

TEST_F(Listing, ABoxWaitingForTheUserInsideTheBuildingIsListedWithItsText) {
    middle_ = Middle::ShowsABox;
    request_ = std::make_unique<ListingRequest>(socket_);
    HWND w = CreateWindowExW(0, u"Builder", u"Built", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    ASSERT_TRUE(request_->answered()) << "answered while the box waited";
    const std::string listing = request_->listing();
    EXPECT_NE(listing.find("\"text\":\"Asked while building\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"text\":\"OK\""), std::string::npos) << listing;
    DestroyWindow(w);
}

}  // namespace
