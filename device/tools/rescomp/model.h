// What a resource script describes, and what rescomp turns it into.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rescomp {

// A script or art file error, reported as "file:line: message".
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A resource type or name: an ordinal (MAKEINTRESOURCE) or a string.
struct ResName {
    bool isOrdinal = true;
    uint16_t ordinal = 0;
    std::u16string text;

    static ResName number(uint16_t n) { return ResName{true, n, {}}; }
    static ResName string(std::u16string s) { return ResName{false, 0, std::move(s)}; }
};

// The documented type ordinals a script can produce.
enum : uint16_t {
    kRtBitmap = 2,
    kRtIcon = 3,
    kRtDialog = 5,
    kRtRcdata = 10,
    kRtGroupIcon = 14,
};

// One compiled resource: what the program's table will hold.
struct Resource {
    ResName type;
    ResName name;
    std::vector<uint8_t> data;
};

// A class or text field of a dialog template: none, an ordinal (0xFFFF, n) or a string.
struct SzOrOrdinal {
    enum class Kind { None, Ordinal, String } kind = Kind::None;
    uint16_t ordinal = 0;
    std::u16string text;
};

struct DialogItem {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    SzOrOrdinal windowClass;
    SzOrOrdinal text;
    std::vector<uint8_t> creationData;
};

struct Dialog {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    SzOrOrdinal menu;
    SzOrOrdinal windowClass;
    std::u16string caption;
    bool hasFont = false;   // DS_SETFONT is set whenever a font is given
    uint16_t pointSize = 0;
    std::u16string fontFace;
    std::vector<DialogItem> items;
};

// A picture read from a pixel-art file: one palette index per pixel, rows top-down.
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;
    std::vector<uint8_t> pixels;        // width * height palette indices
    int transparentIndex = -1;          // palette index that is see-through, or -1
};

}  // namespace rescomp
