// Pixel art to DIBs and back: the device's decoders read exactly what rescomp writes, and survive
// damaged resource data.
#include <gtest/gtest.h>

#include "dib.h"
#include "pixelart.h"
#include "resources/resources.h"

namespace {

// Runs text pictures through rescomp's parser and encoders and then through the ce::res decoders,
// comparing the pixels at the end with the text at the start. Most tests start from this 5 x 3
// picture, whose legend order sets the palette indices: K is 0, r is 1, g is 2 and the hole is 3.
// Other tests build or damage the bytes by hand to reach layouts the encoder is not asked for
// here. Changing the picture means changing the expected sizes, indices and masks below.
const char* kArt = R"(// three colours and a hole
K = 000000
r = FF0000
g = #00FF80
_ = transparent
---
Krg_K
_rrgg
KKKKK
)";

TEST(PixelArt, ParsesLegendAndRows) {
    rescomp::Image img = rescomp::parsePixelArt(kArt, "a.txt");
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.height, 3);
    ASSERT_EQ(img.palette.size(), 4u);
    // The leading # in the legend is optional and does not shift the colour.
    EXPECT_EQ(img.palette[2], (rescomp::Rgb{0x00, 0xFF, 0x80}));
    EXPECT_EQ(img.transparentIndex, 3);
    // Elements 3 and 5 are the fourth pixel of the first row and the first pixel of the second.
    EXPECT_EQ(img.pixels[3], 3);
    EXPECT_EQ(img.pixels[5], 3);
}

