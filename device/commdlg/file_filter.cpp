/*
 * Turns the filter list a program passes into description and pattern pairs, and tests file names
 * against them. One matching pattern is enough for a name to pass. The match itself is left to
 * wildcardMatch, which takes the pattern first.
 */
#include "commdlg/file_filter.h"

#include "common/wildcard.h"

namespace ce::dialogs {
namespace {

std::u16string trimmed(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return std::u16string(s.substr(b, e - b));
}

}  // namespace

std::vector<FileFilter> parseFilters(const char16_t* list, size_t maxUnits) {
    std::vector<FileFilter> out;
    if (!list) return out;
    size_t i = 0;
    auto nextString = [&](std::u16string& s) {
        s.clear();
        while (i < maxUnits && list[i] != 0) s.push_back(list[i++]);
        // Text that runs into the limit without a terminator is refused, and its pair is dropped.
        if (i >= maxUnits) return false;
        ++i;   // the terminator
        return true;
    };
    while (i < maxUnits && list[i] != 0) {
        FileFilter f;
        std::u16string patterns;
        if (!nextString(f.description)) break;
        // A description that ends the list has no patterns, so parsing stops.
        if (i >= maxUnits || list[i] == 0 || !nextString(patterns)) break;
        size_t start = 0;
        // "*.wav; *.mp3" gives "*.wav" and "*.mp3"; empty pieces, as after a last semicolon, are
        // skipped.
        while (start <= patterns.size()) {
            size_t semi = patterns.find(u';', start);
            std::u16string p = trimmed(std::u16string_view(patterns).substr(
                start, semi == std::u16string::npos ? std::u16string::npos : semi - start));
            if (!p.empty()) f.patterns.push_back(p);
            if (semi == std::u16string::npos) break;
            start = semi + 1;
        }
        if (!f.patterns.empty()) out.push_back(std::move(f));
    }
    return out;
}

bool matchesPattern(std::u16string_view name, std::u16string_view pattern) { return wildcardMatch(pattern, name); }

bool matchesFilter(std::u16string_view name, const FileFilter& filter) {
    for (const std::u16string& p : filter.patterns)
        if (matchesPattern(name, p)) return true;
    return false;
}

}  // namespace ce::dialogs
