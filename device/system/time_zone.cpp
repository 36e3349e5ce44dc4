/*
 * Answers which UTC offset a zone has at a moment and when it next changes, and turns local time
 * back into UTC. Zones come from TZif data: Reader takes the fields, readHeader and readBlock
 * check and load them, and RuleParser reads the footer's rule. The recorded changes answer for
 * moments before the last one; after it the rule, if there is one, is expanded for the years
 * around the moment. host tries the system's settings in turn and ends with UTC.
 */
#include "system/time_zone.h"

#include "common/civil_date.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace ce::clock {
namespace {

namespace fs = std::filesystem;

constexpr const char* kZoneDatabase = "/usr/share/zoneinfo/";
constexpr int64_t kSecondsPerDay = 86'400;
constexpr size_t kMaxZoneFile = 512 * 1024;
constexpr size_t kMaxChanges = 4096;
constexpr int32_t kMaxOffset = 26 * 3600;   // wider than any zone has had

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::error_code ec;
    // A failed file_size returns the largest possible value and sets ec, so both tests catch it.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxZoneFile || ec) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Checked again, as the file may have grown since its size was asked.
    if (data.size() > kMaxZoneFile) return std::nullopt;
    return data;
}

int64_t yearOfDays(int64_t days) { return civil::civilFromDays(days).year; }

// Rounds down where plain division rounds towards zero: floorDiv(-1, 86400) is -1, so a moment
// just before 1970 falls on the day before.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Big-endian fields of a TZif file, refusing to read past its end.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool skip(size_t n) {
        // Compared with what is left, not as at_ + n, which could wrap. at_ never passes the end,
        // so the subtraction is valid.
        if (n > data_.size() - at_) return false;
        at_ += n;
        return true;
    }
    bool u32(uint32_t& v) {
        if (4 > data_.size() - at_) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(data_[at_++]);
        return true;
    }
    bool i64(int64_t& v) {
        if (8 > data_.size() - at_) return false;
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = (u << 8) | static_cast<unsigned char>(data_[at_++]);
        v = static_cast<int64_t>(u);
        return true;
    }
    // Sign-extends into 64 bits, so the narrow and the wide block can fill the same vector of
    // times.
    bool i32(int64_t& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool u8(unsigned& v) {
        if (at_ >= data_.size()) return false;
        v = static_cast<unsigned char>(data_[at_++]);
        return true;
    }
    std::string_view rest() const { return data_.substr(at_); }

private:
    std::string_view data_;
    size_t at_ = 0;
};

struct Header {
    char version = 0;
    uint32_t isUt = 0, isStd = 0, leaps = 0, times = 0, types = 0, chars = 0;
};

bool readHeader(Reader& r, Header& h) {
    uint32_t magic = 0;
    unsigned version = 0;
    // The 15 bytes skipped are reserved. Together with the magic, the version and the six counts,
    // the header takes 44 bytes.
    if (!r.u32(magic) || magic != 0x545A6966 /* "TZif" */ || !r.u8(version) || !r.skip(15)) return false;
    h.version = static_cast<char>(version);
    // The counts are limited here, before readBlock allocates by them. At least one type is
    // required because fromTzif reads typeOffsets[0], and 256 is as many as a one-byte index can
    // reach.
    return r.u32(h.isUt) && r.u32(h.isStd) && r.u32(h.leaps) && r.u32(h.times) && r.u32(h.types) && r.u32(h.chars) &&
           h.times <= kMaxChanges && h.types >= 1 && h.types <= 256 && h.leaps <= kMaxChanges && h.chars <= 4096 &&
           (h.isUt == 0 || h.isUt == h.types) && (h.isStd == 0 || h.isStd == h.types);
}

// The data block after a header; `wide`: 64-bit times (version 2 and later).
bool readBlock(Reader& r, const Header& h, bool wide, std::vector<int64_t>& times, std::vector<unsigned>& indexes,
               std::vector<int32_t>& typeOffsets) {
    times.assign(h.times, 0);
    for (auto& t : times)
        if (!(wide ? r.i64(t) : r.i32(t))) return false;
    indexes.assign(h.times, 0);
    // An index past the types is refused here, so fromTzif can look up typeOffsets without a
    // check.
    for (auto& i : indexes)
        if (!r.u8(i) || i >= h.types) return false;
    typeOffsets.assign(h.types, 0);
    for (auto& o : typeOffsets) {
        int64_t offset = 0;
        unsigned isDst = 0, abbreviation = 0;
        // Each type takes six bytes. The daylight flag and the abbreviation index are read just to
        // move past them.
        if (!r.i32(offset) || !r.u8(isDst) || !r.u8(abbreviation)) return false;
        if (offset < -kMaxOffset || offset > kMaxOffset) return false;
        o = static_cast<int32_t>(offset);
    }
    // A leap entry is a time and a four-byte correction, 12 or 8 bytes in all. The order of the
    // times is checked because offsetAt and nextChangeAfter search them by halving.
    return r.skip(h.chars) && r.skip(static_cast<size_t>(h.leaps) * (wide ? 12 : 8)) && r.skip(h.isStd) &&
           r.skip(h.isUt) && std::is_sorted(times.begin(), times.end());
}

