/*
 * Turns a range, a page and a position into arrow, track and thumb rectangles, and stylus events
 * back into positions. Every change of position passes through set(), which brings the values into
 * range and reports them to the owner window. press() records the part that is held; drag(),
 * repeat() and release() act on that part until release() or cancel() clears it. Geometry isn't
 * stored but computed from the client rectangle at each call, so callers must pass the same
 * rectangle for painting and for input.
 */
#include "scrollbar.h"

#include <algorithm>

#include "commctrl_util.h"

namespace ce::controls {

namespace {

constexpr COLORREF kTrack = RGB(224, 224, 224);
constexpr COLORREF kTrackHeld = RGB(96, 96, 96);
constexpr COLORREF kGlyph = RGB(0, 0, 0);
constexpr COLORREF kGlyphDisabled = RGB(128, 128, 128);
constexpr int kMinThumb = 8;

bool inside(const RECT& r, POINT pt) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

void fill(HDC hdc, const RECT& r, COLORREF colour) { fillSolid(hdc, r, colour); }

void drawButton(HDC hdc, RECT r, bool pressed) {
    fill(hdc, r, kFace);
    DrawEdge(hdc, &r, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
}

}  // namespace

int ScrollRange::maxPos() const {
    // A page of 0 counts as 1. For 0..99 a page of 10 gives 90 and no page gives 99; a page larger
    // than the range gives min, which means nothing scrolls.
    const int p = std::max(page, 1);
    return std::max(min, max - p + 1);
}

int ScrollRange::clamp(int p) const {
    // std::clamp needs its lower bound not to exceed the upper one; maxPos() never falls below
    // min, and that ensures it.
    return std::clamp(p, min, maxPos());
}

void ScrollBar::reportTo(HWND hwnd) {
    owner_ = hwnd;
    report();
}

void ScrollBar::report() const {
    // Windows without WS_VSCROLL get no values. The final FALSE below asks for no redraw, as the
    // bar is painted by paint().
    if (!owner_ || !(GetWindowLongW(owner_, GWL_STYLE) & WS_VSCROLL)) return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, range_.min, range_.max,
                    static_cast<UINT>(range_.page), range_.pos, range_.pos};
    SetScrollInfo(owner_, SB_VERT, &info, FALSE);
}

bool ScrollBar::set(const ScrollRange& r) {
    ScrollRange next = r;
    // The order matters: the position is clamped last because its limit depends on the corrected
    // max and page. Shrinking 0..99 with page 10 at position 90 to 0..49 moves the position to 40.
    if (next.max < next.min) next.max = next.min;
    next.page = std::max(0, next.page);
    next.pos = next.clamp(next.pos);
    const bool changed = next.min != range_.min || next.max != range_.max || next.page != range_.page ||
                         next.pos != range_.pos;
    range_ = next;
    if (changed) report();
    return changed;
}

bool ScrollBar::setRange(int min, int max) {
    ScrollRange r = range_;
    r.min = min;
    r.max = max;
    return set(r);
}

bool ScrollBar::setPage(int page) {
    ScrollRange r = range_;
    r.page = page;
    return set(r);
}

bool ScrollBar::setPos(int pos) {
    ScrollRange r = range_;
    r.pos = pos;
    return set(r);
}

RECT ScrollBar::barRect(const RECT& client) const {
    // A hidden bar has no width but still lies at the right edge, so contentRect() yields the full
    // client width.
    if (!visible()) return RECT{client.right, client.top, client.right, client.top};
    return RECT{std::max(client.left, client.right - kWidth), client.top, client.right, client.bottom};
}

RECT ScrollBar::contentRect(const RECT& client) const {
    RECT r = client;
    r.right = barRect(client).left;
    return r;
}

ScrollBar::Layout ScrollBar::layout(const RECT& client) const {
    Layout l;
    l.bar = barRect(client);
    const int h = l.bar.bottom - l.bar.top;
    // In a bar lower than two arrows, each takes half: a height of 20 gives two of 10 and no
    // track.
    const int arrow = std::min(kWidth, std::max(0, h / 2));
    l.up = RECT{l.bar.left, l.bar.top, l.bar.right, l.bar.top + arrow};
    l.down = RECT{l.bar.left, l.bar.bottom - arrow, l.bar.right, l.bar.bottom};
    l.track = RECT{l.bar.left, l.up.bottom, l.bar.right, l.down.top};
    const int trackLen = l.track.bottom - l.track.top;
    if (!enabled() || trackLen < kMinThumb) return l;
    const long span = static_cast<long>(range_.max) - range_.min + 1;
    const long page = std::max(range_.page, 1);
    // The thumb's share of the track is the page's share of the range, but at least kMinThumb.
    // With 0..999, page 10 and a track of 100, the share is 1, so the thumb is 8 long and 92
    // pixels stay free.
    int thumbLen = static_cast<int>(std::min<long>(trackLen, trackLen * page / span));
    thumbLen = std::max(thumbLen, kMinThumb);
    if (thumbLen >= trackLen) return l;
    const long free = trackLen - thumbLen;
    const long steps = range_.maxPos() - range_.min;
    // enabled() was checked above, so steps is at least 1. In the same example position 495 of 990
    // puts the thumb at 92 * 495 / 990 = 46.
    const int offset = static_cast<int>(free * (range_.pos - range_.min) / steps);
    l.thumb = RECT{l.bar.left, l.track.top + offset, l.bar.right, l.track.top + offset + thumbLen};
    l.hasThumb = true;
    return l;
}

int ScrollBar::posFromThumbTop(const Layout& l, int thumbTop) const {
    const long trackLen = l.track.bottom - l.track.top;
    const long thumbLen = l.thumb.bottom - l.thumb.top;
    const long free = trackLen - thumbLen;
    if (free <= 0) return range_.pos;
    const long steps = range_.maxPos() - range_.min;
    const long offset = std::clamp<long>(thumbTop - l.track.top, 0, free);
    // Inverse of the offset in layout(), with half of free added to round to the nearest position.
    // With 92 free pixels and 990 steps, offset 46 gives 495 and offset 47 gives 506, so a drag
    // can't reach each position in a long range.
    return range_.clamp(range_.min + static_cast<int>((offset * steps + free / 2) / free));
}

void ScrollBar::paint(HDC hdc, const RECT& client) const {
    if (!visible()) return;
    const Layout l = layout(client);
    const bool live = enabled();
    const COLORREF glyph = live ? kGlyph : kGlyphDisabled;
    drawButton(hdc, l.up, held_ == Part::LineUp && pressedInside_);
    drawArrowGlyph(hdc, l.up, ArrowDir::Up, glyph);
    drawButton(hdc, l.down, held_ == Part::LineDown && pressedInside_);
    drawArrowGlyph(hdc, l.down, ArrowDir::Down, glyph);
    fill(hdc, l.track, kTrack);
    if (!l.hasThumb) return;
    if (held_ == Part::PageUp && pressedInside_)
        fill(hdc, RECT{l.track.left, l.track.top, l.track.right, l.thumb.top}, kTrackHeld);
    if (held_ == Part::PageDown && pressedInside_)
        fill(hdc, RECT{l.track.left, l.thumb.bottom, l.track.right, l.track.bottom}, kTrackHeld);
    drawButton(hdc, l.thumb, false);
}

ScrollBar::Part ScrollBar::hitTest(const RECT& client, POINT pt) const {
    if (!visible()) return Part::None;
    const Layout l = layout(client);
    if (!inside(l.bar, pt)) return Part::None;
    if (inside(l.up, pt)) return Part::LineUp;
    if (inside(l.down, pt)) return Part::LineDown;
    if (!l.hasThumb) return Part::None;   // a disabled track takes the tap and does nothing
    // The point is known to be inside the bar and off both arrows, so its height alone decides.
    if (pt.y < l.thumb.top) return Part::PageUp;
    if (pt.y >= l.thumb.bottom) return Part::PageDown;
    return Part::Thumb;
}

ScrollBar::Action ScrollBar::step(Part part, POINT, const RECT&) {
    Action a;
    a.handled = true;
    const int before = range_.pos;
    const int page = std::max(range_.page, 1);
    switch (part) {
    case Part::LineUp: setPos(range_.pos - 1); a.code = SB_LINEUP; break;
    case Part::LineDown: setPos(range_.pos + 1); a.code = SB_LINEDOWN; break;
    case Part::PageUp: setPos(range_.pos - page); a.code = SB_PAGEUP; break;
    case Part::PageDown: setPos(range_.pos + page); a.code = SB_PAGEDOWN; break;
    default: break;
    }
    // Read back after setPos(), which may have clamped the step; at an end of the range the code
    // is still set but moved stays false.
    a.pos = range_.pos;
    a.moved = a.pos != before;
    return a;
}

ScrollBar::Action ScrollBar::press(const RECT& client, POINT pt) {
    Action a;
    a.pos = range_.pos;
    if (!visible() || !inside(barRect(client), pt)) return a;
    a.handled = true;
    // A disabled bar, or a track without a thumb, still takes the press as handled, so the control
    // doesn't treat it as a tap on its content.
    held_ = Part::None;
    if (!enabled()) return a;
    const Part part = hitTest(client, pt);
    if (part == Part::None) return a;
    held_ = part;
    pressedInside_ = true;
    if (part == Part::Thumb) {
        // Remembers where the thumb was gripped so that it doesn't jump: gripped at 43 with its
        // top at 40, a move to 53 puts the top at 50.
        grabOffset_ = pt.y - layout(client).thumb.top;
        a.code = SB_THUMBTRACK;
        return a;
    }
    return step(part, pt, client);
}

ScrollBar::Action ScrollBar::drag(const RECT& client, POINT pt) {
    Action a;
    a.pos = range_.pos;
    if (held_ == Part::None) return a;
    a.handled = true;
    if (held_ == Part::Thumb) {
        const Layout l = layout(client);
        if (!l.hasThumb) return a;
        const int before = range_.pos;
        setPos(posFromThumbTop(l, pt.y - grabOffset_));
        a.pos = range_.pos;
        a.moved = a.pos != before;
        a.code = SB_THUMBTRACK;
        return a;
    }
    // Arrows and track act only while the stylus stays on the part it pressed.
    pressedInside_ = hitTest(client, pt) == held_;
    return a;
}

ScrollBar::Action ScrollBar::repeat(const RECT& client, POINT pt) {
    Action a;
    a.pos = range_.pos;
    if (held_ == Part::None || held_ == Part::Thumb) return a;
    // Paging stops once the thumb has reached the stylus, because the hit is then the thumb and no
    // longer the held part.
    pressedInside_ = hitTest(client, pt) == held_;
    if (!pressedInside_) {
        a.handled = true;
        return a;
    }
    return step(held_, pt, client);
}

ScrollBar::Action ScrollBar::release(const RECT& client, POINT pt) {
    Action a;
    a.pos = range_.pos;
    if (held_ == Part::None) return a;
    // Applies the last stylus position before tracking ends, so a.moved may be true here; the code
    // is then replaced by the final one.
    if (held_ == Part::Thumb) a = drag(client, pt);
    a.handled = true;
    a.code = held_ == Part::Thumb ? SB_THUMBPOSITION : SB_ENDSCROLL;
    held_ = Part::None;
    pressedInside_ = false;
    return a;
}

}  // namespace ce::controls
