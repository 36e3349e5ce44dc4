// Fonts and text: metrics, extents, ExtTextOutW and DrawTextW layout and clipping.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gdi/fonts.h"
#include "gdi_fixture.h"

using namespace gditest;

namespace {

// Counts pixels that are exactly black, so grey or background-coloured pixels are not ink. The
// right and bottom edges of r are excluded, as in GDI rectangles: {0, 13, 100, 26} covers rows 13
// to 25.
int inkCount(HDC dc, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(dc, x, y) == RGB(0, 0, 0)) ++n;
    return n;
}

// Rows (of the given area) that hold ink.
std::string inkRows(HDC dc, int w, int h) {
    // The index in the string is the row number, so substr(16) means row 16 and below. The inner
    // loop stops at the first black pixel of a row.
    std::string s;
    for (int y = 0; y < h; ++y) {
        bool any = false;
        for (int x = 0; x < w && !any; ++x) any = GetPixel(dc, x, y) == RGB(0, 0, 0);
        s.push_back(any ? '#' : '.');
    }
    return s;
}

// Measures with an explicit length, so the string needs no terminator. The zeroed size makes the
// result 0 if the call fails without writing to it.
int textWidth(HDC dc, const std::u16string& s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.data(), static_cast<int>(s.size()), &size);
    return size.cx;
}

}  // namespace

