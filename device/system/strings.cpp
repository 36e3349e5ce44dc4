// The UTF-16 string helpers of the run-time library.
#include <cstdarg>
#include <climits>
#include <string_view>

#include "common/utf.h"
#include "winbase.h"

int lstrlenW(LPCWSTR s) {
    // A null string counts as empty, and a length beyond int is clamped.
    if (!s) return 0;
    size_t n = std::char_traits<char16_t>::length(s);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
    if (!dst || !src) return nullptr;
    LPWSTR d = dst;
    // The terminator is copied as well. There is no bound, so dst must have room for the whole of
    // src.
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
    if (!dst || !src) return nullptr;
    // With no room at all nothing is written, not even a terminator.
    if (max <= 0) return dst;
    int i = 0;
    // max includes the terminator: copying "hello" with max = 4 stores "hel" and a zero.
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
    if (!dst || !src) return nullptr;
    // Starts on dst's old terminator, so the buffer must hold both texts and one terminator.
    lstrcpyW(dst + lstrlenW(dst), src);
    return dst;
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    return ce::compareNoCase(ce::wideView(a), ce::wideView(b));
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    // Dictionary order: letters compare regardless of case first; only then does lower case sort before upper.
    std::u16string_view x = ce::wideView(a), y = ce::wideView(b);
    if (int r = ce::compareNoCase(x, y); r != 0) return r;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] == y[i]) continue;
        // The first unit that differs decides: "a" against "A" gives -1, and the other way round
        // 1.
        return ce::foldCase(x[i]) == x[i] ? 1 : -1;   // x[i] is the upper-case one
    }
    return 0;
}

