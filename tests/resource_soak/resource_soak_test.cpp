// A long session with the real program: page switches with the hardware keys, pen strokes, and every dialog
// opened and closed again (About, page list, alarm setting, file-open, voice recorder). After a warm-up the
// program's device objects must be exactly where they were and its heap must not grow.
//
// RESOURCE_SOAK_ROUNDS sets the number of rounds (each: ten page switches, one stroke, one dialog).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/installed_device.h"
#include "support/program_socket.h"
#include "support/window_list.h"

namespace fs = std::filesystem;

namespace {

using ce::testing::jsonNumber;
using ce::testing::lineWith;
using ce::testing::ProgramSocket;
using ce::testing::Rect;
using ce::testing::rectOf;

constexpr unsigned kVkUp = 0x26, kVkDown = 0x28, kVkEnd = 0x23, kVkEnter = 0x0D, kVkEscape = 0x1B;
constexpr int kPages = 6;

int rounds() {
    const char* v = std::getenv("RESOURCE_SOAK_ROUNDS");
    int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 300;
}

int topLevels(const std::string& all) {
    int n = 0;
    for (size_t at = all.find("\"parent\":0,"); at != std::string::npos; at = all.find("\"parent\":0,", at + 1)) ++n;
    return n;
}

// The counts that must come back exactly; memory is judged separately.
const char* const kCounted[] = {"windows", "classes", "timers", "dcs", "bitmaps", "pens",
                                "brushes", "fonts",   "icons",  "handles"};

class ResourceSoak : public ce::testing::InstalledDevice {
protected:
    void SetUp() override {
        makeInstalledDevice();
        if (HasFatalFailure()) return;
        // Under the address sanitizer freed blocks are held back for a while, which reads as resident memory
        // growing; the program is started without that hold so its memory means what it does in a release.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0").c_str(), 1);
        auto started = runProgram();
        ASSERT_EQ(started.code, 0) << started.out;
        program = std::make_unique<ProgramSocket>(root, std::atoi(started.out.c_str()));
        ASSERT_TRUE(program->idle());
        // Started by the user it waits in the notification area; its icon shows it.
        ASSERT_TRUE(tapAt(rectOf(lineWith(program->windows(), {"\"kind\":\"notifyicon\""}))));
        const std::string all = program->windows();
        const Rect main = rectOf(lineWith(all, {"\"class\":\"ZORPA!\""}));
        ASSERT_NE(lineWith(all, {"\"class\":\"ZORPA!\"", "\"visible\":true"}), "");
        originX = main.l + 1;
        originY = main.t + 1;
        clientWidth = main.r - main.l - 2;
        combo = rectOf(lineWith(all, {"\"class\":\"COMBOBOX\""}));
        canvas = rectOf(lineWith(all, {"\"class\":\"PIC\""}));
        for (int i = 1; i < kPages; ++i) ASSERT_TRUE(client(5, 46));   // "new page"
        ASSERT_NE(lineWith(program->windows(), {"\"max\":" + std::to_string(kPages - 1)}), "");
    }
    bool tapAt(const Rect& r) { return r.r > r.l && program->tap(r.cx(), r.cy()); }
    bool client(int x, int y) { return program->tap(originX + x, originY + y); }
    int sliderPos() {
        long long pos = jsonNumber(lineWith(program->windows(), {"\"class\":\"msctls_trackbar32\""}), "pos");
        return static_cast<int>(pos);
    }

    // Ten page switches with the hardware keys: down through the pages and back.
    void switchPages(int& switches) {
        const int start = sliderPos();
        for (int i = 0; i < kPages - 1; ++i, ++switches) ASSERT_TRUE(program->key(kVkDown));
        ASSERT_EQ(sliderPos(), kPages - 1 > start ? kPages - 1 : start);
        for (int i = 0; i < kPages - 1; ++i, ++switches) ASSERT_TRUE(program->key(kVkUp));
        ASSERT_EQ(sliderPos(), 0);
    }

