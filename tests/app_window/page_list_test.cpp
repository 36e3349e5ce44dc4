// The page list: its entries from the file, moves written at once, choosing a page, Cancel after moves.
#include "window_session.h"

namespace zorpa_test {
namespace {

// Reads the dialog's list from top to bottom, each entry with its number.
std::vector<std::u16string> entries(HWND dialog) {
    HWND list = GetDlgItem(dialog, 200);
    std::vector<std::u16string> out;
    const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT takes no buffer size. The longest entry, "255) " with a title of 32 units,
        // needs 38 with its terminator, so 64 is enough.
        WCHAR text[64] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// Starts with three saved pages, titled A, B and nothing, and shows the middle one, so that there
// is a page on both sides of it.
class PageList : public WindowSession {
protected:
    void SetUp() override {
        WindowSession::SetUp();
        for (const char16_t* t : {u"A", u"B", u""}) {
            // The new store already has one page, which becomes A; pages are added just for the
            // other two.
            if (*t != u'A') newPage(true);
            SetWindowTextW(titleEdit, t);
            saveCurrentPage();
        }
        header.currentPosition = 1;
        loadCurrentPage();
    }
    // The tap opens a modal list and returns once it closes, so the steps do their work, and must
    // end it, from inside.
    void openList(std::vector<std::function<void()>> steps) {
        runScripted([] { tapClient(clientWidth - 8, 22); }, std::move(steps));
    }
    static std::function<void()> command(int id) {
        // The dialog is looked up when the step runs, as it does not exist yet when the list of
        // steps is built.
        return [id] { SendMessageW(active(), WM_COMMAND, MAKEWPARAM(id, 0), 0); };
    }
    static std::function<void()> select(int index) {
        // LB_SETCURSEL sends the dialog no notification, so the dialog has to ask for the
        // selection when a command arrives.
        return [index] { SendDlgItemMessageW(active(), 200, LB_SETCURSEL, index, 0); };
    }
};

// Command 500 moves the selected page up. With no selection, or on the first page, it changes
// nothing, so just the third one swaps A and B. The entries keep their old numbers after the move.
TEST_F(PageList, ListsTheTitlesInPageOrderAndMovesAreWrittenAtOnce) {
    std::vector<std::u16string> shown, afterMove;
    int orderOnFile[2] = {-1, -1};
    const int slot0 = header.pageOrder[0], slot1 = header.pageOrder[1];
    openList({[&] { shown = entries(active()); }, command(500) /* nothing selected */, select(0), command(500),
              select(1), command(500),
              [&] {
                  afterMove = entries(active());
                  // Bytes 6 and 7 of the file are the first two entries of pageOrder. They are
                  // read while the list is still open, which shows that the move did not wait for
                  // the dialog to end.
                  orderOnFile[0] = fileHeaderByte(6);
                  orderOnFile[1] = fileHeaderByte(7);
              },
              command(IDCANCEL)});
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"1) A", u"2) B", u"3) "}));
    EXPECT_EQ(afterMove, (std::vector<std::u16string>{u"2) B", u"1) A", u"3) "}));
    EXPECT_EQ(orderOnFile[0], slot1);
    EXPECT_EQ(orderOnFile[1], slot0);
    // Cancel after a move shows the page now at the current position.
    EXPECT_EQ(header.currentPosition, 1);
    // The position stayed at 1 but the move put A there, so the window has to load again even
    // after Cancel.
    EXPECT_EQ(textOf(titleEdit), u"A");
}

TEST_F(PageList, ChoosingAPageShowsItAndMovesTheSlider) {
    openList({select(2), command(IDOK)});
    EXPECT_EQ(header.currentPosition, 2);
    EXPECT_EQ(SendMessageW(pageSlider, TBM_GETPOS, 0, 0), 2);
    EXPECT_EQ(textOf(titleEdit), u"");
    // The second choice is made by a double tap on the entry, sent by hand because selecting by
    // message does not produce it.
    openList({select(0), [] {
                  SendMessageW(active(), WM_COMMAND, MAKEWPARAM(200, LBN_DBLCLK),
                               reinterpret_cast<LPARAM>(GetDlgItem(active(), 200)));
              }});
    EXPECT_EQ(header.currentPosition, 0);
    EXPECT_EQ(textOf(titleEdit), u"A");
}

TEST_F(PageList, DownOnTheLastAndOkWithoutSelectionChangeNothing) {
    const auto before = fileBytes();
    SetWindowTextW(titleEdit, u"B edited");   // saved before the list opens
    // Command 501 moves down, which the last page cannot do, so OK still finds it selected at
    // position 2.
    openList({select(2), command(501), command(IDOK)});
    EXPECT_EQ(header.currentPosition, 2);
    openList({command(IDOK)});
    EXPECT_EQ(header.currentPosition, 2);
    EXPECT_EQ(std::u16string(fileRecord(header.pageOrder[1]).title), u"B edited");
    // The edit was saved into the record the page already had, so the file did not grow.
    EXPECT_EQ(fileBytes().size(), before.size());
}

}  // namespace
}  // namespace zorpa_test
