// Alarm scheduling: the interval list and the "Zorpa in" box, setting a page's alarm, and keeping the
// device's timed start on the earliest armed alarm of all pages.
#include "dialogs/alarm_dialogs.h"
#include "mainwin/page_view.h"
#include "reminders/alarm_time.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "store/record_prefix.h"
#include "store/store.h"

int editExistingAlarm = 0;
SYSTEMTIME scheduleTime{};

void resetSchedulingState() {
    editExistingAlarm = 0;
    scheduleTime = SYSTEMTIME{};
}

const char16_t* const ReminderIntervalLabels[27] = {
    u"1 minute",   u"2 minutes",  u"3 minutes", u"4 minutes", u"5 minutes", u"10 minutes", u"15 minutes",
    u"20 minutes", u"30 minutes", u"45 minutes", u"1 hour",   u"1.5 hours", u"2 hours",    u"3 hours",
    u"4 hours",    u"5 hours",    u"8 hours",   u"10 hours",  u"12 hours",  u"1 day",      u"2 days",
    u"3 days",     u"4 days",     u"5 days",    u"6 days",    u"7 days",    u"Custom...",
};

const WORD ReminderIntervalMinutes[26] = {1,   2,   3,   4,   5,    10,   15,   20,   30,   45,   60,   90,   120,
                                          180, 240, 300, 480, 600, 720, 1440, 2880, 4320, 5760, 7200, 8640, 10080};

constexpr uint64_t kUnitsPerMinute = 600'000'000ULL;

uint64_t nowTicks() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft{};
    SystemTimeToFileTime(&now, &ft);
    return toTicks(ft);
}

static int currentSlot() { return slotOfPosition(header.currentPosition); }

// --- The earliest armed alarm -----------------------------------------------------------------------

int findEarliestArmedRecord(FILETIME& time, PageRecord& record, int& slot) {
    static PageRecord scratch;
    int result = -1;
    int resultSlot = -1;
    uint64_t best = 0;
    retryPendingAlarms();
    const DWORD fileSize = storeFileSize();
    for (int p = 0; p <= header.lastPosition; ++p) {
        const int s = slotOfPosition(p);
        // The file, not currentPage: a change counts once it has been written (or once the file refused
        // it). Only the alarm part is read.
        if (s < 0 || !readRecordPrefix(s, scratch, kAlarmPartSize, fileSize)) continue;
        applyPendingAlarm(s, scratch);
        if ((scratch.flags & PAGE_FREE) || !(scratch.flags & PAGE_ALARM_ARMED)) continue;
        const uint64_t t = toTicks(scratch.alarmTime);
        if (result == -1 || t < best) {   // equal moments keep the lower position
            best = t;
            result = p;
            resultSlot = s;
        }
    }
    if (result != -1 && readRecord(resultSlot, record)) {
        applyPendingAlarm(resultSlot, record);
        slot = resultSlot;
        time = fromTicks(best);
        return result;
    }
    return -1;
}

int findEarliestArmedAlarm(FILETIME& time) {
    static PageRecord found;
    int slot = -1;
    return findEarliestArmedRecord(time, found, slot);
}

int findEarliestArmedAlarm() {
    FILETIME ignored{};
    return findEarliestArmedAlarm(ignored);
}

// --- The device's timed start -----------------------------------------------------------------------

bool registerSystemAlarm(const SYSTEMTIME* time) {
    if (!time) return false;
    SYSTEMTIME copy = *time;
    CeRunAppAtTime(exePath, nullptr);
    if (!CeRunAppAtTime(exePath, &copy)) {
        MessageBoxW(MainWindow, u"Unable to set system alarm as you requested!!!", u"ZORPA!", MB_ICONERROR);
        return false;
    }
    return true;
}

int registerSystemAlarm() { return registerSystemAlarm(&scheduleTime) ? 1 : 0; }

void rescheduleSystemAlarm() {
    FILETIME time{};
    if (findEarliestArmedAlarm(time) == -1) return;   // nothing armed: the pending start stays
    FileTimeToSystemTime(&time, &scheduleTime);
    registerSystemAlarm(&scheduleTime);
}

// --- Setting the current page's alarm ---------------------------------------------------------------

static void untickAndRepaint() {
    SendMessageW(alarmCheckbox, BM_SETCHECK, BST_UNCHECKED, 0);
    InvalidateRect(MainWindow, nullptr, TRUE);
}

static INT_PTR runAlarmSettingDialog() {
    monthCalendarWindow = nullptr;
    HRSRC found = FindResourceW(appInstance, MAKEINTRESOURCEW(114), RT_DIALOG);
    if (!found) return -1;
    HGLOBAL loaded = LoadResource(appInstance, found);
    if (!loaded) return -1;
    auto tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(loaded));
    return DialogBoxIndirectParamW(appInstance, tmpl, MainWindow, AlarmSettingDialogProc, 0);
}

// The alarm moment `t` (scheduleTime in calendar form) into a page's record.
static void armRecord(PageRecord& r, uint64_t t) {
    r.alarmTime = fromTicks(t);
    r.flags |= PAGE_ALARM_ARMED;
    r.alarmYear = static_cast<BYTE>(scheduleTime.wYear + 53);   // (year - 1995) mod 256
    r.alarmMonth = static_cast<BYTE>(scheduleTime.wMonth);
    r.alarmDay = static_cast<BYTE>(scheduleTime.wDay);
    r.alarmHour = static_cast<BYTE>(scheduleTime.wHour);
    r.alarmMinute = static_cast<BYTE>(scheduleTime.wMinute);
    r.alarmSecond = static_cast<BYTE>(scheduleTime.wSecond);
}

