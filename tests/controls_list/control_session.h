// A device process for control tests: a fresh temporary root, the headless host and the window
// manager; a parent window that records what its controls tell it; input the way a user gives it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commctrl.h"
#include "host/host.h"
#include "kernel/kernel.h"
#include "kernel/window.h"
#include "support/device_fixture.h"
#include "support/golden_screen.h"
#include "support/message_log.h"
#include "windows.h"

namespace ctltest {

// One notification as the parent saw it, with what the control answered at that moment.
struct Note {
    UINT msg = 0;        // WM_COMMAND, WM_NOTIFY, WM_HSCROLL
    int code = 0;        // notification or scroll code
    int id = 0;
    int value = 0;       // current selection / position asked back while the notification was handled
    int extra = 0;       // HIWORD of WM_HSCROLL, or the dropped state of a combo
    SYSTEMTIME date{};   // stSelStart of month calendar notifications
};

// What the parent asked back of its controls while their notifications came; the messages themselves go to
// the shared message log, marked as the parent's.
class ParentNotes {
public:
    std::vector<Note> notes;
    // Runs inside the parent for each note (a test may destroy the control from it).
    std::function<void(const Note&, HWND from)> onNote;

    std::vector<int> codes(UINT msg) const {
        std::vector<int> out;
        for (const auto& n : notes)
            if (n.msg == msg) out.push_back(n.code);
        return out;
    }
};

inline LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (ce::testing::interesting(msg)) ce::testing::recordMessage(hwnd, msg, wParam, lParam, ce::testing::kParent);
    auto* rec = reinterpret_cast<ParentNotes*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (!rec) return ce::testing::defaultProc(hwnd, msg, wParam, lParam);
    Note n;
    n.msg = msg;
    HWND from = nullptr;
    switch (msg) {
    case WM_COMMAND: {
        from = reinterpret_cast<HWND>(lParam);
        n.id = LOWORD(wParam);
        n.code = HIWORD(wParam);
        char16_t name[32] = {};
        GetClassNameW(from, name, 32);
        const std::u16string c = name;
        if (c == u"COMBOBOX") {
            n.value = static_cast<int>(SendMessageW(from, CB_GETCURSEL, 0, 0));
            n.extra = static_cast<int>(SendMessageW(from, CB_GETDROPPEDSTATE, 0, 0));
        } else if (c == u"LISTBOX") {
            n.value = static_cast<int>(SendMessageW(from, LB_GETCURSEL, 0, 0));
        }
        break;
    }
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        from = hdr->hwndFrom;
        n.id = static_cast<int>(hdr->idFrom);
        n.code = static_cast<int>(hdr->code);
        n.date = reinterpret_cast<const NMSELCHANGE*>(lParam)->stSelStart;
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        from = reinterpret_cast<HWND>(lParam);
        n.code = LOWORD(wParam);
        n.extra = HIWORD(wParam);
        n.value = static_cast<int>(SendMessageW(from, TBM_GETPOS, 0, 0));
        break;
    default:
        return ce::testing::defaultProc(hwnd, msg, wParam, lParam);
    }
    rec->notes.push_back(n);
    if (rec->onNote) rec->onNote(n, from);
    return 0;
}

class ControlSession : public ce::testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        ce::testing::clearMessageLog();
        InitCommonControls();
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));

        WNDCLASSW wc{};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = u"CtlTestParent";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, u"CtlTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        SetWindowLongPtrW(parent, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&rec));
        pump();
    }
    void TearDown() override {
        if (IsWindow(parent)) DestroyWindow(parent);
        DeviceFixture::TearDown();
    }

    HWND child(LPCWSTR cls, DWORD style, int x, int y, int w, int h, int id = 100) {
        HWND hwnd = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        pump();
        return hwnd;
    }

    using K = ce::host::InputEvent::Kind;
    // Stylus input at client coordinates of `hwnd`.
    static POINT screenPoint(HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return p;
    }
    static void down(HWND hwnd, int x, int y) {
        const POINT p = screenPoint(hwnd, x, y);
        ce::kernel::injectInput({K::StylusDown, p.x, p.y});
        pump();
    }
    static void move(HWND hwnd, int x, int y) {
        const POINT p = screenPoint(hwnd, x, y);
        ce::kernel::injectInput({K::StylusMove, p.x, p.y});
        pump();
    }
    static void up(HWND hwnd, int x, int y) {
        const POINT p = screenPoint(hwnd, x, y);
        ce::kernel::injectInput({K::StylusUp, p.x, p.y});
        pump();
    }
    static void tap(HWND hwnd, int x, int y) {
        down(hwnd, x, y);
        up(hwnd, x, y);
    }
    static void key(uint32_t vk) {
        ce::kernel::injectInput({K::KeyDown, 0, 0, vk});
        ce::kernel::injectInput({K::KeyUp, 0, 0, vk});
        pump();
    }

    // The screen now, against a golden PNG (written when missing or with CE_UPDATE_GOLDEN=1).
    static void expectScreenMatchesGolden(const std::string& name) {
        pump();
        ce::testing::expectScreenMatchesGolden(std::filesystem::path(CE_TEST_GOLDEN_DIR) / (name + ".png"));
    }

    ParentNotes rec;
    HWND parent = nullptr;
};

}  // namespace ctltest
