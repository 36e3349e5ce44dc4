// Data files holding anything: the store opens them and works on them without reading or writing
// outside its records and fields (run under the sanitizers).
#include "store_session.h"

using zorpa_test::StoreSession;

namespace {

// One kind of damage to a data file. The lambdas below capture nothing, so each converts to the
// plain function pointer; apply edits the bytes in place and keeps the file's size.
struct Damage {
    const char* name;
    void (*apply)(std::vector<unsigned char>& file);
};

// Writes little-endian UTF-16 units without a terminator. The high byte is set to 0, so c must be
// below 256, and the caller must make sure that at + 2 * units stays within the file.
void fillUnits(std::vector<unsigned char>& f, size_t at, size_t units, char16_t c) {
    for (size_t i = 0; i < units; ++i) {
        f[at + 2 * i] = static_cast<unsigned char>(c);
        f[at + 2 * i + 1] = 0;
    }
}

// The offsets follow the file's layout: a tag of two bytes, lastPosition at 2, slotCount at 3,
// currentPosition at 4, viewMode at 5, pageOrder from 6, defaultSoundPath from 262, and the first
// record at 786. A change to the header or record layout must be carried over here, or the damage
// lands in another field.
const Damage damages[] = {
    {"lastPosition 255", [](auto& f) { f[2] = 255; }},
    {"lastPosition beyond slotCount", [](auto& f) { f[2] = 40; }},
    {"slotCount 0", [](auto& f) { f[3] = 0; }},
    {"slotCount 255 with three records", [](auto& f) { f[3] = 255; }},
    {"currentPosition beyond lastPosition", [](auto& f) { f[4] = 200; }},
    {"currentPosition 255 with lastPosition 255", [](auto& f) { f[2] = 255; f[4] = 255; }},
    {"pageOrder entry past the slots", [](auto& f) { f[6 + 1] = 250; }},
    {"pageOrder naming one slot twice", [](auto& f) { f[6 + 2] = f[6 + 0]; }},
    {"viewMode 9", [](auto& f) { f[5] = 9; }},
    {"defaultSoundPath without terminator", [](auto& f) { fillUnits(f, 262, 260, u's'); }},
    {"soundPath without terminator", [](auto& f) { fillUnits(f, 786 + 20, 260, u'p'); }},
    {"title and text without terminators and guards",
     [](auto& f) {
         // The title's 32 units take bytes 542 to 605 of the record and the note text starts at
         // 606, so with both filled a read that looks for a terminator would run through the title
         // into the text and beyond.
         fillUnits(f, 786 + 542, 32, u't');
         fillUnits(f, 786 + 606, 512, u'n');
     }},
    {"every byte 0xFF after the tag", [](auto& f) { std::fill(f.begin() + 2, f.end(), 0xFF); }},
};

TEST_F(StoreSession, DamagedFilesOpenAndEveryOperationStaysInBounds) {
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // The fixture is set up once per test, so each row rebuilds it by hand to start from an
        // undamaged store. The last TearDown is left to the framework.
        TearDown();
        SetUp();
        openWithModel(240);
        makePages({u"A", u"B", u"C"});
        CloseHandle(dataFile);
        // Cleared so that the check after openStore proves a new open and does not pass on the old
        // handle.
        dataFile = INVALID_HANDLE_VALUE;
        auto bytes = fileBytes();
        d.apply(bytes);
        writeFileBytes(bytes);

        zorpa_test::BoxAnswerer answerer;   // a refused new page or save says so in a box
        openStore();
        ASSERT_NE(dataFile, INVALID_HANDLE_VALUE);
        EXPECT_LE(header.currentPosition, header.lastPosition);
        EXPECT_EQ(header.defaultSoundPath[259], 0);
        // The counter is an int because lastPosition may be as high as 255, a value a BYTE counter
        // could never pass.
        for (int p = 0; p <= header.lastPosition; ++p) {
            header.currentPosition = static_cast<BYTE>(p);
            loadCurrentPage();
            // A length of 31 at most means that the terminator lies inside the field's 32 units;
            // the two checks below do the same for 512 and 260.
            EXPECT_LE(lstrlenW(currentPage.title), 31);
            EXPECT_LE(lstrlenW(currentPage.noteText), 511);
            EXPECT_LE(lstrlenW(currentPage.soundPath), 259);
        }
        header.currentPosition = 0;
        loadCurrentPage();
        // The position 254 is the 255th page, the most a store takes, and a store keeps at least
        // one page, so both calls are made just where they are allowed.
        if (header.lastPosition < 254) newPage(false);
        if (header.lastPosition > 0) deleteCurrentPage();
        movePage(header.lastPosition, -1);
        compactStore();
        // compactStore may come back with the file already closed, and a handle must not be closed
        // twice.
        if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
        openStore();
        EXPECT_NE(dataFile, INVALID_HANDLE_VALUE) << "the store still opens after the exit";
    }
}

