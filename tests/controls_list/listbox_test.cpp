// LISTBOX driven through messages, the stylus and keys, with the parent's notifications recorded.
#include "control_session.h"

namespace {

using ctltest::ControlSession;

// The lists made here are children of the recording parent, so their notifications end up in rec,
// which lives as long as the test and has to be cleared between steps that count them.
class ListBoxTest : public ControlSession {
protected:
    // Creates the list at a fixed place with id 200, so two lists made in one test overlap unless
    // the first is destroyed. The last pump() lets the list settle before a test sends input to
    // it.
    HWND makeList(DWORD style, int items, int height = 72) {
        HWND lb = child(u"LISTBOX", style, 2, 10, 153, height, 200);
        for (int i = 0; i < items; ++i) {
            // The letter starts again after Z, so in a list of 30 items "Page A" to "Page D" occur
            // twice; tests on such lists go by index, not by text.
            const std::u16string text = u"Page " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
            SendMessageW(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        pump();
        return lb;
    }
    // Asked from the list each time, so the tap positions stay right whatever the row height is,
    // also after LB_SETITEMHEIGHT.
    int itemHeight(HWND lb) { return static_cast<int>(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0)); }
    // Client point in the middle of the row `row` counted from the top row shown.
    int rowY(HWND lb, int row) { return row * itemHeight(lb) + itemHeight(lb) / 2; }
    LRESULT send(HWND lb, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(lb, msg, w, l); }

    // LBS_NOTIFY is what makes the list tell its parent about selections. LBS_NOINTEGRALHEIGHT
    // keeps the height as given, and LBS_DISABLENOSCROLL keeps the bar in view, disabled, when the
    // items fit.
    static constexpr DWORD kPageList = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL | WS_VSCROLL |
                                       WS_BORDER | WS_TABSTOP;
};

TEST_F(ListBoxTest, MessagesAnswerAsDocumentedAndNotifyNothing) {
    HWND lb = makeList(kPageList, 0);
    const auto text = [](const char16_t* s) { return reinterpret_cast<LPARAM>(s); };
    struct Step { UINT msg; WPARAM w; LPARAM l; LRESULT want; const char* what; };
    // The steps share one list and build on each other, so a step put in between shifts the
    // indices after it. After the inserts the list is "1) one", "x", "2) two", "0) zero", "3)
    // three"; deleting the first leaves four, and the selected "2) two" moves from 2 to 1, where
    // the searches then find it.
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
    // Delivers whatever is still queued, so that a late notification would be counted as well.
    pump();
    EXPECT_TRUE(rec.codes(WM_COMMAND).empty()) << "program changes send no notification";
}

TEST_F(ListBoxTest, GetTextCopiesTheItemWithItsTerminator) {
    HWND lb = makeList(kPageList, 0);
    send(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"12) Shopping"));
    char16_t buf[32];
    // The filler shows how far the list writes: 12 characters and the terminator take up 0 to 12,
    // so buf[13] must still hold its mark.
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(send(lb, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf)), 12);
    EXPECT_EQ(std::u16string(buf), u"12) Shopping");
    EXPECT_EQ(buf[13], u'#');
    // Both refusals answer LB_ERR: index 1 is past the single item, and the last call gives no
    // buffer to copy into.
    EXPECT_EQ(send(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), LB_ERR);
    EXPECT_EQ(send(lb, LB_GETTEXT, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SortedListPlacesItemsInOrder) {
    HWND lb = makeList(LBS_SORT | WS_VSCROLL | WS_BORDER, 0);
    for (const char16_t* s : {u"pear", u"Apple", u"fig"}) send(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char16_t buf[16];
    // Added last, "fig" belongs between "Apple" and "pear", so index 1 tells sorting from
    // appending, which would leave "Apple" there.
    send(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(std::u16string(buf), u"fig");
}

// A notification stands for a change of selection, not for a tap: tapping row 1 twice gives one
// LBN_SELCHANGE. Without LBS_NOTIFY the selection still moves, but the parent hears nothing.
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
        // rec is shared by all cases, so notes from the previous list, or from creating this one,
        // must go before the taps.
        rec.notes.clear();
        for (int row : c.rows) {
            tap(lb, 20, rowY(lb, row));
            // Far enough apart in time that two taps are not a double tap.
            Sleep(GetDoubleClickTime() + 50);
        }
        EXPECT_EQ(send(lb, LB_GETCURSEL), c.wantSel) << c.what;
        // Focus codes are left out because a tap may also bring the focus to the list, which is
        // not what is counted here.
        std::vector<int> codes;
        for (const auto& n : rec.notes)
            if (n.msg == WM_COMMAND && n.code != LBN_SETFOCUS && n.code != LBN_KILLFOCUS) codes.push_back(n.code);
        EXPECT_EQ(codes, c.wantCodes) << c.what;
        // The next case puts its list at the same place, where this one would overlap it and could
        // take its taps.
        DestroyWindow(lb);
    }
}

// The selection follows the stylus at once, as LB_GETCURSEL shows while it is still down, but the
// parent is told when it lifts. The passing stops at rows 0 and 1 leave no note.
TEST_F(ListBoxTest, DraggingThroughItemsSelectsWhereTheStylusLifts) {
    HWND lb = makeList(kPageList, 10);
    rec.notes.clear();
    down(lb, 20, rowY(lb, 0));
    EXPECT_EQ(send(lb, LB_GETCURSEL), 0);
    move(lb, 20, rowY(lb, 1));
    move(lb, 20, rowY(lb, 3));
    EXPECT_EQ(send(lb, LB_GETCURSEL), 3);
    up(lb, 20, rowY(lb, 3));
    // The value is what LB_GETCURSEL answered inside the notification, so this also checks that
    // the selection was already 3 when the parent heard of it.
    std::vector<int> sel;
    for (const auto& n : rec.notes)
        if (n.code == LBN_SELCHANGE) sel.push_back(n.value);
    EXPECT_EQ(sel, std::vector<int>{3}) << "one notification, after the selection settled";
}

TEST_F(ListBoxTest, DoubleTapSendsDoubleClickWithTheItemSelected) {
    HWND lb = makeList(kPageList, 10);
    rec.notes.clear();
    // No wait between the taps, unlike in the test of single taps, so the second falls within the
    // double click time. It changes no selection and therefore adds LBN_DBLCLK but no second
    // LBN_SELCHANGE.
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
    // Keys go to the window with the focus, so the list needs it before the first one is injected.
    SetFocus(lb);
    pump();
    RECT client{};
    GetClientRect(lb, &client);
    // Whole rows only; a row cut off at the bottom does not count as shown.
    const int rows = client.bottom / itemHeight(lb);
    struct Step { UINT vk; int wantSel; };
    // Each key starts from where the one before left the selection. VK_NEXT from item 0 goes to
    // the last row shown, rows - 1, not a full page further, and VK_PRIOR comes back to 0.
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
    // -1 means nothing selected, so the first VK_DOWN, which selects item 0, counts as a change.
    int previous = -1;
    for (const auto& s : steps) {
        // Drops the note that SetFocus may have caused and those of earlier keys, so the count
        // below belongs to this key alone.
        rec.notes.clear();
        key(s.vk);
        EXPECT_EQ(send(lb, LB_GETCURSEL), s.wantSel) << "key " << s.vk;
        // A note is due when the selection differs from the one before: the second VK_UP stays at
        // 0 and expects none.
        expectedNotes = s.wantSel != previous ? 1 : 0;
        EXPECT_EQ(static_cast<int>(rec.codes(WM_COMMAND).size()), expectedNotes) << "key " << s.vk;
        const int top = static_cast<int>(send(lb, LB_GETTOPINDEX));
        // Together these two say top <= selection < top + rows, so the item is on a whole row in
        // view. VK_END and VK_HOME make the list scroll for it.
        EXPECT_LE(top, s.wantSel);
        EXPECT_GT(top + rows, s.wantSel) << "selection shown";
        previous = s.wantSel;
    }
    // With this answer a dialog leaves the arrow keys and characters to the list instead of using
    // them to move between controls.
    EXPECT_EQ(send(lb, WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListBoxTest, ScrollBarArrowsAndTrackScrollTheList) {
    HWND lb = makeList(kPageList, 30);
    RECT c{};
    GetClientRect(lb, &c);
    // The bar lies inside the client rectangle, so a tap 5 left of its right edge hits the bar and
    // not a row.
    const int barX = c.right - 5;
    tap(lb, barX, c.bottom - 4);                     // down arrow
    EXPECT_EQ(send(lb, LB_GETTOPINDEX), 1);
    tap(lb, barX, 3);                                // up arrow
    EXPECT_EQ(send(lb, LB_GETTOPINDEX), 0);
    // The list has to be back at 0 first, so that the thumb is at the top and this point, above
    // the down arrow, is track below it. A page is the number of whole rows, which makes the old
    // top 0 become rows.
    tap(lb, barX, c.bottom - 16);                    // track below the thumb: a page
    const int rows = c.bottom / itemHeight(lb);
    EXPECT_EQ(send(lb, LB_GETTOPINDEX), rows);
    EXPECT_EQ(send(lb, LB_GETCURSEL), LB_ERR) << "scrolling selects nothing";
    // Tapping the bar may give the list the focus, so one LBN_SETFOCUS is accepted; a selection
    // code would fail.
    EXPECT_TRUE(rec.codes(WM_COMMAND).empty() ||
                rec.codes(WM_COMMAND) == std::vector<int>{LBN_SETFOCUS});
}

// Both are asked for 75, of which the border takes one at the top and one at the bottom. That
// leaves the 73 expected of the second, while the first must give up whatever is left over after
// its last whole row.
TEST_F(ListBoxTest, HeightShrinksToWholeRowsUnlessAskedNotTo) {
    HWND integral = makeList(WS_BORDER, 3, 75);
    HWND free = makeList(WS_BORDER | LBS_NOINTEGRALHEIGHT, 3, 75);
    RECT a{}, b{};
    GetClientRect(integral, &a);
    GetClientRect(free, &b);
    EXPECT_EQ(a.bottom % itemHeight(integral), 0);
    EXPECT_EQ(b.bottom, 73);
}

// Puts three states on one screen: a short list with a selection but no focus, an overflowing one
// with both, and a disabled one. Their positions do not overlap, so each is seen whole in the
// picture.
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
    // Comes after both selections, so the picture shows a selected row with the focus and one
    // without it.
    SetFocus(many);
    expectScreenMatchesGolden("listbox_states");
}

// The 64 slots are more than the ten items of the lists it is used on. LB_ERR is turned into an
// empty result, so an empty vector alone does not tell "nothing marked" from "refused".
std::vector<int> selectedItems(HWND lb) {
    std::vector<int> out(64, -1);
    const auto n = SendMessageW(lb, LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

TEST_F(ListBoxTest, MultipleSelectionMessages) {
    // The messages must answer alike for both styles; the two differ in how they take taps and
    // keys.
    for (DWORD style : {LBS_MULTIPLESEL, LBS_EXTENDEDSEL}) {
        HWND lb = makeList(style | WS_BORDER, 10);
        struct Step { UINT msg; WPARAM w; LPARAM l; LRESULT want; const char* what; };
        // The steps build on each other. LB_SETSEL and LB_SELITEMRANGE take on or off in wParam
        // and the items in lParam, while LB_SELITEMRANGEEX takes first and last and tells on from
        // off by their order. From 2, 4, 5, 6, unmarking 5 to 40 leaves 2, 4; adding 7 and 8 makes
        // four; 8 down to 4 unmarks those and leaves 2.
        const Step steps[] = {
            {LB_GETSELCOUNT, 0, 0, 0, "nothing marked at first"},
            {LB_GETCURSEL, 0, 0, 0, "the focus item, though nothing is selected"},
            {LB_SETSEL, TRUE, 2, LB_OKAY, "mark one"},
            {LB_GETSEL, 2, 0, 1, "it is marked"},
            {LB_GETSEL, 3, 0, 0, "its neighbour is not"},
            {LB_SELITEMRANGE, TRUE, MAKELPARAM(4, 6), LB_OKAY, "a range"},
            {LB_GETSELCOUNT, 0, 0, 4, "2, 4, 5, 6"},
            {LB_SELITEMRANGE, FALSE, MAKELPARAM(5, 40), LB_OKAY, "unmark a range running past the end"},
            {LB_GETSELCOUNT, 0, 0, 2, "2, 4"},
            {LB_SELITEMRANGEEX, 7, 8, LB_OKAY, "first below last marks"},
            {LB_SELITEMRANGEEX, 8, 8, LB_OKAY, "one item"},
            {LB_GETSELCOUNT, 0, 0, 4, "2, 4, 7, 8"},
            {LB_SELITEMRANGEEX, 8, 4, LB_OKAY, "first above last unmarks"},
            {LB_GETSELCOUNT, 0, 0, 1, "2"},
            {LB_SETSEL, TRUE, static_cast<LPARAM>(-1), LB_OKAY, "-1 marks all"},
            {LB_GETSELCOUNT, 0, 0, 10, "all"},
            {LB_SETSEL, FALSE, static_cast<LPARAM>(-1), LB_OKAY, "and unmarks all"},
            {LB_SETSEL, TRUE, 10, LB_ERR, "past the end"},
            {LB_SETCURSEL, 3, 0, LB_ERR, "a single selection is not for this list"},
            {LB_SETCARETINDEX, 5, 0, LB_OKAY, "focus"},
            {LB_GETCURSEL, 0, 0, 5, "answers the focus item"},
            {LB_SETANCHORINDEX, 3, 0, LB_OKAY, "anchor"},
            {LB_GETANCHORINDEX, 0, 0, 3, "kept"},
            {LB_SETANCHORINDEX, 10, 0, LB_ERR, "past the end"},
        };
        for (const auto& s : steps) EXPECT_EQ(send(lb, s.msg, s.w, s.l), s.want) << style << ": " << s.what;
        // The table ends with nothing marked, so the marks are 1 and 6 to 8. They are set out of
        // order and must come back in ascending order.
        send(lb, LB_SELITEMRANGE, TRUE, MAKELPARAM(6, 8));
        send(lb, LB_SETSEL, TRUE, 1);
        EXPECT_EQ(selectedItems(lb), (std::vector<int>{1, 6, 7, 8})) << style;
        // With room for two the answer is the number copied, not the number marked: the first two
        // of the four.
        std::vector<int> two(2, -1);
        EXPECT_EQ(send(lb, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(two.data())), 2) << "as many as fit";
        EXPECT_EQ(two, (std::vector<int>{1, 6}));
        // Removing the unmarked item 0 moves the marked items down by one, from 1, 6, 7, 8 to 0,
        // 5, 6, 7.
        send(lb, LB_DELETESTRING, 0);
        EXPECT_EQ(selectedItems(lb), (std::vector<int>{0, 5, 6, 7})) << "the marks stay with their items";
        DestroyWindow(lb);
    }
    // A list without either style refuses these messages, even where the item named exists.
    HWND single = makeList(WS_BORDER, 5);
    for (UINT msg : {LB_GETSELCOUNT, LB_SETSEL, LB_SELITEMRANGE}) EXPECT_EQ(send(single, msg, TRUE, 1), LB_ERR) << msg;
    int out[4] = {};
    EXPECT_EQ(send(single, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(out)), LB_ERR);
}

TEST_F(ListBoxTest, TappingAMultipleSelectionList) {
    HWND lb = makeList(LBS_MULTIPLESEL | LBS_NOTIFY | WS_BORDER, 10, 150);
    rec.notes.clear();
    // No two taps in a row hit the same item, so no double tap arises although there is no wait.
    // Item 1 goes on, 3 goes on, and 1 goes off again.
    for (int row : {1, 3, 1}) tap(lb, 20, rowY(lb, row));
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{3})) << "each tap turns its item on or off";
    EXPECT_EQ(send(lb, LB_GETCURSEL), 1) << "the focus is on the last tapped";
    // In this kind of list LB_GETCURSEL answers the focus item, so the last note gives 1 although
    // that tap has just unmarked item 1.
    std::vector<int> changes;
    for (const auto& n : rec.notes)
        if (n.code == LBN_SELCHANGE) changes.push_back(n.value);
    EXPECT_EQ(changes, (std::vector<int>{1, 3, 1})) << "one LBN_SELCHANGE per tap, LB_GETCURSEL the tapped item";
    SetFocus(lb);
    // The focus moves on from the last tapped item, 1, to 2, and the mark on 3 stays.
    key(VK_DOWN);
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{3})) << "keys move only the focus";
    EXPECT_EQ(send(lb, LB_GETCARETINDEX), 2);
    key(VK_SPACE);
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{2, 3})) << "space marks the focus item";
}

