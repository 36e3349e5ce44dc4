// The program's main window built in this process on a fresh device with the program's resources, the
// clock set by the test, and helpers to script modal dialogs and to read the data file.
#pragma once
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "dialogs/alarm_dialogs.h"
#include "mainwin/mainwin.h"
#include "mainwin/page_view.h"
#include "reminders/alarm_time.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "sound/sound.h"
#include "store/store.h"
#include "support/device_fixture.h"
#include "system/clock.h"
#include "timed/timed_service.h"
#include "timed/timed_start.h"

namespace zorpa_test {

inline SYSTEMTIME at(int y, int mo, int d, int h, int mi, int s = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    return st;
}

inline uint64_t ticksOf(const SYSTEMTIME& st) {
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return toTicks(ft);
}

constexpr uint64_t kMinute = 600'000'000ULL;
constexpr uint64_t kSecond = 10'000'000ULL;

// A short 16-bit mono PCM wave file.
inline void writeWav(const std::filesystem::path& path) {
    std::vector<uint8_t> b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t samples = 800;
    tag("RIFF");
    u32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    tag("data");
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 20) * 1000));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::u16string decimal(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

inline std::u16string textOf(HWND h) {
    char16_t buf[300] = {};
    GetWindowTextW(h, buf, 300);
    return buf;
}

inline HWND childWithText(HWND parent, const std::u16string& text) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (textOf(c) == text) return c;
    return nullptr;
}

inline HWND childOfClass(HWND parent, const std::u16string& cls, int nth = 0) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char16_t name[64] = {};
        GetClassNameW(c, name, 64);
        if (cls == name && nth-- == 0) return c;
    }
    return nullptr;
}

// Every text of a window's static children: what a message box says.
inline std::u16string staticTexts(HWND window) {
    std::u16string out;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char16_t name[64] = {};
        GetClassNameW(c, name, 64);
        if (std::u16string(name) == u"STATIC") out += textOf(c);
    }
    return out;
}

class ZorpaSession : public ce::testing::DeviceFixture {
protected:
    virtual int osMajor() const { return 3; }
    virtual SYSTEMTIME startTime() const { return at(2000, 3, 5, 14, 2, 0); }
    ce::Profile profile() const override {
        ce::Profile p;
        p.osMajor = osMajor();
        return p;
    }

    void SetUp() override {
        DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        resetProgramState();
        writeWav(hostPath("Program Files/Zorpa/zorpa.wav"));
        setRegistryString(u"InstallDir", u"\\Program Files\\Zorpa");
        setClock(startTime());
        ASSERT_TRUE(readInstallation());
        chooseDeviceModel();
        startWindow();
    }

    void TearDown() override {
        endWindow();
        ce::timed::stopService(ce::DeviceRoot(root()), 5000);
        unsetenv("CEDEVICE_VOICE_INPUT");
        DeviceFixture::TearDown();
    }

    // A short wave file stands in for the microphone of the voice recorder, until the test ends.
    void feedVoiceInput() {
        const std::string input = (root() / "voice-input.wav").string();
        writeWav(input);
        setenv("CEDEVICE_VOICE_INPUT", input.c_str(), 1);
    }

    // Everything the program keeps in memory as a fresh run has it, each subsystem putting back its own.
    static void resetProgramState() {
        resetShellState();
        resetStoreState();
        resetCanvasState();
        resetMainWindowState();
        resetReminderState();
        resetAlarmDialogState();
    }

