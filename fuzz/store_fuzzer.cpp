// The program's data file as untrusted input: the input's bytes become the data file, the store opens it,
// runs a short script of page operations taken from the input's tail, compacts it as at exit and opens
// it again. Whatever the file held, the store must not crash, and a file it opened for writing must open
// again afterwards. And nothing is lost: every page the input's own order names (a whole record, not free)
// is, unless the script changed or deleted it, in the output file with the same content; or else the input
// is kept whole as zorpa.bad.
//
// Input: [file bytes][script bytes][n], where n (last byte) % 33 is the script's length.
// Script byte b: operation b % 8, argument b / 8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/handles.h"
#include "fuzz_device.h"
#include "store_place.h"
#include "gdi/objects.h"
#include "mainwin/page_view.h"
#include "shell/shell.h"
#include "store/store.h"
#include "windows.h"

namespace {

constexpr UINT kAnswerBox = WM_APP + 71;

struct Model {
    DeviceModel model;
    HBITMAP bitmap = nullptr;
};

// The three screen models: the 240 one keeps a picture row the file cannot hold.
Model models[3] = {{{208, 232, 6032, 8}}, {{224, 158, 4424, 0}}, {{304, 158, 6004, 0}}};
HWND answerer = nullptr;
std::vector<std::u16string> boxTexts;
std::filesystem::path dataHostPath;
std::filesystem::path badHostPath;

// The input's pages by position as the script goes: the input slot a position still shows unchanged, or -1
// for a page the script made or changed.
std::vector<int> origins;
// The input slots the store offered at a position after the start.
std::vector<int> offeredAtStart;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "store fuzzer: %s\n", what);
    std::abort();
}

std::vector<unsigned char> hostBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record as it must come back: the store ends its strings inside their fields when it reads them.
PageRecord comparable(const unsigned char* bytes) {
    PageRecord r;
    memcpy(&r, bytes, sizeof r);
    r.soundPath[259] = 0;
    r.titleGuard = 0;
    r.textGuard = 0;
    return r;
}

// The input's pages that must survive, by slot: whole records without the free mark that its own order
// names; and when the header does not agree with the records (a count out of range, an entry past the
// slots, twice or naming a free record), every such record. A record in use that no entry of an agreeing
// header names is what an interrupted new page or delete leaves: the exit may drop it.
std::vector<bool> namedPages(const std::vector<unsigned char>& file) {
    std::vector<bool> named(256, false);
    if (file.size() < kHeaderSize) return named;
    FileHeader h;
    memcpy(&h, file.data(), sizeof h);
    if (h.tag != kFileTag) return named;
    const size_t records = (file.size() - kHeaderSize + kRecordSize - 1) / kRecordSize;
    auto holdsPage = [&](size_t slot) {
        return slot < records && file.size() >= slotOffset(static_cast<int>(slot)) + kRecordSize &&
               !(file[slotOffset(static_cast<int>(slot))] & PAGE_FREE);
    };
    bool agrees = h.slotCount >= 1 && h.slotCount <= records && h.lastPosition < h.slotCount;
    std::vector<bool> seen(256, false);
    for (int p = 0; p <= h.lastPosition && p < kMaxPages; ++p) {
        const int slot = h.pageOrder[p];
        const bool inUse = slot < static_cast<int>(records) && !(file[slotOffset(slot)] & PAGE_FREE);
        if (slot >= h.slotCount || seen[slot] || !inUse) agrees = false;
        seen[slot] = true;
        if (holdsPage(slot)) named[slot] = true;
    }
    for (size_t s = h.slotCount + 1u; s < records && s < static_cast<size_t>(kMaxPages); ++s)
        if (!(file[slotOffset(static_cast<int>(s))] & PAGE_FREE)) agrees = false;
    if (!agrees)
        for (size_t s = 0; s < records && s < static_cast<size_t>(kMaxPages); ++s)
            if (holdsPage(s)) named[s] = true;
    return named;
}

// Answers the program's message box with OK when one is up, keeping its text; one spare request stays
// queued for a second box in the same operation.
LRESULT CALLBACK answerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kAnswerBox) return DefWindowProcW(window, msg, wParam, lParam);
    HWND box = FindWindowW(nullptr, u"ZORPA!");
    HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
    if (!text) return 0;
    WCHAR buffer[256] = {};
    GetWindowTextW(text, buffer, 256);
    boxTexts.push_back(buffer);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    PostMessageW(window, kAnswerBox, 0, 0);
    return 0;
}

// Runs one store call with message boxes answered, then drains the queue.
template <typename F>
void guarded(F&& call) {
    PostMessageW(answerer, kAnswerBox, 0, 0);
    call();
    fuzz::pump();
}

