// The file dialog's filters: "Description\0*.a;*.b\0...\0\0" and matching names against them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ce::dialogs {

struct FileFilter {
    std::u16string description;
    std::vector<std::u16string> patterns;
};

// Parses a double-NUL-terminated filter list, reading at most `maxUnits` units. A pair without a
// pattern part is dropped. An empty or null list yields no filters.
std::vector<FileFilter> parseFilters(const char16_t* list, size_t maxUnits = 32768);

// Case-insensitive wildcard match of a file name: '*' any run, '?' one character. "*.*" and "*"
// match every name, with or without a dot, as on the device.
bool matchesPattern(std::u16string_view name, std::u16string_view pattern);
bool matchesFilter(std::u16string_view name, const FileFilter& filter);

}  // namespace ce::dialogs
