// The list's items, selection and top row as items come and go.
#include <gtest/gtest.h>

#include "controls/listbox_model.h"

namespace {

using ce::controls::ListModel;

// Adds unsorted, so an item's index is its place in the braces.
ListModel listOf(std::initializer_list<const char16_t*> texts) {
    ListModel m;
    for (auto t : texts) m.add(t, false);
    return m;
}

// Puts a bar after each item, so an empty item still shows as a lone bar and an empty list gives
// an empty string.
std::u16string texts(const ListModel& m) {
    std::u16string out;
    for (int i = 0; i < m.count(); ++i) out += m.item(i)->text + u"|";
    return out;
}

// The wanted numbers are the index at the moment of adding, not the final one: "pear" goes in at 0
// and ends at 4. "apple" equals "Apple" when case is ignored, so it lands behind it at 1.
TEST(ListModel, SortedAddIgnoresCaseAndKeepsEqualItemsInOrder) {
    ListModel m;
    const struct { const char16_t* text; int want; } adds[] = {
        {u"pear", 0}, {u"Apple", 0}, {u"banana", 1}, {u"apple", 1}, {u"Zebra", 4}, {u"", 0},
    };
    int step = 0;
    for (const auto& a : adds) EXPECT_EQ(m.add(a.text, true), a.want) << "add #" << step++;
    EXPECT_EQ(texts(m), u"|Apple|apple|banana|pear|Zebra|");
}

TEST(ListModel, InsertPlacesAndRefusesPastTheEnd) {
    ListModel m = listOf({u"a", u"b"});
    // -1 stands for the end. An index equal to the count also appends, as 4 does here, while 6
    // with five items and -2 are refused and leave the list as it was.
    EXPECT_EQ(m.insert(-1, u"c"), 2);
    EXPECT_EQ(m.insert(0, u"z"), 0);
    EXPECT_EQ(m.insert(4, u"end"), 4);
    EXPECT_EQ(m.insert(6, u"x"), -1);
    EXPECT_EQ(m.insert(-2, u"x"), -1);
    EXPECT_EQ(texts(m), u"z|a|b|c|end|");
}

// The selection belongs to the item, not to the index. Inserting at 2 pushes the selected item 2
// to 3, and removing the selected item leaves -1 instead of passing the selection to a neighbour.
TEST(ListModel, SelectionFollowsItsItemAcrossInsertAndDelete) {
    struct Case { const char* what; int sel; bool insert; int at; int wantSel; };
    const Case cases[] = {
        {"insert before", 2, true, 0, 3},
        {"insert at", 2, true, 2, 3},
        {"insert after", 2, true, 3, 2},
        {"append", 2, true, -1, 2},
        {"delete before", 2, false, 0, 1},
        {"delete selected", 2, false, 2, -1},
        {"delete after", 2, false, 4, 2},
        {"nothing selected", -1, false, 0, -1},
    };
    for (const auto& c : cases) {
        ListModel m = listOf({u"0", u"1", u"2", u"3", u"4"});
        m.select(c.sel);
        if (c.insert) m.insert(c.at, u"new");
        else m.remove(c.at);
        EXPECT_EQ(m.selection(), c.wantSel) << c.what;
    }
}

TEST(ListModel, DeleteOutOfRangeChangesNothing) {
    ListModel m = listOf({u"a", u"b"});
    m.select(1);
    // remove() answers the count left, or -1 when there is no such item. After the two refusals
    // "b" is still selected at 1; removing "a" moves it to 0, and removing "b" itself clears the
    // selection.
    EXPECT_EQ(m.remove(2), -1);
    EXPECT_EQ(m.remove(-1), -1);
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.selection(), 1);
    EXPECT_EQ(m.remove(0), 1);
    EXPECT_EQ(m.remove(0), 0);
    EXPECT_EQ(m.selection(), -1);
    EXPECT_EQ(m.top(), 0);
}

TEST(ListModel, SelectOutOfRangeClears) {
    ListModel m = listOf({u"a", u"b"});
    // The answer tells whether the selection changed, not whether the index was valid: 7 gives
    // true because it turns 1 into nothing.
    EXPECT_TRUE(m.select(1));
    EXPECT_FALSE(m.select(1));
    EXPECT_TRUE(m.select(7));
    EXPECT_EQ(m.selection(), -1);
}

// The start item is looked at last. From 0, an exact "alpha" passes "beta", "alphabet" and "Gamma"
// and stops at 4 before it gets back to "Alpha".
TEST(ListModel, FindStartsAfterTheGivenItemAndWraps) {
    ListModel m = listOf({u"Alpha", u"beta", u"alphabet", u"Gamma", u"alpha"});
    struct Case { int start; const char16_t* text; bool exact; int want; };
    const Case cases[] = {
        {-1, u"al", false, 0},
        {0, u"al", false, 2},
        {2, u"AL", false, 4},
        {4, u"al", false, 0},        // wraps round
        {-1, u"alpha", true, 0},
        {0, u"alpha", true, 4},      // case ignored, item 0 itself comes last
        {-1, u"alph", true, -1},
        {-1, u"delta", false, -1},
        {99, u"beta", false, 1},     // a start past the end searches from the top
        {-1, u"", false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(m.find(c.start, c.text, c.exact), c.want) << c.start;
    // An empty prefix matches the first item, so an empty list has nothing to answer with.
    EXPECT_EQ(ListModel().find(-1, u"", false), -1);
}

TEST(ListModel, ScrollingStopsAtTheLastFullPage) {
    ListModel m;
    for (int i = 0; i < 27; ++i) m.add(u"x", false);
    struct Case { int top; int rows; int want; };
    // The highest top row is the count less the rows shown, but not below 0: 27 - 10 = 17, 27 - 1
    // = 26, and 40 rows hold the whole list, so 0.
    const Case cases[] = {{5, 10, 5}, {20, 10, 17}, {-4, 10, 0}, {30, 40, 0}, {26, 1, 26}};
    for (const auto& c : cases) {
        m.scrollTo(c.top, c.rows);
        EXPECT_EQ(m.top(), c.want) << c.top << "/" << c.rows;
    }
}

TEST(ListModel, EnsureVisibleScrollsJustEnough) {
    ListModel m;
    for (int i = 0; i < 30; ++i) m.add(u"x", false);
    m.scrollTo(10, 5);
    // Rows 10 to 14 are shown, so 12 needs no scrolling. 16 becomes the last row, with top 16 - 5
    // + 1 = 12, and 3 becomes the first. Item 40 does not exist, so nothing moves.
    EXPECT_FALSE(m.ensureVisible(12, 5));
    EXPECT_TRUE(m.ensureVisible(16, 5));
    EXPECT_EQ(m.top(), 12);
    EXPECT_TRUE(m.ensureVisible(3, 5));
    EXPECT_EQ(m.top(), 3);
    EXPECT_FALSE(m.ensureVisible(40, 5));
}

TEST(ListModel, TopRowFollowsDeletionsAboveIt) {
    ListModel m;
    // The items are the digits 0 to 9, so the text of the top item shows whether the same item
    // stayed on top while its index went from 5 to 4 and back.
    for (int i = 0; i < 10; ++i) m.add(std::u16string(1, static_cast<char16_t>(u'0' + i)), false);
    m.scrollTo(5, 3);
    m.remove(0);
    EXPECT_EQ(m.top(), 4);
    EXPECT_EQ(m.item(m.top())->text, u"5");
    m.insert(0, u"n");
    EXPECT_EQ(m.item(m.top())->text, u"5");
}

}  // namespace
