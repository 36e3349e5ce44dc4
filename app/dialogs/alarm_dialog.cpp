// The alarm setting dialog (template 114): an alarm some hours and minutes from now, or at a day and time.
#include "dialogs/alarm_dialogs.h"
#include "dialogs/day_choice.h"
#include "reminders/alarm_time.h"
#include "reminders/reminders.h"
#include "store/store.h"

// The moment the dialog works on. The calendars change its day, the confirm functions fill in the
// rest, and it holds the result after IDOK.
SYSTEMTIME dialogDateTime{};
// 1 for a day and time, 0 for hours and minutes from now. It decides how OK is handled and which
// controls come back when the month calendar closes.
int alarmDialogMode = 0;
WORD rememberedInMinutes = 5;

// Every variable of the alarm dialogs, the day choice's included, as at the start of a run.
void resetAlarmDialogState() {
    dialogDateTime = SYSTEMTIME{};
    alarmDialogMode = 0;
    rememberedInMinutes = 5;
    resetDayChoiceState();
}

const char16_t* const monthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                        u"July",    u"August",   u"September", u"October", u"November", u"December"};

enum : int {
    kAtRadio = 501,
    kInRadio = 500,
    kInHours = 114,
    kInMinutes = 115,
    kAtHour = 116,
    kAtMinute = 117,
    kAmPm = 118,
    kDateText = 119,
};

// The edits and buttons of each mode. Only the chosen mode's set is enabled; the radio buttons are
// in neither, so the user can switch.
static const int kInSet[] = {114, 115, 1063, 1064, 1065, 1066};
static const int kAtSet[] = {1055, 116, 117, 1057, 1058, 1059, 1060, 1061, 1062};

// Day 0 leaves the day out, which the day grid uses for its month caption. The buffer's size is
// not passed, so it must hold the longest text; the callers here give 64 units.
void formatDate(LPWSTR buffer, int day, int month, int year) {
    // A damaged record may hold any month; it must not index past the names.
    LPCWSTR name = month >= 1 && month <= 12 ? monthNames[month - 1] : u"";
    if (day != 0) wsprintfW(buffer, u"%d %s %d", day, name, year);
    else wsprintfW(buffer, u"              %s %d", name, year);
}

void showDialogDate(HWND dialog) {
    WCHAR text[64];
    formatDate(text, dialogDateTime.wDay, dialogDateTime.wMonth, dialogDateTime.wYear);
    SendDlgItemMessageW(dialog, kDateText, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

static void enableSet(HWND dialog, const int* ids, int count, BOOL enable) {
    for (int i = 0; i < count; ++i) EnableWindow(GetDlgItem(dialog, ids[i]), enable);
}

template <int N>
static void enableSet(HWND dialog, const int (&ids)[N], BOOL enable) {
    enableSet(dialog, ids, N, enable);
}

// First character of the AM/PM field; the two-unit buffer keeps only that one.
static WCHAR amPm(HWND dialog) {
    WCHAR text[2] = {};
    GetDlgItemTextW(dialog, kAmPm, text, 2);
    return text[0];
}

static void setAmPm(HWND dialog, bool pm) { SetDlgItemTextW(dialog, kAmPm, pm ? u"PM" : u"AM"); }

static void setNumber(HWND dialog, int id, int value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), FALSE); }

// The number in an edit; false when it holds none.
static bool number(HWND dialog, int id, int& value) {
    BOOL translated = FALSE;
    const UINT v = GetDlgItemInt(dialog, id, &translated, FALSE);
    value = static_cast<int>(v);
    return translated != FALSE;
}

static int numberOrZero(HWND dialog, int id) {
    int v = 0;
    return number(dialog, id, v) ? v : 0;
}

// Midnight shows 0 AM and noon 0 PM.
static void showMoment(HWND dialog, const SYSTEMTIME& st) {
    setNumber(dialog, kInHours, rememberedInMinutes / 60);
    setNumber(dialog, kInMinutes, rememberedInMinutes % 60);
    setNumber(dialog, kAtHour, st.wHour < 12 ? st.wHour : st.wHour - 12);
    setAmPm(dialog, st.wHour >= 12);
    setNumber(dialog, kAtMinute, st.wMinute);
}

