// Timed start of programs.
#pragma once
#include "wintypes.h"

// Starts the program at path with the command line "AppRunAtTime" at the given device local time;
// a null time cancels every pending start of that program.
BOOL CeRunAppAtTime(LPCWSTR path, const SYSTEMTIME* time);

// The device's desktop: tells the person at the host's desktop about `text` (an alarm) of `window`'s
// program, replacing what was told before. The notification is named after the window's program and
// offers "Show" and "Acknowledge"; the answer chosen is posted to `window` as `callbackMessage` with
// wParam CENDA_SHOW or CENDA_ACKNOWLEDGE (lParam 0), whichever window of the program is in front. FALSE
// when the desktop cannot be told; the device itself is not affected.
#define CENDA_SHOW 1
#define CENDA_ACKNOWLEDGE 2
BOOL CeNotifyDesktop(HWND window, UINT callbackMessage, LPCWSTR text);
// Withdraws the notification (it was answered on the device).
BOOL CeWithdrawDesktopNotification(void);
