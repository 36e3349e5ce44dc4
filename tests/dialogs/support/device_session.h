// A device process for dialog tests: a fresh temporary root, the headless host and the window manager,
// plus input the way a user gives it (stylus and keys through the kernel's input queue).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "kernel/kernel.h"
#include "kernel/window.h"
#include "support/device_fixture.h"
#include "support/golden_screen.h"
#include "windows.h"

class DeviceSession : public ce::testing::DeviceFixture {
public:
    // Input queued in the kernel without being dispatched, unlike the fixture's tap and key: the dialog's
    // modal loop takes it.
    static void queueTap(int x, int y) {
        using K = ce::host::InputEvent::Kind;
        ce::kernel::injectInput({K::StylusDown, x, y});
        ce::kernel::injectInput({K::StylusUp, x, y});
    }
    static void queueTapCentre(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        queueTap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void queueKey(uint32_t vk) {
        using K = ce::host::InputEvent::Kind;
        ce::kernel::injectInput({K::KeyDown, 0, 0, vk});
        ce::kernel::injectInput({K::KeyUp, 0, 0, vk});
    }
    static void queueShiftTab() {
        using K = ce::host::InputEvent::Kind;
        ce::kernel::injectInput({K::KeyDown, 0, 0, VK_SHIFT});
        queueKey(VK_TAB);
        ce::kernel::injectInput({K::KeyUp, 0, 0, VK_SHIFT});
    }

    static void expectScreenMatchesGolden(const std::filesystem::path& golden) {
        ce::testing::expectScreenMatchesGolden(golden);
    }
};

// A plain top-level window to own dialogs; it counts its timer ticks and runs queued steps on them.
struct OwnerWindow {
    HWND hwnd = nullptr;
    int timerTicks = 0;
    std::vector<std::function<void()>> steps;   // one step per tick of timer 2, in order
    size_t nextStep = 0;

    static LRESULT proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(h, GWL_USERDATA));
        if (self && msg == WM_TIMER && wParam == 1) {
            ++self->timerTicks;
            return 0;
        }
        if (self && msg == WM_TIMER && wParam == 2) {
            if (self->nextStep < self->steps.size()) {
                // A copy: the step may add steps (and run a nested modal loop) while it runs.
                std::function<void()> step = self->steps[self->nextStep++];
                step();
            }
            if (self->nextStep >= self->steps.size()) KillTimer(h, 2);
            return 0;
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    }

    void create() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = u"TestOwner";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, u"TestOwner", u"Owner", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr, nullptr,
                               nullptr);
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Makes `step` the next one to run (from inside a step that opens a nested modal loop).
    void then(std::function<void()> step) {
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(nextStep), std::move(step));
        SetTimer(hwnd, 2, 20, nullptr);
    }
    // Runs the steps one per timer tick: the modal loop dispatches them, after painting what is up.
    void runSteps(std::vector<std::function<void()>> s, UINT everyMs = 20) {
        steps = std::move(s);
        nextStep = 0;
        SetTimer(hwnd, 2, everyMs, nullptr);
    }
};
