// The main window procedure: size, activation, keys, the page slider, edit changes, the close command,
// the notification icon, the caption refresh, closing, destruction, help and the About box.
#include "canvas/canvas.h"
#include "mainwin/mainwin.h"
#include "mainwin/page_view.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/store.h"

// Routes the main window's messages to small handlers and keeps the measurements used to paint and
// hit-test the strips. WM_SIZE sets clientWidth and the two right-aligned rectangles, so painting
// and taps rely on it having run. Edits mark the page changed; the slider and command 801 go
// through savePageBeforeLeaving, and a false result leaves the page in place. Closing ends in
// DestroyWindow, whose WM_DESTROY posts the quit message.
int clientWidth = 0;
RECT buttonStripRect{0, 0, 0, 15};
RECT pageListButtonRect{0, 15, 0, 30};
static PROCESS_INFORMATION helpViewer;

// Repeats the initial values above, so a new default has to be changed in both places. Zeroing
// helpViewer leaks nothing, because startHelpViewer closes both handles itself.
void resetMainWindowState() {
    clientWidth = 0;
    buttonStripRect = RECT{0, 0, 0, 15};
    pageListButtonRect = RECT{0, 15, 0, 30};
    helpViewer = PROCESS_INFORMATION{};
    resetStripState();
    resetPageListState();
}

// Blocks until the dialog procedure calls EndDialog, then returns the id passed there. A template
// that can't be found or loaded gives -1, the same value DialogBoxIndirectParamW returns when it
// fails.
INT_PTR runDialog(int id, HWND owner, DLGPROC proc) {
    HRSRC found = FindResourceW(appInstance, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!found) return -1;
    HGLOBAL loaded = LoadResource(appInstance, found);
    if (!loaded) return -1;
    auto tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(loaded));
    return DialogBoxIndirectParamW(appInstance, tmpl, owner, proc, 0);
}

void startHelpViewer() {
    // A writable array rather than a literal, since CreateProcessW takes a non-const command line.
    WCHAR commandLine[] = u"file:zorpa.htc";
    helpViewer = PROCESS_INFORMATION{};
    if (CreateProcessW(u"peghelp.exe", commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                       &helpViewer)) {
        // Closing the handles doesn't end the viewer; it runs on independently. The values left in
        // helpViewer are stale from here on and must not be used.
        CloseHandle(helpViewer.hProcess);
        CloseHandle(helpViewer.hThread);
    }
}

// Both rectangles hang on the right edge: a client width of 240 puts the button strip at 140 to
// 240 and the page-list button at 225 to 240.
static void onSize(LPARAM lParam) {
    clientWidth = LOWORD(lParam);
    buttonStripRect = RECT{clientWidth - 100, 0, clientWidth, 15};
    pageListButtonRect = RECT{clientWidth - 15, 15, clientWidth, 30};
}

static void onActivate(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam != 0 && HIWORD(lParam) == 0) SetFocus(window);
}

static LRESULT onSlider(WPARAM wParam) {
    if (inputGate()) return 1;
    const int code = LOWORD(wParam);
    // While the thumb is dragged no page is loaded; the TB_ENDTRACK at release does it.
    if (code > TB_ENDTRACK || code == TB_THUMBPOSITION || code == TB_THUMBTRACK) return 0;
    const int position = static_cast<int>(SendMessageW(pageSlider, TBM_GETPOS, 0, 0));
    // One slider action can send several codes, such as TB_LINEDOWN and then TB_ENDTRACK. The
    // second finds the position already taken over, or set back after a "No", so the page isn't
    // loaded or asked about twice.
    if (position == header.currentPosition) return 0;
    // Must run before currentPosition changes: writeCurrentPage picks the slot from it and would
    // otherwise write the old page over the new one.
    if (!savePageBeforeLeaving(LeavePage::TurnPage)) {
        // Kept: the page stays in the window rather than being dropped, and the slider stays with it.
        SendMessageW(pageSlider, TBM_SETPOS, TRUE, header.currentPosition);
        return 0;
    }
    header.currentPosition = static_cast<BYTE>(position);
    loadCurrentPage();
    return 0;
}

static LRESULT onCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case kSaveAndCloseCommand:
        if (!savePageBeforeLeaving(LeavePage::Close)) return 0;   // the window stays open with the page
        SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case IDC_NOTEEDIT:
    case IDC_TITLEEDIT:
        // Filling the edits from code can report changes too, which is why loadCurrentPage and
        // newPage clear pageDirty as their last step.
        if (HIWORD(wParam) == EN_CHANGE) pageDirty = 1;
        return 0;
    case IDC_INTERVALCOMBO:
        return onIntervalCommand(wParam, lParam);
    case IDC_ALARMCHECKBOX:
        return onAlarmCheckboxCommand(wParam, lParam);
    default:
        return 0;
    }
}

static void onTrayIcon(HWND window, LPARAM lParam) {
    // lParam holds the mouse message, and whichever it is silences the alarm; a button press then
    // also toggles the window.
    if (soundPlaying) stopAlarmSound();
    if (lParam != WM_LBUTTONDOWN) return;
    if (IsWindowVisible(window)) {
        checkAcknowledge();
        ShowWindow(window, SW_HIDE);
    } else {
        ShowWindow(window, SW_SHOW);
        SetFocus(window);
    }
}

static void refreshCaption(HWND window) {
    RECT caption{0, 0, clientWidth, 15};
    InvalidateRect(window, &caption, FALSE);
}

// The timer and the icon are tied to the window, so they are removed while it still exists.
static void closeMainWindow(HWND window) {
    if (soundPlaying) stopAlarmSound();
    if (alarmTimerRunning) KillTimer(window, alarmTimerId);
    Shell_NotifyIcon(NIM_DELETE, &trayIcon);
    FreeLibrary(commctrlModule);
    DestroyWindow(window);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        onSize(lParam);
        return 0;
    case WM_ACTIVATE:
        onActivate(window, wParam, lParam);
        return 0;
    case WM_PAINT:
        paintStrips(window);
        return 0;
    case WM_CLOSE:
        // A close from outside (the device shutting down) keeps what was typed if the file takes it; the
        // close button and command 801 have saved already.
        keepChangedPage();
        closeMainWindow(window);
        return 0;
    case WM_HIBERNATE:
        // The device may take the screen away (its display ended) and the program runs on: what was typed
        // is kept as at a close from outside.
        keepChangedPage();
        return 0;
    case WM_NOTIFY:
        onNotify(lParam);
        return 0;
    case WM_HELP:
        startHelpViewer();
        return 0;
    case WM_KEYUP:
        forwardUpDownKey(wParam, lParam);
        return 0;
    case WM_CHAR:
        return onMainWindowChar();
    case WM_COMMAND:
        return onCommand(window, wParam, lParam);
    case WM_TIMER:
        onAlarmTimer();
        return 0;
    case WM_HSCROLL:
        return onSlider(wParam);
    case WM_LBUTTONDOWN:
        return tapStrips(window, lParam);
    case WM_APP_TRAY:
        onTrayIcon(window, lParam);
        return 0;
    case WM_APP_REFRESH_CAPTION:
        refreshCaption(window);
        return 0;
    case WM_APP_ALARM_FIRED:
        onAlarmFired();
        return 0;
    case WM_APP_DESKTOP_ANSWER:
        return onDesktopAnswer(wParam);
    case WM_APP_PAGES_REOPENED:
        showReopenedPages();
        return 0;
    default:
        return DefWindowProcW(window, msg, wParam, lParam);
    }
}

BOOL CALLBACK AboutDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
    else if (id == 1009) startHelpViewer();
    return TRUE;
}
