// The ink canvas: paints the page picture, runs pen and eraser strokes with a private message loop, and
// takes typed text with the text tool.
#include "canvas/canvas.h"

#include <cstring>

#include "mainwin/mainwin.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "store/store.h"

// Nonzero from a button press until the button goes up or a stroke has run. CanvasWindowProc
// starts TrackStroke on the first mouse move that finds it set.
int penDown = 0;
int anchorX = 0;
int anchorY = 0;
WCHAR pendingText[kPendingCapacity];
int pendingCount = 0;
int lineStart = 0;
int lineIndex = 0;

void resetCanvasState() {
    penDown = anchorX = anchorY = 0;
    memset(pendingText, 0, sizeof(pendingText));
    pendingCount = lineStart = lineIndex = 0;
}

// Both the window procedure and the loop in TrackStroke come here, so the two keys work during a
// stroke too. Other keys are ignored.
void forwardUpDownKey(WPARAM key, LPARAM lParam) {
    if (key != VK_UP && key != VK_DOWN) return;
    HWND target = GetFocus() == intervalCombo ? intervalCombo : pageSlider;
    SendMessageW(target, WM_KEYUP, key, lParam);
}

// --- Painting and strokes ---------------------------------------------------------------------------

static void paintCanvas(HWND window) {
    // BeginPaint also marks the damaged area as repainted. Without the BeginPaint and EndPaint
    // pair, WM_PAINT would keep coming back.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The whole picture, on every screen model (the 240 model's picture is taller than it is wide).
    BitBlt(dc, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, canvasDC, 0, 0, SRCCOPY);
    EndPaint(window, &ps);
}

struct Stroke {
    HDC windowDC;
    POINT previous;
    int half;   // eraser square's half side
};

// Draws one mouse position into both canvasDC and the window. The first copy is the one later
// repaints and capturePicture read; the second makes the ink visible at once, without a WM_PAINT.
// LOWORD and HIWORD are unsigned, so a position of -1 arrives as 65535 and the pen takes it as 0.
static void drawAt(Stroke& stroke, LPARAM lParam) {
    int x = LOWORD(lParam);
    int y = HIWORD(lParam);
    if (currentTool == 0) {
        // Left of or above the window a position arrives as a large unsigned number.
        if (x >= 10001) x = 0;
        if (y >= 10001) y = 0;
        POINT segment[2] = {stroke.previous, POINT{x, y}};
        Polyline(canvasDC, segment, 2);
        Polyline(stroke.windowDC, segment, 2);
        // The next segment starts where this one ended, which keeps the line unbroken between
        // mouse messages.
        stroke.previous = segment[1];
    } else if (currentTool == 2) {
        const int h = stroke.half;
        PatBlt(canvasDC, x - h, y - h, 2 * h, 2 * h, WHITENESS);
        PatBlt(stroke.windowDC, x - h, y - h, 2 * h, 2 * h, WHITENESS);
    }
}

// Runs a whole stroke before returning. It takes messages straight from the queue and handles them
// here, so CanvasWindowProc does not see the moves or the button release. The caller therefore has
// to clear penDown itself.
void TrackStroke(HWND window, int startX, int startY) {
    Stroke stroke{};
    stroke.windowDC = GetDC(window);
    if (!stroke.windowDC) return;
    // With the capture, moves and the release still reach this window when the pen leaves it. The
    // loop ends only on that release.
    SetCapture(window);
    HPEN pen = nullptr;
    HGDIOBJ keptPen = nullptr;
    if (currentTool == 0) {
        // Index 1 gives a pen 2 pixels wide and index 2 one of 4. Width 0 still draws a line one
        // pixel wide.
        LOGPEN lp{PS_SOLID, POINT{2 * penWidthIndex, 0}, RGB(0, 0, 0)};
        pen = CreatePenIndirect(&lp);
        keptPen = SelectObject(canvasDC, pen);
        SelectObject(stroke.windowDC, pen);
    } else {
        // Index 0 gives half 3, a square 6 pixels wide; index 2 gives half 9, a square of 18.
        stroke.half = 3 * penWidthIndex + 3;
    }
    stroke.previous = POINT{startX, startY};
    pageDirty = 1;

    bool finished = false;
    while (!finished) {
        MSG msg;
        // The window filter leaves messages for other windows in the queue until the stroke is
        // over.
        if (!PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
            while (!PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE)) {
            }
            continue;
        }
        TranslateMessage(&msg);
        switch (msg.message) {
        case WM_KEYUP:
            forwardUpDownKey(msg.wParam, 0);
            break;
        case WM_MOUSEMOVE:
            drawAt(stroke, msg.lParam);
            break;
        case WM_LBUTTONUP:
            // The release position is drawn as well, so the stroke reaches the point where the pen
            // was lifted.
            drawAt(stroke, msg.lParam);
            finished = true;
            break;
        default:
            break;
        }
    }
    ReleaseDC(window, stroke.windowDC);
    if (pen) {
        SelectObject(canvasDC, keptPen);
        DeleteObject(pen);
    }
    ReleaseCapture();
}

// --- Typed text -------------------------------------------------------------------------------------

