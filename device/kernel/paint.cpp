// Update regions, device contexts on windows, WM_PAINT, and the device-drawn non-client parts.
#include <algorithm>

#include "gdi/window_dc.h"
#include "gdi/geometry.h"
#include "state.h"

namespace ce::kernel {
namespace {

RECT offsetBy(RECT r, POINT o) {
    OffsetRect(&r, o.x, o.y);
    return r;
}

// Returns the surface that a top-level window and its whole child tree draw on. A size change
// replaces it with a white one and the old pixels are lost, so a reference taken earlier is dead
// after a resize or releaseBacking. The surface is at least 1x1, even for an empty window.
gdi::Surface& ensureBacking(Window* top) {
    int w = top->rect.right - top->rect.left, h = top->rect.bottom - top->rect.top;
    if (!top->backing || top->backing->width != w || top->backing->height != h) {
        top->backing = std::make_unique<gdi::Surface>(std::max(1, w), std::max(1, h), 32);
        ce::gdi::fillSurfaceRect(*top->backing, RECT{0, 0, w, h}, 0xFFFFFF);
    }
    return *top->backing;
}

// Window rectangle of w in its top-level's surface coordinates.
RECT windowRectInTop(const Window* w) {
    const Window* top = w;
    while (top->isChild()) top = top->parent;
    RECT r = windowRectOnScreen(w);
    OffsetRect(&r, -top->rect.left, -top->rect.top);
    return r;
}

// Describes drawing on w for a device context. Both the clip and the origin must be in the
// coordinates of the top-level's surface, because children have no surface of their own.
gdi::DrawTarget targetFor(Window* w, std::vector<RECT> clip, POINT origin) {
    Window* top = topLevelOf(w);
    ce::gdi::DrawTarget t;
    t.surface = &ensureBacking(top);
    t.origin = origin;
    t.clip = std::move(clip);
    HWND topHandle = top->handle;
    // The callback keeps the handle, not the pointer, and looks it up on each call, since the
    // window can be destroyed while the device context is open. Rectangles arrive in surface
    // coordinates: with the top-level at (100,50), (0,0,10,10) marks (100,50,110,60) on the
    // screen.
    t.touched = [topHandle](const RECT& r) {
        Window* tw = lookup(topHandle);
        if (!tw || !(tw->style & WS_VISIBLE)) return;
        RECT s = r;
        OffsetRect(&s, tw->rect.left, tw->rect.top);
        markScreenDirty(s);
    };
    return t;
}

// Only sets flags; the drawing comes later, from findPaintWindow, UpdateWindow or whoever next
// opens a device context. Hidden children are skipped together with everything below them.
void markNcDirtyTree(Window* w) {
    w->ncDirty = true;
    RECT c = clientRectInWindow(w);
    RECT all{0, 0, c.right - c.left, c.bottom - c.top};
    invalidateClient(w, &all, true);
    for (Window* child : w->children)
        if (child->style & WS_VISIBLE) markNcDirtyTree(child);
}

}  // namespace

// Computes what w may draw on, as rectangles in its top-level's surface coordinates. It starts
// from the client area or the whole window and cuts away whatever lies outside the ancestors or
// under other windows. The result may be empty.
std::vector<RECT> visibleClientRegion(const Window* w, bool clientOnly) {
    RECT start = windowRectInTop(w);
    if (clientOnly) {
        RECT c = clientRectInWindow(w);
        start = RECT{start.left + c.left, start.top + c.top, start.left + c.right, start.top + c.bottom};
    }
    std::vector<RECT> region{start};
    // Ancestors clip their children to their client areas; siblings above clip those below.
    for (const Window* a = w; a->isChild(); a = a->parent) {
        const Window* p = a->parent;
        RECT pc = clientRectInWindow(p);
        RECT pw = windowRectInTop(p);
        region = ce::gdi::intersectList(region, RECT{pw.left + pc.left, pw.top + pc.top, pw.left + pc.right, pw.top + pc.bottom});
        for (const Window* sib : p->children) {
            // Children are listed topmost first, so only the siblings before this one can cover
            // it.
            if (sib == a) break;
            // A transparent window (a group box) lets the windows below it show through.
            if ((sib->style & WS_VISIBLE) && !(sib->exStyle & WS_EX_TRANSPARENT))
                region = ce::gdi::subtractList(region, windowRectInTop(sib));
        }
    }
    // The window's own children are cut out too, so a parent's drawing cannot overwrite them.
    for (const Window* child : w->children)
        if ((child->style & WS_VISIBLE) && !(child->exStyle & WS_EX_TRANSPARENT))
            region = ce::gdi::subtractList(region, windowRectInTop(child));
    return region;
}

// Adds a client rectangle, or the whole client area for null, to the pending update. The update is
// one bounding box, so (0,0,10,10) and (20,20,30,30) become (0,0,30,30). An erase request sticks
// until the window is painted or fully validated, even if later calls pass false.
void invalidateClient(Window* w, const RECT* clientRect, bool erase) {
    RECT c = clientRectInWindow(w);
    RECT all{0, 0, c.right - c.left, c.bottom - c.top};
    RECT r = all;
    if (clientRect) IntersectRect(&r, clientRect, &all);
    // A rectangle wholly outside the client area leaves the window's state untouched.
    if (IsRectEmpty(&r)) return;
    if (w->hasUpdate) UnionRect(&w->update, &w->update, &r);
    else w->update = r;
    w->hasUpdate = true;
    w->updateErase = w->updateErase || erase;
    // The parent paints under its transparent children, so they must draw themselves again on top.
    for (Window* child : w->children) {
        RECT inter;
        if ((child->exStyle & WS_EX_TRANSPARENT) && (child->style & WS_VISIBLE) && IntersectRect(&inter, &child->rect, &r))
            invalidateClient(child, nullptr, true);
    }
}

void invalidateWindowArea(Window* w) {
    if (!visibleChain(w)) return;
    markNcDirtyTree(w);
    markScreenDirty(windowRectOnScreen(w));
}

// Repairs what shows once w no longer covers screenRect. Another top-level still has its pixels in
// its own surface, so marking the screen is enough. A child shares its surface with its parent and
// siblings, so these must draw again.
void exposeBehind(Window* w, const RECT& screenRect) {
    if (!w->isChild()) {
        markScreenDirty(screenRect);
        return;
    }
    Window* p = w->parent;
    POINT o = clientOriginOnScreen(p);
    // From screen to the parent's client coordinates, which child rectangles also use: with the
    // client origin at (100,50), (110,60,130,80) becomes (10,10,30,30).
    RECT inParent = offsetBy(screenRect, POINT{-o.x, -o.y});
    invalidateClient(p, &inParent, true);
    // Siblings below w lost those pixels to it.
    auto it = std::find(p->children.begin(), p->children.end(), w);
    // The siblings below are found from w's place in the list, so w must still be in it for them
    // to be redrawn.
    if (it == p->children.end()) return;
    for (++it; it != p->children.end(); ++it) {
        Window* sib = *it;
        RECT inter;
        if ((sib->style & WS_VISIBLE) && IntersectRect(&inter, &sib->rect, &inParent)) markNcDirtyTree(sib);
    }
}

void releaseBacking(Window* w) {
    if (!w->isChild() && (w->style & WS_VISIBLE)) markScreenDirty(windowRectOnScreen(w));
    w->backing.reset();
}

// Draws frame, title bar and close box directly, without sending the program a message. The flag
// is cleared first, even if the window turns out to be hidden or to have no non-client part.
void drawNonClient(Window* w) {
    w->ncDirty = false;
    if (!visibleChain(w)) return;
    RECT wr = windowRectInTop(w);
    RECT c = clientRectInWindow(w);
    if (c.left == 0 && c.top == 0 && c.right == wr.right - wr.left && c.bottom == wr.bottom - wr.top) return;
    std::vector<RECT> clip = visibleClientRegion(w, false);
    // With the client area cut out of the clip, filling and framing here cannot damage what the
    // program has drawn.
    clip = ce::gdi::subtractList(clip, RECT{wr.left + c.left, wr.top + c.top, wr.left + c.right, wr.top + c.bottom});
    if (clip.empty()) return;
    HDC dc = ce::gdi::openWindowDC(w->handle, targetFor(w, clip, POINT{wr.left, wr.top}));
    RECT full{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    HBRUSH frame = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &full, frame);
    // WS_CAPTION is made of two style bits, so a window with just a border must not pass this
    // test.
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        bool activeLook = state().active == topLevelOf(w)->handle;
        RECT bar{1, 1, full.right - 1, 1 + kCaptionHeight};
        HBRUSH fill = CreateSolidBrush(activeLook ? RGB(0, 0, 128) : RGB(128, 128, 128));
        FillRect(dc, &bar, fill);
        DeleteObject(fill);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        HFONT bold = CreateFontW(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
        HGDIOBJ oldFont = SelectObject(dc, bold);
        RECT text = bar;
        text.left += 4;
        if (w->style & WS_SYSMENU) text.right -= kCaptionHeight;
        DrawTextW(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The font must be out of the device context before it is deleted; the pen below follows
        // the same rule.
        SelectObject(dc, oldFont);
        DeleteObject(bold);
        if (w->style & WS_SYSMENU) {
            // The close box: a raised square with a cross.
            RECT box{bar.right - kCaptionHeight + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
            FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            RECT edge = box;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
            HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            POINT a[2] = {{cx - 3, cy - 3}, {cx + 4, cy + 4}};
            POINT b[2] = {{cx + 3, cy - 3}, {cx - 4, cy + 4}};
            Polyline(dc, a, 2);
            Polyline(dc, b, 2);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }
    ce::gdi::closeWindowDC(dc);
}

// Walks the visible windows topmost first, parents before their children, and reports the first
// with a pending update that fits the filter. The update stays pending, so WM_PAINT is found again
// until BeginPaint or ValidateRect clears it.
bool findPaintWindow(HWND filter, HWND& out) {
    // Non-client parts are the device's own: draw them right away.
    auto& s = state();
    // Reversed, because the stack is popped from its end; children are pushed in reverse for the
    // same reason.
    std::vector<Window*> stack(s.topLevels.rbegin(), s.topLevels.rend());
    Window* found = nullptr;
    while (!stack.empty()) {
        Window* w = stack.back();
        stack.pop_back();
        if (!(w->style & WS_VISIBLE)) continue;
        if (w->ncDirty) drawNonClient(w);
        // The walk goes on after a match, so that the remaining non-client parts still get drawn.
        if (!found && w->hasUpdate && (!filter || w->handle == filter || IsChild(filter, w->handle))) found = w;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
    if (!found) return false;
    out = found->handle;
    return true;
}

}  // namespace ce::kernel

using namespace ce::kernel;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        // Every window of the program.
        for (auto& [serial, w] : state().windows) invalidateClient(w.get(), nullptr, erase);
        return TRUE;
    }
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    invalidateClient(w, rect, erase);
    return TRUE;
}

// Null drops the whole update. A rectangle can trim the box only if it spans its full width or
// height and reaches an edge: from (0,0,100,50), validating (0,0,100,20) leaves (0,20,100,50),
// while a hole in the middle changes nothing.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        w->hasUpdate = false;
        w->updateErase = false;
        return TRUE;
    }
    // A partial validation keeps the bounding box of what is left.
    RECT left = w->update;
    if (rect->left <= left.left && rect->right >= left.right) {
        if (rect->top <= left.top && rect->bottom > left.top) left.top = std::min(left.bottom, rect->bottom);
        if (rect->bottom >= left.bottom && rect->top < left.bottom) left.bottom = std::max(left.top, rect->top);
    }
    if (rect->top <= left.top && rect->bottom >= left.bottom) {
        if (rect->left <= left.left && rect->right > left.left) left.left = std::min(left.right, rect->right);
        if (rect->right >= left.right && rect->left < left.right) left.right = std::max(left.left, rect->left);
    }
    w->update = left;
    w->hasUpdate = !IsRectEmpty(&left);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (rect) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    if (erase && w->hasUpdate) w->updateErase = true;
    return w->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    // Paints the window and its children now, without going through the queue.
    std::vector<HWND> order{hwnd};
    // Collects handles first, parents before children, and looks each up again before painting,
    // because a WM_PAINT handler may destroy windows.
    for (size_t i = 0; i < order.size(); ++i) {
        Window* x = lookup(order[i]);
        if (!x) continue;
        for (Window* c : x->children) order.push_back(c->handle);
    }
    for (HWND h : order) {
        Window* x = lookup(h);
        if (!x || !visibleChain(x)) continue;
        if (x->ncDirty) drawNonClient(x);
        if (x->hasUpdate) sendMessage(x, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Window* w = lookup(hwnd);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    RECT update = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    bool erase = w->updateErase;
    // Cleared before any message is sent, so an area invalidated during erasing or painting stays
    // pending for the next WM_PAINT.
    w->hasUpdate = false;
    w->updateErase = false;
    if (w->ncDirty) drawNonClient(w);
    POINT origin = clientOriginInTopLevel(w);
    std::vector<RECT> clip = visibleClientRegion(w, true);
    RECT updateInTop = update;
    OffsetRect(&updateInTop, origin.x, origin.y);
    // Drawing is limited to the visible part of the update; with nothing pending the clip is
    // empty.
    clip = ce::gdi::intersectList(clip, updateInTop);
    HDC dc = ce::gdi::openWindowDC(hwnd, targetFor(w, clip, origin));
    ps->hdc = dc;
    ps->rcPaint = update;
    ps->fErase = FALSE;
    if (erase) {
        LRESULT erased = sendMessage(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // A nonzero answer means the background is erased; otherwise fErase leaves that to the
        // program.
        ps->fErase = erased ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return FALSE;
    return ce::gdi::closeWindowDC(ps->hdc) ? TRUE : FALSE;
}

// Unlike BeginPaint, this neither clips to the update nor clears it, so a pending WM_PAINT still
// comes.
HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        // The screen: drawing goes straight onto the composed screen.
        ce::gdi::DrawTarget t;
        auto& s = state();
        t.surface = s.screen.get();
        t.clip = {RECT{0, 0, s.screen ? s.screen->width : 0, s.screen ? s.screen->height : 0}};
        t.touched = [](const RECT&) {};
        return ce::gdi::openWindowDC(nullptr, std::move(t));
    }
    Window* w = lookup(hwnd);
    if (!w) return nullptr;
    if (w->ncDirty) drawNonClient(w);
    POINT origin = clientOriginInTopLevel(w);
    return ce::gdi::openWindowDC(hwnd, targetFor(w, visibleClientRegion(w, true), origin));
}

// The origin is the window's corner, not its client area's, so (0,0) is the frame's first pixel.
HDC GetWindowDC(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w) return nullptr;
    RECT wr = windowRectOnScreen(w);
    Window* top = topLevelOf(w);
    POINT origin{wr.left - top->rect.left, wr.top - top->rect.top};
    return ce::gdi::openWindowDC(hwnd, targetFor(w, visibleClientRegion(w, false), origin));
}

int ReleaseDC(HWND, HDC hdc) { return ce::gdi::closeWindowDC(hdc) ? 1 : 0; }
