// The main window: its window procedure, the caption and tool strips, the page list, and the drawing
// helpers they share.
#pragma once
#include "windows.h"

constexpr int kSaveAndCloseCommand = 801;
constexpr int kAboutDialog = 101;
constexpr int kPageListDialog = 102;

extern int currentTool;        // 0 pen, 1 text, 2 eraser
extern int penWidthIndex;      // 0, 1, 2
extern int clientWidth;
extern RECT buttonStripRect;
extern RECT pageListButtonRect;
extern const RECT pageOpsRect;
extern const RECT toolRect;
extern const RECT clipboardRect;
extern const RECT widthRect;

// The main window's module state, the strips' included, as at the start of a run (for a new run in the
// same process).
void resetMainWindowState();
void resetStripState();
void resetPageListState();

LRESULT CALLBACK MainWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK AboutDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Page list dialog procedure (dialog 102).
BOOL CALLBACK PageListDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Paints the caption strip, the button strip and the left tool strip.
void paintStrips(HWND window);
// Hit-tests a tap on the main window's own strips and carries the button out; the message result.
LRESULT tapStrips(HWND window, LPARAM lParam);
// The caption text for the current state into `text` (at least 128 units); its length.
int captionText(LPWSTR text);

// Runs one of the program's dialog templates modally.
INT_PTR runDialog(int id, HWND owner, DLGPROC proc);
// Starts the help viewer on the program's help file.
void startHelpViewer();

void DrawTextAt(HDC hdc, int x, int y, LPCWSTR text, int length);
void DrawBitmapAt(HDC hdc, int x, int y, HBITMAP bitmap);
