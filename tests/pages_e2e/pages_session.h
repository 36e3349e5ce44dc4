// The program on a fresh headless device, shown and driven through `cedevice` as a user drives it: the
// page list, the sound buttons, the file-open dialog and the voice recorder.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e_session.h"

namespace pages_e2e {

using zorpa_e2e::run;
using zorpa_e2e::Window;
namespace fs = std::filesystem;

// A 16-bit mono PCM .wav in its canonical 44-byte form, as the recorder writes it back.
inline std::vector<unsigned char> makeWav(int rate, const std::vector<int16_t>& samples) {
    std::vector<unsigned char> out;
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    u32(36 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(data);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    return out;
}

// A short tone; `seed` makes takes that differ in every sample.
inline std::vector<unsigned char> toneWav(int seed, int count = 800) {
    std::vector<int16_t> s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<int16_t>(((i * (7 + seed)) % 200 - 100) * (50 + seed)));
    return makeWav(8000, s);
}

inline void writeBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using ce::testing::readBytes;

inline std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// The control positions of the caption strip, tool strip and page operations, in client pixels.
struct Strip {
    static constexpr int kNewPageAfterY = 53;     // second page-operation button
    static constexpr int kTitleX = 30, kTitleY = 20;
};

class Session : public zorpa_e2e::Device {
protected:
    // A 240x320 device at a fixed morning, the program started and its window shown.
    void openProgram() {
        makeInstalledDevice("--screen 240x320");
        if (HasFatalFailure()) return;
        ASSERT_EQ(ce("clock set \"2026-03-05 09:00:00\"").code, 0);
        showProgram();
    }
    void showProgram() {
        ASSERT_GT(start(), 0) << lastRun;
        tapIcon();
        Window main = find("ZORPA!");
        ASSERT_TRUE(main.visible);
        // The window never moves: its client origin (inside the one-pixel border) is taken once.
        originX = main.rect[0] + 1;
        originY = main.rect[1] + 1;
        width = main.width() - 2;
    }

    // Input is only queued by `cedevice tap`: whatever reads the device's state lets the program handle it
    // first. (`cedevice windows` and `screenshot` wait by themselves.)
    void settle() { ce("wait-idle"); }
    std::vector<unsigned char> fileBytes() {
        settle();
        return Device::fileBytes();
    }
    FileHeader fileHeader() {
        settle();
        return Device::fileHeader();
    }
    PageRecord fileRecord(int slot) {
        settle();
        return Device::fileRecord(slot);
    }
    std::vector<unsigned char> deviceFile(const std::string& rel) {
        settle();
        return readBytes(devicePath(rel));
    }
    std::string soundNow() {
        settle();
        return ce("sound").out;
    }

    // A screenshot, kept in $PAGES_E2E_SHOTS for a person to look at when that is set.
    void screenshot(const std::string& name) {
        const char* keep = std::getenv("PAGES_E2E_SHOTS");
        fs::path file = keep && *keep ? fs::path(keep) / name : root / name;
        ASSERT_EQ(ce("screenshot '" + file.string() + "'").code, 0);
    }

    // The first visible window of `cls` whose text is `text`.
    Window findText(const std::string& cls, const std::string& text) {
        for (const Window& w : windows())
            if (w.cls == cls && w.text == text && w.visible) return w;
        return Window{};
    }
    static bool exists(const Window& w) { return !w.line.empty(); }
    void tapAt(int x, int y) { ASSERT_EQ(ce("tap " + std::to_string(x) + " " + std::to_string(y)).code, 0); }
    void tapCentre(const Window& w) {
        ASSERT_TRUE(exists(w)) << "no such window to tap";
        tapAt((w.rect[0] + w.rect[2]) / 2, (w.rect[1] + w.rect[3]) / 2);
    }
    void tapButton(const std::string& text) { tapCentre(findText("BUTTON", text)); }

    void tapIn(int x, int y) { tapAt(originX + x, originY + y); }

    // Titles: a tap into the title field, then typing.
    void typeTitle(const std::string& title) {
        tapIn(Strip::kTitleX, Strip::kTitleY);
        ce("type '" + title + "'");
    }
    // A new page at the end, titled unless `title` is empty.
    void newPageAfter(const std::string& title) {
        tapIn(5, Strip::kNewPageAfterY);
        if (!title.empty()) typeTitle(title);
    }
    std::string titleShown() { return find("EDIT", 1005).text; }
    int sliderPos() {
        std::smatch m;
        std::string line = find("msctls_trackbar32", 1002).line;
        return std::regex_search(line, m, std::regex("\"pos\":(-?\\d+)")) ? std::stoi(m[1]) : -1;
    }

    // Caption-strip buttons, counted from the right end of the client area.
    void tapChooseSound() { tapIn(width - 50, 7); }
    void tapRecordVoice() { tapIn(width - 62, 7); }
    void tapPageListButton() { tapIn(width - 8, 22); }

    // The page list, with its entries' geometry read from the list box on screen.
    Window pageList() { return find("LISTBOX", 200); }
    static std::vector<std::string> items(const Window& w) {
        std::vector<std::string> out;
        std::smatch m;
        if (!std::regex_search(w.line, m, std::regex("\"items\":\\[((\"([^\"\\\\]|\\\\.)*\",?)*)\\]"))) return out;
        std::string list = m[1];
        std::regex item("\"((?:[^\"\\\\]|\\\\.)*)\"");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }
    static int selectedIndex(const Window& w) {
        std::smatch m;
        return std::regex_search(w.line, m, std::regex("\"selected\":(-?\\d+)")) ? std::stoi(m[1]) : -2;
    }
    // Entries are one text line high: a list of 72 dialog units shows 72 / 8 lines of the dialog's font, and
    // a row is a line and one pixel.
    static int rowHeight(const Window& list) { return list.height() * 8 / 72 + 1; }
    void tapEntry(const Window& list, int index) {
        tapAt((list.rect[0] + list.rect[2]) / 2 - 10, list.rect[1] + 1 + index * rowHeight(list) + rowHeight(list) / 2);
    }
    void doubleTapAt(int x, int y) { ce("double-tap " + std::to_string(x) + " " + std::to_string(y)); }
    void doubleTapEntry(const Window& list, int index) {
        doubleTapAt((list.rect[0] + list.rect[2]) / 2 - 10, list.rect[1] + 1 + index * rowHeight(list) + rowHeight(list) / 2);
    }

    std::u16string soundOfPosition(int position) {
        FileHeader h = fileHeader();
        return fileRecord(h.pageOrder[position]).soundPath;
    }
    // "DefAlarmSnd", empty when the value is not there.
    std::string registryAlarmSound() {
        settle();
        auto r = ce("reg get 'HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!' DefAlarmSnd");
        if (r.code != 0) return "";
        std::string out = r.out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // Arms an alarm ten minutes from now on the current page through the interval list.
    void armTenMinutes() {
        tapCentre(find("COMBOBOX", 1003));
        ce("key Down Down Down Down Down Enter");
    }
    // Lets the alarm moment pass and waits until the device plays the looped alarm sound.
    std::string soundAfter(int seconds) {
        settle();   // the alarm is armed before the time passes
        ce("clock advance " + std::to_string(seconds));
        std::string sound;
        for (int i = 0; i < 30 && sound.find("looped") == std::string::npos; ++i) {
            ce("wait-idle --timeout 2");
            sound = ce("sound").out;
        }
        return sound;
    }

    int originX = 0, originY = 0, width = 0;
};

}  // namespace pages_e2e
