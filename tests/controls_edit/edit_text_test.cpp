// The edit's text model and line breaking, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/edit_text.h"

namespace ce::controls {
// Found by argument-dependent lookup from the vector comparisons below.
bool operator==(const EditLine& a, const EditLine& b) {
    // All four fields take part, so a line that covers the right text but resumes at the wrong
    // place still fails: for u"ab\r\n" the first line must have next 4, not just length 2.
    return a.start == b.start && a.length == b.length && a.next == b.next && a.hardBreak == b.hardBreak;
}
// GoogleTest picks this printer up by argument-dependent lookup, so a failed comparison shows a
// line as {0,2,4,hard} instead of raw bytes.
void PrintTo(const EditLine& l, std::ostream* os) {
    *os << "{" << l.start << "," << l.length << "," << l.next << (l.hardBreak ? ",hard" : "") << "}";
}
}  // namespace ce::controls

using ce::controls::breakLines;
using ce::controls::EditLine;
using ce::controls::EditText;
using ce::controls::lineOfPos;
using Outcome = EditText::Outcome;

namespace {

// The text goes in before the selection because select() fits positions to the text it finds;
// selecting first would clamp them against an empty string. The anchor may lie after the caret, as
// in a selection dragged backwards.
EditText make(std::u16string text, size_t anchor, size_t caret) {
    EditText t;
    t.setText(std::move(text));
    t.select(anchor, caret);
    return t;
}

// The limit counts char16_t units of the whole resulting text, not of the insertion. One expected
// caret is enough because the selection must be collapsed afterwards, so the anchor is checked
// against the same value.
struct ReplaceCase {
    const char* name;
    std::u16string text;
    size_t anchor, caret;
    std::u16string insert;
    size_t limit;
    std::u16string expect;
    size_t expectCaret;
    Outcome outcome;
};

class Replace : public ::testing::TestWithParam<ReplaceCase> {};

// Room is the limit less what stays after the selection is removed. In PasteCutToFit, u"abcd"
// loses units 1 and 2, two units stay, and a limit of 4 leaves room for two: u"xyz" is cut to
// u"xy", which gives u"axyd" with the caret at 3.
TEST_P(Replace, KeepsTheLimitAndWholeCharacters) {
    const auto& c = GetParam();
    EditText t = make(c.text, c.anchor, c.caret);
    EXPECT_EQ(t.replaceSelection(c.insert, c.limit), c.outcome);
    EXPECT_EQ(t.text(), c.expect);
    EXPECT_EQ(t.caret(), c.expectCaret);
    EXPECT_EQ(t.anchor(), c.expectCaret);
}

// A cut may not leave half of a "\r\n" or of a surrogate pair: with one unit of room, either is
// refused whole. OverlongTextTakesNothing starts with 6 units against a limit of 3, where an
// unsigned 3 - 6 would wrap to a huge amount of room. DeleteBelowLimit shows that erasing needs no
// room at all.
INSTANTIATE_TEST_SUITE_P(
    EditText, Replace,
    ::testing::Values(
        ReplaceCase{"TypesAtCaret", u"abc", 1, 1, u"X", 30, u"aXbc", 2, Outcome::Changed},
        ReplaceCase{"ReplacesSelection", u"abcdef", 4, 1, u"X", 30, u"aXef", 2, Outcome::Changed},
        ReplaceCase{"LastUnitFits", u"abc", 3, 3, u"d", 4, u"abcd", 4, Outcome::Changed},
        ReplaceCase{"PastLimitRefused", u"abcd", 4, 4, u"e", 4, u"abcd", 4, Outcome::Refused},
        ReplaceCase{"SelectionMakesRoom", u"abcd", 0, 4, u"e", 4, u"e", 1, Outcome::Changed},
        ReplaceCase{"PasteCutToFit", u"abcd", 1, 3, u"xyz", 4, u"axyd", 3, Outcome::Truncated},
        ReplaceCase{"LineBreakNotSplit", u"ab", 2, 2, u"\r\n", 3, u"ab", 2, Outcome::Refused},
        ReplaceCase{"CutBeforeLineBreak", u"", 0, 0, u"x\r\nyz", 2, u"x", 1, Outcome::Truncated},
        ReplaceCase{"SurrogatePairNotSplit", u"a", 1, 1, u"\U0001F600", 2, u"a", 1, Outcome::Refused},
        ReplaceCase{"DeleteBelowLimit", u"abcdef", 0, 6, u"", 3, u"", 0, Outcome::Changed},
        ReplaceCase{"OverlongTextTakesNothing", u"abcdef", 6, 6, u"x", 3, u"abcdef", 6, Outcome::Refused},
        ReplaceCase{"EmptyAtCaretIsNoChange", u"abc", 2, 2, u"", 30, u"abc", 2, Outcome::Unchanged}),
    [](const auto& info) { return std::string(info.param.name); });

// Position 4 is just after the "\r\n" and 2 just before it, so each direction removes both units
// and leaves the caret at 2.
TEST(EditText, BackspaceAndDeleteTakeALineBreakWhole) {
    EditText t = make(u"ab\r\ncd", 4, 4);
    EXPECT_TRUE(t.eraseBackward());
    EXPECT_EQ(t.text(), u"abcd");
    EXPECT_EQ(t.caret(), 2u);

    t = make(u"ab\r\ncd", 2, 2);
    EXPECT_TRUE(t.eraseForward());
    EXPECT_EQ(t.text(), u"abcd");
    EXPECT_EQ(t.caret(), 2u);

    t = make(u"ab", 0, 0);
    // False tells the caller that nothing changed, here at the start of the text and below at its
    // end.
    EXPECT_FALSE(t.eraseBackward());
    t = make(u"ab", 2, 2);
    EXPECT_FALSE(t.eraseForward());
    t = make(u"abcd", 3, 1);   // a selection goes whole, whichever way it was made
    EXPECT_TRUE(t.eraseBackward());
    EXPECT_EQ(t.text(), u"ad");
    EXPECT_EQ(t.caret(), 1u);
}

// The units are a0 b1 \r2 \n3 c4 d5 and the pair at 6 and 7, so the size is 8 and positions 3 and
// 7 are the two that select() must move back.
TEST(EditText, PositionsNeverSplitALineBreakOrPair) {
    EditText t = make(u"ab\r\ncd\U0001F600", 3, 3);
    EXPECT_EQ(t.caret(), 2u);   // inside "\r\n": moved before it
    t.select(0, 7);             // inside the pair
    EXPECT_EQ(t.caret(), 6u);
    t.select(100, 100);
    EXPECT_EQ(t.caret(), t.size());

    struct Step { size_t from, prev, next; };
    // One step crosses a whole break (2 to 4) or a whole pair (6 to 8), and the ends stay put: 0
    // has no previous position and 8 no next one.
    for (Step s : {Step{0, 0, 1}, Step{2, 1, 4}, Step{4, 2, 5}, Step{6, 5, 8}, Step{8, 6, 8}}) {
        EXPECT_EQ(t.prevPos(s.from), s.prev) << s.from;
        EXPECT_EQ(t.nextPos(s.from), s.next) << s.from;
    }
}

// A run of blanks counts as a word of its own for wordStart and wordEnd, so position 5 gives 5 to
// 7. The arrow moves pass over blanks and breaks to the start of a word: from 8, nextWord skips
// the "\r\n" at 10 and lands on 12. With no word left it stops at the end, 17.
TEST(EditText, WordsForDoubleTapsAndCtrlArrows) {
    EditText t = make(u"hello  big\r\nworld", 0, 0);
    struct Case { size_t pos, start, end, prev, next; };
    for (Case c : {Case{2, 0, 5, 0, 7}, Case{5, 5, 7, 0, 7}, Case{8, 7, 10, 7, 12}, Case{13, 12, 17, 12, 17}}) {
        EXPECT_EQ(t.wordStart(c.pos), c.start) << c.pos;
        EXPECT_EQ(t.wordEnd(c.pos), c.end) << c.pos;
        EXPECT_EQ(t.prevWord(c.pos), c.prev) << c.pos;
        EXPECT_EQ(t.nextWord(c.pos), c.next) << c.pos;
    }
}

TEST(EditText, UndoTakesBackATypedRunAndRedoesOnSecondUndo) {
    EditText t = make(u"x", 1, 1);
    // Three separate insertions with the caret following each one form a single run, so one undo
    // goes back to u"x" rather than u"xab".
    for (char16_t c : std::u16string(u"abc")) t.replaceSelection(std::u16string(1, c), 30);
    EXPECT_EQ(t.text(), u"xabc");
    ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.text(), u"x");
    EXPECT_EQ(t.caret(), 1u);
    ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.text(), u"xabc");

    // Moving the caret ends the run: the next typing is undone on its own.
    t.select(0, 0);
    // Q goes in at 0 and makes u"Qxabc"; the undo may remove only that and must leave the earlier
    // run alone.
    t.replaceSelection(u"Q", 30);
    t.undo();
    EXPECT_EQ(t.text(), u"xabc");

    t.eraseBackward();   // at 0: nothing to erase, nothing remembered
    t.select(4, 4);
    t.eraseBackward();
    EXPECT_EQ(t.text(), u"xab");
    t.undo();
    EXPECT_EQ(t.text(), u"xabc");

    // Replacing the whole text drops the history, since remembered positions would refer to text
    // that is gone.
    t.setText(u"new");
    EXPECT_FALSE(t.canUndo());
}

