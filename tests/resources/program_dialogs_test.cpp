// The program's dialog templates, found through FindResourceW as the program finds them, hold the
// controls of its dialogs exactly: ids, classes, texts, positions, sizes and styles.
#include <gtest/gtest.h>

#include <string>

#include "template_reader.h"
#include "windows.h"

namespace {

// Compares each dialog template with a table written out by hand. loadDialog finds and parses a
// template and checks what the four dialogs share, then the test checks the frame and passes its
// table to expectControls, which goes through both lists in step. The order of a table is
// therefore part of the check: it is the template order, which also sets the tab order and the
// extent of radio groups. The values here are the class ordinals that templates use for predefined
// classes.
constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

struct Control {
    uint16_t cls;
    std::u16string text;   // "#100" for an ordinal
    int id;
    int x, y, cx, cy;
    uint32_t style;
};

// Problems are recorded with EXPECT and an empty ReadDialog is returned, so the caller goes on and
// its own checks fail too.
ReadDialog loadDialog(int id) {
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG);
    EXPECT_NE(r, nullptr) << id;
    if (!r) return {};
    HGLOBAL g = LoadResource(nullptr, r);
    auto bytes = static_cast<const uint8_t*>(LockResource(g));
    auto d = readDialog(bytes, SizeofResource(nullptr, r));
    EXPECT_TRUE(d);
    if (!d) return {};
    EXPECT_EQ(d->end, SizeofResource(nullptr, r)) << "nothing after the last control";
    EXPECT_EQ(d->pointSize, 8);
    EXPECT_EQ(d->face, u"MS Sans Serif");
    // A menu or class counts as given if it is an ordinal or has a non-empty name; both forms must
    // be absent.
    EXPECT_FALSE(d->menu.ordinal || !d->menu.text.empty());
    EXPECT_FALSE(d->cls.ordinal || !d->cls.text.empty());
    return *d;
}

void expectControls(const ReadDialog& d, const std::vector<Control>& expected) {
    // Ends only this function when the counts differ, because the loop indexes both lists with one
    // counter.
    ASSERT_EQ(d.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ReadItem& it = d.items[i];
        const Control& c = expected[i];
        SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(c.id));
        // Ids are 16 bits in the template, so the -1 of labels and frames is compared as 65535.
        EXPECT_EQ(it.id, static_cast<uint16_t>(c.id));
        EXPECT_TRUE(it.cls.ordinal);
        EXPECT_EQ(it.cls.id, c.cls);
        // A # followed by more characters stands for an ordinal, so "#100" is compared as the
        // number 100. A label that really began with # could not be written in these tables.
        if (c.text.size() > 1 && c.text[0] == u'#') {
            EXPECT_TRUE(it.text.ordinal);
            EXPECT_EQ(it.text.id, std::stoi(std::string(c.text.begin() + 1, c.text.end())));
        } else {
            EXPECT_FALSE(it.text.ordinal);
            EXPECT_EQ(it.text.text, c.text);
        }
        EXPECT_EQ(it.x, c.x);
        EXPECT_EQ(it.y, c.y);
        EXPECT_EQ(it.cx, c.cx);
        EXPECT_EQ(it.cy, c.cy);
        EXPECT_EQ(it.style, c.style);
        EXPECT_EQ(it.exStyle, 0u);
    }
}

// Adds up to 0x800008C0. The day and alarm dialogs have 0x80C808C0, which is the same plus
// WS_CAPTION and WS_SYSMENU.
constexpr uint32_t kPopupNoCaption = WS_POPUP | DS_MODALFRAME | DS_CENTER | DS_SETFONT;

