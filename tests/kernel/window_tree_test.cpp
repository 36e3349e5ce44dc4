/*
 * Exercises the life of windows: creation, lookup, text, activation and destruction, and what
 * calls on a dead handle return. Windows of the "Recorder" class write the messages they get to a
 * shared log, and messagesOf() picks out those of one window. Where a test checks the messages of
 * a single call, it clears the log just before that call, or messages from creation would be
 * counted too.
 */
#include <algorithm>

#include "support/message_log.h"
#include "support/device_fixture.h"

using namespace ce::testing;

class WindowTree : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        clearMessageLog();
        registerRecorder();
    }
};

TEST_F(WindowTree, CreationSendsDocumentedSequenceWithCreateStruct) {
    // A lambda used as a window procedure cannot capture, so the copy goes to a static. The copy
    // is shallow: lpszName must still point at live text when it is read below.
    static CREATESTRUCTW seen;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTW*>(l);
        return recordingProc(h, m, w, l);
    };
    wc.lpszClassName = u"Peek";
    ASSERT_TRUE(RegisterClassW(&wc));
    // The class was registered as "Peek"; creating it as "peek" also shows that class names are
    // matched without regard to case.
    HWND w = CreateWindowExW(0, u"peek", u"Title", WS_BORDER, 10, 20, 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(messagesOf(w), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.cy, 50);
    EXPECT_EQ(std::u16string(seen.lpszName), u"Title");
    // WS_BORDER takes one pixel on each side: the client area is 98 x 48.
    auto size = std::find_if(messageLog().begin(), messageLog().end(), [](auto& r) { return r.msg == WM_SIZE; });
    EXPECT_EQ(size->lParam, MAKELPARAM(98, 48));
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 98);
    EXPECT_EQ(rc.bottom, 48);
}

TEST_F(WindowTree, DestroyTellsParentFirstAndFreesChildrenFirst) {
    HWND parent = CreateWindowExW(0, u"Recorder", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control id, here 7, which is how GetDlgItem
    // finds it.
    HWND child = CreateWindowExW(0, u"Recorder", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_EQ(GetDlgItem(parent, 7), child);
    clearMessageLog();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& r : messageLog())
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
    // WM_DESTROY goes from parent to child while both windows still exist; WM_NCDESTROY comes back
    // from child to parent as each one ends.
    std::vector<std::pair<HWND, UINT>> expected{
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(ce::kernel::windowCount(), 0u);
}

TEST_F(WindowTree, TextGoesThroughWindowMessages) {
    HWND w = CreateWindowExW(0, u"Recorder", u"abc", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The length leaves out the terminator, so "abc" gives 3.
    EXPECT_EQ(GetWindowTextLengthW(w), 3);
    char16_t buf[3];
    // The buffer size counts the terminator: two characters fit.
    EXPECT_EQ(GetWindowTextW(w, buf, 3), 2);
    EXPECT_EQ(std::u16string(buf), u"ab");
    clearMessageLog();
    SetWindowTextW(w, u"xyz");
    EXPECT_EQ(messagesOf(w), std::vector<UINT>{WM_SETTEXT});
}

TEST_F(WindowTree, FindWindowByClassIgnoresCase) {
    HWND w = CreateWindowExW(0, u"Recorder", u"Main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A null title matches windows with any title; a title that is given must match as well as the
    // class.
    EXPECT_EQ(FindWindowW(u"RECORDER", nullptr), w);
    EXPECT_EQ(FindWindowW(u"Recorder", u"Main"), w);
    EXPECT_EQ(FindWindowW(u"Recorder", u"Other"), nullptr);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
}

TEST_F(WindowTree, StaleHandlesFailCleanly) {
    HWND w = CreateWindowExW(0, u"Recorder", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(w);
    RECT r;
    EXPECT_FALSE(GetWindowRect(w, &r));
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    // SendMessageW has no separate error result, so a dead handle gives 0, which a live window
    // could also return.
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(w));
    // A child window cannot be created under a parent that is already destroyed.
    EXPECT_EQ(CreateWindowExW(0, u"Recorder", u"", WS_CHILD, 0, 0, 1, 1, w, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTree, ShowingActivatesAndHidingPassesActivationOn) {
    HWND a = CreateWindowExW(0, u"Recorder", u"", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, u"Recorder", u"", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // Both windows are shown in turn so that b is active and a is the visible window left to take
    // over when b is hidden.
    ShowWindow(a, SW_SHOW);
    ShowWindow(b, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), b);
    clearMessageLog();
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetForegroundWindow(), a);
    auto ba = messagesOf(b);
    // Only the presence of WM_ACTIVATE is checked, not its place among the other messages that
    // hiding sends.
    EXPECT_NE(std::find(ba.begin(), ba.end(), WM_ACTIVATE), ba.end());
    EXPECT_FALSE(IsWindowVisible(b));
}
