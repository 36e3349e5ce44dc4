/*
 * Checks the string, number-text and local memory calls of windows.h together with the UTF helpers
 * of common/utf.h. Tests mostly run a table of inputs against expected results, and the formatting
 * table passes through a helper that also checks the returned length. Buffers are filled with '#'
 * beforehand where a test has to see which units a call wrote. The tests share no state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/utf.h"
#include "windows.h"

namespace {

// Formats into a buffer larger than the 1024-unit limit. The '#' fill makes a missing terminator
// visible, since lstrlenW would then run past the returned count.
std::u16string fmt(const char16_t* format, auto... args) {
    char16_t out[1100];
    std::fill(std::begin(out), std::end(out), u'#');
    int n = wsprintfW(out, format, args...);
    EXPECT_EQ(n, lstrlenW(out));
    return std::u16string(out, static_cast<size_t>(n));
}

// Width counts the sign, so -42 under %05d gives "-0042". Precision 0 prints nothing for the value
// 0, and %hd keeps the low 16 bits: 70000 - 65536 = 4464. Unknown conversions come out as written.
TEST(Wsprintf, Conversions) {
    const struct {
        std::u16string got;
        const char16_t* expected;
    } cases[] = {
        {fmt(u"%d %i %u", -42, 7, 3000000000u), u"-42 7 3000000000"},
        {fmt(u"%d", INT_MIN), u"-2147483648"},
        {fmt(u"%x %X %#x", 0xbeefu, 0xbeefu, 255u), u"beef BEEF 0xff"},
        {fmt(u"[%5d][%-5d][%05d][%-05d]", 42, 42, -42, 42), u"[   42][42   ][-0042][42   ]"},
        {fmt(u"[%.3d][%6.3d][%.0d]", 7, -7, 0), u"[007][  -007][]"},
        {fmt(u"%02d:%02d %s", 9, 5, u"AM"), u"09:05 AM"},
        {fmt(u"%d %s %d", 14, u"March", 2024), u"14 March 2024"},
        {fmt(u"              %s %d", u"May", 2024), u"              May 2024"},
        {fmt(u"[%8s][%-8s][%.3s]", u"abc", u"abc", u"abcdef"), u"[     abc][abc     ][abc]"},
        {fmt(u"%ls|%hs|%S", u"wide", "narrow", "upper-S"), u"wide|narrow|upper-S"},
        {fmt(u"%c%c%hc", u'O', u'K', 'x'), u"OKx"},
        {fmt(u"100%% %s", static_cast<const char16_t*>(nullptr)), u"100% (null)"},
        {fmt(u"%I64d %I64x", -5000000000LL, 0x123456789ULL), u"-5000000000 123456789"},
        {fmt(u"%hd %hu", 70000, 70000), u"4464 4464"},
        {fmt(u"%q %"), u"%q %"},
        {fmt(u"\u00e9\u4e2d %d", 1), u"\u00e9\u4e2d 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << ce::toUtf8(c.got);
}

// The limit includes the terminator: 1023 units of text, the zero at index 1023, and index 1024
// still '#'. Padding from a field width is cut at the same place as a long argument.
TEST(Wsprintf, OutputStopsAt1024UnitsWithTerminator) {
    std::u16string big(3000, u'x');
    char16_t out[1100];
    std::fill(std::begin(out), std::end(out), u'#');
    int n = wsprintfW(out, u"ab%s", big.c_str());
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(out[1023], 0);
    EXPECT_EQ(out[1024], u'#') << "nothing written past the limit";
    n = wsprintfW(out, u"%2000d", 5);
    EXPECT_EQ(n, 1023);
}

TEST(Strings, CopyConcatenateCompare) {
    char16_t buf[16];
    EXPECT_EQ(lstrcpyW(buf, u"abc"), buf);
    EXPECT_EQ(std::u16string(lstrcatW(buf, u"def")), u"abcdef");
    EXPECT_EQ(lstrlenW(buf), 6);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    std::fill(std::begin(buf), std::end(buf), u'#');
    // The count includes the terminator, so 4 copies "abc" and puts the zero in buf[3].
    lstrcpynW(buf, u"abcdef", 4);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(buf[4], u'#');
    lstrcpynW(buf, u"ab", 10);
    EXPECT_EQ(std::u16string(buf), u"ab");
    lstrcpynW(buf, u"zz", 0);
    EXPECT_EQ(std::u16string(buf), u"ab") << "no room: nothing written";

    // Case only breaks ties: "abc" sorts before "ABC", yet "ABC" sorts before "abd" because the
    // letters differ first. A comparison by code unit would give the opposite sign for "abc" and
    // "ABC".
    const struct {
        const char16_t *a, *b;
        int cmp, cmpi;
    } cases[] = {
        {u"abc", u"abc", 0, 0},       {u"abc", u"ABC", -1, 0},     {u"ABC", u"abd", -1, -1},
        {u"b", u"A", 1, 1},           {u"ab", u"abc", -1, -1},     {u"", u"a", -1, -1},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", -1, 0},              {u"Zorpa!", u"zorpa!", 1, 0},
    };
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(lstrcmpW(c.a, c.b)), c.cmp) << ce::toUtf8(c.a) << " vs " << ce::toUtf8(c.b);
        EXPECT_EQ(sign(lstrcmpW(c.b, c.a)), -c.cmp);
        EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.cmpi) << ce::toUtf8(c.a) << " vs " << ce::toUtf8(c.b);
    }
}

TEST(Strings, NumbersToAndFromText) {
    char16_t buf[40];
    // Only radix 10 prints a minus sign; in radix 16, -1 appears as its unsigned bit pattern.
    const struct {
        int value, radix;
        const char16_t* text;
    } cases[] = {{0, 10, u"0"},   {-123, 10, u"-123"}, {INT_MIN, 10, u"-2147483648"},
                 {255, 16, u"ff"}, {-1, 16, u"ffffffff"}, {5, 2, u"101"}, {35, 36, u"z"}};
    for (const auto& c : cases) EXPECT_EQ(std::u16string(_itow(c.value, buf, c.radix)), c.text);
    // Parsing skips leading spaces, stops at the first non-digit and clamps to the int range.
    const struct {
        const char16_t* text;
        int value;
    } parses[] = {{u"42", 42},           {u"  -17xyz", -17}, {u"+8", 8},
                  {u"abc", 0},           {u"", 0},           {u"99999999999", INT_MAX},
                  {u"-99999999999", INT_MIN}, {u"2147483647", INT_MAX}, {u"-2147483648", INT_MIN}};
    for (const auto& p : parses) EXPECT_EQ(_wtoi(p.text), p.value) << ce::toUtf8(p.text);
}

TEST(Utf, ConversionsKeepTextAndReplaceDamage) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } clean[] = {{"", u""}, {"abc", u"abc"}, {"\xc3\xa9", u"\u00e9"}, {"\xe4\xb8\xad", u"\u4e2d"},
                 {"\xf0\x9f\x98\x80", u"\U0001F600"}};
    for (const auto& c : clean) {
        EXPECT_EQ(ce::toUtf16(c.utf8), c.utf16);
        EXPECT_EQ(ce::toUtf8(c.utf16), c.utf8);
    }
    // The literal is split because "\xffb" would be read as a single hex escape.
    EXPECT_EQ(ce::toUtf16("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(ce::toUtf16("a\xe4\xb8"), u"a\uFFFD") << "truncated sequence";
    EXPECT_EQ(ce::toUtf16("\xc0\x80"), u"\uFFFD") << "overlong NUL";
    EXPECT_EQ(ce::toUtf16("\xed\xa0\x80"), u"\uFFFD") << "encoded surrogate";
    EXPECT_EQ(ce::toUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
    EXPECT_TRUE(ce::equalsNoCase(u"My Documents\u00e9\u0439", u"MY DOCUMENTS\u00c9\u0419"));
    EXPECT_FALSE(ce::equalsNoCase(u"a", u"ab"));
}

TEST(LocalMemory, BlocksKnowTheirSizeAndRefuseStrangers) {
    auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    EXPECT_EQ(LocalSize(p), 100u);
    int stranger = 0;
    // LocalFree returns null on success and hands the pointer back on failure.
    EXPECT_EQ(LocalFree(&stranger), &stranger);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(LocalSize(p), 0u) << "freed";
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
