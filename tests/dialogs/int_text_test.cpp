// Numbers in dialog controls: what GetDlgItemInt accepts and SetDlgItemInt writes.
#include <gtest/gtest.h>

#include "dialogs/int_text.h"

using ce::dialogs::formatInt;
using ce::dialogs::parseInt;

TEST(DialogIntText, Parsing) {
    // value is compared only where ok is true; the zeros in the failing rows are fillers.
    struct Case {
        const char16_t* text;
        bool isSigned;
        bool ok;
        UINT value;
    };
    // Spaces around a number are accepted, spaces or letters within it are not, and a minus needs
    // isSigned. The limits are tried on both sides: 4294967295 fits unsigned and 4294967296 does
    // not, while signed values run from -2147483648 to 2147483647. The last row is too large even
    // for 64 bits.
    const Case cases[] = {
        {u"", false, false, 0},
        {u"   ", true, false, 0},
        {u"0", false, true, 0},
        {u"  42  ", false, true, 42},
        {u"12a", false, false, 0},
        {u"a12", false, false, 0},
        {u"1 2", false, false, 0},
        {u"-5", false, false, 0},
        {u"-5", true, true, static_cast<UINT>(-5)},
        {u"+7", true, true, 7},
        {u"-", true, false, 0},
        {u"4294967295", false, true, 4294967295u},
        {u"4294967296", false, false, 0},
        {u"2147483647", true, true, 2147483647u},
        {u"2147483648", true, false, 0},
        {u"-2147483648", true, true, 0x80000000u},
        {u"-2147483649", true, false, 0},
        {u"99999999999999999999", false, false, 0},
    };
    for (const Case& c : cases) {
        auto v = parseInt(c.text, c.isSigned);
        std::u16string t(c.text);
        // Narrowing each unit to a char loses nothing, as the table holds only ASCII text.
        SCOPED_TRACE(std::string(t.begin(), t.end()) + (c.isSigned ? " signed" : " unsigned"));
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*v, c.value);
        }
    }
}

TEST(DialogIntText, FormattingRoundTrips) {
    // As signed numbers the last two are written -2147483648 and -1, and parsing must bring back
    // the same 32 bits.
    const UINT values[] = {0, 1, 9, 10, 12345, 2147483647u, 0x80000000u, 4294967295u};
    for (UINT v : values) {
        for (bool isSigned : {false, true}) {
            std::u16string text = formatInt(v, isSigned);
            auto back = parseInt(text, isSigned);
            ASSERT_TRUE(back) << v;
            EXPECT_EQ(*back, v);
        }
    }
    EXPECT_EQ(formatInt(static_cast<UINT>(-12), true), u"-12");
    // The same bits read as unsigned are 4294967296 - 12 = 4294967284.
    EXPECT_EQ(formatInt(static_cast<UINT>(-12), false), u"4294967284");
}
