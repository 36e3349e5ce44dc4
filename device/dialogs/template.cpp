#include "dialogs/template.h"

namespace ce::dialogs {
namespace {

// Sequential little-endian reader over a bounded byte range; every read checks the bounds.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool word(WORD& out) {
        if (size_ - pos_ < 2) return false;
        out = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool dword(DWORD& out) {
        WORD lo = 0, hi = 0;
        if (!word(lo) || !word(hi)) return false;
        out = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
        return true;
    }
    bool shortValue(short& out) {
        WORD w = 0;
        if (!word(w)) return false;
        out = static_cast<short>(w);
        return true;
    }
    // A NUL-terminated UTF-16 string; `first` is its already-read first unit.
    bool restOfString(WORD first, std::u16string& out) {
        out.clear();
        WORD c = first;
        while (c != 0) {
            out.push_back(static_cast<char16_t>(c));
            if (!word(c)) return false;
        }
        return true;
    }
    bool string(std::u16string& out) {
        WORD first = 0;
        return word(first) && restOfString(first, out);
    }
    bool nameOrOrdinal(NameOrOrdinal& out) {
        WORD first = 0;
        if (!word(first)) return false;
        out = {};
        if (first == 0x0000) return true;
        out.present = true;
        if (first == 0xFFFF) {
            out.isOrdinal = true;
            return word(out.ordinal);
        }
        return restOfString(first, out.text);
    }
    // Items start on DWORD boundaries counted from the start of the template.
    bool alignDword() {
        size_t aligned = (pos_ + 3) & ~static_cast<size_t>(3);
        if (aligned > size_) return false;
        pos_ = aligned;
        return true;
    }
    bool bytes(size_t count, std::vector<uint8_t>& out) {
        if (size_ - pos_ < count) return false;
        out.assign(data_ + pos_, data_ + pos_ + count);
        pos_ += count;
        return true;
    }
    size_t remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The smallest item: header, class ordinal, empty text, creation data count.
constexpr size_t kMinItemBytes = sizeof(DLGITEMTEMPLATE) + 4 + 2 + 2;

bool parseItem(Reader& r, ItemTemplate& item) {
    if (!r.alignDword()) return false;
    if (!r.dword(item.style) || !r.dword(item.exStyle) || !r.shortValue(item.x) || !r.shortValue(item.y) ||
        !r.shortValue(item.cx) || !r.shortValue(item.cy) || !r.word(item.id))
        return false;
    NameOrOrdinal cls;
    if (!r.nameOrOrdinal(cls) || !cls.present) return false;
    if (cls.isOrdinal) {
        const char16_t* name = predefinedClassName(cls.ordinal);
        if (!name) return false;
        item.className = name;
    } else {
        item.className = cls.text;
    }
    if (!r.nameOrOrdinal(item.text)) return false;
    WORD extra = 0;
    if (!r.word(extra)) return false;
    // The count covers the bytes that follow it.
    return r.bytes(extra, item.creationData);
}

}  // namespace

const char16_t* predefinedClassName(WORD ordinal) {
    switch (ordinal) {
        case 0x0080: return u"BUTTON";
        case 0x0081: return u"EDIT";
        case 0x0082: return u"STATIC";
        case 0x0083: return u"LISTBOX";
        case 0x0084: return u"SCROLLBAR";
        case 0x0085: return u"COMBOBOX";
        default: return nullptr;
    }
}

std::optional<DialogTemplate> parseDialogTemplate(const uint8_t* data, size_t size) {
    if (!data) return std::nullopt;
    Reader r(data, size);
    DialogTemplate t;
    WORD count = 0;
    if (!r.dword(t.style)) return std::nullopt;
    // The extended form starts with version 1 and signature 0xFFFF; this device takes the classic form only.
    if ((t.style & 0xFFFF) == 1 && (t.style >> 16) == 0xFFFF) return std::nullopt;
    if (!r.dword(t.exStyle) || !r.word(count) || !r.shortValue(t.x) || !r.shortValue(t.y) ||
        !r.shortValue(t.cx) || !r.shortValue(t.cy))
        return std::nullopt;
    if (t.cx < 0 || t.cy < 0) return std::nullopt;
    if (!r.nameOrOrdinal(t.menu) || !r.nameOrOrdinal(t.className) || !r.string(t.title)) return std::nullopt;
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        if (!r.word(t.pointSize) || !r.string(t.faceName)) return std::nullopt;
    }
    // A count the remaining bytes cannot hold is malformed; checking first keeps a hostile count cheap.
    if (count > r.remaining() / kMinItemBytes + 1) return std::nullopt;
    t.items.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        ItemTemplate item;
        if (!parseItem(r, item)) return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

}  // namespace ce::dialogs
