// Writes every dialog template of a resource table (the program's, linked in) to OUTDIR, one file each,
// as seeds for dialog_fuzzer. Usage: dump_dialog_seeds OUTDIR
#include <cstdio>
#include <filesystem>
#include <string>

#include <vector>

#include "fuzz_device.h"
#include "resources/resources.h"
#include "windows.h"

namespace {

// A classic template written field by field, for the controls and forms the program's own dialogs lack.
class TemplateWriter {
public:
    // Writes the header: style, extended style, item count, rectangle, menu, class and title, in
    // the order a classic dialog template has them. The position is fixed at 4, 6.
    TemplateWriter(DWORD style, short cx, short cy, const char16_t* title) {
        dword(style);
        dword(0);
        // The number of items is not known yet; the offset, 8 here, is kept so that item can fill
        // it in.
        countAt_ = bytes_.size();
        word(0);
        word(4), word(6), word(static_cast<WORD>(cx)), word(static_cast<WORD>(cy));
        word(0);   // no menu
        word(0);   // the dialog class
        text(title);
        // Point size and face name may be present only when DS_SETFONT is set; a reader goes by
        // that bit to know where the items begin.
        if (style & DS_SETFONT) {
            word(8);
            text(u"MS Sans Serif");
        }
    }
    // `cls` is an ordinal (0x80...) or, when `name` is given, a class name.
    void item(DWORD style, WORD id, short x, short y, short cx, short cy, WORD ordinal, const char16_t* name,
              const char16_t* label, std::vector<uint8_t> creation = {}) {
        while (bytes_.size() % 4) bytes_.push_back(0);
        // The padding above puts each item on a 4-byte boundary, counted from the start of the
        // template. It goes before an item and not after it, so the last one has none behind it.
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        word(static_cast<WORD>(x)), word(static_cast<WORD>(y)), word(static_cast<WORD>(cx)), word(static_cast<WORD>(cy));
        word(id);
        // The class is either zero-terminated text or 0xFFFF followed by the ordinal; ordinal is
        // ignored when name is given.
        if (name) {
            text(name);
        } else {
            word(0xFFFF);
            word(ordinal);
        }
        text(label);
        word(static_cast<WORD>(creation.size()));
        bytes_.insert(bytes_.end(), creation.begin(), creation.end());
        ++count_;
        // Patched after each item, low byte first, so bytes() is a complete template at any point
        // between calls.
        bytes_[countAt_] = static_cast<uint8_t>(count_);
        bytes_[countAt_ + 1] = static_cast<uint8_t>(count_ >> 8);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    // Low byte first: 0x1234 is stored as 34 12. dword and text are built on this, so they follow
    // the same order.
    void word(WORD w) {
        bytes_.push_back(static_cast<uint8_t>(w));
        bytes_.push_back(static_cast<uint8_t>(w >> 8));
    }
    void dword(DWORD d) {
        word(static_cast<WORD>(d));
        word(static_cast<WORD>(d >> 16));
    }
    void text(const char16_t* s) {
        for (; *s; ++s) word(*s);
        word(0);
    }
    size_t countAt_ = 0;
    int count_ = 0;
    std::vector<uint8_t> bytes_;
};

// The file names start with "extra-", so they cannot collide with the "dialog-" and "named-" files
// that main writes to the same directory.
void writeExtraSeeds(const std::filesystem::path& dir) {
    TemplateWriter all(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 150, 120, u"Every control");
    all.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 1, 4, 100, 40, 12, 0x80, nullptr, u"OK");
    all.item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 4, 4, 60, 10, 0x80, nullptr, u"Check");
    all.item(BS_AUTORADIOBUTTON | WS_GROUP, 11, 70, 4, 60, 10, 0x80, nullptr, u"Radio");
    all.item(ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER, 12, 4, 16, 60, 24, 0x81, nullptr, u"line one\r\nline two");
    all.item(SS_LEFT, -1, 70, 16, 60, 8, 0x82, nullptr, u"Static");
    all.item(LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 13, 4, 44, 60, 30, 0x83, nullptr, u"");
    all.item(0, 14, 70, 44, 10, 30, 0x84, nullptr, u"");
    all.item(CBS_DROPDOWNLIST | WS_VSCROLL, 15, 70, 28, 60, 50, 0x85, nullptr, u"");
    all.item(0, 16, 4, 80, 100, 14, 0, u"msctls_trackbar32", u"", {2, 0, 0x34, 0x12});
    fuzz::writeHostFile(dir / "extra-every-control", all.bytes().data(), all.bytes().size());

    TemplateWriter calendar(WS_POPUP | WS_CAPTION | DS_SETFONT, 140, 110, u"Calendar");
    calendar.item(0, 20, 2, 2, 130, 90, 0, u"SysMonthCal32", u"");
    calendar.item(BS_PUSHBUTTON, 2, 2, 94, 40, 12, 0x80, nullptr, u"Cancel");
    fuzz::writeHostFile(dir / "extra-calendar", calendar.bytes().data(), calendar.bytes().size());

    TemplateWriter child(WS_CHILD | WS_VISIBLE, 80, 40, u"");   // no font: system font, a child of its owner
    child.item(SS_CENTER, -1, 0, 0, 80, 10, 0x82, nullptr, u"child dialog");
    child.item(ES_AUTOHSCROLL | WS_BORDER, 30, 0, 12, 80, 12, 0x81, nullptr, u"text");
    fuzz::writeHostFile(dir / "extra-child", child.bytes().data(), child.bytes().size());
}

}  // namespace

// Returns 2 on wrong usage and 1 when the table holds no dialog, though the extra seeds are
// written even then.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_dialog_seeds OUTDIR\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    ce::res::Table table = ceProgramResources();
    int written = 0;
    for (size_t i = 0; i < table.count; ++i) {
        const ce::res::Entry& e = table.entries[i];
        if (e.typeName || e.typeId != 5) continue;   // RT_DIALOG
        // A named entry is told apart by its place in the table, not by its name.
        std::string name = e.name ? "named-" + std::to_string(i) : "dialog-" + std::to_string(e.id);
        fuzz::writeHostFile(std::filesystem::path(argv[1]) / name, e.data, e.size);
        ++written;
    }
    writeExtraSeeds(argv[1]);
    // The 3 stands for the files of writeExtraSeeds and has to change with them.
    std::printf("%d dialog templates and 3 more\n", written);
    return written > 0 ? 0 : 1;
}
