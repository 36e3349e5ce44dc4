// Activation, keyboard focus, stylus capture and the foreground window.
#include <algorithm>

#include "gdi/icon.h"
#include "remote.h"
#include "state.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

// Brings a top-level window and the windows it owns to the front.
void bringToFront(Window* w) {
    // The front window comes first in this list. The owned windows are gathered before the list is
    // changed, since erasing and inserting would upset the walk.
    auto& tops = state().topLevels;
    std::vector<Window*> owned;
    for (Window* t : tops)
        if (t != w && t->owner == w->handle) owned.push_back(t);
    tops.erase(std::remove(tops.begin(), tops.end(), w), tops.end());
    tops.insert(tops.begin(), w);
    // Going backwards keeps the order among the owned windows: with A before B, B is inserted
    // first and then A, giving A, B, w.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        tops.erase(std::remove(tops.begin(), tops.end(), *it), tops.end());
        tops.insert(tops.begin(), *it);
    }
    if (w->style & WS_VISIBLE) markScreenDirty(w->rect);
    for (Window* o : owned)
        if (o->style & WS_VISIBLE) markScreenDirty(o->rect);
}

void repaintCaption(Window* w) {
    if (w && (w->style & WS_CAPTION) == WS_CAPTION && (w->style & WS_VISIBLE)) {
        w->ncDirty = true;
        markScreenDirty(w->rect);
    }
}

}  // namespace

// The host window names the program in front: the caption and class icon of the window that owns `w`.
void showProgramOnHost(Window* w) {
    // The limit of 16 steps ends the walk even if owners form a ring.
    for (int depth = 0; depth < 16 && w && w->owner; ++depth) {
        Window* owner = lookup(w->owner);
        if (!owner) break;
        w = owner;
    }
    if (!w || w->text.empty()) return;
    int iw = 0, ih = 0;
    std::vector<uint32_t> icon;
    // Without a usable icon the size is 0 by 0, and the name is still passed on.
    if (!w->cls || !w->cls->icon || !gdi::iconArgb(w->cls->icon, iw, ih, icon)) iw = ih = 0;
    ce::Process::get().host().setProgram(w->text, iw, ih, icon);
}

HWND focusWindow() { return state().focus; }
HWND captureWindow() { return state().capture; }
HWND activeWindow() { return state().active; }

// Restacks, records the new active window, and only then tells the old and the new one, so a
// handler that asks for the active window sees the new state. A null window leaves none active.
void activateTopLevel(Window* w, WORD how) {
    auto& s = state();
    if (w) bringToFront(w);
    HWND next = w ? w->handle : nullptr;
    // Activating the active window again still raises it, but sends no messages.
    if (s.active == next) return;
    HWND prev = s.active;
    s.active = next;
    if (Window* old = lookup(prev)) {
        repaintCaption(old);
        sendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(next));
    }
    // The old window's handler may have destroyed the new one or activated another. The pointer is
    // therefore looked up again from the handle, and the rest runs only if this activation still
    // stands.
    if ((w = lookup(next)) != nullptr && s.active == next) {
        showProgramOnHost(w);
        repaintCaption(w);
        sendMessage(w, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(prev));
    }
}

// Removes what the shared state still holds about a window: focus, capture, click memory, timers,
// caret and queued messages. The handle must still be valid to compare, so it is taken first.
void windowGoingAway(Window* w) {
    auto& s = state();
    HWND h = w->handle;
    if (s.focus == h) s.focus = nullptr;
    if (s.capture == h) s.capture = nullptr;
    if (s.lastClickWindow == h) s.lastClickWindow = nullptr;
    killTimersOf(h);
    caretWindowGone(h);
    if (s.shell.windowGone) s.shell.windowGone(h);
    if (s.active == h) {
        s.active = nullptr;
        // The owner (or the next visible window) becomes active.
        Window* next = lookup(w->owner);
        // A hidden or missing owner is passed over for the frontmost window that is visible and
        // not disabled.
        if (!next || !(next->style & WS_VISIBLE))
            for (Window* t : s.topLevels)
                if (t != w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
                    next = t;
                    break;
                }
        if (next && next != w) activateTopLevel(next, WA_ACTIVE);
    }
    // Drop queued messages for the window.
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
                   s.posted.end());
}

}  // namespace ce::kernel

using namespace ce::kernel;

// Returns the window that had the focus before. A null handle takes the focus away from everyone;
// an unknown one changes nothing.
HWND SetFocus(HWND hwnd) {
    auto& s = state();
    HWND old = s.focus;
    Window* w = lookup(hwnd);
    if (hwnd && !w) return nullptr;
    if (old == hwnd) return old;
    if (w) {
        Window* top = topLevelOf(w);
        if (s.active != top->handle) {
            activateTopLevel(top, WA_ACTIVE);
            // WM_ACTIVATE handlers may set the focus themselves, as DefWindowProcW does. If it
            // landed on the wanted window the work is done; otherwise the current holder is read
            // again, so that WM_KILLFOCUS reaches the right window.
            if (s.focus == hwnd) return old;
            old = s.focus;
        }
    }
    if (Window* o = lookup(old)) {
        // While WM_KILLFOCUS is handled, GetFocus gives null.
        s.focus = nullptr;
        sendMessage(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    // The handler just called may have destroyed the window that was to get the focus.
    if (hwnd && !lookup(hwnd)) return old;
    s.focus = hwnd;
    if (Window* n = lookup(hwnd)) sendMessage(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return state().focus; }

HWND SetCapture(HWND hwnd) {
    auto& s = state();
    HWND old = s.capture;
    // A null or unknown handle leaves the capture as it is; ReleaseCapture is the way to end it.
    if (!lookup(hwnd)) return old;
    s.capture = hwnd;
    if (old && old != hwnd)
        if (Window* o = lookup(old)) sendMessage(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    auto& s = state();
    HWND old = s.capture;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds no
    // holder and sends nothing more.
    s.capture = nullptr;
    if (Window* o = lookup(old)) sendMessage(o, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return state().capture; }

BOOL SetForegroundWindow(HWND hwnd) {
    if (isRemote(hwnd)) return remoteSetForeground(hwnd) ? TRUE : FALSE;
    // A child's handle is accepted and stands for its top-level window.
    Window* w = topLevelOf(lookup(hwnd));
    if (!w) return FALSE;
    activateTopLevel(w, WA_ACTIVE);
    ce::Process::get().host().raise();
    return TRUE;
}

HWND GetForegroundWindow() { return state().active; }

HWND SetActiveWindow(HWND hwnd) {
    HWND old = state().active;
    Window* w = topLevelOf(lookup(hwnd));
    if (!w) return nullptr;
    activateTopLevel(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return state().active; }
