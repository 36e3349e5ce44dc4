// Handle table and stock objects.
#include "gdi/objects.h"

#include <cstring>

#include "gdi/fonts.h"
#include "gdi/window_dc.h"

namespace ce::gdi {

namespace {

// Handles live in their own range so they never look like small integers or window handles.
constexpr uintptr_t kHandleBase = 0x47D00000;
// Ids start at 1, so the first handle is 0x47D00000 + 1 * 4 = 0x47D00004 and the base itself is
// never given out.
constexpr uintptr_t kHandleStep = 4;

std::unique_ptr<GdiObject> makeBrush(UINT style, COLORREF color) {
    auto b = std::make_unique<BrushObject>();
    b->log = LOGBRUSH{style, color, 0};
    return b;
}

std::unique_ptr<GdiObject> makePen(UINT style, COLORREF color) {
    auto p = std::make_unique<PenObject>();
    p->log = LOGPEN{style, {0, 0}, color};
    return p;
}

std::unique_ptr<GdiObject> makeFont(const LOGFONTW& lf) {
    auto f = std::make_unique<FontObject>();
    f->log = lf;
    return f;
}

}  // namespace

// Built on the first call. The constructor runs inside this initialisation, so nothing it calls
// may come back through objects(): re-entering a static's initialisation is undefined.
ObjectTable& ObjectTable::instance() {
    static ObjectTable table;
    return table;
}

// Slots left unassigned here stay null, and stock() returns that null for them.
ObjectTable::ObjectTable() {
    stock_[WHITE_BRUSH] = add(makeBrush(BS_SOLID, RGB(255, 255, 255)), true);
    stock_[LTGRAY_BRUSH] = add(makeBrush(BS_SOLID, RGB(192, 192, 192)), true);
    stock_[GRAY_BRUSH] = add(makeBrush(BS_SOLID, RGB(128, 128, 128)), true);
    stock_[DKGRAY_BRUSH] = add(makeBrush(BS_SOLID, RGB(64, 64, 64)), true);
    stock_[BLACK_BRUSH] = add(makeBrush(BS_SOLID, RGB(0, 0, 0)), true);
    stock_[NULL_BRUSH] = add(makeBrush(BS_NULL, 0), true);
    stock_[WHITE_PEN] = add(makePen(PS_SOLID, RGB(255, 255, 255)), true);
    stock_[BLACK_PEN] = add(makePen(PS_SOLID, RGB(0, 0, 0)), true);
    stock_[NULL_PEN] = add(makePen(PS_NULL, 0), true);
    LOGFONTW lf = defaultLogFont();
    stock_[SYSTEM_FONT] = add(makeFont(lf), true);
    stock_[DEFAULT_GUI_FONT] = add(makeFont(lf), true);
    auto bmp = std::make_unique<BitmapObject>();
    // One pixel at 1 bit with rows aligned to 2 bytes: the stride is (1 + 15) / 16 * 2 = 2 bytes.
    bmp->surface.reset(1, 1, 1, 2);
    stockBitmap_ = static_cast<HBITMAP>(add(std::move(bmp), true));
}

// `obj` must not be null. The handle is only a key in the shape of a pointer and must never be
// dereferenced.
void* ObjectTable::add(std::unique_ptr<GdiObject> obj, bool stock) {
    uintptr_t value = kHandleBase + nextId_++ * kHandleStep;
    void* handle = reinterpret_cast<void*>(value);
    obj->handle = handle;
    obj->stock = stock;
    if (stock) ++stockCount_;
    else ++liveByKind_[static_cast<size_t>(obj->kind)];
    // The move comes last because it empties `obj`, whose fields are used above.
    objects_.emplace(value, std::move(obj));
    return handle;
}

// A null handle becomes key 0, which lies below the handle range and finds nothing. The pointer
// returned holds until remove(), even when the map grows, because the map stores owners and not
// the objects themselves.
GdiObject* ObjectTable::find(const void* handle) const {
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    return it == objects_.end() ? nullptr : it->second.get();
}

bool ObjectTable::remove(const void* handle) {
    auto it = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects_.end() || it->second->stock) return false;
    // The kind is read before erase, which destroys the object.
    --liveByKind_[static_cast<size_t>(it->second->kind)];
    objects_.erase(it);
    return true;
}

size_t ObjectTable::liveCount() const { return objects_.size() - stockCount_; }

void* ObjectTable::stock(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(stock_))) return nullptr;
    return stock_[index];
}

HBITMAP ObjectTable::stockBitmap() { return stockBitmap_; }

// The kind check makes a live handle of another kind, such as a brush passed here, come back as
// null.
PenObject* findPen(const void* h) { return objects().findAs<PenObject>(h, ObjKind::Pen); }
BrushObject* findBrush(const void* h) { return objects().findAs<BrushObject>(h, ObjKind::Brush); }
FontObject* findFont(const void* h) { return objects().findAs<FontObject>(h, ObjKind::Font); }
BitmapObject* findBitmap(const void* h) { return objects().findAs<BitmapObject>(h, ObjKind::Bitmap); }
IconObject* findIcon(const void* h) { return objects().findAs<IconObject>(h, ObjKind::Icon); }

size_t liveObjectCount() { return objects().liveCount(); }

}  // namespace ce::gdi