    // The program's window as a start by the user builds it (without hiding it).
    void startWindow() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        UnregisterClassW(u"ZORPA!", instance);   // registered again, as by a new run
        UnregisterClassW(u"PIC", instance);
        ASSERT_TRUE(registerWindowClasses(instance));
        ASSERT_TRUE(createMainWindow(instance, SW_SHOW));
        pump();
    }

    void endWindow() {
        if (soundPlaying) stopAlarmSound();
        if (MainWindow && IsWindow(MainWindow)) {
            KillTimer(MainWindow, alarmTimerId);
            DestroyWindow(MainWindow);
        }
        MainWindow = nullptr;
        if (dataFile != INVALID_HANDLE_VALUE) CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
        if (canvasDC) DeleteDC(canvasDC);
        if (canvasBitmap) DeleteObject(canvasBitmap);
        canvasDC = nullptr;
        canvasBitmap = nullptr;
        pump();
    }

    // Closes the program the way its own exit does and builds it again from the file and the registry.
    void restart() {
        endWindow();
        resetProgramState();
        ASSERT_TRUE(readInstallation());
        chooseDeviceModel();
        startWindow();
    }

    std::filesystem::path hostPath(const std::string& devicePath) const { return root() / "fs" / devicePath; }

    static void setRegistryString(const char16_t* name, const char16_t* value) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        WCHAR noClass[1] = {};
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Apps\\Velmont Zorpa!", 0, noClass, 0, 0, nullptr, &key,
                        &disposition);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * 2));
        RegCloseKey(key);
    }

    static std::u16string registryString(const char16_t* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Apps\\Velmont Zorpa!", 0, 0, &key) != 0) return u"<no key>";
        WCHAR value[260] = {};
        DWORD size = sizeof(value);
        DWORD type = 0;
        LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return r == 0 ? std::u16string(value) : u"<none>";
    }

    static void setClock(const SYSTEMTIME& st) {
        SYSTEMTIME copy = st;
        ASSERT_TRUE(SetLocalTime(&copy));
    }

    // Lets `seconds` of device time pass: wall clock and tick count together, so timers come due.
    void advance(int seconds) {
        ce::DeviceRoot r(root());
        ce::ClockOffsets c = r.readClock();
        c.wallMs += seconds * 1000LL;
        c.tickMs += seconds * 1000LL;
        ASSERT_TRUE(r.writeClock(c));
        ce::Process::get().reloadClock();
        pump();
    }

    std::string sound() const { return ce::sound::describe(ce::DeviceRoot(root())); }

    // The pending timed start of the program, as device local time; 0 when none.
    uint64_t scheduledTicks() const {
        for (const auto& e : ce::timed::readTable(ce::DeviceRoot(root())))
            if (ce::timed::samePath(e.path, "\\Program Files\\Zorpa\\zorpa.exe"))
                return static_cast<uint64_t>(e.localMs) * 10'000ULL;
        return 0;
    }

    // --- Pages ---

    // Pages with these titles; the first is the store's own first page. Position 0 is current after.
    static void makePages(int count) {
        for (int i = 1; i < count; ++i) newPage(true);
        header.currentPosition = 0;
        loadCurrentPage();
    }

    static PageRecord record(int position) {
        PageRecord r{};
        readRecord(slotOfPosition(position), r);
        return r;
    }

    // Gives the page at `position` an alarm moment in the file (and in memory when it is current).
    static void putAlarm(int position, uint64_t ticks, bool armed) {
        PageRecord r = record(position);
        r.alarmTime = fromTicks(ticks);
        r.flags = armed ? PAGE_ALARM_ARMED : 0;
        writeRecordPrefix(slotOfPosition(position), r, kRecordSize);
        if (position == header.currentPosition) {
            currentPage.alarmTime = r.alarmTime;
            currentPage.flags = r.flags;
        }
    }

    static void putSound(int position, const char16_t* path) {
        PageRecord r = record(position);
        lstrcpynW(r.soundPath, path, 260);
        writeRecordPrefix(slotOfPosition(position), r, kRecordSize);
        if (position == header.currentPosition) lstrcpynW(currentPage.soundPath, path, 260);
    }

    static std::u16string caption() {
        WCHAR text[128];
        captionText(text);
        return text;
    }

    // The main window's controls, used as the user uses them.
    static void chooseInterval(int index) {
        SendMessageW(intervalCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(IDC_INTERVALCOMBO, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(intervalCombo));
    }
    static void tapCentre(HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A tap at a point of the main window's client area.
    static void tapClient(int x, int y) {
        POINT p{x, y};
        ClientToScreen(MainWindow, &p);
        tap(p.x, p.y);
    }
    static bool boxTicked() { return SendMessageW(alarmCheckbox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // --- Scripts for modal loops ---

    // Runs `action` (which enters a modal loop) while `steps` run one per pass of the loop, each after the
    // input and messages of the one before have been handled. A script that does not end its dialogs
    // fails and has its windows cancelled.
    void runScripted(const std::function<void()>& action, std::vector<std::function<void()>> steps) {
        script_ = std::move(steps);
        next_ = 0;
        idle_ = 0;
        waits_ = 0;
        scriptDone_ = false;
        WNDCLASSW wc{};
        wc.lpfnWndProc = scriptProc;
        wc.lpszClassName = u"TestScript";
        RegisterClassW(&wc);
        HWND driver = CreateWindowExW(0, u"TestScript", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        self_ = this;
        SetTimer(driver, 1, 1, nullptr);
        action();
        scriptDone_ = true;
        KillTimer(driver, 1);
        DestroyWindow(driver);
        self_ = nullptr;
        EXPECT_EQ(next_, script_.size()) << "the modal loop ended before the script";
    }

    static LRESULT CALLBACK scriptProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg != WM_TIMER || !self_ || self_->scriptDone_) return DefWindowProcW(h, msg, w, l);
        ZorpaSession& s = *self_;
        if (s.next_ < s.script_.size()) {
            auto step = s.script_[s.next_++];
            step();
        } else if (++s.idle_ > 2000) {
            ADD_FAILURE() << "a dialog stayed open after the script";
            PostMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
        }
        return 0;
    }

    static HWND active() { return GetActiveWindow(); }

    // A step that holds the script until `done` holds (the modal loop keeps running meanwhile).
    std::function<void()> waitUntil(std::function<bool()> done) {
        return [this, done] {
            if (done()) return;
            if (++waits_ > 2000) {
                ADD_FAILURE() << "the awaited state never came";
                return;
            }
            --next_;
        };
    }

    std::vector<std::function<void()>> script_;
    size_t next_ = 0;
    int idle_ = 0;
    int waits_ = 0;
    bool scriptDone_ = false;
    static inline ZorpaSession* self_ = nullptr;
};

}  // namespace zorpa_test
