// The window manager's own view of windows and classes (internal to the device).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/surface.h"
#include "host/host.h"
#include "system/desktop_session.h"
#include "windows.h"

namespace ce::kernel {

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool global = false;
    ATOM atom = 0;
};

// A window's standard scroll bar as SetScrollInfo leaves it (positions as in SCROLLINFO).
struct ScrollState {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    Window* parent = nullptr;            // for WS_CHILD windows
    HWND owner = nullptr;                // for owned top-level windows
    std::vector<Window*> children;       // z-order, topmost first
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    RECT rect{};                         // window rectangle: parent client coords (child) or screen (top-level)
    std::u16string text;
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;          // cbWndExtra bytes
    HICON smallIcon = nullptr;
    HICON bigIcon = nullptr;
    bool destroying = false;
    bool created = false;                // WM_CREATE done
    bool ncDirty = false;                // border or caption must be drawn again
    ScrollState horzBar, vertBar;        // WS_HSCROLL / WS_VSCROLL

    // Painting
    bool hasUpdate = false;
    RECT update{};                       // client coordinates
    bool updateErase = false;
    bool inPaint = false;

    // Top-level windows keep their own pixels.
    std::unique_ptr<gdi::Surface> backing;

    bool isChild() const { return (style & WS_CHILD) && parent; }
};

// Non-client metrics of the device's plain style.
constexpr int kCaptionHeight = 16;
constexpr int kTaskBarHeight = 26;

// Window registry of this process.
Window* lookup(HWND hwnd);                   // null for unknown, destroyed or remote handles
Window* topLevelOf(Window* w);
bool isRemote(HWND hwnd);                    // a window of another process of the device
uint32_t ownerPid(HWND hwnd);
std::vector<Window*>& topLevels();           // z-order, front first

// Geometry
RECT clientRectInWindow(const Window* w);    // client area relative to the window's own top-left
POINT clientOriginOnScreen(const Window* w);
POINT clientOriginInTopLevel(const Window* w);
RECT windowRectOnScreen(const Window* w);
bool visibleChain(const Window* w);          // WS_VISIBLE on the window and every ancestor
bool enabledChain(const Window* w);

// Painting
void invalidateClient(Window* w, const RECT* clientRect, bool erase);
void invalidateWindowArea(Window* w);         // whole window including its non-client part
void exposeBehind(Window* w, const RECT& screenRect);  // pixels once covered by w need repainting
void drawNonClient(Window* w);
void markScreenDirty(const RECT& screenRect);
std::vector<RECT> visibleClientRegion(const Window* w, bool clientOnly);  // in top-level surface coords
void flushScreen();                          // compose what changed and show it
const gdi::Surface& composedScreen();        // composes everything first
bool findPaintWindow(HWND filter, HWND& out);
void releaseBacking(Window* w);

// Messages
LRESULT sendMessage(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
void postQuit(int code);
void wakeForRemote();                        // a remote request arrived

// Focus, activation and capture
void activateTopLevel(Window* w, WORD how);
void windowGoingAway(Window* w);             // clears focus, capture, active window, caret, timers
HWND focusWindow();
HWND captureWindow();
HWND activeWindow();
void showProgramOnHost(Window* w);           // the host window names the program owning `w`

// Timers
bool nextTimerDue(HWND filter, uint32_t now, MSG& out, bool remove);
int msUntilNextTimer(uint32_t now);          // -1 when no timer is set
void killTimersOf(HWND hwnd);

// Caret
void caretOverlay(gdi::Surface& screen, const RECT& dirty);
int msUntilCaretBlink();
void caretTick();
void caretWindowGone(HWND hwnd);

// Host changes while the program runs (host_change.cpp)
void displayLost();                          // the window's display ended
void applyHostChange();                      // before the next wait: the host that is wanted now
// Shows the device window on the display `vars` names, when there is none and that display answers.
bool showOnSession(const session::Variables& vars);

// Input
void queueInput(const host::InputEvent& e);
bool takeInputMessage(HWND filter, UINT minMsg, UINT maxMsg, bool remove, MSG& out);
bool inputPending();
void noteTranslatedChar(const MSG& keyDown, MSG& charMsg, bool& has);
SHORT keyState(int vk);

}  // namespace ce::kernel
