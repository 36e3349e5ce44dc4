/*
 * Turns a Dialog into the bytes of a dialog template in one forward pass. Writer only ever
 * appends, so the order of the calls in compileDialog is the layout itself: a field moved or left
 * out shifts everything behind it. The length written so far also serves as the offset for
 * aligning items. Counts and sizes too large for their 16-bit fields throw Error instead of being
 * cut short.
 */
#include "dialog.h"

namespace rescomp {
namespace {

class Writer {
public:
    // Low byte first: 0x1234 is stored as 34 12. All wider values and text are built on this.
    void word(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void dword(uint32_t v) {
        word(static_cast<uint16_t>(v));
        word(static_cast<uint16_t>(v >> 16));
    }
    void string(const std::u16string& s) {
        for (char16_t c : s) word(c);
        word(0);
    }
    // The first word tells a reader which kind follows: 0 for none, 0xFFFF for an ordinal,
    // anything else the start of text. An empty string therefore comes out the same as none.
    void field(const SzOrOrdinal& f) {
        switch (f.kind) {
        case SzOrOrdinal::Kind::None: word(0); break;
        case SzOrOrdinal::Kind::Ordinal: word(0xFFFF); word(f.ordinal); break;
        case SzOrOrdinal::Kind::String: string(f.text); break;
        }
    }
    void alignTo(size_t n) {
        while (out_.size() % n) out_.push_back(0);
    }
    void bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

constexpr uint32_t kDsSetFont = 0x40;

}  // namespace

std::vector<uint8_t> compileDialog(const Dialog& d) {
    if (d.items.size() > 0xFFFF) throw Error("dialog has too many controls");
    Writer w;
    uint32_t style = d.style;
    if (d.hasFont) style |= kDsSetFont;
    w.dword(style);
    w.dword(d.exStyle);
    w.word(static_cast<uint16_t>(d.items.size()));
    w.word(static_cast<uint16_t>(d.x));
    w.word(static_cast<uint16_t>(d.y));
    w.word(static_cast<uint16_t>(d.cx));
    w.word(static_cast<uint16_t>(d.cy));
    w.field(d.menu);
    w.field(d.windowClass);
    w.string(d.caption);
    // Tests the style as written, not hasFont: a script may set the bit itself, and a reader then
    // expects the size and face to be there.
    if (style & kDsSetFont) {
        w.word(d.pointSize);
        w.string(d.fontFace);
    }
    for (const DialogItem& item : d.items) {
        // Needed for every item, as strings and creation data can end at any offset: after 22
        // bytes, two zeros bring the next item to 24.
        w.alignTo(4);
        w.dword(item.style);
        w.dword(item.exStyle);
        w.word(static_cast<uint16_t>(item.x));
        w.word(static_cast<uint16_t>(item.y));
        w.word(static_cast<uint16_t>(item.cx));
        w.word(static_cast<uint16_t>(item.cy));
        w.word(item.id);
        w.field(item.windowClass.kind == SzOrOrdinal::Kind::None ? SzOrOrdinal{SzOrOrdinal::Kind::Ordinal, 0x82, {}}
                                                                  : item.windowClass);
        w.field(item.text);
        // The size word holds the length plus 2, so 0xFFFD is the largest length that still fits,
        // giving 0xFFFF.
        if (item.creationData.size() > 0xFFFD) throw Error("creation data too long");
        // The size word of a DLGITEMTEMPLATE's creation data counts itself.
        if (item.creationData.empty()) {
            w.word(0);
        } else {
            w.word(static_cast<uint16_t>(item.creationData.size() + 2));
            w.bytes(item.creationData);
        }
    }
    return w.take();
}

}  // namespace rescomp
