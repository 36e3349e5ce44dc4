// Device context state, the drawing view, and the DC-level API (selection, save/restore, colours, clipping).
#include "gdi/dc.h"

#include <algorithm>
#include <cstring>

#include "gdi/device_info.h"
#include "gdi/geometry.h"

namespace ce::gdi {

namespace {

// The starting user clip. ExcludeClipRect needs a real rectangle to cut from, as an empty list
// would mean nothing is visible.
const RECT kEverything{INT_MIN, INT_MIN, INT_MAX, INT_MAX};

DcState initialState() {
    DcState st;
    st.pen = static_cast<HPEN>(objects().stock(BLACK_PEN));
    st.brush = static_cast<HBRUSH>(objects().stock(WHITE_BRUSH));
    st.font = nullptr;  // the default font
    return st;
}

// Judged by the number of rectangles alone, so two touching ones that form a single box still
// count as complex.
int regionType(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Puts `bitmap` into memory DC `dc`; false when it is held by another DC.
bool selectBitmap(DcObject& dc, HBITMAP bitmap) {
    BitmapObject* bmp = findBitmap(bitmap);
    if (!bmp) return false;
    // The stock bitmap is exempt because many memory DCs hold it at once. Any other bitmap belongs
    // to one DC at a time, and selecting it again into the same DC is allowed.
    if (!bmp->stock && bmp->selectedInto && bmp->selectedInto != dc.handle) return false;
    // The outgoing bitmap is released so that it can be selected elsewhere or deleted. Reselecting
    // the same bitmap skips this.
    if (BitmapObject* old = findBitmap(dc.st.bitmap); old && old != bmp && !old->stock) old->selectedInto = nullptr;
    if (!bmp->stock) bmp->selectedInto = static_cast<HDC>(dc.handle);
    dc.st.bitmap = bitmap;
    return true;
}

}  // namespace

// A memory DC finds its surface through the selected bitmap's handle on each call, so the pointer
// should not be kept across a selection.
Surface* DcObject::surface() const {
    if (!memory) return target.surface;
    BitmapObject* b = bitmap();
    return b ? &b->surface : nullptr;
}

BitmapObject* DcObject::bitmap() const { return memory ? findBitmap(st.bitmap) : nullptr; }

std::vector<RECT> DcObject::clipRects() const {
    std::vector<RECT> base;
    if (memory) {
        if (Surface* s = surface()) base.push_back(s->bounds());
    } else if (target.surface) {
        // The window manager's visible parts may overlap; inverting drawing must touch each pixel once.
        base = disjointList(intersectList(target.clip, target.surface->bounds()));
    }
    // Without a user clip the base is the answer. An empty user clip is a different case: the flag
    // is set and the loop below yields nothing, so nothing is drawn.
    if (!st.hasUserClip) return base;
    // The user clip is stored in logical coordinates and shifted only here, so it moves along when
    // a window DC is given a target with a new origin.
    POINT o = origin();
    std::vector<RECT> out;
    for (const RECT& u : st.userClip) {
        std::vector<RECT> part = intersectList(base, offsetRect(u, o.x, o.y));
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

DcObject* findDc(const void* h) { return objects().findAs<DcObject>(h, ObjKind::Dc); }

const PenObject& currentPen(const DcObject& dc) {
    if (PenObject* p = findPen(dc.st.pen)) return *p;
    // Relies on the stock pen being present, since the result is dereferenced without a check.
    return *findPen(objects().stock(BLACK_PEN));
}

const BrushObject& currentBrush(const DcObject& dc) {
    if (BrushObject* b = findBrush(dc.st.brush)) return *b;
    return *findBrush(objects().stock(WHITE_BRUSH));
}

HFONT currentFont(const DcObject& dc) { return findFont(dc.st.font) ? dc.st.font : defaultFont(); }

// The DC must have a surface, because its pointer is dereferenced here; canvasFor checks that
// first. Origin and clip are copies taken at this moment, so later changes to the DC do not reach
// an open canvas.
Canvas::Canvas(DcObject& d) : dc(d), s(*d.surface()), org(d.origin()), clip(d.clipRects()) {
    clipBox = boundsOf(clip);
}

Canvas::~Canvas() {
    // The window's owner hears once per drawing call, when the canvas ends, and only if something
    // was touched. Memory DCs have no target to tell.
    if (!dc.memory && !rectEmpty(touched_) && dc.target.touched) dc.target.touched(touched_);
}

// The sum is made in 64 bits and then clamped, so a far-off coordinate sticks at the edge of the
// range and does not wrap to the other side.
int Canvas::sx(int64_t x) const { return clampLong(x + org.x); }
int Canvas::sy(int64_t y) const { return clampLong(y + org.y); }

bool Canvas::visible(int x, int y) const {
    // The bounding box rejects most outside points cheaply, but a point inside it can still fall
    // in a gap between rectangles. Right and bottom edges are exclusive.
    if (x < clipBox.left || x >= clipBox.right || y < clipBox.top || y >= clipBox.bottom) return false;
    for (const RECT& r : clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Changes are merged into one rectangle, which may also cover untouched pixels lying between two
// separate areas.
void Canvas::touch(const RECT& r) { touched_ = unite(touched_, r); }

std::optional<Canvas> canvasFor(HDC hdc) {
    DcObject* dc = findDc(hdc);
    if (!dc || !dc->surface() || !dc->surface()->bits) return std::nullopt;
    // Built in place because a Canvas cannot be copied; a second copy would also report the
    // touched area twice.
    return std::optional<Canvas>(std::in_place, *dc);
}

// ---- window DCs -------------------------------------------------------------------------------

HDC openWindowDC(HWND owner, DrawTarget target) {
    auto dc = std::make_unique<DcObject>(false);
    dc->owner = owner;
    dc->target = std::move(target);
    dc->st = initialState();
    return static_cast<HDC>(objects().add(std::move(dc)));
}

void retargetWindowDC(HDC hdc, DrawTarget target) {
    DcObject* dc = findDc(hdc);
    // Only the target is replaced. Pens, colours, the user clip and saved states carry over to the
    // new surface.
    if (dc && !dc->memory) dc->target = std::move(target);
}

bool closeWindowDC(HDC hdc) {
    DcObject* dc = findDc(hdc);
    // Memory DCs are turned away because they must go through DeleteDC, which also releases their
    // bitmap.
    if (!dc || dc->memory) return false;
    return objects().remove(hdc);
}

HWND windowOfDC(HDC hdc) {
    DcObject* dc = findDc(hdc);
    return dc && !dc->memory ? dc->owner : nullptr;
}

}  // namespace ce::gdi

using namespace ce::gdi;

HDC CreateCompatibleDC(HDC hdc) {
    // The given DC is only checked for existence. Nothing is copied from it, and null is accepted.
    if (hdc && !findDc(hdc)) return nullptr;
    auto dc = std::make_unique<DcObject>(true);
    dc->st = initialState();
    // A new memory DC always has a bitmap selected, so callers get a valid old handle from their
    // first SelectObject.
    dc->st.bitmap = objects().stockBitmap();
    return static_cast<HDC>(objects().add(std::move(dc)));
}

BOOL DeleteDC(HDC hdc) {
    DcObject* dc = findDc(hdc);
    if (!dc || !dc->memory) return FALSE;
    // Must happen before the DC goes. A bitmap still marked as held could be neither selected into
    // another DC nor deleted.
    if (BitmapObject* b = dc->bitmap(); b && !b->stock && b->selectedInto == hdc) b->selectedInto = nullptr;
    return objects().remove(hdc) ? TRUE : FALSE;
}

// Returns the object that was selected before, so the caller can put it back later. Null means
// that nothing changed.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DcObject* dc = findDc(hdc);
    GdiObject* o = objects().find(obj);
    if (!dc || !o) return nullptr;
    void* old = nullptr;
    switch (o->kind) {
    case ObjKind::Pen:
        old = dc->st.pen;
        dc->st.pen = static_cast<HPEN>(obj);
        return old;
    case ObjKind::Brush:
        old = dc->st.brush;
        dc->st.brush = static_cast<HBRUSH>(obj);
        return old;
    case ObjKind::Font:
        // A null font field stands for the default font, so its real handle is returned and can be
        // selected again.
        old = dc->st.font ? static_cast<void*>(dc->st.font) : static_cast<void*>(defaultFont());
        dc->st.font = static_cast<HFONT>(obj);
        return old;
    case ObjKind::Bitmap:
        if (!dc->memory) return nullptr;
        // Taken before selectBitmap overwrites the field.
        old = dc->st.bitmap;
        return selectBitmap(*dc, static_cast<HBITMAP>(obj)) ? old : nullptr;
    default:
        return nullptr;
    }
}

HGDIOBJ GetStockObject(int index) { return objects().stock(index); }

BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = objects().find(obj);
    if (!o) return FALSE;
    // Deleting a stock object reports success but leaves it in place, since others share it.
    if (o->stock) return TRUE;
    switch (o->kind) {
    case ObjKind::Bitmap:
        // A selected bitmap is the DC's drawing surface and cannot go. Pens, brushes and fonts can
        // be deleted while selected, because currentPen and its siblings fall back to defaults for
        // a stale handle.
        if (static_cast<BitmapObject*>(o)->selectedInto) return FALSE;
        break;
    case ObjKind::Pen:
    case ObjKind::Brush:
    case ObjKind::Font:
        break;
    default:
        return FALSE;  // DCs go with DeleteDC, icons with DestroyIcon
    }
    return objects().remove(obj) ? TRUE : FALSE;
}

namespace {

// A null buffer asks for the size needed. A buffer that is too small gets 0 and is left unwritten;
// there is no partial copy.
template <class T>
int copyOut(const T& value, int size, void* out) {
    if (!out) return static_cast<int>(sizeof(T));
    if (size < static_cast<int>(sizeof(T))) return 0;
    std::memcpy(out, &value, sizeof(T));
    return static_cast<int>(sizeof(T));
}

BITMAP bitmapRecord(const BitmapObject& b) {
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = b.surface.width;
    bm.bmHeight = b.surface.height;
    bm.bmWidthBytes = b.surface.stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b.surface.bitsPerPixel);
    // Only DIB sections expose their pixel memory; for other bitmaps the pointer stays null.
    bm.bmBits = b.dib ? b.surface.bits : nullptr;
    return bm;
}

}  // namespace

int GetObjectW(HGDIOBJ obj, int size, LPVOID out) {
    GdiObject* o = objects().find(obj);
    if (!o || size < 0) return 0;
    switch (o->kind) {
    case ObjKind::Pen:
        return copyOut(static_cast<PenObject*>(o)->log, size, out);
    case ObjKind::Brush:
        return copyOut(static_cast<BrushObject*>(o)->log, size, out);
    case ObjKind::Font:
        return copyOut(static_cast<FontObject*>(o)->log, size, out);
    case ObjKind::Bitmap: {
        auto* b = static_cast<BitmapObject*>(o);
        // A DIB section gives the long record when the buffer can hold it or when only the size is
        // asked. A buffer with room for just a BITMAP gets that shorter record.
        if (b->dib && (!out || size >= static_cast<int>(sizeof(DIBSECTION)))) {
            DIBSECTION ds{};
            ds.dsBm = bitmapRecord(*b);
            ds.dsBmih = b->dibHeader;
            return copyOut(ds, size, out);
        }
        return copyOut(bitmapRecord(*b), size, out);
    }
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ obj) {
    GdiObject* o = objects().find(obj);
    if (!o) return 0;
    switch (o->kind) {
    case ObjKind::Pen: return OBJ_PEN;
    case ObjKind::Brush: return OBJ_BRUSH;
    case ObjKind::Font: return OBJ_FONT;
    case ObjKind::Bitmap: return OBJ_BITMAP;
    case ObjKind::Dc: return static_cast<DcObject*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DcObject* dc = findDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return currentFont(*dc);
    case OBJ_BITMAP: return dc->memory ? dc->st.bitmap : nullptr;
    default: return nullptr;
    }
}

int GetDeviceCaps(HDC hdc, int index) {
    DcObject* dc = findDc(hdc);
    if (!dc) return 0;
    SIZE screen = deviceScreenSize();
    int bpp = 32;
    // A memory DC reports the depth of its selected bitmap, while a window DC is always 32 bpp.
    if (dc->memory) {
        Surface* s = dc->surface();
        bpp = s ? s->bitsPerPixel : 1;
    }
    switch (index) {
    case HORZRES: return screen.cx;
    case VERTRES: return screen.cy;
    // Millimetres at the 96 dots per inch reported below, rounded down: 240 pixels give 240 * 254
    // / 960 = 63.
    case HORZSIZE: return screen.cx * 254 / 960;
    case VERTSIZE: return screen.cy * 254 / 960;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMCOLORS: return bpp == 1 ? 2 : bpp == 2 ? 4 : -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}

int SaveDC(HDC hdc) {
    DcObject* dc = findDc(hdc);
    if (!dc) return 0;
    // The whole state is copied, clip list and bitmap handle included. The returned level counts
    // from 1.
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    DcObject* dc = findDc(hdc);
    if (!dc) return FALSE;
    int depth = static_cast<int>(dc->saved.size());
    // With three saved states, -1 means level 3 and -3 means level 1. Zero falls outside the range
    // and fails.
    int level = saved < 0 ? depth + saved + 1 : saved;  // negative counts back from the latest
    if (level < 1 || level > depth) return FALSE;
    DcState st = dc->saved[level - 1];
    // Restoring uses up the chosen level and drops the later ones, so each can be restored once.
    dc->saved.resize(level - 1);
    HBITMAP bitmap = st.bitmap;
    // The current bitmap is kept in the state for now, so that selectBitmap can see it and move
    // the selection marks properly. If the saved bitmap has gone or is held by another DC, the
    // current one stays and the call still succeeds.
    st.bitmap = dc->st.bitmap;
    dc->st = std::move(st);
    if (dc->memory && bitmap != dc->st.bitmap) selectBitmap(*dc, bitmap);
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DcObject* dc = findDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->st.textColor;
    // Stored colours have a zero top byte, so a returned old colour can never be mistaken for
    // CLR_INVALID.
    dc->st.textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC hdc) {
    DcObject* dc = findDc(hdc);
    return dc ? dc->st.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DcObject* dc = findDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->st.bkColor;
    dc->st.bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc) {
    DcObject* dc = findDc(hdc);
    return dc ? dc->st.bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
    DcObject* dc = findDc(hdc);
    // An unknown mode leaves the state alone and returns 0, the same as a bad DC.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc) {
    DcObject* dc = findDc(hdc);
    return dc ? dc->st.bkMode : 0;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DcObject* dc = findDc(hdc);
    if (!dc) return ERROR;
    RECT r = normalized(RECT{left, top, right, bottom});
    // The first clip call starts from the whole plane, so a DC that was never clipped behaves as
    // if nothing had been cut away yet.
    if (!dc->st.hasUserClip) {
        dc->st.hasUserClip = true;
        dc->st.userClip = {kEverything};
    }
    dc->st.userClip = intersectList(dc->st.userClip, r);
    // The returned type describes what is really visible, with the window's own clip or the
    // bitmap's bounds applied, not the user clip alone.
    return regionType(dc->clipRects());
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DcObject* dc = findDc(hdc);
    if (!dc) return ERROR;
    RECT r = normalized(RECT{left, top, right, bottom});
    if (!dc->st.hasUserClip) {
        dc->st.hasUserClip = true;
        dc->st.userClip = {kEverything};
    }
    // Cutting a hole out of one rectangle leaves several pieces around it. They have to stay
    // disjoint, since clipRects passes them on one by one and drawing would hit shared pixels
    // twice.
    dc->st.userClip = subtractList(dc->st.userClip, r);
    return regionType(dc->clipRects());
}
