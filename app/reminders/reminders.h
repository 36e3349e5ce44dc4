// Reminders: alarm scheduling, firing and acknowledgement, alarm sounds and voice messages.
#pragma once
#include "windows.h"

constexpr UINT alarmTimerId = 77;
constexpr int customIndex = 26;

extern int acknowledgeMode;
extern BYTE soundPlaying;
extern int alarmTimerRunning;
extern int editExistingAlarm;
extern SYSTEMTIME scheduleTime;
extern HWND voiceRecorderWindow;

// The reminders' module state, every file of the folder, as at the start of a run (for a new run in the
// same process).
void resetReminderState();
void resetSchedulingState();
void resetSoundState();

// Labels of the interval list, in order; the last is "Custom...".
extern const char16_t* const ReminderIntervalLabels[27];

// Scheduling
bool setPageAlarm();                       // false when no moment was chosen (nothing saved)
int findEarliestArmedAlarm();              // position, or -1
int findEarliestArmedAlarm(FILETIME& time); // the same, with the alarm moment (not set when -1)
int registerSystemAlarm();                 // registers scheduleTime; nonzero on success
bool registerSystemAlarm(const SYSTEMTIME* time); // replaces the program's timed start; false for null or refusal
void rescheduleSystemAlarm();
// Main window WM_COMMAND for the interval list (1003) and the check box (1004); the result to return.
LRESULT onIntervalCommand(WPARAM wParam, LPARAM lParam);
LRESULT onAlarmCheckboxCommand(WPARAM wParam, LPARAM lParam);

// Firing and acknowledgement
int findOldestOverdueAlarm(FILETIME& due); // position, or -1 (due is then now)
void enterAcknowledgeMode();
int checkAcknowledge();                    // nonzero: the input is consumed
void stopAlarmSound();
// The input gate of every user-input handler: nonzero when the input is consumed.
int inputGate();
LRESULT onAlarmFired();                    // WM_APP_ALARM_FIRED
LRESULT onDesktopAnswer(WPARAM action);    // WM_APP_DESKTOP_ANSWER: CENDA_SHOW or CENDA_ACKNOWLEDGE
LRESULT onAlarmTimer();                    // WM_TIMER
LRESULT onMainWindowChar();                // WM_CHAR of the main window
// Writes what the user changed on the page on show before something other than the user replaces it (an
// alarm, a close from outside); false when the file refused it, which the caller tells when it may.
bool keepChangedPage();
// Drops a page held back that way (a run starting anew).
void forgetUnsavedPage();

// Sounds
void chooseSoundAction();
void recordVoiceAction();
LRESULT onNotify(LPARAM lParam);           // WM_NOTIFY of the main window
