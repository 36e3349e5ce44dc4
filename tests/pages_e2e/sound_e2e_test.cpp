// The alarm sound and voice messages through `cedevice`: a .wav chosen with the file-open dialog, voice
// messages recorded per page position, and the sound buttons refused while an alarm waits.
#include <algorithm>
#include <functional>

#include "pages_session.h"

namespace pages_e2e {
namespace {

const std::u16string kChime = u"\\My Documents\\chime.wav";
const std::u16string kInstalled = u"\\Program Files\\Zorpa\\zorpa.wav";

class SoundsOnDevice : public Session {
protected:
    void SetUp() override {
        makeInstalledDevice("--screen 240x320");
        if (HasFatalFailure()) return;
        ASSERT_EQ(ce("clock set \"2026-03-05 09:00:00\"").code, 0);
        writeBytes(devicePath("My Documents/chime.wav"), toneWav(1));
        // The recorder in the program reads the microphone from this file when Rec is pressed.
        voiceInput = root / "voice-input.wav";
        writeBytes(voiceInput, toneWav(2));
        ::setenv("CEDEVICE_VOICE_INPUT", voiceInput.c_str(), 1);
        showProgram();
    }
    void TearDown() override {
        ::unsetenv("CEDEVICE_VOICE_INPUT");
        Session::TearDown();
    }

    Window fileDialog() { return findText("Dialog", "Open Wav file"); }
    Window recorder() { return find("VoiceRecorder"); }
    Window fileList() { return find("LISTBOX", 0x460); }
    // The first row of a list, where a tap always lands on its first entry.
    void tapFirstRow(const Window& list) { tapAt((list.rect[0] + list.rect[2]) / 2, list.rect[1] + 5); }

    void chooseChimeByTyping() {
        tapChooseSound();
        ASSERT_TRUE(exists(fileDialog()));
        ce("type '\\My Documents\\chime.wav'");   // replaces the preset name, which is selected
        tapButton("OK");
    }
    // The folder typed over the preset name, the file then picked in the list with a tap, and OK.
    void chooseChimeByPicking() {
        tapChooseSound();
        ASSERT_TRUE(exists(fileDialog()));
        ce("type '\\My Documents'");
        tapButton("OK");
        ASSERT_EQ(find("EDIT", 0x440).text, "\\\\My Documents");
        ASSERT_EQ(items(fileList()), Entries{"chime.wav"});
        EXPECT_EQ(find("EDIT", 0x480).text, "") << "a folder opened by name leaves the name empty";
        tapFirstRow(fileList());
        EXPECT_EQ(find("EDIT", 0x480).text, "chime.wav");
        tapButton("OK");
    }

    // Rec, Stop and then `close` ("OK" or "Cancel") in the open recorder.
    void recordAndClose(const std::string& close) {
        ASSERT_TRUE(exists(recorder())) << "the recorder did not open";
        tapButton("Rec");
        tapButton("Stop");
        tapButton(close);
        EXPECT_FALSE(exists(recorder()));
    }
    void goToPosition(int position) {
        tapPageListButton();
        tapEntry(find("LISTBOX", 200), position);
        tapButton("OK");
        ASSERT_EQ(sliderPos(), position);
    }

    using Entries = std::vector<std::string>;
    fs::path voiceInput;
};

std::string utf8(const std::u16string& s) { return narrow(s.c_str()); }

TEST_F(SoundsOnDevice, AChosenWavIsTheAlarmSoundInTheFileTheRegistryAndAfterARestart) {
    // The dialog opens on the current sound, its name preset, with the one filter.
    tapChooseSound();
    Window dialog = fileDialog();
    ASSERT_TRUE(exists(dialog)) << "no \"Open Wav file\" dialog";
    EXPECT_EQ(find("EDIT", 0x480).text, "zorpa.wav");
    EXPECT_EQ(find("EDIT", 0x440).text, "\\\\Program Files\\\\Zorpa");
    EXPECT_TRUE(exists(findText("STATIC", "Wav File")));
    screenshot("open-wav.png");
    tapButton("Cancel");

    const int slot = fileHeader().pageOrder[0];
    const auto before = fileBytes();
    chooseChimeByTyping();
    EXPECT_FALSE(exists(fileDialog()));
    const auto after = fileBytes();
    PageRecord page = fileRecord(slot);
    EXPECT_EQ(utf8(page.soundPath), utf8(kChime)) << "the first 540 bytes of the record are written at once";
    const size_t record = slotOffset(slot);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + record + 20, before.begin())) << "header and flags kept";
    EXPECT_TRUE(std::equal(after.begin() + record + 540, after.end(), before.begin() + record + 540))
        << "nothing past the sound path changes";
    EXPECT_EQ(registryAlarmSound(), utf8(kChime));

