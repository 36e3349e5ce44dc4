// A device process for dialog tests: a fresh temporary root, the headless host and the window manager,
// plus input the way a user gives it (stylus and keys through the kernel's input queue).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gdi/png.h"
#include "host/host.h"
#include "kernel/kernel.h"
#include "kernel/window.h"
#include "system/process.h"
#include "windows.h"

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cedlg-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

class DeviceSession : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ce::DeviceRoot root(tmp.path() / "device");
        ASSERT_TRUE(root.create(error)) << error;
        ASSERT_TRUE(ce::Process::init(root.dir(), "headless", error)) << error;
        ASSERT_TRUE(ce::kernel::startUp(false, error)) << error;
    }
    void TearDown() override {
        ce::kernel::shutDown();
        ce::Process::shutdown();
    }

    std::filesystem::path fsDir() const { return tmp.path() / "device" / "fs"; }

    static void tap(int x, int y) {
        using K = ce::host::InputEvent::Kind;
        ce::kernel::injectInput({K::StylusDown, x, y});
        ce::kernel::injectInput({K::StylusUp, x, y});
    }
    static void tapCentre(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void key(uint32_t vk) {
        using K = ce::host::InputEvent::Kind;
        ce::kernel::injectInput({K::KeyDown, 0, 0, vk});
        ce::kernel::injectInput({K::KeyUp, 0, 0, vk});
    }
    static void shiftTab() {
        using K = ce::host::InputEvent::Kind;
        ce::kernel::injectInput({K::KeyDown, 0, 0, VK_SHIFT});
        key(VK_TAB);
        ce::kernel::injectInput({K::KeyUp, 0, 0, VK_SHIFT});
    }

    // The screen as a user sees it now, compared with (or, with CE_UPDATE_GOLDEN=1, written to) a golden PNG.
    static void expectScreenMatchesGolden(const std::filesystem::path& golden) {
        const ce::gdi::Surface& screen = ce::kernel::composedScreen();
        std::string error;
        if (std::getenv("CE_UPDATE_GOLDEN") || !std::filesystem::exists(golden)) {
            std::filesystem::create_directories(golden.parent_path());
            ASSERT_TRUE(ce::gdi::writePng(screen, golden, error)) << error;
            return;
        }
        ce::gdi::Surface expected;
        ASSERT_TRUE(ce::gdi::readPng(golden, expected, error)) << error;
        ASSERT_EQ(expected.width, screen.width);
        ASSERT_EQ(expected.height, screen.height);
        int differing = 0;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                if ((expected.rgbAt(x, y) & 0xFFFFFF) != (screen.rgbAt(x, y) & 0xFFFFFF)) ++differing;
        EXPECT_EQ(differing, 0) << "pixels differ from " << golden;
    }

    TempDir tmp;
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
