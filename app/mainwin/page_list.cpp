// The page list dialog: the titles of all pages in page order; jump to a page, move pages up and down.
#include "mainwin/mainwin.h"
#include "mainwin/page_view.h"
#include "shell/shell.h"
#include "store/record_prefix.h"
#include "store/store.h"

// Shows the pages in a modal list and applies moves to the store at once, so Cancel doesn't undo
// them. An entry's index is its page position, and both choosing and moving rely on that. The
// caller saves the changed page first, because closing after a move, or choosing a page, loads
// over the page in memory.
constexpr int kPageListBox = 200;
constexpr int kUpButton = 500;
constexpr int kDownButton = 501;

static int pageListReordered = 0;

void resetPageListState() { pageListReordered = 0; }

static void fillPageList(HWND dialog) {
    WCHAR title[32];
    WCHAR text[64];
    // An unreadable page still gets an entry; skipping it would shift the later ones off their
    // positions. The list box must not sort, for the same reason.
    const DWORD fileSize = storeFileSize();
    HWND list = GetDlgItem(dialog, kPageListBox);
    for (int i = 0; i <= header.lastPosition; ++i) {
        if (readRecordTitle(slotOfPosition(i), title, fileSize)) wsprintfW(text, u"%i) %s", i + 1, title);
        else wsprintfW(text, u"%i) (page can't be read)", i + 1);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

static int selectedEntry(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, kPageListBox, LB_GETCURSEL, 0, 0));
}

static void moveEntry(HWND dialog, int sel, int delta) {
    HWND list = GetDlgItem(dialog, kPageListBox);
    WCHAR text[64] = {};
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, sel, 0);
    // Covers LB_ERR (-1) and text that would not fit with its terminator. Leaving here keeps list
    // and store in step, as neither has changed yet.
    if (length < 0 || length >= 64) return;
    pageListReordered = 1;
    SendMessageW(list, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_DELETESTRING, sel, 0);
    // The index counts after the deletion: moving entry 2 down deletes it, old entry 3 becomes 2,
    // and inserting at 3 lands just below it.
    SendMessageW(list, LB_INSERTSTRING, sel + delta, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETCURSEL, sel + delta, 0);
    movePage(sel, delta);
}

static void endPageList(HWND dialog, int id) {
    // After a move another page may stand at the current position.
    if (pageListReordered) loadCurrentPage();
    EndDialog(dialog, id);
}

static void choosePage(HWND dialog, int id) {
    int sel = selectedEntry(dialog);
    if (sel != LB_ERR && sel >= 0 && sel <= header.lastPosition) {
        header.currentPosition = static_cast<BYTE>(sel);
        // loadCurrentPage doesn't move the slider, so it is set here.
        SendMessageW(pageSlider, TBM_SETPOS, TRUE, sel);
        loadCurrentPage();
    }
    endPageList(dialog, id);
}

static void pageListCommand(HWND dialog, WPARAM wParam) {
    const int id = LOWORD(wParam);
    const int sel = selectedEntry(dialog);
    switch (id) {
    case IDOK:
        choosePage(dialog, id);
        break;
    case kPageListBox:
        if (HIWORD(wParam) == LBN_DBLCLK) choosePage(dialog, id);
        break;
    case IDCANCEL:
        endPageList(dialog, id);
        break;
    case kUpButton:
        if (sel != LB_ERR && sel > 0) moveEntry(dialog, sel, -1);
        break;
    case kDownButton:
        if (sel != LB_ERR && sel >= 0 && sel < header.lastPosition) moveEntry(dialog, sel, +1);
        break;
    default:
        break;
    }
}

BOOL CALLBACK PageListDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        pageListReordered = 0;
        fillPageList(dialog);
        return TRUE;
    case WM_COMMAND:
        pageListCommand(dialog, wParam);
        return TRUE;
    default:
        return FALSE;
    }
}
