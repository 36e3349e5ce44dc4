#include "mainwin/page_view.h"

#include "canvas/picture.h"
#include "shell/shell.h"

static void setWaitCursor(bool on) { SetCursor(on ? LoadCursorW(nullptr, IDC_WAIT) : nullptr); }

static void emptyEdits() {
    SetWindowTextW(titleEdit, u"");
    SetWindowTextW(noteEdit, u"");
}

static void showPagePosition() {
    SendMessageW(pageSlider, TBM_SETRANGEMAX, TRUE, header.lastPosition);
    SendMessageW(pageSlider, TBM_SETPOS, TRUE, header.currentPosition);
}

void openPages() {
    openStore();
    SendMessageW(pageSlider, TBM_SETRANGEMIN, FALSE, 0);
    showPagePosition();
}

// Puts `currentPage` of `slot` into the window's controls and picture.
static void showCurrentPage(int slot) {
    SendMessageW(intervalCombo, CB_SETCURSEL, currentPage.intervalIndex, 0);
    SendMessageW(alarmCheckbox, BM_SETCHECK, (currentPage.flags & PAGE_ALARM_ARMED) ? 1 : 0, 0);
    SetWindowTextW(titleEdit, currentPage.title);
    SetWindowTextW(noteEdit, currentPage.noteText);
    PostMessageW(MainWindow, WM_APP_REFRESH_CAPTION, 0, 0);
    static BYTE picture[kPictureCapacity];
    if (pictureLength() <= kPictureCapacity) {
        assemblePicture(currentPage, slot, picture);
        showPicture(picture);
    }
}

void restoreUnsavedPage(const PageRecord& page) {
    currentPage = page;
    showCurrentPage(slotOfPosition(header.currentPosition));
    InvalidateRect(InkCanvas, nullptr, TRUE);
    pageDirty = 1;
}

void loadCurrentPage() {
    setWaitCursor(true);
    const int slot = slotOfPosition(header.currentPosition);
    if (readRecord(slot, currentPage)) {
        showCurrentPage(slot);
    } else {
        // A record cut short (or a page the file cannot give) shows as an empty page.
        makeEmptyPage(currentPage);
        whitenPicture();
        emptyEdits();
    }
    setWaitCursor(false);
    InvalidateRect(InkCanvas, nullptr, TRUE);
    pageDirty = 0;
}

static void readEditText(HWND edit, WCHAR* out, int units) {
    out[0] = 0;
    GetWindowTextW(edit, out, units);
    out[units - 1] = 0;
}

void saveCurrentPage() {
    if (!writeCurrentPage()) reportPageNotSaved();
}

constexpr const char16_t* kLeaveQuestions[] = {
    u"The page could not be saved: the data file can't be written. Close anyway? This change will be lost.",
    u"The page could not be saved: the data file can't be written. Turn the page anyway? This change will be lost.",
    u"The page could not be saved: the data file can't be written. Make a new page anyway? This change will be lost.",
    u"The page could not be saved: the data file can't be written. Open the page list anyway? This change will be lost.",
};

bool savePageBeforeLeaving(LeavePage why) {
    if (!pageDirty) return true;
    if (dataFile == INVALID_HANDLE_VALUE && goingOnWithoutStore) return true;
    if (writeCurrentPage()) return true;
    // No (the default) keeps the page in the window, still changed, as if nothing had been asked.
    const int answer = MessageBoxW(MainWindow, kLeaveQuestions[static_cast<int>(why)], u"ZORPA!", MB_YESNO | MB_DEFBUTTON2);
    if (answer != IDYES) return false;
    if (dataFile == INVALID_HANDLE_VALUE) goingOnWithoutStore = true;
    return true;
}

bool writeCurrentPage() {
    setWaitCursor(true);
    const int slot = slotOfPosition(header.currentPosition);
    static BYTE picture[kPictureCapacity];
    if (pictureLength() <= kPictureCapacity && capturePicture(picture)) storePicture(currentPage, slot, picture);
    readEditText(titleEdit, currentPage.title, 31);
    readEditText(noteEdit, currentPage.noteText, 511);
    currentPage.titleGuard = 0;
    currentPage.textGuard = 0;
    bool written = writeRecordPrefix(slot, currentPage, kRecordSize);
    setWaitCursor(false);
    if (!written) {
        // The page stays in the window and marked changed, so the next save tries again.
        pageDirty = 1;
        return false;
    }
    pageDirty = 0;
    return true;
}

void newPage(bool append) {
    // The unsaved page is emptied away only when the user says so; if the new page cannot be made either,
    // it stays in the window, still changed.
    if (!savePageBeforeLeaving(LeavePage::NewPage)) return;
    if (!addPage(append)) return;
    showPagePosition();
    SendMessageW(intervalCombo, CB_SETCURSEL, header.defaultIntervalIndex, 0);
    SendMessageW(alarmCheckbox, BM_SETCHECK, 0, 0);
    emptyEdits();
    whitenPicture();
    InvalidateRect(InkCanvas, nullptr, FALSE);
    PostMessageW(MainWindow, WM_APP_REFRESH_CAPTION, 0, 0);
    // Emptying the edits reports changes, but the new page is on disk already.
    pageDirty = 0;
}

void showReopenedPages() {
    showPagePosition();
    loadCurrentPage();
}

void deleteCurrentPage() {
    if (!removeCurrentPage()) return;
    showPagePosition();
    loadCurrentPage();
}
