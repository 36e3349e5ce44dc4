// Parsing dialog templates: fields, alignment, ordinals, and refusing malformed input without over-reading.
#include <gtest/gtest.h>

#include "dialogs/template.h"
#include "template_writer.h"

using ce::dialogs::parseDialogTemplate;

namespace {

// Builds templates with TemplateWriter, feeds their bytes to parseDialogTemplate and checks either
// the parsed fields or the refusal. The sample made here mixes class ordinals with a class name,
// string texts with an ordinal text, and items with and without creation data. It serves both the
// field-by-field test and the truncation test, so a change to its items must be matched in the
// expected table. The malformed cases use a smaller template instead, whose fields sit at offsets
// that can be worked out by hand.
std::vector<uint8_t> sampleTemplate() {
    TemplateWriter w(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER, 5, 5, 157, 127, u"Alarm setting");
    w.add(button(IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 103, 50, 14));
    TemplateWriter::Item icon;
    icon.classOrdinal = 0x0082;
    icon.style = WS_VISIBLE | SS_ICON;
    icon.textOrdinal = 100;
    icon.x = 9, icon.y = 16, icon.cx = 20, icon.cy = 20;
    icon.id = 0xFFFF;
    w.add(icon);
    TemplateWriter::Item track;
    track.className = u"msctls_trackbar32";
    track.text = u"odd"; // an odd-length text, so the next item needs padding
    // Three bytes make this item 18 + 36 + 8 + 2 + 3 = 67 bytes long from its aligned start, so
    // the writer adds one zero byte before the edit item.
    track.creationData = {1, 2, 3};
    track.id = 1002;
    w.add(track);
    w.add(edit(114, ES_NUMBER | WS_TABSTOP, 10, 76, 26, 12));
    return w.bytes();
}

TEST(TemplateParse, ReadsHeaderFontAndEveryItem) {
    std::vector<uint8_t> bytes = sampleTemplate();
    auto t = parseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->style & DS_CENTER, static_cast<DWORD>(DS_CENTER));
    EXPECT_EQ(t->x, 5);
    EXPECT_EQ(t->cx, 157);
    EXPECT_EQ(t->cy, 127);
    EXPECT_EQ(t->title, u"Alarm setting");
    EXPECT_TRUE(t->hasFont);
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->faceName, u"MS Sans Serif");
    ASSERT_EQ(t->items.size(), 4u);

    struct Expected {
        const char16_t* cls;
        WORD id;
        short x, y, cx, cy;
    };
    // The parser is expected to turn class ordinals into names, 0x0080 into BUTTON for instance.
    // The trackbar row shows the position and size defaults of TemplateWriter::Item.
    const Expected expected[] = {
        {u"BUTTON", IDOK, 7, 103, 50, 14},
        {u"STATIC", 0xFFFF, 9, 16, 20, 20},
        {u"msctls_trackbar32", 1002, 0, 0, 10, 10},
        {u"EDIT", 114, 10, 76, 26, 12},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->items[i].className, expected[i].cls);
        EXPECT_EQ(t->items[i].id, expected[i].id);
        EXPECT_EQ(t->items[i].x, expected[i].x);
        EXPECT_EQ(t->items[i].y, expected[i].y);
        EXPECT_EQ(t->items[i].cx, expected[i].cx);
        EXPECT_EQ(t->items[i].cy, expected[i].cy);
    }
    EXPECT_TRUE(t->items[1].text.isOrdinal);
    EXPECT_EQ(t->items[1].text.ordinal, 100);
    EXPECT_EQ(t->items[2].text.text, u"odd");
    EXPECT_EQ(t->items[2].creationData, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(t->items[3].style & ES_NUMBER, static_cast<DWORD>(ES_NUMBER));
}

TEST(TemplateParse, TemplateWithoutFontOrItems) {
    // The empty face makes the writer clear DS_SETFONT and leave out the font fields.
    std::vector<uint8_t> bytes = TemplateWriter(WS_POPUP, 0, 0, 10, 10, u"", u"").bytes();
    auto t = parseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->hasFont);
    EXPECT_TRUE(t->items.empty());
    EXPECT_EQ(t->title, u"");
}

// Every cut of a valid template is refused: the parser never reads past the size it is given
// (each prefix is copied into a buffer of exactly that size, so an over-read is caught by the sanitizer).
TEST(TemplateParse, EveryTruncationIsRefused) {
    std::vector<uint8_t> bytes = sampleTemplate();
    // Even the cut one byte short must fail: the writer adds no padding at the end, so the last
    // bytes are the final item's creation data count.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(parseDialogTemplate(cut.data(), cut.size())) << "accepted a cut at " << n;
    }
    EXPECT_TRUE(parseDialogTemplate(bytes.data(), bytes.size()));
}

TEST(TemplateParse, MalformedTemplatesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Style, extended style, item count, x and y take 4 + 4 + 2 + 2 + 2 bytes, which puts the
    // width at 14. Within an item the class follows 18 bytes of fixed fields, so the first one is
    // at 24 + 18 = 42.
    const size_t countAt = 8, cxAt = 14, firstItemClassAt = [] {
        // Header of a no-font template with an empty title is 18 + 2 + 2 + 2 bytes; items start DWORD aligned.
        return size_t{24} + 18;
    }();
    const Case cases[] = {
        {"extended form signature", [](std::vector<uint8_t>& b) { b[0] = 1, b[1] = 0, b[2] = 0xFF, b[3] = 0xFF; }},
        {"negative width", [&](std::vector<uint8_t>& b) { b[cxAt] = 0xFF, b[cxAt + 1] = 0xFF; }},
        {"more items than bytes", [&](std::vector<uint8_t>& b) { b[countAt] = 0xFF, b[countAt + 1] = 0xFF; }},
        {"unknown class ordinal", [&](std::vector<uint8_t>& b) { b[firstItemClassAt + 2] = 0x99; }},
        {"empty class name", [&](std::vector<uint8_t>& b) { b[firstItemClassAt] = 0, b[firstItemClassAt + 1] = 0; }},
    };
    // The empty title and missing font keep the offsets above valid; a longer title would shift
    // the first item.
    TemplateWriter w(WS_POPUP, 0, 0, 50, 50, u"", u"");
    w.add(button(IDOK, u"OK", 0, 1, 1, 20, 10));
    const std::vector<uint8_t> good = w.bytes();
    // The undamaged bytes have to parse, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(parseDialogTemplate(good.data(), good.size()));
    // Confirms the computed offset: the button's class is an ordinal, so its 0xFFFF marker must
    // begin here.
    ASSERT_EQ(good[firstItemClassAt], 0xFF);
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_FALSE(parseDialogTemplate(bad.data(), bad.size())) << c.what;
    }
    EXPECT_FALSE(parseDialogTemplate(nullptr, 100));
}

TEST(TemplateParse, UnterminatedTitleIsRefused) {
    std::vector<uint8_t> bytes = TemplateWriter(WS_POPUP, 0, 0, 10, 10, u"Title", u"").bytes();
    // Drop the title's terminator: the string runs into the end of the data.
    bytes.resize(bytes.size() - 2);
    EXPECT_FALSE(parseDialogTemplate(bytes.data(), bytes.size()));
}

}  // namespace
