// The two sound buttons of the button strip: the file-open dialog for the installation's alarm sound and
// the voice recorder for a page's own message.
#include <cstdlib>
#include <functional>

#include "zorpa_session.h"

using namespace zorpa_test;

namespace {

// Drives the two sound buttons by taps and follows the chosen path to each place that holds it:
// the page's record on file, header.defaultSoundPath, installDefaultSound and the registry value
// DefAlarmSnd. In three tests it also reaches into the page in memory or the sound being played.
// The file dialog runs its own message loop, so its input is passed to runScripted as steps that
// run while the dialog is open. The recorder does not block, so a test opens it, finds it in
// voiceRecorderWindow and taps it directly.
class Sounds : public ZorpaSession {
protected:
    void SetUp() override {
        ZorpaSession::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would run on a session that never started.
        if (HasFatalFailure()) return;
        writeWav(hostPath("My Documents/chime.wav"));
        writeWav(hostPath("My Documents/bell.wav"));
        feedVoiceInput();
    }

    // Both buttons are located from the right edge of the strip, so the taps follow the strip when
    // its width changes. The two points are only 12 units apart.
    static void tapChooseSound() { tapClient(buttonStripRect.right - 50, 7); }
    static void tapRecordVoice() { tapClient(buttonStripRect.right - 62, 7); }
    // Index 1 is the file name. Index 0 is another EDIT of the same dialog, which the first test
    // reads as the folder.
    static HWND nameEdit(HWND fileDialog) { return childOfClass(fileDialog, u"EDIT", 1); }

    // The sound path in the first 540 bytes of the page's record on file.
    static std::u16string soundOnFile(int position) { return record(position).soundPath; }

