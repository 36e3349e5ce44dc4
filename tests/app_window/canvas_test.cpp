// Strokes with the pen and the eraser, and typed text, driven by stylus and keys.
#include "window_session.h"

namespace zorpa_test {
namespace {

// Draws one line per pen width, checks it in the picture and on the screen, then saves and looks
// for the same pixels in the record's ink.
TEST_F(WindowSession, PenWidthsDrawOneThreeAndFivePixelLinesIntoThePictureAndTheFile) {
    struct Case {
        int width;
        int thickness;
    };
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 4}}) {
        SCOPED_TRACE(c.width);
        penWidthIndex = c.width;
        // The lines lie at y 40, 70 and 100, far enough apart that the nine rows counted below
        // never take in a neighbour.
        const int y = 40 + 30 * c.width;
        stroke({{30, y}, {60, y}, {90, y}});
        int rows = 0;
        for (int yy = y - 4; yy <= y + 4; ++yy) rows += picturePixelBlack(60, yy);
        // The count may be one row above the thickness, so the widths pass with 1 to 2, 2 to 3 and
        // 4 to 5 rows.
        EXPECT_GE(rows, c.thickness);
        EXPECT_LE(rows, c.thickness + 1);
        EXPECT_TRUE(picturePixelBlack(31, y));
        EXPECT_EQ(pageDirty, 1);
        // The screen shows what the picture holds.
        HDC screen = GetDC(InkCanvas);
        EXPECT_EQ(GetPixel(screen, 60, y), RGB(0, 0, 0));
        ReleaseDC(InkCanvas, screen);
    }
    newPage(true);   // saves the drawn page
    const PageRecord r = fileRecord(0);
    // The ink holds one bit per pixel, so a canvas 208 pixels wide takes 26 bytes per row.
    const int rowBytes = deviceModel.canvasWidth / 8;
    for (int w = 0; w < 3; ++w) {
        const int y = 40 + 30 * w;
        // The leftmost pixel is the highest bit and a cleared bit is black. Pixel 60 is in byte 7
        // of its row under the mask 0x80 >> 4, which is 0x08.
        EXPECT_EQ(r.ink[y * rowBytes + 60 / 8] & (0x80 >> (60 % 8)), 0) << "black pixel of width " << w;
    }
    // Row 5 was not drawn on, so its first eight pixels are all set, which is white.
    EXPECT_EQ(r.ink[5 * rowBytes], 0xFF);
}

// With the pen as with the eraser it takes a move to start a stroke, so a stray tap must not cause
// a save.
TEST_F(WindowSession, ATapWithoutMovementDrawsNothingAndLeavesThePageClean) {
    for (int tool : {0, 2}) {
        currentTool = tool;
        POINT s = onCanvas(50, 50);
        tap(s.x, s.y);
        EXPECT_EQ(pageDirty, 0);
        EXPECT_EQ(blackPixels(0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight), 0);
    }
}

TEST_F(WindowSession, EraserStampsSquaresCentredOnTheReportedPositions) {
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(w);
        // Starts from a black picture, so that every white pixel counted afterwards was made by
        // the eraser.
        PatBlt(canvasDC, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, BLACKNESS);
        currentTool = 2;
        penWidthIndex = w;
        stroke({{40, 40}, {50, 50}, {60, 60}, {100, 100}});   // the first move only starts the stroke
        // Half the side of the square: 3, 6 and 9 for the three widths, giving squares of 6, 12
        // and 18 pixels. Two of them leave 72, 288 or 648 white pixels, and they are far enough
        // apart not to overlap.
        const int h = 3 * w + 3;
        const int white = deviceModel.canvasWidth * deviceModel.canvasHeight -
                          blackPixels(0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight);
        EXPECT_EQ(white, 2 * (2 * h) * (2 * h)) << "one square per reported position (the release repeats the last)";
        EXPECT_FALSE(picturePixelBlack(60, 60));
        EXPECT_FALSE(picturePixelBlack(100 - h, 100 - h));
        // The square includes its left and top edge but not its right and bottom one, so the pixel
        // at 100 + h stays black while the one at 100 - h is erased.
        EXPECT_TRUE(picturePixelBlack(100 + h, 100 + h));
        EXPECT_TRUE(picturePixelBlack(80, 80)) << "no square between the reported positions";
        EXPECT_TRUE(picturePixelBlack(40, 40)) << "the pen-down point is not erased";
        // This pixel would be inside a square around 50 but is outside the one around 60: with h =
        // 9 it is 42, and the square around 60 starts at 51.
        EXPECT_TRUE(picturePixelBlack(50 - h + 1, 50 - h + 1)) << "nor the move that started the stroke";
    }
}

