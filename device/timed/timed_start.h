// The timed-start table of a device: one pending start per program, kept in <root>/schedule.txt
// as "YYYY-MM-DD HH:MM:SS.mmm<TAB>device path" lines, earliest first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/device_root.h"

namespace ce::timed {

struct Entry {
    int64_t localMs = 0;   // device local time, ms since 1601-01-01
    std::string path;      // device path, UTF-8, normalised
};

// "\Program Files/x//y.exe" -> "\Program Files\x\y.exe"; relative paths are taken from "\".
std::string normalizePath(std::string_view devicePath);
// Case-insensitive equality of two device paths.
bool samePath(std::string_view a, std::string_view b);

// "2024-03-01 08:30:00.250" (withMs) or "2024-03-01 08:30:00"; parseMoment accepts both forms.
std::string formatMoment(int64_t localMs, bool withMs);
bool parseMoment(std::string_view text, int64_t& localMs);

// The pending starts, earliest first. Damaged lines are skipped.
std::vector<Entry> readTable(const DeviceRoot& root);

// Replaces the program's entry by one at `localMs`.
bool schedule(const DeviceRoot& root, std::string_view path, int64_t localMs, std::string& error);
// Removes every entry of the program; `removed` tells whether there was one.
bool cancel(const DeviceRoot& root, std::string_view path, bool& removed, std::string& error);
// Removes the entries due at `nowMs` (moment <= now) and returns them, earliest first;
// `nextMs` becomes the earliest remaining moment, or INT64_MAX when none is left.
std::vector<Entry> takeDue(const DeviceRoot& root, int64_t nowMs, int64_t& nextMs);

}  // namespace ce::timed
