// The ink canvas: the child window of class "PIC" that shows and edits the current page's picture.
#pragma once
#include "windows.h"

constexpr int kPendingCapacity = 1024;

extern int penDown;
extern int anchorX;
extern int anchorY;
extern WCHAR pendingText[kPendingCapacity];
extern int pendingCount;
extern int lineStart;
extern int lineIndex;

LRESULT CALLBACK CanvasWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Every variable above as at the start of a run (for a new run in the same process).
void resetCanvasState();

void TrackStroke(HWND window, int startX, int startY);
void DrawPendingText(HDC dc, int x, int y, LPCWSTR text, int count);
// Forwards the key-up of the Up or Down key to the interval list when it has the focus, else to the slider.
void forwardUpDownKey(WPARAM key, LPARAM lParam);