namespace {

constexpr int kMaxOutput = 1024;   // wsprintf writes at most this many units, terminator included

class Out {
public:
    explicit Out(LPWSTR buffer) : buf_(buffer) {}
    // Units past the limit are dropped without an error and n_ stops at 1023, which leaves the
    // last place for the terminator. Formatting still runs to the end.
    void put(char16_t c) {
        if (n_ < kMaxOutput - 1) buf_[n_++] = c;
    }
    void repeat(char16_t c, int count) {
        for (int i = 0; i < count; ++i) put(c);
    }
    // Writes the terminator, so it has to come after the last put. The count returned leaves the
    // terminator out.
    int finish() {
        buf_[n_] = 0;
        return n_;
    }

private:
    LPWSTR buf_;
    int n_ = 0;
};

struct Spec {
    bool left = false, zero = false, alt = false;
    int width = 0;
    // -1 means that no precision was given, which differs from an explicit 0.
    int precision = -1;
};

// Pads to the width, never cutting longer text. For -42, "%6d" gives three spaces and "-42",
// "%06d" gives "-00042" because zeros go between sign and digits, and "%-06d" gives "-42" and
// three spaces because left wins over zero.
void emitPadded(Out& out, const Spec& spec, std::u16string_view prefix, std::u16string_view body, bool numeric) {
    int len = static_cast<int>(prefix.size() + body.size());
    int pad = spec.width > len ? spec.width - len : 0;
    if (spec.left) {
        for (char16_t c : prefix) out.put(c);
        for (char16_t c : body) out.put(c);
        out.repeat(u' ', pad);
    } else if (spec.zero && numeric) {
        for (char16_t c : prefix) out.put(c);
        out.repeat(u'0', pad);
        for (char16_t c : body) out.put(c);
    } else {
        out.repeat(spec.zero ? u'0' : u' ', pad);
        for (char16_t c : prefix) out.put(c);
        for (char16_t c : body) out.put(c);
    }
}

std::u16string digits(uint64_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string s;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first and are therefore
    // inserted at the front.
    do {
        s.insert(s.begin(), static_cast<char16_t>(set[v % base]));
        v /= base;
    } while (v);
    return s;
}

}  // namespace

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    if (!buffer) return 0;
    Out out(buffer);
    if (!format) return out.finish();
    va_list args;
    va_start(args, format);
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out.put(*p);
            continue;
        }
        // Remembers the '%' so that an unfinished or unknown conversion can be copied literally.
        const char16_t* start = p++;
        Spec spec;
        // Flags may come in any order and be repeated. A leading 0 is taken here as a flag, so it
        // never counts as a digit of the width.
        for (;; ++p) {
            if (*p == u'-') spec.left = true;
            else if (*p == u'0') spec.zero = true;
            else if (*p == u'#') spec.alt = true;
            else break;
        }
        while (*p >= u'0' && *p <= u'9') spec.width = spec.width < 10000 ? spec.width * 10 + (*p++ - u'0') : spec.width;
        if (*p == u'.') {
            ++p;
            // A dot without digits means precision 0, not a missing precision.
            spec.precision = 0;
            while (*p >= u'0' && *p <= u'9')
                spec.precision = spec.precision < 10000 ? spec.precision * 10 + (*p++ - u'0') : spec.precision;
        }
        enum { Default, Narrow, Wide, Wide64 } size = Default;
        if (*p == u'h') { size = Narrow; ++p; }
        else if (*p == u'l' || *p == u'w') { size = Wide; ++p; }
        else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') { size = Wide64; p += 3; }
        char16_t conv = *p;
        switch (conv) {
        case u'd':
        case u'i': {
            int64_t v = size == Wide64 ? va_arg(args, int64_t) : va_arg(args, int);
            // Short arguments arrive promoted to int, so they are read as int and then cut: "%hd"
            // with 65535 prints -1.
            if (size == Narrow) v = static_cast<int16_t>(v);
            // Negated as unsigned, because the lowest int64_t has no positive counterpart.
            uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            // An explicit precision of 0 prints no digits for the value 0; width padding still
            // applies.
            std::u16string body = spec.precision == 0 && v == 0 ? u"" : digits(mag, 10, false);
            if (spec.precision > static_cast<int>(body.size())) body.insert(0, spec.precision - body.size(), u'0');
            Spec s = spec;
            // A precision switches off the zero flag: "%08.5d" with 42 gives three spaces and
            // "00042".
            if (spec.precision >= 0) s.zero = false;
            emitPadded(out, s, v < 0 ? u"-" : u"", body, true);
            break;
        }
        case u'u':
        case u'x':
        case u'X': {
            uint64_t v = size == Wide64 ? va_arg(args, uint64_t) : va_arg(args, unsigned);
            if (size == Narrow) v = static_cast<uint16_t>(v);
            std::u16string body = spec.precision == 0 && v == 0 ? u"" : digits(v, conv == u'u' ? 10 : 16, conv == u'X');
            if (spec.precision > static_cast<int>(body.size())) body.insert(0, spec.precision - body.size(), u'0');
            Spec s = spec;
            if (spec.precision >= 0) s.zero = false;
            // Zero gets no prefix: "%#x" prints 255 as "0xff" but 0 as "0".
            std::u16string_view prefix = spec.alt && v != 0 && conv != u'u' ? (conv == u'x' ? u"0x" : u"0X") : u"";
            emitPadded(out, s, prefix, body, true);
            break;
        }
        case u'c':
        case u'C': {
            int v = va_arg(args, int);
            char16_t c = (size == Narrow || conv == u'C') ? static_cast<char16_t>(static_cast<unsigned char>(v))
                                                           : static_cast<char16_t>(v);
            // c may be zero. It is then stored and counted like any other unit, so the text looks
            // shorter than the returned length.
            emitPadded(out, spec, u"", std::u16string_view(&c, 1), false);
            break;
        }
        case u's':
        case u'S': {
            std::u16string text;
            if (size == Narrow || conv == u'S') {
                const char* s = va_arg(args, const char*);
                std::string_view sv = s ? std::string_view(s) : std::string_view("(null)");
                // The length is measured up to the terminator before the cut, so the argument must
                // be terminated even when a precision is given.
                if (spec.precision >= 0 && sv.size() > static_cast<size_t>(spec.precision)) sv = sv.substr(0, spec.precision);
                for (char ch : sv) text += static_cast<char16_t>(static_cast<unsigned char>(ch));   // ANSI is Latin-1 here
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                std::u16string_view sv = s ? std::u16string_view(s) : std::u16string_view(u"(null)");
                if (spec.precision >= 0 && sv.size() > static_cast<size_t>(spec.precision)) sv = sv.substr(0, spec.precision);
                text = sv;
            }
            emitPadded(out, spec, u"", text, false);
            break;
        }
        case u'%':
            out.put(u'%');
            break;
        case 0:
            // A lone '%' at the end: keep what was written literally.
            for (const char16_t* q = start; q < p; ++q) out.put(*q);
            // Steps back so that the loop's ++p lands on the terminator again and ends there;
            // without it the scan would run past the format.
            --p;
            break;
        // No argument is consumed here, so a later conversion reads the one meant for this one.
        default:
            // Unknown conversions are copied as they stand.
            for (const char16_t* q = start; q <= p; ++q) out.put(*q);
            break;
        }
    }
    va_end(args);
    return out.finish();
}

LPWSTR _itow(int value, LPWSTR out, int radix) {
    if (!out) return nullptr;
    // An unusable radix leaves an empty string, not an untouched buffer.
    if (radix < 2 || radix > 36) {
        out[0] = 0;
        return out;
    }
    // Only base 10 shows a sign; other bases print the 32-bit pattern, so -1 in base 16 is
    // "ffffffff".
    bool negative = radix == 10 && value < 0;
    uint32_t v = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Base 2 needs the most room, 32 digits. They are collected lowest first and copied out in
    // reverse.
    char16_t tmp[40];
    int n = 0;
    do {
        unsigned d = v % static_cast<unsigned>(radix);
        tmp[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
        v /= static_cast<unsigned>(radix);
    } while (v);
    int i = 0;
    if (negative) out[i++] = u'-';
    while (n) out[i++] = tmp[--n];
    out[i] = 0;
    return out;
}

int _wtoi(LPCWSTR s) {
    if (!s) return 0;
    while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) ++s;
    bool negative = false;
    // A single sign is accepted: "-+5" stops at the plus and gives 0.
    if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
    int64_t v = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s) {
        v = v * 10 + (*s - u'0');
        // The cap is one above INT_MAX, so that "-2147483648" comes out exactly. Capping at each
        // digit also keeps v from overflowing on long input.
        if (v > static_cast<int64_t>(INT_MAX) + 1) v = static_cast<int64_t>(INT_MAX) + 1;   // saturate
    }
    if (negative) return static_cast<int>(-v);
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}
