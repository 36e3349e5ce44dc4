// The caret: one per process, drawn over the composed screen so painting never disturbs it.
#include "clock_now.h"
#include "gdi/geometry.h"
#include "state.h"

namespace ce::kernel {
namespace {

// The caret changes between on and off at this interval, so a full cycle takes 1000 ms.
constexpr int kBlinkMs = 500;
constexpr int kBlinkForMs = 10000;   // then it stays on, so an idle device sleeps

// Gives an empty rectangle once the owner no longer resolves, so dirtyCaret then marks nothing.
RECT caretScreenRect() {
    auto& c = state().caret;
    Window* w = lookup(c.owner);
    if (!w) return RECT{0, 0, 0, 0};
    POINT o = clientOriginOnScreen(w);
    return RECT{o.x + c.pos.x, o.y + c.pos.y, o.x + c.pos.x + c.width, o.y + c.pos.y + c.height};
}

void dirtyCaret() {
    RECT r = caretScreenRect();
    if (!IsRectEmpty(&r)) markScreenDirty(r);
}

// Starts a fresh phase with the caret on, so it shows at once after a move instead of possibly
// staying dark for up to 500 ms.
void restartBlink() {
    auto& c = state().caret;
    int64_t now = monotonicMs();
    c.blinkOn = true;
    c.nextBlinkMs = now + kBlinkMs;
    c.lastActivityMs = now;
}

}  // namespace

void caretOverlay(gdi::Surface& screen, const RECT& dirty) {
    auto& c = state().caret;
    Window* w = lookup(c.owner);
    if (!w || c.hideCount > 0 || !c.blinkOn || !visibleChain(w)) return;
    RECT r = caretScreenRect();
    // Only where the caret's window shows.
    Window* top = topLevelOf(w);
    std::vector<RECT> visible = visibleClientRegion(w, true);
    for (RECT v : visible) {
        // The visible parts are relative to the top-level window's corner; the caret rectangle and
        // the dirty area are in screen coordinates.
        OffsetRect(&v, top->rect.left, top->rect.top);
        RECT part;
        if (!IntersectRect(&part, &v, &r) || !IntersectRect(&part, &part, &dirty)) continue;
        // Windows above the caret's window hide it too.
        std::vector<RECT> pieces{part};
        // The list runs from front to back, so the windows before the caret's own top-level are
        // the ones covering it.
        for (Window* t : state().topLevels) {
            if (t == top) break;
            if (t->style & WS_VISIBLE) pieces = ce::gdi::subtractList(pieces, t->rect);
        }
        for (const RECT& p : pieces)
            for (int y = p.top; y < p.bottom; ++y)
                for (int x = p.left; x < p.right; ++x)
                    if (x >= 0 && y >= 0 && x < screen.width && y < screen.height)
                        screen.setRaw(x, y, screen.rawAt(x, y) ^ 0xFFFFFF);
    }
}

// Tells how long a wait may last before caretTick has work; -1 means no blink is due. An overdue
// blink gives 0, not a negative number.
int msUntilCaretBlink() {
    auto& c = state().caret;
    Window* w = lookup(c.owner);
    if (!w || c.hideCount > 0 || !visibleChain(w)) return -1;
    int64_t now = monotonicMs();
    // Zero is the mark queueInput leaves on new input; the blinking period starts again from here.
    if (c.lastActivityMs == 0) c.lastActivityMs = now;
    // The wait becomes endless only while the caret is on. If the period ends in the dark phase,
    // one more tick has to light it first.
    if (now - c.lastActivityMs > kBlinkForMs && c.blinkOn) return -1;
    return static_cast<int>(std::max<int64_t>(0, c.nextBlinkMs - now));
}

void caretTick() {
    auto& c = state().caret;
    if (!lookup(c.owner) || c.hideCount > 0) return;
    int64_t now = monotonicMs();
    if (now < c.nextBlinkMs) return;
    bool settle = now - c.lastActivityMs > kBlinkForMs;
    c.blinkOn = settle ? true : !c.blinkOn;
    c.nextBlinkMs = now + kBlinkMs;
    dirtyCaret();
}

void caretWindowGone(HWND hwnd) {
    if (state().caret.owner == hwnd) DestroyCaret();
}

}  // namespace ce::kernel

using namespace ce::kernel;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!lookup(hwnd)) return FALSE;
    // There is one caret per process, so an earlier one goes first, which also marks its place for
    // redrawing.
    DestroyCaret();
    auto& c = state().caret;
    c.owner = hwnd;
    c.width = width > 0 ? width : 1;
    c.height = height > 0 ? height : 13;
    c.pos = POINT{0, 0};
    // A new caret starts hidden; the first ShowCaret brings the count to 0 and makes it appear.
    c.hideCount = 1;
    restartBlink();
    return TRUE;
}

BOOL DestroyCaret() {
    auto& c = state().caret;
    if (!c.owner) return FALSE;
    // The rectangle is worked out from the owner and position, so it must be marked before they
    // are reset.
    dirtyCaret();
    c = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    auto& c = state().caret;
    if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE;
    // Hides add up but shows do not: after two HideCaret calls two ShowCaret calls are needed,
    // while extra shows at 0 are not saved up.
    if (c.hideCount > 0) --c.hideCount;
    restartBlink();
    dirtyCaret();
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    auto& c = state().caret;
    if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE;
    dirtyCaret();
    ++c.hideCount;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    auto& c = state().caret;
    if (!c.owner) return FALSE;
    // Both places need redrawing: the old one to remove the caret, the new one to draw it.
    dirtyCaret();
    c.pos = POINT{x, y};
    restartBlink();
    dirtyCaret();
    return TRUE;
}

BOOL GetCaretPos(LPPOINT pt) {
    auto& c = state().caret;
    if (!c.owner || !pt) return FALSE;
    *pt = c.pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return kBlinkMs; }
