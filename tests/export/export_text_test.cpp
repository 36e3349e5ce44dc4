// The exporter's outputs on records made in memory: file names from titles, alarm moments, and the
// iCalendar text's escaping, folding and UIDs read back by libical.
#include <gtest/gtest.h>

#include <cstring>

#include "common/utf.h"
#include "export/outputs.h"
#include "export/text.h"
#include "ical_check.h"
#include "reminders/alarm_time.h"

namespace export_test {
namespace {

using namespace zorpa_export;

// Checks the exporter's text helpers and its calendar output against expected values written out
// by hand. The file-name, alarm-moment and Base64 tests each run a table through one function. The
// calendar tests go a longer way: pageWith builds a record, fileOf numbers the records into a
// DataFile, icsFor turns that into iCalendar text, and parseEvents reads it back through libical.
// They therefore compare what a calendar program would see, not the raw text.
TEST(PictureFileName, TitlesBecomeNamesThatStayInTheFolder) {
    struct Case {
        int number, count;
        const char* title;
        const char* name;
    } cases[] = {
        {1, 3, "Shopping", "01-Shopping.png"},
        {2, 3, "", "02.png"},
        {3, 3, "a/b\\c:d*e?f\"g<h>i|j", "03-a_b_c_d_e_f_g_h_i_j.png"},
        {4, 9, "..", "04.png"},
        {5, 9, "../../etc/passwd", "05-_.._etc_passwd.png"},
        {6, 9, " .hidden. ", "06-hidden.png"},
        {7, 120, "Grüße", "007-Grüße.png"},
        {8, 9, "tab\there", "08-tab_here.png"},
    };
    // The number is padded to at least two digits, and to three when the count needs them: 7 of
    // 120 gives 007. Forbidden characters turn into underscores, and dots and spaces go from both
    // ends, so "../../etc/passwd" loses its leading ".." and keeps the underscore that replaced
    // the slash. A title with nothing left, such as "..", leaves the bare number.
    for (const Case& c : cases) EXPECT_EQ(pictureFileName(c.number, c.count, c.title), c.name) << c.title;

    // A name cut to length never ends inside a character.
    std::string longTitle;
    // Each ü takes two bytes in UTF-8, so a cut that counts bytes alone could leave half of one at
    // the end.
    for (int i = 0; i < 60; ++i) longTitle += "ü";
    const std::string name = pictureFileName(1, 1, longTitle);
    EXPECT_LE(name.size(), 130u);
    EXPECT_EQ(ce::toUtf8(ce::toUtf16(name)), name) << "still valid UTF-8";
}

TEST(AlarmMoment, LocalFileTimesInCalendarForm) {
    // 2000-01-01 00:00:00 and 2026-03-05 09:10:30 as counts of 100 ns since 1601.
    const uint64_t y2000 = 125911584000000000ull;
    struct Case {
        uint64_t ticks;
        const char* iso;   // null: no moment
    } cases[] = {
        {0, nullptr},
        {y2000, "2000-01-01T00:00:00"},
        {y2000 + 9'999'999, "2000-01-01T00:00:00"},
        {134171754300000000ull, "2026-03-05T09:10:30"},
        {1, "1601-01-01T00:00:00"},
        {~0ull, nullptr},   // past the year 9999: no calendar can hold it
    };
    // Moments are cut down to whole seconds: 9,999,999 ticks past midnight is one tick short of a
    // second and still reads 00:00:00. Zero means no alarm, while a single tick already counts as
    // a moment in 1601.
    for (const Case& c : cases) {
        const auto m = momentOf(fromTicks(c.ticks));
        if (!c.iso) {
            EXPECT_FALSE(m) << c.ticks;
        } else {
            // Fatal on purpose, since the next line dereferences the moment.
            ASSERT_TRUE(m) << c.ticks;
            EXPECT_EQ(isoLocal(*m), c.iso);
        }
    }
}

TEST(Base64, PaddingOfEachLength) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
    // One byte left over gives two padding signs, two bytes give one. The last case has the high
    // bits set, so it would show bytes being widened as signed. Taking the length from strlen
    // works because no sample contains a zero byte.
    for (auto [in, out] : cases) EXPECT_EQ(base64(std::vector<unsigned char>(in, in + std::strlen(in))), out);
}

// Builds a record as the data file holds it. Titles are cut at 30 UTF-16 units and notes at 510.
// The zeroed record ends shorter texts, but a text that fills its field has no terminator.
PageRecord pageWith(const std::u16string& title, const std::u16string& note, uint64_t ticks, bool armed) {
    PageRecord r{};
    std::memcpy(r.title, title.data(), std::min<size_t>(title.size(), 30) * 2);
    std::memcpy(r.noteText, note.data(), std::min<size_t>(note.size(), 510) * 2);
    r.alarmTime = fromTicks(ticks);
    r.flags = armed ? PAGE_ALARM_ARMED : 0;
    std::memset(r.ink, 0xFF, sizeof r.ink);
    return r;
}

DataFile fileOf(const std::vector<PageRecord>& records) {
    DataFile f;
    f.header.tag = kFileTag;
    // Holds the last index, not the count, so the list needs at least one record: an empty one
    // would wrap to 255.
    f.header.lastPosition = static_cast<BYTE>(records.size() - 1);
    int n = 0;
    for (const PageRecord& r : records) {
        Page p;
        p.number = n + 1;
        // The number is one-based and the slot zero-based, so the increment has to come after the
        // number is taken: the first page gets number 1 and slot 0.
        p.slot = n++;
        p.readable = true;
        p.record = r;
        f.pages.push_back(p);
    }
    return f;
}

std::string icsFor(const DataFile& f) {
    const Export e{f, 240, modelForWidth(240), std::nullopt};
    // The stamp is a constant instead of the current time, so it is the same on each run.
    return icsOf(e, "20261214T000000Z");
}

constexpr uint64_t kMorning = 134171754000000000ull;   // 2026-03-05 09:10:00

TEST(Calendar, TextIsEscapedAndFoldedAsTheParserReadsItBack) {
    // Every character TEXT escapes, line breaks as the edit keeps them, and a note long enough to fold many
    // times with multi-byte characters falling on the fold.
    std::u16string note = u"Milk, eggs; bread\r\nback\\slash, \"quoted\"\r\n";
    // Seven units but eleven bytes a turn, so the fold meets the characters at shifting places.
    // The whole note is 41 + 420 = 461 units and fits the 510 of the field.
    for (int i = 0; i < 60; ++i) note += u"Grüße €";
    const std::u16string title = u"Ärger; Tee, Kuchen \\ mehr";
    const DataFile f = fileOf({pageWith(title, note, kMorning, true)});
    const std::string ics = icsFor(f);
    const auto events = parseEvents(ics);
    ASSERT_EQ(events.size(), 1u) << ics;
    EXPECT_EQ(events[0].summary, ce::toUtf8(title));
    std::string expected = ce::toUtf8(note.substr(0, 510));
    // iCalendar writes a line break in a text as \n, so the CRLF of the edit comes back from the
    // parser as a single LF.
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
    EXPECT_EQ(events[0].description, expected);
    EXPECT_EQ(events[0].start, "20260305T091000");
    EXPECT_TRUE(events[0].floating) << "local time as the device keeps it, no zone";
    EXPECT_EQ(events[0].alarms, 1);
    EXPECT_EQ(events[0].alarmAction, "DISPLAY");
    EXPECT_EQ(events[0].alarmTrigger, "PT0S");
}

TEST(Calendar, OnlyPagesWithAMomentBecomeEventsAndOnlyArmedOnesAlarm) {
    const DataFile f = fileOf({pageWith(u"armed", u"", kMorning, true), pageWith(u"off", u"", kMorning + 1, false),
                               pageWith(u"none", u"", 0, false), pageWith(u"", u"", kMorning, true),
                               pageWith(u"past 9999", u"", ~0ull, true)});
    const auto events = parseEvents(icsFor(f));
    // Five pages give three events: ticks of zero and ticks past the year 9999 have no moment, and
    // being armed doesn't help the latter. The untitled page is the third event yet is called
    // "Page 4", because skipped pages keep their numbers.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].summary, "armed");
    EXPECT_EQ(events[0].alarms, 1);
    EXPECT_EQ(events[1].summary, "off");
    EXPECT_EQ(events[1].alarms, 0);
    EXPECT_EQ(events[1].description, "");
    EXPECT_EQ(events[2].summary, "Page 4") << "an untitled page is named by its number";
}

TEST(Calendar, APageKeepsItsUidWhenItMovesOrItsAlarmChanges) {
    const auto first = parseEvents(icsFor(fileOf({pageWith(u"Dentist", u"", kMorning, true),
                                                  pageWith(u"Call Anna", u"", kMorning, true),
                                                  pageWith(u"Call Anna", u"", kMorning, false)})));
    // The two "Call Anna" pages are told apart by their order among pages of that title, so the
    // first of them keeps its UID despite a new note, an alarm one minute later and a new
    // position. Doubling kMorning lands in the 25th century, still before the year 9999, so
    // "Dentist" remains an event.
    const auto second = parseEvents(icsFor(fileOf({pageWith(u"Call Anna", u"changed", kMorning + 600'000'000, false),
                                                   pageWith(u"Call Anna", u"", kMorning, false),
                                                   pageWith(u"Dentist", u"new note", kMorning * 2, true)})));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(first[0].uid, second[2].uid);
    EXPECT_EQ(first[1].uid, second[0].uid);
    EXPECT_EQ(first[2].uid, second[1].uid);
    EXPECT_NE(first[1].uid, first[2].uid) << "two pages of one title are two events";
    EXPECT_NE(first[0].uid, first[1].uid);
}

}  // namespace
}  // namespace export_test
