// The caption strip, the button strip, the page-list button and the left tool strip: painted onto the
// main window's client area and hit-tested on taps.
#include "mainwin/mainwin.h"
#include "mainwin/page_view.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "store/store.h"

// Paints the strips on the main window's client area and turns taps on them into actions, using
// the same rectangles for both. A tap goes from tapStrips to the handler of the strip it hit,
// which works out the button from the distance to the strip's edge. Choosing a tool or width
// stores an index and invalidates its strip, so the next paintStrips moves the frame. Actions that
// leave the page save it first, except deletion, which drops it.
int currentTool = 0;
int penWidthIndex = 0;

void resetStripState() { currentTool = penWidthIndex = 0; }
// Right and bottom edges are exclusive, as inside() tests them. The first three strips hold
// buttons 15 high: four, three and three. Handlers and drawToolFrames repeat the top edges 31, 94,
// 142 and 189 as plain numbers, so moving a strip means changing those too.
const RECT pageOpsRect{0, 31, 19, 91};
const RECT toolRect{0, 94, 19, 139};
const RECT clipboardRect{0, 142, 19, 187};
const RECT widthRect{0, 189, 19, 213};

constexpr int kToolStripBitmap = 100;
constexpr int kButtonStripBitmap = 101;
constexpr int kMagnifierBitmap = 103;
constexpr int kIconPictureBitmap = 104;

// --- Caption text -----------------------------------------------------------------------------------

int captionText(LPWSTR text) {
    // A pending acknowledgement takes precedence over the page's alarm time.
    if (acknowledgeMode) {
        lstrcpyW(text, u"Acknowledge Reminder !");
    } else if (currentPage.flags & PAGE_ALARM_ARMED) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const int hour = currentPage.alarmHour;
        // Hour 15 gives 3 with PM, and 12 stays 12 with PM.
        const int hour12 = hour < 13 ? hour : hour - 12;
        LPCWSTR suffix = hour >= 12 ? u"PM" : u"AM";
        // The record holds the year as an offset from 1995, so 5 means 2000.
        const int year = currentPage.alarmYear + 1995;
        const int month = currentPage.alarmMonth;
        const int day = currentPage.alarmDay;
        const bool thisMonth = year == now.wYear && month == now.wMonth;
        if (thisMonth && day == now.wDay)
            wsprintfW(text, u"Today %02i:%02i %s", hour12, currentPage.alarmMinute, suffix);
        else if (thisMonth && day == now.wDay + 1)
            wsprintfW(text, u"Tomorrow %02i:%02i %s", hour12, currentPage.alarmMinute, suffix);
        else
            wsprintfW(text, u"%02i/%02i/%04i %02i:%02i %s", day, month, year, hour12, currentPage.alarmMinute, suffix);
    } else {
        lstrcpyW(text, u"Zorpa!");
    }
    return lstrlenW(text);
}

// --- Painting ---------------------------------------------------------------------------------------

static bool drawResourceBitmap(HDC dc, int id, int x, int y) {
    HBITMAP bitmap = LoadBitmapW(appInstance, MAKEINTRESOURCEW(id));
    if (!bitmap) return false;
    DrawBitmapAt(dc, x, y, bitmap);
    DeleteObject(bitmap);
    return true;
}

// Two nested focus rectangles make a frame two pixels thick; tool 1 gets rows 109 to 124.
// DrawFocusRect inverts pixels, so the strip bitmap must be drawn afresh beforehand, or a second
// call would erase the frame.
static void drawToolFrames(HDC dc) {
    const int t = currentTool;
    RECT frame{1, 94 + 15 * t, 19, 110 + 15 * t};
    DrawFocusRect(dc, &frame);
    InflateRect(&frame, -1, -1);
    DrawFocusRect(dc, &frame);
    static const int tops[3] = {189, 194, 201};
    static const int bottoms[3] = {194, 202, 211};
    // An index out of range falls back to the first width instead of reading past the arrays.
    const int w = penWidthIndex >= 0 && penWidthIndex <= 2 ? penWidthIndex : 0;
    RECT width{4, tops[w], 15, bottoms[w]};
    DrawFocusRect(dc, &width);
}