static void initDialog(HWND dialog) {
    if (editExistingAlarm) {
        // The record counts years from 1995: a stored 5 means 2000.
        dialogDateTime.wYear = static_cast<WORD>(currentPage.alarmYear + 1995);
        dialogDateTime.wMonth = currentPage.alarmMonth;
        dialogDateTime.wDay = currentPage.alarmDay;
        dialogDateTime.wHour = currentPage.alarmHour;
        dialogDateTime.wMinute = currentPage.alarmMinute;
        dialogDateTime.wSecond = currentPage.alarmSecond;
        showMoment(dialog, dialogDateTime);
        SendDlgItemMessageW(dialog, kAtRadio, BM_SETCHECK, BST_CHECKED, 0);
        enableSet(dialog, kInSet, FALSE);
        alarmDialogMode = 1;
        SetFocus(GetDlgItem(dialog, kAtRadio));
    } else {
        const FILETIME soon = fromTicks(nowTicks() + 3'000'000'000ULL);   // five minutes from now
        FileTimeToSystemTime(&soon, &dialogDateTime);
        showMoment(dialog, dialogDateTime);
        SendDlgItemMessageW(dialog, kInRadio, BM_SETCHECK, BST_CHECKED, 0);
        enableSet(dialog, kAtSet, FALSE);
        alarmDialogMode = 0;
        SetFocus(GetDlgItem(dialog, kInHours));
    }
    showDialogDate(dialog);
}

// Unchecks the other radio button by hand and swaps the enabled sets. alarmDialogMode has to
// change with them, since OK goes by the mode and not by the buttons.
static void chooseInMode(HWND dialog) {
    SendDlgItemMessageW(dialog, kAtRadio, BM_SETCHECK, BST_UNCHECKED, 0);
    alarmDialogMode = 0;
    enableSet(dialog, kInSet, TRUE);
    enableSet(dialog, kAtSet, FALSE);
    SetFocus(GetDlgItem(dialog, kInHours));
}

static void chooseAtMode(HWND dialog) {
    SendDlgItemMessageW(dialog, kInRadio, BM_SETCHECK, BST_UNCHECKED, 0);
    alarmDialogMode = 1;
    enableSet(dialog, kInSet, FALSE);
    enableSet(dialog, kAtSet, TRUE);
}

// Steps go to multiples of five and wrap within the hour: 7 goes up to 10, and 55 or more to 0.
static int minutesUp(int v) { return v < 55 ? (v + 5) / 5 * 5 : 0; }
// Going down, 10 gives 5 and anything below 5 gives 55.
static int minutesDown(int v) { return v < 5 ? 55 : (v - 5) / 5 * 5; }

// The hours-from-now spinner runs 1 to 12; the hour dial 0 to 12 beside AM and PM.
static void step(HWND dialog, int command) {
    int id = 0;
    switch (command) {
    case 1063: case 1064: id = kInHours; break;
    case 1065: case 1066: id = kInMinutes; break;
    case 1057: case 1058: id = kAtHour; break;
    case 1059: case 1060: id = kAtMinute; break;
    default: return;
    }
    int v = 0;
    // An empty or unreadable field is left alone rather than counted from 0.
    if (!number(dialog, id, v)) return;
    switch (command) {
    case 1063: v = v + 1 >= 13 ? 1 : v + 1; break;
    case 1064: v = v - 1 <= 0 ? 12 : v - 1; break;
    case 1065: case 1059: v = minutesUp(v); break;
    case 1066: case 1060: v = minutesDown(v); break;
    case 1057: v = v + 1 >= 13 ? 0 : v + 1; break;
    case 1058: v = v - 1 < 0 ? 12 : v - 1; break;
    }
    setNumber(dialog, id, v);
    if (command == 1057 || command == 1058) {
        const WCHAR half = amPm(dialog);
        // The dial changes halves at its ends: 11 AM stepped up becomes 12 PM. This keeps it from
        // showing 12 beside AM, which confirmAt would read as noon.
        if (v == 12 && half == u'A') setAmPm(dialog, true);
        else if (v == 0 && half == u'P') setAmPm(dialog, false);
    }
}

// Noon and midnight have two spellings, so the hour changes with the half: 12 PM becomes 0 AM, and
// 0 AM becomes 12 PM. Other hours stay, and an unreadable hour field is not touched.
static void switchAmPm(HWND dialog) {
    int hour = -1;
    const bool known = number(dialog, kAtHour, hour);
    if (amPm(dialog) == u'P') {
        setAmPm(dialog, false);
        if (known && hour == 12) setNumber(dialog, kAtHour, 0);
    } else {
        setAmPm(dialog, true);
        if (known && hour == 0) setNumber(dialog, kAtHour, 12);
    }
}

// Joins the day already in dialogDateTime with the time in the edits. The dialog closes only if
// the result is a real date and lies after now; a refusal shows a message and leaves it open for
// another try.
static void confirmAt(HWND dialog) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME nowFt{};
    SystemTimeToFileTime(&now, &nowFt);
    dialogDateTime.wHour = static_cast<WORD>(numberOrZero(dialog, kAtHour));
    dialogDateTime.wMinute = static_cast<WORD>(numberOrZero(dialog, kAtMinute));
    // Seconds are cut off, so the current minute counts as past: at 14:30:20 a choice of 14:30 is
    // refused.
    dialogDateTime.wSecond = 0;
    // 3 PM becomes 15 and 0 PM becomes 12, while 12 PM is already right and stays.
    if (amPm(dialog) == u'P' && dialogDateTime.wHour < 12) dialogDateTime.wHour += 12;
    dialogDateTime.wMilliseconds = 0;

    FILETIME chosen{};
    if (dialogDateTime.wYear < now.wYear) {
        WCHAR text[64];
        wsprintfW(text, u"Year must >= %i", now.wYear);
        MessageBoxW(dialog, text, u"ZORPA!", MB_OK);
    } else if (!SystemTimeToFileTime(&dialogDateTime, &chosen)) {
        MessageBoxW(dialog, u"Date/Hour error", u"ZORPA!", MB_OK);
    } else if (toTicks(chosen) <= toTicks(nowFt)) {
        MessageBoxW(dialog, u"can't use previous date", u"ZORPA!", MB_OK);
    } else {
        EndDialog(dialog, IDOK);
    }
}