TEST_F(ListBoxTest, TappingAnExtendedSelectionList) {
    HWND lb = makeList(LBS_EXTENDEDSEL | LBS_NOTIFY | WS_BORDER, 10, 150);
    // Holds the key down around the tap. The pump() after the press lets the key take effect
    // before the stylus comes down, and the release afterwards keeps it from changing later taps.
    const auto withKey = [&](UINT vk, int row) {
        ce::kernel::injectInput({K::KeyDown, 0, 0, vk});
        pump();
        tap(lb, 20, rowY(lb, row));
        ce::kernel::injectInput({K::KeyUp, 0, 0, vk});
        pump();
    };
    // The second tap drops the mark on 1 and leaves the anchor at 3, from which the Shift tap
    // below extends.
    tap(lb, 20, rowY(lb, 1));
    tap(lb, 20, rowY(lb, 3));
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{3})) << "a plain tap selects its item alone";
    // Shift leaves the anchor where it is, while Ctrl keeps the existing marks, adds the tapped
    // item and moves the anchor to it.
    withKey(VK_SHIFT, 5);
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{3, 4, 5})) << "Shift: from the anchor";
    EXPECT_EQ(send(lb, LB_GETANCHORINDEX), 3);
    withKey(VK_CONTROL, 0);
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{0, 3, 4, 5})) << "Ctrl adds";
    EXPECT_EQ(send(lb, LB_GETANCHORINDEX), 0);
    SetFocus(lb);
    // Starts from item 0, the last one tapped. Unlike in the LBS_MULTIPLESEL list, the key takes
    // the marks along: the four marked items give way to item 1.
    key(VK_DOWN);
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{1})) << "a key selects the new focus item alone";
    // Putting the stylus down on 2 starts a new selection there, which drops item 1; moving to 4
    // extends it over 3.
    down(lb, 20, rowY(lb, 2));
    move(lb, 20, rowY(lb, 4));
    up(lb, 20, rowY(lb, 4));
    EXPECT_EQ(selectedItems(lb), (std::vector<int>{2, 3, 4})) << "dragging selects from where it started";
}

