/*
 * Decodes a little-endian dialog template into a ReadDialog. A cursor walks the bytes in file
 * order, since each field begins where the one before ended. A read past the end clears its sticky
 * flag and yields zeros, so readDialog can read on and test for failure once, at the end.
 */
#include "template_reader.h"

namespace {

struct Cursor {
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    bool ok = true;

    uint16_t word() {
        if (at + 2 > size) {
            ok = false;
            return 0;
        }
        uint16_t v = static_cast<uint16_t>(p[at] | p[at + 1] << 8);
        at += 2;
        return v;
    }
    uint32_t dword() {
        uint32_t lo = word();
        return lo | static_cast<uint32_t>(word()) << 16;
    }
    std::u16string string() {
        std::u16string s;
        while (ok) {
            char16_t c = word();
            if (!c) break;
            s += c;
        }
        return s;
    }
    ReadField field() {
        ReadField f;
        // A leading 0xFFFF means the next word is a number; otherwise the word belongs to a
        // string, and a lone zero gives an empty one.
        if (at + 2 <= size && p[at] == 0xFF && p[at + 1] == 0xFF) {
            word();
            f.ordinal = true;
            f.id = word();
        } else {
            f.text = string();
        }
        return f;
    }
};

}  // namespace

std::optional<ReadDialog> readDialog(const uint8_t* data, size_t size) {
    Cursor c{data, size};
    ReadDialog d;
    d.style = c.dword();
    d.exStyle = c.dword();
    uint16_t count = c.word();
    d.x = static_cast<int16_t>(c.word());
    d.y = static_cast<int16_t>(c.word());
    d.cx = static_cast<int16_t>(c.word());
    d.cy = static_cast<int16_t>(c.word());
    d.menu = c.field();
    d.cls = c.field();
    d.caption = c.string();
    if (d.style & 0x40) {
        d.pointSize = c.word();
        d.face = c.string();
    }
    for (uint16_t i = 0; i < count && c.ok; ++i) {
        // Items start on 4-byte boundaries counted from the template's start: 29 becomes 32, 32
        // stays.
        c.at = (c.at + 3) & ~size_t{3};
        ReadItem it;
        it.offset = c.at;
        it.style = c.dword();
        it.exStyle = c.dword();
        it.x = static_cast<int16_t>(c.word());
        it.y = static_cast<int16_t>(c.word());
        it.cx = static_cast<int16_t>(c.word());
        it.cy = static_cast<int16_t>(c.word());
        it.id = c.word();
        it.cls = c.field();
        it.text = c.field();
        uint16_t extra = c.word();
        // The length counts its own word, already read: 6 skips 4 more bytes.
        if (extra) c.at += extra - 2;
        d.items.push_back(it);
    }
    // Skipping extra bytes can pass the end without any read failing.
    if (!c.ok || c.at > size) return std::nullopt;
    d.end = c.at;
    return d;
}
