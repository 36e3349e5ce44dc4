// The alarm start, acknowledge mode and the alarm sound, driven through the main window's messages and
// the user's taps and keys.
#include "zorpa_session.h"

using namespace zorpa_test;

namespace {

// Drives what follows an alarm start: the due page comes up, its sound loops, and the next input
// clears the alarm instead of doing its usual work. A test writes alarm moments into the data file
// with putAlarm, then either posts the start message through fire() or calls enterAcknowledgeMode
// directly, as at start-up. The checks compare the program's globals, the page record on file and
// the device's sound state, which have to agree. Time moves through setClock and advance, so the
// order of alarms and clock changes decides which pages are due.
class Acknowledge : public ZorpaSession {
protected:
    // The alarm moments in the tests are chosen around this time: 9:59 is overdue by a minute,
    // 11:00 is an hour away.
    SYSTEMTIME startTime() const override { return at(2000, 3, 5, 10, 0, 0); }

public:
    // A message box opened by the handler keeps pump() from returning, so tests that expect one
    // wrap this call in runScripted. It is public because the case table below calls it through an
    // Acknowledge reference, which C++ does not let a derived test class do with a protected
    // member.
    void fire() {
        PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
        pump();
    }
    static std::string playing(const std::string& devicePath) { return "playing \"" + devicePath + "\" looped"; }
    // A tap on the page picture, where it would otherwise draw.
    static void tapCanvas() { tapCentre(InkCanvas); }
    int sliderPosition() const { return static_cast<int>(SendMessageW(pageSlider, TBM_GETPOS, 0, 0)); }
};

TEST_F(Acknowledge, AnAlarmStartShowsThePageLoopsTheSoundFor15SecondsAndTheNextTapOnlyAcknowledges) {
    makePages(3);
    const uint64_t due = ticksOf(at(2000, 3, 5, 10, 8, 30));
    putAlarm(2, due, true);
    ShowWindow(MainWindow, SW_HIDE);
    // One second past the alarm, so the page counts as due when the start arrives.
    setClock(at(2000, 3, 5, 10, 8, 31));
    fire();

    EXPECT_TRUE(IsWindowVisible(MainWindow));
    EXPECT_EQ(header.currentPosition, 2);
    EXPECT_EQ(sliderPosition(), 2);
    EXPECT_EQ(acknowledgeMode, 1);
    EXPECT_EQ(caption(), u"Acknowledge Reminder !");
    EXPECT_EQ(record(2).flags, 0) << "disarmed in the file";
    EXPECT_EQ(toTicks(record(2).alarmTime), due) << "the moment stays until acknowledged";
    EXPECT_EQ(sound(), playing("\\Program Files\\Zorpa\\zorpa.wav"));

    // 14 seconds is inside the 15 second spell and 14 + 2 = 16 is past it, so the stop is pinned
    // down without relying on the exact edge.
    advance(14);
    EXPECT_EQ(soundPlaying, 1);
    advance(2);
    EXPECT_EQ(soundPlaying, 0);
    EXPECT_EQ(sound(), "nothing");
    EXPECT_EQ(acknowledgeMode, 1) << "the page still waits";

    // The tap lands in the middle of the picture, so the same pixel is read before and after to
    // show that the input was not passed on to drawing.
    const uint32_t pixelBefore = GetPixel(canvasDC, deviceModel.canvasWidth / 2, deviceModel.canvasHeight / 2);
    tapCanvas();
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(toTicks(record(2).alarmTime), 0u);
    EXPECT_EQ(toTicks(currentPage.alarmTime), 0u) << "the page on show takes the cleared alarm";
    EXPECT_EQ(GetPixel(canvasDC, deviceModel.canvasWidth / 2, deviceModel.canvasHeight / 2), pixelBefore)
        << "the tap drew nothing";
    EXPECT_EQ(pageDirty, 0);
    // Writes the page held in memory over its record. Had the acknowledgement cleared the file
    // alone, this save would put the old moment back.
    saveCurrentPage();
    EXPECT_EQ(toTicks(record(2).alarmTime), 0u) << "a later save does not bring the alarm back";
}

TEST_F(Acknowledge, ATapOnTheCloseButtonDuringTheSoundStopsItAcknowledgesAndDoesNotClose) {
    putAlarm(0, ticksOf(at(2000, 3, 5, 9, 59)), true);
    fire();
    ASSERT_EQ(soundPlaying, 1);
    // The point is 5 pixels in from the strip's right end, on the close button. The window must
    // survive, which shows that the acknowledgement takes the tap before the button does.
    tapClient(buttonStripRect.right - 5, 7);
    EXPECT_TRUE(IsWindow(MainWindow));
    EXPECT_EQ(soundPlaying, 0);
    EXPECT_EQ(sound(), "nothing");
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(toTicks(record(0).alarmTime), 0u);
}

TEST_F(Acknowledge, AKeyAcknowledgesToo) {
    putAlarm(0, ticksOf(at(2000, 3, 5, 9, 59)), true);
    fire();
    SetFocus(MainWindow);
    key('A', u'a');
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(soundPlaying, 0);
    EXPECT_EQ(toTicks(record(0).alarmTime), 0u);
}

TEST_F(Acknowledge, TwoOverduePagesAtStartUpComeUpOldestFirst) {
    makePages(3);
    putAlarm(0, ticksOf(at(2000, 3, 5, 9, 30)), true);    // younger, and still armed
    putAlarm(2, ticksOf(at(2000, 3, 4, 18, 0)), false);   // older, unticked earlier
    putAlarm(1, ticksOf(at(2000, 3, 5, 11, 0)), true);    // not yet due
    // At 10:00 pages 0 and 2 are overdue. Page 2's moment, 18:00 the day before, is older than
    // 9:30, so it comes first although it is unarmed and has the higher position.
    enterAcknowledgeMode();
    EXPECT_EQ(acknowledgeMode, 1);
    EXPECT_EQ(header.currentPosition, 2);
    EXPECT_EQ(sound(), "nothing") << "no sound for alarms found at start-up";

    tapCanvas();
    EXPECT_EQ(acknowledgeMode, 1);
    EXPECT_EQ(header.currentPosition, 0);
    EXPECT_EQ(toTicks(record(2).alarmTime), 0u);
    EXPECT_TRUE(boxTicked()) << "the younger page is still armed";

    // Entering the mode without an alarm start left page 0 armed, so this acknowledgement has to
    // clear the flag as well as the moment.
    tapCanvas();
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(toTicks(record(0).alarmTime), 0u);
    EXPECT_EQ(record(0).flags, 0);
    EXPECT_FALSE(boxTicked()) << "the acknowledged page on show is no longer armed";
    EXPECT_NE(toTicks(record(1).alarmTime), 0u) << "the alarm to come stays";
    EXPECT_EQ(record(1).flags, PAGE_ALARM_ARMED);
}

TEST_F(Acknowledge, AnAlarmStartDuringAcknowledgeModeRestartsTheSoundAndWaitsItsTurn) {
    makePages(3);
    putAlarm(2, ticksOf(at(2000, 3, 5, 9, 0)), false);
    enterAcknowledgeMode();
    ASSERT_EQ(header.currentPosition, 2);
    putAlarm(0, ticksOf(at(2000, 3, 5, 9, 59)), true);
    putAlarm(1, ticksOf(at(2000, 3, 5, 10, 0, 5)), true);
    // At 10:00 page 0 is due but page 1 is still 5 seconds ahead, so this start disarms page 0 and
    // leaves page 1 armed.
    fire();
    EXPECT_EQ(header.currentPosition, 2) << "the page on show stays";
    EXPECT_EQ(soundPlaying, 1);
    EXPECT_EQ(record(0).flags, 0);
    EXPECT_EQ(record(1).flags, PAGE_ALARM_ARMED);
    advance(10);
    fire();   // the next alarm: the 15 seconds count from the latest start
    EXPECT_EQ(record(1).flags, 0);
    // This is 20 seconds after the first start but 10 after the second, so the sound would be
    // silent here if the restart had not begun the count again. Six more seconds make 16 and end
    // it.
    advance(10);
    EXPECT_EQ(soundPlaying, 1);
    advance(6);
    EXPECT_EQ(soundPlaying, 0);

    // The first tap acknowledges page 2 (9:00) and brings up page 0 (9:59), the second brings up
    // page 1 (10:00:05), and the tap after the loop finds nothing left.
    const int expected[] = {0, 1};
    for (int position : expected) {
        tapCanvas();
        EXPECT_EQ(acknowledgeMode, 1);
        EXPECT_EQ(header.currentPosition, position) << "the alarms come up oldest first";
    }
    tapCanvas();
    EXPECT_EQ(acknowledgeMode, 0);
}

TEST_F(Acknowledge, AVoiceMessageIsPlayedItselfAnyOtherSoundGivesTheInstallationsSound) {
    writeWav(hostPath("My Documents/ZorpaPage3.wav"));
    // This file exists on the device, so when its case falls back to zorpa.wav the reason is its
    // name and not a missing file.
    writeWav(hostPath("My Documents/bell.wav"));
    struct Case {
        const char16_t* soundPath;
        std::string played;
    };
    const Case cases[] = {
        {u"\\My Documents\\ZorpaPage3.wav", "\\My Documents\\ZorpaPage3.wav"},
        {u"\\My Documents\\bell.wav", "\\Program Files\\Zorpa\\zorpa.wav"},
        {u"\\My Documents\\zorpapage3.wav", "\\Program Files\\Zorpa\\zorpa.wav"},   // the mark's case counts
        {u"", "\\Program Files\\Zorpa\\zorpa.wav"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        putSound(0, c.soundPath);
        // One second ago makes the page due whatever the clock has reached in the earlier rounds.
        putAlarm(0, nowTicks() - kSecond, true);
        fire();
        EXPECT_EQ(sound(), playing(c.played)) << "case " << i;
        tapCanvas();
        EXPECT_EQ(acknowledgeMode, 0);
    }
}

// What the user typed on the page on show is written before something other than the user puts another
// page there or ends the program; the page that comes up is the one the alarm names.
TEST_F(Acknowledge, TypedChangesAreWrittenBeforeAnAlarmOrACloseFromOutsideReplacesThem) {
    struct Case {
        const char* what;
        std::function<void(Acknowledge&)> act;
        int shownAfter;               // the position on show afterwards; -1 when the program has closed
        const char16_t* titleOf1;     // page 1's title on file afterwards
        BYTE flagsOf0;                // page 0's flags on file afterwards
    };
    // In the second case the save must not write back the armed flag, which putAlarm also set in
    // memory. In the third, page 1 (9:00) replaces page 0, so "Dentist" must be saved; the tap
    // then replaces page 1 with page 2 (9:30), so "Call back" must be saved too.
    const Case cases[] = {
        {"an alarm for another page",
         [](Acknowledge& t) {
             putAlarm(2, ticksOf(at(2000, 3, 5, 9, 59)), true);
             t.fire();
         },
         2, u"", 0},
        {"an alarm for the page on show",
         [](Acknowledge& t) {
             putAlarm(0, ticksOf(at(2000, 3, 5, 9, 59)), true);
             t.fire();
         },
         0, u"", 0 /* written with the alarm disarmed */},
        {"an overdue page coming up after the one acknowledged",
         [](Acknowledge&) {
             putAlarm(1, ticksOf(at(2000, 3, 5, 9, 0)), false);
             putAlarm(2, ticksOf(at(2000, 3, 5, 9, 30)), false);
             enterAcknowledgeMode();
             // Typing on the overdue page goes into its edit; the acknowledging tap brings up the next one.
             SetFocus(titleEdit);
             type(u"Call back");
             tapCanvas();
         },
         2, u"Call back", 0},
        {"the device closing the program", [](Acknowledge&) { SendMessageW(MainWindow, WM_CLOSE, 0, 0); }, -1, u"",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new data file. endWindow closes the old one before it is removed, and
        // the steps after it follow the order of the fixture's SetUp.
        endWindow();
        std::filesystem::remove(hostPath("Program Files/Zorpa/zorpa.dat"));
        resetProgramState();
        ASSERT_TRUE(readInstallation());
        chooseDeviceModel();
        startWindow();
        makePages(3);
        SetFocus(titleEdit);
        type(u"Dentist");
        ASSERT_EQ(pageDirty, 1);

        c.act(*this);
        // record() reads the file and not the page in memory, so this holds only if the typed text
        // was written.
        EXPECT_EQ(std::u16string(record(0).title), u"Dentist");
        EXPECT_EQ(std::u16string(record(1).title), c.titleOf1);
        EXPECT_EQ(record(0).flags, c.flagsOf0);
        if (c.shownAfter < 0) {
            EXPECT_FALSE(IsWindow(MainWindow));
        } else {
            EXPECT_EQ(header.currentPosition, c.shownAfter);
            EXPECT_EQ(textOf(titleEdit), std::u16string(record(c.shownAfter).title));
        }
    }
}

TEST_F(Acknowledge, AStartBeforeTheEarliestAlarmIsDueOnlyRegistersItAgain) {
    makePages(2);
    const uint64_t later = ticksOf(at(2000, 3, 5, 12, 0));
    putAlarm(1, later, true);
    // putAlarm writes the record without scheduling anything, so the timed start found below comes
    // from this call.
    fire();
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(soundPlaying, 0);
    EXPECT_EQ(header.currentPosition, 0);
    EXPECT_EQ(record(1).flags, PAGE_ALARM_ARMED);
    EXPECT_EQ(scheduledTicks(), later);
}

TEST_F(Acknowledge, AStartWithNoArmedPagePlaysAndSaysSoWithoutAcknowledgeMode) {
    std::u16string said;
    // fire() stays inside the message box's loop until the script's one step has read the text and
    // posted OK.
    runScripted([&] { fire(); }, {
                                     [&] {
                                         said = staticTexts(active());
                                         PostMessageW(active(), WM_COMMAND, IDOK, 0);
                                     },
                                 });
    EXPECT_EQ(said, u"Can't find the alarming page");
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(soundPlaying, 1);
    EXPECT_EQ(sound(), playing("\\Program Files\\Zorpa\\zorpa.wav"));
}

TEST_F(Acknowledge, AcknowledgeModeWithNothingDueEndsAtTheNextInput) {
    putAlarm(0, ticksOf(at(2000, 3, 5, 9, 59)), false);
    enterAcknowledgeMode();
    ASSERT_EQ(acknowledgeMode, 1);
    setClock(at(2000, 3, 5, 9, 0));   // the clock set back: nothing is due any more
    // The page's moment, 9:59, is now 59 minutes ahead. The mode must still end or the user would
    // be locked out, yet the input that ends it is used up and the alarm is kept.
    EXPECT_EQ(inputGate(), 1) << "the input is consumed";
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_NE(toTicks(record(0).alarmTime), 0u) << "nothing was acknowledged";
    EXPECT_EQ(inputGate(), 0) << "the user can work again";
}

TEST_F(Acknowledge, OutsideAcknowledgeModeInputGoesThrough) {
    EXPECT_EQ(checkAcknowledge(), 0);
    EXPECT_EQ(SendMessageW(MainWindow, WM_CHAR, 'x', 0), 0);
}

}  // namespace

namespace {

// The desktop notification's answers arrive as a message to the main window: "Acknowledge" is the user's
// acknowledgement whatever is on show, "Show" brings the window up.
TEST_F(Acknowledge, TheDesktopsAcknowledgeIsTheUsersOwnInEveryViewAndUnderABox) {
    struct Case {
        const char* what;
        int viewMode;
        bool underBox;
    } cases[] = {{"picture view", 0, false}, {"note view", 1, false}, {"a message box in front", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putAlarm(0, ticksOf(at(2000, 3, 5, 9, 59)), true);
        // Set in each round because the value carries over: the last case has to leave the note
        // view of the one before.
        header.viewMode = static_cast<BYTE>(c.viewMode);
        applyViewMode();
        fire();
        ASSERT_EQ(acknowledgeMode, 1);
        ASSERT_EQ(soundPlaying, 1);
        // Posted and not sent, so the answer is dispatched by whichever message loop is running,
        // including that of the message box.
        const auto answer = [] { PostMessageW(MainWindow, WM_APP_DESKTOP_ANSWER, CENDA_ACKNOWLEDGE, 0); };
        // The script posts the answer, repeats its second step until the mode has ended, and then
        // closes the box. The wait shows that the answer takes effect while the box is still open.
        if (c.underBox) {
            runScripted([&] { MessageBoxW(MainWindow, u"In front", u"ZORPA!", MB_OK); },
                        {answer, waitUntil([] { return acknowledgeMode == 0; }),
                         [] { PostMessageW(active(), WM_COMMAND, IDOK, 0); }});
        } else {
            answer();
            pump();
        }
        EXPECT_EQ(acknowledgeMode, 0);
        EXPECT_EQ(soundPlaying, 0);
        EXPECT_EQ(toTicks(record(0).alarmTime), 0u);
    }
    ShowWindow(MainWindow, SW_HIDE);
    PostMessageW(MainWindow, WM_APP_DESKTOP_ANSWER, CENDA_SHOW, 0);
    pump();
    EXPECT_TRUE(IsWindowVisible(MainWindow));
}

TEST_F(Acknowledge, ASecondHandOverOfTheAlarmJustShownSaysNothing) {
    putAlarm(0, ticksOf(at(2000, 3, 5, 9, 59)), true);
    fire();
    ASSERT_EQ(acknowledgeMode, 1);
    // A start for the same alarm met the user's own start: the alarm comes once more, its page disarmed.
    runScripted([&] { fire(); }, {});
    // The empty script is what proves the silence: a message box would have held fire() in its
    // loop until the script driver reported a failure and cancelled it.
    EXPECT_EQ(acknowledgeMode, 1);
    EXPECT_EQ(soundPlaying, 1);
    // The same once it has been acknowledged, within its sound's spell.
    tapCanvas();
    ASSERT_EQ(acknowledgeMode, 0);
    runScripted([&] { fire(); }, {});
    // The clock has not been advanced since the alarm, so this start falls within the 15 seconds.
    // It must not bring the sound back, unlike a start that finds no armed page at other times.
    EXPECT_EQ(soundPlaying, 0);
}

}  // namespace