TEST_F(ListBoxTest, ItemGeometryAndData) {
    HWND lb = makeList(LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER, 30);
    const int h = itemHeight(lb);
    RECT c{};
    GetClientRect(lb, &c);
    // With item 10 on top, item 11 is the second row, so its rectangle starts one row height down.
    // Items out of view have no rectangle and answer LB_ERR.
    send(lb, LB_SETTOPINDEX, 10);
    RECT r{};
    EXPECT_NE(send(lb, LB_GETITEMRECT, 11, reinterpret_cast<LPARAM>(&r)), LB_ERR);
    EXPECT_EQ(r.top, h);
    EXPECT_EQ(send(lb, LB_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&r)), LB_ERR) << "scrolled out above";
    EXPECT_EQ(send(lb, LB_GETITEMRECT, 29, reinterpret_cast<LPARAM>(&r)), LB_ERR) << "below the view";

    struct Point { int x, y; LRESULT want; const char* what; };
    // The low word is the item and the high word is 1 when the point lies outside. A y of -5
    // travels as a 16-bit word and has to be read back as signed. For the point below, (c.bottom -
    // 1) / h is the row of the last pixel, which may be cut off: with 70 pixels and rows of 13 it
    // would be 69 / 13 = 5, so item 15.
    const Point points[] = {
        {20, 2, MAKELRESULT(10, 0), "the top row"},
        {20, h * 2 + 1, MAKELRESULT(12, 0), "the third row"},
        {20, -5, MAKELRESULT(10, 1), "above: the nearest, outside"},
        {20, c.bottom + 40, MAKELRESULT(10 + (c.bottom - 1) / h, 1), "below: the last row shown, outside"},
        {c.right + 3, 2, MAKELRESULT(10, 1), "right of the list"},
    };
    for (const auto& p : points)
        EXPECT_EQ(send(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y)), p.want) << p.what;

    EXPECT_EQ(send(lb, LB_SETITEMDATA, 4, 77), LB_OKAY);
    EXPECT_EQ(send(lb, LB_GETITEMDATA, 4), 77);
    // Also overwrites the 77 just set on item 4, as -1 reaches the whole list. 30 equals the count
    // and is past the last item.
    EXPECT_EQ(send(lb, LB_SETITEMDATA, static_cast<WPARAM>(-1), 5), LB_OKAY) << "-1: every item";
    EXPECT_EQ(send(lb, LB_GETITEMDATA, 0), 5);
    EXPECT_EQ(send(lb, LB_GETITEMDATA, 29), 5);
    EXPECT_EQ(send(lb, LB_SETITEMDATA, 30, 1), LB_ERR);
    // The rows share one height, so the message takes index 0 and refuses item 1 though it exists.
    // The new height must then come back from LB_GETITEMHEIGHT.
    EXPECT_EQ(send(lb, LB_SETITEMHEIGHT, 1, MAKELPARAM(20, 0)), LB_ERR) << "one height for all: index 0";
    EXPECT_EQ(send(lb, LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0)), LB_OKAY);
    EXPECT_EQ(itemHeight(lb), 20);
}

