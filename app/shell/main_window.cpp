// The window classes, the main window with its children, the page picture and the layout per view mode.
#include "canvas/canvas.h"
#include "mainwin/mainwin.h"
#include "mainwin/page_view.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "store/store.h"

// Registers the class of the main window and then that of the picture inside it; createMainWindow
// creates windows by both names, so this comes first. The result is 0 as soon as either
// registration fails, and WinMain then ends the program.
int registerWindowClasses(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, 0));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"ZORPA!";
    if (!RegisterClassW(&wc)) return 0;

    WNDCLASSW pic{};
    pic.style = CS_HREDRAW | CS_VREDRAW;
    pic.lpfnWndProc = CanvasWindowProc;
    pic.hInstance = instance;
    pic.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    pic.lpszClassName = u"PIC";
    return RegisterClassW(&pic);
}

// MainWindow and appInstance must be set before the first call. For a child window the menu
// parameter carries the control's id, hence the cast of id to HMENU.
static HWND createChild(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int w, int h, int id) {
    return CreateWindowExW(0, className, text, style, x, y, w, h, MainWindow,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), appInstance, nullptr);
}

static void createCanvasPicture() {
    HDC windowDC = GetDC(InkCanvas);
    canvasDC = CreateCompatibleDC(windowDC);
    canvasBitmap = CreateBitmap(deviceModel.canvasWidth, deviceModel.canvasHeight, 1, 2, nullptr);
    // A new memory DC holds a bitmap of 1 by 1, so the real one must be selected before PatBlt can
    // whiten it.
    SelectObject(canvasDC, canvasBitmap);
    SelectObject(canvasDC, GetStockObject(BLACK_PEN));
    ReleaseDC(InkCanvas, windowDC);
    PatBlt(canvasDC, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, WHITENESS);
}

// The combo box has no sort style, so a label's index in the list is its index in
// ReminderIntervalLabels.
static void fillIntervalList() {
    int count = 0;
    for (const char16_t* label : ReminderIntervalLabels) {
        SendMessageW(intervalCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
        ++count;
    }
    (void)count;  // the custom entry is the last one, customIndex
    SendMessageW(intervalCombo, CB_SETCURSEL, 0, 0);
}

int createMainWindow(HINSTANCE instance, int showCommand) {
    const int cw = deviceModel.canvasWidth;
    const int ch = deviceModel.canvasHeight;
    const int ew = deviceModel.extraWidth;

    appInstance = instance;
    InitCommonControls();
    commctrlModule = LoadLibraryW(u"commctrl.dll");
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    osMajorVersion = version.dwMajorVersion;

    // For the 240 screen this is 208 + 8 + 21 = 237 wide and 232 + 56 = 288 high, the same sums
    // that applyViewMode uses.
    MainWindow = CreateWindowExW(0, u"ZORPA!", u"Zorpa!", WS_BORDER, 0, 0, cw + ew + 21, ch + 56, nullptr, nullptr,
                                 instance, nullptr);
    if (!MainWindow) return 0;
    HICON smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, 0));
    SendMessageW(MainWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));

    noteFont = CreateFontW(20, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");

    InkCanvas = createChild(u"PIC", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 30, cw, ch, IDC_INKCANVAS);
    createCanvasPicture();

    titleEdit = createChild(u"EDIT", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, -1, 15, cw + 5, 16, IDC_TITLEEDIT);
    SendMessageW(titleEdit, EM_LIMITTEXT, 32, 0);

    // Made without WS_VISIBLE and placed to the right of the picture; applyViewMode moves it to
    // the picture's place and shows it in mode 1.
    noteEdit = createChild(u"EDIT", nullptr, WS_CHILD | WS_BORDER | WS_VSCROLL | ES_MULTILINE, cw + 19, 30, cw,
                           ch + 27, IDC_NOTEEDIT);
    SendMessageW(noteEdit, WM_SETFONT, reinterpret_cast<WPARAM>(noteFont), FALSE);
    SendMessageW(noteEdit, EM_LIMITTEXT, 512, 0);

    alarmCheckbox = createChild(u"BUTTON", u"Zorpa in", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20, ch + 30, 76, 26,
                                IDC_ALARMCHECKBOX);
    // For a drop-down list the height covers the opened list as well: ch - 24 is 208 for the 240
    // screen.
    intervalCombo = createChild(u"COMBOBOX", nullptr,
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DISABLENOSCROLL | CBS_DROPDOWNLIST, 98,
                                ch + 31, 80, ch - 24, IDC_INTERVALCOMBO);
    fillIntervalList();
    pageSlider = createChild(u"msctls_trackbar32", nullptr, WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, 168, ch + 30,
                             cw - 150, 24, IDC_PAGESLIDER);

    openPages();
    // Reads header.viewMode and moves the children, so it comes after openPages and after the
    // children are made.
    applyViewMode();
    ShowWindow(MainWindow, showCommand);
    UpdateWindow(MainWindow);
    // A start by alarm loads no page here; WinMain posts WM_APP_ALARM_FIRED for it instead.
    if (!startedByAlarm) loadCurrentPage();
    SetFocus(noteEdit);
    return 1;
}

// Modes 0 and 2 show the picture and hide the note, mode 1 does the reverse; any other value
// leaves size and children as they are and only recentres the window. The moves pass FALSE for
// repainting, and centreOnScreen repaints the window at the end.
void applyViewMode() {
    const int cw = deviceModel.canvasWidth;
    const int ch = deviceModel.canvasHeight;
    const int ew = deviceModel.extraWidth;
    RECT r{};
    GetWindowRect(MainWindow, &r);
    switch (header.viewMode) {
    case 0:
    case 2:
        MoveWindow(MainWindow, r.left, r.top, cw + ew + 21, ch + 56, FALSE);
        MoveWindow(titleEdit, -1, 15, cw + ew + 5, 16, FALSE);
        ShowWindow(InkCanvas, SW_SHOW);
        ShowWindow(noteEdit, SW_HIDE);
        break;
    case 1:
        MoveWindow(MainWindow, r.left, r.top, cw + ew + 21, ch + 56, FALSE);
        MoveWindow(titleEdit, -1, 15, cw + ew + 5, 16, FALSE);
        MoveWindow(noteEdit, 20, 30, cw, ch, FALSE);
        ShowWindow(InkCanvas, SW_HIDE);
        ShowWindow(noteEdit, SW_SHOW);
        break;
    default:
        break;
    }
    centreOnScreen(MainWindow);
    // The view buttons' highlight follows the mode.
    InvalidateRect(MainWindow, &buttonStripRect, FALSE);
}

// Keeps the window's size. One larger than the space gets negative coordinates and sticks out
// alike on both sides.
void centreOnScreen(HWND window) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN) - 26;
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // Centred above the task bar: a 237 x 288 window lands at (1, 3) on a 240 x 320 screen.
    MoveWindow(window, (screenWidth - w) / 2, (screenHeight - h) / 2, w, h, TRUE);
}
