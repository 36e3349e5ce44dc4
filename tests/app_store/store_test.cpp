// The page store's operations, checked on the data file's bytes.
#include "store_session.h"

using zorpa_test::StoreSession;

namespace {

// Runs the page store's operations on a data file and checks the bytes, header and records that
// result. The file is a 786-byte header followed by records of 7636 bytes, one per slot. The
// header's pageOrder maps positions to slots, and a deleted page leaves a free slot behind until
// it is reused or compacted away. Each test opens the store for a screen width, works through the
// edits, the canvas and the store's globals, and then reads the file back with the fixture's
// helpers. Since header, currentPage and pageDirty are shared globals, tests also set some of them
// directly to reach a state.
class NewStore : public StoreSession, public ::testing::WithParamInterface<int> {};

TEST_P(NewStore, IsOneHeaderAndOneBlankRecordByteForByte) {
    openWithModel(GetParam());
    auto bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 786u + 7636u);

    std::vector<unsigned char> expectedHeader(786, 0);
    expectedHeader[0] = 0x46;
    expectedHeader[3] = 1;   // slotCount
    const std::u16string sound = u"\\Program Files\\Zorpa\\zorpa.wav";
    // The path is stored as 16-bit characters, low byte first: 'P' at index 1 puts 0x50 in byte
    // 264 and 0 in byte 265.
    for (size_t i = 0; i < sound.size(); ++i) {
        expectedHeader[262 + 2 * i] = static_cast<unsigned char>(sound[i] & 0xFF);
        expectedHeader[263 + 2 * i] = static_cast<unsigned char>(sound[i] >> 8);
    }
    EXPECT_TRUE(std::equal(expectedHeader.begin(), expectedHeader.end(), bytes.begin()));

    std::vector<unsigned char> expectedRecord(7636, 0);
    // Header bytes 262 to 781 are the whole path field, 520 bytes or 260 characters. A blank
    // record holds the same field from byte 20 on.
    std::copy(expectedHeader.begin() + 262, expectedHeader.begin() + 782, expectedRecord.begin() + 20);
    // The ink field has 6006 bytes and ends the record, 1630 + 6006 = 7636. A longer picture is
    // cut there, and a shorter one leaves zeros behind it.
    const int picture = std::min(deviceModel.inkLength, 6006);
    std::fill(expectedRecord.begin() + 1630, expectedRecord.begin() + 1630 + picture, 0xFF);
    EXPECT_TRUE(std::equal(expectedRecord.begin(), expectedRecord.end(), bytes.begin() + 786));
}

INSTANTIATE_TEST_SUITE_P(Models, NewStore, ::testing::Values(240, 480, 640));

