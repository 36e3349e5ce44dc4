// The program's data file as untrusted input: the input's bytes become the data file, the store opens it,
// runs a short script of page operations taken from the input's tail, compacts it as at exit and opens
// it again. Whatever the file held, the store must not crash, and a file it opened for writing must open
// again afterwards.
//
// Input: [file bytes][script bytes][n], where n (last byte) % 33 is the script's length.
// Script byte b: operation b % 8, argument b / 8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "store fuzzer: %s\n", what);
    std::abort();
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

void runScript(const uint8_t* script, size_t n) {
    int counter = 0;
    for (size_t i = 0; i < n && dataFile != INVALID_HANDLE_VALUE; ++i) {
        const int op = script[i] % 8;
        const int arg = script[i] / 8;
        switch (op) {
        case 0:
            header.currentPosition = static_cast<BYTE>(arg % (header.lastPosition + 1));
            guarded([] { loadCurrentPage(); });
            break;
        case 1:
            scribble(arg);
            saveTitled(++counter);
            break;
        case 2:
            if (header.lastPosition >= 254) break;   // the program refuses before calling the store
            scribble(arg);
            pageDirty = arg & 2;
            guarded([arg] { newPage(arg & 1); });
            break;
        case 3:
            if (header.lastPosition == 0) break;   // the last page is never deleted
            guarded([] { deleteCurrentPage(); });
            break;
        case 4:
            guarded([arg] { movePage(header.currentPosition, (arg & 1) ? 1 : -1); });
            break;
        case 5:
            guarded([] { compactStore(); });
            closeStore();
            if (!open()) fault("the store's own compacted file does not open");
            break;
        case 6:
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
    fuzz::writeHostFile(dataHostPath, data, fileLength);
    useModel(scriptLength > 0 ? script[0] : 0);

    const size_t objectsBefore = ce::gdi::objects().liveCount();
    const size_t handlesBefore = ce::handles::liveCount();
    const bool writable = open();
    runScript(script, scriptLength);
    guarded([] { compactStore(); });
    closeStore();
    if (writable && !open()) fault("the store's file does not open after the compaction at exit");
    closeStore();
    fuzz::pump();
    if (ce::gdi::objects().liveCount() != objectsBefore) fault("graphics objects are left behind");
    if (ce::handles::liveCount() != handlesBefore) fault("handles are left behind");
    return 0;
}