    // Records a message with the recorder that is open and closes it with `button`.
    static void recordAndClose(const char16_t* button) {
        // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
        ASSERT_NE(voiceRecorderWindow, nullptr);
        // The handle is copied so that all three taps go to the same window. After the last one
        // the tests expect voiceRecorderWindow to be null.
        HWND rec = voiceRecorderWindow;
        tapCentre(childWithText(rec, u"Rec"));
        tapCentre(childWithText(rec, u"Stop"));
        tapCentre(childWithText(rec, button));
    }
};

TEST_F(Sounds, AChosenFileBecomesTheAlarmSoundEverywhereAndSurvivesARestart) {
    // The page starts with bell.wav and chime.wav is chosen later, so a chime path found
    // afterwards cannot be the old value.
    putSound(0, u"\\My Documents\\bell.wav");
    std::u16string title, preset, folder;
    runScripted([] { tapChooseSound(); },
                {
                    [&] {
                        // The texts are read before the name is replaced, and they are checked
                        // only after the dialog has closed.
                        HWND d = active();
                        title = textOf(d);
                        preset = textOf(nameEdit(d));
                        folder = textOf(childOfClass(d, u"EDIT", 0));
                        EXPECT_NE(childWithText(d, u"Wav File"), nullptr);
                        // Only a bare name is typed. The dialog's folder has to be joined to it to
                        // give the full path expected below, "\My Documents\chime.wav".
                        SetWindowTextW(nameEdit(d), u"chime.wav");
                        tapCentre(childWithText(d, u"OK"));
                    },
                });
    EXPECT_EQ(title, u"Open Wav file");
    EXPECT_EQ(preset, u"bell.wav");
    EXPECT_EQ(folder, u"\\My Documents") << "opens where the current sound lives";
    const std::u16string chime = u"\\My Documents\\chime.wav";
    EXPECT_EQ(std::u16string(header.defaultSoundPath), chime);
    EXPECT_EQ(std::u16string(installDefaultSound), chime);
    EXPECT_EQ(soundOnFile(0), chime);
    EXPECT_EQ(registryString(u"DefAlarmSnd"), chime);

    // Up to here the globals could hold the choice in memory alone. After a restart it has to come
    // from storage.
    restart();
    EXPECT_EQ(std::u16string(installDefaultSound), chime);
    // An alarm time one second in the past is already due when the message arrives.
    putAlarm(0, nowTicks() - kSecond, true);
    // The message is posted, so nothing happens until pump() dispatches it.
    PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
    pump();
    EXPECT_EQ(sound(), "playing \"\\My Documents\\chime.wav\" looped");
}

TEST_F(Sounds, CancellingTheFileDialogChangesNothing) {
    const std::u16string before = header.defaultSoundPath;
    // The step runs inside the dialog's loop. Posting lets it return first, and the dialog then
    // handles the cancel.
    runScripted([] { tapChooseSound(); }, {[&] { PostMessageW(active(), WM_COMMAND, IDCANCEL, 0); }});
    EXPECT_EQ(std::u16string(header.defaultSoundPath), before);
    EXPECT_EQ(soundOnFile(0), before);
    EXPECT_EQ(registryString(u"DefAlarmSnd"), u"<none>");
}

TEST_F(Sounds, ASoundWithoutABackslashIsPresetAsItIs) {
    struct Case {
        const char16_t* sound;
        const char16_t* preset;
    };
    // The preset is what follows the last backslash, and the whole path if there is none. In
    // "\root.wav" the backslash is at index 0, so code that treats index 0 as "not found" would
    // fail here.
    const Case cases[] = {{u"chime.wav", u"chime.wav"}, {u"", u""}, {u"\\root.wav", u"root.wav"}};
    for (const Case& c : cases) {
        putSound(0, c.sound);
        std::u16string preset;
        runScripted([] { tapChooseSound(); }, {[&] {
                        preset = textOf(nameEdit(active()));
                        PostMessageW(active(), WM_COMMAND, IDCANCEL, 0);
                    }});
        EXPECT_EQ(preset, c.preset);
    }
}

TEST_F(Sounds, ARecordingGoesToThePositionsFileAndBecomesThePagesAndNewPagesSound) {
    // Thirteen pages make position 12 valid, which tests a file name with two digits.
    makePages(13);
    struct Case {
        int position;
        const char16_t* file;
        const char* hostFile;
    };
    const Case cases[] = {{0, u"\\My Documents\\ZorpaPage0.wav", "My Documents/ZorpaPage0.wav"},
                          {12, u"\\My Documents\\ZorpaPage12.wav", "My Documents/ZorpaPage12.wav"}};
    for (const Case& c : cases) {
        // Setting the position does not bring in the page. loadCurrentPage must follow, or the
        // page in memory would still be the earlier one.
        header.currentPosition = static_cast<BYTE>(c.position);
        loadCurrentPage();
        tapRecordVoice();
        recordAndClose(u"OK");
        EXPECT_TRUE(std::filesystem::exists(hostPath(c.hostFile))) << c.position;
        EXPECT_EQ(voiceRecorderWindow, nullptr);
        EXPECT_EQ(soundOnFile(c.position), c.file);
        EXPECT_EQ(std::u16string(header.defaultSoundPath), c.file);
        EXPECT_EQ(registryString(u"DefAlarmSnd"), u"<none>") << "a recording is not the installation's sound";
    }
    // The new page takes over the default left by the last recording, so it plays ZorpaPage12.wav
    // although it is not at position 12 itself.
    newPage(true);
    EXPECT_EQ(soundOnFile(header.currentPosition), u"\\My Documents\\ZorpaPage12.wav");
    putAlarm(header.currentPosition, nowTicks() - kSecond, true);
    PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
    pump();
    EXPECT_EQ(sound(), "playing \"\\My Documents\\ZorpaPage12.wav\" looped");
}

TEST_F(Sounds, ACancelledRecordingChangesNothing) {
    const std::u16string before = header.defaultSoundPath;
    tapRecordVoice();
    // Cancel comes after a full Rec and Stop, so only the button that closes the recorder keeps
    // the finished recording from the page.
    recordAndClose(u"Cancel");
    EXPECT_EQ(voiceRecorderWindow, nullptr);
    EXPECT_EQ(soundOnFile(0), before);
    EXPECT_EQ(std::u16string(header.defaultSoundPath), before);
}

// An alarm for another page comes while the recorder or the file dialog is open: the sound still goes to
// the page it was chosen for, and the alarm's page keeps its own.
TEST_F(Sounds, ASoundGoesToThePageItWasChosenForWhenAnAlarmTurnsThePage) {
    // The recorder is opened on page 0, so the file must be ZorpaPage0.wav even though page 1 is
    // on show when OK is tapped.
    const std::u16string chime = u"\\My Documents\\chime.wav", voice = u"\\My Documents\\ZorpaPage0.wav";
    const struct {
        const char* name;
        std::u16string sound;
        std::function<void()> chooseWhileTheAlarmComes;
    } cases[] = {
        {"voice recorder", voice,
         [] {
             tapRecordVoice();
             ASSERT_NE(voiceRecorderWindow, nullptr);
             putAlarm(1, nowTicks() - kSecond, true);
             PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
             pump();
             ASSERT_EQ(header.currentPosition, 1) << "the alarm shows its page";
             recordAndClose(u"OK");
         }},
        {"file dialog", chime,
         [this] {
             // The first step only posts the alarm and returns, so that the dialog's loop can
             // dispatch it. By the second step the page must have turned.
             runScripted([] { tapChooseSound(); },
                              {
                                  [] {
                                      putAlarm(1, nowTicks() - kSecond, true);
                                      PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
                                  },
                                  [] {
                                      ASSERT_EQ(header.currentPosition, 1) << "the alarm shows its page";
                                      // The dialog is found by its title, because after the alarm
                                      // it need not be the active window.
                                      HWND d = FindWindowW(nullptr, u"Open Wav file");
                                      ASSERT_NE(d, nullptr);
                                      SetWindowTextW(nameEdit(d), u"chime.wav");
                                      tapCentre(childWithText(d, u"OK"));
                                  },
                              });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        makePages(2);
        const std::u16string before = soundOnFile(1);
        // Both cases rely on page 0 being current when the button is tapped.
        ASSERT_EQ(header.currentPosition, 0);
        c.chooseWhileTheAlarmComes();
        EXPECT_EQ(soundOnFile(0), c.sound) << "the page the sound was chosen for";
        EXPECT_EQ(soundOnFile(1), before) << "the alarm's page keeps its sound";
        // Memory is checked apart from the file: a wrong path in currentPage would reach page 1's
        // record only with its next save.
        EXPECT_EQ(std::u16string(currentPage.soundPath), before) << "the page on show, in memory too";
        EXPECT_EQ(std::u16string(header.defaultSoundPath), c.sound);
    }
}

TEST_F(Sounds, InAcknowledgeModeNeitherButtonActs) {
    makePages(2);
    // Page 1 has the older alarm, 13:00 against 14:00. The first tap clears it and the mode stays
    // on for page 0; the second tap clears page 0 and the mode ends.
    putAlarm(0, ticksOf(at(2000, 3, 5, 14, 0)), false);
    putAlarm(1, ticksOf(at(2000, 3, 5, 13, 0)), false);
    enterAcknowledgeMode();
    ASSERT_EQ(acknowledgeMode, 1);
    tapChooseSound();   // a dialog here would hold the test in its loop
    EXPECT_EQ(acknowledgeMode, 1) << "the tap acknowledged the older page";
    tapRecordVoice();
    EXPECT_EQ(voiceRecorderWindow, nullptr);
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(toTicks(record(0).alarmTime), 0u);
    EXPECT_EQ(toTicks(record(1).alarmTime), 0u);
}

}  // namespace