    // Closing writes the header with its default sound; a new start reads the registry.
    closeProgram();
    ASSERT_EQ(countOf("ZORPA!"), 0);
    EXPECT_EQ(utf8(fileHeader().defaultSoundPath), utf8(kChime));
    showProgram();
    ASSERT_FALSE(HasFatalFailure());
    newPageAfter("Later");
    EXPECT_EQ(utf8(soundOfPosition(1)), utf8(kChime)) << "a new page takes the default sound";

    // The page's alarm plays the chosen file, looped.
    armTenMinutes();
    EXPECT_NE(soundAfter(600).find("chime.wav\" looped"), std::string::npos) << ce("sound").out;
}

TEST_F(SoundsOnDevice, PickingTheFileInTheDialogChoosesItAndCancelChangesNothing) {
    const auto before = fileBytes();
    tapChooseSound();
    ASSERT_TRUE(exists(fileDialog()));
    tapButton("Cancel");
    EXPECT_FALSE(exists(fileDialog()));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(registryAlarmSound(), "") << "a cancelled dialog stores nothing";

    chooseChimeByPicking();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(exists(fileDialog()));
    EXPECT_EQ(utf8(soundOfPosition(0)), utf8(kChime));
    EXPECT_EQ(registryAlarmSound(), utf8(kChime));
}

TEST_F(SoundsOnDevice, RecordingsGoToThePositionsFileAndThePageNewPagesAndTheAlarmUseThem) {
    for (int i = 1; i <= 12; ++i) newPageAfter("");
    ASSERT_EQ(sliderPos(), 12);
    struct Take {
        int position;
        const char* file;   // in "\My Documents"
        int seed;           // the fed audio
    };
    const Take takes[] = {{12, "ZorpaPage12.wav", 3}, {0, "ZorpaPage0.wav", 4}};
    for (const Take& t : takes) {
        SCOPED_TRACE(t.file);
        if (t.position != sliderPos()) goToPosition(t.position);
        writeBytes(voiceInput, toneWav(t.seed));
        tapRecordVoice();
        screenshot("recorder-" + std::to_string(t.position) + ".png");
        recordAndClose("OK");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(deviceFile(std::string("My Documents/") + t.file), toneWav(t.seed))
            << "the file holds the fed audio";
        EXPECT_EQ(utf8(soundOfPosition(t.position)), std::string("\\My Documents\\") + t.file);
    }
    EXPECT_EQ(utf8(soundOfPosition(1)), utf8(kInstalled)) << "pages without a recording keep their sound";
    EXPECT_EQ(registryAlarmSound(), "") << "a recording is not the installation's sound";

    // A cancelled recording leaves the data file and the earlier recording as they were.
    const auto data = fileBytes();
    const auto take0 = deviceFile("My Documents/ZorpaPage0.wav");
    writeBytes(voiceInput, toneWav(5));
    tapRecordVoice();
    recordAndClose("Cancel");
    EXPECT_EQ(fileBytes(), data);
    EXPECT_EQ(deviceFile("My Documents/ZorpaPage0.wav"), take0);

    // A page made now carries the last recording, and its alarm plays it.
    newPageAfter("Message");
    EXPECT_EQ(utf8(soundOfPosition(13)), "\\My Documents\\ZorpaPage0.wav");
    EXPECT_EQ(utf8(fileHeader().defaultSoundPath), "\\My Documents\\ZorpaPage0.wav");
    armTenMinutes();
    EXPECT_NE(soundAfter(600).find("ZorpaPage0.wav\" looped"), std::string::npos) << ce("sound").out;
}

