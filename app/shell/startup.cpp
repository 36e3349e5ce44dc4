// Start-up and shutdown steps: registry and paths, the scheduled-start test, the single instance, the
// screen model, and the exit.
#include "shell/startup.h"

#include "shell/shell.h"
#include "store/store.h"

static const WCHAR kRegistryKey[] = u"Software\\Apps\\Velmont Zorpa!";

// Reads a string value into a 260-unit buffer; whatever the registry holds, the result is terminated.
static bool readRegistryString(HKEY key, LPCWSTR name, WCHAR (&out)[260]) {
    // The local buffer keeps out untouched when the value is missing, too long or of another type.
    WCHAR buffer[260] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // Registry data need not end in a zero. A full buffer is ended at its last unit, shorter data
    // just behind its end: 10 bytes put the zero at unit 5.
    buffer[259] = 0;
    if (size / sizeof(WCHAR) < 260) buffer[size / sizeof(WCHAR)] = 0;
    lstrcpyW(out, buffer);
    return true;
}

// installDir + suffix into out; false when it would not fit.
static bool joinPath(WCHAR (&out)[260], LPCWSTR dir, LPCWSTR suffix) {
    // The terminator needs a unit too: a folder of 249 units plus the 10 units of \zorpa.dat fits,
    // one of 250 does not.
    if (lstrlenW(dir) + lstrlenW(suffix) >= 260) return false;
    lstrcpyW(out, dir);
    lstrcatW(out, suffix);
    return true;
}

bool readInstallation() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRegistryKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    bool ok = readRegistryString(key, u"InstallDir", installDir) && installDir[0] != 0 &&
              joinPath(dataFilePath, installDir, u"\\zorpa.dat") &&
              joinPath(installDefaultSound, installDir, u"\\zorpa.wav") &&
              joinPath(exePath, installDir, u"\\zorpa.exe");
    if (ok) {
        WCHAR chosen[260];
        // Replaces the zorpa.wav path set above; a missing or empty value leaves that one
        // standing.
        if (readRegistryString(key, u"DefAlarmSnd", chosen) && chosen[0] != 0) lstrcpyW(installDefaultSound, chosen);
    }
    RegCloseKey(key);
    return ok;
}

bool isScheduledStart(LPCWSTR commandLine) {
    static const WCHAR kWord[] = u"AppRunAtTime";
    if (!commandLine) return false;
    for (int i = 0; i < 12; ++i) {
        if (commandLine[i] != kWord[i]) return false;   // a shorter line stops at its terminator
    }
    return true;
}

// Must run before this run creates its own window, which has the same class name and could be
// found instead. startedByAlarm must be set by then, or the running copy is not told of the alarm.
bool handOverToRunningCopy() {
    HWND running = FindWindowW(u"ZORPA!", nullptr);
    if (!running) return false;
    SetForegroundWindow(running);
    if (startedByAlarm) PostMessageW(running, WM_APP_ALARM_FIRED, 0, 0);
    return true;
}

void chooseDeviceModel() {
    HDC screen = GetDC(nullptr);
    int width = GetDeviceCaps(screen, HORZRES);
    ReleaseDC(nullptr, screen);
    deviceModel = modelForWidth(width);
    if (deviceModel.canvasWidth == 0) MessageBoxW(nullptr, u"Model error", u"Zorpa! Error", MB_OK);
}

void shutDownProgram() {
    // Compaction needs the file still open and may itself leave dataFile invalid, hence the test
    // after it.
    compactStore();
    if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
    // The bitmap is still selected into canvasDC, and GDI does not delete a selected bitmap, so
    // the DC goes first.
    DeleteDC(canvasDC);
    DeleteObject(canvasBitmap);
    canvasDC = nullptr;
    canvasBitmap = nullptr;
}

NOTIFYICONDATA trayIcon;

void addTrayIcon() {
    trayIcon = NOTIFYICONDATA{};
    trayIcon.cbSize = 152;
    trayIcon.hWnd = MainWindow;
    trayIcon.uID = 1;
    trayIcon.uFlags = NIF_MESSAGE | NIF_ICON;
    trayIcon.uCallbackMessage = WM_APP_TRAY;
    trayIcon.hIcon = static_cast<HICON>(LoadImageW(appInstance, MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, 0));
    Shell_NotifyIcon(NIM_ADD, &trayIcon);
}