TEST_F(ListBoxTest, StylesItDoesNotSupportAreRefused) {
    struct Case { DWORD style; bool accepted; const char* what; };
    // The accepted styles are tried together, the refused ones one at a time, so that a refusal
    // can be put down to that one bit.
    const Case cases[] = {
        {LBS_NOTIFY | LBS_SORT | LBS_NOREDRAW | LBS_MULTIPLESEL | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT |
             LBS_EXTENDEDSEL | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER, true, "all it supports"},
        {0x0010, false, "LBS_OWNERDRAWFIXED"},
        {0x0020, false, "LBS_OWNERDRAWVARIABLE"},
        {0x0080, false, "LBS_USETABSTOPS"},
        {0x0200, false, "LBS_MULTICOLUMN"},
        {0x0400, false, "LBS_WANTKEYBOARDINPUT"},
        {0x2000, false, "LBS_NODATA"},
        {0x4000, false, "LBS_NOSEL"},
    };
    for (const auto& c : cases) {
        // Clears the error, so that one left by the case before cannot pass for this one's.
        SetLastError(0);
        // Created directly and not with child(), which pumps before it returns and could change
        // the last error before it is read.
        HWND lb = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | c.style, 0, 0, 100, 60, parent, nullptr, nullptr,
                                  nullptr);
        EXPECT_EQ(lb != nullptr, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
        }
        if (lb) DestroyWindow(lb);
    }
}

}  // namespace
