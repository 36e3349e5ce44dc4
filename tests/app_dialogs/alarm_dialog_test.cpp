// The alarm setting dialog opened by "Custom..." in the interval list: its two modes, its "+" and "-"
// rules, and what OK and Cancel leave behind.
#include "zorpa_session.h"

using namespace zorpa_test;

namespace {

// Each test hands its steps to custom(), which opens the dialog through the list and runs them
// against the live window. What OK or Cancel left is read from record(0), the tick box and the
// remembered values once custom() has returned.
class AlarmDialog : public ZorpaSession {
protected:
    static std::u16string item(HWND d, int id) { return textOf(GetDlgItem(d, id)); }
    static bool enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
    static bool checked(HWND d, int id) { return SendDlgItemMessageW(d, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // Sends the command to the dialog itself, so the handler has finished when this returns.
    // Neither the button's enabled state nor the focus plays a part; tests that depend on those
    // use tapCentre.
    static void press(HWND d, int id) {
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    // The text is read first because the box is gone once it is answered. The answer is posted, so
    // this step can end before the box handles it.
    static void closeMessage(std::u16string& said) {
        said = staticTexts(active());
        PostMessageW(active(), WM_COMMAND, IDOK, 0);
    }
    // "Custom..." chosen in the list, the dialog driven by `steps`.
    void custom(std::vector<std::function<void()>> steps) { runScripted([] { chooseInterval(customIndex); }, std::move(steps)); }

    // The current page armed for 6 March 2000 at hour:minute, as if set earlier.
    void storedAlarm(int hour, int minute) {
        // Choosing the entry lets the program set the date and the tick; only the hour and minute
        // are then overwritten in the page held in memory.
        chooseInterval(19);   // "1 day": 6 March 2000, the box ticked
        currentPage.alarmHour = static_cast<BYTE>(hour);
        currentPage.alarmMinute = static_cast<BYTE>(minute);
    }
};

// The controls that belong to one mode: kInSet must be enabled only under radio button 500, kAtSet
// only under 501. Tests check both lists each time, so a control left in the wrong state shows up.
const int kInSet[] = {114, 115, 1063, 1064, 1065, 1066};
const int kAtSet[] = {1055, 116, 117, 1057, 1058, 1059, 1060, 1061, 1062};

TEST_F(AlarmDialog, FirstOpeningFromAnUntickedBoxIsAlarmInFiveMinutesAndCancelStoresNothing) {
    HWND dialog = nullptr;
    custom({[&] {
        dialog = active();
        EXPECT_EQ(textOf(dialog), u"Alarm setting");
        EXPECT_TRUE(checked(dialog, 500));
        EXPECT_FALSE(checked(dialog, 501));
        EXPECT_EQ(item(dialog, 114), u"0");
        EXPECT_EQ(item(dialog, 115), u"5");
        // The "at" fields already hold the same proposal while disabled: the session's clock
        // stands at 2:02 PM, and five minutes more give 2, 7 and PM. Minutes carry no leading
        // zero.
        EXPECT_EQ(item(dialog, 116), u"2");
        EXPECT_EQ(item(dialog, 117), u"7");
        EXPECT_EQ(item(dialog, 118), u"PM");
        EXPECT_EQ(item(dialog, 119), u"5 March 2000");
        for (int id : kInSet) EXPECT_TRUE(enabled(dialog, id)) << id;
        for (int id : kAtSet) EXPECT_FALSE(enabled(dialog, id)) << id;
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 114));
        tapCentre(GetDlgItem(dialog, IDCANCEL));
    }});
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(boxTicked());
    EXPECT_EQ(record(0).flags, 0);
    EXPECT_EQ(toTicks(record(0).alarmTime), 0u);
    EXPECT_EQ(rememberedInMinutes, 5);
    // Cancel drops the alarm but not the choice in the list: "Custom..." remains the default
    // interval.
    EXPECT_EQ(header.defaultIntervalIndex, customIndex);
}

TEST_F(AlarmDialog, AStoredAlarmOpensInAlarmAtAndComesBackUnchangedOnOk) {
    struct Case {
        int hour, minute;
        const char16_t* dial;
        const char16_t* half;
    };
    // The dial shows the hour modulo 12, so noon and midnight both read 0 and only the half tells
    // them apart: 12:00 is "0 PM", 0:15 is "0 AM", 23:55 is "11 PM". OK has to add the 12 back for
    // PM.
    const Case cases[] = {{9, 30, u"9", u"AM"}, {12, 0, u"0", u"PM"}, {0, 15, u"0", u"AM"}, {23, 55, u"11", u"PM"}};
    for (const Case& c : cases) {
        // Arms the page afresh on every pass, so no case starts from what the previous OK stored.
        storedAlarm(c.hour, c.minute);
        custom({[&] {
            HWND d = active();
            EXPECT_TRUE(checked(d, 501));
            EXPECT_EQ(item(d, 116), c.dial);
            EXPECT_EQ(item(d, 117), decimal(c.minute));
            EXPECT_EQ(item(d, 118), c.half);
            EXPECT_EQ(item(d, 119), u"6 March 2000");
            for (int id : kInSet) EXPECT_FALSE(enabled(d, id)) << id;
            for (int id : kAtSet) EXPECT_TRUE(enabled(d, id)) << id;
            EXPECT_EQ(GetFocus(), GetDlgItem(d, 501));
            tapCentre(GetDlgItem(d, IDOK));
        }});
        const PageRecord r = record(0);
        EXPECT_EQ(r.flags, PAGE_ALARM_ARMED);
        EXPECT_EQ(r.alarmDay, 6);
        EXPECT_EQ(r.alarmHour, c.hour);
        EXPECT_EQ(r.alarmMinute, c.minute);
        EXPECT_EQ(r.alarmSecond, 0);
        // The record holds the moment twice, as separate fields and as alarmTime, and the two must
        // agree.
        EXPECT_EQ(toTicks(r.alarmTime), ticksOf(at(2000, 3, 6, c.hour, c.minute)));
    }
}

TEST_F(AlarmDialog, PlusAndMinusFollowTheirRules) {
    struct Case {
        int command;
        int edit;
        const char16_t* before;
        const char16_t* halfBefore;
        const char16_t* after;
        const char16_t* halfAfter;
    };
    // Hours run from 0 to 12 and the half flips at the ends: 11 AM goes up to 12 PM, 12 PM up to 0
    // AM, and 1 PM down to 0 AM. The minute rows fit a move of five rounded down to a multiple of
    // five: 7 up is 12, hence 10; 7 down is 2, hence 0; 3 down falls below zero and wraps to 55. A
    // minute wrap leaves the half alone, and an empty field stays empty.
    const Case atCases[] = {
        {1057, 116, u"11", u"AM", u"12", u"PM"}, {1057, 116, u"12", u"PM", u"0", u"AM"},
        {1058, 116, u"0", u"AM", u"12", u"PM"},  {1058, 116, u"1", u"PM", u"0", u"AM"},
        {1057, 116, u"3", u"AM", u"4", u"AM"},   {1058, 116, u"12", u"AM", u"11", u"AM"},
        {1061, 116, u"12", u"PM", u"0", u"AM"},  {1062, 116, u"0", u"AM", u"12", u"PM"},
        {1061, 116, u"5", u"AM", u"5", u"PM"},   {1059, 117, u"7", u"AM", u"10", u"AM"},
        {1059, 117, u"55", u"AM", u"0", u"AM"},  {1059, 117, u"58", u"AM", u"0", u"AM"},
        {1060, 117, u"7", u"AM", u"0", u"AM"},   {1060, 117, u"10", u"AM", u"5", u"AM"},
        {1060, 117, u"3", u"AM", u"55", u"AM"},  {1057, 116, u"", u"AM", u"", u"AM"},
        {1059, 117, u"", u"AM", u"", u"AM"},
    };
    // Hours here are a duration and go round from 1 to 12 without a zero or a half: 12 up gives 1,
    // and 1 down gives 12.
    const Case inCases[] = {
        {1063, 114, u"12", u"AM", u"1", u"AM"},  {1063, 114, u"0", u"AM", u"1", u"AM"},
        {1064, 114, u"1", u"AM", u"12", u"AM"},  {1064, 114, u"7", u"AM", u"6", u"AM"},
        {1065, 115, u"7", u"AM", u"10", u"AM"},  {1066, 115, u"3", u"AM", u"55", u"AM"},
        {1064, 114, u"", u"AM", u"", u"AM"},
    };
    // Both texts are set before each press, so rows do not depend on their order. Checking 118 in
    // the duration rows as well proves that those buttons leave the half untouched.
    auto run = [](HWND d, const Case& c) {
        SetDlgItemTextW(d, c.edit, c.before);
        SetDlgItemTextW(d, 118, c.halfBefore);
        press(d, c.command);
        EXPECT_EQ(item(d, c.edit), c.after) << c.command << " from " << c.edit;
        EXPECT_EQ(item(d, 118), c.halfAfter) << c.command;
    };
    custom({[&] {
        HWND d = active();
        press(d, 501);
        for (const Case& c : atCases) run(d, c);
        press(d, 500);
        for (const Case& c : inCases) run(d, c);
        press(d, IDCANCEL);
    }});
}

TEST_F(AlarmDialog, AlarmInAnHourAndAHalfCountsFromOkAndIsRememberedForTheNextOpening) {
    uint64_t before = 0, after = 0;
    custom({[&] {
        HWND d = active();
        SetDlgItemTextW(d, 114, u"1");
        SetDlgItemTextW(d, 115, u"30");
        // OK reads the clock somewhere between these two readings, so the stored time can only be
        // bounded: 1 hour 30 is 90 minutes, added to either end.
        before = nowTicks();
        press(d, IDOK);
        after = nowTicks();
    }});
    const uint64_t t = toTicks(record(0).alarmTime);
    EXPECT_GE(t, before + 90 * kMinute);
    EXPECT_LE(t, after + 90 * kMinute);
    EXPECT_EQ(record(0).flags, PAGE_ALARM_ARMED);
    EXPECT_EQ(rememberedInMinutes, 90);

    // With the box ticked the dialog would open on the stored alarm in the other mode. BM_SETCHECK
    // changes the mark without sending the main window a click.
    SendMessageW(alarmCheckbox, BM_SETCHECK, BST_UNCHECKED, 0);
    custom({[&] {
        HWND d = active();
        EXPECT_EQ(item(d, 114), u"1");
        EXPECT_EQ(item(d, 115), u"30");
        press(d, IDCANCEL);
    }});
    EXPECT_EQ(rememberedInMinutes, 90);
}

TEST_F(AlarmDialog, OkInAlarmAtRefusesEarlierYearsBadHoursAndPastMomentsAndStaysOpen) {
    struct Case {
        int storedYear;   // the stored alarm's year, 0 for the dialog's own date (today)
        const char16_t* hour;
        const char16_t* minute;
        const char16_t* half;
        const char16_t* message;
    };
    const Case cases[] = {
        {1999, u"9", u"0", u"AM", u"Year must >= 2000"},
        {0, u"2", u"2", u"PM", u"can't use previous date"},   // the present minute, seconds 0
        {0, u"1", u"0", u"PM", u"can't use previous date"},
        {0, u"25", u"0", u"AM", u"Date/Hour error"},
        {0, u"3", u"75", u"PM", u"Date/Hour error"},
    };
    for (const Case& c : cases) {
        if (c.storedYear) {
            storedAlarm(9, 0);
            // The year is stored as a byte counted from 1995, so 1999 becomes 4. storedAlarm must
            // run first, as it fills in the rest of the date and ticks the box.
            currentPage.alarmYear = static_cast<BYTE>(c.storedYear - 1995);
        } else {
            // Clears the tick an earlier case may have left, so the dialog starts from today's
            // date.
            SendMessageW(alarmCheckbox, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        std::u16string said;
        HWND d = nullptr;
        bool stillOpen = false;
        custom({[&] {
                    d = active();
                    press(d, 501);
                    SetDlgItemTextW(d, 116, c.hour);
                    SetDlgItemTextW(d, 117, c.minute);
                    SetDlgItemTextW(d, 118, c.half);
                    // A tap instead of press(): press() would not return until the message is
                    // answered, and answering it is the work of a later step.
                    tapCentre(GetDlgItem(d, IDOK));
                },
                waitUntil([&] { return active() != d; }),
                [&] { closeMessage(said); },
                waitUntil([&] { return active() == d; }),
                [&] {
                    // Noted before Cancel closes the dialog, and checked after the script is over.
                    stillOpen = active() == d;
                    press(d, IDCANCEL);
                }});
        EXPECT_EQ(said, c.message);
        EXPECT_TRUE(stillOpen) << "case " << (&c - cases);
        // This covers the 1999 case too, which began with the box ticked: a refused OK followed by
        // Cancel leaves it unticked.
        EXPECT_FALSE(boxTicked());
    }
}

// An alarm for another page comes while the dialog is open and shows its page: OK arms the page the dialog
// was opened for, not the one now on show.
TEST_F(AlarmDialog, OkArmsThePageTheDialogWasOpenedForWhenAnAlarmTurnsThePage) {
    makePages(2);
    ASSERT_EQ(header.currentPosition, 0);
    const uint64_t before = nowTicks();
    custom({[] {
                // The alarm is made one second overdue and its message posted, so the page turns
                // after this step, while the dialog is still open.
                putAlarm(1, nowTicks() - kSecond, true);
                PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
            },
            [] {
                ASSERT_EQ(header.currentPosition, 1) << "the alarm shows its page";
                HWND d = FindWindowW(nullptr, u"Alarm setting");
                ASSERT_NE(d, nullptr);
                tapCentre(GetDlgItem(d, IDOK));   // alarm in 5 minutes
            }});
    const PageRecord chosen = record(0), shown = record(1);
    EXPECT_TRUE(chosen.flags & PAGE_ALARM_ARMED) << "the page the dialog was opened for";
    // Allows one second of slack below the five minutes.
    EXPECT_GE(toTicks(chosen.alarmTime), before + 5 * 60 * kSecond - kSecond);
    EXPECT_FALSE(shown.flags & PAGE_ALARM_ARMED) << "the alarm's own page, disarmed by its start";
    // The shown page must keep its own overdue time. A time five minutes ahead would mean that OK
    // wrote to the wrong record.
    EXPECT_LT(toTicks(shown.alarmTime), before + 60 * kSecond);
}

}  // namespace