    // A pen stroke across the canvas; the page is then changed and saved by the next switch.
    void stroke(int n) {
        const int x0 = canvas.l + 10 + (n * 7) % (canvas.r - canvas.l - 60);
        const int y0 = canvas.t + 10 + (n * 13) % (canvas.b - canvas.t - 60);
        ASSERT_TRUE(program->down(x0, y0));
        for (int i = 1; i <= 8; ++i) ASSERT_TRUE(program->move(x0 + i * 5, y0 + (i % 3) * 6));
        ASSERT_TRUE(program->up(x0 + 45, y0 + 20));
    }

    // Opens one of the dialogs and closes it as a user would; checks it was there and has gone.
    void dialog(int which) {
        static const char* const names[] = {"About", "page list", "alarm setting", "file-open", "voice recorder"};
        SCOPED_TRACE(names[which]);
        switch (which) {
        case 0: ASSERT_TRUE(client(clientWidth - 34, 7)); break;
        case 1: ASSERT_TRUE(client(clientWidth - 8, 22)); break;
        case 2:   // "Custom..." is the list's last entry
            ASSERT_TRUE(tapAt(combo));
            ASSERT_TRUE(program->key(kVkEnd));
            ASSERT_TRUE(program->key(kVkEnter, 13));
            break;
        case 3: ASSERT_TRUE(client(clientWidth - 48, 7)); break;
        case 4: ASSERT_TRUE(client(clientWidth - 62, 7)); break;
        }
        std::string all = program->windows();
        ASSERT_EQ(topLevels(all), 2) << all;
        if (which == 4) {
            // The recorder is a window of its own, not a dialog: its Cancel button closes it.
            ASSERT_NE(lineWith(all, {"\"class\":\"VoiceRecorder\""}), "");
            ASSERT_TRUE(tapAt(rectOf(lineWith(all, {"\"class\":\"BUTTON\"", "\"text\":\"Cancel\""}))));
        } else {
            ASSERT_TRUE(program->key(kVkEscape, 27));
        }
        all = program->windows();
        ASSERT_EQ(topLevels(all), 1) << all;
    }

    void round(int n, int& switches) {
        switchPages(switches);
        stroke(n);
        dialog(n % 5);
    }

    std::unique_ptr<ProgramSocket> program;
    int originX = 0, originY = 0, clientWidth = 0;
    Rect combo, canvas;
};

TEST_F(ResourceSoak, ALongSessionGivesBackEveryObjectAndItsMemory) {
    int switches = 0;
    // Warm-up: every dialog twice, so what is made once per run (fonts, shared icons, classes) exists.
    for (int n = 0; n < 10; ++n) {
        round(n, switches);
        if (HasFatalFailure()) return;
    }
    // The stats request of `cedevice`, as a person would ask it.
    const auto first = ce("stats");
    ASSERT_EQ(first.code, 0) << first.out;
    const std::string before = first.out;
    const auto t0 = std::chrono::steady_clock::now();
    const int total = rounds();
    for (int n = 0; n < total; ++n) {
        round(n, switches);
        if (HasFatalFailure()) return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto last = ce("stats");
    ASSERT_EQ(last.code, 0) << last.out;
    const std::string after = last.out;
    std::printf("resource soak: %d rounds, %d page switches, %d strokes, %d dialogs in %.1f s\n  before %s  after  %s",
                total + 10, switches, total + 10, total + 10, seconds, before.c_str(), after.c_str());
    for (const char* name : kCounted) {
        EXPECT_GE(jsonNumber(before, name), 0) << name;
        EXPECT_EQ(jsonNumber(after, name), jsonNumber(before, name)) << name;
    }
    // The heap may move by what a few pages and window texts hold at different moments, never with the rounds.
    const long long heapGrowth = jsonNumber(after, "heap_bytes") - jsonNumber(before, "heap_bytes");
    EXPECT_LT(heapGrowth, 64 * 1024) << "heap grew by " << heapGrowth << " bytes over " << total << " rounds";
    // Resident memory settles after the warm-up: pages of the heap touched once stay resident, no more.
    const long long rssGrowth = jsonNumber(after, "rss_kb") - jsonNumber(before, "rss_kb");
    EXPECT_LT(rssGrowth, 4 * 1024) << "resident memory grew by " << rssGrowth << " kB over " << total << " rounds";
}

}  // namespace
