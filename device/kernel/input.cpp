// Stylus and key input: raw events wait in the queue and are routed when the program asks for them,
// so a capture or focus change made while handling one event applies to the next.
#include <cstdlib>

#include "state.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

using Kind = host::InputEvent::Kind;

// The limit applies to each axis by itself and includes 4.
constexpr int kDoubleClickDistance = 4;
// Answers to WM_MOUSEACTIVATE that need special treatment; any other answer activates the window
// and delivers the tap.
constexpr LRESULT kMaActivateAndEat = 2, kMaNoActivate = 3, kMaNoActivateAndEat = 4;

// MK_SHIFT and MK_CONTROL of a stylus message: the keys held as it happens.
WPARAM heldModifiers() {
    WPARAM keys = 0;
    if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    return keys;
}

// The right and bottom edges lie outside, so windows side by side never both claim a point.
bool inRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest visible window under a screen point, skipping windows that say they are transparent.
Window* hitChild(Window* w, POINT screenPt) {
    POINT origin = clientOriginOnScreen(w);
    RECT c = clientRectInWindow(w);
    RECT client{origin.x, origin.y, origin.x + (c.right - c.left), origin.y + (c.bottom - c.top)};
    // On the window's own border or caption the window itself is the answer, and no child is
    // asked.
    if (!inRect(client, screenPt)) return w;
    for (Window* child : w->children) {
        if (!(child->style & WS_VISIBLE)) continue;
        if (!inRect(windowRectOnScreen(child), screenPt)) continue;
        LRESULT hit = sendMessage(child, WM_NCHITTEST, 0, MAKELPARAM(screenPt.x, screenPt.y));
        // A child that answers so lets the point fall through to the next sibling containing it,
        // or in the end to the parent.
        if (hit == HTTRANSPARENT) continue;
        return hitChild(child, screenPt);
    }
    return w;
}

// Takes the frontmost visible top-level window containing the point; those behind it are not
// tried.
Window* windowAt(POINT p) {
    for (Window* top : state().topLevels) {
        if ((top->style & WS_VISIBLE) && inRect(top->rect, p)) return hitChild(top, p);
    }
    return nullptr;
}

// With `deliver` false the event produces no message for the program, though routing it may have
// had side effects.
struct Routed {
    MSG msg{};
    bool deliver = false;
};

// Under capture the point can lie outside the client area. The cast keeps negative values in 16
// bits: -5 becomes 0xFFFB and reads back as -5 through a signed short.
LPARAM clientPoint(Window* w, POINT screen) {
    POINT o = clientOriginOnScreen(w);
    return MAKELPARAM(static_cast<WORD>(screen.x - o.x), static_cast<WORD>(screen.y - o.y));
}

// The box is a square of kCaptionHeight inside the one-pixel border, at the right end of the
// caption. It needs both the caption and the system menu style.
bool inCloseBox(Window* w, POINT p) {
    if ((w->style & (WS_CAPTION | WS_SYSMENU)) != (WS_CAPTION | WS_SYSMENU)) return false;
    RECT r = windowRectOnScreen(w);
    RECT box{r.right - 1 - kCaptionHeight, r.top + 1, r.right - 1, r.top + 1 + kCaptionHeight};
    return inRect(box, p);
}

bool inClient(Window* w, POINT p) {
    POINT o = clientOriginOnScreen(w);
    RECT c = clientRectInWindow(w);
    return inRect(RECT{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)}, p);
}

