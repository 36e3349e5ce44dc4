// Alarm firing and acknowledgement: the alarm start, overdue pages, acknowledge mode, the input gate and
// the alarm sound's 15 seconds.
#include <cstring>

#include "mainwin/page_view.h"
#include "reminders/alarm_time.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "store/record_prefix.h"
#include "store/store.h"

int acknowledgeMode = 0;
BYTE soundPlaying = 0;
int alarmTimerRunning = 0;

constexpr UINT kLoopFlags = SND_ASYNC | SND_LOOP;
constexpr UINT kSoundSeconds = 15;

// A start for an alarm loads no page at window creation; this notes that one has been shown since.
static bool pageShown = false;

static bool noPageYet() { return startedByAlarm && !pageShown; }

bool isVoiceMessage(const WCHAR* path) {
    static const char16_t kMark[] = u"ZorpaPage";
    constexpr int markLength = 9;
    for (int i = 0; i + markLength <= 260 && path[i]; ++i) {
        int k = 0;
        while (k < markLength && path[i + k] == kMark[k]) ++k;
        if (k == markLength) return true;
    }
    return false;
}

int findOldestOverdueAlarm(FILETIME& due) {
    static PageRecord scratch;
    retryPendingAlarms();
    uint64_t best = nowTicks();
    int result = -1;
    const DWORD fileSize = storeFileSize();
    for (int p = 0; p <= header.lastPosition; ++p) {
        const int s = slotOfPosition(p);
        if (s < 0 || !readRecordPrefix(s, scratch, kAlarmPartSize, fileSize)) continue;
        applyPendingAlarm(s, scratch);
        if (scratch.flags & PAGE_FREE) continue;
        if (scratch.alarmTime.dwHighDateTime == 0 || scratch.alarmTime.dwLowDateTime == 0) continue;
        const uint64_t t = toTicks(scratch.alarmTime);
        if (t < best) {
            best = t;
            result = p;
        }
    }
    due = fromTicks(best);
    return result;
}

// A changed page the file refused when an alarm took its place: it stays in memory and comes back on show
// when acknowledge mode ends, still changed, so nothing the user typed or drew is dropped.
static PageRecord unsavedPage;
static int unsavedSlot = -1;

// Every variable of the reminders, in this file and the others of the folder, as at the start of a run.
void resetReminderState() {
    acknowledgeMode = 0;
    soundPlaying = 0;
    alarmTimerRunning = 0;
    pageShown = false;
    unsavedPage = PageRecord{};
    unsavedSlot = -1;
    forgetPendingAlarms();
    resetSchedulingState();
    resetSoundState();
}

bool keepChangedPage() {
    if (!pageDirty || noPageYet()) return true;
    if (writeCurrentPage()) return true;
    const int slot = slotOfPosition(header.currentPosition);
    // One page is held; a second refusal in the same spell (typing on an alarm page) only tells the user.
    if (unsavedSlot < 0 || unsavedSlot == slot) {
        unsavedPage = currentPage;
        unsavedSlot = slot;
    }
    return false;
}

void forgetUnsavedPage() { unsavedSlot = -1; }

// Acknowledge mode has ended: the held page comes back at the position it has now.
static void bringBackUnsavedPage() {
    if (unsavedSlot < 0) return;
    const int position = positionOfSlot(unsavedSlot);
    unsavedSlot = -1;
    if (position < 0) return;
    header.currentPosition = static_cast<BYTE>(position);
    restoreUnsavedPage(unsavedPage);
    PostMessageW(pageSlider, TBM_SETPOS, TRUE, position);
}

// Makes `position` the page on show; false when the page it replaces had changes the file refused.
static bool showPage(int position) {
    const bool kept = keepChangedPage();
    header.currentPosition = static_cast<BYTE>(position);
    loadCurrentPage();
    pageShown = true;
    return kept;
}