// Every unit one pixel wide, so widths read as character counts.
void unitWidths(const char16_t*, int n, int* ends) {
    // Each entry is the right edge of its unit measured from the start of the run, not the unit's
    // own width: three units give 1, 2, 3.
    for (int i = 0; i < n; ++i) ends[i] = i + 1;
}

// In the expected lines, length includes the blanks left at a wrap but not the units of a hard
// break, while next is where the following line starts. So u"ab\r\ncd" begins with length 2 and
// next 4.
struct BreakCase {
    const char* name;
    std::u16string text;
    bool wrap;
    int width;
    std::vector<EditLine> lines;
};


class Break : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Break, Lines) {
    const auto& c = GetParam();
    EXPECT_EQ(breakLines(c.text, c.wrap, c.width, unitWidths), c.lines);
}

// At width 8, "hello wo" would fit, but the line goes back to the last blank and ends at 6. At
// width 5 the blank itself is past the edge and still stays on the first line. A word without
// blanks is cut at the width, and a width of 0 keeps the text on one line rather than yielding
// empty ones.
INSTANTIATE_TEST_SUITE_P(
    EditText, Break,
    ::testing::Values(
        BreakCase{"Empty", u"", true, 10, {{0, 0, 0, false}}},
        BreakCase{"Fits", u"abc", true, 10, {{0, 3, 3, false}}},
        BreakCase{"WrapsAfterBlank", u"hello world", true, 8, {{0, 6, 6, false}, {6, 5, 11, false}}},
        BreakCase{"BlankJustPastEdgeHangs", u"hello world", true, 5, {{0, 6, 6, false}, {6, 5, 11, false}}},
        BreakCase{"BlanksHangTogether", u"aa   bb", true, 3, {{0, 5, 5, false}, {5, 2, 7, false}}},
        BreakCase{"LongWordCut", u"abcdefghij", true, 4, {{0, 4, 4, false}, {4, 4, 8, false}, {8, 2, 10, false}}},
        BreakCase{"NarrowerThanOneUnit", u"ab", true, 0, {{0, 2, 2, false}}},
        BreakCase{"HardBreak", u"ab\r\ncd", true, 10, {{0, 2, 4, true}, {4, 2, 6, false}}},
        BreakCase{"TrailingBreakAddsEmptyLine", u"ab\r\n", true, 10, {{0, 2, 4, true}, {4, 0, 4, false}}},
        BreakCase{"EmptyLinesBetween", u"\r\n\r\n", true, 10, {{0, 0, 2, true}, {2, 0, 4, true}, {4, 0, 4, false}}},
        BreakCase{"LoneLineFeed", u"a\nb", true, 10, {{0, 1, 2, true}, {2, 1, 3, false}}},
        BreakCase{"NoWrapKeepsLongLine", u"hello world\r\nx", false, 3, {{0, 11, 13, true}, {13, 1, 14, false}}},
        BreakCase{"WrapThenBreak", u"ab cd\r\nef", true, 3, {{0, 3, 3, false}, {3, 2, 7, true}, {7, 2, 9, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditText, PositionsBelongToTheirLines) {
    auto lines = breakLines(u"hello world\r\nx", true, 8, unitWidths);
    ASSERT_EQ(lines.size(), 3u);
    struct Case { size_t pos, line; };
    for (Case c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{11, 1}, Case{12, 1}, Case{13, 2}, Case{14, 2}, Case{99, 2}})
        EXPECT_EQ(lineOfPos(lines, c.pos), c.line) << c.pos;
}

}  // namespace