// Works out where the event goes. `commit` applies side effects (activation, click memory, key state).
Routed route(const host::InputEvent& e, bool commit) {
    // takeInputMessage calls this first with `commit` false, to learn the window and message
    // without changing state, and again with true when the event is really taken. What depends on
    // `commit` must therefore not happen on a mere peek.
    auto& s = state();
    Routed r;
    MSG& m = r.msg;
    m.time = ce::Process::get().tickCount();
    POINT p{e.x, e.y};
    m.pt = p;
    switch (e.kind) {
    case Kind::StylusDown:
    case Kind::StylusMove:
    case Kind::StylusUp: {
        // A window holding the capture gets the stylus wherever it is; the search by position is
        // only for when there is none.
        Window* target = lookup(s.capture);
        if (!target) target = windowAt(p);
        if (!target) return r;
        Window* top = topLevelOf(target);
        // The capture also overrides the disabled state, so a captured drag still reaches its
        // window.
        if (!enabledChain(target) && !lookup(s.capture)) {
            // A disabled window takes no input; a tap on a window blocked by a modal dialog raises the dialog.
            if (commit && e.kind == Kind::StylusDown && (top->style & WS_DISABLED)) {
                for (Window* t : s.topLevels)
                    if (t->owner == top->handle && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
                        activateTopLevel(t, WA_CLICKACTIVE);
                        break;
                    }
            }
            return r;
        }
        if (!lookup(s.capture) && !inClient(target, p)) {
            // Non-client: only the caption's close box does something, on release.
            if (commit && e.kind == Kind::StylusDown && s.active != top->handle) activateTopLevel(top, WA_CLICKACTIVE);
            // This does not depend on `commit`, because the first pass must already report the
            // message for it to be matched against the filter.
            if (e.kind == Kind::StylusUp && inCloseBox(target, p)) {
                m.hwnd = target->handle;
                m.message = WM_SYSCOMMAND;
                m.wParam = 0xF060;  // SC_CLOSE
                m.lParam = MAKELPARAM(p.x, p.y);
                r.deliver = true;
            }
            return r;
        }
        m.hwnd = target->handle;
        m.lParam = clientPoint(target, p);
        if (e.kind == Kind::StylusDown) {
            m.message = WM_LBUTTONDOWN;
            m.wParam = MK_LBUTTON | heldModifiers();
            // Needs the class style, the same window, and both limits met. After a tap at (100,
            // 100), one at (104, 97) 400 ms later counts as a double click; one at (105, 100) does
            // not.
            bool dbl = (target->cls->style & CS_DBLCLKS) && s.lastClickWindow == target->handle &&
                       m.time - s.lastClickTime <= GetDoubleClickTime() &&
                       std::abs(p.x - s.lastClickPos.x) <= kDoubleClickDistance &&
                       std::abs(p.y - s.lastClickPos.y) <= kDoubleClickDistance;
            if (dbl) m.message = WM_LBUTTONDBLCLK;
            if (commit) {
                if (s.active != top->handle) {
                    // A window may decline activation (a drop-down list keeps its owner active).
                    HWND targetHandle = target->handle;
                    // The question goes to the window under the stylus, and DefWindowProcW passes
                    // it up through the parents. wParam names the top-level window, lParam the hit
                    // area and the message.
                    LRESULT how = sendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                                              MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
                    // The handler may have destroyed the target, and then there is no one to
                    // deliver to.
                    if (!lookup(targetHandle)) return r;
                    if (how != kMaNoActivate && how != kMaNoActivateAndEat) activateTopLevel(top, WA_CLICKACTIVE);
                    // An eaten tap leaves before the click memory and the stylus state are set, so
                    // it cannot become the first half of a double click.
                    if (how == kMaActivateAndEat || how == kMaNoActivateAndEat) return r;
                }
                // Forgetting the window after a double click makes a third quick tap a single one
                // again.
                s.lastClickWindow = dbl ? nullptr : target->handle;
                s.lastClickTime = m.time;
                s.lastClickPos = p;
                s.stylusDown = true;
                s.keys[VK_LBUTTON] = 0x80;
            }
        } else if (e.kind == Kind::StylusMove) {
            m.message = WM_MOUSEMOVE;
            // The button flag comes from the last committed press, not from the event itself.
            m.wParam = (s.stylusDown ? MK_LBUTTON : 0) | heldModifiers();
        } else {
            m.message = WM_LBUTTONUP;
            m.wParam = heldModifiers();
            if (commit) {
                s.stylusDown = false;
                s.keys[VK_LBUTTON] = 0;
            }
        }
        if (commit) s.lastStylus = p;
        r.deliver = true;
        return r;
    }
    case Kind::KeyDown:
    case Kind::KeyUp:
    case Kind::Char: {
        // Without a focus window the keys go to the active window.
        HWND target = s.focus ? s.focus : s.active;
        Window* w = lookup(target);
        if (!w) return r;
        m.hwnd = w->handle;
        if (e.kind == Kind::Char) {
            m.message = WM_CHAR;
            m.wParam = e.ch;
            m.lParam = 1;
        } else {
            bool down = e.kind == Kind::KeyDown;
            uint8_t vk = static_cast<uint8_t>(e.vk);
            m.message = down ? WM_KEYDOWN : WM_KEYUP;
            m.wParam = vk;
            uint8_t serial = 0;
            // A loop translates a key before it takes the next one, so a character still waiting then was
            // never asked for (a dialog's Escape, say): dropped, or it would be kept for the rest of the run.
            if (down && commit) s.keyChars.clear();
            // The character waits in a table under a serial number that travels in bits 16 to 23
            // of lParam. noteTranslatedChar finds it there when the program translates the key.
            if (down && e.ch && commit) {
                serial = s.nextKeySerial++;
                // Zero means that no character belongs to the key, so when the count comes round
                // to it the next number is used.
                if (!serial) serial = s.nextKeySerial++;
                s.keyChars[serial] = e.ch;
            }
            // Must be read before the table is updated below. Bit 30 says the key was down
            // already, which marks a repeat; a release carries bits 30 and 31.
            bool wasDown = s.keys[vk] & 0x80;
            m.lParam = static_cast<LPARAM>(1 | (static_cast<DWORD>(serial) << 16) | (wasDown ? (1u << 30) : 0) |
                                           (down ? 0 : 0xC0000000u));
            if (commit) {
                // Bit 7 means held, and bit 0 flips at each press. From 0x00 a press gives 0x81,
                // the release 0x01, the next press 0x80 and its release 0x00.
                if (down) s.keys[vk] = static_cast<uint8_t>(0x80 | ((s.keys[vk] & 1) ^ 1));
                else s.keys[vk] = static_cast<uint8_t>(s.keys[vk] & 1);
            }
            if (vk == VK_F1 && down && commit) {
                // F1 asks the active program for help.
                if (Window* top = lookup(s.active)) PostMessageW(top->handle, WM_HELP, 0, 0);
            }
        }
        r.deliver = true;
        return r;
    }
    // queueInput acts on these two at once and does not put them in the queue.
    case Kind::Quit:
    case Kind::DisplayLost:
        return r;
    }
    return r;
}

