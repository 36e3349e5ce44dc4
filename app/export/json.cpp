// The pages as JSON for scripts: the header's settings and one object per page with every field of its
// record. The alarm moment is also given as its raw count of 100 ns units, as a string, since it does not
// fit a double exactly.

#include "common/json_text.h"
#include "export/outputs.h"
#include "export/picture.h"
#include "export/text.h"

namespace zorpa_export {

namespace {

// Every text value passes through here before it reaches field(), which adds no quotes of its own.
std::string quoted(const std::string& s) { return ce::jsonQuoted(s); }

// The value goes in verbatim, so numbers, true, null and nested objects can be passed as they are,
// while a string has to be quoted first or the JSON breaks.
std::string field(const char* name, const std::string& value) { return std::string("\"") + name + "\": " + value; }
std::string number(long long v) { return std::to_string(v); }
// Appended, not `"{" + ...`: GCC 12 warns falsely (-Wrestrict) on a literal prefixed to a temporary.
std::string openObject(const std::string& firstFields) {
    // The brace stays open; the caller appends the closing "}", which lets pageObject add members
    // to the picture object in between.
    std::string out = "{";
    out += firstFields;
    return out;
}

// Builds one element of the "pages" array without a trailing comma or line break; jsonOf adds
// those. `count` is the number of all pages and only serves to pad the picture's file name.
std::string pageObject(const Export& e, const Page& p, int count) {
    std::string out = "    {" + field("number", number(p.number)) + ", " + field("slot", number(p.slot)) + ", " +
                      field("readable", p.readable ? "true" : "false");
    // An unreadable page ends here with its reason, so a script has to look at "readable" before
    // it expects a title, note or picture.
    if (!p.readable) return out + ", " + field("error", quoted(p.why)) + "}";
    const PageRecord& r = p.record;
    const std::string title = utf8(r.title);
    const auto moment = momentOf(r.alarmTime);
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. High 1 and low 0 give 4294967296.
    const uint64_t ticks = (uint64_t{r.alarmTime.dwHighDateTime} << 32) | r.alarmTime.dwLowDateTime;
    // "alarm" is null both for a count of 0 and for one past the year 9999; "alarmTicks" still
    // tells the two apart. "alarmDate" comes from the record's separate date fields, not from the
    // count, and its year is stored as an offset: 10 is written as 2005.
    out += ",\n     " + field("title", quoted(title)) + ",\n     " + field("note", quoted(utf8(r.noteText))) +
           ",\n     " + field("flags", number(r.flags)) + ", " +
           field("armed", (r.flags & PAGE_ALARM_ARMED) ? "true" : "false") + ", " +
           field("alarm", moment ? quoted(isoLocal(*moment)) : "null") + ", " +
           field("alarmTicks", quoted(std::to_string(ticks))) + ",\n     " +
           field("intervalIndex", number(r.intervalIndex)) + ",\n     " +
           field("alarmDate", openObject(field("year", number(r.alarmYear + 1995)) + ", " +
                                  field("month", number(r.alarmMonth)) + ", " + field("day", number(r.alarmDay)) +
                                  ", " + field("hour", number(r.alarmHour)) + ", " +
                                  field("minute", number(r.alarmMinute)) + ", " +
                                  field("second", number(r.alarmSecond))) + "}") +
           ",\n     " + field("sound", quoted(utf8(r.soundPath)));
    // Drawn and encoded at scale 1, whatever scale the PNG files get, so the embedded image has
    // exactly the width and height given beside it.
    const Picture picture = pictureOf(r, e.model);
    std::vector<unsigned char> png;
    encodePng(picture, 1, png);
    out += ",\n     " + field("picture", openObject(field("width", number(picture.width)) + ", " +
                                                        field("height", number(picture.height)) + ", "));
    // The same name, from the same arguments, as the one writePictures gives the file; it appears
    // only when a picture folder was asked for.
    if (e.pictureDir) out += field("file", quoted(pictureFileName(p.number, count, title))) + ", ";
    return out + field("png", quoted(base64(png))) + "}}";
}

}  // namespace

// The stored position counts from 0 and page numbers from 1, so position 0 is written as
// currentPage 1 and matches a page's "number".
std::string jsonOf(const Export& e) {
    const FileHeader& h = e.file.header;
    std::string out = "{\n  " + field("screenWidth", number(e.screenWidth)) + ",\n  " +
                      field("currentPage", number(h.currentPosition + 1)) + ",\n  " +
                      field("viewMode", number(h.viewMode)) + ",\n  " +
                      field("defaultSound", quoted(utf8(h.defaultSoundPath))) + ",\n  " +
                      field("defaultIntervalIndex", number(h.defaultIntervalIndex)) + ",\n  \"pages\": [\n";
    const int count = static_cast<int>(e.file.pages.size());
    // JSON allows no comma after the last element, so only pages with a successor get one. With no
    // pages the array is simply empty.
    for (size_t i = 0; i < e.file.pages.size(); ++i)
        out += pageObject(e, e.file.pages[i], count) + (i + 1 < e.file.pages.size() ? ",\n" : "\n");
    return out + "  ]\n}\n";
}

}  // namespace zorpa_export
