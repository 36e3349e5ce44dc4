// Icons drawn through their masks, and PNG files in and out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "gdi/icon.h"
#include "gdi/png.h"
#include "gdi_fixture.h"

using namespace gditest;
using ce::gdi::Surface;

// Checks mask handling at natural size, stretched and clipped, then the life of the handle.
TEST(Icon, MaskedPixelsKeepTheBackground) {
    // 2 x 2: red, see-through / see-through, blue. Mask rows are 4 bytes apart.
    const uint32_t colour[4] = {0xFF0000, 0, 0, 0x0000FF};
    // A set mask bit means see-through, top bit first. Row 0 is 0x40, binary 01, so its second
    // pixel is open; row 1 is 0x80, binary 10, so its first pixel is.
    const uint8_t mask[8] = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    HICON icon = ce::gdi::createIcon(2, 2, colour, mask);
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    EXPECT_TRUE(ce::gdi::iconSize(icon, w, h));
    EXPECT_EQ(w, 2);
    MemDc m(6, 6, 32);
    // A known grey background lets see-through pixels be told apart from black ones, whose colour
    // value is also 0 in the icon.
    SelectObject(m.dc, GetStockObject(GRAY_BRUSH));
    PatBlt(m.dc, 0, 0, 6, 6, PATCOPY);
    ASSERT_TRUE(DrawIcon(m.dc, 1, 1, icon));
    EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 2, 1), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(m.dc, 1, 2), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(0, 0, 255));
    // Stretching to 4 x 4 turns each icon pixel into a 2 x 2 block. From (2, 2), red covers x and
    // y 2 to 3, the open block starts at x = 4, and blue ends at (5, 5).
    ASSERT_TRUE(DrawIconEx(m.dc, 2, 2, icon, 4, 4, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(m.dc, 3, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 4, 3), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(0, 0, 255));
    ASSERT_TRUE(DrawIcon(m.dc, -1, 4, icon));  // partly outside: clipped
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is dead after the first destroy, so a second destroy and a later draw must both
    // report failure.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIcon(m.dc, 0, 0, icon));
}

// A null mask makes the whole icon opaque. The bitmap is not filled first, so the pixel beside the
// icon stays black and shows as '#'.
TEST(Icon, OpaqueIconOnGreyBitmapAndBadArguments) {
    const uint32_t colour[1] = {0xC0C0C0};
    HICON icon = ce::gdi::createIcon(1, 1, colour, nullptr);
    MemDc m(2, 1, 2);
    DrawIcon(m.dc, 0, 0, icon);
    EXPECT_EQ(picture(m.dc, 2, 1), "l#\n");
    DestroyIcon(icon);
    EXPECT_EQ(ce::gdi::createIcon(0, 4, colour, nullptr), nullptr);
    // The size has to be refused before any colours are read, as the array holds a single pixel.
    EXPECT_EQ(ce::gdi::createIcon(300, 4, colour, nullptr), nullptr);
    EXPECT_EQ(ce::gdi::createIcon(1, 1, nullptr, nullptr), nullptr);
}

namespace {

// A scratch directory for one test. The destructor removes it even when an ASSERT leaves the test
// early.
struct TempDir {
    // The process id keeps test processes running at the same time out of each other's files.
    // Tests within one process reuse the path one after another.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gdi-png-" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(dir); }
    ~TempDir() { std::filesystem::remove_all(dir); }
};

}  // namespace

// Writes and reads back a surface at each depth. Five pixels fill neither a whole byte at 1 bit
// nor at 2 bits, so the unused bits at the row end are exercised too.
TEST(Png, RoundTripOfEveryDepth) {
    TempDir tmp;
    for (int bpp : {1, 2, 32}) {
        Surface s(5, 3, bpp);
        s.setRaw(0, 0, s.rawFromRgb(0xFFFFFF));
        s.setRaw(4, 2, s.rawFromRgb(0xC0C0C0));
        // This colour cannot be held at 1 or 2 bits and is rounded to black there. That is why the
        // comparison below uses s.rgbAt and not the constants written here.
        s.setRaw(2, 1, s.rawFromRgb(0x123456));
        std::string error;
        const auto file = tmp.dir / ("s" + std::to_string(bpp) + ".png");
        ASSERT_TRUE(ce::gdi::writePng(s, file, error)) << error;
        Surface back;
        ASSERT_TRUE(ce::gdi::readPng(file, back, error)) << error;
        ASSERT_EQ(back.width, 5);
        ASSERT_EQ(back.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(back.rgbAt(x, y), s.rgbAt(x, y)) << bpp << " " << x << "," << y;
    }
}

// Cuts or alters a good PNG in several ways; each read must return false and leave a message.
TEST(Png, DamagedFilesFailCleanly) {
    TempDir tmp;
    Surface s(40, 30, 32);
    std::string error;
    const auto good = tmp.dir / "good.png";
    ASSERT_TRUE(ce::gdi::writePng(s, good, error));
    const auto size = std::filesystem::file_size(good);
    std::vector<char> bytes(size);
    std::ifstream(good, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    // keep is the number of leading bytes retained, and flip asks for bytes to be altered
    // afterwards.
    struct Case { const char* name; size_t keep; bool flip; };
    // Eight bytes are exactly the PNG signature, so "header" has a valid start and no chunks.
    const Case cases[] = {{"empty", 0, false}, {"header", 8, false}, {"half", size / 2, false},
                          {"flipped", size, true}};
    for (const Case& c : cases) {
        const auto file = tmp.dir / (std::string(c.name) + ".png");
        std::vector<char> data(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.keep));
        // The signature takes 8 bytes and the IHDR chunk 25, so changes start at offset 33. The
        // image size still reads correctly, and the damage must be noticed in what follows.
        if (c.flip)
            for (size_t i = 33; i < data.size(); i += 7) data[i] = static_cast<char>(data[i] ^ 0x5A);
        std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        Surface out;
        // Clearing first proves that the message checked below came from this read.
        error.clear();
        EXPECT_FALSE(ce::gdi::readPng(file, out, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    Surface out;
    EXPECT_FALSE(ce::gdi::readPng(tmp.dir / "missing.png", out, error));
    Surface empty;
    // A surface without pixels cannot become a PNG, so writing must fail rather than leave an odd
    // file.
    EXPECT_FALSE(ce::gdi::writePng(empty, tmp.dir / "e.png", error));
}
