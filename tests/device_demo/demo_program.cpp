// A small device program that exercises the window manager and graphics the way a real program does:
// a bordered window painted with every drawing call, taps, keys, a caret and a timer. Its caption
// reports what it received, so tests read it from `cedevice windows`.
#include <string>
#include <string_view>

#include "windows.h"

namespace {

HWND mainWindow;
int taps = 0;
int ticks = 0;
int handovers = 0;   // messages posted by later copies of the program
POINT lastTap{-1, -1};
std::u16string typed;

void refreshCaption() {
    std::u16string text = u"taps=" + std::u16string(1, u'0' + static_cast<char16_t>(taps % 10)) +
                          u" ticks=" + std::u16string(1, u'0' + static_cast<char16_t>(ticks % 10)) +
                          u" got=" + std::u16string(1, u'0' + static_cast<char16_t>(handovers % 10)) + u" typed=" + typed;
    SetWindowTextW(mainWindow, text.c_str());
}

void drawLines(HDC dc) {
    // Three pen widths, eight directions each, from a common centre per width.
    for (int i = 0; i < 3; ++i) {
        LOGPEN lp{PS_SOLID, POINT{2 * i, 0}, RGB(0, 0, 0)};
        HPEN pen = CreatePenIndirect(&lp);
        HGDIOBJ old = SelectObject(dc, pen);
        int cx = 20 + i * 40, cy = 20;
        const POINT dirs[8] = {{12, 0}, {12, 12}, {0, 12}, {-12, 12}, {-12, 0}, {-12, -12}, {0, -12}, {12, -12}};
        for (const POINT& d : dirs) {
            POINT seg[2] = {{cx, cy}, {cx + d.x, cy + d.y}};
            Polyline(dc, seg, 2);
        }
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void drawBitmaps(HDC dc) {
    // A 1-bit picture (a checker with a frame) through a 2-bit bitmap onto the window: black on white.
    static const BYTE bits[16 * 2] = {0x00, 0x00, 0x7F, 0xFE, 0x55, 0x56, 0x6A, 0xAA, 0x55, 0x56, 0x6A, 0xAA,
                                      0x55, 0x56, 0x6A, 0xAA, 0x55, 0x56, 0x6A, 0xAA, 0x55, 0x56, 0x6A, 0xAA,
                                      0x55, 0x56, 0x6A, 0xAA, 0x7F, 0xFE, 0x00, 0x00};
    HBITMAP mono = CreateBitmap(16, 16, 1, 1, bits);
    HBITMAP grey = CreateBitmap(16, 16, 1, 2, nullptr);
    HDC monoDC = CreateCompatibleDC(dc);
    HDC greyDC = CreateCompatibleDC(dc);
    HGDIOBJ oldMono = SelectObject(monoDC, mono);
    HGDIOBJ oldGrey = SelectObject(greyDC, grey);
    BitBlt(greyDC, 0, 0, 16, 16, monoDC, 0, 0, SRCCOPY);
    BitBlt(dc, 130, 8, 16, 16, greyDC, 0, 0, SRCCOPY);
    SelectObject(monoDC, oldMono);
    SelectObject(greyDC, oldGrey);
    DeleteDC(monoDC);
    DeleteDC(greyDC);
    DeleteObject(mono);
    DeleteObject(grey);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    drawLines(dc);
    PatBlt(dc, 160, 6, 30, 20, BLACKNESS);
    PatBlt(dc, 165, 11, 20, 10, WHITENESS);
    PatBlt(dc, 160, 6, 10, 20, DSTINVERT);
    RECT focus{196, 6, 226, 26};
    DrawFocusRect(dc, &focus);
    RECT twice{200, 10, 222, 22};
    DrawFocusRect(dc, &twice);
    DrawFocusRect(dc, &twice);
    drawBitmaps(dc);
    RECT grey{4, 40, 60, 60};
    FillRect(dc, &grey, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 66, 42, 0, nullptr, u"Default font", 12, nullptr);
    HFONT arial = CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, arial);
    ExtTextOutW(dc, 4, 64, 0, nullptr, u"Arial 20", 8, nullptr);
    SelectObject(dc, oldFont);
    DeleteObject(arial);
    RECT box{4, 90, 200, 130};
    DrawTextW(dc, typed.c_str(), static_cast<int>(typed.size()), &box, 0);
    if (lastTap.x >= 0) {
        RECT dot{lastTap.x - 2, lastTap.y - 2, lastTap.x + 3, lastTap.y + 3};
        FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK demoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        ++taps;
        lastTap = POINT{LOWORD(lParam), HIWORD(lParam)};
        InvalidateRect(hwnd, nullptr, TRUE);
        refreshCaption();
        return 0;
    case WM_CHAR:
        if (wParam == 8) {
            if (!typed.empty()) typed.pop_back();
        } else {
            typed += static_cast<char16_t>(wParam);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        refreshCaption();
        return 0;
    case WM_SETFOCUS:
        CreateCaret(hwnd, nullptr, 2, 14);
        SetCaretPos(4, 134);
        ShowCaret(hwnd);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_APP + 1:
        ++handovers;
        refreshCaption();
        return 0;
    case WM_TIMER:
        ++ticks;
        refreshCaption();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int show) {
    // One copy at a time: a second one hands over to the first and ends.
    if (HWND running = FindWindowW(u"DEMO", nullptr)) {
        if (std::u16string_view(commandLine) == u"poke") {
            // Text across processes, both ways: the first copy's caption ends up as "<its caption> read back".
            char16_t caption[96] = {};
            LRESULT n = SendMessageW(running, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(caption));
            std::u16string text = std::u16string(caption, static_cast<size_t>(n)) + u" read back";
            return SendMessageW(running, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) == TRUE ? 0 : 1;
        }
        SetForegroundWindow(running);
        PostMessageW(running, WM_APP + 1, 0, 0);
        return 0;
    }
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = demoProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"DEMO";
    if (!RegisterClassW(&wc)) return 1;
    mainWindow = CreateWindowExW(0, u"DEMO", u"Demo", WS_BORDER | WS_CAPTION | WS_SYSMENU, 4, 20, 232, 200, nullptr,
                                 nullptr, instance, nullptr);
    if (!mainWindow) return 1;
    ShowWindow(mainWindow, show);
    UpdateWindow(mainWindow);
    SetFocus(mainWindow);
    // "still" leaves the timer off, so the screen does not change by itself.
    if (std::u16string_view(commandLine) != u"still") SetTimer(mainWindow, 1, 1000, nullptr);
    refreshCaption();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) == 1) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