void paintStrips(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The order matters: the fill and text may run under the button strip, whose bitmap then
    // covers them.
    RECT caption{0, 0, clientWidth - 72, 15};
    FillRect(dc, &caption, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    WCHAR text[128];
    DrawTextAt(dc, 16, 0, text, captionText(text));
    drawResourceBitmap(dc, kIconPictureBitmap, 0, 0);
    if (!drawResourceBitmap(dc, kButtonStripBitmap, buttonStripRect.left, 0))
        MessageBoxW(nullptr, u"BMP error", u"", MB_OK);
    // Inverts the current view mode's button, 13 pixels per mode, so it has to follow the bitmap.
    PatBlt(dc, buttonStripRect.left + 13 * header.viewMode, 1, 13, 13, DSTINVERT);
    drawResourceBitmap(dc, kToolStripBitmap, 0, 30);
    drawResourceBitmap(dc, kMagnifierBitmap, pageListButtonRect.left, pageListButtonRect.top);
    drawToolFrames(dc);
    EndPaint(window, &ps);
}

// --- Taps -------------------------------------------------------------------------------------------

static bool inside(const RECT& r, int x, int y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

static void closeButton(HWND window) {
    if (!savePageBeforeLeaving(LeavePage::Close)) return;   // the window stays open with the page
    // SendMessageW returns after the window has been destroyed, so nothing may use it afterwards.
    SendMessageW(window, WM_CLOSE, 0, 0);
}

static void viewModeButton(HWND window, int x) {
    int index = (x - buttonStripRect.left) / 13;
    // The area left of the other buttons is 31 pixels wide, so offsets 26 to 30 divide to 2 and
    // count as the second button.
    if (index == 2) index = 1;
    SetFocus(window);
    if (index == header.viewMode) return;
    header.viewMode = static_cast<BYTE>(index);
    applyViewMode();
}

// Measured from the right edge, and the tests must stay in this order. With r at 240: 227 to 239
// closes, 213 to 226 hides, 199 to 212 opens About, 185 to 198 picks a sound, 171 to 184 records,
// and the rest sets the view mode.
static void buttonStripTap(HWND window, int x) {
    const int r = buttonStripRect.right;
    if (x > r - 14) closeButton(window);
    else if (x >= r - 27) ShowWindow(window, SW_HIDE);
    else if (x >= r - 41) runDialog(kAboutDialog, window, AboutDialogProc);
    else if (x >= r - 55) chooseSoundAction();
    else if (x >= r - 69) recordVoiceAction();
    else viewModeButton(window, x);
}

static void clearPage(HWND window) {
    SetFocus(window);
    PatBlt(canvasDC, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, WHITENESS);
    InvalidateRect(InkCanvas, nullptr, TRUE);
    SetWindowTextW(titleEdit, nullptr);
    SetWindowTextW(noteEdit, nullptr);
    // Drawing on the canvas reports no change, so the page is marked here; the stored record stays
    // as it was until the next save.
    pageDirty = 1;
}

static void pageOperation(HWND window, int y) {
    switch ((y - 31) / 15) {
    case 0:
        clearPage(window);
        break;
    case 1:
    case 2:
        // Positions count from 0, so 254 means 255 pages.
        if (header.lastPosition >= 254) {
            MessageBoxW(window, u"Can't have more than 255 pages", u"ZORPA!", MB_OK);
            break;
        }
        SetFocus(window);
        // Rows 46 to 60 append, rows 61 to 75 pass false.
        newPage((y - 31) / 15 == 1);
        break;
    default:
        if (header.lastPosition == 0) {
            MessageBoxW(window, u"This is the last page. You can't delete it!", u"ZORPA!", MB_OK);
            break;
        }
        SetFocus(window);
        deleteCurrentPage();
        // The timed start may be the deleted page's alarm: it follows the pages that are left, or goes.
        CeRunAppAtTime(exePath, nullptr);
        rescheduleSystemAlarm();
        break;
    }
}

static void chooseTool(HWND window, int y) {
    SetFocus(window);
    int tool = (y - 94) / 15;
    currentTool = tool < 0 ? 0 : tool > 2 ? 2 : tool;
    InvalidateRect(window, &toolRect, FALSE);
}

static void clipboardButton(int y) {
    // Unlike its neighbours, this handler leaves the focus alone: the focused edit is the one the
    // command goes to.
    HWND focus = GetFocus();
    if (!focus || (focus != titleEdit && focus != noteEdit)) return;
    static const UINT commands[3] = {WM_CUT, WM_COPY, WM_PASTE};
    int index = (y - 142) / 15;
    if (index >= 0 && index <= 2) SendMessageW(focus, commands[index], 0, 0);
}

static void chooseWidth(HWND window, int y) {
    const int d = y - 189;
    // The bounds match the frames in drawToolFrames: 194 and 202 less the top, 189, give 5 and 13.
    penWidthIndex = d < 5 ? 0 : d < 13 ? 1 : 2;
    InvalidateRect(window, &widthRect, FALSE);
}

static void pageListButton(HWND window) {
    if (!savePageBeforeLeaving(LeavePage::PageList)) return;   // the list could show another page
    runDialog(kPageListDialog, window, PageListDialogProc);
}

LRESULT tapStrips(HWND window, LPARAM lParam) {
    // Returns 1 before any hit test while the gate is closed; a tap in a gap between strips does
    // nothing and returns 0.
    if (inputGate()) return 1;
    const int x = LOWORD(lParam);
    const int y = HIWORD(lParam);
    if (inside(buttonStripRect, x, y)) buttonStripTap(window, x);
    else if (inside(pageOpsRect, x, y)) pageOperation(window, y);
    else if (inside(toolRect, x, y)) chooseTool(window, y);
    else if (inside(clipboardRect, x, y)) clipboardButton(y);
    else if (inside(widthRect, x, y)) chooseWidth(window, y);
    else if (inside(pageListButtonRect, x, y)) pageListButton(window);
    return 0;
}
