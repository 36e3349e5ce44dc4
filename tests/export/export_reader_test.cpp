// The reader on files no program wrote: every header and record field out of its range, and every output
// made from what it let through (the sanitizers watch the reads).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "export/data_file.h"
#include "export/outputs.h"
#include "export/picture.h"
#include "ical_check.h"

namespace export_test {
namespace {

namespace fs = std::filesystem;
using namespace zorpa_export;

// Writes small data files with chosen damage, reads them back with readDataFile and checks which
// pages stay readable and what their fields hold. Each test calls read(), which builds an intact
// file in memory, lets the damage function change it, saves it and returns the parsed result. Two
// of the tests then pass that result to exportAll, which drives the Markdown, JSON and calendar
// outputs for three screen widths. The fixture gives each test its own temporary folder and
// removes it afterwards.
class Reader : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/zorpa-export-reader-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file of `slots` records, pages in slot order, every picture blank; `damage` changes it first.
    DataFile read(int slots, const std::function<void(std::vector<unsigned char>&)>& damage, ReadStatus expected) {
        std::vector<unsigned char> bytes(slotOffset(slots), 0);
        FileHeader h{};
        h.tag = kFileTag;
        // Positions count from 0, so three slots give lastPosition 2. At least one slot is needed:
        // with 0 the cast would wrap to 255.
        h.lastPosition = static_cast<BYTE>(slots - 1);
        h.slotCount = static_cast<BYTE>(slots);
        for (int i = 0; i < slots; ++i) h.pageOrder[i] = static_cast<BYTE>(i);
        std::memcpy(bytes.data(), &h, sizeof h);
        // A set bit is white, so filling with 0xFF makes the picture blank.
        for (int s = 0; s < slots; ++s) std::memset(bytes.data() + slotOffset(s) + offsetof(PageRecord, ink), 0xFF, kInkFieldSize);
        damage(bytes);
        const fs::path file = dir / "zorpa.dat";
        // The stream is a temporary that closes at the end of this statement, so all bytes are on
        // file before readDataFile opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        DataFile out;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(readDataFile(file, out, error), expected) << error;
        return out;
    }
    // Every output of `f`, for every model: none may read past what the reader kept.
    static void exportAll(const DataFile& f) {
        for (int width : {240, 480, 640}) {
            const Export e{f, width, modelForWidth(width), fs::path("/tmp/p")};
            EXPECT_FALSE(markdownOf(e, "/tmp").empty());
            EXPECT_FALSE(jsonOf(e).empty());
            parseEvents(icsOf(e, "20261214T000000Z"));
        }
    }
    static std::vector<int> unreadable(const DataFile& f) {
        std::vector<int> out;
        for (const Page& p : f.pages)
            if (!p.readable) out.push_back(p.number);
        return out;
    }
    fs::path dir;
};

BYTE& headerByte(std::vector<unsigned char>& b, size_t offset) { return b[offset]; }
// Takes the slot in the file, not the page number; in the intact file page 1 is slot 0.
BYTE& recordByte(std::vector<unsigned char>& b, int slot, size_t offset) { return b[slotOffset(slot) + offset]; }

// Damage to single pages must not fail the whole read, so each case expects ReadStatus::Ok. Page
// numbers are positions plus one. With lastPosition 5, positions 3 to 5 still hold the 0 of the
// cleared header and so repeat slot 0, which makes pages 4, 5 and 6 unreadable while page 1 keeps
// the slot.
TEST_F(Reader, PagesTheHeaderCannotVouchForAreNamedTheRestExported) {
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        std::vector<int> unreadable;
    } cases[] = {
        {"intact", [](auto&) {}, {}},
        {"a slot past the slot count", [](auto& b) { headerByte(b, offsetof(FileHeader, pageOrder) + 1) = 7; }, {2}},
        {"two positions, one slot", [](auto& b) { headerByte(b, offsetof(FileHeader, pageOrder) + 2) = 0; }, {3}},
        {"a deleted record in the order", [](auto& b) { recordByte(b, 1, 0) = PAGE_FREE; }, {2}},
        {"more pages than slots", [](auto& b) { headerByte(b, offsetof(FileHeader, lastPosition)) = 5; }, {4, 5, 6}},
        {"the largest page count", [](auto& b) {
             headerByte(b, offsetof(FileHeader, lastPosition)) = 255;
             for (int p = 3; p < 256; ++p) headerByte(b, offsetof(FileHeader, pageOrder) + p) = static_cast<BYTE>(p);
         }, [] { std::vector<int> v; for (int n = 4; n <= 256; ++n) v.push_back(n); return v; }()},
        {"the last record cut short", [](auto& b) { b.resize(b.size() - 1); }, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataFile f = read(3, c.damage, ReadStatus::Ok);
        EXPECT_EQ(unreadable(f), c.unreadable);
        exportAll(f);
    }
}

TEST_F(Reader, FieldsFilledToTheirEndStayInside) {
    const DataFile f = read(2, [](auto& b) {
        // Strings without terminators, alarm moments and date bytes at their extremes, a black picture.
        for (int slot = 0; slot < 2; ++slot) {
            for (size_t at = offsetof(PageRecord, soundPath); at < offsetof(PageRecord, ink); at += 2) {
                recordByte(b, slot, at) = 'A' + slot;
                // The low byte comes first, so slot 1 is filled with 0xD842, a high surrogate that
                // no low surrogate follows.
                recordByte(b, slot, at + 1) = slot ? 0xD8 : 0;   // slot 1: lone surrogates
            }
            // Sixteen bytes run past the 8-byte alarmTime into the fields behind it.
            std::memset(&recordByte(b, slot, offsetof(PageRecord, alarmTime)), 0xFF, 16);
            std::memset(&recordByte(b, slot, offsetof(PageRecord, ink)), 0, kInkFieldSize);
        }
        headerByte(b, offsetof(FileHeader, viewMode)) = 0xFF;
    }, ReadStatus::Ok);
    ASSERT_EQ(f.pages.size(), 2u);
    // The fill left no zero unit in these strings, so the terminator that ends each one was put
    // there by the reader.
    EXPECT_EQ(std::u16string(f.pages[0].record.title).size(), 31u) << "a title of 31 units reads back whole";
    EXPECT_EQ(std::u16string(f.pages[0].record.noteText).size(), 511u);
    EXPECT_EQ(std::u16string(f.pages[0].record.soundPath).size(), 259u);
    exportAll(f);
    for (int width : {240, 480, 640}) {
        const Picture p = pictureOf(f.pages[0].record, modelForWidth(width));
        EXPECT_EQ(p.gray.front(), 0);
        EXPECT_EQ(p.gray.back(), width == 240 ? 255 : 0) << "only the 240 model's bottom row is not on file";
    }
}

TEST_F(Reader, TheModelIsReadFromTheBytesPastThePictures) {
    struct Case {
        int model;
        int pictureBytes;
    } cases[] = {{240, kInkFieldSize}, {480, 4424}, {640, 6004}};
    // For 240 the cleared length is 0 and the whole field stays 0xFF. The other two models are
    // recognised by where the zero bytes at the end of the field begin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const DataFile f = read(2, [&](auto& b) {
            for (int slot = 0; slot < 2; ++slot)
                std::memset(&recordByte(b, slot, offsetof(PageRecord, ink) + c.pictureBytes), 0, kInkFieldSize - c.pictureBytes);
        }, ReadStatus::Ok);
        EXPECT_EQ(guessScreenWidth(f), c.model);
    }
}

}  // namespace
}  // namespace export_test
