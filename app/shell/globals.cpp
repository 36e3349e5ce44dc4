// The shell's state, shared by every module of the program.
#include "shell/shell.h"

WCHAR installDir[260];
WCHAR exePath[260];
WCHAR dataFilePath[260];
WCHAR installDefaultSound[260];
bool startedByAlarm = false;
DeviceModel deviceModel{0, 0, 0, 0};
HINSTANCE appInstance = nullptr;
HWND MainWindow = nullptr;
HWND InkCanvas = nullptr;
HWND titleEdit = nullptr;
HWND noteEdit = nullptr;
HWND alarmCheckbox = nullptr;
HWND intervalCombo = nullptr;
HWND pageSlider = nullptr;
HDC canvasDC = nullptr;
HBITMAP canvasBitmap = nullptr;
HFONT noteFont = nullptr;
HMODULE commctrlModule = nullptr;
DWORD osMajorVersion = 0;

int showMessage(HWND owner, LPCWSTR text) {
    return MessageBoxW(owner, text, u"ZORPA!", MB_OK);
}
