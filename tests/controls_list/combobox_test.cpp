// COMBOBOX (drop-down list) driven through messages, the stylus and keys.
#include "control_session.h"

namespace {

using ctltest::ControlSession;

// The program's interval list: 80 wide, the given height includes the dropped list.
constexpr DWORD kIntervalStyle = WS_VSCROLL | CBS_DISABLENOSCROLL | CBS_DROPDOWNLIST;

// Each test builds its boxes with makeCombo, drives them by messages, taps or keys, and then
// compares commandCodes() with the exact sequence of notifications expected.
class ComboBoxTest : public ControlSession {
protected:
    // The height is that of the box together with its dropped list, not of the closed box. Tests
    // that keep the default 27 items start with entry 0 selected and have 26 as their last index.
    HWND makeCombo(int x, int y, int height, int items = 27) {
        HWND cb = child(u"COMBOBOX", kIntervalStyle, x, y, 80, height, 1003);
        for (int i = 0; i < items; ++i) {
            // Letters repeat after Z, so item 26 is "Interval A" again; tell items apart by index,
            // not by text.
            const std::u16string text = u"Interval " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
            SendMessageW(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // With no items, index 0 is out of range and the box stays without a selection, which the
        // message table relies on in its first step.
        SendMessageW(cb, CB_SETCURSEL, 0, 0);
        pump();
        return cb;
    }
    // The lookup goes by class name alone and would find the list of any box, so tests keep at
    // most one list open at a time. A null result is how they tell that the list is gone.
    static HWND dropList() { return FindWindowW(u"ComboLBox", nullptr); }
    LRESULT send(HWND cb, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(cb, msg, w, l); }
    std::vector<int> commandCodes() const {
        std::vector<int> out;
        // Focus notifications are left out because a tap or SetFocus can bring them in between,
        // and the expected sequences are compared whole.
        for (const auto& n : rec.notes)
            if (n.msg == WM_COMMAND && n.code != CBN_SETFOCUS && n.code != CBN_KILLFOCUS) out.push_back(n.code);
        return out;
    }
    // Taps the item `index` of the dropped list (which must show it).
    void tapListItem(int index) {
        // The point is the middle of the item's row, counted from the first visible item: with
        // rows 12 high and top index 0, item 3 is tapped at y 42. A failed ASSERT here returns
        // only from this helper, so the calling test carries on.
        HWND list = dropList();
        ASSERT_NE(list, nullptr);
        const int ih = static_cast<int>(send(list, LB_GETITEMHEIGHT));
        const int top = static_cast<int>(send(list, LB_GETTOPINDEX));
        tap(list, 10, (index - top) * ih + ih / 2);
    }
};

// The height given at creation goes to the dropped rectangle, while the window itself shrinks to
// one line, between 13 and 29 pixels here.
TEST_F(ComboBoxTest, ClosedBoxIsOneLineHighAndRemembersTheDropHeight) {
    HWND cb = makeCombo(98, 20, 208);
    RECT r{};
    GetWindowRect(cb, &r);
    EXPECT_GT(r.bottom - r.top, 12);
    EXPECT_LT(r.bottom - r.top, 30);
    RECT dropped{};
    send(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 208);

    // Moving it with a new height changes the dropped height, not the box.
    MoveWindow(cb, 98, 20, 80, 134, TRUE);
    pump();
    RECT after{};
    // The box must keep its earlier height even though MoveWindow asked for 134; only the dropped
    // rectangle takes the new value.
    GetWindowRect(cb, &after);
    EXPECT_EQ(after.bottom - after.top, r.bottom - r.top);
    send(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 134);
}

// Changes made by the program through messages send no notifications, unlike those made by the
// user, so the list of codes must stay empty to the end.
TEST_F(ComboBoxTest, MessagesAnswerAsDocumentedAndNotifyNothing) {
    HWND cb = makeCombo(98, 20, 208, 0);
    const auto text = [](const char16_t* s) { return reinterpret_cast<LPARAM>(s); };
    struct Step { UINT msg; WPARAM w; LPARAM l; LRESULT want; const char* what; };
    // The steps build on each other and can't be reordered. After the insert the items are "now",
    // "1 minute", "2 minutes"; with 2 selected, deleting item 0 moves the selection to 1, where "2
    // minutes" now is.
    const Step steps[] = {
        {CB_GETCURSEL, 0, 0, CB_ERR, "nothing selected"},
        {CB_ADDSTRING, 0, text(u"1 minute"), 0, "add"},
        {CB_ADDSTRING, 0, text(u"2 minutes"), 1, "add appends"},
        {CB_INSERTSTRING, 0, text(u"now"), 0, "insert first"},
        {CB_INSERTSTRING, 5, text(u"x"), CB_ERR, "insert past the end"},
        {CB_GETCOUNT, 0, 0, 3, "count"},
        {CB_SETCURSEL, 2, 0, 2, "select"},
        {CB_GETCURSEL, 0, 0, 2, "selected"},
        {CB_GETLBTEXTLEN, 2, 0, 9, "text length"},
        {CB_GETLBTEXTLEN, 3, 0, CB_ERR, "no such item"},
        {CB_DELETESTRING, 0, 0, 2, "delete returns the count left"},
        {CB_GETCURSEL, 0, 0, 1, "selection follows its item"},
        {CB_SETCURSEL, 9, 0, CB_ERR, "out of range"},
        {CB_GETCURSEL, 0, 0, CB_ERR, "out of range clears"},
        {CB_GETDROPPEDSTATE, 0, 0, FALSE, "closed"},
        {CB_RESETCONTENT, 0, 0, CB_OKAY, "reset"},
        {CB_GETCOUNT, 0, 0, 0, "empty"},
    };
    for (const auto& s : steps) EXPECT_EQ(send(cb, s.msg, s.w, s.l), s.want) << s.what;
    // Notifications that were posted rather than sent would arrive here, so the check below covers
    // them too.
    pump();
    EXPECT_TRUE(commandCodes().empty());
}

// CBN_SELCHANGE comes only when the choice differs from the current selection; tapping the
// selected entry still ends with CBN_SELENDOK and CBN_CLOSEUP.
TEST_F(ComboBoxTest, ChoosingFromTheDroppedListNotifiesInOrder) {
    struct Case { const char* what; int choose; std::vector<int> want; int wantSel; };
    const Case cases[] = {
        {"another entry", 3, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 3},
        {"the entry already selected", 0, {CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}, 0},
    };
    for (const auto& c : cases) {
        HWND cb = makeCombo(98, 20, 208);
        rec.notes.clear();
        tap(cb, 10, 5);
        ASSERT_TRUE(send(cb, CB_GETDROPPEDSTATE)) << c.what;
        HWND list = dropList();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(IsWindowVisible(list));
        tapListItem(c.choose);
        EXPECT_EQ(commandCodes(), c.want) << c.what;
        EXPECT_EQ(send(cb, CB_GETCURSEL), c.wantSel) << c.what;
        EXPECT_FALSE(send(cb, CB_GETDROPPEDSTATE));
        EXPECT_EQ(dropList(), nullptr);
        // A program reads the choice inside its handler, so the state at the moment of
        // CBN_SELENDOK matters, not just the final one: the selection is already set and the list
        // already down, although CBN_CLOSEUP has yet to come.
        for (const auto& n : rec.notes) {
            if (n.code != CBN_SELENDOK) continue;
            EXPECT_EQ(n.value, c.wantSel) << "CB_GETCURSEL answers the choice at CBN_SELENDOK";
            EXPECT_EQ(n.extra, FALSE) << "the list is closed when CBN_SELENDOK arrives";
        }
        // The next case puts its box in the same place, so this one has to go first.
        DestroyWindow(cb);
        pump();
    }
}

TEST_F(ComboBoxTest, TapOutsideCancels) {
    HWND cb = makeCombo(98, 20, 208);
    // A selection other than the initial 0 shows that cancelling keeps the old entry instead of
    // resetting it.
    send(cb, CB_SETCURSEL, 4);
    rec.notes.clear();
    tap(cb, 10, 5);
    // The point is left of the box, which starts at x 98, and below its list, which ends by y 228,
    // so the tap lands on the parent.
    tap(parent, 5, 280);
    EXPECT_EQ(commandCodes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(send(cb, CB_GETCURSEL), 4);
    EXPECT_EQ(dropList(), nullptr);

    // A second tap on the box closes the list it opened.
    rec.notes.clear();
    tap(cb, 10, 5);
    tap(cb, 10, 5);
    // The single CBN_DROPDOWN shows that the tap which closes the list does not open it again.
    EXPECT_EQ(commandCodes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, ListDropsAboveWhenThereIsNoRoomBelow) {
    struct Case { int y; int height; bool above; };
    // The first and last boxes have room below: 20 + 208 = 228 and 100 + 60 = 160. The other two
    // would reach 471 and 323, so their lists must go above the box.
    const Case cases[] = {{20, 208, false}, {263, 208, true}, {189, 134, true}, {100, 60, false}};
    for (const auto& c : cases) {
        HWND cb = makeCombo(98, c.y, c.height);
        tap(cb, 10, 5);
        HWND list = dropList();
        ASSERT_NE(list, nullptr) << c.y;
        RECT box{}, lr{};
        GetWindowRect(cb, &box);
        GetWindowRect(list, &lr);
        if (c.above) {
            // Equal edges pass because a rectangle's bottom is exclusive: the list may touch the
            // box but not cover it.
            EXPECT_LE(lr.bottom, box.top) << c.y;
        } else {
            EXPECT_GE(lr.top, box.bottom) << c.y;
        }
        EXPECT_GE(lr.top, 0);
        EXPECT_LE(lr.bottom, GetSystemMetrics(SM_CYSCREEN));
        // The given height is an upper bound, so a list may come out shorter, but never taller
        // than the program asked for.
        EXPECT_LE(lr.bottom - lr.top, c.height);
        // Escape closes the list before the next case, whose dropList() would otherwise find this
        // one.
        key(VK_ESCAPE);
        EXPECT_EQ(dropList(), nullptr);
        DestroyWindow(cb);
        pump();
    }
}

// A key that moves the selection sends exactly one CBN_SELCHANGE and nothing about a list. At
// either end the key has no effect and must stay silent: Up at 0, Down at 26.
TEST_F(ComboBoxTest, KeysOnTheClosedBoxChangeTheSelection) {
    HWND cb = makeCombo(98, 20, 208);
    // Injected keys go to the focused window, so without this the box would not see them.
    SetFocus(cb);
    pump();
    struct Step { UINT vk; int wantSel; bool notifies; };
    const Step steps[] = {
        {VK_DOWN, 1, true}, {VK_DOWN, 2, true}, {VK_UP, 1, true}, {VK_HOME, 0, true},
        {VK_UP, 0, false}, {VK_END, 26, true}, {VK_DOWN, 26, false},
    };
    for (const auto& s : steps) {
        rec.notes.clear();
        key(s.vk);
        EXPECT_EQ(send(cb, CB_GETCURSEL), s.wantSel) << s.vk;
        EXPECT_EQ(commandCodes(), s.notifies ? std::vector<int>{CBN_SELCHANGE} : std::vector<int>{}) << s.vk;
    }
}

// The box has to tell a release that follows its own key-down from one that arrives alone, or an
// ordinary press would move twice. The selection goes 0, 1, 2 and back to 1.
TEST_F(ComboBoxTest, ForwardedKeyUpMovesOncePerPress) {
    HWND cb = makeCombo(98, 20, 208);
    SetFocus(cb);
    pump();
    // The real key reaches the box: its press moves once and its release adds nothing.
    key(VK_DOWN);
    EXPECT_EQ(send(cb, CB_GETCURSEL), 1);
    // A key-up alone (its key-down went elsewhere) moves once.
    SendMessageW(cb, WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(send(cb, CB_GETCURSEL), 2);
    SendMessageW(cb, WM_KEYUP, VK_UP, 0);
    EXPECT_EQ(send(cb, CB_GETCURSEL), 1);
}

// 0x73 is F4, which opens the list and, pressed again, accepts as Enter does. Moving inside the
// open list is not reported: two Downs and Enter give a single CBN_SELCHANGE, and Escape gives
// none and leaves the selection at 0.
TEST_F(ComboBoxTest, KeysOnTheDroppedList) {
    struct Case { const char* what; std::vector<UINT> keys; std::vector<int> want; int wantSel; };
    const Case cases[] = {
        {"F4 then Enter", {0x73, VK_DOWN, VK_DOWN, VK_RETURN},
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 2},
        {"F4 then Escape", {0x73, VK_DOWN, VK_ESCAPE}, {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}, 0},
        {"F4 twice", {0x73, VK_DOWN, 0x73}, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 1},
    };
    for (const auto& c : cases) {
        HWND cb = makeCombo(98, 20, 208);
        SetFocus(cb);
        pump();
        rec.notes.clear();
        for (UINT vk : c.keys) key(vk);
        EXPECT_EQ(commandCodes(), c.want) << c.what;
        EXPECT_EQ(send(cb, CB_GETCURSEL), c.wantSel) << c.what;
        EXPECT_EQ(dropList(), nullptr) << c.what;
        DestroyWindow(cb);
        pump();
    }
}

TEST_F(ComboBoxTest, ProgramMayDestroyTheComboFromItsNotification) {
    HWND cb = makeCombo(98, 20, 208);
    // CBN_CLOSEUP normally follows CBN_SELENDOK, so the box is destroyed while still in the middle
    // of closing up. It must not go on using its window after the notification returns, and its
    // list has to disappear with it.
    rec.onNote = [](const ctltest::Note& n, HWND from) {
        if (n.code == CBN_SELENDOK) DestroyWindow(from);
    };
    tap(cb, 10, 5);
    tapListItem(2);
    EXPECT_FALSE(IsWindow(cb));
    EXPECT_EQ(dropList(), nullptr);
    // The hook is removed so that it can't act on notifications sent while the fixture shuts down.
    rec.onNote = nullptr;
}

// One picture holds four states: closed, focused, disabled and dropped. The dropped box stands in
// its own column at x 120, so its list does not cover the others.
TEST_F(ComboBoxTest, Looks) {
    HWND closed = makeCombo(10, 10, 150);
    HWND focused = makeCombo(10, 40, 150);
    send(focused, CB_SETCURSEL, 5);
    SetFocus(focused);
    HWND grey = makeCombo(10, 70, 150);
    EnableWindow(grey, FALSE);
    HWND open = makeCombo(120, 10, 120);
    send(open, CB_SETCURSEL, 3);
    pump();
    // The list is opened last, after the other boxes are set up, so that nothing closes it before
    // the picture is taken.
    tap(open, 10, 5);
    (void)closed;
    expectScreenMatchesGolden("combobox_states");
    key(VK_ESCAPE);
}

TEST_F(ComboBoxTest, OnlyTheDropDownListIsMade) {
    struct Case { DWORD style; bool accepted; const char* what; };
    // CBS_DROPDOWNLIST is 0x0003, both kind bits together, so checking for either bit alone would
    // let the two kinds with an edit field through. The last three cases add one unsupported bit
    // to a valid kind, and that must fail the creation rather than be ignored.
    const Case cases[] = {
        {CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS | CBS_DISABLENOSCROLL | WS_VSCROLL, true, "all it supports"},
        {0x0001, false, "CBS_SIMPLE has an edit field"},
        {0x0002, false, "CBS_DROPDOWN has an edit field"},
        {0, false, "no kind at all"},
        {CBS_DROPDOWNLIST | 0x0010, false, "CBS_OWNERDRAWFIXED"},
        {CBS_DROPDOWNLIST | 0x0040, false, "CBS_AUTOHSCROLL, for an edit field"},
        {CBS_DROPDOWNLIST | 0x0400, false, "CBS_NOINTEGRALHEIGHT"},
    };
    for (const auto& c : cases) {
        // Clearing the error first ensures that ERROR_INVALID_PARAMETER comes from this creation
        // and not from an earlier case.
        SetLastError(0);
        HWND cb = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | c.style, 0, 0, 80, 100, parent, nullptr, nullptr,
                                  nullptr);
        EXPECT_EQ(cb != nullptr, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
        }
        if (cb) DestroyWindow(cb);
    }
}

}  // namespace