// Mistakes on a particular line carry its number, counted from the top of the file with the legend
// included. A missing separator or an empty picture concerns the whole file and has none.
TEST(PixelArt, BadFilesAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"K = 000000\n", "a.txt: missing '---'"},
        {"K = 000000\nKK\n", "a.txt:2: expected 'C = RRGGBB'"},   // rows before the '---' line
        {"K = 000000\n---\nKK\nK\n", "a.txt:4: row is 1 pixels wide, expected 2"},
        {"K = 000000\n---\nKX\n", "a.txt:3: character 'X' is not in the legend"},
        {"K = 00000\n---\nK\n", "a.txt:1: colours are six hex digits RRGGBB"},
        {"K = 0000G0\n---\nK\n", "a.txt:1: bad hex digit in colour"},
        {"K = 000000\nK = FFFFFF\n---\nK\n", "a.txt:2: legend character 'K' given twice"},
        {"a = transparent\nb = transparent\n---\nab\n", "a.txt:2: only one transparent character"},
        {"K = 000000\n---\n", "a.txt: no pixels"},
    };
    for (const Case& c : cases) {
        try {
            rescomp::parsePixelArt(c.text, "a.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const rescomp::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(PixelArt, BitmapRoundTripsThroughTheDeviceDecoder) {
    rescomp::Image img = rescomp::parsePixelArt(kArt, "a.txt");
    img.transparentIndex = -1;   // bitmaps show every colour as it is
    // Three different channel values show a swapped byte order, which black or white would hide.
    img.palette[3] = rescomp::Rgb{1, 2, 3};
    std::vector<uint8_t> dib = rescomp::encodeBitmap(img);
    // 40-byte header, 4 colours, 3 rows of 5 bytes padded to 8.
    ASSERT_EQ(dib.size(), 40u + 16u + 24u);
    auto p = ce::res::decodeBitmap(dib.data(), dib.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 5);
    EXPECT_EQ(p->height, 3);
    const uint32_t expected[] = {
        0x000000, 0xFF0000, 0x00FF80, 0x010203, 0x000000,
        0x010203, 0xFF0000, 0xFF0000, 0x00FF80, 0x00FF80,
        0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
    };
    EXPECT_EQ(p->pixels, std::vector<uint32_t>(std::begin(expected), std::end(expected)));
    // A plain bitmap has no holes, so its mask stays empty rather than filled with zeros.
    EXPECT_TRUE(p->mask.empty());
}

TEST(PixelArt, IconImageKeepsItsHoles) {
    rescomp::Image img = rescomp::parsePixelArt(kArt, "a.txt");
    std::vector<uint8_t> dib = rescomp::encodeIconImage(img);
    auto p = ce::res::decodeIconImage(dib.data(), dib.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 5);
    // An icon DIB's header counts colour and mask rows together, twice the picture's height, so
    // the decoder has to halve it.
    EXPECT_EQ(p->height, 3);
    const uint8_t mask[] = {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(p->mask, std::vector<uint8_t>(std::begin(mask), std::end(mask)));
    // Icon colours are combined with the background by XOR, and black leaves the background
    // unchanged there.
    EXPECT_EQ(p->pixels[3], 0u) << "see-through pixels are black in the colour part";
    EXPECT_EQ(p->pixels[1], 0xFF0000u);
}

TEST(PixelArt, DamagedDibsAreRefusedNotRead) {
    rescomp::Image img = rescomp::parsePixelArt(kArt, "a.txt");
    std::vector<uint8_t> bitmap = rescomp::encodeBitmap(img), icon = rescomp::encodeIconImage(img);
    // Every truncation fails cleanly (the sanitizers catch any read past the copy).
    for (size_t n = 0; n < bitmap.size(); ++n) {
        std::vector<uint8_t> cut(bitmap.begin(), bitmap.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_FALSE(ce::res::decodeBitmap(cut.data(), cut.size())) << n;
    }
    for (size_t n = 0; n < icon.size(); ++n) {
        std::vector<uint8_t> cut(icon.begin(), icon.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_FALSE(ce::res::decodeIconImage(cut.data(), cut.size())) << n;
    }
    // Offsets are those of BITMAPINFOHEADER fields. The most negative height matters because its
    // sign cannot be flipped within 32 bits.
    struct Patch {
        size_t offset;
        uint32_t value;
        const char* what;
    } patches[] = {
        {0, 12, "header too small"},     {0, 5000, "header past the end"}, {4, 0, "zero width"},
        {4, 0x7FFFFFFF, "huge width"},    {8, 0x80000000, "most negative height"},
        {12, 2, "two planes"},           {14, 16, "16 bits per pixel"},     {16, 1, "compressed"},
        {32, 300, "more colours than 8 bits hold"},
    };
    for (const Patch& p : patches) {
        std::vector<uint8_t> bad = bitmap;
        // The fields at 12 and 14 are 16 bits wide. Writing four bytes at 12 would also overwrite
        // the bit count, and the case would fail for another reason.
        for (int i = 0; i < (p.offset == 12 || p.offset == 14 ? 2 : 4); ++i)
            bad[p.offset + i] = static_cast<uint8_t>(p.value >> (8 * i));
        EXPECT_FALSE(ce::res::decodeBitmap(bad.data(), bad.size())) << p.what;
    }
    // Colour indices past a short table read as black instead of past the table.
    std::vector<uint8_t> shortTable = bitmap;
    // With one colour the rows begin at byte 44 instead of 56, so former colour entries are read
    // as indices too.
    shortTable[32] = 1;   // biClrUsed 1: only black is described
    auto p = ce::res::decodeBitmap(shortTable.data(), shortTable.size());
    ASSERT_TRUE(p);
    for (uint32_t px : p->pixels) EXPECT_EQ(px, 0u);
}

TEST(PixelArt, TopDownDibsReadTheRightWayUp) {
    // A 2 x 2 24-bit top-down DIB: rows are stored first row first.
    std::vector<uint8_t> dib(40 + 2 * 8, 0);
    dib[0] = 40;
    dib[4] = 2;
    const int32_t h = -2;
    // The cast comes before the shift so that -2 is split as the bytes FE FF FF FF.
    for (int i = 0; i < 4; ++i) dib[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(h) >> (8 * i));
    dib[12] = 1;
    dib[14] = 24;
    const uint8_t rows[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};   // BGR, padded
    std::copy(std::begin(rows), std::end(rows), dib.begin() + 40);
    auto p = ce::res::decodeBitmap(dib.data(), dib.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
}

TEST(PixelArt, BestIconImageForASize) {
    std::vector<rescomp::IconEntry> entries = {
        {16, 16, 16, 8, 100, 1}, {32, 32, 16, 8, 100, 2}, {48, 48, 16, 8, 100, 3}, {32, 32, 256, 8, 100, 4},
    };
    // Makes id 4 the deeper of the two 32 x 32 images, so it must win over id 2.
    entries[3].bitCount = 32;
    std::vector<uint8_t> group = rescomp::encodeIconGroup(entries);
    // The nearest size wins and a tie goes to the larger: 20 is closer to 16, while 24 lies midway
    // between 16 and 32 and takes 32. Sizes beyond either end take the last image on that side.
    struct Case {
        int cx, cy;
        uint16_t id;
    } cases[] = {
        {16, 16, 1}, {32, 32, 4}, {48, 48, 3}, {20, 20, 1}, {24, 24, 4}, {40, 40, 3}, {64, 64, 3}, {1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ce::res::bestIconImage(group.data(), group.size(), c.cx, c.cy), c.id) << c.cx;
    for (size_t n = 0; n < group.size(); ++n)
        if (n < 6 + 14 * entries.size()) {
            // Even the first 20 bytes, which hold the whole 16 x 16 entry, are refused because the
            // header promises four entries.
            EXPECT_EQ(ce::res::bestIconImage(group.data(), n, 16, 16), 0) << n;
        }
}

}  // namespace
