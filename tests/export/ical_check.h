// An iCalendar text read back with libical, after the line rules libical forgives are checked by hand.
#pragma once
#include <gtest/gtest.h>
#include <libical/ical.h>

#include "common/utf.h"

#include <string>
#include <vector>

namespace export_test {

// Reads calendar text back into plain Event values for the tests to compare. parseEvents first has
// expectWellFolded check the raw lines, then lets libical parse the text, checks the calendar's
// required properties and walks its VEVENTs and their VALARMs. Strings are copied into the Events,
// so these outlive the libical tree, which is freed before returning.
struct Event {
    std::string uid, summary, description, start;
    bool floating = false;
    int alarms = 0;
    std::string alarmAction, alarmTrigger;
};

// Every line ends with CRLF and holds at most 75 octets; no bare CR or LF.
inline void expectWellFolded(const std::string& ics) {
    size_t at = 0;
    while (at < ics.size()) {
        const size_t end = ics.find("\r\n", at);
        // Fatal, because without an end there is no next line to go on to. It leaves just this
        // helper; parseEvents still parses the text.
        ASSERT_NE(end, std::string::npos) << "a line without CRLF at " << at;
        const std::string line = ics.substr(at, end - at);
        // Counts bytes, without the CRLF but with the space that begins a folded line.
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare line break in " << line;
        EXPECT_EQ(ce::toUtf8(ce::toUtf16(line)), line) << "a fold inside a character: " << line;
        at = end + 2;
    }
}

inline std::string text(icalcomponent* c, icalproperty_kind kind) {
    // Handles summary, description and UID; another kind would end up at the UID getter. A missing
    // property and an empty one both give "", so callers can't tell them apart.
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p) return "";
    const char* v = kind == ICAL_SUMMARY_PROPERTY       ? icalproperty_get_summary(p)
                    : kind == ICAL_DESCRIPTION_PROPERTY ? icalproperty_get_description(p)
                                                        : icalproperty_get_uid(p);
    return v ? v : "";
}

// The VEVENTs of `ics`; a parse error, or any property libical could not make sense of, fails the test.
inline std::vector<Event> parseEvents(const std::string& ics) {
    std::vector<Event> out;
    expectWellFolded(ics);
    icalcomponent* cal = icalparser_parse_string(ics.c_str());
    // Not an ASSERT, because gtest's fatal checks need a function returning void. The next line
    // does the leaving.
    EXPECT_NE(cal, nullptr);
    if (!cal) return out;
    EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalcomponent_count_errors(cal), 0) << icalcomponent_as_ical_string(cal);
    EXPECT_STREQ(icalproperty_get_version(icalcomponent_get_first_property(cal, ICAL_VERSION_PROPERTY)), "2.0");
    EXPECT_NE(icalcomponent_get_first_property(cal, ICAL_PRODID_PROPERTY), nullptr);
    for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        Event e;
        e.uid = text(ev, ICAL_UID_PROPERTY);
        e.summary = text(ev, ICAL_SUMMARY_PROPERTY);
        e.description = text(ev, ICAL_DESCRIPTION_PROPERTY);
        EXPECT_NE(icalcomponent_get_first_property(ev, ICAL_DTSTAMP_PROPERTY), nullptr) << "DTSTAMP is required";
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        e.start = icaltime_as_ical_string(start);
        // Floating means a date with a time but neither UTC nor a zone, so it is read as local
        // time wherever it is opened.
        e.floating = !icaltime_is_utc(start) && start.zone == nullptr && !icaltime_is_date(start);
        for (icalcomponent* a = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
            // With several alarms, the action and trigger kept are those of the last one; the
            // count shows whether that matters.
            ++e.alarms;
            icalproperty* action = icalcomponent_get_first_property(a, ICAL_ACTION_PROPERTY);
            e.alarmAction = action ? icalproperty_get_value_as_string(action) : "";
            icalproperty* trigger = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
            // Reads the trigger as an offset from the event, so PT0S is an alarm at the very
            // start.
            e.alarmTrigger = trigger ? icaldurationtype_as_ical_string(icalproperty_get_trigger(trigger).duration) : "";
            EXPECT_NE(icalcomponent_get_first_property(a, ICAL_DESCRIPTION_PROPERTY), nullptr)
                << "a DISPLAY alarm needs its text";
        }
        out.push_back(e);
    }
    icalcomponent_free(cal);
    return out;
}

}  // namespace export_test
