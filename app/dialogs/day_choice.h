// What the alarm setting dialog and the day choice share beyond the public contract.
#pragma once
#include "windows.h"

// Control 119 of the alarm dialog shows the day of dialogDateTime.
void showDialogDate(HWND alarmDialog);
// The "..." command: the month calendar over the alarm dialog, or the day grid on a first-generation device.
void chooseDay(HWND alarmDialog);
// The alarm dialog's handling while the month calendar is open; runs instead of everything else.
BOOL monthCalendarOpenProc(HWND alarmDialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Days in a month, February 29 days in every fourth year; 31 for a month outside 1 to 12.
int daysInMonth(int month, int year);
