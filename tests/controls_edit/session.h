// A device process for tests of the edit, button and static controls: a fresh temporary root, the
// headless host and the window manager, a parent window that records what its controls tell it, and
// input given the way a user gives it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "kernel/kernel.h"
#include "kernel/window.h"
#include "support/device_fixture.h"
#include "support/golden_screen.h"
#include "support/message_log.h"
#include "windows.h"

namespace ctla {

// A WM_COMMAND notification as the parent saw it, with the sender's state at that moment.
struct Note {
    int id = 0;
    int code = 0;
    std::u16string text;   // the sender's text
    LRESULT check = 0;     // BM_GETCHECK of the sender
    bool operator==(const Note&) const = default;
};

// What the parent asked back of its controls while their notifications came; the messages themselves go to
// the shared message log, marked as the parent's.
struct ParentNotes {
    std::vector<Note> notes;
    std::vector<POINT> taps;   // WM_LBUTTONDOWN that reached the parent itself
    std::function<void(const Note&, HWND from)> onNote;

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const auto& n : notes) out.push_back(n.code);
        return out;
    }
};

inline std::u16string textOf(HWND hwnd) {
    char16_t buf[1024] = {};
    GetWindowTextW(hwnd, buf, 1024);
    return buf;
}

inline LRESULT CALLBACK recordingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (ce::testing::interesting(msg)) ce::testing::recordMessage(hwnd, msg, wParam, lParam, ce::testing::kParent);
    auto* rec = reinterpret_cast<ParentNotes*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (rec && msg == WM_COMMAND) {
        HWND from = reinterpret_cast<HWND>(lParam);
        Note n{LOWORD(wParam), HIWORD(wParam), textOf(from), SendMessageW(from, BM_GETCHECK, 0, 0)};
        rec->notes.push_back(n);
        if (rec->onNote) rec->onNote(n, from);
        return 0;
    }
    if (rec && msg == WM_LBUTTONDOWN) {
        rec->taps.push_back(POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        return 0;
    }
    return ce::testing::defaultProc(hwnd, msg, wParam, lParam);
}

class Session : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        ce::testing::clearMessageLog();
        WNDCLASSW wc{};
        wc.lpfnWndProc = recordingParent;
        wc.lpszClassName = u"CtlaParent";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, u"CtlaParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        SetWindowLongPtrW(parent, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&rec));
        pump();
    }
    void TearDown() override {
        if (IsWindow(parent)) DestroyWindow(parent);
        DeviceFixture::TearDown();
    }

    HWND child(LPCWSTR cls, DWORD style, LPCWSTR text, int x, int y, int w, int h, int id = 100) {
        HWND hwnd = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        pump();
        return hwnd;
    }

public:
    // Input and queries need no fixture state, so tables of cases can use them too.
    using K = ce::host::InputEvent::Kind;
    static void stylus(K kind, HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        ce::kernel::injectInput({kind, p.x, p.y});
        pump();
    }
    static void down(HWND hwnd, int x, int y) { stylus(K::StylusDown, hwnd, x, y); }
    static void move(HWND hwnd, int x, int y) { stylus(K::StylusMove, hwnd, x, y); }
    static void up(HWND hwnd, int x, int y) { stylus(K::StylusUp, hwnd, x, y); }
    static void tap(HWND hwnd, int x, int y) {
        down(hwnd, x, y);
        up(hwnd, x, y);
    }
    static void keyDown(uint32_t vk, char16_t ch = 0) {
        ce::host::InputEvent e{K::KeyDown};
        e.vk = vk;
        e.ch = ch;
        ce::kernel::injectInput(e);
        pump();
    }
    static void keyUp(uint32_t vk) {
        ce::host::InputEvent e{K::KeyUp};
        e.vk = vk;
        ce::kernel::injectInput(e);
        pump();
    }
    static void key(uint32_t vk, char16_t ch = 0) {
        keyDown(vk, ch);
        keyUp(vk);
    }
    // A key with Shift or Ctrl held.
    static void chord(uint32_t modifier, uint32_t vk) {
        keyDown(modifier);
        key(vk);
        keyUp(modifier);
    }
    static void type(std::u16string_view text) {
        for (char16_t c : text) {
            ce::host::InputEvent e{K::Char};
            e.ch = c;
            ce::kernel::injectInput(e);
        }
        pump();
    }

    // Client point of a character of an edit (EM_POSFROMCHAR), moved down into the middle of its line.
    static POINT charPoint(HWND edit, size_t index, int dx = 0) {
        LRESULT r = SendMessageW(edit, EM_POSFROMCHAR, index, 0);
        return POINT{static_cast<int16_t>(LOWORD(r)) + dx, static_cast<int16_t>(HIWORD(r)) + 5};
    }
    static std::pair<DWORD, DWORD> selection(HWND edit) {
        DWORD a = 0, b = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }

    // The screen now, against a golden PNG (written when missing or with CE_UPDATE_GOLDEN=1).
    static void expectScreenMatchesGolden(const std::string& name) {
        pump();
        ce::testing::expectScreenMatchesGolden(std::filesystem::path(CE_TEST_GOLDEN_DIR) / (name + ".png"));
    }

protected:
    ParentNotes rec;
    HWND parent = nullptr;
};

}  // namespace ctla
