// Conversions shared by the exporter's outputs.
#include "export/text.h"

#include <chrono>
#include <cstdio>

#include "common/utf.h"
#include "reminders/alarm_time.h"

namespace zorpa_export {

// Reads up to the terminator, so the field must contain one; the records of readable pages do.
std::string utf8(const WCHAR* text) { return ce::toUtf8(ce::wideView(text)); }

std::optional<Moment> momentOf(const FILETIME& time) {
    using namespace std::chrono;
    // The count is in units of 100 ns, ten million to the second; fractions of a second are
    // dropped. No time zone is applied, as the count is already local time.
    const uint64_t ticks = toTicks(time);
    if (ticks == 0) return std::nullopt;
    const uint64_t seconds = ticks / 10'000'000;
    const uint64_t dayCount = seconds / 86400;
    // 1601-01-01 to 9999-12-31 inclusive.
    if (dayCount >= 3'067'671) return std::nullopt;
    // The limit above keeps the day count small enough for the cast to int. Day 0 is 1601-01-01,
    // day 1 is 1601-01-02.
    const year_month_day date{sys_days{year{1601} / January / 1} + days{static_cast<int>(dayCount)}};
    // The seconds within the day: 33000 gives 33000 / 3600 = 9 hours, 550 % 60 = 10 minutes and 0
    // seconds, so 09:10:00.
    const uint64_t rest = seconds % 86400;
    return Moment{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

std::string isoLocal(const Moment& m) {
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                  m.second);
    return out;
}

namespace {

// Characters some file system or shell treats specially, and the path separators.
bool unsafe(unsigned char c) {
    // Bytes from 0x80 up pass, so the letters of a UTF-8 title outside ASCII survive.
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
           c == '<' || c == '>' || c == '|';
}

}  // namespace

// Markdown, JSON and the picture writer each call this for themselves, so the name may depend on
// nothing but the arguments. Page 3 of 12 titled "a/b." becomes "03-a_b.png".
std::string pictureFileName(int number, int pageCount, const std::string& title) {
    std::string safe;
    for (unsigned char c : title) safe.push_back(unsafe(c) ? '_' : static_cast<char>(c));
    // No leading dots (hidden files, "..") and no spaces or dots at either end.
    const size_t first = safe.find_first_not_of(" .");
    // A title of nothing but spaces and dots ends up empty and is named like an untitled page.
    safe = first == std::string::npos ? std::string() : safe.substr(first);
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
    // 30 characters of up to three bytes fit easily; a longer name is cut on a character boundary.
    constexpr size_t kMostBytes = 120;
    if (safe.size() > kMostBytes) {
        // Steps back while the byte at the cut continues a character. If a three-byte character
        // starts at byte 119, byte 120 is a continuation, so the cut moves to 119 and the
        // character is dropped whole.
        size_t cut = kMostBytes;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
        safe.resize(cut);
    }
    const int width = pageCount > 99 ? 3 : 2;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%0*d", width, number);
    return std::string(prefix) + (safe.empty() ? "" : "-" + safe) + ".png";
}

std::string base64(const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes missing from the last group count as zero, and the digits that would hold nothing
        // but them become "=". The single byte 0x4D gives v = 0x4D0000, digits 19 and 16, so
        // "TQ==".
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out.push_back(kDigits[v >> 18 & 63]);
        out.push_back(kDigits[v >> 12 & 63]);
        out.push_back(i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kDigits[v & 63] : '=');
    }
    return out;
}

}  // namespace zorpa_export
