// LISTBOX driven through messages, the stylus and keys, with the parent's notifications recorded.
#include "control_session.h"

namespace {

using ctltest::ControlSession;

class ListBoxTest : public ControlSession {
protected:
    HWND makeList(DWORD style, int items, int height = 72) {
        HWND lb = child(u"LISTBOX", style, 2, 10, 153, height, 200);
        for (int i = 0; i < items; ++i) {
            const std::u16string text = u"Page " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
            SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        pump();
        return lb;
    }
    int itemHeight(HWND lb) { return static_cast<int>(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0)); }
    // Client point in the middle of the row `row` counted from the top row shown.
    int rowY(HWND lb, int row) { return row * itemHeight(lb) + itemHeight(lb) / 2; }
    LRESULT send(HWND lb, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(lb, msg, w, l); }

    static constexpr DWORD kPageList = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL | WS_VSCROLL |
                                       WS_BORDER | WS_TABSTOP;
};

TEST_F(ListBoxTest, MessagesAnswerAsDocumentedAndNotifyNothing) {
    HWND lb = makeList(kPageList, 0);
    const auto text = [](const char16_t* s) { return reinterpret_cast<LPARAM>(s); };
    struct Step { UINT msg; WPARAM w; LPARAM l; LRESULT want; const char* what; };
    const Step steps[] = {
        {LB_GETCURSEL, 0, 0, LB_ERR, "nothing selected at first"},
        {LB_ADDSTRING, 0, text(u"1) one"), 0, "add"},
        {LB_ADDSTRING, 0, text(u"2) two"), 1, "add appends, unsorted"},
        {LB_ADDSTRING, 0, text(u"0) zero"), 2, "unsorted even when out of order"},
        {LB_INSERTSTRING, static_cast<WPARAM>(-1), text(u"3) three"), 3, "-1 appends"},
        {LB_INSERTSTRING, 1, text(u"x"), 1, "insert in the middle"},
        {LB_INSERTSTRING, 9, text(u"y"), LB_ERR, "past the end"},
        {LB_GETCOUNT, 0, 0, 5, "count"},
        {LB_GETTEXTLEN, 4, 0, 8, "text length"},
        {LB_GETTEXTLEN, 5, 0, LB_ERR, "no such item"},
        {LB_SETCURSEL, 2, 0, 2, "select"},
        {LB_GETCURSEL, 0, 0, 2, "selected"},
        {LB_SETCURSEL, 7, 0, LB_ERR, "out of range"},
        {LB_GETCURSEL, 0, 0, 2, "out of range keeps the selection"},
        {LB_DELETESTRING, 0, 0, 4, "delete returns the count left"},
        {LB_GETCURSEL, 0, 0, 1, "selection follows its item"},
        {LB_DELETESTRING, 4, 0, LB_ERR, "delete past the end"},
        {LB_FINDSTRING, static_cast<WPARAM>(-1), text(u"2)"), 1, "prefix search"},
        {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text(u"0) ZERO"), 2, "exact, case ignored"},
        {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text(u"0)"), LB_ERR, "exact needs the whole text"},
        {LB_SETCURSEL, static_cast<WPARAM>(-1), 0, LB_ERR, "-1 clears and answers LB_ERR"},
        {LB_GETCURSEL, 0, 0, LB_ERR, "cleared"},
        {LB_SETTOPINDEX, 9, 0, LB_ERR, "top past the end"},
        {LB_RESETCONTENT, 0, 0, LB_OKAY, "reset"},
        {LB_GETCOUNT, 0, 0, 0, "empty"},
    };
    for (const auto& s : steps) EXPECT_EQ(send(lb, s.msg, s.w, s.l), s.want) << s.what;
    pump();
    EXPECT_TRUE(rec.codes(WM_COMMAND).empty()) << "program changes send no notification";
}

TEST_F(ListBoxTest, GetTextCopiesTheItemWithItsTerminator) {
    HWND lb = makeList(kPageList, 0);
    send(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"12) Shopping"));
    char16_t buf[32];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(send(lb, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf)), 12);
    EXPECT_EQ(std::u16string(buf), u"12) Shopping");
    EXPECT_EQ(buf[13], u'#');
    EXPECT_EQ(send(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), LB_ERR);
    EXPECT_EQ(send(lb, LB_GETTEXT, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SortedListPlacesItemsInOrder) {
    HWND lb = makeList(LBS_SORT | WS_VSCROLL | WS_BORDER, 0);
    for (const char16_t* s : {u"pear", u"Apple", u"fig"}) send(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char16_t buf[16];
    send(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(std::u16string(buf), u"fig");
}

TEST_F(ListBoxTest, StylusSelectionNotifiesOncePerChange) {
    struct Case { const char* what; DWORD style; std::vector<int> rows; int wantSel; std::vector<int> wantCodes; };
    const Case cases[] = {
        {"tap selects", kPageList, {2}, 2, {LBN_SELCHANGE}},
        {"tap the same item twice", kPageList, {1, 1}, 1, {LBN_SELCHANGE}},
        {"two items", kPageList, {0, 3}, 3, {LBN_SELCHANGE, LBN_SELCHANGE}},
        {"no LBS_NOTIFY", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, {2}, 2, {}},
    };
    for (const auto& c : cases) {
        HWND lb = makeList(c.style, 10);
        rec.notes.clear();
        for (int row : c.rows) {
            tap(lb, 20, rowY(lb, row));
            // Far enough apart in time that two taps are not a double tap.
            Sleep(GetDoubleClickTime() + 50);
        }
        EXPECT_EQ(send(lb, LB_GETCURSEL), c.wantSel) << c.what;
        std::vector<int> codes;
        for (const auto& n : rec.notes)
            if (n.msg == WM_COMMAND && n.code != LBN_SETFOCUS && n.code != LBN_KILLFOCUS) codes.push_back(n.code);
        EXPECT_EQ(codes, c.wantCodes) << c.what;
        DestroyWindow(lb);
    }
}

TEST_F(ListBoxTest, DraggingThroughItemsSelectsWhereTheStylusLifts) {
    HWND lb = makeList(kPageList, 10);
    rec.notes.clear();
    down(lb, 20, rowY(lb, 0));
    EXPECT_EQ(send(lb, LB_GETCURSEL), 0);
    move(lb, 20, rowY(lb, 1));
    move(lb, 20, rowY(lb, 3));
    EXPECT_EQ(send(lb, LB_GETCURSEL), 3);
    up(lb, 20, rowY(lb, 3));
    std::vector<int> sel;
    for (const auto& n : rec.notes)
        if (n.code == LBN_SELCHANGE) sel.push_back(n.value);
    EXPECT_EQ(sel, std::vector<int>{3}) << "one notification, after the selection settled";
}

TEST_F(ListBoxTest, DoubleTapSendsDoubleClickWithTheItemSelected) {
    HWND lb = makeList(kPageList, 10);
    rec.notes.clear();
    tap(lb, 20, rowY(lb, 4));
    tap(lb, 20, rowY(lb, 4));
    std::vector<int> codes;
    for (const auto& n : rec.notes)
        if (n.code == LBN_SELCHANGE || n.code == LBN_DBLCLK) codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(rec.notes.back().value, 4);
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndKeepItVisible) {
    HWND lb = makeList(kPageList, 30);
    SetFocus(lb);
    pump();
    RECT client{};
    GetClientRect(lb, &client);
    const int rows = client.bottom / itemHeight(lb);
    struct Step { UINT vk; int wantSel; };
    const Step steps[] = {
        {VK_DOWN, 0},                  // nothing selected: the first item
        {VK_DOWN, 1},
        {VK_UP, 0},
        {VK_UP, 0},                    // stays at the top, no notification
        {VK_END, 29},
        {VK_HOME, 0},
        {VK_NEXT, rows - 1},
        {VK_PRIOR, 0},
    };
    int expectedNotes = 0;
    int previous = -1;
    for (const auto& s : steps) {
        rec.notes.clear();
        key(s.vk);
        EXPECT_EQ(send(lb, LB_GETCURSEL), s.wantSel) << "key " << s.vk;
        expectedNotes = s.wantSel != previous ? 1 : 0;
        EXPECT_EQ(static_cast<int>(rec.codes(WM_COMMAND).size()), expectedNotes) << "key " << s.vk;
        const int top = static_cast<int>(send(lb, LB_GETTOPINDEX));
        EXPECT_LE(top, s.wantSel);
        EXPECT_GT(top + rows, s.wantSel) << "selection shown";
        previous = s.wantSel;
    }
    EXPECT_EQ(send(lb, WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListBoxTest, ScrollBarArrowsAndTrackScrollTheList) {
    HWND lb = makeList(kPageList, 30);
    RECT c{};
    GetClientRect(lb, &c);
    const int barX = c.right - 5;
    tap(lb, barX, c.bottom - 4);                     // down arrow
    EXPECT_EQ(send(lb, LB_GETTOPINDEX), 1);
    tap(lb, barX, 3);                                // up arrow
    EXPECT_EQ(send(lb, LB_GETTOPINDEX), 0);
    tap(lb, barX, c.bottom - 16);                    // track below the thumb: a page
    const int rows = c.bottom / itemHeight(lb);
    EXPECT_EQ(send(lb, LB_GETTOPINDEX), rows);
    EXPECT_EQ(send(lb, LB_GETCURSEL), LB_ERR) << "scrolling selects nothing";
    EXPECT_TRUE(rec.codes(WM_COMMAND).empty() ||
                rec.codes(WM_COMMAND) == std::vector<int>{LBN_SETFOCUS});
}

TEST_F(ListBoxTest, HeightShrinksToWholeRowsUnlessAskedNotTo) {
    HWND integral = makeList(WS_BORDER, 3, 75);
    HWND free = makeList(WS_BORDER | LBS_NOINTEGRALHEIGHT, 3, 75);
    RECT a{}, b{};
    GetClientRect(integral, &a);
    GetClientRect(free, &b);
    EXPECT_EQ(a.bottom % itemHeight(integral), 0);
    EXPECT_EQ(b.bottom, 73);
}

TEST_F(ListBoxTest, Looks) {
    HWND few = makeList(kPageList, 3);
    HWND many = child(u"LISTBOX", kPageList, 2, 90, 153, 72, 201);
    for (int i = 0; i < 12; ++i) {
        const std::u16string s = std::u16string(u"Item ") + static_cast<char16_t>(u'a' + i);
        SendMessageW(many, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    SendMessageW(many, LB_SETCURSEL, 5, 0);
    SendMessageW(few, LB_SETCURSEL, 1, 0);
    HWND grey = child(u"LISTBOX", kPageList, 2, 170, 153, 40, 202);
    SendMessageW(grey, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Disabled"));
    EnableWindow(grey, FALSE);
    SetFocus(many);
    expectScreenMatchesGolden("listbox_states");
}

}  // namespace