// An alarm came while the alarm setting dialog was open and shows its own page: the moment goes to the page
// the dialog was opened for (nowhere when that page was deleted meanwhile).
static void armPageLeftBehind(int slot, uint64_t t) {
    static PageRecord other;
    if (slot < 0 || positionOfSlot(slot) < 0 || !readRecord(slot, other)) return;
    armRecord(other, t);
    if (!writeRecordPrefix(slot, other, kRecordSize)) {
        keepPendingAlarm(slot, other);
        reportPageNotSaved();
    }
    rescheduleSystemAlarm();
}

bool setPageAlarm() {
    GetLocalTime(&scheduleTime);
    FILETIME ft{};
    SystemTimeToFileTime(&scheduleTime, &ft);
    uint64_t t = toTicks(ft);

    const LRESULT index = SendMessageW(intervalCombo, CB_GETCURSEL, 0, 0);
    if (index < 0 || index > customIndex) {
        // No entry chosen (an unknown index on file): there is no moment to arm.
        untickAndRepaint();
        return false;
    }
    header.defaultIntervalIndex = static_cast<BYTE>(index);

    const int chosenFor = currentSlot();   // an alarm may show another page while the dialog is open
    if (index == customIndex) {
        // Only OK sets the alarm; a dialog that could not even be shown counts as Cancel.
        if (runAlarmSettingDialog() != IDOK) {
            if (currentSlot() == chosenFor) untickAndRepaint();
            return false;
        }
        scheduleTime = dialogDateTime;
        if (!SystemTimeToFileTime(&scheduleTime, &ft)) {
            untickAndRepaint();
            return false;
        }
        t = toTicks(ft);
    } else {
        t += static_cast<uint64_t>(ReminderIntervalMinutes[index]) * kUnitsPerMinute;
        const FILETIME due = fromTicks(t);
        FileTimeToSystemTime(&due, &scheduleTime);
    }

    if (currentSlot() != chosenFor) {
        armPageLeftBehind(chosenFor, t);
        return true;
    }
    armRecord(currentPage, t);
    saveCurrentPage();
    // Refused (the save told the user): the alarm is scheduled all the same, and the page stays changed so
    // the next save writes it.
    if (pageDirty) keepPendingAlarm(currentSlot(), currentPage);
    rescheduleSystemAlarm();
    PostMessageW(MainWindow, WM_APP_REFRESH_CAPTION, 0, 0);
    return true;
}

// --- The two controls -------------------------------------------------------------------------------

// Writes the first `bytes` of the current page; when the file refuses, the page stays changed (the next
// save writes it) and its alarm part is kept for the searches meanwhile.
static bool keepUnlessWritten(int slot, DWORD bytes) {
    if (writeRecordPrefix(slot, currentPage, bytes)) return true;
    pageDirty = 1;
    keepPendingAlarm(slot, currentPage);
    return false;
}

LRESULT onIntervalCommand(WPARAM wParam, LPARAM) {
    // The list gaining or losing the focus is not the user's input: the alarm start itself takes the focus
    // to the main window, and passing that through the gate would acknowledge the alarm as it comes up.
    if (HIWORD(wParam) == CBN_SETFOCUS || HIWORD(wParam) == CBN_KILLFOCUS) return 0;
    if (inputGate()) return 1;
    if (HIWORD(wParam) != CBN_SELENDOK) return 0;
    const LRESULT index = SendMessageW(intervalCombo, CB_GETCURSEL, 0, 0);
    if (index < 0 || index > customIndex) return 0;
    currentPage.intervalIndex = static_cast<BYTE>(index);
    const int slot = currentSlot();
    bool written = true;
    if (SendMessageW(alarmCheckbox, BM_GETCHECK, 0, 0)) {
        // The old alarm goes first; Cancel in the dialog leaves the page disarmed.
        CeRunAppAtTime(exePath, nullptr);
        editExistingAlarm = 1;
        currentPage.flags &= static_cast<BYTE>(~PAGE_ALARM_ARMED);
        written = keepUnlessWritten(slot, 16);
        SendMessageW(alarmCheckbox, BM_SETCHECK, BST_CHECKED, 0);
        rescheduleSystemAlarm();
    } else {
        written = keepUnlessWritten(slot, 16);
        SendMessageW(alarmCheckbox, BM_SETCHECK, BST_CHECKED, 0);
        editExistingAlarm = 0;
    }
    // A page save tells the user itself; without one (no moment chosen) the refusal is told here.
    if (!setPageAlarm() && !written) reportPageNotSaved();
    return 0;
}

LRESULT onAlarmCheckboxCommand(WPARAM wParam, LPARAM lParam) {
    if (inputGate()) return 1;
    if (HIWORD(wParam) != BN_CLICKED) return 0;
    editExistingAlarm = 0;
    HWND box = lParam ? reinterpret_cast<HWND>(lParam) : alarmCheckbox;
    if (SendMessageW(box, BM_GETCHECK, 0, 0)) {
        setPageAlarm();
        return 0;
    }
    CeRunAppAtTime(exePath, nullptr);
    // Disarmed but the moment kept: once it has passed the page waits for acknowledgement.
    currentPage.flags &= static_cast<BYTE>(~PAGE_ALARM_ARMED);
    if (!keepUnlessWritten(currentSlot(), 12)) reportPageNotSaved();
    rescheduleSystemAlarm();
    PostMessageW(MainWindow, WM_APP_REFRESH_CAPTION, 0, 0);
    return 0;
}
