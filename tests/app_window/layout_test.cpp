// The main window and its controls on each screen model, and the layouts of the view modes.
#include "window_session.h"

namespace zorpa_test {
namespace {

// The sizes expected on one screen model, with the boxes in client coordinates of the main window.
struct Layout {
    int screen;
    int windowW, windowH;
    Box title, canvas, noteInTextView, checkbox, combo, slider;
};

// One row per screen width. In each of them the note's box in the text view equals the canvas box,
// as the two take turns in the same place.
const Layout layouts[] = {
    {240, 237, 288, {-1, 15, 221, 16}, {20, 30, 208, 232}, {20, 30, 208, 232}, {20, 262, 76, 26}, {98, 263, 80, 208},
     {168, 262, 58, 24}},
    {480, 245, 214, {-1, 15, 229, 16}, {20, 30, 224, 158}, {20, 30, 224, 158}, {20, 188, 76, 26}, {98, 189, 80, 134},
     {168, 188, 74, 24}},
    {640, 325, 214, {-1, 15, 309, 16}, {20, 30, 304, 158}, {20, 30, 304, 158}, {20, 188, 76, 26}, {98, 189, 80, 134},
     {168, 188, 154, 24}},
};

class ModelLayout : public WindowSession, public ::testing::WithParamInterface<Layout> {
protected:
    // The base class builds the device's profile from this width while it sets up, so the row's
    // model is in force before the window is made.
    int screenWidth() const override { return GetParam().screen; }
};

// Checks the window as it starts, then after a change to the text view, then after the way back to
// the ink view.
TEST_P(ModelLayout, WindowAndControlsHaveTheModelsSizes) {
    const Layout& l = GetParam();
    RECT r{};
    GetWindowRect(MainWindow, &r);
    EXPECT_EQ(r.right - r.left, l.windowW);
    EXPECT_EQ(r.bottom - r.top, l.windowH);
    const int screenH = GetSystemMetrics(SM_CYSCREEN) - 26;
    // The window is centred with whole-number division: on the 240 model (240 - 237) / 2 gives 1,
    // and the top is (294 - 288) / 2 = 3. The 480 model leaves no room in height, so its top is 0.
    EXPECT_EQ(r.left, (l.screen - l.windowW) / 2);
    EXPECT_EQ(r.top, (screenH - l.windowH) / 2);
    EXPECT_EQ(clientBox(titleEdit), l.title);
    EXPECT_EQ(clientBox(InkCanvas), l.canvas);
    EXPECT_EQ(clientBox(alarmCheckbox), l.checkbox);
    EXPECT_EQ(clientBox(pageSlider), l.slider);
    // The list's height includes its dropped part.
    EXPECT_EQ(clientBox(intervalCombo).x, l.combo.x);
    EXPECT_EQ(clientBox(intervalCombo).y, l.combo.y);
    EXPECT_EQ(clientBox(intervalCombo).w, l.combo.w);
    EXPECT_TRUE(IsWindowVisible(InkCanvas));
    EXPECT_FALSE(IsWindowVisible(noteEdit));

    // The view buttons start 100 pixels from the right edge, and the text view's button begins 13
    // pixels into them, so 14 is inside it.
    tapClient(clientWidth - 100 + 14, 7);   // text view
    EXPECT_EQ(header.viewMode, 1);
    EXPECT_EQ(clientBox(noteEdit), l.noteInTextView);
    EXPECT_TRUE(IsWindowVisible(noteEdit));
    EXPECT_FALSE(IsWindowVisible(InkCanvas));

    tapClient(clientWidth - 100 + 1, 7);    // ink view: the note edit stays over the canvas, hidden
    EXPECT_EQ(header.viewMode, 0);
    EXPECT_EQ(clientBox(noteEdit), l.noteInTextView);
    EXPECT_FALSE(IsWindowVisible(noteEdit));
    EXPECT_TRUE(IsWindowVisible(InkCanvas));
}

// Names each run by its screen width, so a failure shows the model. Two rows with the same width
// would clash, as test names must be unique.
INSTANTIATE_TEST_SUITE_P(Models, ModelLayout, ::testing::ValuesIn(layouts),
                         [](const auto& info) { return std::to_string(info.param.screen); });

// The byte at offset 5 of the file decides which of the canvas and the note is shown at the start.
// An unknown value such as 7 is kept in the header and gives the same picture as 0.
TEST_F(WindowSession, TheViewModeComesFromTheFile) {
    struct Case {
        BYTE mode;
        bool canvasShown, noteShown;
        Box note;
    };
    const Case cases[] = {
        {0, true, false, {227, 30, 208, 259}},
        {1, false, true, {20, 30, 208, 232}},
        {2, true, false, {227, 30, 208, 259}},
        {7, true, false, {227, 30, 208, 259}},   // the controls stay as created
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The window must be gone before the file is changed, since the mode is taken from the
        // file when the program starts.
        endWindow();
        auto bytes = fileBytes();
        ASSERT_GT(bytes.size(), 6u);
        bytes[5] = c.mode;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program reads the file again.
        std::ofstream(dataPath(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Repeats the program's start in its order: clear the globals, read the installation,
        // choose the model, then make the window.
        resetProgramState();
        ASSERT_TRUE(readInstallation());
        chooseDeviceModel();
        startWindow();
        EXPECT_EQ(header.viewMode, c.mode);
        EXPECT_EQ(IsWindowVisible(InkCanvas) != 0, c.canvasShown);
        EXPECT_EQ(IsWindowVisible(noteEdit) != 0, c.noteShown);
        EXPECT_EQ(clientBox(noteEdit), c.note);
    }
}

TEST_F(WindowSession, TheIntervalListHoldsTheIntervalsWithTheFirstSelected) {
    EXPECT_EQ(SendMessageW(intervalCombo, CB_GETCOUNT, 0, 0), 27);
    EXPECT_EQ(SendMessageW(intervalCombo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(WindowSession, TheEditsRefuseMoreThanTheirLimits) {
    SetFocus(titleEdit);
    type(std::u16string(33, u'a'));
    EXPECT_EQ(GetWindowTextLengthW(titleEdit), 32);
    SetFocus(noteEdit);
    // An edit's limit holds for typing and not for WM_SETTEXT, so the text is set one short of
    // 512; of the two letters typed next just the first fits.
    SendMessageW(noteEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::u16string(511, u'b').c_str()));
    type(u"cd");
    EXPECT_EQ(GetWindowTextLengthW(noteEdit), 512);
}

}  // namespace
}  // namespace zorpa_test
