/*
 * Keeps the timed-start table of a device root as a text file, one line per program: a moment, a
 * tab and a path. Changes load the whole table under an exclusive file lock, edit it in memory and
 * write it back in order of time; plain reads take the lock shared. Paths are compared in
 * normalized form and without regard to case, so a program has at most one entry. takeDue both
 * hands out the entries whose moment has come and removes them from the file.
 */
#include "timed_start.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <unordered_map>

#include "common/utf.h"
#include "system/clock.h"
#include "system/file_lock.h"

namespace ce::timed {
namespace {

// A file of its own carries the lock, so locking does not depend on the table, which store writes
// anew.
std::filesystem::path lockFile(const DeviceRoot& root) { return root.dir() / "schedule.lock"; }

// Digits only, checked first because from_chars would take a leading minus. A number too large for
// int fails through r.ec.
bool parseNumber(std::string_view text, int& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::vector<Entry> parseTable(std::string_view text) {
    std::vector<Entry> out;
    // Folded path to position in `out`. The positions hold only while `out` is unsorted, so
    // sorting waits until every line is read.
    std::unordered_map<std::u16string, size_t> index;
    size_t from = 0;
    while (from < text.size()) {
        size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        std::string_view line = text.substr(from, to - from);
        from = to + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t tab = line.find('\t');
        // A line without a tab or with nothing after it is skipped, as is one with a bad moment;
        // the next store then drops it from the file.
        if (tab == std::string_view::npos || tab + 1 >= line.size()) continue;
        Entry e;
        if (!parseMoment(line.substr(0, tab), e.localMs)) continue;
        e.path = normalizePath(line.substr(tab + 1));
        // One entry per program, even in a hand-edited file: the last line of a program wins.
        auto [it, added] = index.try_emplace(foldCase(toUtf16(e.path)), out.size());
        if (added) out.push_back(std::move(e));
        else out[it->second] = std::move(e);
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.localMs < b.localMs; });
    return out;
}

// Milliseconds are always written, so a moment reads back as the value it was stored with.
std::string formatTable(const std::vector<Entry>& entries) {
    std::string out;
    for (const auto& e : entries) out += formatMoment(e.localMs, true) + "\t" + e.path + "\n";
    return out;
}

std::vector<Entry> load(const DeviceRoot& root) {
    auto text = readWholeFile(root.scheduleFile());
    return text ? parseTable(*text) : std::vector<Entry>{};
}

// The caller holds the exclusive lock from its load through this call, or a change made in between
// would be lost. Entries of the same moment keep their order, so a newly scheduled one comes after
// those already there.
bool store(const DeviceRoot& root, std::vector<Entry> entries, std::string& error) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.localMs < b.localMs; });
    if (!writeFileAtomically(root.scheduleFile(), formatTable(entries))) {
        error = "cannot write " + root.scheduleFile().string();
        return false;
    }
    return true;
}

// Expects a normalized path, where a lone backslash means that no name was given. A line break
// inside a path would split its table line. The cast matters where char is signed: UTF-8 bytes
// from 0x80 up would be negative and count as control characters.
bool validPath(std::string_view path) {
    if (path.empty() || path == "\\") return false;
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

// Starting from one backslash roots every path and keeps out.back() valid. "Windows//a.exe/"
// becomes "\Windows\a.exe"; an empty path becomes "\".
std::string normalizePath(std::string_view devicePath) {
    std::string out = "\\";
    for (char c : devicePath) {
        if (c == '/') c = '\\';
        if (c == '\\' && out.back() == '\\') continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '\\') out.pop_back();
    return out;
}

bool samePath(std::string_view a, std::string_view b) {
    return equalsNoCase(toUtf16(normalizePath(a)), toUtf16(normalizePath(b)));
}

std::string formatMoment(int64_t localMs, bool withMs) {
    SYSTEMTIME st = clock::systemTimeFromMs(localMs);
    char buf[64];
    if (withMs)
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", st.wYear, st.wMonth, st.wDay, st.wHour,
                      st.wMinute, st.wSecond, st.wMilliseconds);
    else
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                      st.wMinute, st.wSecond);
    return buf;
}

