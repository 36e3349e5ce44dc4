// The main window's messages: the slider, the up and down keys, edit changes, command 801, the icon.
#include "window_session.h"

namespace zorpa_test {
namespace {

// Moves the thumb first and leaves the high word of wParam at 0, so the window can learn the
// position only from the slider itself.
LRESULT slider(int code, int position) {
    SendMessageW(pageSlider, TBM_SETPOS, TRUE, position);
    return SendMessageW(MainWindow, WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(pageSlider));
}

TEST_F(WindowSession, TheSliderLoadsOnlyWhenTheTrackEnds) {
    SetWindowTextW(titleEdit, u"zero");
    saveCurrentPage();
    newPage(true);
    SetWindowTextW(titleEdit, u"one");
    saveCurrentPage();
    header.currentPosition = 0;
    loadCurrentPage();

    struct Case {
        int code;
        bool loads;
    };
    // The two drag codes and 9, which is past the highest slider code, must load nothing. The
    // line, page and end codes load at once, just as the end of the track does.
    for (Case c : {Case{TB_THUMBTRACK, false}, Case{TB_THUMBPOSITION, false}, Case{9, false}, Case{TB_ENDTRACK, true},
                   Case{TB_LINEDOWN, true}, Case{TB_BOTTOM, true}, Case{TB_PAGEUP, true}}) {
        // A case that loads leaves page 1 current, so each case goes back to page 0 to make a load
        // visible.
        header.currentPosition = 0;
        loadCurrentPage();
        slider(c.code, 1);
        EXPECT_EQ(header.currentPosition, c.loads ? 1 : 0) << "code " << c.code;
        EXPECT_EQ(textOf(titleEdit), c.loads ? u"one" : u"zero") << "code " << c.code;
    }
}

TEST_F(WindowSession, ADirtyPageIsSavedBeforeTheSliderMovesAndOnlyThen) {
    newPage(true);
    header.currentPosition = 0;
    loadCurrentPage();
    // The edit reports the change to its parent, which marks the page; no typing is needed.
    SetWindowTextW(titleEdit, u"edited");
    ASSERT_EQ(pageDirty, 1);
    slider(TB_ENDTRACK, 0);   // same page: neither saved nor loaded
    EXPECT_EQ(pageDirty, 1);
    EXPECT_EQ(std::u16string(fileRecord(0).title), u"");
    // The edits must be saved while page 0 is still the current one. If the position changed
    // first, the text would end up in the record of page 1, which the checks below rule out.
    slider(TB_ENDTRACK, 1);
    EXPECT_EQ(std::u16string(fileRecord(0).title), u"edited") << "the page that was shown is saved";
    EXPECT_EQ(std::u16string(fileRecord(1).title), u"");
    EXPECT_EQ(pageDirty, 0);
}

TEST_F(WindowSession, UpAndDownKeyUpsGoToTheListWhenFocusedElseToTheSlider) {
    newPage(true);
    newPage(true);   // three pages, the last current
    SetFocus(intervalCombo);
    SendMessageW(MainWindow, WM_KEYUP, VK_DOWN, 0);
    SetFocus(MainWindow);
    // Read after the focus has left the list, so that nothing but the 'A' key lies between the two
    // readings.
    const LRESULT before = SendMessageW(pageSlider, TBM_GETPOS, 0, 0);
    SendMessageW(MainWindow, WM_KEYUP, 'A', 0);
    EXPECT_EQ(SendMessageW(pageSlider, TBM_GETPOS, 0, 0), before) << "other keys do nothing";
    // With the focus on the main window the key moves the slider from 2 to 1, and the slider's own
    // message then loads that page.
    key(VK_UP);
    EXPECT_EQ(header.currentPosition, 1) << "the hardware key moves the slider, which loads the page";
}

// The window goes by the control's id and the notification together: a change in another control
// marks nothing, and neither does another notification from one of the two edits.
TEST_F(WindowSession, OnlyTheTwoEditsMarkThePageChanged) {
    for (int id : {IDC_INTERVALCOMBO, IDC_PAGESLIDER, IDC_INKCANVAS, 4711}) {
        pageDirty = 0;
        SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), 0);
        EXPECT_EQ(pageDirty, 0) << id;
    }
    for (int id : {IDC_TITLEEDIT, IDC_NOTEEDIT}) {
        pageDirty = 0;
        SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), 0);
        EXPECT_EQ(pageDirty, 1) << id;
        pageDirty = 0;
        SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(id, EN_SETFOCUS), 0);
        EXPECT_EQ(pageDirty, 0) << id;
    }
}

TEST_F(WindowSession, Command801SavesThenCloses) {
    // The note edit is hidden in the ink view, so it has to be shown before it can be typed into.
    tapClient(clientWidth - 100 + 20, 7);   // the text view, to type into the note
    SetFocus(noteEdit);
    type(u"last words");
    ASSERT_EQ(pageDirty, 1);
    SendMessageW(MainWindow, WM_COMMAND, 801, 0);
    EXPECT_FALSE(IsWindow(MainWindow));
    // Read from the file on the host, as the window and its edits no longer exist.
    EXPECT_EQ(std::u16string(fileRecord(0).noteText), u"last words");
}

// WM_CLOSE destroys the window without a save, unlike command 801 and the close button in the
// strip, so a caller that wants to keep the edits must use one of those.
TEST_F(WindowSession, APlainCloseSavesNothing) {
    SetWindowTextW(noteEdit, u"lost");
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(MainWindow));
    EXPECT_EQ(std::u16string(fileRecord(0).noteText), u"");
}

TEST_F(WindowSession, TheIconTapHidesAndShows) {
    addTrayIcon();
    // The icon passes the mouse message in lParam. The window acts on the press alone; if it acted
    // on the release too, one tap would hide the window and show it again at once.
    SendMessageW(MainWindow, WM_APP_TRAY, 1, WM_LBUTTONDOWN);
    EXPECT_FALSE(IsWindowVisible(MainWindow));
    SendMessageW(MainWindow, WM_APP_TRAY, 1, WM_LBUTTONUP);
    SendMessageW(MainWindow, WM_APP_TRAY, 1, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(IsWindowVisible(MainWindow)) << "only a tap acts";
    SendMessageW(MainWindow, WM_APP_TRAY, 1, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(MainWindow));
    EXPECT_EQ(GetFocus(), MainWindow);
}

TEST_F(WindowSession, ActivationTakesTheFocusOnlyWhenActivated) {
    SetFocus(titleEdit);
    // A wParam of 0 is WA_INACTIVE; taking the focus then would pull it out of the title edit
    // while the window is being left.
    SendMessageW(MainWindow, WM_ACTIVATE, 0, 0);
    EXPECT_EQ(GetFocus(), titleEdit);
    SendMessageW(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), MainWindow);
}

TEST_F(WindowSession, AboutBoxEndsWithItsOkId) {
    // runDialog does not return until the dialog ends, so the closing command has to come from a
    // step that runs while the dialog is up.
    INT_PTR result = 0;
    runScripted([&] { result = runDialog(kAboutDialog, MainWindow, AboutDialogProc); },
                {[] { PostMessageW(active(), WM_COMMAND, IDCANCEL, 0); }});
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
}  // namespace zorpa_test
