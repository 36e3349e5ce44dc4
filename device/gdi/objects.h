// The device's table of graphics objects: handles for pens, brushes, fonts, bitmaps, icons and DCs.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "gdi/surface.h"
#include "wingdi.h"

namespace ce::gdi {

enum class ObjKind { Pen, Brush, Font, Bitmap, Dc, Icon };
constexpr size_t kObjKindCount = 6;

struct GdiObject {
    explicit GdiObject(ObjKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const ObjKind kind;
    bool stock = false;       // never deleted
    void* handle = nullptr;   // the handle the table gave it
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(ObjKind::Pen) {}
    LOGPEN log{PS_SOLID, {0, 0}, 0};
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(ObjKind::Brush) {}
    LOGBRUSH log{BS_SOLID, 0, 0};
};

class FontInstance;

struct FontObject : GdiObject {
    FontObject() : GdiObject(ObjKind::Font) {}
    LOGFONTW log{};
    std::shared_ptr<FontInstance> realized;   // set on first use; shared by fonts of the same description
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(ObjKind::Bitmap) {}
    Surface surface;
    bool dib = false;               // a DIB section: colour table, caller-visible bits
    BITMAPINFOHEADER dibHeader{};   // as given to CreateDIBSection (for GetObjectW)
    HDC selectedInto = nullptr;     // the memory DC holding it (stock bitmaps are shared)
    // A device-dependent monochrome bitmap follows the text/background colour rules in blits.
    bool monoDdb() const { return !dib && surface.bitsPerPixel == 1; }
};

struct IconObject : GdiObject {
    IconObject() : GdiObject(ObjKind::Icon) {}
    Surface colour;   // 32 bits per pixel, the XOR image
    Surface mask;     // 1 bit per pixel, the AND mask: 1 keeps the screen
};

// Owns every live object; handles are never reused, so a stale handle finds nothing.
class ObjectTable {
public:
    static ObjectTable& instance();

    // Takes ownership and returns the new handle.
    void* add(std::unique_ptr<GdiObject> obj, bool stock = false);
    GdiObject* find(const void* handle) const;
    template <class T>
    T* findAs(const void* handle, ObjKind kind) const {
        GdiObject* o = find(handle);
        return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
    }
    // Removes and destroys a non-stock object; false when unknown or stock.
    bool remove(const void* handle);
    // Objects and DCs alive, stock objects excluded.
    size_t liveCount() const;
    // The same for one kind: a counter kept by add and remove, so asking costs nothing.
    size_t liveCount(ObjKind kind) const { return liveByKind_[static_cast<size_t>(kind)]; }

    // Stock objects by GetStockObject index; null for unknown indices.
    void* stock(int index);
    // The shared 1x1 monochrome bitmap every new memory DC holds.
    HBITMAP stockBitmap();

private:
    ObjectTable();
    std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> objects_;
    uintptr_t nextId_ = 1;
    size_t stockCount_ = 0;
    std::array<size_t, kObjKindCount> liveByKind_{};
    void* stock_[18] = {};
    HBITMAP stockBitmap_ = nullptr;
};

inline ObjectTable& objects() { return ObjectTable::instance(); }

PenObject* findPen(const void* h);
BrushObject* findBrush(const void* h);
FontObject* findFont(const void* h);
BitmapObject* findBitmap(const void* h);
IconObject* findIcon(const void* h);

}  // namespace ce::gdi