// Both limits zero means any message. A window filter also lets through messages for its children.
bool matchesFilter(const MSG& m, HWND filter, UINT minMsg, UINT maxMsg) {
    if ((minMsg || maxMsg) && (m.message < minMsg || m.message > maxMsg)) return false;
    return !filter || m.hwnd == filter || IsChild(filter, m.hwnd);
}

}  // namespace

void queueInput(const host::InputEvent& e) {
    auto& s = state();
    if (e.kind == Kind::Quit) {
        // The host window was closed: ask every program window to close.
        for (Window* t : s.topLevels)
            if (!t->owner) PostMessageW(t->handle, WM_CLOSE, 0, 0);
        return;
    }
    if (e.kind == Kind::DisplayLost) {
        displayLost();
        return;
    }
    if (e.kind == Kind::StylusDown || e.kind == Kind::StylusUp || e.kind == Kind::StylusMove) {
        // The shell sees stylus events first, and one it takes never reaches the queue.
        if (s.shell.input && s.shell.input(e)) return;
    }
    // Zero marks activity; msUntilCaretBlink replaces it with the current time, which makes a
    // settled caret blink again.
    s.caret.lastActivityMs = 0;
    s.input.push_back(e);
}

bool inputPending() { return !state().input.empty(); }

// Looks for the first queued event whose message passes the filter. Without `remove` a match stays
// in the queue and its side effects wait until it is taken.
bool takeInputMessage(HWND filter, UINT minMsg, UINT maxMsg, bool remove, MSG& out) {
    auto& s = state();
    for (size_t i = 0; i < s.input.size(); ++i) {
        Routed r = route(s.input[i], false);
        if (!r.deliver) {
            // Only the front event may be dropped. One further back is skipped, because the events
            // before it can still change the focus or capture and so where it goes.
            if (i == 0) {
                // Nobody takes it: let it go (with its side effects, such as raising a modal dialog).
                host::InputEvent e = s.input.front();
                s.input.pop_front();
                route(e, true);
                // The index wraps below zero and the loop's increment brings it back to 0, so the
                // new front event is looked at next.
                --i;
            }
            continue;
        }
        if (!matchesFilter(r.msg, filter, minMsg, maxMsg)) continue;
        if (remove) {
            // Copied and removed before routing: erasing ends the life of the queued one, and the
            // handlers that routing calls must not find the same event still waiting.
            host::InputEvent e = s.input[i];
            s.input.erase(s.input.begin() + static_cast<long>(i));
            // The second pass decides: a window may now decline or eat the tap, and then the call
            // reports no message even if more input waits.
            r = route(e, true);
            if (!r.deliver) return false;
        }
        out = r.msg;
        return true;
    }
    return false;
}

