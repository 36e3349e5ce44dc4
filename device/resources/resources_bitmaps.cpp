// LoadBitmapW and LoadImageW: the program's bitmaps as device-dependent bitmaps of the screen's format.
#include "resources/resources.h"
#include "windows.h"

namespace ce::res {

// A 32-bit DDB holding `p` (rows top-down, 0x00RRGGBB), or null.
HBITMAP bitmapFromPicture(const Picture& p) {
    return CreateBitmap(p.width, p.height, 1, 32, p.pixels.data());
}

std::optional<Picture> loadBitmapPicture(HINSTANCE instance, LPCWSTR name) {
    if (!isProgramModule(instance) || !instance) {
        // A null instance asks for the system's predefined bitmaps; the device has none.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return std::nullopt;
    }
    const Entry* e = find(name, RT_BITMAP);
    if (!e) return std::nullopt;
    auto p = decodeBitmap(e->data, e->size);
    if (!p) SetLastError(ERROR_INVALID_DATA);
    return p;
}

}  // namespace ce::res

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    auto p = ce::res::loadBitmapPicture(instance, name);
    return p ? ce::res::bitmapFromPicture(*p) : nullptr;
}
