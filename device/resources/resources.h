// Resources built into the program: the constant table rescomp generates, and the decoders the
// loaders (FindResourceW, LoadBitmapW, LoadImageW, LoadIconW) share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "wintypes.h"

namespace ce::res {

// One resource. A null typeName / name means the ordinal typeId / id is used.
struct Entry {
    const char16_t* typeName;
    uint16_t typeId;
    const char16_t* name;
    uint16_t id;
    const uint8_t* data;
    uint32_t size;
};

struct Table {
    const Entry* entries;
    size_t count;
};

// The HINSTANCE of the running program: fixed and non-null, the one GetModuleHandleW(nullptr)
// returns and the process entry passes to WinMain.
HINSTANCE programInstance();

// True for null and the program's own instance: the modules whose resources are the program's.
bool isProgramModule(HMODULE module);

// Finds a resource in the program's table; type and name are MAKEINTRESOURCE ordinals or strings
// (compared without regard to case). Null when absent.
const Entry* find(LPCWSTR name, LPCWSTR type);

// The bytes from `p` to the end of the resource whose data holds `p`, or 0 when `p` is not inside
// a resource: lets a parser of resource data (dialog templates) stay inside it.
size_t dataSizeAt(const void* p);

// The table entry behind an HRSRC, or null when the handle is not one of the table's.
const Entry* entryOf(HRSRC handle);

// A picture decoded from a DIB: 0x00RRGGBB pixels, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;   // icons: 1 where see-through, one byte per pixel; empty for bitmaps
};

// Decodes an RT_BITMAP resource (BITMAPINFOHEADER, BI_RGB, 1, 4, 8, 24 or 32 bits per pixel,
// bottom-up or top-down). Malformed or truncated data gives nullopt.
std::optional<Picture> decodeBitmap(const uint8_t* data, size_t size);

// Decodes an RT_ICON image (colour part and AND mask, header height twice the picture's).
std::optional<Picture> decodeIconImage(const uint8_t* data, size_t size);

// The RT_ICON id of the image of a group that best fits cx x cy, or 0 when the group is malformed.
uint16_t bestIconImage(const uint8_t* group, size_t size, int cx, int cy);

// `p` resized to width x height (nearest pixel), as LoadImageW stretches a picture of another size.
Picture scaled(const Picture& p, int width, int height);

// The picture of the program's bitmap `name`, or nullopt with the last error set.
std::optional<Picture> loadBitmapPicture(HINSTANCE instance, LPCWSTR name);

// A DDB of the screen's format (32 bits per pixel) holding `p`, or null.
HBITMAP bitmapFromPicture(const Picture& p);

// An icon of the program's icon group `name`, from the image that best fits cx x cy, stretched to
// that size when it has another; null with the last error set.
HICON loadIcon(HINSTANCE instance, LPCWSTR name, int cx, int cy);

}  // namespace ce::res

// Defined by the table rescomp generates for a program; the device's weak default is empty.
ce::res::Table ceProgramResources();
