// A device for in-process tests: a fresh temporary root, the headless host and a running window manager.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/kernel.h"
#include "startup/startup.h"
#include "system/device_root.h"
#include "system/process.h"
#include "windows.h"

namespace ce::testing {

class DeviceFixture : public ::testing::Test {
protected:
    // Screen size and operating-system version of the test device.
    virtual Profile profile() const { return Profile{}; }

    void SetUp() override {
        char pattern[] = "/tmp/ce-test-XXXXXX";
        scratch_ = ::mkdtemp(pattern);
        root_ = scratch_ / "device";
        DeviceRoot root(root_);
        std::string error;
        ASSERT_TRUE(root.create(error)) << error;
        ASSERT_TRUE(root.writeProfile(profile()));
        ASSERT_TRUE(Process::init(root_, "headless", error)) << error;
        ASSERT_TRUE(startup::startUp(false, error)) << error;
    }

    void TearDown() override {
        kernel::shutDown();
        Process::shutdown();
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }

    // The device started again with another profile, as after a reset of the handheld.
    void restartWith(const Profile& profile) {
        kernel::shutDown();
        Process::shutdown();
        std::string error;
        ASSERT_TRUE(DeviceRoot(root_).writeProfile(profile));
        ASSERT_TRUE(Process::init(root_, "headless", error)) << error;
        ASSERT_TRUE(startup::startUp(false, error)) << error;
    }

    const std::filesystem::path& root() const { return root_; }
    DeviceRoot device() const { return DeviceRoot(root_); }
    // The device's file system ("\") on the host.
    std::filesystem::path fsDir() const { return root_ / "fs"; }
    // A host folder beside the device root: outside everything a program of the device may reach.
    const std::filesystem::path& scratch() const { return scratch_; }

    static void hostWrite(const std::filesystem::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string hostRead(const std::filesystem::path& p) {
        auto text = readWholeFile(p);
        return text ? *text : std::string("<missing>");
    }

public:
    // Input and queries need no fixture state, so tables of cases can use them too.

    // Dispatches everything that is waiting (posted messages, input, paints, due timers); the guard stops a
    // window that keeps posting to itself from hanging the test.
    static void pump() {
        MSG m;
        for (int guard = 0; guard < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
            if (m.message == WM_QUIT) break;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }

    // Stylus and keys, as the user gives them; each is handled before the call returns.
    // Press and release queued together, as a quick tap comes: input goes before timers, so a timer-driven
    // script cannot run its next step between them (on a busy machine its timer comes due meanwhile), and
    // a modal loop the press opens gets the release, as it would from a person.
    static void tap(int x, int y) {
        kernel::injectInput({host::InputEvent::Kind::StylusDown, x, y});
        kernel::injectInput({host::InputEvent::Kind::StylusUp, x, y});
        pump();
    }
    static void down(int x, int y) { send({host::InputEvent::Kind::StylusDown, x, y}); }
    static void move(int x, int y) { send({host::InputEvent::Kind::StylusMove, x, y}); }
    static void up(int x, int y) { send({host::InputEvent::Kind::StylusUp, x, y}); }
    static void key(unsigned vk, char16_t ch = 0) {
        host::InputEvent d{host::InputEvent::Kind::KeyDown};
        d.vk = vk;
        d.ch = ch;
        send(d);
        host::InputEvent u{host::InputEvent::Kind::KeyUp};
        u.vk = vk;
        send(u);
    }
    static void type(std::u16string_view text) {
        for (char16_t c : text) {
            unsigned vk = (c >= u'a' && c <= u'z') ? c - u'a' + 'A' : (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ? c : 0xE7;
            key(vk, c);
        }
    }
    static void send(const host::InputEvent& e) {
        kernel::injectInput(e);
        pump();
    }

private:
    std::filesystem::path scratch_, root_;
};

}  // namespace ce::testing
