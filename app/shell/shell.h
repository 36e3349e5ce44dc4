// The application shell: paths, screen model, the main window and its children, shared handles.
#pragma once
#include "shell/device_model.h"
#include "windows.h"

constexpr UINT WM_APP_TRAY = 2021;
constexpr UINT WM_APP_REFRESH_CAPTION = 2022;
constexpr UINT WM_APP_ALARM_FIRED = 2023;
constexpr UINT WM_APP_DESKTOP_ANSWER = 2024;   // the alarm's desktop notification answered
// The store took up a data file put in the place of its own: show that file's current page.
constexpr UINT WM_APP_PAGES_REOPENED = 2025;

constexpr int IDC_INKCANVAS = 1000;
constexpr int IDC_NOTEEDIT = 1001;
constexpr int IDC_PAGESLIDER = 1002;
constexpr int IDC_INTERVALCOMBO = 1003;
constexpr int IDC_ALARMCHECKBOX = 1004;
constexpr int IDC_TITLEEDIT = 1005;

extern WCHAR installDir[260];
extern WCHAR exePath[260];
extern WCHAR dataFilePath[260];
extern WCHAR installDefaultSound[260];
extern bool startedByAlarm;
extern DeviceModel deviceModel;
extern HINSTANCE appInstance;
extern HWND MainWindow;
extern HWND InkCanvas;
extern HWND titleEdit;
extern HWND noteEdit;
extern HWND alarmCheckbox;
extern HWND intervalCombo;
extern HWND pageSlider;
extern HDC canvasDC;
extern HBITMAP canvasBitmap;
extern HFONT noteFont;
extern HMODULE commctrlModule;
extern DWORD osMajorVersion;

// The shell's module state as at the start of a run (for a new run in the same process).
void resetShellState();

int registerWindowClasses(HINSTANCE instance);
int createMainWindow(HINSTANCE instance, int showCommand);
void applyViewMode();
void centreOnScreen(HWND window);

// A message box with the program's caption "ZORPA!" (owner may be null).
int showMessage(HWND owner, LPCWSTR text);