// The OK button has id 2, which is IDCANCEL, so Esc sends the same command as pressing it. The
// icon must stay fourth, because the render test reaches it by stepping three siblings past the
// first child.
TEST(ProgramDialogs, AboutBox) {
    ReadDialog d = loadDialog(101);
    EXPECT_EQ(d.style, kPopupNoCaption);
    EXPECT_EQ(d.cx, 157);
    EXPECT_EQ(d.cy, 105);
    EXPECT_EQ(d.caption, u"");
    expectControls(d, {
        {kButton, u"OK", 2, 112, 89, 41, 12, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {kButton, u"Help", 1009, 58, 89, 41, 12, kChild | BS_PUSHBUTTON | WS_TABSTOP},
        {kButton, u"", -1, 4, 3, 149, 62, kChild | BS_GROUPBOX},
        {kStatic, u"#100", -1, 9, 16, 20, 20, kChild | SS_ICON},
        {kStatic, u"Zorpa! 3.1", -1, 36, 16, 107, 8, kChild | SS_CENTER},
    });
}

TEST(ProgramDialogs, PageList) {
    ReadDialog d = loadDialog(102);
    EXPECT_EQ(d.style, kPopupNoCaption);
    EXPECT_EQ(d.cx, 157);
    EXPECT_EQ(d.cy, 99);
    expectControls(d, {
        {kStatic, u"Page list", -1, 2, 2, 56, 8, kChild | SS_LEFT},
        {kListBox, u"", 200, 2, 10, 153, 72,
         kChild | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
        {kButton, u"Up", 500, 2, 86, 26, 11, kChild | BS_PUSHBUTTON | WS_TABSTOP},
        {kButton, u"Down", 501, 28, 86, 26, 11, kChild | BS_PUSHBUTTON | WS_TABSTOP},
        {kButton, u"OK", 1, 73, 84, 39, 13, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {kButton, u"Cancel", 2, 116, 84, 39, 13, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    });
    // LBS_STANDARD would bring in LBS_SORT, so the list box styles are spelled out one by one.
    EXPECT_EQ(d.items[1].style & LBS_SORT, 0u) << "the list keeps page order";
}

TEST(ProgramDialogs, DayChoice) {
    ReadDialog d = loadDialog(113);
    EXPECT_EQ(d.style, 0x80C808C0u);
    EXPECT_EQ(d.cx, 175);
    EXPECT_EQ(d.cy, 114);
    EXPECT_EQ(d.caption, u"");
    std::vector<Control> expected = {
        {kButton, u"<", 1054, 1, 55, 14, 12, kChild | BS_PUSHBUTTON | WS_TABSTOP},
        {kButton, u">", 1053, 159, 55, 14, 12, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    };
    // The first step is 22 units and the others 20, so the columns are listed rather than
    // computed.
    const int columns[] = {19, 41, 61, 81, 101, 121, 141};
    const int rows[] = {15, 31, 47, 63, 79, 95};
    const char16_t* days[] = {u"S", u"M", u"T", u"W", u"T", u"F", u"S"};
    for (int c = 0; c < 7; ++c) expected.push_back({kStatic, days[c], -1, columns[c], 4, 14, 8, kChild | SS_CENTER});
    // Adds 42 day buttons row by row with ids 1010 to 1051. Row 2, column 3 gives 1010 + 14 + 3 =
    // 1027 at x 81, y 47. With the two arrows and seven weekday labels the dialog has 51 controls.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            expected.push_back(
                {kButton, u"", 1010 + 7 * r + c, columns[c], rows[r], 14, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP});
    expectControls(d, expected);
}

TEST(ProgramDialogs, AlarmSetting) {
    ReadDialog d = loadDialog(114);
    EXPECT_EQ(d.style, 0x80C808C0u);
    EXPECT_EQ(d.x, 5);
    EXPECT_EQ(d.y, 5);
    EXPECT_EQ(d.cx, 157);
    EXPECT_EQ(d.cy, 127);
    EXPECT_EQ(d.caption, u"Alarm setting");
    // The small + and - buttons use push without WS_TABSTOP, so the Tab key passes over them.
    const uint32_t push = kChild | BS_PUSHBUTTON, digits = kChild | ES_NUMBER | WS_BORDER | WS_TABSTOP;
    // WS_GROUP on 501 opens the radio group and on edit 114 closes it, so 501 and 500 exclude each
    // other. Moving a control between them or dropping either flag changes that.
    expectControls(d, {
        {kButton, u"OK", 1, 7, 103, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
        {kButton, u"Cancel", 2, 100, 103, 50, 14, push | WS_TABSTOP},
        {kButton, u"Alarm at...", 501, 7, 6, 104, 11, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
        {kButton, u"Alarm in...", 500, 7, 62, 104, 11, kChild | BS_AUTORADIOBUTTON},
        {kEdit, u"", 114, 10, 76, 26, 12, digits | WS_GROUP},
        {kEdit, u"", 115, 79, 76, 26, 12, digits},
        {kButton, u"+", 1063, 39, 75, 10, 6, push},
        {kButton, u"-", 1064, 39, 83, 10, 6, push},
        {kStatic, u"hour(s)", -1, 51, 79, 28, 9, kChild | SS_LEFT},
        {kButton, u"+", 1065, 107, 75, 10, 6, push},
        {kButton, u"-", 1066, 107, 83, 10, 6, push},
        {kStatic, u"minute(s)", -1, 120, 79, 32, 9, kChild | SS_LEFT},
        {kButton, u"...", 1055, 85, 21, 12, 12, push | WS_TABSTOP},
        {kEdit, u"", 116, 10, 40, 26, 12, digits},
        {kButton, u"+", 1057, 39, 40, 10, 6, push},
        {kButton, u"-", 1058, 39, 48, 10, 6, push},
        {kEdit, u"", 117, 53, 40, 26, 12, digits},
        {kButton, u"+", 1059, 82, 40, 10, 6, push},
        {kButton, u"-", 1060, 82, 48, 10, 6, push},
        {kEdit, u"", 118, 99, 40, 23, 12, kChild | ES_READONLY | WS_BORDER},
        {kButton, u"+", 1061, 127, 39, 10, 6, push},
        {kButton, u"-", 1062, 127, 47, 10, 6, push},
        {kEdit, u"", 119, 10, 20, 71, 12, digits},
    });
}

}  // namespace
