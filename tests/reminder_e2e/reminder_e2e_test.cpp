// A reminder from end to end, as a user lives it: set "10 minutes", close the program, and the device
// starts it at the moment, shows the page, plays the alarm for 15 seconds and waits for a tap.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/file_format.h"
#include "support/data_file.h"
#include "support/installed_device.h"

namespace fs = std::filesystem;

namespace {

using ce::testing::Rect;
using ce::testing::rectOf;

class Reminder : public ce::testing::InstalledDevice {
protected:
    void SetUp() override { makeInstalledDevice(); }
    // The line of `cedevice windows` that has `needle`.
    std::string window(const std::string& needle) { return windowLine({needle}); }
    void tap(const Rect& r) { ASSERT_EQ(ce("tap " + std::to_string(r.cx()) + " " + std::to_string(r.cy())).code, 0); }
    PageRecord firstPage() {
        return ce::testing::DataFile::read(devicePath("Program Files/Zorpa/zorpa.dat")).atPosition(0);
    }
};

TEST_F(Reminder, TenMinutesLaterTheDeviceStartsTheProgramAndATapAcknowledges) {
    ASSERT_EQ(ce("clock set \"2026-03-05 09:58:30\"").code, 0);
    ASSERT_EQ(runProgram().code, 0);
    // Started by the user, the program waits in the notification area; its icon shows the window.
    EXPECT_NE(window("\"class\":\"ZORPA!\"").find("\"visible\":false"), std::string::npos);
    tap(rectOf(window("\"kind\":\"notifyicon\"")));
    ASSERT_NE(window("\"class\":\"ZORPA!\"").find("\"visible\":true"), std::string::npos);

    // Choose "10 minutes" in the interval list.
    tap(rectOf(window("\"class\":\"COMBOBOX\"")));
    Rect list = rectOf(window("\"class\":\"ComboLBox\""));
    ASSERT_GT(list.b, list.t);
    std::string combo = window("\"class\":\"COMBOBOX\"");
    ASSERT_NE(combo.find("\"10 minutes\""), std::string::npos);
    // "10 minutes" is five entries below "1 minute"; Enter chooses it.
    ASSERT_EQ(ce("key Down Down Down Down Down Enter").code, 0);
    combo = window("\"class\":\"COMBOBOX\"");
    EXPECT_NE(combo.find("\"selected\":5"), std::string::npos) << combo;
    EXPECT_NE(window("\"class\":\"ZORPA!\"").find("\"text\":\"Zorpa!\""), std::string::npos);
    EXPECT_NE(window("\"text\":\"Zorpa in\"").find("\"checked\":1"), std::string::npos);

    PageRecord armed = firstPage();
    EXPECT_EQ(armed.flags & PAGE_ALARM_ARMED, PAGE_ALARM_ARMED);
    EXPECT_EQ(armed.alarmYear, 2026 - 1995);
    EXPECT_EQ(armed.alarmMonth, 3);
    EXPECT_EQ(armed.alarmDay, 5);
    EXPECT_EQ(armed.alarmHour, 10);
    EXPECT_EQ(armed.alarmMinute, 8);
    EXPECT_NE(ce("schedule").out.find("2026-03-05 10:08:"), std::string::npos) << ce("schedule").out;

    // Close the program with its close button; the device starts it again at the moment.
    Rect shown = rectOf(window("\"class\":\"ZORPA!\""));
    ce("tap " + std::to_string(shown.r - 8) + " " + std::to_string(shown.t + 8));
    for (int i = 0; i < 100 && !window("\"class\":\"ZORPA!\"").empty(); ++i) ce("wait-idle --timeout 1");
    ASSERT_EQ(window("\"class\":\"ZORPA!\""), "");
    ASSERT_EQ(ce("clock advance 600").code, 0);
    std::string sound;
    for (int i = 0; i < 100 && sound.find("looped") == std::string::npos; ++i) {
        ce("wait-idle --timeout 2");
        sound = ce("sound").out;
    }
    EXPECT_NE(sound.find("zorpa.wav\" looped"), std::string::npos) << sound;
    std::string main = window("\"class\":\"ZORPA!\"");
    EXPECT_NE(main.find("\"visible\":true"), std::string::npos) << main;

    // Fifteen device-seconds later the sound stops; the page still waits.
    ASSERT_EQ(ce("clock advance 16").code, 0);
    ce("wait-idle");
    EXPECT_NE(ce("sound").out.find("nothing"), std::string::npos);
    EXPECT_NE(firstPage().alarmTime.dwLowDateTime | firstPage().alarmTime.dwHighDateTime, 0u);

    // A tap on the close button acknowledges and does nothing else.
    Rect top = rectOf(main);
    ASSERT_EQ(ce("tap " + std::to_string(top.r - 8) + " " + std::to_string(top.t + 8)).code, 0);
    ce("wait-idle");
    PageRecord done = firstPage();
    EXPECT_EQ(done.alarmTime.dwLowDateTime, 0u);
    EXPECT_EQ(done.alarmTime.dwHighDateTime, 0u);
    EXPECT_NE(window("\"class\":\"ZORPA!\"").find("\"visible\":true"), std::string::npos);
}

}  // namespace
