// How messages reach a window: from the queue or sent, and what the default procedure sends on the
// window's behalf, compared with the documented sequences.
#include <functional>

#include "support/device_fixture.h"
#include "support/message_log.h"

using namespace ce::testing;

namespace {

// The recorder class is registered before the log is cleared, so each test starts with an empty
// log and can create "Recorder" windows.
class Sequence : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the rest would run on a failed set-up.
        if (HasFatalFailure()) return;
        registerRecorder();
        clearMessageLog();
    }
};

TEST_F(Sequence, EachMessageCameTheWayTheDocumentationSays) {
    struct Case {
        const char* what;
        DWORD style;
        std::function<void(HWND)> act;
        std::vector<Expected> want;
    };
    const Case cases[] = {
        {"a posted message comes from the queue, after a sent one with the same values", 0,
         [](HWND w) {
             // The post comes first here but last in the expected list: SendMessageW calls the
             // window procedure before it returns, while the posted message waits in the queue
             // until pump().
             PostMessageW(w, WM_APP, 1, 2);
             SendMessageW(w, WM_APP, 1, 2);
             pump();
         },
         {{WM_APP, kSent | kWParam | kLParam, 1, 2}, {WM_APP, kPosted | kWParam | kLParam, 1, 2}}},
        {"WM_CLOSE left to the default procedure destroys the window", 0,
         [](HWND w) { SendMessageW(w, WM_CLOSE, 0, 0); },
         {{WM_CLOSE}, {WM_DESTROY, kSent | kDefProc}, {WM_NCDESTROY, kSent | kDefProc}}},
        {"a paint comes from the queue and BeginPaint sends the erase", WS_VISIBLE,
         [](HWND w) {
             // TRUE asks for the background to be erased. BeginPaint sends that erase while
             // WM_PAINT is being handled, so WM_PAINT is logged first.
             InvalidateRect(w, nullptr, TRUE);
             pump();
         },
         {{WM_PAINT, kPosted}, {WM_ERASEBKGND}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = CreateWindowExW(0, u"Recorder", u"", c.style, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        // Messages from creating and showing the window are drained and dropped, so the log holds
        // only what act causes.
        pump();
        clearMessageLog();
        c.act(w);
        EXPECT_EQ(sequenceMismatch(messageLog(), c.want), "");
        // The WM_CLOSE case has already destroyed its window; the other cases still need it done
        // here.
        if (IsWindow(w)) DestroyWindow(w);
        pump();
    }
}

TEST(SequenceMatch, OptionalEntriesMayBeMissingButNothingElse) {
    const std::vector<Message> got = {{nullptr, WM_SETFOCUS, 0, 0, kSent}, {nullptr, WM_COMMAND, 7, 0, kSent | kParent}};
    // WM_KILLFOCUS is absent from got and is passed over because it is optional. The other two
    // entries then match in order, with wParam 7 compared because kWParam is set.
    const std::vector<Expected> want = {{WM_KILLFOCUS, kSent | kOptional}, {WM_SETFOCUS}, {WM_COMMAND, kSent | kParent | kWParam, 7}};
    EXPECT_EQ(sequenceMismatch(got, want), "");
    // An empty result means a match, so each check from here on changes one thing and wants some
    // text back.
    EXPECT_NE(sequenceMismatch(got, {{WM_SETFOCUS}}), "") << "an extra message";
    EXPECT_NE(sequenceMismatch(got, {{WM_SETFOCUS}, {WM_COMMAND, kSent}}), "") << "not marked as the parent's";
    EXPECT_NE(sequenceMismatch(got, {{WM_SETFOCUS}, {WM_COMMAND, kSent | kParent | kWParam, 8}}), "") << "another wParam";
    EXPECT_NE(sequenceMismatch(got, {{WM_SETFOCUS, kPosted}, {WM_COMMAND, kSent | kParent}}), "") << "posted, not sent";
    EXPECT_NE(sequenceMismatch(got, {{WM_SETFOCUS}, {WM_COMMAND, kSent | kParent}, {WM_TIMER}}), "") << "one missing";
}

}  // namespace
