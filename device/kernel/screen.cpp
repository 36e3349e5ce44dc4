// Composing the screen: desktop and task bar, then the top-level windows back to front, then the caret.
#include <algorithm>
#include <cstring>

#include "state.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

// Made on first use, with all of it marked dirty so that the first flush paints and presents the
// whole screen.
gdi::Surface& screenSurface() {
    auto& s = state();
    if (!s.screen) {
        const auto& p = ce::Process::get().profile();
        s.screen = std::make_unique<gdi::Surface>(p.screenWidth, p.screenHeight, 32);
        s.screenDirty = true;
        s.dirty = RECT{0, 0, p.screenWidth, p.screenHeight};
    }
    return *s.screen;
}

// Copies rows of 4-byte pixels without checking the screen's bounds, so `dirty` must lie within
// them. For a window at left -10 and a dirty area from 0, copying starts at column 10 of the
// backing.
void blitBacking(gdi::Surface& screen, const Window* w, const RECT& dirty) {
    const gdi::Surface& b = *w->backing;
    RECT area{w->rect.left, w->rect.top, w->rect.left + b.width, w->rect.top + b.height};
    RECT r;
    if (!IntersectRect(&r, &area, &dirty)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* src = b.row(y - area.top) + static_cast<size_t>(r.left - area.left) * 4;
        uint8_t* dst = screen.row(y) + static_cast<size_t>(r.left) * 4;
        std::memcpy(dst, src, static_cast<size_t>(r.right - r.left) * 4);
    }
}

void compose(const RECT& dirty, bool forceCaret) {
    gdi::Surface& screen = screenSurface();
    if (const auto& drawDesktop = state().shell.drawDesktop) drawDesktop(screen, dirty);
    auto& tops = state().topLevels;
    // The list has the front window first, so it is walked backwards and nearer windows paint over
    // those behind.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = *it;
        if ((w->style & WS_VISIBLE) && w->backing) blitBacking(screen, w, dirty);
    }
    if (forceCaret) {
        bool saved = state().caret.blinkOn;
        state().caret.blinkOn = true;
        caretOverlay(screen, dirty);
        state().caret.blinkOn = saved;
    } else {
        caretOverlay(screen, dirty);
    }
}

}  // namespace

void markScreenDirty(const RECT& screenRect) {
    auto& s = state();
    gdi::Surface& screen = screenSurface();
    RECT bounds{0, 0, screen.width, screen.height};
    RECT r;
    if (!IntersectRect(&r, &screenRect, &bounds)) return;
    // Grows one bounding rectangle: areas 0..10 and 90..100 become 0..100. When nothing is
    // pending, `dirty` is left from the last flush and must be replaced, not joined.
    if (s.screenDirty) UnionRect(&s.dirty, &s.dirty, &r);
    else s.dirty = r;
    s.screenDirty = true;
}

void flushScreen() {
    auto& s = state();
    screenSurface();
    if (!s.screenDirty) return;
    RECT dirty = s.dirty;
    // Cleared before composing, so an area marked meanwhile waits for the next flush.
    s.screenDirty = false;
    compose(dirty, false);
    ce::Process::get().host().present(*s.screen, dirty);
}

const gdi::Surface& composedScreen() {
    gdi::Surface& screen = screenSurface();
    flushScreen();
    compose(RECT{0, 0, screen.width, screen.height}, true);
    // The surface now shows the caret forced on, so the next flush has to repaint it all in its
    // true state.
    state().screenDirty = true;
    state().dirty = RECT{0, 0, screen.width, screen.height};
    return screen;
}

}  // namespace ce::kernel
