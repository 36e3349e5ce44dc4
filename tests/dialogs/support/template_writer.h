// Writes dialog templates in their binary resource form, for tests that build dialogs in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

// Collects a dialog's header fields and its items, then lays them out as the little-endian bytes
// of a classic dialog template. Callers construct the writer, pass items to add(), often made by
// the button, edit and label helpers, and call bytes() last. bytes() builds a new vector on each
// call and changes no state, so more items can be added afterwards. Item fields go out as given,
// without validation.
class TemplateWriter {
public:
    struct Item {
        DWORD style = WS_VISIBLE;
        short x = 0, y = 0, cx = 10, cy = 10;
        WORD id = 0;
        WORD classOrdinal = 0x0080;      // used when className is empty
        std::u16string className;
        std::u16string text;
        WORD textOrdinal = 0;            // used when nonzero
        std::vector<uint8_t> creationData;
        DWORD exStyle = 0;
    };

    // A dialog whose font is 8-point "MS Sans Serif" unless `face` is empty.
    TemplateWriter(DWORD style, short x, short y, short cx, short cy, std::u16string title,
                   std::u16string face = u"MS Sans Serif", WORD points = 8)
        : style_(face.empty() ? style & ~static_cast<DWORD>(DS_SETFONT) : style | DS_SETFONT),
          x_(x), y_(y), cx_(cx), cy_(cy), title_(std::move(title)), face_(std::move(face)), points_(points) {}

    TemplateWriter& add(const Item& item) {
        items_.push_back(item);
        return *this;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b;
        dword(b, style_);
        dword(b, 0);
        // The count field has 16 bits, so 65536 items would be written as 0.
        word(b, static_cast<WORD>(items_.size()));
        word(b, static_cast<WORD>(x_));
        word(b, static_cast<WORD>(y_));
        word(b, static_cast<WORD>(cx_));
        word(b, static_cast<WORD>(cy_));
        word(b, 0);   // no menu
        word(b, 0);   // the dialog class
        string(b, title_);
        // The reader of a template expects the font fields only if DS_SETFONT is set, so this
        // tests the style bit being written, not the face name.
        if (style_ & DS_SETFONT) {
            word(b, points_);
            string(b, face_);
        }
        // Items start on a 4-byte boundary counted from the start of the template. Padding goes
        // before an item, never after the last, so the result ends with real item data.
        for (const Item& it : items_) {
            while (b.size() % 4) b.push_back(0);
            dword(b, it.style);
            dword(b, it.exStyle);
            word(b, static_cast<WORD>(it.x));
            word(b, static_cast<WORD>(it.y));
            word(b, static_cast<WORD>(it.cx));
            word(b, static_cast<WORD>(it.cy));
            word(b, it.id);
            // 0xFFFF announces an ordinal where a string would otherwise begin: class 0x0080
            // becomes FF FF 80 00.
            if (it.className.empty()) {
                word(b, 0xFFFF);
                word(b, it.classOrdinal);
            } else {
                string(b, it.className);
            }
            if (it.textOrdinal) {
                word(b, 0xFFFF);
                word(b, it.textOrdinal);
            } else {
                string(b, it.text);
            }
            word(b, static_cast<WORD>(it.creationData.size()));
            b.insert(b.end(), it.creationData.begin(), it.creationData.end());
        }
        return b;
    }

private:
    static void word(std::vector<uint8_t>& b, WORD w) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    // Low word first, so 0x12345678 is stored as 78 56 34 12.
    static void dword(std::vector<uint8_t>& b, DWORD d) {
        word(b, static_cast<WORD>(d));
        word(b, static_cast<WORD>(d >> 16));
    }
    static void string(std::vector<uint8_t>& b, const std::u16string& s) {
        for (char16_t c : s) word(b, c);
        word(b, 0);
    }

    // Must stay declared before face_: members initialise in declaration order, and the
    // constructor tests its face argument for style_ before face_ moves from it.
    DWORD style_;
    short x_, y_, cx_, cy_;
    std::u16string title_;
    std::u16string face_;
    WORD points_;
    std::vector<Item> items_;
};

// Controls by their template class ordinals.
inline TemplateWriter::Item button(WORD id, std::u16string text, DWORD style, short x, short y, short cx, short cy) {
    TemplateWriter::Item i;
    i.style = WS_VISIBLE | style;
    i.id = id;
    i.text = std::move(text);
    i.classOrdinal = 0x0080;
    i.x = x, i.y = y, i.cx = cx, i.cy = cy;
    return i;
}
inline TemplateWriter::Item edit(WORD id, DWORD style, short x, short y, short cx, short cy) {
    TemplateWriter::Item i;
    i.style = WS_VISIBLE | WS_BORDER | style;
    i.id = id;
    i.classOrdinal = 0x0081;
    i.x = x, i.y = y, i.cx = cx, i.cy = cy;
    return i;
}
inline TemplateWriter::Item label(WORD id, std::u16string text, short x, short y, short cx, short cy) {
    TemplateWriter::Item i;
    i.style = WS_VISIBLE | SS_LEFT;
    i.id = id;
    i.text = std::move(text);
    i.classOrdinal = 0x0082;
    i.x = x, i.y = y, i.cx = cx, i.cy = cy;
    return i;
}