TEST_F(StoreSession, NewAndInsertPlacePagesAsTheUserExpects) {
    struct Case {
        bool append;
        int current;
        std::vector<std::u16string> order;
        int newPosition;
    };
    // Appending ignores the current page. Inserting puts the new page before it: with Q current at
    // 1, the new page takes 1 and Q moves to 2.
    const Case cases[] = {
        {true, 1, {u"P", u"Q", u"R", u""}, 3},
        {false, 1, {u"P", u"", u"Q", u"R"}, 1},
        {false, 0, {u"", u"P", u"Q", u"R"}, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh store within one test. The framework's own SetUp comes before the
        // first TearDown and its own TearDown after the last SetUp, so the calls stay paired.
        TearDown();
        SetUp();
        openWithModel(480);
        makePages({u"P", u"Q", u"R"});
        goTo(c.current);
        newPage(c.append);
        EXPECT_EQ(titlesInOrder(), c.order) << "append " << c.append << " from " << c.current;
        EXPECT_EQ(header.currentPosition, c.newPosition);
        EXPECT_EQ(fileHeader().lastPosition, 3);
        EXPECT_EQ(pageDirty, 0) << "the new page is on disk already";
    }
}

TEST_F(StoreSession, DeleteGoesToTheFirstPageAndFreesTheSlotForTheNextNewPage) {
    openWithModel(640);
    makePages({u"P", u"Q", u"R"});
    goTo(1);
    deleteCurrentPage();
    EXPECT_EQ(titlesInOrder(), (std::vector<std::u16string>{u"P", u"R"}));
    EXPECT_EQ(header.currentPosition, 0);
    EXPECT_EQ(std::u16string(currentPage.title), u"P");
    // The slot still counts and the file keeps its length; only the flag says that it is free.
    EXPECT_EQ(fileHeader().slotCount, 3);
    EXPECT_EQ(fileRecord(1).flags, PAGE_FREE);
    const size_t size = fileBytes().size();

    newPage(true);
    titleAndSave(u"S");
    EXPECT_EQ(fileBytes().size(), size) << "the freed slot is reused";
    // The slot order is now 0, 2, 1: the third page sits in the slot that Q left.
    EXPECT_EQ(fileHeader().pageOrder[2], 1);
    EXPECT_EQ(titlesInOrder(), (std::vector<std::u16string>{u"P", u"R", u"S"}));

    newPage(true);
    EXPECT_EQ(fileBytes().size(), size + 7636) << "no free slot: the file grows by one record";
}

TEST_F(StoreSession, CompactionSqueezesFreeSlotsAndKeepsTheOrder) {
    openWithModel(480);
    makePages({u"A", u"B", u"C", u"D", u"E"});
    movePage(0, 1);   // B A C D E
    goTo(3);          // D
    deleteCurrentPage();
    goTo(1);          // A
    deleteCurrentPage();
    // Deleting goes to position 0, so a position other than 0 is set here to show that compaction
    // carries it over.
    header.currentPosition = 2;
    header.viewMode = 1;
    // Slots 0 and 3, once A and D, are free, and the page order is slots 1, 2, 4. Five slots must
    // become three with B, C, E still in that order.
    compactStore();
    // The test accepts a store that compaction leaves open as well as one it leaves closed.
    if (dataFile == INVALID_HANDLE_VALUE) openStore();

    auto bytes = fileBytes();
    EXPECT_EQ(bytes.size(), 786u + 3u * 7636u);
    FileHeader h = fileHeader();
    EXPECT_EQ(h.slotCount, 3);
    EXPECT_EQ(h.lastPosition, 2);
    EXPECT_EQ(h.currentPosition, 2);
    EXPECT_EQ(h.viewMode, 1);
    EXPECT_EQ(titlesInOrder(), (std::vector<std::u16string>{u"B", u"C", u"E"}));
    for (int s = 0; s < 3; ++s) EXPECT_EQ(fileRecord(s).flags & PAGE_FREE, 0);
}

TEST_F(StoreSession, MovesOffEitherEndWriteNothing) {
    openWithModel(480);
    makePages({u"A", u"B"});
    const auto before = fileBytes();
    header.currentPosition = 0;   // in memory only: a header write would show it
    movePage(0, -1);
    movePage(1, +1);
    EXPECT_EQ(fileBytes(), before);

    // A move that is possible does write the header, which shows that the comparison above could
    // have caught a write.
    movePage(1, -1);
    EXPECT_EQ(titlesInOrder(), (std::vector<std::u16string>{u"B", u"A"}));
    EXPECT_EQ(fileHeader().currentPosition, 0);
}

TEST_F(StoreSession, NewPageTakesTheDefaultsInForceAndEmptiesTheEdits) {
    openWithModel(480);
    SetWindowTextW(noteEdit, u"some text");
    titleAndSave(u"first");
    // The defaults change in memory after the first page was saved, so the new record can only
    // have them from the header in force.
    header.defaultIntervalIndex = 7;
    lstrcpyW(header.defaultSoundPath, u"\\My Documents\\bell.wav");
    newPage(true);
    PageRecord r = fileRecord(header.pageOrder[1]);
    EXPECT_EQ(r.intervalIndex, 7);
    EXPECT_EQ(std::u16string(r.soundPath), u"\\My Documents\\bell.wav");
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(GetWindowTextLengthW(titleEdit), 0);
    EXPECT_EQ(GetWindowTextLengthW(noteEdit), 0);
}

TEST_F(StoreSession, ADirtyPageIsSavedBeforeANewOne) {
    openWithModel(480);
    SetWindowTextW(titleEdit, u"unsaved");
    // The flag is set by hand, because these edits have no parent window that could be told of the
    // change.
    pageDirty = 1;
    newPage(true);
    EXPECT_EQ(std::u16string(fileRecord(0).title), u"unsaved");
}

TEST_F(StoreSession, TitleAndTextAreCutToWhatTheRecordKeeps) {
    openWithModel(480);
    std::u16string title(32, u't');
    std::u16string text(512, u'x');
    SetWindowTextW(titleEdit, title.c_str());
    SetWindowTextW(noteEdit, text.c_str());
    saveCurrentPage();
    PageRecord r = fileRecord(0);
    EXPECT_EQ(std::u16string(r.title), title.substr(0, 30));
    EXPECT_EQ(std::u16string(r.noteText), text.substr(0, 510));
    // Zero guards show that the two characters cut off did not spill into the field behind the
    // text.
    EXPECT_EQ(r.titleGuard, 0);
    EXPECT_EQ(r.textGuard, 0);
}

TEST_F(StoreSession, AShortRecordLoadsAsAnEmptyPage) {
    openWithModel(480);
    makePages({u"A", u"B"});
    // The corner is painted black so that the white pixel below proves that loading cleared the
    // canvas.
    PatBlt(canvasDC, 0, 0, 10, 10, BLACKNESS);
    auto bytes = fileBytes();
    // 786 + 7636 + 100 = 8522 bytes: slot 0 is whole and slot 1 has only its first 100 bytes.
    bytes.resize(786 + 7636 + 100);   // slot 1 cut short
    writeFileBytes(bytes);
    CloseHandle(dataFile);
    openStore();
    goTo(1);
    EXPECT_EQ(GetWindowTextLengthW(titleEdit), 0);
    EXPECT_EQ(GetPixel(canvasDC, 0, 0), RGB(255, 255, 255));
    // Emptying the edits during a load must not count as a change by the user, or a later save
    // could write the blank page over the record.
    EXPECT_EQ(pageDirty, 0);
    goTo(0);
    EXPECT_EQ(GetWindowTextLengthW(titleEdit), 1);
}

TEST_F(StoreSession, AnEmptyDefaultSoundPathGivesANewStore) {
    openWithModel(480);
    makePages({u"A", u"B", u"C"});
    CloseHandle(dataFile);
    auto bytes = fileBytes();
    // These two bytes are the first character of the default sound path, so a zero there ends the
    // string at once.
    bytes[262] = 0;
    bytes[263] = 0;
    writeFileBytes(bytes);
    // The answerer must exist before openStore, which does not return until its message box is
    // answered.
    zorpa_test::BoxAnswerer answerer;
    openStore();
    EXPECT_EQ(fileBytes().size(), 786u + 7636u);
    EXPECT_EQ(header.lastPosition, 0);
    EXPECT_EQ(std::u16string(header.defaultSoundPath), u"\\Program Files\\Zorpa\\zorpa.wav");
    // The pages that were there are kept beside it, and the user is told.
    std::ifstream in(root() / "fs" / "Program Files" / "Zorpa" / "zorpa.bad", std::ios::binary);
    EXPECT_EQ(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
    EXPECT_EQ(zorpa_test::BoxAnswerer::texts(),
              std::vector<std::u16string>{
                  u"The data file could not be read. A new one was made; the old one is kept as zorpa.bad."});
}

// The picture's packing: one bit per pixel, rows of canvasWidth / 8 bytes, leftmost pixel in the top
// bit, set bits white.
class InkBytes : public StoreSession, public ::testing::WithParamInterface<int> {};

TEST_P(InkBytes, SavedPictureLandsInTheInkFieldAndComesBack) {
    openWithModel(GetParam());
    const int cw = deviceModel.canvasWidth, ch = deviceModel.canvasHeight, row = cw / 8;
    SetPixel(canvasDC, 0, 0, RGB(0, 0, 0));
    SetPixel(canvasDC, 9, 1, RGB(0, 0, 0));
    // On a canvas of 230 rows or fewer this pixel lies outside the bitmap and is dropped, so two
    // black pixels are expected there instead of three.
    SetPixel(canvasDC, cw - 1, 230, RGB(0, 0, 0));
    saveCurrentPage();
    PageRecord r = fileRecord(0);
    // Pixel 0 is the top bit, so 0xFF becomes 0x7F. Pixel 9 of row 1 is the second bit of that
    // row's second byte: 0xFF - 0x40 = 0xBF.
    EXPECT_EQ(r.ink[0], 0x7F);
    EXPECT_EQ(r.ink[row + 1], 0xBF);
    if (ch > 230) {
        // The last pixel of a row is the lowest bit of its last byte. With rows of 26 bytes the
        // index is 230 * 26 + 25 = 6005, the last byte of the ink field.
        EXPECT_EQ(r.ink[230 * row + row - 1], 0xFE);
    }
    int black = 0;
    // Set bits are white, so the clear bits are counted. The total shows that no other pixel was
    // changed.
    for (int i = 0; i < std::min(deviceModel.inkLength, 6006); ++i) black += 8 - __builtin_popcount(r.ink[i]);
    EXPECT_EQ(black, ch > 230 ? 3 : 2);
    for (int i = deviceModel.inkLength; i < 6006; ++i) ASSERT_EQ(r.ink[i], 0) << "bytes past the picture stay";

    // The canvas is wiped first, so black pixels after the load must come from the store.
    PatBlt(canvasDC, 0, 0, cw, ch, WHITENESS);
    loadCurrentPage();
    EXPECT_EQ(GetPixel(canvasDC, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvasDC, 9, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvasDC, 1, 0), RGB(255, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(Models, InkBytes, ::testing::Values(240, 480, 640));

TEST_F(StoreSession, TheBottomRowOfTheSmallModelSurvivesAPageSwitchWithinTheRun) {
    openWithModel(240);
    makePages({u"A", u"B"});
    goTo(0);
    // With rows of 26 bytes, row 231 would start at byte 6006, just past the ink field. The store
    // has to keep such a row in memory for the page to get it back.
    SetPixel(canvasDC, 5, 231, RGB(0, 0, 0));
    saveCurrentPage();
    EXPECT_EQ(fileBytes().size(), 786u + 2u * 7636u) << "nothing is written outside the records";
    goTo(1);
    EXPECT_EQ(GetPixel(canvasDC, 5, 231), RGB(255, 255, 255));
    goTo(0);
    EXPECT_EQ(GetPixel(canvasDC, 5, 231), RGB(0, 0, 0));
}

}  // namespace

namespace {

TEST_F(StoreSession, AFailedWriteIsReportedAndThePageStaysChanged) {
    openWithModel(480);
    titleAndSave(u"on disk");
    const auto before = fileBytes();
    // The store open for reading only: every write fails, as on a read-only or full medium.
    CloseHandle(dataFile);
    // Share mode 0 asks for sole use of the file, so the store's own handle is closed first.
    // TearDown closes this one through dataFile.
    dataFile = CreateFileW(dataFilePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(dataFile, INVALID_HANDLE_VALUE);
    zorpa_test::BoxAnswerer answerer;
    SetWindowTextW(titleEdit, u"precious");
    pageDirty = 1;
    saveCurrentPage();
    // The flag stays set after the failure, so the page still counts as unsaved and a later save
    // can try again.
    EXPECT_EQ(pageDirty, 1);
    ASSERT_EQ(zorpa_test::BoxAnswerer::texts().size(), 1u);
    EXPECT_NE(zorpa_test::BoxAnswerer::texts()[0].find(u"could not be saved"), std::u16string::npos);

    newPage(true);   // the unsaved page is not emptied away
    // newPage saves the changed page first and must give up when that fails, before it touches the
    // page count, the edits or the file.
    EXPECT_EQ(header.lastPosition, 0);
    EXPECT_EQ(textOfTitle(), u"precious");
    EXPECT_EQ(pageDirty, 1);
    EXPECT_EQ(fileBytes(), before);
}

}  // namespace
