// Self-identifying page contents for the crash runs: the title, note and picture of every written page
// follow from (page id, version), so a checker can tell a whole page from a torn or mixed one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorpa_crash {

struct Rect {
    int left, top, right, bottom;   // right and bottom exclusive
};

class Mix {
public:
    explicit Mix(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    uint32_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1DULL) >> 32);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint64_t s_;
};

inline uint64_t pageSeed(int id, int version) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32) | static_cast<uint32_t>(version);
}

inline std::u16string decimal16(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

inline std::u16string titleOf(int id, int version) { return u"P" + decimal16(id) + u"." + decimal16(version); }

// Back from a title to (id, version); nullopt for anything else (a new page's empty title).
inline std::optional<std::pair<int, int>> parseTitle(const std::u16string& title) {
    if (title.size() < 4 || title[0] != u'P') return std::nullopt;
    size_t dot = title.find(u'.');
    if (dot == std::u16string::npos || dot == 1 || dot + 1 == title.size()) return std::nullopt;
    auto number = [&](size_t from, size_t to) -> long {
        long v = 0;
        for (size_t i = from; i < to; ++i) {
            if (title[i] < u'0' || title[i] > u'9' || v > 100000000) return -1;
            v = v * 10 + (title[i] - u'0');
        }
        return v;
    };
    long id = number(1, dot), version = number(dot + 1, title.size());
    if (id < 0 || version < 0) return std::nullopt;
    return std::make_pair(static_cast<int>(id), static_cast<int>(version));
}

// Between 40 and 510 letters and spaces, different for every (id, version).
inline std::u16string noteOf(int id, int version) {
    Mix m(pageSeed(id, version) ^ 0x5A5A);
    const int length = 40 + m.below(471);
    std::u16string out = titleOf(id, version) + u" ";
    while (static_cast<int>(out.size()) < length) {
        int r = m.below(30);
        out.push_back(r >= 26 ? u' ' : static_cast<char16_t>(u'a' + r));
    }
    out.resize(length);
    return out;
}

// A few black rectangles inside a canvas of `width` x `height`.
inline std::vector<Rect> rectsOf(int id, int version, int width, int height) {
    Mix m(pageSeed(id, version) ^ 0xC0FFEE);
    std::vector<Rect> out;
    const int n = 3 + m.below(6);
    for (int i = 0; i < n; ++i) {
        int l = m.below(width - 1), t = m.below(height - 1);
        int r = l + 1 + m.below(width - l), b = t + 1 + m.below(height - t);
        if (r > width) r = width;
        if (b > height) b = height;
        out.push_back({l, t, r, b});
    }
    return out;
}

// The packed picture of the rectangles: rows top-down, width/8 bytes each, most significant bit leftmost,
// set bits white.
inline std::vector<uint8_t> pictureOf(const std::vector<Rect>& rects, int width, int height) {
    const int rowBytes = width / 8;
    std::vector<uint8_t> out(static_cast<size_t>(rowBytes) * height, 0xFF);
    for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out[static_cast<size_t>(y) * rowBytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    return out;
}

}  // namespace zorpa_crash