void DrawPendingText(HDC dc, int x, int y, LPCWSTR text, int count) {
    RECT r;
    SetRect(&r, x, y, deviceModel.canvasWidth, deviceModel.canvasHeight);
    DrawTextW(dc, text, count, &r, 0);
}

// Makes the typed text part of the picture. It leaves the buffer as it is, so both callers follow
// it with resetPendingText; otherwise the same text would be drawn again at the next commit.
static void commitPendingText(HWND window) {
    if (pendingCount == 0) return;
    DrawPendingText(canvasDC, anchorX, anchorY, pendingText, pendingCount);
    InvalidateRect(window, nullptr, FALSE);
    pageDirty = 1;
}

static void resetPendingText() {
    lineIndex = 0;
    pendingCount = 0;
    lineStart = 0;
}

// The order matters: the old text is committed while anchorX and anchorY still hold its place, and
// only then do they move to the new one. Focus comes first because WM_SETFOCUS creates the caret
// that is hidden and moved here.
static void startTyping(HWND window, LPARAM lParam) {
    if (GetFocus() != window) SetFocus(window);
    HideCaret(window);
    commitPendingText(window);
    resetPendingText();
    anchorX = LOWORD(lParam);
    anchorY = HIWORD(lParam);
    SetCaretPos(anchorX, anchorY);
    ShowCaret(window);
}

// Removing an ordinary character only shortens the buffer. Removing a return (13) also goes up a
// line and searches back for that line's start. With "ab", 13, "cd", 13 the count falls from 6 to
// 5, the search finds the 13 at index 2, and lineStart becomes 3. With no earlier return it stays
// 0.
static void removeLastUnit() {
    if (pendingCount <= 0) return;
    --pendingCount;
    if (pendingText[pendingCount] != 13) return;
    --lineIndex;
    lineStart = 0;
    for (int i = pendingCount - 1; i >= 0; --i) {
        if (pendingText[i] == 13) {
            lineStart = i + 1;
            break;
        }
    }
}

// Draws the text in the window only; canvasDC gets it at the commit. The caret goes after the
// current line: its width right of the anchor, and lineIndex line heights down. On the third line,
// at 16 pixels a line, that is 32 below anchorY.
static void redrawPendingText(HWND window) {
    HDC dc = GetDC(window);
    if (!dc) return;
    SIZE line{}, width{};
    GetTextExtentExPointW(dc, u"X", 1, 0, nullptr, nullptr, &line);
    GetTextExtentExPointW(dc, pendingText + lineStart, pendingCount - lineStart, 0, nullptr, nullptr, &width);
    DrawPendingText(dc, anchorX, anchorY, pendingText, pendingCount);
    ReleaseDC(window, dc);
    SetCaretPos(anchorX + width.cx, anchorY + lineIndex * line.cy);
}

static void typeCharacter(HWND window, WPARAM code) {
    // Each branch that stores a unit adds exactly one, so this test keeps the index inside
    // pendingText.
    if (currentTool != 1 || pendingCount >= kPendingCapacity) return;
    HideCaret(window);
    switch (code) {
    case 8:
        removeLastUnit();
        break;
    case 13:
        pendingText[pendingCount++] = 13;
        ++lineIndex;
        lineStart = pendingCount;
        break;
    case 27:
        // Emptied before the focus moves: SetFocus sends WM_KILLFOCUS at once, and loseFocus would
        // otherwise commit the text being thrown away. The repaint then wipes it from the window,
        // since canvasDC never had it.
        pendingCount = 0;
        SetFocus(MainWindow);
        InvalidateRect(window, nullptr, FALSE);
        break;
    default:
        pendingText[pendingCount++] = static_cast<WCHAR>(code);
        break;
    }
    if (code != 27) redrawPendingText(window);
    ShowCaret(window);
}

// --- The window procedure ---------------------------------------------------------------------------

static LRESULT penDownOnCanvas(HWND window, LPARAM lParam) {
    if (inputGate()) return 1;
    if (currentTool == 1) {
        startTyping(window, lParam);
        return 0;
    }
    anchorX = LOWORD(lParam);
    anchorY = HIWORD(lParam);
    penDown = 1;
    return 0;
}

// Typed text is kept when the focus goes elsewhere. The caret was created in WM_SETFOCUS and is
// destroyed here, so the two stay paired.
static void loseFocus(HWND window) {
    DestroyCaret();
    commitPendingText(window);
    resetPendingText();
}

LRESULT CALLBACK CanvasWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        penDown = 0;
        return 0;
    case WM_PAINT:
        paintCanvas(window);
        return 0;
    case WM_LBUTTONDOWN:
        return penDownOnCanvas(window, lParam);
    case WM_MOUSEMOVE:
        if (penDown) {
            TrackStroke(window, anchorX, anchorY);
            penDown = 0;
        }
        return 0;
    case WM_LBUTTONUP:
        penDown = 0;
        return 0;
    case WM_KEYUP:
        forwardUpDownKey(wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        CreateCaret(window, nullptr, 2, 14);
        ShowCaret(window);
        return 0;
    case WM_KILLFOCUS:
        loseFocus(window);
        return 0;
    case WM_CHAR:
        if (inputGate()) return 1;
        typeCharacter(window, wParam);
        return 0;
    default:
        return DefWindowProcW(window, msg, wParam, lParam);
    }
}