void setUpOnce() {
    if (answerer) return;
    dataHostPath = fuzz::placeStore();
    badHostPath = dataHostPath.parent_path() / "zorpa.bad";

    WNDCLASSW wc{};
    wc.lpfnWndProc = answerProc;
    wc.lpszClassName = u"FuzzBoxAnswerer";
    RegisterClassW(&wc);
    answerer = CreateWindowExW(0, u"FuzzBoxAnswerer", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

    canvasDC = CreateCompatibleDC(nullptr);
    for (Model& m : models) m.bitmap = CreateBitmap(m.model.canvasWidth, m.model.canvasHeight, 1, 2, nullptr);
    titleEdit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP, 0, 0, 100, 16, nullptr, nullptr, nullptr, nullptr);
    noteEdit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | ES_MULTILINE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                               nullptr);
    SendMessageW(titleEdit, EM_LIMITTEXT, 32, 0);
    SendMessageW(noteEdit, EM_LIMITTEXT, 512, 0);
    pageSlider = CreateWindowExW(0, u"msctls_trackbar32", u"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr,
                                 nullptr);
    intervalCombo = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 80, nullptr,
                                    nullptr, nullptr, nullptr);
    for (int i = 0; i < 27; ++i) SendMessageW(intervalCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"interval"));
    alarmCheckbox = CreateWindowExW(0, u"BUTTON", u"", WS_POPUP | BS_AUTOCHECKBOX, 0, 0, 20, 20, nullptr, nullptr,
                                    nullptr, nullptr);
    // Whatever the device makes once for its first message box is not counted against an input.
    guarded([] { showMessage(nullptr, u"ready"); });
}

void useModel(int index) {
    Model& m = models[index % 3];
    deviceModel = m.model;
    SelectObject(canvasDC, m.bitmap);
    PatBlt(canvasDC, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, WHITENESS);
}

bool sawBox(const char16_t* text) {
    for (const auto& t : boxTexts)
        if (t == text) return true;
    return false;
}

void closeStore() {
    if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
}

// Opens the store as the program starts; true when it has a file it may write.
bool open() {
    boxTexts.clear();
    memset(&header, 0, sizeof(header));
    memset(&currentPage, 0, sizeof(currentPage));
    guarded([] { openStore(); });
    if (dataFile == INVALID_HANDLE_VALUE) return false;
    guarded([] { loadCurrentPage(); });
    return !sawBox(u"Can't open data file") && !sawBox(u"Invalid data file");
}

void scribble(int arg) {
    const int x = (arg * 7) % deviceModel.canvasWidth;
    const int y = (arg * 13) % deviceModel.canvasHeight;
    PatBlt(canvasDC, x, y, 9, 5, BLACKNESS);
}

// Saves the current page with a known title and checks that its slot holds it afterwards.
void saveTitled(int counter) {
    WCHAR title[16];
    wsprintfW(title, u"page %d", counter);
    SetWindowTextW(titleEdit, title);
    pageDirty = 1;
    boxTexts.clear();
    guarded([] { saveCurrentPage(); });
    if (pageDirty) return;   // reported as not saved
    const int slot = slotOfPosition(header.currentPosition);
    PageRecord back;
    if (slot < 0 || !readRecord(slot, back)) fault("a saved page cannot be read back");
    if (lstrcmpW(back.title, title) != 0) fault("a saved page reads back with another title");
}

// After the start: which input page each position shows.
void takeOrigins(const std::vector<bool>& named) {
    origins.assign(header.lastPosition + 1, -1);
    std::vector<bool> offered(kMaxPages, false);
    for (int p = 0; p <= header.lastPosition; ++p) {
        const int slot = slotOfPosition(p);
        if (slot >= 0 && named[slot] && !offered[slot]) {
            origins[p] = slot;
            offered[slot] = true;
        }
    }
    offeredAtStart = origins;
}

void changed(int position) {
    if (position >= 0 && position < static_cast<int>(origins.size())) origins[position] = -1;
}

