// Time zones read from the host's zone database (TZif files) by the device itself, so every process of a
// device computes the same local time whatever its own TZ says.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ce::clock {

class TimeZone {
public:
    // Seconds are Unix seconds; "local seconds" count the same way on the zone's wall clock.

    // The zone of an IANA name such as "Europe/Berlin"; null for a name the database does not hold.
    static std::shared_ptr<const TimeZone> named(std::string_view name);
    // The host's own zone as the system records it (/etc/localtime, else /etc/timezone), never a process's
    // TZ; UTC when the system names none.
    static std::shared_ptr<const TimeZone> host();
    // A zone from the content of a TZif file; null when it is not one.
    static std::shared_ptr<const TimeZone> fromTzif(std::string name, std::string_view data);
    static std::shared_ptr<const TimeZone> utc();
    // Only letters, digits, '_', '-', '+', '.' and '/' between path parts, no "..": a name, never a path.
    static bool validName(std::string_view name);

    const std::string& name() const { return name_; }
    int32_t offsetAt(int64_t unixSeconds) const;   // seconds east of UTC
    int64_t localSeconds(int64_t unixSeconds) const { return unixSeconds + offsetAt(unixSeconds); }
    // The first moment at which the zone's wall clock reaches `localSeconds`: a local time a change skips
    // is reached at that change, one that repeats at its first occurrence.
    int64_t firstMomentReaching(int64_t localSeconds) const;

    // A rule of the TZif footer (POSIX TZ form) for the moments after the last listed change.
    struct Rule {
        enum class Kind { Julian1, Julian0, MonthWeekDay };
        struct When {
            Kind kind = Kind::MonthWeekDay;
            int day = 0, week = 0, month = 0;
            int32_t seconds = 7200;   // local time of day of the change, in the offset before it
        };
        int32_t standard = 0, daylight = 0;   // offsets east of UTC
        bool hasDaylight = false;
        When start, end;
    };

private:
    int64_t nextChangeAfter(int64_t unixSeconds) const;   // INT64_MAX when none
    void ruleChangesAround(int64_t unixSeconds, std::vector<std::pair<int64_t, int32_t>>& out) const;

    std::string name_;
    std::vector<int64_t> changes_;   // ascending
    std::vector<int32_t> offsets_;   // in force from changes_[i]
    int32_t initial_ = 0;            // before the first change
    bool hasRule_ = false;
    Rule rule_;
};

}  // namespace ce::clock