// The POSIX TZ form of a footer: "CET-1CEST,M3.5.0,M10.5.0/3", "<+03>-3", "EST5EDT,M3.2.0,M11.1.0".
class RuleParser {
public:
    explicit RuleParser(std::string_view text) : s_(text) {}

    // Fills rule as it goes, so after a false return its content is partial and must not be used;
    // fromTzif records the result in hasRule_ for this.
    bool parse(TimeZone::Rule& rule) {
        if (!name()) return false;
        int32_t west = 0;
        if (!hoursMinutesSeconds(west, 24)) return false;
        // POSIX counts hours west of Greenwich, the opposite of the offsets here: "CET-1" gives
        // +3600 and "EST5" gives -18000.
        rule.standard = -west;
        if (done()) return true;
        if (!name()) return false;
        rule.hasDaylight = true;
        // Without an offset of its own, daylight time is one hour ahead of standard time.
        rule.daylight = rule.standard + 3600;
        if (!done() && peek() != ',') {
            if (!hoursMinutesSeconds(west, 24)) return false;
            rule.daylight = -west;
        }
        if (done()) {   // no dates: the United States' rule, as POSIX has it
            rule.start = {TimeZone::Rule::Kind::MonthWeekDay, 0, 2, 3, 7200};
            rule.end = {TimeZone::Rule::Kind::MonthWeekDay, 0, 1, 11, 7200};
            return true;
        }
        // The closing done() refuses text left over after the end date.
        return take(',') && when(rule.start) && take(',') && when(rule.end) && done();
    }

private:
    bool done() const { return at_ >= s_.size(); }
    char peek() const { return done() ? '\0' : s_[at_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    bool name() {
        size_t from = at_;
        if (take('<')) {
            while (!done() && peek() != '>') ++at_;
            // The count includes both brackets, so five means at least three characters inside, as
            // in "<+03>".
            return take('>') && at_ - from >= 5;
        }
        while (isAlpha(peek())) ++at_;
        return at_ - from >= 3;
    }
    bool number(int& out, int max) {
        if (!isDigit(peek())) return false;
        out = 0;
        while (isDigit(peek())) {
            out = out * 10 + (s_[at_++] - '0');
            // Tested after each digit, so a long run of digits fails early and cannot overflow.
            if (out > max) return false;
        }
        return true;
    }
    // [+-]hh[:mm[:ss]] in seconds.
    bool hoursMinutesSeconds(int32_t& out, int maxHours) {
        int sign = 1;
        if (take('-')) sign = -1;
        else take('+');
        int h = 0, m = 0, sec = 0;
        if (!number(h, maxHours)) return false;
        if (take(':') && !number(m, 59)) return false;
        if (peek() == ':' && (!take(':') || !number(sec, 59))) return false;
        // The sign covers the whole value: "-3:30" is -12600 seconds.
        out = sign * (h * 3600 + m * 60 + sec);
        return true;
    }
    bool when(TimeZone::Rule::When& w) {
        if (take('J')) {
            w.kind = TimeZone::Rule::Kind::Julian1;
            if (!number(w.day, 365) || w.day < 1) return false;
        } else if (take('M')) {
            w.kind = TimeZone::Rule::Kind::MonthWeekDay;
            if (!number(w.month, 12) || w.month < 1 || !take('.') || !number(w.week, 5) || w.week < 1 || !take('.') ||
                !number(w.day, 6))
                return false;
        } else {
            w.kind = TimeZone::Rule::Kind::Julian0;
            if (!number(w.day, 365)) return false;
        }
        // Changes happen at 02:00 unless a time is given. Hours up to 167 and a minus sign are
        // accepted, so a change can fall on another day than the one named: "/-1" means 23:00 the
        // day before.
        w.seconds = 7200;
        if (take('/')) return hoursMinutesSeconds(w.seconds, 167);
        return true;
    }

    std::string_view s_;
    size_t at_ = 0;
};

// Local day (days since 1970) on which `w` falls in `year`.
int64_t dayOf(const TimeZone::Rule::When& w, int64_t year) {
    const int64_t jan1 = civil::daysFromCivil(year, 1, 1);
    switch (w.kind) {
    case TimeZone::Rule::Kind::Julian1:
        // This form never counts 29 February, so day 60 is 1 March in any year and later days
        // shift by one in leap years.
        return jan1 + w.day - 1 + (civil::isLeapYear(year) && w.day >= 60 ? 1 : 0);
    case TimeZone::Rule::Kind::Julian0:
        // Counted from 0 with 29 February included, so day 59 is 1 March, or 29 February in a leap
        // year.
        return jan1 + w.day;
    case TimeZone::Rule::Kind::MonthWeekDay:
        break;
    }
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = kMonthDays[w.month - 1] + (w.month == 2 && civil::isLeapYear(year) ? 1 : 0);
    const int64_t first = civil::daysFromCivil(year, w.month, 1);
    const int64_t weekdayOfFirst = ((first + 4) % 7 + 7) % 7;   // 1970-01-01 was a Thursday
    // First finds the weekday in the month's first seven days, then adds weeks. Week 5 means the
    // last one, so a result past the month's end steps back. For M10.5.0 in 2024, 1 October is a
    // Tuesday (2): 5 + 28 = 33 is too far, 26 remains, and the change is on the 27th.
    int64_t day = (w.day - weekdayOfFirst + 7) % 7 + 7 * (w.week - 1);
    while (day >= length) day -= 7;
    return first + day;
}

}  // namespace

// The name is appended to the database path, so it has to be a relative path without empty parts
// or parts that begin with a dot.
bool TimeZone::validName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/') return false;
    size_t partStart = 0;
    // Runs one step past the end so that the last part is checked like those before it.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string_view part = name.substr(partStart, i - partStart);
            if (part.empty() || part == "." || part == ".." || part.front() == '.') return false;
            partStart = i + 1;
            continue;
        }
        const char c = name[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '+' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::shared_ptr<const TimeZone> TimeZone::utc() {
    auto zone = std::make_shared<TimeZone>();
    zone->name_ = "UTC";
    return zone;
}

std::shared_ptr<const TimeZone> TimeZone::fromTzif(std::string name, std::string_view data) {
    Reader r(data);
    Header h;
    if (!readHeader(r, h)) return nullptr;
    std::vector<int64_t> times;
    std::vector<unsigned> indexes;
    std::vector<int32_t> typeOffsets;
    // The first block is read even when the second is wanted: nothing in the file gives its length
    // directly, so reading it is how the next header is found.
    if (!readBlock(r, h, false, times, indexes, typeOffsets)) return nullptr;
    std::string_view footer;
    if (h.version >= '2') {
        // The second, 64-bit block is the one to use; the footer after it rules past the last change.
        if (!readHeader(r, h) || !readBlock(r, h, true, times, indexes, typeOffsets)) return nullptr;
        footer = r.rest();
        // The footer stands between two newlines. If the closing one is absent, the rest of the
        // data is taken.
        if (footer.size() >= 2 && footer.front() == '\n') {
            footer.remove_prefix(1);
            footer = footer.substr(0, footer.find('\n'));
        } else {
            footer = {};
        }
    }
    auto zone = std::make_shared<TimeZone>();
    zone->name_ = std::move(name);
    zone->changes_ = std::move(times);
    // Type 0 holds for moments before the first change.
    zone->initial_ = typeOffsets[0];
    // Runs parallel to changes_: offsets_[i] applies from changes_[i] on.
    for (unsigned i : indexes) zone->offsets_.push_back(typeOffsets[i]);
    // A footer that does not parse does not reject the zone; the last recorded offset then simply
    // continues.
    if (!footer.empty()) zone->hasRule_ = RuleParser(footer).parse(zone->rule_);
    return zone;
}

std::shared_ptr<const TimeZone> TimeZone::named(std::string_view name) {
    if (!validName(name)) return nullptr;
    auto data = readSmallFile(std::string(kZoneDatabase) + std::string(name));
    return data ? fromTzif(std::string(name), *data) : nullptr;
}

std::shared_ptr<const TimeZone> TimeZone::host() {
    if (auto data = readSmallFile("/etc/localtime")) {
        std::string name = "localtime";
        std::error_code ec;
        // Fails when the entry is a plain file. The zone is then still loaded from its data, under
        // the name "localtime".
        const std::string target = fs::read_symlink("/etc/localtime", ec).string();
        const size_t at = target.find("zoneinfo/");
        // Takes what follows "zoneinfo/", nine characters long: a target of
        // /usr/share/zoneinfo/Europe/Berlin gives "Europe/Berlin".
        if (!ec && at != std::string::npos && validName(target.substr(at + 9))) name = target.substr(at + 9);
        if (auto zone = fromTzif(std::move(name), *data)) return zone;
    }
    if (auto text = readSmallFile("/etc/timezone")) {
        std::string name = text->substr(0, text->find_first_of("\r\n"));
        if (auto zone = named(name)) return zone;
    }
    return utc();
}

void TimeZone::ruleChangesAround(int64_t unixSeconds, std::vector<std::pair<int64_t, int32_t>>& out) const {
    out.clear();
    const int64_t year = yearOfDays(floorDiv(unixSeconds + rule_.standard, kSecondsPerDay));
    // The neighbouring years are included so that a moment early in January has a change before it
    // and one late in December has a change after it. For "CET-1CEST,M3.5.0,M10.5.0/3" the start
    // is 7200 - 3600 and the end 10800 - 7200, both 01:00 UTC.
    for (int64_t y = year - 1; y <= year + 1; ++y) {
        // The start is given in standard time, the end in daylight time.
        out.emplace_back(dayOf(rule_.start, y) * kSecondsPerDay + rule_.start.seconds - rule_.standard, rule_.daylight);
        out.emplace_back(dayOf(rule_.end, y) * kSecondsPerDay + rule_.end.seconds - rule_.daylight, rule_.standard);
    }
    // Needed because in southern zones daylight time ends earlier in the year than it starts, and
    // the callers rely on time order.
    std::sort(out.begin(), out.end());
}

int32_t TimeZone::offsetAt(int64_t unixSeconds) const {
    if (!changes_.empty() && unixSeconds < changes_.front()) return initial_;
    if (!changes_.empty() && unixSeconds < changes_.back()) {
        // Finds the first change after the moment; the entry before it is in force. A moment
        // exactly on a change already gets the new offset. The check against the first change
        // above keeps the index from going below 0.
        const auto it = std::upper_bound(changes_.begin(), changes_.end(), unixSeconds);
        return offsets_[static_cast<size_t>(it - changes_.begin()) - 1];
    }
    const int32_t last = changes_.empty() ? initial_ : offsets_.back();
    if (!hasRule_) return last;
    if (!rule_.hasDaylight) return rule_.standard;
    std::vector<std::pair<int64_t, int32_t>> around;
    ruleChangesAround(unixSeconds, around);
    // The entries are in time order, so the last one at or before the moment wins.
    int32_t offset = rule_.standard;
    for (const auto& [at, after] : around)
        if (at <= unixSeconds) offset = after;
    return offset;
}

// Strictly after: asked at the moment of a change, it gives the following one, which lets
// firstMomentReaching step forward. INT64_MAX means no further change.
int64_t TimeZone::nextChangeAfter(int64_t unixSeconds) const {
    if (!changes_.empty() && unixSeconds < changes_.back())
        return *std::upper_bound(changes_.begin(), changes_.end(), unixSeconds);
    if (!hasRule_ || !rule_.hasDaylight) return INT64_MAX;
    std::vector<std::pair<int64_t, int32_t>> around;
    ruleChangesAround(unixSeconds, around);
    for (const auto& [at, after] : around)
        if (at > unixSeconds) return at;
    return INT64_MAX;
}

int64_t TimeZone::firstMomentReaching(int64_t localSeconds) const {
    // Walk the spans of constant offset from well before the wanted time; the first span whose wall
    // clock reaches it answers.
    int64_t spanStart = localSeconds - 3 * kSecondsPerDay;
    int32_t offset = offsetAt(spanStart);
    for (int span = 0; span < 64; ++span) {
        // The previous span ended before the wanted time and this one begins after it, so the
        // clock never shows it. In Berlin on 31 March 2024, 02:30 is skipped, and the answer is
        // the change itself at 01:00 UTC.
        if (span > 0 && localSeconds < spanStart + offset) return spanStart;   // skipped by the change
        const int64_t next = nextChangeAfter(spanStart);
        // next + offset is the wall clock at which this span ends. When an hour is repeated in
        // autumn, the earlier span already reaches the wanted time, so the first of the two
        // moments is returned.
        if (next == INT64_MAX || localSeconds < next + offset) return localSeconds - offset;
        spanStart = next;
        offset = offsetAt(next);
    }
    // Reached after 64 spans without an answer; the last offset seen is then used.
    return localSeconds - offset;
}

}  // namespace ce::clock
