/*
 * Feeds taps, moves, keys, focus changes and posted messages to a top-level window and its child,
 * and checks which of them receives what, and in which order. SetUp builds both windows from a
 * recording class, pumps, and empties the log, so the creation messages do not count. Tests then
 * drive input through the fixture and read the shared log, often through the mouse filter. The log
 * keeps growing within a test, so indexes count from the last time it was cleared.
 */
#include <algorithm>

#include "support/message_log.h"
#include "support/device_fixture.h"

using namespace ce::testing;

namespace {

struct Scene {
    HWND top;
    HWND child;
};

}  // namespace

class Input : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        clearMessageLog();
        // Without CS_DBLCLKS a second quick tap would arrive as another WM_LBUTTONDOWN.
        registerRecorder(CS_DBLCLKS);
        // A bordered top-level at (10, 20) and a child at (30, 40) of its client area.
        scene.top = CreateWindowExW(0, u"Recorder", u"", WS_BORDER | WS_VISIBLE, 10, 20, 200, 200, nullptr, nullptr,
                                    nullptr, nullptr);
        scene.child = CreateWindowExW(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, 30, 40, 50, 50, scene.top,
                                      reinterpret_cast<HMENU>(1), nullptr, nullptr);
        pump();
        clearMessageLog();
    }

    // Returns copies of the mouse messages since the last clear, in order of arrival. A later call
    // includes the earlier ones again.
    std::vector<Message> mouse() {
        std::vector<Message> out;
        for (auto& r : messageLog())
            if (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST) out.push_back(r);
        return out;
    }

    Scene scene{};
};

TEST_F(Input, TapGoesToTheWindowUnderTheStylusInClientCoordinates) {
    // Screen (45, 65) is client (34, 44) of the top-level and (4, 4) of the child.
    tap(45, 65);
    auto m = mouse();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].hwnd, scene.child);
    EXPECT_EQ(m[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    // The one-pixel border counts too: 45 - (10 + 1 + 30) = 4 and 65 - (20 + 1 + 40) = 4.
    EXPECT_EQ(m[0].lParam, MAKELPARAM(4, 4));
    EXPECT_EQ(m[1].msg, static_cast<UINT>(WM_LBUTTONUP));
    tap(15, 25);
    // Entries 0 and 1 belong to the first tap. This point lies left of and above the child, so the
    // parent gets it.
    EXPECT_EQ(mouse()[2].hwnd, scene.top);
    EXPECT_EQ(mouse()[2].lParam, MAKELPARAM(4, 4));
}

TEST_F(Input, CaptureTakesMovesOutsideAsUnsigned16BitHalves) {
    down(45, 65);
    SetCapture(scene.child);
    move(35, 55);   // left of and above the child: client (-6, -6)
    // This point is outside both windows, so only the capture can bring the release to the child.
    up(300, 300);
    auto m = mouse();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1].hwnd, scene.child);
    // -6 in 16 bits is 0xFFFA. A reader of these coordinates has to sign-extend each half.
    EXPECT_EQ(LOWORD(m[1].lParam), 0xFFFA);
    EXPECT_EQ(HIWORD(m[1].lParam), 0xFFFA);
    EXPECT_EQ(m[2].hwnd, scene.child);
    EXPECT_EQ(m[2].msg, static_cast<UINT>(WM_LBUTTONUP));
    ReleaseCapture();
}

TEST_F(Input, SecondQuickTapIsADoubleClickForClassesThatAskForIt) {
    tap(45, 65);
    tap(46, 66);
    auto m = mouse();
    // Down, up, double-click, up: the double-click replaces the second down message and is not
    // added to it.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[2].msg, static_cast<UINT>(WM_LBUTTONDBLCLK));
    // The third tap starts over.
    tap(46, 66);
    EXPECT_EQ(mouse()[4].msg, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST_F(Input, DisabledWindowsTakeNoInput) {
    EnableWindow(scene.child, FALSE);
    tap(45, 65);
    // The filter covers both windows, so the tap does not fall through to the parent either.
    EXPECT_TRUE(mouse().empty());
}

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters) {
    SetFocus(scene.child);
    clearMessageLog();
    key('A', u'a');
    std::vector<UINT> seq;
    for (auto& r : messageLog()) seq.push_back(r.msg);
    EXPECT_EQ(seq, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    EXPECT_EQ(messageLog()[1].wParam, static_cast<WPARAM>(u'a'));
    EXPECT_EQ(messageLog()[0].hwnd, scene.child);
}

TEST_F(Input, FocusChangeSendsKillThenSet) {
    SetFocus(scene.top);
    clearMessageLog();
    SetFocus(scene.child);
    ASSERT_EQ(messageLog().size(), 2u);
    EXPECT_EQ(messageLog()[0].hwnd, scene.top);
    EXPECT_EQ(messageLog()[0].msg, static_cast<UINT>(WM_KILLFOCUS));
    // WM_KILLFOCUS names the window that gains the focus.
    EXPECT_EQ(messageLog()[0].wParam, reinterpret_cast<WPARAM>(scene.child));
    EXPECT_EQ(messageLog()[1].msg, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), scene.child);
}

TEST_F(Input, PeekWithWindowFilterLeavesOtherWindowsMessages) {
    PostMessageW(scene.top, WM_USER + 1, 0, 0);
    PostMessageW(scene.child, WM_USER + 2, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, scene.child, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageW(&m, scene.child, 0, 0, PM_REMOVE));
    // The parent's message is inside this number range, so only the window filter keeps it out.
    EXPECT_FALSE(PeekMessageW(&m, scene.child, WM_USER, WM_USER + 10, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
}

TEST_F(Input, QuitEndsGetMessageWithItsCode) {
    PostQuitMessage(7);
    MSG m;
    // GetMessageW returns 0 for WM_QUIT, which is what ends a message loop.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
}
