// Reading the lines of a window list (`cedevice windows`, the program's "windows" request): one JSON object
// a line, looked up by what the line holds.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>

namespace ce::testing {

struct Rect {
    int l = 0, t = 0, r = 0, b = 0;
    int cx() const { return (l + r) / 2; }
    int cy() const { return (t + b) / 2; }
};

// The first line of `all` that holds every one of `needles`; empty when none does.
inline std::string lineWith(const std::string& all, std::initializer_list<std::string> needles) {
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        bool every = true;
        for (const auto& n : needles) every = every && line.find(n) != std::string::npos;
        if (every) return line;
        start = end + 1;
    }
    return "";
}

inline Rect rectOf(const std::string& line) {
    Rect r;
    size_t at = line.find("\"rect\":[");
    if (at != std::string::npos) std::sscanf(line.c_str() + at + 8, "%d,%d,%d,%d", &r.l, &r.t, &r.r, &r.b);
    return r;
}

// The text of `"name":"..."` in `line` (up to the next quote); empty when the field is not there.
inline std::string stringField(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":\"";
    size_t at = line.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    size_t end = line.find('"', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The whole number of `"name":N` in `line`; `fallback` when the field is not there.
inline int intField(const std::string& line, const std::string& name, int fallback = 0) {
    const std::string key = "\"" + name + "\":";
    size_t at = line.find(key);
    int value = fallback;
    if (at != std::string::npos) std::sscanf(line.c_str() + at + key.size(), "%d", &value);
    return value;
}

}  // namespace ce::testing