// Adds the delay to the local time in units of 100 nanoseconds. An hour is 36,000,000,000 of them
// and a minute 600,000,000, so 1 hour 30 adds 54,000,000,000. Converting back carries over
// midnight and month ends. Empty fields count as 0.
static void confirmIn(HWND dialog) {
    GetLocalTime(&dialogDateTime);
    FILETIME ft{};
    SystemTimeToFileTime(&dialogDateTime, &ft);
    const uint64_t hours = static_cast<UINT>(numberOrZero(dialog, kInHours));
    const uint64_t minutes = static_cast<UINT>(numberOrZero(dialog, kInMinutes));
    const uint64_t t = toTicks(ft) + hours * 36'000'000'000ULL + minutes * 600'000'000ULL;
    const FILETIME due = fromTicks(t);
    FileTimeToSystemTime(&due, &dialogDateTime);
    // Kept in minutes for the next opening: 1 hour 30 is stored as 90 and split again by
    // showMoment.
    rememberedInMinutes = static_cast<WORD>(hours * 60 + minutes);
    EndDialog(dialog, IDOK);
}

static void command(HWND dialog, int id) {
    switch (id) {
    case kInRadio: chooseInMode(dialog); break;
    case kAtRadio: chooseAtMode(dialog); break;
    case 1061:
    case 1062: switchAmPm(dialog); break;
    case 1055: chooseDay(dialog); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case IDOK:
        if (alarmDialogMode == 1) confirmAt(dialog);
        else confirmIn(dialog);
        break;
    default: step(dialog, id); break;
    }
}

BOOL CALLBACK AlarmSettingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This test comes first because the open calendar changes what each command means: OK, for
    // instance, then only closes the calendar. Once the handle is null again, messages take the
    // normal path.
    if (monthCalendarWindow) return monthCalendarOpenProc(dialog, msg, wParam, lParam);
    switch (msg) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return FALSE;   // the focus is set already
    case WM_COMMAND:
        command(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}
