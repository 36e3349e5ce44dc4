// Notification area of the task bar.
#pragma once
#include "winuser.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
struct NOTIFYICONDATAW {
    DWORD cbSize;
    // Window and uID together identify an icon in later modify and delete calls.
    HWND hWnd;
    UINT uID;
    // The NIF_* bits tell which of the following members are filled in.
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    // Room for 63 characters and the null.
    WCHAR szTip[64];
};
using NOTIFYICONDATA = NOTIFYICONDATAW;
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
#define Shell_NotifyIcon Shell_NotifyIconW
