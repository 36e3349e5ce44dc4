// The device driven from outside, as people and scripts drive it: `cedevice` against a running program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/golden_screen.h"
#include "support/installed_device.h"

namespace fs = std::filesystem;

namespace {

using Result = ce::testing::CommandResult;

// The demo program on a fresh device.
class DeviceE2E : public ce::testing::InstalledDevice {
protected:
    // A fatal assertion inside a helper returns only from that helper, so HasFatalFailure() has to
    // be asked here; without it the copy would go on with a device that was not made.
    void SetUp() override {
        makeDevice();
        if (HasFatalFailure()) return;
        fs::create_directories(devicePath("Windows"));
        fs::copy_file(DEMO_BIN, devicePath("Windows/demo.exe"));
    }
    // Takes the first "text" value in the window list, up to the next quote, or returns "" when
    // there is none. The 8 is the length of the searched key with its colon and opening quote, so
    // "text":"taps=0" gives taps=0.
    std::string caption() {
        std::string w = ce("windows").out;
        auto at = w.find("\"text\":\"");
        if (at == std::string::npos) return "";
        at += 8;
        return w.substr(at, w.find('"', at) - at);
    }
    // The ASSERT leaves only this helper when the screenshot command fails, so no comparison is
    // made against a picture that was not taken.
    void expectScreenLike(const std::string& golden) {
        fs::path shot = root / "shot.png";
        ASSERT_EQ(ce("screenshot " + shot.string()).code, 0);
        ce::testing::expectSameScreen(shot, fs::path(GOLDEN_DIR) / golden);
    }
};

TEST_F(DeviceE2E, ProgramIsDrivenAndPhotographedFromOutside) {
    ASSERT_EQ(ce("run --headless '\\Windows\\demo.exe' still").code, 0);
    EXPECT_EQ(caption().substr(0, 6), "taps=0");
    ASSERT_EQ(ce("tap 100 150").code, 0);
    ASSERT_EQ(ce("type Hello").code, 0);
    ASSERT_EQ(ce("key Backspace").code, 0);
    // Hello less one Backspace leaves Hell. The zero tick count also shows that no timer changed
    // the picture compared below.
    EXPECT_EQ(caption(), "taps=1 ticks=0 got=0 typed=Hell");
    // The picture: lines of three widths, raster operations, a 1-bit picture through a 2-bit bitmap,
    // focus rectangles, both fonts, the typed text, the tap's dot and the caret.
    expectScreenLike("demo_headless.png");
}

TEST_F(DeviceE2E, AdvancingTheClockFiresTimersWithoutWaiting) {
    ASSERT_EQ(ce("run --headless '\\Windows\\demo.exe'").code, 0);
    std::string before = caption();
    ASSERT_EQ(ce("clock advance 1.5").code, 0);
    std::string after = caption();
    // Fourteen characters cover "taps=0 ticks=0". Nothing was tapped, so a difference here has to
    // come from the ticks.
    EXPECT_NE(before.substr(0, 14), after.substr(0, 14));
}

TEST_F(DeviceE2E, SecondCopyFindsTheFirstAcrossProcessesAndPostsOnce) {
    ASSERT_EQ(ce("run --headless '\\Windows\\demo.exe' still").code, 0);
    // The second run must end by itself with exit code 0, while the message it posted shows up as
    // got=1 in the first copy's caption.
    Result second = ce("run --headless '\\Windows\\demo.exe' still");
    ASSERT_EQ(second.code, 0);
    EXPECT_NE(second.out.find("exited 0"), std::string::npos) << second.out;
    EXPECT_NE(caption().find("got=1"), std::string::npos) << caption();
    // Once the first copy is gone, nothing is found: a third copy runs by itself.
    ASSERT_EQ(ce("stop").code, 0);
    Result third = ce("run --headless '\\Windows\\demo.exe' still");
    EXPECT_EQ(third.out.find("exited"), std::string::npos) << third.out;
}

TEST_F(DeviceE2E, TextMessagesBetweenProgramsAreCopiedNotPointers) {
    ASSERT_EQ(ce("run --headless '\\Windows\\demo.exe' still").code, 0);
    std::string before = caption();
    Result poke = ce("run --headless '\\Windows\\demo.exe' poke");
    ASSERT_EQ(poke.code, 0);
    EXPECT_NE(poke.out.find("exited 0"), std::string::npos) << poke.out;
    // The earlier caption must still be there unchanged, with the new words only added at its end.
    EXPECT_EQ(caption(), before + " read back");
}

TEST_F(DeviceE2E, BadRequestsFailWithAMessage) {
    EXPECT_NE(ce("tap 1").code, 0);
    EXPECT_NE(ce("run '\\Windows\\missing.exe'").code, 0);
    // February has no 30th day, so the date is well formed but must still be refused.
    EXPECT_NE(ce("clock set \"2026-02-30 10:00:00\"").code, 0);
    EXPECT_NE(ce("key NoSuchKey").code, 0);
    // The arguments are valid this time and the earlier run failed, so the only thing left to
    // complain about is that no program is up.
    Result r = ce("tap 5 5");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("no program is running"), std::string::npos);
}

TEST_F(DeviceE2E, SdlHostShowsTheSameScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs one under Xvfb)";
    ASSERT_EQ(ce("run --sdl '\\Windows\\demo.exe' still").code, 0);
    ASSERT_EQ(ce("tap 100 150").code, 0);
    ASSERT_EQ(ce("type Hello").code, 0);
    ASSERT_EQ(ce("key Backspace").code, 0);
    // The golden file is the one the headless test uses, so both hosts must draw the same picture
    // after the same input.
    expectScreenLike("demo_headless.png");
}

}  // namespace