bool parseMoment(std::string_view text, int64_t& localMs) {
    // YYYY-MM-DD HH:MM:SS[.mmm]; the year may have more digits (the clock reaches 30827).
    size_t dash1 = text.find('-');
    if (dash1 == std::string_view::npos || dash1 < 4 || dash1 > 5) return false;
    // `rest` starts at the first dash, so its offsets are the same for four and five digit years:
    // "-MM-DD HH:MM:SS" is 15 characters, and ".mmm" makes it 19.
    std::string_view rest = text.substr(dash1);
    if (rest.size() != 15 && rest.size() != 19) return false;
    if (rest[0] != '-' || rest[3] != '-' || rest[6] != ' ' || rest[9] != ':' || rest[12] != ':') return false;
    if (rest.size() == 19 && rest[15] != '.') return false;
    int year, month, day, hour, minute, second, ms = 0;
    if (!parseNumber(text.substr(0, dash1), year) || !parseNumber(rest.substr(1, 2), month) ||
        !parseNumber(rest.substr(4, 2), day) || !parseNumber(rest.substr(7, 2), hour) ||
        !parseNumber(rest.substr(10, 2), minute) || !parseNumber(rest.substr(13, 2), second))
        return false;
    if (rest.size() == 19 && !parseNumber(rest.substr(16, 3), ms)) return false;
    // Five digits reach 99999, but wYear holds 16 bits: 65537 would wrap to year 1.
    if (year > 65535) return false;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(ms);
    uint64_t ft = 0;
    if (!clock::systemTimeToFileTime(st, ft)) return false;
    // File time counts units of 100 ns, 10,000 to the millisecond.
    localMs = static_cast<int64_t>(ft / 10'000);
    return true;
}

std::vector<Entry> readTable(const DeviceRoot& root) {
    FileLock lock(lockFile(root), FileLock::Mode::Shared);
    return load(root);
}

bool schedule(const DeviceRoot& root, std::string_view path, int64_t localMs, std::string& error) {
    std::string normal = normalizePath(path);
    if (!validPath(normal)) {
        error = "not a program path";
        return false;
    }
    FileLock lock(lockFile(root), FileLock::Mode::Exclusive);
    if (!lock.ok()) {
        error = "cannot lock the timed-start table";
        return false;
    }
    auto entries = load(root);
    // Dropping the program's old entry first makes scheduling it again a move to the new moment.
    std::erase_if(entries, [&](const Entry& e) { return samePath(e.path, normal); });
    entries.push_back(Entry{localMs, normal});
    return store(root, std::move(entries), error);
}

bool cancel(const DeviceRoot& root, std::string_view path, bool& removed, std::string& error) {
    removed = false;
    FileLock lock(lockFile(root), FileLock::Mode::Exclusive);
    if (!lock.ok()) {
        error = "cannot lock the timed-start table";
        return false;
    }
    auto entries = load(root);
    size_t before = entries.size();
    std::erase_if(entries, [&](const Entry& e) { return samePath(e.path, path); });
    // Nothing matched, which counts as success and leaves the file unwritten.
    if (entries.size() == before) return true;
    removed = true;
    return store(root, std::move(entries), error);
}

// Due entries leave the file before they are returned, so a later call does not hand them out
// again. With moments 100, 200 and 300 and nowMs 200, the first two are returned and nextMs is
// 300. INT64_MAX in nextMs means there is nothing to wait for.
std::vector<Entry> takeDue(const DeviceRoot& root, int64_t nowMs, int64_t& nextMs) {
    nextMs = INT64_MAX;
    FileLock lock(lockFile(root), FileLock::Mode::Exclusive);
    auto entries = load(root);
    std::vector<Entry> due, left;
    for (auto& e : entries) (e.localMs <= nowMs ? due : left).push_back(std::move(e));
    // load sorts by moment and the split keeps that order, so the front is the earliest one left.
    if (!left.empty()) nextMs = left.front().localMs;
    if (!due.empty()) {
        std::string error;
        if (!store(root, left, error)) {
            // Keep the entries rather than start a program again and again from a table we cannot change.
            nextMs = INT64_MAX;
            return {};
        }
    }
    return due;
}

}  // namespace ce::timed
