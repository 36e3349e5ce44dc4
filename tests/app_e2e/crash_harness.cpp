// The process the crash test kills: the program's own window, store and alarm code on a real device root,
// doing random page operations one after another, each written to a journal before it starts ("B ...")
// and after it ends ("E ..."), so the killer knows what was on disk and what was being written.
//
//   zorpa_crash_harness ROOT SEED FIRST_ID JOURNAL
// Prints "READY <boxes>" once the window is up (the texts of any message boxes the start showed), then
// waits for one byte on standard input before it starts working.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crash_pages.h"
#include "kernel/kernel.h"
#include "mainwin/mainwin.h"
#include "mainwin/page_view.h"
#include "reminders/alarm_time.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "startup/startup.h"
#include "store/store.h"
#include "system/process.h"

namespace {

int journal = -1;

void note(const std::string& line) {
    std::string l = line + "\n";
    if (::write(journal, l.data(), l.size()) != static_cast<ssize_t>(l.size())) ::_exit(3);
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) break;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

std::vector<std::string> boxTexts;

// A box the start shows must not hold the run: its text is kept and the box answered.
void CALLBACK answerBoxes(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowW(u"Dialog", u"ZORPA!");
    HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
    if (!text) return;
    WCHAR buffer[256] = {};
    GetWindowTextW(text, buffer, 256);
    std::string s;
    for (const WCHAR* p = buffer; *p; ++p) s.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    boxTexts.push_back(s);
    if (journal >= 0) note("BOX " + s);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

void setInstallDir() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    WCHAR noClass[1] = {};
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Apps\\Velmont Zorpa!", 0, noClass, 0, 0, nullptr, &key, &disposition);
    const char16_t dir[] = u"\\Program Files\\Zorpa";
    RegSetValueExW(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof(dir));
    RegCloseKey(key);
}

std::u16string windowText(HWND h) {
    WCHAR buffer[600] = {};
    GetWindowTextW(h, buffer, 600);
    return buffer;
}

void tapClient(int x, int y) {
    POINT p{x, y};
    ClientToScreen(MainWindow, &p);
    ce::kernel::injectInput({ce::host::InputEvent::Kind::StylusDown, static_cast<int>(p.x), static_cast<int>(p.y)});
    ce::kernel::injectInput({ce::host::InputEvent::Kind::StylusUp, static_cast<int>(p.x), static_cast<int>(p.y)});
    pump();
}

// The window shows page (id, version): picture, title and note, as the user would change them.
void edit(int id, int version) {
    const int w = deviceModel.canvasWidth, h = deviceModel.canvasHeight;
    PatBlt(canvasDC, 0, 0, w, h, WHITENESS);
    for (const zorpa_crash::Rect& r : zorpa_crash::rectsOf(id, version, w, h))
        PatBlt(canvasDC, r.left, r.top, r.right - r.left, r.bottom - r.top, BLACKNESS);
    InvalidateRect(InkCanvas, nullptr, FALSE);
    pageDirty = 1;
    SetWindowTextW(titleEdit, zorpa_crash::titleOf(id, version).c_str());
    SetWindowTextW(noteEdit, zorpa_crash::noteOf(id, version).c_str());
}

std::string hex(const void* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<const uint8_t*>(data)[i];
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: zorpa_crash_harness ROOT SEED FIRST_ID JOURNAL\n");
        return 2;
    }
    std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
    int nextId = std::atoi(argv[3]);
    journal = ::open(argv[4], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::string error;
    if (journal < 0 || !ce::Process::init(argv[1], "headless", error) || !ce::startup::startUp(false, error)) {
        std::fprintf(stderr, "harness: %s\n", error.c_str());
        return 2;
    }
    setInstallDir();
    if (!readInstallation()) return 2;
    chooseDeviceModel();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND boxClock = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetTimer(boxClock, 1, 20, answerBoxes);
    if (!registerWindowClasses(instance) || !createMainWindow(instance, SW_SHOW)) return 2;
    pump();
    std::string ready = "READY";
    for (const std::string& b : boxTexts) ready += " [" + b + "]";
    std::printf("%s\n", ready.c_str());
    std::fflush(stdout);
    char go = 0;
    if (::read(0, &go, 1) != 1) return 0;

    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
    for (long step = 0; step < 1000000; ++step) {
        const int pages = header.lastPosition + 1;
        const int roll = pick(100);
        if (roll < 25) {
            auto idv = zorpa_crash::parseTitle(windowText(titleEdit));
            int id = idv ? idv->first : nextId++;
            int version = idv ? idv->second + 1 : 1;
            note("B EDIT " + std::to_string(id) + " " + std::to_string(version));
            edit(id, version);
        } else if (roll < 35) {
            note("B SAVE");
            saveCurrentPage();
        } else if (roll < 50) {
            if (pages < 2) continue;
            int to = pick(pages);
            if (to == header.currentPosition) continue;
            note("B SWITCH " + std::to_string(to));
            SendMessageW(pageSlider, TBM_SETPOS, TRUE, to);
            SendMessageW(MainWindow, WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(pageSlider));
        } else if (roll < 62) {
            if (pages >= 40) continue;
            bool append = pick(2) == 0;
            note(std::string("B NEW ") + (append ? "1 " : "0 ") + std::to_string(header.defaultIntervalIndex));
            tapClient(5, append ? 53 : 68);
        } else if (roll < 74) {
            if (pages < 2) continue;
            note("B DELETE");
            tapClient(5, 83);
        } else if (roll < 86) {
            // The page list: a changed page is saved before it opens, and the current page is loaded
            // again when it closes after a move.
            if (pages < 2) continue;
            int position = pick(pages), delta = pick(2) ? 1 : -1;
            note("B MOVE " + std::to_string(position) + " " + std::to_string(delta));
            if (pageDirty) saveCurrentPage();
            movePage(position, delta);
            loadCurrentPage();
        } else if (roll < 96) {
            // Days ahead, so no alarm comes due while the run goes on.
            int index = 20 + pick(6);
            int checked = SendMessageW(alarmCheckbox, BM_GETCHECK, 0, 0) ? 1 : 0;
            note("B ALARM " + std::to_string(index) + " " + std::to_string(ReminderIntervalMinutes[index]) + " " +
                 std::to_string(nowTicks()) + " " + std::to_string(checked));
            SendMessageW(intervalCombo, CB_SETCURSEL, index, 0);
            SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(IDC_INTERVALCOMBO, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(intervalCombo));
            pump();
            note("E ALARM " + hex(&currentPage, 20));
            continue;
        } else {
            // The program's own close control: the page saved when changed, then the compaction at exit.
            note("B EXIT");
            SendMessageW(MainWindow, WM_COMMAND, kSaveAndCloseCommand, 0);
            pump();
            shutDownProgram();
            note("E EXIT");
            ::_exit(0);
        }
        pump();
        note("E " + std::to_string(header.currentPosition));
    }
    return 0;
}
