// Setting alarms with the interval list and the "Zorpa in" box, and the one timed start they keep.
#include "zorpa_session.h"

using namespace zorpa_test;

namespace {

// Checks how an alarm is set and which timed start results from it. Choosing an interval or
// ticking the box stamps the current page with now plus the interval and arms it, and the device's
// timed table must then hold that moment; unticking removes the start but keeps the moment. Some
// tests work the controls through window messages, while others write records with putAlarm and
// call the search functions directly.
class Alarms : public ZorpaSession {
protected:
    // The 30 seconds show that an alarm counts from the current second and is not rounded to the
    // minute.
    SYSTEMTIME startTime() const override { return at(2000, 3, 5, 9, 58, 30); }
};

TEST_F(Alarms, AnIntervalArmsThePageAtNowPlusItsMinutes) {
    struct Case {
        int index;
        uint64_t minutes;
        SYSTEMTIME due;   // to the second
        const char16_t* caption;
    };
    // 9:58:30 plus 10 minutes gives 10:08:30, and the caption drops the seconds. 1440 minutes is
    // one day and reads as Tomorrow; 10080 is seven days and reads as a date, day first.
    const Case cases[] = {
        {5, 10, at(2000, 3, 5, 10, 8, 30), u"Today 10:08 AM"},
        {0, 1, at(2000, 3, 5, 9, 59, 30), u"Today 09:59 AM"},
        {11, 90, at(2000, 3, 5, 11, 28, 30), u"Today 11:28 AM"},
        {19, 1440, at(2000, 3, 6, 9, 58, 30), u"Tomorrow 09:58 AM"},
        {25, 10080, at(2000, 3, 12, 9, 58, 30), u"12/03/2000 09:58 AM"},
    };
    for (const Case& c : cases) {
        setClock(at(2000, 3, 5, 9, 58, 30));
        // The clock runs on during the call, so the alarm is held between two readings instead of
        // being compared with one.
        const uint64_t before = nowTicks();
        chooseInterval(c.index);
        const uint64_t after = nowTicks();
        pump();
        const PageRecord r = record(0);
        EXPECT_EQ(r.flags, PAGE_ALARM_ARMED) << c.index;
        const uint64_t t = toTicks(r.alarmTime);
        EXPECT_GE(t, before + c.minutes * kMinute) << c.index;
        EXPECT_LE(t, after + c.minutes * kMinute) << c.index;
        EXPECT_EQ(r.intervalIndex, c.index);
        // The year is stored as an offset from 1995, so 2000 is kept as 5.
        EXPECT_EQ(r.alarmYear, c.due.wYear - 1995);
        EXPECT_EQ(r.alarmMonth, c.due.wMonth);
        EXPECT_EQ(r.alarmDay, c.due.wDay);
        EXPECT_EQ(r.alarmHour, c.due.wHour);
        EXPECT_EQ(r.alarmMinute, c.due.wMinute);
        EXPECT_EQ(r.alarmSecond, c.due.wSecond);
        EXPECT_TRUE(boxTicked());
        EXPECT_EQ(header.defaultIntervalIndex, c.index);
        // The table keeps milliseconds and a tick is 100 nanoseconds, so both sides are cut to
        // whole milliseconds, 10,000 ticks each.
        EXPECT_EQ(scheduledTicks() / 10'000, t / 10'000) << "the timed start is the page's alarm";
        EXPECT_EQ(caption(), c.caption);
    }
}

TEST_F(Alarms, UntickingDisarmsButKeepsTheMomentWhichLaterBecomesOverdue) {
    chooseInterval(5);
    const uint64_t moment = toTicks(record(0).alarmTime);
    // BM_SETCHECK changes the mark without notifying the parent, so the click's WM_COMMAND is sent
    // by hand.
    SendMessageW(alarmCheckbox, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(IDC_ALARMCHECKBOX, BN_CLICKED),
                 reinterpret_cast<LPARAM>(alarmCheckbox));
    EXPECT_EQ(record(0).flags, 0);
    EXPECT_EQ(toTicks(record(0).alarmTime), moment);
    EXPECT_EQ(scheduledTicks(), 0u) << "no armed page: the start was cancelled";

    enterAcknowledgeMode();
    EXPECT_EQ(acknowledgeMode, 0) << "not yet due";
    // Eleven minutes on it is 10:09:30, a minute past the 10:08:30 alarm.
    advance(11 * 60);
    enterAcknowledgeMode();
    EXPECT_EQ(acknowledgeMode, 1);
    EXPECT_EQ(caption(), u"Acknowledge Reminder !");
}

TEST_F(Alarms, TickingTheBoxArmsWithTheListsIntervalAndAChoiceWhileTickedRenewsIt) {
    // CB_SETCURSEL sends no notification, so nothing is armed until the box is ticked. 9:58:30
    // plus 5 minutes is 10:03:30, hence the minute 3 below.
    SendMessageW(intervalCombo, CB_SETCURSEL, 4, 0);   // "5 minutes"
    SendMessageW(alarmCheckbox, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(IDC_ALARMCHECKBOX, BN_CLICKED),
                 reinterpret_cast<LPARAM>(alarmCheckbox));
    const uint64_t first = toTicks(record(0).alarmTime);
    EXPECT_EQ(record(0).alarmMinute, 3);
    advance(60);
    chooseInterval(4);   // the same entry again: a new moment from now
    const uint64_t later = toTicks(record(0).alarmTime) - first;
    EXPECT_GE(later, kMinute);
    // The clock moved on by 60 seconds; the 5 seconds allow for the time the test itself takes.
    EXPECT_LT(later, kMinute + 5 * kSecond);
    EXPECT_EQ(record(0).flags, PAGE_ALARM_ARMED);
}

TEST_F(Alarms, TheEarliestArmedPageIsScheduledEqualTimesKeepingTheLowerPosition) {
    makePages(4);
    const uint64_t base = ticksOf(at(2000, 3, 6, 8, 0));
    struct Case {
        const char* name;
        uint64_t times[4];
        bool armed[4];
        int expected;
    };
    // In the first row positions 1 and 2 share the earliest time and 1 wins. In the second,
    // position 0 is a minute earlier but unarmed, so the tie among 1 to 3 again goes to 1.
    const Case cases[] = {
        {"equal times", {base + kMinute, base, base, base + kMinute}, {true, true, true, true}, 1},
        {"unarmed earlier page skipped", {base - kMinute, base, base, base}, {false, true, true, true}, 1},
        {"a past alarm is still found", {base, base, ticksOf(at(1999, 1, 1, 0, 0)), base}, {true, true, true, true}, 2},
        {"none armed", {base, base, base, base}, {false, false, false, false}, -1},
    };
    for (const Case& c : cases) {
        for (int p = 0; p < 4; ++p) putAlarm(p, c.times[p], c.armed[p]);
        FILETIME t{};
        EXPECT_EQ(findEarliestArmedAlarm(t), c.expected) << c.name;
        if (c.expected >= 0) {
            EXPECT_EQ(toTicks(t), c.times[c.expected]) << c.name;
        }
    }
}

TEST_F(Alarms, AFreeSlotOrAShortFileIsNeverTakenForAnAlarm) {
    makePages(3);
    putAlarm(1, ticksOf(at(2000, 3, 6, 8, 0)), true);
    // deleteCurrentPage works on the current page, so the armed page 1 is made current and loaded
    // first.
    header.currentPosition = 1;
    loadCurrentPage();
    deleteCurrentPage();   // its slot keeps the bytes but is free
    FILETIME t{};
    EXPECT_EQ(findEarliestArmedAlarm(t), -1);
    FILETIME due{};
    EXPECT_EQ(findOldestOverdueAlarm(due), -1);
}

TEST_F(Alarms, TheYear2251IsStoredModulo256AndReadBackAs1995) {
    setClock(at(2251, 6, 1, 8, 0, 0));
    // 2251 - 1995 = 256, which is stored as 0 and read back as 1995; 8:00 plus the one minute of
    // entry 0 gives 08:01.
    chooseInterval(0);
    EXPECT_EQ(record(0).alarmYear, 0);
    EXPECT_EQ(caption(), u"01/06/1995 08:01 AM");
}

TEST_F(Alarms, ChoosingAnIntervalInAcknowledgeModeOnlyAcknowledges) {
    putAlarm(0, ticksOf(at(2000, 3, 5, 9, 0)), false);
    enterAcknowledgeMode();
    ASSERT_EQ(acknowledgeMode, 1);
    // Entry 5 would arm the page for 10:08:30 if the choice went through; in this mode it is used
    // up as the acknowledgement.
    chooseInterval(5);
    EXPECT_EQ(acknowledgeMode, 0);
    const PageRecord r = record(0);
    EXPECT_EQ(toTicks(r.alarmTime), 0u) << "acknowledged";
    EXPECT_EQ(r.flags, 0) << "nothing armed";
    EXPECT_EQ(scheduledTicks(), 0u);
}

}  // namespace
