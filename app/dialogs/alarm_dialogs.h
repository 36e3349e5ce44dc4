// The alarm setting dialog (114) and the day-choice calendars (113 and the month calendar).
#pragma once
#include "windows.h"

extern SYSTEMTIME dialogDateTime;
extern int alarmDialogMode;
extern WORD rememberedInMinutes;
extern HWND monthCalendarWindow;
extern const char16_t* const monthNames[12];

// The alarm dialogs' module state, the day choice's included, as at the start of a run (for a new run in
// the same process).
void resetAlarmDialogState();
void resetDayChoiceState();

BOOL CALLBACK AlarmSettingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DayChoiceDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void formatDate(LPWSTR buffer, int day, int month, int year);
int DayOfWeek(int day, int month, int year);
void FillDayGrid(HWND dialog);
HWND OpenMonthCalendar(HWND owner, const SYSTEMTIME& date);
