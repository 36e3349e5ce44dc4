// Lines: one-pixel cosmetic pens, wide round-capped pens, all directions, clipping and extreme coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "gdi_fixture.h"

using namespace gditest;

namespace {

// The order runs clockwise on screen, where y grows downwards. Two places further on is therefore
// a quarter turn, which the rotation test relies on.
const POINT kDirections[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

// Collects positions of pure black pixels. Comparing whole sets catches stray pixels as well as
// absent ones.
std::set<std::pair<int, int>> blackPixels(HDC dc, int w, int h) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (GetPixel(dc, x, y) == RGB(0, 0, 0)) s.insert({x, y});
    return s;
}

// Draws one black segment on a white square and returns it as text, one character per pixel and a
// newline after each row.
std::string strokePicture(int bpp, int width, POINT a, POINT b, int size) {
    MemDc m(size, size, bpp);
    fillWhite(m.dc, size, size);
    HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(m.dc, pen);
    POINT pts[2] = {a, b};
    // EXPECT rather than ASSERT, because a function returning a string cannot use the fatal form.
    EXPECT_TRUE(Polyline(m.dc, pts, 2));
    SelectObject(m.dc, old);
    DeleteObject(pen);
    return picture(m.dc, size, size);
}

// The picture turned a quarter clockwise about the centre of a square.
std::string rotate(const std::string& pic, int size) {
    // Starting from a copy keeps the newlines in place, as the loop overwrites pixels alone. Pixel
    // (x, y) moves to column size - 1 - y of row x; with size 14, (8, 7) goes to (6, 8).
    std::string out = pic;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) out[static_cast<size_t>((x) * (size + 1) + (size - 1 - y))] = pic[static_cast<size_t>(y * (size + 1) + x)];
    return out;
}

}  // namespace

// No pen is selected, so the DC's default black one-pixel pen draws. From (4, 4) towards (7, 7)
// the pixels are (4, 4), (5, 5) and (6, 6).
TEST(Lines, CosmeticLineLeavesOutItsLastPointInEveryDirection) {
    for (int bpp : {2, 32}) {
        for (const POINT& d : kDirections) {
            MemDc m(9, 9, bpp);
            fillWhite(m.dc, 9, 9);
            POINT pts[2] = {{4, 4}, {4 + 3 * d.x, 4 + 3 * d.y}};
            ASSERT_TRUE(Polyline(m.dc, pts, 2));
            std::set<std::pair<int, int>> expected;
            for (int i = 0; i < 3; ++i) expected.insert({4 + i * d.x, 4 + i * d.y});
            EXPECT_EQ(blackPixels(m.dc, 9, 9), expected) << d.x << "," << d.y << " at " << bpp;
        }
    }
}

TEST(Lines, ShallowSlopeSteps) {
    MemDc m(7, 3, 2);
    fillWhite(m.dc, 7, 3);
    POINT pts[2] = {{0, 0}, {6, 2}};
    Polyline(m.dc, pts, 2);
    // The ideal height at x is x / 3, rounded to the nearest row: x = 2 gives 0.67 and so row 1, x
    // = 5 gives 1.67 and so row 2. The end point at x = 6 is left out.
    EXPECT_EQ(picture(m.dc, 7, 3), "##.....\n..###..\n.....#.\n");
}

TEST(Lines, PolylineJoinsSegmentsAndLeavesOutOnlyTheFinalPoint) {
    MemDc m(4, 4, 32);
    fillWhite(m.dc, 4, 4);
    POINT pts[3] = {{0, 0}, {3, 0}, {3, 3}};
    Polyline(m.dc, pts, 3);
    // The corner (3, 0) is black because the second segment starts on it, while (3, 3) ends the
    // polyline and stays white.
    EXPECT_EQ(picture(m.dc, 4, 4), "####\n...#\n...#\n....\n");
    // Fewer than two points, or no array, is refused.
    EXPECT_FALSE(Polyline(m.dc, pts, 1));
    EXPECT_FALSE(Polyline(m.dc, nullptr, 2));
}

