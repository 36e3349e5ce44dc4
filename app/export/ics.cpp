// The pages with an alarm moment as iCalendar (RFC 5545). A writer of its own: the format needed here is a
// few properties, and a library would add a dependency for less code than it takes to drive it.
#include <cstdio>
#include <map>

#include "export/outputs.h"
#include "export/text.h"

namespace zorpa_export {

namespace {

// TEXT values: backslash, semicolon, comma and line breaks escaped; other control characters are not
// allowed in TEXT and are dropped.
std::string textValue(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\' || c == ';' || c == ',') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c != 0x7F) {
            out.push_back(static_cast<char>(c));
        } else if (c == '\t') {
            out.push_back('\t');
        }
    }
    return out;
}

// A content line folded after at most 75 octets, never inside a UTF-8 sequence, ended by CRLF.
std::string folded(const std::string& line) {
    std::string out;
    size_t at = 0, limit = 75;
    while (line.size() - at > limit) {
        size_t cut = at + limit;
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line, at, cut - at);
        out += "\r\n ";
        at = cut;
        limit = 74;   // the leading space counts
    }
    out.append(line, at, std::string::npos);
    return out + "\r\n";
}

std::string basic(const Moment& m) {
    char out[20];
    std::snprintf(out, sizeof out, "%04d%02d%02dT%02d%02d%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
    return out;
}

// The same page gets the same UID in every export, so a calendar updates its event: a page is known by its
// title (and which of the pages with that title it is), an untitled one by its number.
std::string uidOf(const std::string& title, int occurrence, int number) {
    const std::string key = title.empty() ? "page " + std::to_string(number) : title + "\n" + std::to_string(occurrence);
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char out[64];
    std::snprintf(out, sizeof out, "zorpa-%016llx@zorpa-export", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace

std::string icsOf(const Export& e, const std::string& stampUtc) {
    std::string out = folded("BEGIN:VCALENDAR") + folded("VERSION:2.0") + folded("PRODID:-//Zorpa!//zorpa-export//EN") +
                      folded("CALSCALE:GREGORIAN");
    std::map<std::string, int> titlesSeen;
    for (const Page& p : e.file.pages) {
        if (!p.readable) continue;
        const PageRecord& r = p.record;
        const std::string title = utf8(r.title);
        const int occurrence = ++titlesSeen[title];
        const auto moment = momentOf(r.alarmTime);
        if (!moment) continue;
        const std::string summary = textValue(title.empty() ? "Page " + std::to_string(p.number) : title);
        const std::string note = textValue(utf8(r.noteText));
        out += folded("BEGIN:VEVENT") + folded("UID:" + uidOf(title, occurrence, p.number)) +
               folded("DTSTAMP:" + stampUtc) + folded("DTSTART:" + basic(*moment)) + folded("SUMMARY:" + summary);
        if (!note.empty()) out += folded("DESCRIPTION:" + note);
        if (r.flags & PAGE_ALARM_ARMED)
            out += folded("BEGIN:VALARM") + folded("ACTION:DISPLAY") + folded("DESCRIPTION:" + summary) +
                   folded("TRIGGER:PT0S") + folded("END:VALARM");
        out += folded("END:VEVENT");
    }
    return out + folded("END:VCALENDAR");
}

}  // namespace zorpa_export