// Turns a key message back into its character, by the serial that route put in lParam. `has` stays
// false for a key without one.
void noteTranslatedChar(const MSG& keyDown, MSG& charMsg, bool& has) {
    auto& s = state();
    has = false;
    uint8_t serial = static_cast<uint8_t>((keyDown.lParam >> 16) & 0xFF);
    auto it = s.keyChars.find(serial);
    if (!serial || it == s.keyChars.end()) return;
    charMsg = keyDown;
    charMsg.message = keyDown.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    charMsg.wParam = it->second;
    // Keeps just the repeat count; the serial must not show in the character message.
    charMsg.lParam = keyDown.lParam & 0xFFFF;
    // Each character is handed out once, so translating the same key message again gives nothing.
    s.keyChars.erase(it);
    has = true;
}

SHORT keyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    uint8_t k = state().keys[vk];
    // Shift also counts as held when entry 0xA0 or 0xA1 of the table does.
    if (vk == VK_SHIFT) k |= state().keys[0xA0] | state().keys[0xA1];
    // Puts the held flag in the sign bit, so callers can test for a negative value: 0x81 becomes
    // 0x8001.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

void injectInput(const host::InputEvent& e) { queueInput(e); }

}  // namespace ce::kernel

SHORT GetKeyState(int vk) { return ce::kernel::keyState(vk); }
// Reads the same table as GetKeyState, which route updates as events are taken, so presses still
// in the queue do not show yet.
SHORT GetAsyncKeyState(int vk) { return ce::kernel::keyState(vk); }
UINT GetDoubleClickTime() { return 500; }

HWND WindowFromPoint(POINT pt) {
    ce::kernel::Window* w = ce::kernel::windowAt(pt);
    return w ? w->handle : nullptr;
}

// Takes a point in the parent's client coordinates and looks at direct children only, hidden and
// disabled ones included.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    using namespace ce::kernel;
    Window* w = lookup(parent);
    if (!w) return nullptr;
    POINT o = clientOriginOnScreen(w);
    POINT screen{pt.x + o.x, pt.y + o.y};
    for (Window* c : w->children)
        if (inRect(windowRectOnScreen(c), screen)) return c->handle;
    RECT cr = clientRectInWindow(w);
    // Reached when no child contains the point: inside the client area the parent itself is the
    // answer, outside it null.
    if (pt.x < 0 || pt.y < 0 || pt.x >= cr.right - cr.left || pt.y >= cr.bottom - cr.top) return nullptr;
    return parent;
}
