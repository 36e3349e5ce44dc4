/*
 * Converts between 32-bit integers and the text of dialog controls, with the signed flag choosing
 * how the same UINT bits are read.
 */
#include "dialogs/int_text.h"

#include <cstdint>

namespace ce::dialogs {

std::u16string formatInt(UINT value, bool isSigned) {
    bool negative = isSigned && static_cast<int32_t>(value) < 0;
    // Widened to 64 bits before negating, because 0x80000000 has the magnitude 2147483648, which
    // does not fit an int32_t.
    uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int32_t>(value))) : value;
    std::u16string digits;
    // The body runs at least once, so 0 gives "0".
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (negative) digits.insert(digits.begin(), u'-');
    return digits;
}

std::optional<UINT> parseInt(std::u16string_view text, bool isSigned) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    size_t i = 0, n = text.size();
    while (i < n && blank(text[i])) ++i;
    bool negative = false;
    if (i < n && isSigned && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    size_t digitsStart = i;
    uint64_t value = 0;
    const uint64_t limit = isSigned ? (negative ? 0x80000000ULL : 0x7FFFFFFFULL) : 0xFFFFFFFFULL;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
        // Checked after each digit, so value stays far below 64-bit overflow however long the text
        // is.
        if (value > limit) return std::nullopt;
        ++i;
    }
    if (i == digitsStart) return std::nullopt;
    while (i < n && blank(text[i])) ++i;
    if (i != n) return std::nullopt;
    // Two's complement bits: "-5" gives 0xFFFFFFFB.
    if (negative) return static_cast<UINT>(-static_cast<int64_t>(value));
    return static_cast<UINT>(value);
}

}  // namespace ce::dialogs