class TypedText : public WindowSession {
protected:
    void SetUp() override {
        WindowSession::SetUp();
        // Set after the base SetUp, which puts the tool back to 0.
        currentTool = 1;
    }
    // The caret's position is in client coordinates of the window that owns it, so it can be
    // compared with the canvas point that was tapped.
    static POINT caret() {
        POINT p{};
        GetCaretPos(&p);
        return p;
    }
    static void tapCanvas(int x, int y) {
        POINT s = onCanvas(x, y);
        tap(s.x, s.y);
    }
};

// Deleting the line break must bring back the caret's place at the end of the first line, which
// depends on the width of the text there.
TEST_F(TypedText, BackspaceWalksBackAcrossALineBreak) {
    tapCanvas(10, 20);
    EXPECT_EQ(GetFocus(), InkCanvas);
    EXPECT_EQ(caret().x, 10);
    type(u"ab");
    const POINT endOfFirst = caret();
    EXPECT_GT(endOfFirst.x, 10);
    key(VK_RETURN, 13);
    EXPECT_EQ(lineIndex, 1);
    EXPECT_EQ(caret().x, 10);
    EXPECT_GT(caret().y, 20);
    key(VK_BACK, 8);
    EXPECT_EQ(lineIndex, 0);
    EXPECT_EQ(lineStart, 0);
    EXPECT_EQ(caret().x, endOfFirst.x);
    EXPECT_EQ(caret().y, endOfFirst.y);
    key(VK_BACK, 8);
    key(VK_BACK, 8);
    key(VK_BACK, 8);   // nothing left: the caret stays at the anchor
    EXPECT_EQ(pendingCount, 0);
    EXPECT_EQ(caret().x, 10);
    EXPECT_EQ(caret().y, 20);
}

TEST_F(TypedText, EscapeThrowsTheTextAwayAndLeavesThePageClean) {
    tapCanvas(10, 20);
    type(u"gone");
    key(VK_ESCAPE, 27);
    EXPECT_EQ(pendingCount, 0);
    EXPECT_EQ(GetFocus(), MainWindow);
    EXPECT_EQ(pageDirty, 0);
    EXPECT_EQ(blackPixels(0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight), 0);
}

TEST_F(TypedText, ATapElsewhereCommitsTheTextIntoThePicture) {
    tapCanvas(10, 20);
    type(u"Hi");
    // Until it is committed, the text is not part of the picture, which is why Escape can drop it
    // without a trace.
    EXPECT_EQ(blackPixels(0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight), 0) << "only on the screen";
    tapCanvas(10, 100);
    EXPECT_GT(blackPixels(10, 20, 60, 40), 0);
    EXPECT_EQ(pageDirty, 1);
    EXPECT_EQ(pendingCount, 0);
    // The tap that commits the old text also starts the next one at its own point.
    EXPECT_EQ(anchorY, 100);
}

TEST_F(TypedText, ChoosingAToolCommitsTheText) {
    tapCanvas(10, 20);
    type(u"Hi");
    // The y of 95 lies in the pen's band, which runs from 94 to 108.
    tapClient(5, 95);   // the pen
    EXPECT_EQ(currentTool, 0);
    EXPECT_GT(blackPixels(10, 20, 60, 40), 0);
    EXPECT_EQ(pageDirty, 1);
}

TEST_F(TypedText, TheBufferIsFullAt1024UnitsAndStillCommits) {
    tapCanvas(0, 0);
    for (int i = 0; i < 1024; ++i) {
        // Every 40th unit is a line break, 25 in all, and they count towards the 1024 like
        // letters.
        WPARAM code = (i % 40 == 39) ? 13 : u'x';
        SendMessageW(InkCanvas, WM_CHAR, code, 0);
    }
    ASSERT_EQ(pendingCount, 1024);
    // A full buffer turns away the editing keys as well, Backspace included, so the count can't go
    // down by typing; a tap elsewhere still commits and empties it.
    for (WPARAM code : {WPARAM(u'y'), WPARAM(8), WPARAM(13), WPARAM(27)}) {
        SendMessageW(InkCanvas, WM_CHAR, code, 0);
        EXPECT_EQ(pendingCount, 1024);
    }
    EXPECT_EQ(GetFocus(), InkCanvas) << "Escape is ignored too";
    tapCanvas(100, 100);
    EXPECT_GT(blackPixels(0, 0, 50, 50), 0);
    EXPECT_EQ(pendingCount, 0);
}

TEST_F(TypedText, OnlyLineBreaksStillMarkThePage) {
    tapCanvas(10, 20);
    key(VK_RETURN, 13);
    key(VK_RETURN, 13);
    // Here the loss of the focus ends the entry. The page is marked although line breaks put no
    // black into the picture.
    SetFocus(MainWindow);
    EXPECT_EQ(pageDirty, 1);
}

TEST_F(TypedText, CharactersAreIgnoredWithThePen) {
    tapCanvas(10, 20);
    // Set directly and not by a tap on the strip, so the canvas still has the focus from the first
    // tap and gets the characters.
    currentTool = 0;
    type(u"abc");
    EXPECT_EQ(pendingCount, 0);
}

}  // namespace
}  // namespace zorpa_test