TEST_F(StoreSession, ATitleOf31UnitsWithoutTerminatorReadsBackWhole) {
    openWithModel(480);
    CloseHandle(dataFile);
    auto bytes = fileBytes();
    // 31 units of two bytes fill bytes 542 to 603 of the record, so the title's 32nd unit starts
    // at 604.
    fillUnits(bytes, 786 + 542, 31, u'w');
    bytes[786 + 604] = 'x';   // a guard that is not 0
    writeFileBytes(bytes);
    openStore();
    loadCurrentPage();
    EXPECT_EQ(std::u16string(currentPage.title), std::u16string(31, u'w'));
}

TEST_F(StoreSession, AnInterruptedCompactionIsFinishedWhenTheStoreOpens) {
    openWithModel(480);
    makePages({u"A", u"B"});
    CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
    // The device's folder as seen on the host, so that the test can rearrange the files without
    // going through the store.
    const auto dir = root() / "fs" / "Program Files" / "Zorpa";
    // Crash after the data file was moved aside and before the compacted copy took its place.
    std::filesystem::copy_file(dir / "zorpa.dat", dir / "zorpa.new");
    // Now zorpa.dat is gone, and the old and the new file both hold the two pages.
    std::filesystem::rename(dir / "zorpa.dat", dir / "zorpa.old");
    openStore();
    ASSERT_NE(dataFile, INVALID_HANDLE_VALUE);
    // The pages must be back in order, and neither helper file may stay behind, as a leftover
    // would look like another interrupted compaction.
    EXPECT_EQ(titlesInOrder(), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "zorpa.new"));
    EXPECT_FALSE(std::filesystem::exists(dir / "zorpa.old"));
}

}  // namespace

namespace {

const char16_t kRepaired[] = u"The data file's page list was damaged and has been repaired. The old file is kept as zorpa.bad.";

// One damaged header byte on a file whose three records are whole: the pages are found from the records,
// the damaged file is kept first, the user is told once, and nothing is lost at the exit.
TEST_F(StoreSession, ADamagedHeaderIsRepairedFromTheRecordsAndNoPageIsLost) {
    // Each case changes a single header byte and leaves the records alone.
    const struct {
        const char* name;
        size_t offset;
        unsigned char value;
        // Pages still named by a good pageOrder entry keep their order, and records no entry names
        // come after them. Offset 7 is pageOrder[1], so B loses its place and the order becomes A,
        // C, B; offset 8 is the last entry, so C is put back where it was.
        std::vector<std::u16string> order;   // the pages after the repair
    } cases[] = {
        {"slotCount 0", 3, 0, {u"A", u"B", u"C"}},
        {"a pageOrder entry past the slots", 7, 200, {u"A", u"C", u"B"}},
        {"lastPosition 254", 2, 254, {u"A", u"B", u"C"}},
        {"lastPosition past slotCount", 2, 5, {u"A", u"B", u"C"}},
        {"a pageOrder entry naming another page's slot", 8, 0, {u"A", u"B", u"C"}},
        {"slotCount cut to one", 3, 1, {u"A", u"B", u"C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const auto dir = root() / "fs" / "Program Files" / "Zorpa";
        openWithModel(480);
        makePages({u"A", u"B", u"C"});
        CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
        // Kept for the whole case, as zorpa.bad must match these bytes exactly.
        auto damaged = fileBytes();
        damaged[c.offset] = c.value;
        writeFileBytes(damaged);

        {
            // The block ends this answerer before the second one is made further down, so the two
            // openings are judged by their own boxes.
            zorpa_test::BoxAnswerer answerer;
            openStore();
            ASSERT_NE(dataFile, INVALID_HANDLE_VALUE);
            EXPECT_EQ(zorpa_test::BoxAnswerer::texts(), std::vector<std::u16string>{kRepaired});
        }
        EXPECT_EQ(ce::testing::readBytes(dir / "zorpa.bad"), damaged) << "the damaged file, whole";
        EXPECT_EQ(header.lastPosition, 2) << "no copies of a page offered";
        std::vector<std::u16string> shown;
        for (int p = 0; p <= header.lastPosition; ++p) {
            goTo(p);
            shown.push_back(textOfTitle());
        }
        EXPECT_EQ(shown, c.order);

        compactStore();
        if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
        EXPECT_EQ(titlesInOrder(), c.order) << "every page is still in the file after the exit";
        // The header of 786 bytes and three records of 7636 make 23694 bytes: no spare slot and no
        // second copy of a page is left.
        EXPECT_EQ(fileBytes().size(), 786u + 3u * 7636u);

        zorpa_test::BoxAnswerer answerer;
        openStore();
        EXPECT_TRUE(zorpa_test::BoxAnswerer::texts().empty()) << "told once: the repaired file agrees";
    }
}

}  // namespace
