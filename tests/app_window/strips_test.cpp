// The caption text and every tap of the strips, at the edges of their rectangles.
#include "window_session.h"

namespace zorpa_test {
namespace {

// The caption compares dates and not times: at 09:00 an alarm set for 00:30 of the same day still
// reads as today's.
TEST_F(WindowSession, TheCaptionTellsWhenTheAlarmIsDue) {
    struct Case {
        SYSTEMTIME now;
        int year, month, day, hour, minute;
        const char16_t* text;
    };
    // Hour 0 is written as 00 with AM, 12 stays 12 with PM, and 13 becomes 01 PM. A full date puts
    // the day before the month.
    const Case cases[] = {
        {at(2000, 3, 5, 9, 0), 2000, 3, 5, 0, 30, u"Today 00:30 AM"},
        {at(2000, 3, 5, 9, 0), 2000, 3, 5, 12, 5, u"Today 12:05 PM"},
        {at(2000, 3, 5, 9, 0), 2000, 3, 6, 13, 0, u"Tomorrow 01:00 PM"},
        {at(2000, 3, 1, 9, 0), 2000, 3, 5, 9, 7, u"05/03/2000 09:07 AM"},
        {at(2000, 1, 31, 9, 0), 2000, 2, 1, 8, 15, u"01/02/2000 08:15 AM"},   // no "Tomorrow" across a month end
        {at(2000, 3, 5, 9, 0), 2001, 3, 5, 23, 59, u"05/03/2001 11:59 PM"},   // same day next year
        {at(1999, 12, 31, 9, 0), 1999, 12, 31, 11, 0, u"Today 11:00 AM"},
    };
    for (const Case& c : cases) {
        setClock(c.now);
        currentPage.flags = PAGE_ALARM_ARMED;
        // The record keeps the year as one byte counted from 1995, so 2000 is stored as 5 and 1999
        // as 4.
        currentPage.alarmYear = static_cast<BYTE>(c.year - 1995);
        currentPage.alarmMonth = static_cast<BYTE>(c.month);
        currentPage.alarmDay = static_cast<BYTE>(c.day);
        currentPage.alarmHour = static_cast<BYTE>(c.hour);
        currentPage.alarmMinute = static_cast<BYTE>(c.minute);
        EXPECT_EQ(caption(), c.text);
    }
    // Without the flag the alarm's date and time, still filled in from the last case, are ignored.
    currentPage.flags = 0;
    EXPECT_EQ(caption(), u"Zorpa!");
    currentPage.flags = PAGE_ALARM_ARMED;
    // A reminder waiting to be acknowledged takes the caption over even though an alarm is armed.
    acknowledgeMode = 1;
    EXPECT_EQ(caption(), u"Acknowledge Reminder !");
    // This is a global of the program, so it is put back before the fixture closes the window.
    acknowledgeMode = 0;
}

TEST_F(WindowSession, TheViewButtonsSplitAtTheirOffsets) {
    const int left = clientWidth - 100;
    struct Case {
        int offset;
        int mode;
    };
    // Offsets up to 12 choose the ink view and those from 13 the text view. The order makes every
    // tap change the mode, so a tap that did nothing would be noticed.
    for (Case c : {Case{13, 1}, Case{12, 0}, Case{30, 1}, Case{0, 0}}) {
        tapClient(left + c.offset, 7);
        EXPECT_EQ(header.viewMode, c.mode) << "offset " << c.offset;
        EXPECT_EQ(GetFocus(), MainWindow);
    }
}

TEST_F(WindowSession, HideIsLeftOfTheCloseButton) {
    // 14 pixels from the right edge is the last column that hides; one further right closes, as
    // the next test shows.
    tapClient(clientWidth - 14, 7);
    EXPECT_FALSE(IsWindowVisible(MainWindow));
    EXPECT_TRUE(IsWindow(MainWindow));
}

TEST_F(WindowSession, CloseSavesTheDirtyPageAndDestroysTheWindow) {
    SetWindowTextW(titleEdit, u"kept");
    ASSERT_EQ(pageDirty, 1);
    // Unlike a plain WM_CLOSE, this button saves the page before the window goes.
    tapClient(clientWidth - 13, 7);
    EXPECT_FALSE(IsWindow(MainWindow));
    EXPECT_EQ(std::u16string(fileRecord(0).title), u"kept");
}

// Taps the first and last row of each band and the rows just outside. The tools take 15 rows each
// from 94 on; the widths run from 189 to 193, 194 to 201 and 202 to 212.
TEST_F(WindowSession, ToolAndWidthBandsHaveExactEdges) {
    struct Case {
        int y;
        int tool, width;   // -1: unchanged
    };
    const Case cases[] = {
        {92, -1, -1}, {93, -1, -1}, {94, 0, -1}, {108, 0, -1}, {109, 1, -1}, {123, 1, -1}, {124, 2, -1}, {138, 2, -1},
        {139, -1, -1}, {141, -1, -1}, {189, -1, 0}, {193, -1, 0}, {194, -1, 1}, {201, -1, 1}, {202, -1, 2},
        {212, -1, 2}, {213, -1, -1},
    };
    for (const Case& c : cases) {
        // Both values are set again for every tap, so a row's result does not depend on the one
        // before it.
        currentTool = 1;
        penWidthIndex = 1;
        tapClient(5, c.y);
        EXPECT_EQ(currentTool, c.tool < 0 ? 1 : c.tool) << "y " << c.y;
        EXPECT_EQ(penWidthIndex, c.width < 0 ? 1 : c.width) << "y " << c.y;
    }
    tapClient(19, 100);   // right of the strip
    EXPECT_EQ(currentTool, 1);
}

TEST_F(WindowSession, ClearPageEmptiesTheWindowAndMarksThePage) {
    SetWindowTextW(titleEdit, u"title");
    SetWindowTextW(noteEdit, u"note");
    PatBlt(canvasDC, 0, 0, 20, 20, BLACKNESS);
    // Saves first, so that the page is clean and the file holds the title; the mark seen later can
    // then come from the clearing alone.
    saveCurrentPage();
    ASSERT_EQ(pageDirty, 0);
    tapClient(5, 31);
    EXPECT_EQ(GetWindowTextLengthW(titleEdit), 0);
    EXPECT_EQ(GetWindowTextLengthW(noteEdit), 0);
    EXPECT_EQ(blackPixels(0, 0, 20, 20), 0);
    EXPECT_EQ(pageDirty, 1);
    EXPECT_EQ(std::u16string(fileRecord(0).title), u"title") << "nothing is written until the next save";
}

// A new page goes to the end and becomes current, an inserted one takes the current position and
// pushes the rest back, and a delete shows the first page. The slider's range and thumb have to
// follow.
TEST_F(WindowSession, NewInsertAndDeleteButtons) {
    tapClient(5, 46);   // new
    tapClient(5, 46);
    EXPECT_EQ(header.lastPosition, 2);
    EXPECT_EQ(header.currentPosition, 2);
    EXPECT_EQ(SendMessageW(pageSlider, TBM_GETRANGEMAX, 0, 0), 2);
    EXPECT_EQ(SendMessageW(pageSlider, TBM_GETPOS, 0, 0), 2);
    tapClient(5, 61);   // insert at the current position
    EXPECT_EQ(header.lastPosition, 3);
    EXPECT_EQ(header.currentPosition, 2);
    EXPECT_EQ(pageDirty, 0);
    tapClient(5, 76);   // delete
    EXPECT_EQ(header.lastPosition, 2);
    EXPECT_EQ(header.currentPosition, 0);
    EXPECT_EQ(SendMessageW(pageSlider, TBM_GETPOS, 0, 0), 0);
}

TEST_F(WindowSession, PageLimitsAreRefusedWithTheirMessages) {
    std::u16string said;
    // Runs while the message box is up: it notes the text, then posts OK so that the step can
    // return before the box closes.
    auto readAndClose = [&] {
        said = staticTexts(active());
        PostMessageW(active(), WM_COMMAND, IDOK, 0);
    };
    runScripted([] { tapClient(5, 76); }, {readAndClose});
    EXPECT_EQ(said, u"This is the last page. You can't delete it!");
    EXPECT_EQ(header.lastPosition, 0);

    // One page plus 253 make 254, so lastPosition is 253 and there is room for exactly one more.
    for (int i = 0; i < 253; ++i) newPage(true);
    ASSERT_EQ(header.lastPosition, 253);
    tapClient(5, 46);   // the 255th page can still be made
    EXPECT_EQ(header.lastPosition, 254);
    // New at 46 and insert at 61 are both refused at the limit.
    for (int y : {46, 61}) {
        // Emptied so that the text from the first button cannot pass for an answer to the second.
        said.clear();
        runScripted([y] { tapClient(5, y); }, {readAndClose});
        EXPECT_EQ(said, u"Can't have more than 255 pages");
        EXPECT_EQ(header.lastPosition, 254);
    }
}

// Cut, copy and paste lie 15 pixels apart, at 142, 157 and 172. A tap on them must leave the focus
// where it is, since the focused edit is the one they work on.
TEST_F(WindowSession, ClipboardButtonsActOnlyOnAFocusedEdit) {
    SetWindowTextW(titleEdit, u"abc");
    SetFocus(titleEdit);
    SendMessageW(titleEdit, EM_SETSEL, 0, -1);
    tapClient(5, 142 + 15);   // copy
    EXPECT_EQ(GetFocus(), titleEdit);
    SetFocus(noteEdit);
    tapClient(5, 142 + 30);   // paste
    EXPECT_EQ(textOf(noteEdit), u"abc");

    // The clipboard still holds "abc" here, so the note stays empty just because the focus is on
    // the canvas and not on an edit.
    SetFocus(InkCanvas);
    SetWindowTextW(noteEdit, u"");
    tapClient(5, 142 + 30);
    EXPECT_EQ(textOf(noteEdit), u"");
    SetFocus(titleEdit);
    SendMessageW(titleEdit, EM_SETSEL, 0, -1);
    tapClient(5, 142);   // cut
    EXPECT_EQ(textOf(titleEdit), u"");
}

TEST_F(WindowSession, TapsOutsideEveryButtonDoNothing) {
    const auto before = header;
    // Points in the gaps: 92 is above the tools, 140 between the eraser and cut, 188 above the
    // widths and 220 below them.
    for (POINT p : {POINT{5, 5}, POINT{40, 7}, POINT{5, 92}, POINT{5, 140}, POINT{5, 188}, POINT{5, 220}}) {
        tapClient(p.x, p.y);
        // Checked after every tap, as a hit on hide or close would not have to show up in the
        // header.
        EXPECT_TRUE(IsWindowVisible(MainWindow));
    }
    EXPECT_EQ(memcmp(&before, &header, sizeof(header)), 0);
}

}  // namespace
}  // namespace zorpa_test
