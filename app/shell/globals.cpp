// The shell's state, shared by every module of the program.
#include "shell/shell.h"

#include <cstring>

#include "shell/startup.h"

// readInstallation fills these four paths first of all; the 260 units include the terminator, so a
// path has at most 259 characters.
WCHAR installDir[260];
WCHAR exePath[260];
WCHAR dataFilePath[260];
WCHAR installDefaultSound[260];
bool startedByAlarm = false;
// All zero until chooseDeviceModel runs; pictureLength gives 0 for as long.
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

// Every variable above and the notification icon's data, as a fresh run has them.
void resetShellState() {
    memset(installDir, 0, sizeof(installDir));
    memset(exePath, 0, sizeof(exePath));
    memset(dataFilePath, 0, sizeof(dataFilePath));
    memset(installDefaultSound, 0, sizeof(installDefaultSound));
    startedByAlarm = false;
    deviceModel = DeviceModel{0, 0, 0, 0};
    appInstance = nullptr;
    // Handles are only forgotten here, not destroyed or closed: windows, font and module must have
    // been released before, or nothing can reach them through these variables again.
    // shutDownProgram deletes the canvas DC and bitmap itself.
    MainWindow = InkCanvas = titleEdit = noteEdit = alarmCheckbox = intervalCombo = pageSlider = nullptr;
    canvasDC = nullptr;
    canvasBitmap = nullptr;
    noteFont = nullptr;
    commctrlModule = nullptr;
    osMajorVersion = 0;
    trayIcon = NOTIFYICONDATA{};
}

int showMessage(HWND owner, LPCWSTR text) {
    return MessageBoxW(owner, text, u"ZORPA!", MB_OK);
}
