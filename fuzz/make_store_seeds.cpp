// Writes seed inputs for store_fuzzer: data files made by the program's own store code (a new file, pages
// with titles, notes, ink and armed alarms, a deleted slot before and after the compaction, 255 pages),
// each followed by a script tail. Usage: make_store_seeds OUTDIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_device.h"
#include "store_place.h"
#include "mainwin/page_view.h"
#include "shell/shell.h"
#include "store/store.h"
#include "windows.h"

namespace {

// Both paths are set in main before any helper runs: reset deletes the file at dataHostPath and
// emit copies it into outDir.
std::filesystem::path dataHostPath;
std::filesystem::path outDir;

void reset() {
    // The handle is closed before the file is removed, so openStore starts from no file at all.
    // The error code keeps a failed removal from throwing.
    if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
    std::error_code ec;
    std::filesystem::remove(dataHostPath, ec);
    openStore();
    loadCurrentPage();
}

void page(const char16_t* title, const char16_t* note, int inkSeed, bool alarm) {
    SetWindowTextW(titleEdit, title);
    SetWindowTextW(noteEdit, note);
    for (int i = 0; i < inkSeed; ++i)
        PatBlt(canvasDC, (i * 37) % deviceModel.canvasWidth, (i * 53) % deviceModel.canvasHeight, 11, 3, BLACKNESS);
    if (alarm) {
        SYSTEMTIME st{2027, 3, 0, 14, 9, 30, 15, 0};
        SystemTimeToFileTime(&st, &currentPage.alarmTime);
        currentPage.flags |= PAGE_ALARM_ARMED;
        currentPage.intervalIndex = 4;
        // Only the low byte is kept: 2027 + 53 = 2080, which is stored as 32.
        currentPage.alarmYear = static_cast<BYTE>(st.wYear + 53);
        currentPage.alarmMonth = 3;
        currentPage.alarmDay = 14;
        currentPage.alarmHour = 9;
        currentPage.alarmMinute = 30;
        currentPage.alarmSecond = 15;
    }
    saveCurrentPage();
}

// The data file as it is now, followed by `script` and its length byte.
void emit(const char* name, const std::vector<unsigned char>& script) {
    std::ifstream in(dataHostPath, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes.insert(bytes.end(), script.begin(), script.end());
    // The fuzzer takes this last byte modulo 33 as the script length, so a script must stay at 32
    // bytes or fewer to be read back whole.
    bytes.push_back(static_cast<char>(script.size()));
    fuzz::writeHostFile(outDir / name, bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_store_seeds OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    std::filesystem::create_directories(outDir);
    dataHostPath = fuzz::placeStore();
    deviceModel = {208, 232, 6032, 8};
    canvasDC = CreateCompatibleDC(nullptr);
    canvasBitmap = CreateBitmap(deviceModel.canvasWidth, deviceModel.canvasHeight, 1, 2, nullptr);
    SelectObject(canvasDC, canvasBitmap);
    // A bitmap created without bits has undefined contents; whitening it keeps the ink in the
    // seeds repeatable.
    PatBlt(canvasDC, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, WHITENESS);
    titleEdit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP, 0, 0, 100, 16, nullptr, nullptr, nullptr, nullptr);
    noteEdit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | ES_MULTILINE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                               nullptr);

    // Operations: 0 load, 1 save, 2 new, 3 delete, 4 move, 5 compact and reopen, 6 alarm, 7 reopen.
    const std::vector<unsigned char> everything = {1, 2 + 8, 1, 2, 4 + 8, 6, 3, 0 + 16, 1, 5, 7, 0};

    reset();
    emit("new-file", {0, 1, 7});

    reset();
    page(u"Shopping", u"milk\r\nbread\r\neggs", 40, false);
    newPage(true);
    page(u"Dentist", u"Tuesday, bring the card", 10, true);
    newPage(false);
    page(u"Call back", u"", 0, true);
    emit("three-pages-alarms", everything);

    newPage(true);
    page(u"Doomed", u"to be deleted", 5, false);
    newPage(true);
    page(u"Last", u"after the deleted one", 7, false);
    // Positions count from 0: three earlier pages, then "Doomed" at 3 and "Last" at 4. The load
    // brings currentPage in step with the new position before the delete.
    header.currentPosition = 3;
    loadCurrentPage();
    deleteCurrentPage();
    emit("deleted-slot", {2, 1, 5, 0 + 8, 4 + 8});
    compactStore();
    // Reopens only if the compaction left no open handle, so a live one is not overwritten.
    if (dataFile == INVALID_HANDLE_VALUE) openStore();
    emit("compacted", {3, 7, 2 + 8});

    reset();
    page(u"First", u"", 3, false);
    // The fresh file already has one page, so 254 more make 255; i = 50, 100, 150, 200 and 250 get
    // alarms.
    for (int i = 1; i < 255; ++i) {
        newPage(true);
        if (i % 50 == 0) page(u"Every fiftieth", u"alarm", 2, true);
    }
    // At 255 pages the fuzzer skips the first new page; the delete then makes room for the second,
    // and a compaction follows.
    emit("255-pages", {2, 3, 2, 5});

    if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
    return 0;
}