void runScript(const uint8_t* script, size_t n) {
    int counter = 0;
    for (size_t i = 0; i < n && dataFile != INVALID_HANDLE_VALUE; ++i) {
        const int op = script[i] % 8;
        const int arg = script[i] / 8;
        const int current = header.currentPosition;
        const int pages = header.lastPosition + 1;
        switch (op) {
        case 0:
            header.currentPosition = static_cast<BYTE>(arg % (header.lastPosition + 1));
            guarded([] { loadCurrentPage(); });
            break;
        case 1:
            scribble(arg);
            changed(current);
            saveTitled(++counter);
            break;
        case 2:
            if (header.lastPosition >= 254) break;   // the program refuses before calling the store
            scribble(arg);
            pageDirty = arg & 2;
            if (pageDirty) changed(current);
            guarded([arg] { newPage(arg & 1); });
            if (header.lastPosition + 1 == pages + 1)
                origins.insert(origins.begin() + ((arg & 1) ? pages : current), -1);
            break;
        case 3:
            if (header.lastPosition == 0) break;   // the last page is never deleted
            guarded([] { deleteCurrentPage(); });
            if (header.lastPosition + 1 == pages - 1 && current < pages) origins.erase(origins.begin() + current);
            break;
        case 4: {
            const int target = current + ((arg & 1) ? 1 : -1);
            const BYTE before = header.pageOrder[current];
            guarded([arg] { movePage(header.currentPosition, (arg & 1) ? 1 : -1); });
            if (target >= 0 && target < pages && header.pageOrder[current] != before)
                std::swap(origins[current], origins[target]);
            break;
        }
        case 5:
            guarded([] { compactStore(); });
            closeStore();
            if (!open()) fault("the store's own compacted file does not open");
            break;
        case 6:
            changed(current);
            currentPage.flags ^= PAGE_ALARM_ARMED;
            currentPage.intervalIndex = static_cast<BYTE>(arg);
            saveTitled(++counter);
            break;
        default:
            closeStore();
            if (!open()) fault("the store's own file does not open again");
            break;
        }
    }
}

// Every page the input named is in the output at the position the script left it, as it was; or the input
// is kept whole as zorpa.bad.
void checkNothingLost(const std::vector<unsigned char>& input) {
    const std::vector<bool> named = namedPages(input);
    if (std::filesystem::exists(badHostPath) && hostBytes(badHostPath) == input) return;
    std::vector<bool> found(256, false);
    const std::vector<unsigned char> output = hostBytes(dataHostPath);
    if (output == input) return;
    FileHeader h{};
    if (output.size() >= kHeaderSize) memcpy(&h, output.data(), sizeof h);
    for (int p = 0; p < static_cast<int>(origins.size()); ++p) {
        const int from = origins[p];
        if (from < 0) continue;
        if (p > h.lastPosition) fault("an input page's position is gone from the output");
        const int slot = h.pageOrder[p];
        if (output.size() < slotOffset(slot) + kRecordSize) fault("an input page's record is missing from the output");
        const PageRecord was = comparable(input.data() + slotOffset(from));
        const PageRecord is = comparable(output.data() + slotOffset(slot));
        if (memcmp(&was, &is, sizeof was) != 0) fault("an input page comes out with other content");
        found[from] = true;
    }
    // Pages the script deleted or changed are accounted for above; any other named page must have been
    // offered at the start.
    for (int s = 0; s < kMaxPages; ++s) {
        if (!named[s] || found[s]) continue;
        bool accounted = false;
        for (int from : offeredAtStart) accounted = accounted || from == s;
        if (!accounted) fault("an input page was never offered and is not kept in zorpa.bad");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    size_t scriptLength = 0;
    if (size > 0) scriptLength = data[size - 1] % 33;
    if (scriptLength + 1 > size) scriptLength = size > 0 ? size - 1 : 0;
    const size_t fileLength = size > 0 ? size - 1 - scriptLength : 0;
    const uint8_t* script = data + fileLength;

    DeleteFileW(u"\\Program Files\\Zorpa\\zorpa.new");
    DeleteFileW(u"\\Program Files\\Zorpa\\zorpa.old");
    DeleteFileW(u"\\Program Files\\Zorpa\\zorpa.bad");
    fuzz::writeHostFile(dataHostPath, data, fileLength);
    useModel(scriptLength > 0 ? script[0] : 0);
    const std::vector<unsigned char> input(data, data + fileLength);

    const size_t objectsBefore = ce::gdi::objects().liveCount();
    const size_t handlesBefore = ce::handles::liveCount();
    const bool writable = open();
    origins.clear();
    offeredAtStart.clear();
    if (writable) takeOrigins(namedPages(input));
    runScript(script, scriptLength);
    guarded([] { compactStore(); });
    closeStore();
    checkNothingLost(input);
    if (writable && !open()) fault("the store's file does not open after the compaction at exit");
    closeStore();
    fuzz::pump();
    if (ce::gdi::objects().liveCount() != objectsBefore) fault("graphics objects are left behind");
    if (ce::handles::liveCount() != handlesBefore) fault("handles are left behind");
    return 0;
}
