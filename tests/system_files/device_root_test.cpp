/*
 * Checks how a device's folder, profile and clock are kept on disk, mostly by writing through
 * DeviceRoot and reading back. Several tests put raw text into the files instead, to show that
 * reading tolerates damage and falls back to defaults. The atomic write and whole-file read
 * helpers are tested directly on a temporary folder. The last test changes the environment of the
 * whole process and puts it back before it ends.
 */
#include "system/device_root.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "temp_root.h"

namespace fs = std::filesystem;

namespace {

void writeRaw(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(DeviceRoot, CreateMakesTheStandardFoldersAndDefaultFiles) {
    TempRoot tmp;
    ce::DeviceRoot root = tmp.root();
    EXPECT_FALSE(root.exists());
    std::string error;
    ASSERT_TRUE(root.create(error)) << error;
    EXPECT_TRUE(root.exists());
    for (const char* d : {"fs/Windows", "fs/My Documents", "fs/Program Files", "fs/Temp", "run"})
        EXPECT_TRUE(fs::is_directory(root.dir() / d)) << d;
    ce::Profile p = root.readProfile();
    EXPECT_EQ(p.screenWidth, 240);
    EXPECT_EQ(p.screenHeight, 320);
    EXPECT_EQ(p.osMajor, 3);
    // Creating again keeps what is there.
    ASSERT_TRUE(root.writeProfile({640, 240, 1}));
    // The width of 640 differs from the default 240, so reading it back shows that a second create
    // did not rewrite the profile.
    ASSERT_TRUE(root.create(error)) << error;
    EXPECT_EQ(root.readProfile().screenWidth, 640);
}

TEST(DeviceRoot, CreateFailsWhereAFileBlocksTheFolder) {
    TempRoot tmp;
    // Takes the name that the root's own folder needs, so create cannot make a directory there and
    // must report why.
    writeRaw(tmp.dir() / "device", "not a folder");
    std::string error;
    EXPECT_FALSE(tmp.root().create(error));
    EXPECT_FALSE(error.empty());
}

TEST(DeviceRoot, ProfileAndClockRoundTripAndStayReadable) {
    TempRoot tmp;
    ce::DeviceRoot root = tmp.root();
    std::string error;
    ASSERT_TRUE(root.create(error)) << error;
    ASSERT_TRUE(root.writeProfile({480, 240, 1}));
    // The wall offset is 30 years of 365 days back, -946,080,000,000 ms, and the tick offset is
    // above 4,294,967,295, so neither survives a pass through a 32-bit type.
    ASSERT_TRUE(root.writeClock({-86'400'000LL * 365 * 30, 9'000'000'000LL, "America/Argentina/Salta"}));
    ce::Profile p = root.readProfile();
    EXPECT_EQ(p.screenWidth, 480);
    EXPECT_EQ(p.screenHeight, 240);
    EXPECT_EQ(p.osMajor, 1);
    ce::ClockOffsets c = root.readClock();
    EXPECT_EQ(c.wallMs, -86'400'000LL * 365 * 30);
    EXPECT_EQ(c.tickMs, 9'000'000'000LL);
    EXPECT_EQ(c.zone, "America/Argentina/Salta");
    // A person can read them.
    std::string text = *ce::readWholeFile(root.profileFile());
    EXPECT_NE(text.find("screenWidth 480"), std::string::npos) << text;
}

TEST(DeviceRoot, StorageSizeRoundTripsAndNoSizeMeansNoLimit) {
    TempRoot tmp;
    ce::DeviceRoot root = tmp.root();
    std::string error;
    ASSERT_TRUE(root.create(error)) << error;
    EXPECT_EQ(root.readProfile().storageBytes, 0u);
    ASSERT_TRUE(root.writeProfile({240, 320, 3, 5'000'000'000ULL}));
    EXPECT_EQ(root.readProfile().storageBytes, 5'000'000'000ULL);
    // A damaged size is no size; the rest of the profile stays.
    writeRaw(root.profileFile(), "screenWidth 480\nstorageBytes -12\n");
    // A negative number must not wrap round to a huge unsigned size; it reads as 0, which means no
    // limit.
    EXPECT_EQ(root.readProfile().storageBytes, 0u);
    EXPECT_EQ(root.readProfile().screenWidth, 480);
    ASSERT_TRUE(root.writeProfile({240, 320, 3, 0}));
    // A size of 0 is stored by leaving the line out.
    EXPECT_EQ(ce::readWholeFile(root.profileFile())->find("storageBytes"), std::string::npos);
}

TEST(DeviceRoot, DamagedFilesFallBackToDefaultsFieldByField) {
    TempRoot tmp;
    ce::DeviceRoot root = tmp.root();
    std::string error;
    ASSERT_TRUE(root.create(error)) << error;
    // Each field is judged alone: in the third case 640 and 1 are kept while "abc" gives the
    // default height 320. A number must fill its value, so "320x" is not read as 320, and 100000
    // is rejected, not clamped. Extra spaces, a carriage return and a last line without a newline
    // are accepted.
    const struct {
        const char* text;
        ce::Profile expected;
    } profiles[] = {
        {"", {240, 320, 3}},
        {"\x01\x02\xff garbage\n\n", {240, 320, 3}},
        {"screenWidth 640\nscreenHeight abc\nosMajor 1\n", {640, 320, 1}},
        {"screenWidth -5\nscreenHeight 0\nosMajor 99999999999999999999\n", {240, 320, 3}},
        {"screenWidth 100000\n", {240, 320, 3}},
        {"  screenWidth   320  \r\nscreenHeight 240", {320, 240, 3}},
        {"screenWidth 320x\n", {240, 320, 3}},
    };
    for (const auto& c : profiles) {
        writeRaw(root.profileFile(), c.text);
        ce::Profile p = root.readProfile();
        EXPECT_EQ(p.screenWidth, c.expected.screenWidth) << c.text;
        EXPECT_EQ(p.screenHeight, c.expected.screenHeight) << c.text;
        EXPECT_EQ(p.osMajor, c.expected.osMajor) << c.text;
    }
    // The tick value does not fit in 64 bits and must read as 0, not as the largest number; "12x"
    // is likewise dropped whole.
    writeRaw(root.clockFile(), "wallMs 12x\ntickMs 99999999999999999999999\nzone ../../etc/passwd\n");
    EXPECT_EQ(root.readClock().zone, "") << "a path is no zone: the host's zone stands";
    EXPECT_EQ(root.readClock().wallMs, 0);
    EXPECT_EQ(root.readClock().tickMs, 0);
    fs::remove(root.clockFile());
    EXPECT_EQ(root.readClock().wallMs, 0);
}

TEST(DeviceRoot, AtomicWriteReplacesAndLeavesNoTemporaries) {
    TempRoot tmp;
    fs::path file = tmp.dir() / "data.txt";
    ASSERT_TRUE(ce::writeFileAtomically(file, "first"));
    // The explicit length keeps the zero byte and what follows; built from the literal alone, the
    // string would end after "se". The check below thus proves that content is handled as bytes,
    // not as C strings.
    ASSERT_TRUE(ce::writeFileAtomically(file, std::string("se\0cond", 7)));
    EXPECT_EQ(*ce::readWholeFile(file), std::string("se\0cond", 7));
    // A temporary file left beside the target would show up as a second entry.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(tmp.dir())) ++entries;
    EXPECT_EQ(entries, 1);
    // The missing parent folder is not created on the caller's behalf; the write just fails.
    EXPECT_FALSE(ce::writeFileAtomically(tmp.dir() / "missing" / "x.txt", "x"));
    EXPECT_FALSE(ce::readWholeFile(tmp.dir() / "missing.txt"));
    EXPECT_FALSE(ce::readWholeFile(tmp.dir()));
}

TEST(DeviceRoot, DefaultPathFollowsTheEnvironment) {
    const char* saved[3] = {getenv("CEDEVICE_ROOT"), getenv("XDG_DATA_HOME"), getenv("HOME")};
    std::string keep[3];
    // Copied before the first setenv, because changing the environment may invalidate the pointers
    // getenv returned. Afterwards `saved` is only tested for null.
    for (int i = 0; i < 3; ++i) keep[i] = saved[i] ? saved[i] : "";
    setenv("CEDEVICE_ROOT", "/somewhere/dev", 1);
    EXPECT_EQ(ce::DeviceRoot::defaultPath(), fs::path("/somewhere/dev"));
    unsetenv("CEDEVICE_ROOT");
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(ce::DeviceRoot::defaultPath(), fs::path("/xdg/zorpa/device"));
    // An empty XDG_DATA_HOME counts as unset, so the path comes from HOME.
    setenv("XDG_DATA_HOME", "", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(ce::DeviceRoot::defaultPath(), fs::path("/home/u/.local/share/zorpa/device"));
    const char* names[3] = {"CEDEVICE_ROOT", "XDG_DATA_HOME", "HOME"};
    // Later tests in this process see the same environment, so a variable that was unset is
    // removed again, not left empty. The checks above are EXPECT, not ASSERT, so a mismatch still
    // reaches this loop.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], keep[i].c_str(), 1);
        else unsetenv(names[i]);
    }
}

}  // namespace