// Recording again on a storage with no room for the new take: the old message stays whole and playable,
// and neither a failed save nor Cancel leaves a temporary file.
TEST_F(SoundsOnDevice, ARecordingAgainThatCannotBeSavedLeavesTheOldMessage) {
    tapRecordVoice();
    recordAndClose("OK");
    ASSERT_FALSE(HasFatalFailure());
    const auto old = deviceFile("My Documents/ZorpaPage0.wav");
    ASSERT_EQ(old, toneWav(2));

    // The device given a storage with room for less than a take, the program started again.
    ce("stop");
    uint64_t used = 0;
    for (const auto& e : fs::recursive_directory_iterator(root / "fs"))
        if (e.is_regular_file()) used += e.file_size();
    constexpr uint64_t kRoom = 1000;   // a take of 800 samples is 1644 bytes
    ASSERT_EQ(ce("init --storage " + std::to_string(used + 100000)).code, 0);
    writeBytes(devicePath("My Documents/filler.bin"), std::vector<unsigned char>(100000 - kRoom, 'f'));
    showProgram();

    writeBytes(voiceInput, toneWav(7));
    tapRecordVoice();
    ASSERT_TRUE(exists(recorder()));
    tapButton("Rec");
    tapButton("Stop");
    tapButton("OK");
    EXPECT_TRUE(exists(findText("STATIC", "Cannot save"))) << "the recorder says so and stays open";
    EXPECT_EQ(deviceFile("My Documents/ZorpaPage0.wav"), old);
    tapButton("Cancel");
    EXPECT_FALSE(exists(recorder()));

    EXPECT_EQ(deviceFile("My Documents/ZorpaPage0.wav"), old) << "the old message, byte for byte";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(devicePath("My Documents"))) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"ZorpaPage0.wav", "chime.wav", "filler.bin"})) << "no temporary left";
    EXPECT_EQ(utf8(soundOfPosition(0)), "\\My Documents\\ZorpaPage0.wav");
    armTenMinutes();
    EXPECT_NE(soundAfter(600).find("ZorpaPage0.wav\" looped"), std::string::npos) << ce("sound").out;
}

TEST_F(SoundsOnDevice, WhileAnAlarmWaitsNeitherSoundButtonActs) {
    struct Button {
        const char* name;
        std::function<void()> tap;
    };
    const Button buttons[] = {{"choose sound", [this] { tapChooseSound(); }},
                              {"record voice", [this] { tapRecordVoice(); }}};
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        const bool first = &b == &buttons[0];
        // Armed from the interval list the first time, by the check box after that (the interval is kept).
        if (first) {
            armTenMinutes();
        } else {
            tapCentre(find("BUTTON", 1004));
        }
        ASSERT_NE(soundAfter(600).find("zorpa.wav\" looped"), std::string::npos);
        const int slot = fileHeader().pageOrder[0];
        ASSERT_NE(fileRecord(slot).alarmTime.dwHighDateTime, 0u) << "the alarm waits for acknowledgement";
        if (first) {
            screenshot("acknowledge.png");
        }

        b.tap();
        EXPECT_FALSE(exists(fileDialog()));
        EXPECT_FALSE(exists(recorder()));
        EXPECT_EQ(utf8(fileRecord(slot).soundPath), utf8(kInstalled));
        EXPECT_EQ(fileRecord(slot).alarmTime.dwHighDateTime, 0u) << "the tap only acknowledged";
        EXPECT_NE(soundNow().find("nothing"), std::string::npos);

        // The next tap on the same button acts.
        b.tap();
        EXPECT_TRUE(exists(fileDialog()) || exists(recorder()));
        tapButton("Cancel");
        EXPECT_FALSE(exists(fileDialog()) || exists(recorder()));
    }
    EXPECT_EQ(registryAlarmSound(), "");
}

}  // namespace
}  // namespace pages_e2e
