// LoadIconW and LoadImageW: icons and bitmaps of the program at the size asked for.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gdi/icon.h"
#include "gdi/objects.h"
#include "resources/resources.h"
#include "windows.h"

namespace ce::res {

// The size of SM_CXICON and SM_CYICON on the device.
constexpr int kIconSize = 32;

HICON loadIcon(HINSTANCE instance, LPCWSTR name, int cx, int cy) {
    if (!instance || !isProgramModule(instance)) {
        // A null instance asks for the system's predefined icons; the device has none.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const Entry* group = find(name, RT_GROUP_ICON);
    if (!group) return nullptr;
    uint16_t id = bestIconImage(group->data, group->size, cx, cy);
    const Entry* image = id ? find(MAKEINTRESOURCEW(id), RT_ICON) : nullptr;
    auto p = image ? decodeIconImage(image->data, image->size) : std::nullopt;
    if (!p || cx < 1 || cy < 1 || cx > 256 || cy > 256) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    Picture s = scaled(*p, cx, cy);
    // The AND mask in its documented form: 1 bit per pixel, rows padded to 32 bits, set = see-through.
    size_t stride = (static_cast<size_t>(cx) + 31) / 32 * 4;
    std::vector<uint8_t> mask(stride * static_cast<size_t>(cy), 0);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            size_t i = static_cast<size_t>(y) * cx + x;
            if (s.mask[i]) {
                mask[stride * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                s.pixels[i] = 0;
            }
        }
    return gdi::createIcon(cx, cy, s.pixels.data(), mask.data());
}

// A shared icon is loaded once per resource and size and lives as long as the process: every later load
// returns the same handle, so a program that loads one each time it shows a dialog does not pile them up.
HICON loadSharedIcon(HINSTANCE instance, LPCWSTR name, int cx, int cy) {
    using Key = std::tuple<HINSTANCE, uintptr_t, std::u16string, int, int>;
    static std::map<Key, HICON> shared;
    const bool ordinal = IS_INTRESOURCE(name);
    Key key{instance, ordinal ? reinterpret_cast<uintptr_t>(name) : 0, ordinal || !name ? u"" : std::u16string(name),
            cx, cy};
    auto it = shared.find(key);
    // Still there unless the program destroyed it against the rules; then it is loaded again.
    if (it != shared.end() && gdi::findIcon(it->second)) return it->second;
    HICON icon = loadIcon(instance, name, cx, cy);
    if (icon) shared[key] = icon;
    else if (it != shared.end()) shared.erase(it);
    return icon;
}

}  // namespace ce::res

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // Always the large size, as documented: the small one is LoadImageW's. Icons from LoadIconW are shared.
    return ce::res::loadSharedIcon(instance, name, ce::res::kIconSize, ce::res::kIconSize);
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (type == IMAGE_BITMAP) {
        auto p = ce::res::loadBitmapPicture(instance, name);
        if (!p) return nullptr;
        // A zero dimension keeps the bitmap's own; others stretch it.
        int w = width ? width : p->width, h = height ? height : p->height;
        return ce::res::bitmapFromPicture(ce::res::scaled(*p, w, h));
    }
    if (type == IMAGE_ICON) {
        // Zero means the system size with LR_DEFAULTSIZE, else the size of the image chosen for it.
        int w = width ? width : ce::res::kIconSize, h = height ? height : ce::res::kIconSize;
        if ((!width || !height) && !(flags & LR_DEFAULTSIZE)) {
            const ce::res::Entry* group = ce::res::isProgramModule(instance) && instance
                                              ? ce::res::find(name, RT_GROUP_ICON)
                                              : nullptr;
            uint16_t id = group ? ce::res::bestIconImage(group->data, group->size, w, h) : 0;
            const ce::res::Entry* image = id ? ce::res::find(MAKEINTRESOURCEW(id), RT_ICON) : nullptr;
            auto p = image ? ce::res::decodeIconImage(image->data, image->size) : std::nullopt;
            if (p) {
                if (!width) w = p->width;
                if (!height) h = p->height;
            }
        }
        return flags & LR_SHARED ? ce::res::loadSharedIcon(instance, name, w, h) : ce::res::loadIcon(instance, name, w, h);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}
