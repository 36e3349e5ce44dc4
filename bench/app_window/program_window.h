// The program's main window built in this process on a fresh headless device, optionally over a data
// file of many pages written beforehand, as a user's full store would be.
#pragma once
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "mainwin/mainwin.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/store.h"
#include "support/bench_device.h"

namespace bench {

// Writes a data file of `pages` pages, each with a title and a picture with a few black rows, in order.
inline void writeStoreFile(int pages) {
    HANDLE file = CreateFileW(dataFilePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    FileHeader h;
    memset(&h, 0, sizeof(h));
    h.tag = kFileTag;
    h.lastPosition = static_cast<BYTE>(pages - 1);
    h.slotCount = static_cast<BYTE>(pages);
    for (int p = 0; p < pages; ++p) h.pageOrder[p] = static_cast<BYTE>(p);
    lstrcpyW(h.defaultSoundPath, installDefaultSound);
    DWORD done = 0;
    WriteFile(file, &h, kHeaderSize, &done, nullptr);
    static PageRecord record;
    for (int s = 0; s < pages; ++s) {
        memset(&record, 0, sizeof(record));
        lstrcpyW(record.soundPath, installDefaultSound);
        const char16_t title[] = u"Shopping list, page ";
        lstrcpyW(record.title, title);
        int n = lstrlenW(record.title);
        if (s >= 100) record.title[n++] = static_cast<WCHAR>(u'0' + s / 100);
        if (s >= 10) record.title[n++] = static_cast<WCHAR>(u'0' + s / 10 % 10);
        record.title[n++] = static_cast<WCHAR>(u'0' + s % 10);
        lstrcpyW(record.noteText, u"Milk, bread, eggs and a card for the birthday on Friday.");
        memset(record.ink, 0xFF, kInkFieldSize);
        for (int row = 10 + s % 50; row < 20 + s % 50; ++row) memset(record.ink + row * 26 + 2, 0x00, 20);
        WriteFile(file, &record, kRecordSize, &done, nullptr);
    }
    CloseHandle(file);
}

class ProgramWindow {
public:
    // `pages` > 0 writes a store of that many pages before the window opens; 0 lets the program make its own.
    explicit ProgramWindow(int pages = 0) {
        CreateDirectoryW(u"\\Program Files\\Zorpa", nullptr);
        lstrcpyW(installDir, u"\\Program Files\\Zorpa");
        lstrcpyW(dataFilePath, u"\\Program Files\\Zorpa\\zorpa.dat");
        lstrcpyW(installDefaultSound, u"\\Program Files\\Zorpa\\zorpa.wav");
        lstrcpyW(exePath, u"\\Program Files\\Zorpa\\zorpa.exe");
        if (pages > 0) writeStoreFile(pages);
        chooseDeviceModel();
        HINSTANCE instance = GetModuleHandleW(nullptr);
        registerWindowClasses(instance);
        createMainWindow(instance, SW_SHOW);
        pump();
    }
    ~ProgramWindow() {
        DestroyWindow(MainWindow);
        pump();
        CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    static void pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }

private:
    BenchDevice device_;
};

}  // namespace bench