TEST(Text, DefaultFontHasTheHandheldDialogMetrics) {
    MemDc m(4, 4, 2);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(m.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SIZE base = ce::gdi::dialogBaseUnits();
    EXPECT_EQ(base.cx, 6);
    EXPECT_EQ(base.cy, 13);
    // Nothing has been selected into this DC yet, so the handle must be the very one the font
    // module gives as its default.
    EXPECT_EQ(GetCurrentObject(m.dc, OBJ_FONT), ce::gdi::defaultFont());
}

TEST(Text, FontHeightsFollowTheSignConvention) {
    MemDc m(4, 4, 2);
    struct Case { int height; int cell; };
    // Positive: cell height; negative: character height, so the cell is taller.
    const Case cases[] = {{20, 20}, {13, 13}, {30, 30}};
    for (const Case& c : cases) {
        // A positive height asks for the whole cell, internal leading included, so 20 must come
        // back as tmHeight 20.
        HFONT f = CreateFontW(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ old = SelectObject(m.dc, f);
        TEXTMETRICW tm{};
        GetTextMetricsW(m.dc, &tm);
        EXPECT_EQ(tm.tmHeight, c.cell) << c.height;
        // The same number negated asks for the character height, which is the cell without its
        // internal leading. For -20 the cell is therefore taller than 20, and tmHeight minus
        // tmInternalLeading is 20 again.
        HFONT neg = CreateFontW(-c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        SelectObject(m.dc, neg);
        TEXTMETRICW tn{};
        GetTextMetricsW(m.dc, &tn);
        EXPECT_GT(tn.tmHeight, c.cell) << c.height;
        EXPECT_EQ(tn.tmHeight - tn.tmInternalLeading, c.height);
        // One restore covers both selections: old came from the first SelectObject, and the second
        // one returned f. It has to come before the deletes, because a font should not be deleted
        // while a DC holds it.
        SelectObject(m.dc, old);
        DeleteObject(neg);
        DeleteObject(f);
    }
}

// Dialogs make and delete a font each; a face must not outlive the last font object that uses it.
TEST(Text, FacesGoWithTheirLastFont) {
    MemDc m(64, 64, 2);
    TEXTMETRICW tm{};
    GetTextMetricsW(m.dc, &tm);
    // Taken after the DC has measured once with its own font, so a face loaded for that font is
    // already part of the count.
    const size_t before = ce::gdi::liveFontInstances();
    // Steps through 115 heights of both signs, from -400 to 398. The step passes from -1 to 6, so
    // height 0, which asks for a default size, is not among them.
    for (int height = -400; height <= 400; height += 7) {
        HFONT f = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Courier New");
        HGDIOBJ old = SelectObject(m.dc, f);
        // Drawing, not just selecting, makes the font find its face and render glyphs, so there is
        // something to release at each turn.
        ExtTextOutW(m.dc, 0, 0, 0, nullptr, u"Wg", 2, nullptr);
        SelectObject(m.dc, old);
        DeleteObject(f);
    }
    EXPECT_EQ(ce::gdi::liveFontInstances(), before);

    // Two fonts of one description share the face, and deleting one leaves the other working.
    HFONT a = CreateFontW(-21, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HFONT b = CreateFontW(-21, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old = SelectObject(m.dc, a);
    const int wa = textWidth(m.dc, u"Reminder");
    SelectObject(m.dc, b);
    // Two font handles exist here, but the count has grown by one, because both have the same
    // height, weight and face name.
    EXPECT_EQ(ce::gdi::liveFontInstances(), before + 1);
    // The DC goes back to its own font so that neither handle is selected while a is deleted.
    // Measuring through b afterwards shows that the shared face is still alive, and with the same
    // width.
    SelectObject(m.dc, old);
    DeleteObject(a);
    SelectObject(m.dc, b);
    EXPECT_EQ(textWidth(m.dc, u"Reminder"), wa);
    SelectObject(m.dc, old);
    DeleteObject(b);
    // With b gone too, no font uses the face any more and the count is back at its start.
    EXPECT_EQ(ce::gdi::liveFontInstances(), before);
}

// Measuring skips rendering; the measured advance must still be the one drawing moves the pen by.
TEST(Text, MeasuredAdvanceIsTheDrawnAdvance) {
    for (int weight : {FW_NORMAL, FW_BOLD}) {
        HFONT f = CreateFontW(-23, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, u"Times New Roman");
        // The reference belongs to the face behind f, so it is used only until f is deleted at the
        // end of the turn.
        ce::gdi::FontInstance& face = ce::gdi::fontInstance(f);
        for (char32_t c = 0x20; c < 0x7F; ++c) {
            // The advance is asked for before the glyph is rendered. The other way round, the
            // measurement could be answered from the finished glyph and the comparison would prove
            // nothing.
            const int measured = face.advance(c);
            EXPECT_EQ(face.glyph(c).advance, measured) << weight << " " << static_cast<int>(c);
        }
        DeleteObject(f);
    }
}

TEST(Text, BoldIsWiderThanNormal) {
    MemDc m(4, 4, 2);
    HFONT normal = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HFONT bold = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old = SelectObject(m.dc, normal);
    const int wn = textWidth(m.dc, u"Reminder notes");
    SelectObject(m.dc, bold);
    const int wb = textWidth(m.dc, u"Reminder notes");
    TEXTMETRICW tm{};
    // Read while the bold font is still selected, since the metrics describe the DC's current
    // font.
    GetTextMetricsW(m.dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_GT(wb, wn);
    SelectObject(m.dc, old);
    DeleteObject(normal);
    DeleteObject(bold);
}

TEST(Text, ExtentsFitCountAndPartialExtents) {
    MemDc m(4, 4, 2);
    const std::u16string s = u"Hello world";
    int dx[11] = {};
    int fit = -1;
    SIZE size{};
    // The limit of 30 affects only fit. The dx array and size still cover all 11 characters, which
    // is why size.cx equals the last entry, dx[10].
    ASSERT_TRUE(GetTextExtentExPointW(m.dc, s.data(), 11, 30, &fit, dx, &size));
    EXPECT_EQ(size.cy, 13);
    EXPECT_EQ(size.cx, dx[10]);
    for (int i = 1; i < 11; ++i) EXPECT_GE(dx[i], dx[i - 1]);
    // The entries are running totals: dx[4] is the width of the first five characters, not that of
    // the fifth alone.
    EXPECT_EQ(dx[4], textWidth(m.dc, u"Hello"));
    // These two assertions also keep the indexes fit - 1 and fit below inside dx. The last
    // character that fits ends at 30 or before, and the next one ends beyond it.
    ASSERT_GT(fit, 0);
    ASSERT_LT(fit, 11);
    EXPECT_LE(dx[fit - 1], 30);
    EXPECT_GT(dx[fit], 30);
    // Zero characters is a valid request: it succeeds with width 0 but still reports the line
    // height of 13. A null string with a count, or a negative count, fails instead.
    EXPECT_TRUE(GetTextExtentExPointW(m.dc, s.data(), 0, 0, &fit, nullptr, &size));
    EXPECT_EQ(fit, 0);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 13);
    EXPECT_FALSE(GetTextExtentExPointW(m.dc, nullptr, 3, 0, nullptr, nullptr, &size));
    EXPECT_FALSE(GetTextExtentExPointW(m.dc, s.data(), -1, 0, nullptr, nullptr, &size));
}

TEST(Text, ExtTextOutDrawsInTheCellAndHonoursBackgroundMode) {
    MemDc m(60, 20, 2);
    fillWhite(m.dc, 60, 20);
    SetBkMode(m.dc, TRANSPARENT);
    ASSERT_TRUE(ExtTextOutW(m.dc, 2, 3, 0, nullptr, u"Hg", 2, nullptr));
    const int w = textWidth(m.dc, u"Hg");
    // The text starts at y 3 and the cell is 13 high, so ink may appear in rows 3 to 15 only. The
    // strips above and below must stay empty.
    EXPECT_GT(inkCount(m.dc, RECT{2, 3, 2 + w, 16}), 10);
    EXPECT_EQ(inkCount(m.dc, RECT{0, 0, 60, 3}), 0);
    EXPECT_EQ(inkCount(m.dc, RECT{0, 16, 60, 20}), 0);
    // One column past the measured width is left out of the check, so a glyph may reach one pixel
    // beyond its advance.
    EXPECT_EQ(inkCount(m.dc, RECT{2 + w + 1, 0, 60, 20}), 0);

    fillWhite(m.dc, 60, 20);
    SetBkMode(m.dc, OPAQUE);
    SetBkColor(m.dc, RGB(192, 192, 192));
    ExtTextOutW(m.dc, 0, 0, 0, nullptr, u"i", 1, nullptr);
    // Row 12 is the last of the 13-row cell and takes the background colour. Row 13 is the first
    // below it and keeps the white of the bitmap.
    EXPECT_EQ(GetPixel(m.dc, 0, 12), RGB(192, 192, 192)) << "the cell is filled";
    EXPECT_EQ(GetPixel(m.dc, 0, 13), RGB(255, 255, 255));
}

TEST(Text, ExtTextOutClipsAndOpaques) {
    MemDc m(40, 20, 2);
    fillWhite(m.dc, 40, 20);
    SetBkMode(m.dc, TRANSPARENT);
    SetBkColor(m.dc, RGB(128, 128, 128));
    RECT clip{0, 0, 4, 20};
    // ETO_OPAQUE fills the rectangle even though the background mode is TRANSPARENT. The rectangle
    // is 20 rows high and the text cell only 13, so the grey at row 19 can come only from that
    // fill.
    ExtTextOutW(m.dc, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &clip, u"MMMM", 4, nullptr);
    EXPECT_EQ(inkCount(m.dc, RECT{4, 0, 40, 20}), 0);
    EXPECT_EQ(GetPixel(m.dc, 3, 19), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(m.dc, 4, 19), RGB(255, 255, 255));
}

TEST(Text, DrawTextFormatZeroBreaksLinesOnly) {
    MemDc m(100, 60, 2);
    // CR, LF and CR LF each count as one break, while LF CR counts as two. So "H\n\rH" makes three
    // lines with an empty one in the middle: "#.#", with a height of 39.
    struct Case { const char16_t* text; const char* rows; };
    // One character per 13-pixel line: each line has ink, the gap rows between cells have none.
    const Case cases[] = {
        {u"H", "#"},
        {u"H\rH", "##"},
        {u"H\nH", "##"},
        {u"H\r\nH", "##"},
        {u"H\r\rH", "#.#"},
        {u"H\n\rH", "#.#"},
        {u"H\r\n\r\nH", "#.#"},
    };
    for (const Case& c : cases) {
        fillWhite(m.dc, 100, 60);
        RECT r{0, 0, 100, 60};
        std::u16string text = c.text;
        const int h = DrawTextW(m.dc, text.data(), static_cast<int>(text.size()), &r, 0);
        // The picture has one character per line, so its length is also the expected line count,
        // and 13 times that is the height DrawTextW must return.
        const size_t lines = std::string(c.rows).size();
        EXPECT_EQ(h, static_cast<int>(13 * lines));
        std::string got;
        for (size_t i = 0; i < lines; ++i)
            got.push_back(inkCount(m.dc, RECT{0, static_cast<LONG>(13 * i), 100, static_cast<LONG>(13 * i + 13)}) ? '#'
                                                                                                             : '.');
        EXPECT_EQ(got, c.rows);
    }
    // No wrapping: a long line runs on to the right edge of the rectangle and is cut there.
    fillWhite(m.dc, 100, 60);
    RECT r{0, 0, 40, 60};
    DrawTextW(m.dc, u"MMMMMMMMMMMMMMMMMMMM", -1, &r, 0);
    EXPECT_EQ(inkCount(m.dc, RECT{0, 13, 100, 60}), 0);
    EXPECT_EQ(inkCount(m.dc, RECT{40, 0, 100, 13}), 0);
    // Ink right up to column 39 shows that the text did reach the edge, so the empty area beyond
    // comes from the cut and not from a short line.
    EXPECT_GT(inkCount(m.dc, RECT{30, 0, 40, 13}), 0);
}

TEST(Text, DrawTextClipsToTheRectangleUnlessAskedNotTo) {
    MemDc m(60, 40, 2);
    fillWhite(m.dc, 60, 40);
    RECT r{10, 10, 60, 16};  // less than one line high
    DrawTextW(m.dc, u"Hy\rHy", -1, &r, 0);
    // The rectangle ends at row 16, so the lower part of the first line (rows 16 to 22) and the
    // whole second line from row 23 must be missing.
    EXPECT_EQ(inkRows(m.dc, 60, 40).substr(16), std::string(24, '.'));
    fillWhite(m.dc, 60, 40);
    RECT inverted{50, 10, 20, 40};  // text placed right of the rectangle's right edge
    DrawTextW(m.dc, u"Hy", -1, &inverted, 0);
    EXPECT_EQ(inkRows(m.dc, 60, 40), std::string(40, '.'));
    DrawTextW(m.dc, u"Hy", -1, &r, DT_NOCLIP);
    // Without clipping, the same rectangle lets the rest of the cell through: it starts at row 10
    // and is 13 high, so rows 16 to 22 are the seven that were cut before.
    EXPECT_NE(inkRows(m.dc, 60, 40).substr(16, 7), std::string(7, '.'));
}

TEST(Text, DrawTextAlignmentAndCalcRect) {
    MemDc m(100, 30, 2);
    const int w = textWidth(m.dc, u"Hi");
    RECT calc{5, 5, 0, 0};
    // The two lines give a height of 26. The rectangle keeps its left and top, its bottom becomes
    // 5 + 26 = 31, and its right edge follows the wider line.
    EXPECT_EQ(DrawTextW(m.dc, u"Hi\rthere", -1, &calc, DT_CALCRECT), 26);
    EXPECT_EQ(calc.bottom, 31);
    EXPECT_EQ(calc.right, 5 + textWidth(m.dc, u"there"));
    // The new bitmap is black throughout and has not been filled yet, so any pixel drawn in
    // another colour would lower the count from 3000.
    EXPECT_EQ(inkCount(m.dc, RECT{0, 0, 100, 30}), 100 * 30) << "CALCRECT draws nothing";

    struct Case { UINT format; int left; };
    const Case cases[] = {{DT_LEFT, 0}, {DT_CENTER, (100 - w) / 2}, {DT_RIGHT, 100 - w}};
    for (const Case& c : cases) {
        fillWhite(m.dc, 100, 30);
        RECT r{0, 0, 100, 30};
        // DT_VCENTER has an effect only together with DT_SINGLELINE. Centring a 13-row cell in 30
        // rows leaves 8 whole rows above it, the ones checked below.
        DrawTextW(m.dc, u"Hi", 2, &r, c.format | DT_SINGLELINE | DT_VCENTER);
        int first = -1;
        for (int x = 0; x < 100 && first < 0; ++x)
            for (int y = 0; y < 30; ++y)
                if (GetPixel(m.dc, x, y) == RGB(0, 0, 0)) {
                    first = x;
                    break;
                }
        EXPECT_GE(first, c.left) << c.format;
        // A glyph's ink may begin a little inside its cell, hence the tolerance of two pixels to
        // the right and none to the left.
        EXPECT_LE(first, c.left + 2) << c.format;
        EXPECT_EQ(inkRows(m.dc, 100, 30).substr(0, 8), "........") << "vertically centred";
    }
}

TEST(Text, DrawTextWordBreakAndPrefix) {
    MemDc m(200, 100, 2);
    const int wordWidth = textWidth(m.dc, u"alpha beta");
    // Two pixels wider than the first two words, so "gamma" has to move to a second line and the
    // height is 2 * 13 = 26.
    RECT r{0, 0, wordWidth + 2, 100};
    EXPECT_EQ(DrawTextW(m.dc, u"alpha beta gamma", -1, &r, DT_WORDBREAK | DT_CALCRECT), 26);
    RECT one{0, 0, 200, 100};
    // A single ampersand marks the next letter and takes no width. DT_NOPREFIX makes it an
    // ordinary character, and a doubled one stands for one visible ampersand.
    DrawTextW(m.dc, u"&File", -1, &one, DT_CALCRECT);
    EXPECT_EQ(one.right, textWidth(m.dc, u"File"));
    RECT raw{0, 0, 200, 100};
    DrawTextW(m.dc, u"&File", -1, &raw, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(raw.right, textWidth(m.dc, u"&File"));
    RECT amp{0, 0, 200, 100};
    DrawTextW(m.dc, u"A&&B", -1, &amp, DT_CALCRECT);
    EXPECT_EQ(amp.right, textWidth(m.dc, u"A&B"));
}

TEST(Text, ExtremePositionsAndLongTextAreSafe) {
    MemDc m(16, 16, 2);
    // One unbroken run without spaces, so DT_WORDBREAK finds no word boundary in it. No results
    // are compared in this test: it passes when all the calls return.
    std::u16string longText(5000, u'W');
    const int extremes[] = {INT_MIN, -100000, 0, 100000, INT_MAX};
    for (int x : extremes)
        for (int y : extremes) {
            ExtTextOutW(m.dc, x, y, 0, nullptr, longText.data(), static_cast<UINT>(longText.size()), nullptr);
            RECT r{x, y, INT_MAX, INT_MAX};
            DrawTextW(m.dc, longText.data(), static_cast<int>(longText.size()), &r, DT_WORDBREAK);
        }
    // Holds a high and a low surrogate without partners, a noncharacter, a control character, a
    // tab, and finally a proper surrogate pair.
    const char16_t odd[] = {0xD800, u'a', 0xDC00, 0xFFFF, 0x0001, u'\t', 0xD83D, 0xDE00};
    ExtTextOutW(m.dc, 0, 0, 0, nullptr, odd, 8, nullptr);
    RECT r{0, 0, 16, 16};
    DrawTextW(m.dc, odd, 8, &r, DT_EXPANDTABS | DT_END_ELLIPSIS);
}
