// The day-choice calendars: the system's month calendar laid over the alarm dialog, and the program's own
// grid of day buttons (template 113) for first-generation devices.
#include "dialogs/alarm_dialogs.h"
#include "dialogs/day_choice.h"
#include "shell/shell.h"

// Also serves as a flag: while it is not null, AlarmSettingDialogProc hands its messages to
// monthCalendarOpenProc.
HWND monthCalendarWindow = nullptr;
// The grid's working copy. Turning months changes only this one; dialogDateTime is written when a
// day is accepted, so leaving the grid with OK or Cancel keeps the old date.
static SYSTEMTIME dayChoiceDate{};

void resetDayChoiceState() {
    monthCalendarWindow = nullptr;
    dayChoiceDate = SYSTEMTIME{};
}

enum : int {
    kFirstDayButton = 1010,
    kLastDayButton = 1051,
    kNextMonth = 1053,
    kPreviousMonth = 1054,
    kDayButtons = 42,
};

static const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int daysInMonth(int month, int year) {
    if (month < 1 || month > 12) return 31;
    const int n = kDaysInMonth[month - 1];
    return n == 28 && year % 4 == 0 ? 29 : n;   // every fourth year, centuries too
}

// Returns 0 for Sunday to 6 for Saturday. January and February count as months 13 and 14 of the
// year before, which puts the leap day at the end of the counted year. For 1 January 2000 that
// makes month 13 of 1999; the sum is 730519, which leaves 6, a Saturday.
int DayOfWeek(int d, int m, int y) {
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    const int r = (d + 30 * m + (3 * m + 3) / 5 + 365 * y + y / 4 - y / 100 + y / 400 + 1) % 7;
    // The remainder takes the sign of the sum, so a negative one is lifted back into 0 to 6.
    return r < 0 ? r + 7 : r;
}

// --- The day grid (dialog 113) ----------------------------------------------------------------------

static void setButton(HWND dialog, int index, int number, BOOL enabled) {
    WCHAR text[12];
    _itow(number, text, 10);
    SendDlgItemMessageW(dialog, kFirstDayButton + index, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EnableWindow(GetDlgItem(dialog, kFirstDayButton + index), enabled);
}

// Lays the month over 42 buttons, Sunday first, and fills both ends with disabled days of the
// neighbouring months. March 2024 starts on a Friday, so first is 5: buttons 0 to 4 show 25 to 29,
// buttons 5 to 35 the month itself, and 36 to 41 show 1 to 6. Even a 31-day month starting on
// Saturday ends at button 36, within the grid.
void FillDayGrid(HWND dialog) {
    const int m = dayChoiceDate.wMonth;
    const int y = dayChoiceDate.wYear;
    const int first = DayOfWeek(1, m, y);
    // December has 31 days, so January needs no look at the year before.
    const int previous = m == 1 ? 31 : daysInMonth(m - 1, y);
    for (int i = 0; i < first; ++i) setButton(dialog, i, previous - first + 1 + i, FALSE);
    const int n = daysInMonth(m, y);
    for (int i = first + n, next = 1; i < kDayButtons; ++i, ++next) setButton(dialog, i, next, FALSE);
    for (int i = first; i < first + n; ++i) setButton(dialog, i, i - first + 1, TRUE);
}

static void showMonthCaption(HWND dialog) {
    WCHAR text[64];
    formatDate(text, 0, dayChoiceDate.wMonth, dayChoiceDate.wYear);
    SendMessageW(dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// Compares dates only, so today itself is allowed. Whether the time has passed is tested later, in
// confirmAt.
static bool beforeToday(const SYSTEMTIME& day) {
    SYSTEMTIME today;
    GetLocalTime(&today);
    if (day.wYear != today.wYear) return day.wYear < today.wYear;
    if (day.wMonth != today.wMonth) return day.wMonth < today.wMonth;
    return day.wDay < today.wDay;
}

static void chooseGridDay(HWND dialog, int id) {
    // Undoes the layout of FillDayGrid: in March 2024, button 1015 gives 1015 - 1010 - 5 + 1, day
    // 1.
    const int day = id - kFirstDayButton - DayOfWeek(1, dayChoiceDate.wMonth, dayChoiceDate.wYear) + 1;
    // Only the month's own buttons can be pressed; anything else arriving here chooses nothing.
    if (day < 1 || day > daysInMonth(dayChoiceDate.wMonth, dayChoiceDate.wYear)) return;
    dayChoiceDate.wDay = static_cast<WORD>(day);
    if (beforeToday(dayChoiceDate)) {
        MessageBoxW(dialog, u"You are in the past !", u"Day choice", MB_OK);
        return;
    }
    // The copy was taken from dialogDateTime when the grid opened, so its time fields go back
    // unchanged.
    dialogDateTime = dayChoiceDate;
    EndDialog(dialog, id);
}

// December moves on to January because 12 % 12 + 1 is 1, and the year goes up with it. Going back
// from January gives December of the year before. The day is left as it was, since neither the
// grid nor the caption reads it.
static void turnMonth(HWND dialog, int id) {
    if (id == kNextMonth) {
        dayChoiceDate.wMonth = static_cast<WORD>(dayChoiceDate.wMonth % 12 + 1);
        if (dayChoiceDate.wMonth == 1) ++dayChoiceDate.wYear;
    } else {
        if (dayChoiceDate.wMonth <= 1 || dayChoiceDate.wMonth > 12) {
            dayChoiceDate.wMonth = 12;
            --dayChoiceDate.wYear;
        } else {
            --dayChoiceDate.wMonth;
        }
    }
    FillDayGrid(dialog);
    showMonthCaption(dialog);
}

BOOL CALLBACK DayChoiceDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        dayChoiceDate = dialogDateTime;
        showMonthCaption(dialog);
        FillDayGrid(dialog);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kNextMonth || id == kPreviousMonth) turnMonth(dialog, id);
        else if (id >= kFirstDayButton && id <= kLastDayButton) chooseGridDay(dialog, id);
        else if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// --- The month calendar over the alarm dialog -------------------------------------------------------

using InitCommonControlsExProc = BOOL (*)(const INITCOMMONCONTROLSEX*);

// Returns null after a message if the control library's setup function or the control itself can't
// be had. The caller then stays in the normal dialog. On success the calendar is a child of owner
// and reports the choice through WM_NOTIFY.
HWND OpenMonthCalendar(HWND owner, const SYSTEMTIME& date) {
    FARPROC found = commctrlModule ? GetProcAddressW(commctrlModule, u"InitCommonControlsEx") : nullptr;
    auto init = reinterpret_cast<InitCommonControlsExProc>(reinterpret_cast<void (*)()>(found));
    if (!init) {
        MessageBoxW(owner, u"Could not find InitCommonControlsEx function address", u"Error", MB_OK);
        return nullptr;
    }
    // The first field is the structure's own size: two 4-byte fields, 8 bytes.
    INITCOMMONCONTROLSEX icc{8, ICC_DATE_CLASSES};
    init(&icc);
    HWND calendar = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, owner,
                                    nullptr, appInstance, nullptr);
    if (!calendar) {
        MessageBoxW(owner, u"Could not create Month control", u"Error", MB_OK);
        return nullptr;
    }
    // The control is created with no size, because only it can tell how much room a month needs in
    // its font. It is asked for that here and then resized.
    RECT least{};
    SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&least));
    SetWindowPos(calendar, nullptr, 20, 10, least.right, least.bottom, SWP_NOOWNERZORDER);
    SendMessageW(calendar, MCM_SETCOLOR, MCSC_BACKGROUND, 0xAFAFAF);
    // Colours have blue in the high byte: this one is red F8, green F5, blue E1, a pale cream.
    SendMessageW(calendar, MCM_SETCOLOR, MCSC_MONTHBK, 0xE1F5F8);
    SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date));
    ShowWindow(calendar, SW_SHOW);
    UpdateWindow(calendar);
    return calendar;
}