void enterAcknowledgeMode() {
    const int was = acknowledgeMode;
    acknowledgeMode = 0;
    FILETIME due{};
    const int p = findOldestOverdueAlarm(due);
    bool kept = true;
    if (p != -1 && nowTicks() >= toTicks(due)) {
        acknowledgeMode = 1;
        kept = showPage(p);
        PostMessageW(pageSlider, TBM_SETPOS, TRUE, header.currentPosition);
        SetFocus(MainWindow);
    }
    if (!acknowledgeMode) bringBackUnsavedPage();
    if (acknowledgeMode != was) InvalidateRect(MainWindow, nullptr, TRUE);
    if (!kept) reportPageNotSaved();
}

static void leaveAcknowledgeMode() {
    acknowledgeMode = 0;
    bringBackUnsavedPage();
    InvalidateRect(MainWindow, nullptr, TRUE);
}

int checkAcknowledge() {
    if (!acknowledgeMode) return 0;
    // Answered here, so the desktop's notice of it goes.
    CeWithdrawDesktopNotification();
    FILETIME due{};
    const int p = findOldestOverdueAlarm(due);
    if (p == -1 || nowTicks() < toTicks(due)) {
        // Nothing is due (the clock went back, or the alarm was acknowledged elsewhere): this input
        // ends acknowledge mode instead of keeping the user locked out.
        leaveAcknowledgeMode();
        return 1;
    }
    static PageRecord record;
    const int slot = slotOfPosition(p);
    bool tellUser = false;
    if (readRecord(slot, record)) {
        applyPendingAlarm(slot, record);
        record.alarmTime = FILETIME{0, 0};
        record.flags &= static_cast<BYTE>(~PAGE_ALARM_ARMED);
        // Refused: acknowledged all the same for this run, so the next input goes on to the next alarm
        // instead of meeting this one again. One box for a spell of refusals, not one per alarm.
        if (!writeRecordPrefix(slot, record, kRecordSize)) tellUser = keepPendingAlarm(slot, record);
    }
    if (slot == slotOfPosition(header.currentPosition)) {
        // The page on show takes the cleared alarm too, so a later save does not bring it back.
        currentPage.alarmTime = FILETIME{0, 0};
        currentPage.flags &= static_cast<BYTE>(~PAGE_ALARM_ARMED);
        SendMessageW(alarmCheckbox, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    if (slot == unsavedSlot) {
        unsavedPage.alarmTime = FILETIME{0, 0};
        unsavedPage.flags &= static_cast<BYTE>(~PAGE_ALARM_ARMED);
    }
    enterAcknowledgeMode();
    if (tellUser) reportPageNotSaved();
    return 1;
}

void stopAlarmSound() {
    soundPlaying = 0;
    sndPlaySoundW(nullptr, kLoopFlags);
}

int inputGate() {
    if (soundPlaying) stopAlarmSound();
    return checkAcknowledge() ? 1 : 0;
}

// Tells the desktop about the alarm of the page at `position`: its title (or "Page N") and its time.
static void notifyDesktop(int position, const PageRecord& record, const FILETIME& due) {
    WCHAR text[64];
    int n = 0;
    for (int i = 0; i < 30 && record.title[i]; ++i) text[n++] = record.title[i];
    if (n == 0) {
        static const char16_t kPage[] = u"Page ";
        for (int i = 0; kPage[i]; ++i) text[n++] = kPage[i];
        const int number = position + 1;
        if (number >= 100) text[n++] = static_cast<WCHAR>(u'0' + number / 100);
        if (number >= 10) text[n++] = static_cast<WCHAR>(u'0' + number / 10 % 10);
        text[n++] = static_cast<WCHAR>(u'0' + number % 10);
    }
    SYSTEMTIME st{};
    FileTimeToSystemTime(&due, &st);
    const WCHAR clock[] = {u',', u' ', static_cast<WCHAR>(u'0' + st.wHour / 10), static_cast<WCHAR>(u'0' + st.wHour % 10),
                           u':', static_cast<WCHAR>(u'0' + st.wMinute / 10), static_cast<WCHAR>(u'0' + st.wMinute % 10)};
    for (WCHAR c : clock) text[n++] = c;
    text[n] = 0;
    CeNotifyDesktop(MainWindow, WM_APP_DESKTOP_ANSWER, text);
}

LRESULT onAlarmFired() {
    FILETIME due{};
    static PageRecord alarmRecord;
    int slot = -1;
    const int p = findEarliestArmedRecord(due, alarmRecord, slot);
    if (p != -1 && nowTicks() < toTicks(due)) {
        // Started before the earliest armed alarm is due (its page was deleted or its time changed since):
        // wait for that one.
        FileTimeToSystemTime(&due, &scheduleTime);
        registerSystemAlarm(&scheduleTime);
        if (noPageYet()) {
            // Started for this alarm, so no page was loaded: carry on as a start by the user would.
            showPage(header.currentPosition);
            enterAcknowledgeMode();
            ShowWindow(MainWindow, SW_HIDE);
        }
        return 0;
    }

    if (p == -1 && !noPageYet() && (acknowledgeMode || alarmTimerRunning)) {
        // A second hand-over of the alarm just shown (a start for it met the user's own start): that
        // alarm is already up or answered, and there is nothing new to say; the window still comes up,
        // as for any start.
        ShowWindow(MainWindow, SW_SHOW);
        return 0;
    }

    ShowWindow(MainWindow, SW_SHOW);
    if (soundPlaying) stopAlarmSound();
    const bool notFound = p == -1;
    bool tellUser = false;
    if (!notFound) {
        // Disarmed in the file; the moment stays, so the page is overdue from now on.
        alarmRecord.flags &= static_cast<BYTE>(~PAGE_ALARM_ARMED);
        // Refused: disarmed for this run all the same, or the start would be registered for it again
        // at once and the alarm would fire over and over.
        if (!writeRecordPrefix(slot, alarmRecord, 2)) tellUser = keepPendingAlarm(slot, alarmRecord);
        if (!noPageYet() && slot == slotOfPosition(header.currentPosition))
            currentPage.flags &= static_cast<BYTE>(~PAGE_ALARM_ARMED);
        if (!acknowledgeMode) {
            // What the user was typing is written first; a refusal is told once the alarm is up.
            if (!showPage(p)) tellUser = true;
            SendMessageW(pageSlider, TBM_SETPOS, TRUE, header.currentPosition);
            acknowledgeMode = 1;
        }
        // Already acknowledging: the page on show stays; this one comes up after it.
    } else if (noPageYet()) {
        showPage(header.currentPosition);
    }

    soundPlaying = 1;
    sndPlaySoundW(isVoiceMessage(currentPage.soundPath) ? currentPage.soundPath : installDefaultSound, kLoopFlags);
    SetTimer(MainWindow, alarmTimerId, kSoundSeconds * 1000, nullptr);
    alarmTimerRunning = 1;
    SetFocus(MainWindow);
    InvalidateRect(MainWindow, nullptr, TRUE);
    if (!notFound) notifyDesktop(p, alarmRecord, due);
    rescheduleSystemAlarm();
    if (notFound) MessageBoxW(MainWindow, u"Can't find the alarming page", u"ZORPA!", MB_OK);
    if (tellUser) reportPageNotSaved();
    return 0;
}

// "Acknowledge" is the user's acknowledgement from the desktop, the same as an input on the device, in
// any view and with any window in front; "Show" brings the window up.
LRESULT onDesktopAnswer(WPARAM action) {
    if (action == CENDA_ACKNOWLEDGE) {
        inputGate();
        return 0;
    }
    if (action == CENDA_SHOW) {
        ShowWindow(MainWindow, SW_SHOW);
        SetForegroundWindow(MainWindow);
    }
    return 0;
}

LRESULT onAlarmTimer() {
    if (soundPlaying) stopAlarmSound();
    KillTimer(MainWindow, alarmTimerId);
    alarmTimerRunning = 0;
    return 0;
}

LRESULT onMainWindowChar() { return inputGate(); }
