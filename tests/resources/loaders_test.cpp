// The loaders on the program's own resources: bitmaps at their exact sizes with their fixed marks,
// icons at both sizes, clean failures for what is not there.
#include <gtest/gtest.h>

#include <string>

#include "gdi/icon.h"
#include "resources/resources.h"
#include "windows.h"

namespace {

// Checks resource loading at two levels against the same program resources. The Win32-style calls
// return handles whose sizes, pixels and error codes are examined, while ce::res finds and decodes
// the raw bytes directly and so supplies pictures to compare with. The helpers here give the
// module handle and a decoded bitmap. Bitmaps, icons and device contexts made by a test are
// released in that test, and the last error is cleared before calls whose error code is checked.
HINSTANCE program() { return GetModuleHandleW(nullptr); }

// Uses EXPECT rather than ASSERT because a function that returns a value cannot leave through
// ASSERT. A missing or undecodable bitmap is recorded as a failure and comes back as an empty
// Picture.
ce::res::Picture picture(int id) {
    const ce::res::Entry* e = ce::res::find(MAKEINTRESOURCEW(id), RT_BITMAP);
    EXPECT_NE(e, nullptr) << id;
    if (!e) return {};
    auto p = ce::res::decodeBitmap(e->data, e->size);
    EXPECT_TRUE(p) << id;
    return p ? *p : ce::res::Picture{};
}

// A null module name means the running program, and repeated calls must give the same handle that
// ce::res keeps.
TEST(Loaders, ProgramInstanceIsFixedAndNotNull) {
    EXPECT_NE(program(), nullptr);
    EXPECT_EQ(program(), ce::res::programInstance());
    EXPECT_EQ(GetModuleHandleW(nullptr), program());
}

TEST(Loaders, BitmapsHaveTheirExactSizes) {
    struct Case {
        int id, width, height;
    } cases[] = {{100, 19, 187}, {101, 100, 15}, {103, 20, 16}, {104, 15, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HBITMAP b = LoadBitmapW(program(), MAKEINTRESOURCEW(c.id));
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        ASSERT_NE(GetObjectW(b, sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        EXPECT_TRUE(DeleteObject(b));
        // Zero width and height without LR_DEFAULTSIZE ask for the resource's own size, so this
        // path must agree with LoadBitmapW.
        HANDLE h = LoadImageW(program(), MAKEINTRESOURCEW(c.id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(GetObjectW(h, sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        DeleteObject(h);
    }
}

TEST(Loaders, BitmapPixelsLandWhereTheProgramDrawsAndTaps) {
    const uint32_t grey = 0xC0C0C0, black = 0, white = 0xFFFFFF;
    ce::res::Picture strip = picture(101);
    // Stops here when decoding failed, since the lookups below index the pixels without a range
    // check.
    ASSERT_EQ(strip.width, 100);
    // Pixels are row-major with the top row first: in the 100-wide strip, x 27 on row 2 is element
    // 227.
    auto at = [](const ce::res::Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y) * p.width + x]; };
    // Light grey outside the buttons: the left edge, the gap 27-32 and the right edge.
    for (int y = 0; y < 15; ++y)
        for (int x : {0, 27, 28, 29, 30, 31, 32, 99}) EXPECT_EQ(at(strip, x, y), grey) << x << "," << y;
    // Raised faces: each button's left column is lit, its right column is black.
    const int buttons[][2] = {{1, 13}, {14, 26}, {33, 45}, {46, 58}, {59, 72}, {73, 85}, {86, 98}};
    // The pairs are inclusive first and last columns, and row 7 is the middle of the 15 rows.
    // Together with the grey columns above they cover the strip's whole width, so a button moved
    // by one column fails.
    for (auto& b : buttons) {
        EXPECT_EQ(at(strip, b[0], 7), white) << b[0];
        EXPECT_EQ(at(strip, b[1], 7), black) << b[1];
    }

    ce::res::Picture tools = picture(100);
    ASSERT_EQ(tools.height, 187);
    // Pen-width dots: 2 x 2 at rows 161-162, 4 x 4 at 166-169, 6 x 6 at 173-178, on white.
    struct Dot {
        int top, size;
    } dots[] = {{161, 2}, {166, 4}, {173, 6}};
    for (const Dot& d : dots) {
        int blackRows = 0;
        // Looks one row beyond each end of the dot, so one that is too tall is caught as well. For
        // the first dot, rows 160 to 163 must hold 0, 2, 2 and 0 black pixels.
        for (int y = d.top - 1; y <= d.top + d.size; ++y) {
            int count = 0;
            for (int x = 0; x < 19; ++x) count += at(tools, x, y) == black;
            bool inside = y >= d.top && y < d.top + d.size;
            EXPECT_EQ(count, inside ? d.size : 0) << "row " << y;
            blackRows += inside;
        }
        EXPECT_EQ(blackRows, d.size);
    }
    // Flat clipboard buttons framed in black at rows 112-126, 127-141, 142-156.
    for (int top : {112, 127, 142}) {
        // Each button is 15 rows high, so top + 14 is its last row: 112 gives 126, and the next
        // button starts at 127.
        EXPECT_EQ(at(tools, 1, top), black);
        EXPECT_EQ(at(tools, 17, top + 14), black);
        EXPECT_EQ(at(tools, 9, top), black);
    }
    // Raised page-operation buttons at rows 1-15, 16-30, 31-45, 46-60: lit top edge, dark bottom edge.
    for (int top : {1, 16, 31, 46}) {
        EXPECT_EQ(at(tools, 5, top), white) << top;
        EXPECT_EQ(at(tools, 5, top + 14), black) << top;
    }

    ce::res::Picture glass = picture(103);
    // This is the bottom right pixel of the 20 x 16 picture.
    EXPECT_EQ(at(glass, 19, 15), grey) << "a magnifying glass on light grey";
}

// Follows the two steps of an icon lookup: the group names the id of the best image for a size,
// and that id finds the image itself under RT_ICON.
TEST(Loaders, IconGroupHoldsBothSizes) {
    const ce::res::Entry* group = ce::res::find(MAKEINTRESOURCEW(100), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    for (int size : {16, 32}) {
        uint16_t id = ce::res::bestIconImage(group->data, group->size, size, size);
        const ce::res::Entry* image = ce::res::find(MAKEINTRESOURCEW(id), RT_ICON);
        ASSERT_NE(image, nullptr) << size;
        auto p = ce::res::decodeIconImage(image->data, image->size);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, size);
        EXPECT_EQ(p->height, size);
        size_t holes = 0;
        // The mask has one entry per pixel, 1 where the icon is see-through, so the sum counts the
        // holes. For 16 x 16 it must lie between 1 and 127.
        for (uint8_t m : p->mask) holes += m;
        EXPECT_GT(holes, 0u) << "the icon is not a square block";
        EXPECT_LT(holes, p->mask.size() / 2) << "the icon has a picture";
    }
}

TEST(Loaders, IconsComeAtTheSizeAskedFor) {
    // The group holds 16 and 32 pixel images. Zero sizes give 32 with or without LR_DEFAULTSIZE,
    // and 24 matches neither image, so the result has to be scaled. That case also names the icon
    // as the string #100.
    struct Case {
        const char* how;
        HICON icon;
        int size;
    } cases[] = {
        {"LoadIconW", LoadIconW(program(), MAKEINTRESOURCEW(100)), 32},
        {"16 x 16", static_cast<HICON>(LoadImageW(program(), MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, 0)), 16},
        {"32 x 32", static_cast<HICON>(LoadImageW(program(), MAKEINTRESOURCEW(100), IMAGE_ICON, 32, 32, 0)), 32},
        {"own size", static_cast<HICON>(LoadImageW(program(), MAKEINTRESOURCEW(100), IMAGE_ICON, 0, 0, 0)), 32},
        {"default size",
         static_cast<HICON>(LoadImageW(program(), MAKEINTRESOURCEW(100), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)), 32},
        {"stretched", static_cast<HICON>(LoadImageW(program(), u"#100", IMAGE_ICON, 24, 24, 0)), 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NE(c.icon, nullptr);
        int w = 0, h = 0;
        EXPECT_TRUE(ce::gdi::iconSize(c.icon, w, h));
        EXPECT_EQ(w, c.size);
        EXPECT_EQ(h, c.size);
        EXPECT_TRUE(DestroyIcon(c.icon));
    }
}

// Draws through the device and compares each pixel with the decoded resource, so both the choice
// of image and the use of its mask are covered.
TEST(Loaders, SmallIconIsTheSmallPictureWithItsHoles) {
    // Drawn on white, the 16 x 16 icon shows its own 16 x 16 image: colours where the mask is
    // clear and the white background where it is set (not a shrunk 32 x 32 picture).
    const ce::res::Entry* group = ce::res::find(MAKEINTRESOURCEW(100), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const ce::res::Entry* image =
        ce::res::find(MAKEINTRESOURCEW(ce::res::bestIconImage(group->data, group->size, 16, 16)), RT_ICON);
    ASSERT_NE(image, nullptr);
    auto expected = ce::res::decodeIconImage(image->data, image->size);
    ASSERT_TRUE(expected);

    HICON icon = static_cast<HICON>(LoadImageW(program(), MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    // White differs from the black that holes have in the colour part, so a mask that is ignored
    // shows up.
    std::vector<uint32_t> white(16 * 16, 0xFFFFFF);
    HBITMAP target = CreateBitmap(16, 16, 1, 32, white.data());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            size_t i = static_cast<size_t>(y) * 16 + x;
            // Decoded pixels are 0xRRGGBB but a COLORREF holds red in its low byte, so the
            // channels are taken apart and packed again: 0xFF8000 becomes RGB(255, 128, 0), which
            // is 0x0080FF.
            uint32_t rgb = expected->mask[i] ? 0xFFFFFF : expected->pixels[i];
            COLORREF want = RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
            // The count rises only on a mismatch, and only the first four are reported one by one;
            // the total is checked after the loops.
            if (GetPixel(dc, x, y) != want && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
    // The old bitmap goes back first, because a bitmap still selected into a device context must
    // not be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    DestroyIcon(icon);
}

// Two errors are told apart: a type the program has no resources of gives the type error, while a
// known type without that name gives the name error. So 101 under CUSTOM is a type error although
// 101 exists under other types.
TEST(Loaders, UnknownResourcesFailCleanly) {
    struct Case {
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    } cases[] = {
        {MAKEINTRESOURCEW(999), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(101), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND + 0 * 101},
        {MAKEINTRESOURCEW(100), RT_RCDATA, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {u"NOSUCH", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"#99", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(101), u"CUSTOM", ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    // Bitmap 101 exists: of the table above only the ones that are really absent may fail.
    cases[1].name = MAKEINTRESOURCEW(102);
    for (const Case& c : cases) {
        // Cleared each time, since neighbouring cases expect the same code and a stale one would
        // pass.
        SetLastError(0);
        EXPECT_EQ(FindResourceW(nullptr, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(program(), MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadImageW(program(), MAKEINTRESOURCEW(999), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImageW(program(), MAKEINTRESOURCEW(999), IMAGE_ICON, 16, 16, 0), nullptr);
    SetLastError(0);
    EXPECT_EQ(LoadIconW(program(), MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Handles that are not the table's are refused, not followed.
    int junk = 0;
    // The address is readable but belongs to no resource entry, so the handle has to be checked
    // against the table.
    EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(&junk)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(&junk)), 0u);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST(Loaders, NamesAsStringsAndOrdinalsFindTheSameResource) {
    HRSRC byOrdinal = FindResourceW(nullptr, MAKEINTRESOURCEW(113), RT_DIALOG);
    ASSERT_NE(byOrdinal, nullptr);
    EXPECT_EQ(FindResourceW(program(), u"#113", RT_DIALOG), byOrdinal);
    // RT_DIALOG is ordinal 5, so the type too can be written as a string.
    EXPECT_EQ(FindResourceW(program(), MAKEINTRESOURCEW(113), u"#5"), byOrdinal);
    // Data stays in the program: loading twice gives the same bytes, and the size covers them.
    HGLOBAL a = LoadResource(nullptr, byOrdinal), b = LoadResource(program(), byOrdinal);
    EXPECT_EQ(a, b);
    EXPECT_EQ(LockResource(a), a);
    EXPECT_EQ(ce::res::dataSizeAt(a), SizeofResource(nullptr, byOrdinal));
    // A pointer into the middle of a resource gives the bytes left from there to its end, and one
    // outside gives 0.
    EXPECT_EQ(ce::res::dataSizeAt(static_cast<const uint8_t*>(a) + 10), SizeofResource(nullptr, byOrdinal) - 10);
    int outside = 0;
    EXPECT_EQ(ce::res::dataSizeAt(&outside), 0u);
}

}  // namespace
