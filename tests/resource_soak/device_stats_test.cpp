// The device's live-object counts: each kind moves by exactly one when an object of that kind is made and
// back when it goes, and nothing else moves; shared icons and untranslated keys do not pile up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi/icon.h"
#include "kernel/state.h"
#include "kernel/stats.h"
#include "support/device_fixture.h"

namespace {

using ce::kernel::DeviceStats;

// Adds nothing to the fixture and only names the suite. The tests call the windowing API and the
// kernel in their own process, so a count can be read directly before and after a single call,
// which the soak test, asking through the command line, cannot do.
class DeviceStatsTest : public ce::testing::DeviceFixture {};

// Passes every message to the default handling and makes no objects itself, so the counts show
// only what the test creates.
LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Works from a table: each row makes one object, checks the counts, ends the object and checks
// them again. A new kind needs a row here and its field in the list the loops walk.
TEST_F(DeviceStatsTest, EachKindCountsItsOwnObjectsOnly) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = u"StatsProbe";
    ASSERT_TRUE(RegisterClassW(&wc));
    // Created before the loop, so it is already in every "before" count. The window dc and timer
    // rows borrow it, so it has to outlive them.
    HWND host = CreateWindowExW(0, u"StatsProbe", u"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);

    // The member pointer lets one loop read the same count from any snapshot. A null from make
    // means failure; end gets that same pointer back, casts it to its handle type and returns true
    // on success.
    struct Case {
        const char* kind;
        size_t DeviceStats::*field;
        std::function<void*()> make;
        std::function<bool(void*)> end;
    };
    const uint32_t pixels[4] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
    const std::vector<Case> cases = {
        {"pen", &DeviceStats::pens, [] { return CreatePen(PS_SOLID, 2, RGB(1, 2, 3)); },
         [](void* h) { return DeleteObject(h) != 0; }},
        {"brush", &DeviceStats::brushes, [] { return CreateSolidBrush(RGB(9, 9, 9)); },
         [](void* h) { return DeleteObject(h) != 0; }},
        {"font", &DeviceStats::fonts,
         [] {
             LOGFONTW lf{};
             lf.lfHeight = 12;
             return CreateFontIndirectW(&lf);
         },
         [](void* h) { return DeleteObject(h) != 0; }},
        {"bitmap", &DeviceStats::bitmaps, [] { return CreateBitmap(8, 8, 1, 1, nullptr); },
         [](void* h) { return DeleteObject(h) != 0; }},
        {"memory dc", &DeviceStats::dcs, [] { return CreateCompatibleDC(nullptr); },
         [](void* h) { return DeleteDC(static_cast<HDC>(h)) != 0; }},
        {"window dc", &DeviceStats::dcs, [host] { return GetDC(host); },
         [host](void* h) { return ReleaseDC(host, static_cast<HDC>(h)) != 0; }},
        {"icon", &DeviceStats::icons, [&pixels] { return ce::gdi::createIcon(2, 2, pixels, nullptr); },
         [](void* h) { return DestroyIcon(static_cast<HICON>(h)) != 0; }},
        {"window", &DeviceStats::windows,
         [] {
             return CreateWindowExW(0, u"StatsProbe", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
         },
         [](void* h) { return DestroyWindow(static_cast<HWND>(h)) != 0; }},
        {"timer", &DeviceStats::timers,
         [host] { return SetTimer(host, 7, 1000, nullptr) ? reinterpret_cast<void*>(host) : nullptr; },
         [](void* h) { return KillTimer(static_cast<HWND>(h), 7) != 0; }},
        {"file", &DeviceStats::handles,
         [] {
             // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null, so it is
             // turned into null for the loop's check to catch.
             HANDLE f = CreateFileW(u"\\probe.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             return f == INVALID_HANDLE_VALUE ? nullptr : f;
         },
         [](void* h) { return CloseHandle(h) != 0; }},
    };
    // Every counted field, to see that only the one of the kind moved.
    const std::vector<size_t DeviceStats::*> all = {&DeviceStats::windows, &DeviceStats::timers, &DeviceStats::dcs,
                                                    &DeviceStats::bitmaps, &DeviceStats::pens, &DeviceStats::brushes,
                                                    &DeviceStats::fonts,   &DeviceStats::icons, &DeviceStats::handles};
    for (const Case& c : cases) {
        // Taken afresh for each row, so a row is measured against the state just before it and not
        // against the start of the test.
        const DeviceStats before = ce::kernel::deviceStats();
        void* h = c.make();
        ASSERT_TRUE(h) << c.kind;
        pump();
        const DeviceStats during = ce::kernel::deviceStats();
        // For the pen row, pens must be one higher and the other eight fields unchanged. The two
        // dc rows share one field, so each of them must move dcs by one.
        for (auto f : all)
            EXPECT_EQ(during.*f, before.*f + (f == c.field ? 1 : 0)) << c.kind;
        ASSERT_TRUE(c.end(h)) << c.kind;
        pump();
        const DeviceStats after = ce::kernel::deviceStats();
        for (auto f : all) EXPECT_EQ(after.*f, before.*f) << c.kind;
    }
    // Stock objects are the device's own: never counted, and deleting one leaves them alone.
    const DeviceStats before = ce::kernel::deviceStats();
    HGDIOBJ stock = GetStockObject(BLACK_PEN);
    DeleteObject(stock);
    EXPECT_EQ(ce::kernel::deviceStats().pens, before.pens);
    EXPECT_EQ(GetStockObject(BLACK_PEN), stock);
    DestroyWindow(host);
}

TEST_F(DeviceStatsTest, TheJsonLineCarriesEveryCountAndTheMemory) {
    const DeviceStats s = ce::kernel::deviceStats();
    const std::string json = ce::kernel::statsJson(s);
    EXPECT_EQ(json.find('\n'), std::string::npos);
    // Searching with the quotes and the colon matches a whole key, not part of another word. The
    // soak test looks up these same names in the output of the stats command.
    for (const char* name : {"windows", "classes", "timers", "dcs", "bitmaps", "pens", "brushes", "fonts", "icons",
                             "handles", "rss_kb", "heap_bytes"})
        EXPECT_NE(json.find(std::string("\"") + name + "\":"), std::string::npos) << name;
    // Memory differs from run to run, so these two are only required to be nonzero.
    EXPECT_GT(s.residentKb, 0u);
    EXPECT_GT(s.heapBytes, 0u);
}

// Keys a dialog handles itself (Escape, Enter) are never translated; their characters must not be kept.
TEST_F(DeviceStatsTest, UntranslatedKeysLeaveNothingBehind) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = u"KeyProbe";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND w = CreateWindowExW(0, u"KeyProbe", u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                             nullptr);
    // Keyboard messages go to the window with the focus.
    SetFocus(w);
    // Injects a key down and up, empties the queue and returns the characters that arrived.
    // TranslateMessage posts WM_CHAR to the same queue, so a later pass of the loop picks it up:
    // 'A' with translation gives "a".
    auto press = [](unsigned vk, char16_t ch, bool translate) {
        ce::host::InputEvent d{ce::host::InputEvent::Kind::KeyDown};
        d.vk = vk;
        d.ch = ch;
        ce::kernel::injectInput(d);
        ce::host::InputEvent u{ce::host::InputEvent::Kind::KeyUp};
        u.vk = vk;
        ce::kernel::injectInput(u);
        std::u16string chars;
        MSG m;
        // PeekMessageW returns false on an empty queue, where GetMessageW would wait, so the loop
        // ends by itself.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_CHAR) chars += static_cast<char16_t>(m.wParam);
            if (translate) TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        return chars;
    };
    // Keeping one character per press would leave 600 entries; the limit of one allows for the
    // latest key.
    for (int i = 0; i < 600; ++i) press(VK_ESCAPE, 27, false);
    EXPECT_LE(ce::kernel::state().keyChars.size(), 1u);
    // Translation still gives each key its own character.
    EXPECT_EQ(press('A', u'a', true), u"a");
    // A second, different key shows that the character belongs to this press and is not left over
    // from 'A'.
    EXPECT_EQ(press('B', u'b', true), u"b");
    DestroyWindow(w);
}

}  // namespace