// A segment of zero length still leaves a dot with a wide pen. The point is a grid corner, and a
// pixel is black when its centre lies within half the width: for width 4 an offset of (1.5, 0.5)
// is 1.58 away and in, while (1.5, 1.5) is 2.12 away and out.
TEST(Lines, WidePenDotsAreRound) {
    struct Case { int width; const char* expected; };
    const Case cases[] = {
        {2, "......\n......\n..##..\n..##..\n......\n......\n"},
        {4, "......\n..##..\n.####.\n.####.\n..##..\n......\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strokePicture(2, c.width, {3, 3}, {3, 3}, 6), c.expected) << c.width;
}

TEST(Lines, WidePenHorizontalStroke) {
    // The caps reach one unit past both ends, from 2 - 1 to 6 + 1, so columns 1 to 6 are black.
    // Unlike a one-pixel line, a wide one covers its end point.
    EXPECT_EQ(strokePicture(2, 2, {2, 4}, {6, 4}, 8),
              "........\n........\n........\n.######.\n.######.\n........\n........\n........\n");
}

TEST(Lines, WideStrokesAreTheSameInEveryDirection) {
    // A stroke from the centre turned a quarter looks like the stroke in the direction a quarter on.
    for (int width : {0, 2, 4}) {
        // The size is even so that the grid corner (7, 7) is the exact centre and a quarter turn
        // maps the square onto itself.
        const int size = 14, c = 7;
        for (int i = 0; i < 8; ++i) {
            const POINT& d = kDirections[i];
            const POINT& next = kDirections[(i + 2) % 8];
            std::string a = strokePicture(32, width, {c, c}, {c + 4 * d.x, c + 4 * d.y}, size);
            std::string b = strokePicture(32, width, {c, c}, {c + 4 * next.x, c + 4 * next.y}, size);
            if (width == 0) {
                // One-pixel lines start on a pixel, not a grid corner: compare pixel counts only.
                EXPECT_EQ(std::count(a.begin(), a.end(), '#'), 4) << i;
                continue;
            }
            EXPECT_EQ(rotate(a, size), b) << "width " << width << " direction " << i << "\n" << a << "\n" << b;
            // Wide strokes have no direction: drawn backwards they are the same.
            EXPECT_EQ(strokePicture(32, width, {c + 4 * d.x, c + 4 * d.y}, {c, c}, size), a);
        }
    }
}

// Lines far outside the bitmap must come out right where they cross it, and must finish at all.
TEST(Lines, ClippedAndExtremeCoordinates) {
    MemDc m(5, 5, 2);
    fillWhite(m.dc, 5, 5);
    POINT far[2] = {{-1000000, 2}, {1000000, 2}};
    Polyline(m.dc, far, 2);
    EXPECT_EQ(picture(m.dc, 5, 5), ".....\n.....\n#####\n.....\n.....\n");
    fillWhite(m.dc, 5, 5);
    // The distance between these ends is 4294967295, more than a 32-bit int holds. Any loss of
    // precision while clipping would move the line off the exact diagonal.
    POINT diag[2] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}};
    Polyline(m.dc, diag, 2);
    EXPECT_EQ(picture(m.dc, 5, 5), "#....\n.#...\n..#..\n...#.\n....#\n");
    HPEN wide = CreatePen(PS_SOLID, 4, 0);
    SelectObject(m.dc, wide);
    // No picture is checked for these: the 25 pairs cover equal points, visible points and the
    // integer limits, and the calls have to return for both the wide and the one-pixel pen.
    const int extremes[] = {INT_MIN, -3, 0, 4, INT_MAX};
    for (int a : extremes)
        for (int b : extremes) {
            POINT pts[3] = {{a, b}, {b, a}, {a, a}};
            Polyline(m.dc, pts, 3);
            SelectObject(m.dc, GetStockObject(BLACK_PEN));
            Polyline(m.dc, pts, 3);
            SelectObject(m.dc, wide);
        }
    // Takes the wide pen out of the DC so that it is not selected when it is deleted.
    SelectObject(m.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

TEST(Lines, LineToFollowsTheCurrentPosition) {
    MemDc m(4, 2, 32);
    fillWhite(m.dc, 4, 2);
    // Starts at -1 so that the zeros checked below must have been written by MoveToEx as the
    // initial position.
    POINT prev{-1, -1};
    MoveToEx(m.dc, 0, 1, &prev);
    EXPECT_EQ(prev.x, 0);
    EXPECT_EQ(prev.y, 0);
    LineTo(m.dc, 2, 1);
    LineTo(m.dc, 2, 0);
    // Each LineTo leaves out its end but still moves the position there, so the next one draws
    // that pixel. This last line ends at x = 4, beyond the bitmap, and the position is kept there
    // unclipped.
    LineTo(m.dc, 4, 0);
    EXPECT_EQ(picture(m.dc, 4, 2), "..##\n###.\n");
    MoveToEx(m.dc, 0, 0, &prev);
    EXPECT_EQ(prev.x, 4);
}

// The line runs to x = 4 so that the left-out end falls outside and all four pixels are covered.
// On 2 bits, 130 becomes the nearest grey, 128, shown as 'd'.
TEST(Lines, NullPenDrawsNothingAndColoursMapToGreys) {
    MemDc m(4, 1, 2);
    fillWhite(m.dc, 4, 1);
    POINT pts[2] = {{0, 0}, {4, 0}};
    SelectObject(m.dc, GetStockObject(NULL_PEN));
    Polyline(m.dc, pts, 2);
    EXPECT_EQ(picture(m.dc, 4, 1), "....\n");
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(130, 130, 130));
    SelectObject(m.dc, grey);
    Polyline(m.dc, pts, 2);
    EXPECT_EQ(picture(m.dc, 4, 1), "dddd\n");
    SelectObject(m.dc, GetStockObject(BLACK_PEN));
    DeleteObject(grey);
}
