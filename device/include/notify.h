// Timed start of programs.
#pragma once
#include "wintypes.h"

// Starts the program at path with the command line "AppRunAtTime" at the given device local time;
// a null time cancels every pending start of that program.
BOOL CeRunAppAtTime(LPCWSTR path, const SYSTEMTIME* time);

// The device's desktop: tells the person at the host's desktop about `text` (an alarm) shown in
// `window`, replacing what was told before. The notification is named after the window's program and
// offers "Show" (brings `window` to the front) and "Acknowledge" (a tap on `window`). FALSE when the
// desktop cannot be told; the device itself is not affected.
BOOL CeNotifyDesktop(HWND window, LPCWSTR text);
// Withdraws the notification (it was answered on the device).
BOOL CeWithdrawDesktopNotification(void);
