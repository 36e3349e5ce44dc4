// A page store on a fresh device: the data file in "\Program Files\Zorpa", the page picture and the two
// edits, with the other page controls absent.
#pragma once
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mainwin/page_view.h"
#include "shell/device_model.h"
#include "shell/shell.h"
#include "store/store.h"
#include "support/data_file.h"
#include "support/device_fixture.h"

namespace zorpa_test {

// Answers every message box that opens while it lives with OK, keeping the texts it saw.
class BoxAnswerer {
public:
    // The list of texts is static, so it is emptied here for each new answerer. Two alive at once
    // would share it.
    BoxAnswerer() {
        texts().clear();
        // This window is never shown and only carries the timer. Ticks arrive while some loop
        // dispatches messages, which a message box does for as long as it is open.
        clock_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetTimer(clock_, 1, 20, &BoxAnswerer::tick);
    }
    ~BoxAnswerer() {
        KillTimer(clock_, 1);
        DestroyWindow(clock_);
    }
    // The timer callback gets no object pointer, so the list is static. It can still be read after
    // the answerer is gone.
    static std::vector<std::u16string>& texts() {
        static std::vector<std::u16string> seen;
        return seen;
    }

private:
    static void tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = FindWindowW(nullptr, u"ZORPA!");
        // 0xFFFF is the id of a message box's text control. A window with the same title but no
        // such child is passed over.
        HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
        if (!text) return;
        WCHAR buffer[256] = {};
        GetWindowTextW(text, buffer, 256);
        texts().push_back(buffer);
        // Posted messages are taken before timer messages, so the box gets its OK before another
        // tick can record the same text again.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    HWND clock_;
};

class StoreSession : public ce::testing::DeviceFixture {
protected:
    // The order matters: the model gives the canvas its size, and the canvas and both edits must
    // exist before openStore.
    void openWithModel(int width) {
        deviceModel = modelForWidth(width);
        canvasDC = CreateCompatibleDC(nullptr);
        canvasBitmap = CreateBitmap(deviceModel.canvasWidth, deviceModel.canvasHeight, 1, 2, nullptr);
        SelectObject(canvasDC, canvasBitmap);
        // White is the blank state of a page, and the tests compare the picture bytes with it.
        PatBlt(canvasDC, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, WHITENESS);
        titleEdit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP, 0, 0, 100, 16, nullptr, nullptr, nullptr, nullptr);
        noteEdit = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | ES_MULTILINE, 0, 0, 100, 50, nullptr, nullptr,
                                   nullptr, nullptr);
        // The edits accept two characters more than a record keeps, 32 against 30 here and 512
        // against 510 below, so that the cut on saving can be tested.
        SendMessageW(titleEdit, EM_LIMITTEXT, 32, 0);
        SendMessageW(noteEdit, EM_LIMITTEXT, 512, 0);
        openStore();
    }

    void SetUp() override {
        DeviceFixture::SetUp();
        resetStoreState();
        // The folder must exist before the store can create its file there. The store itself is
        // opened later by openWithModel, once the test has picked a width.
        CreateDirectoryW(u"\\Program Files\\Zorpa", nullptr);
        lstrcpyW(dataFilePath, u"\\Program Files\\Zorpa\\zorpa.dat");
        lstrcpyW(installDefaultSound, u"\\Program Files\\Zorpa\\zorpa.wav");
    }

    void TearDown() override {
        // A test may end with the store closed, so the handle is checked first.
        if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
        if (titleEdit) DestroyWindow(titleEdit);
        if (noteEdit) DestroyWindow(noteEdit);
        titleEdit = noteEdit = nullptr;
        // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
        DeleteDC(canvasDC);
        DeleteObject(canvasBitmap);
        canvasDC = nullptr;
        canvasBitmap = nullptr;
        DeviceFixture::TearDown();
    }

    std::string hostFile() const { return (root() / "fs" / "Program Files" / "Zorpa" / "zorpa.dat").string(); }

    std::vector<unsigned char> fileBytes() const { return ce::testing::readBytes(hostFile()); }

    void writeFileBytes(const std::vector<unsigned char>& bytes) const {
        std::ofstream out(hostFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The file is read again on each call, so the result shows what was written and not what is in
    // memory.
    FileHeader fileHeader() const { return ce::testing::DataFile::read(hostFile()).header(); }
    PageRecord fileRecord(int slot) const { return ce::testing::DataFile::read(hostFile()).slot(slot); }

    // The titles on file, in page order.
    std::vector<std::u16string> titlesInOrder() const {
        FileHeader h = fileHeader();
        std::vector<std::u16string> out;
        // pageOrder turns a position into a slot. lastPosition is an index, not a count, hence the
        // <= in the loop.
        for (int p = 0; p <= h.lastPosition; ++p) out.push_back(fileRecord(h.pageOrder[p]).title);
        return out;
    }

    // Gives the current page a title and saves it.
    static void titleAndSave(const char16_t* title) {
        SetWindowTextW(titleEdit, title);
        saveCurrentPage();
    }

    // Pages with these titles, the first being the store's own first page; the last one is current.
    static void makePages(std::initializer_list<const char16_t*> titles) {
        // The store already has one page, so three titles need only two calls of newPage.
        bool first = true;
        for (const char16_t* t : titles) {
            if (!first) newPage(true);
            first = false;
            titleAndSave(t);
        }
    }

    static std::u16string textOfTitle() {
        WCHAR text[64] = {};
        GetWindowTextW(titleEdit, text, 64);
        return text;
    }

    static void goTo(int position) {
        header.currentPosition = static_cast<BYTE>(position);
        loadCurrentPage();
    }
};

}  // namespace zorpa_test