// Both modes' controls and the radio buttons, so nothing beneath the calendar takes input.
// closeMonthCalendar enables only the current mode's list again; a control added to the dialog
// must go into the matching lists.
static const int kDisabledUnderCalendar[] = {500, 501, 1063, 1064, 1065, 1066, 114,  115, 1055,
                                             116, 117, 1061, 1062, 1057, 1058, 1059, 1060};
static const int kAtModeControls[] = {500, 501, 116, 117, 1061, 1062, 1057, 1058, 1059, 1060, 1055};
static const int kInModeControls[] = {500, 501, 114, 115, 1063, 1064, 1065, 1066};

static void closeMonthCalendar(HWND dialog) {
    // The handle is cleared only after the window is gone, so messages sent to the dialog during
    // the destruction still go to monthCalendarOpenProc.
    if (monthCalendarWindow) DestroyWindow(monthCalendarWindow);
    monthCalendarWindow = nullptr;
    if (alarmDialogMode == 1)
        for (int id : kAtModeControls) EnableWindow(GetDlgItem(dialog, id), TRUE);
    else
        for (int id : kInModeControls) EnableWindow(GetDlgItem(dialog, id), TRUE);
}

static INT_PTR runDayGrid(HWND owner) {
    HRSRC found = FindResourceW(appInstance, MAKEINTRESOURCEW(113), RT_DIALOG);
    if (!found) return -1;
    HGLOBAL loaded = LoadResource(appInstance, found);
    if (!loaded) return -1;
    auto tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(loaded));
    return DialogBoxIndirectParamW(appInstance, tmpl, owner, DayChoiceDialogProc, 0);
}

// The two ways finish differently. The month calendar stays open after this returns, and its
// choice arrives later in monthCalendarOpenProc. The grid is modal, so its result is already in
// dialogDateTime when runDayGrid returns.
void chooseDay(HWND dialog) {
    if (osMajorVersion > 1) {
        monthCalendarWindow = OpenMonthCalendar(dialog, dialogDateTime);
        // A failed open leaves before anything is disabled, so the dialog stays usable.
        if (!monthCalendarWindow) return;
        for (int id : kDisabledUnderCalendar) EnableWindow(GetDlgItem(dialog, id), FALSE);
        return;
    }
    runDayGrid(dialog);
    showDialogDate(dialog);   // whatever the grid ended with
}

BOOL monthCalendarOpenProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_NOTIFY: {
        const NMHDR* note = reinterpret_cast<const NMHDR*>(lParam);
        if (!note || note->hwndFrom != monthCalendarWindow) return FALSE;
        if (note->code == MCN_SELECT) {
            // This replaces the time fields too, which does no harm: confirmAt sets the hour,
            // minute, second and milliseconds again from the edits.
            dialogDateTime = reinterpret_cast<const NMSELCHANGE*>(lParam)->stSelStart;
            showDialogDate(dialog);
            closeMonthCalendar(dialog);
            return TRUE;
        }
        InvalidateRect(nullptr, nullptr, TRUE);
        return FALSE;
    }
    case WM_COMMAND:
        closeMonthCalendar(dialog);   // the command itself is not carried out
        return TRUE;
    default:
        return FALSE;
    }
}
