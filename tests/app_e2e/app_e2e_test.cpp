// The installed program on fresh devices: start, single instance, the icon, the models, the file at exit.
#include "e2e_session.h"

#include <unistd.h>

#include "support/golden_screen.h"

namespace zorpa_e2e {
namespace {

struct Model {
    const char* screen;
    int windowW, windowH;
    const char* golden;
};

class Models : public Device, public ::testing::WithParamInterface<Model> {
protected:
    void expectScreenLike(const std::string& golden) {
        fs::path shot = root / "shot.png";
        ASSERT_EQ(ce("screenshot " + shot.string()).code, 0);
        ce::testing::expectSameScreen(shot, fs::path(GOLDEN_DIR) / golden);
    }
};

TEST_P(Models, StartsHiddenAndTheIconShowsAPageThatCanBeDrawnOn) {
    const Model& m = GetParam();
    makeInstalledDevice(std::string("--screen ") + m.screen);
    ce("clock set \"2026-03-05 09:00:00\"");
    ASSERT_GT(start(), 0);
    Window main = find("ZORPA!");
    EXPECT_FALSE(main.visible) << "a start by the user waits in the notification area";
    EXPECT_EQ(main.width(), m.windowW);
    EXPECT_EQ(main.height(), m.windowH);

    tapIcon();
    EXPECT_TRUE(find("ZORPA!").visible);

    // A picture, a title and typed text, for a person to look at.
    clientInput("down", 40, 60);
    clientInput("move", 70, 90);
    clientInput("move", 110, 70);
    clientInput("up", 140, 120);
    tapClient(5, 115);    // text tool
    tapClient(50, 140);
    ce("type Buy milk");
    ce("wait-idle");
    tapClient(5, 95);     // the pen again commits the text
    clientInput("tap", 30, 20);
    ce("type Shopping");
    ce("wait-idle");
    tapClient(5, 205);    // the widest pen
    tapClient(5, 95);     // the pen tool takes the focus from the title: no blinking caret in the picture
    expectScreenLike(m.golden);

    tapIcon();
    EXPECT_FALSE(find("ZORPA!").visible);
    tapIcon();
    closeProgram();
    EXPECT_EQ(countOf("ZORPA!"), 0);
    PageRecord r = fileRecord(0);
    EXPECT_EQ(std::u16string(r.title), u"Shopping");
    int black = 0;
    for (int i = 0; i < kInkFieldSize; ++i) black += 8 - __builtin_popcount(r.ink[i]);
    EXPECT_GT(black, 100) << "the stroke and the text are in the file's ink";
}

INSTANTIATE_TEST_SUITE_P(Screens, Models,
                         ::testing::Values(Model{"240x320", 237, 288, "main_240.png"},
                                           Model{"480x240", 245, 214, "main_480.png"},
                                           Model{"640x240", 325, 214, "main_640.png"}),
                         [](const auto& info) { return std::string(info.param.screen).substr(0, 3); });

TEST_F(Device, DraggingPastTheTopLeftOfTheCanvasDrawsToItsEdge) {
    makeInstalledDevice("--screen 480x240");
    start();
    tapIcon();
    // The canvas is at client (20, 30); its own client area starts inside its one-pixel border.
    const int cx = 21, cy = 31;
    clientInput("down", cx + 30, cy + 40);
    clientInput("move", cx + 20, cy + 40);
    clientInput("move", cx - 15, cy + 40);
    clientInput("move", cx + 30, cy - 12);
    clientInput("up", cx + 40, cy - 12);
    ce("wait-idle");
    tapClient(5, 46);   // a new page saves the drawing
    const PageRecord r = fileRecord(0);
    auto black = [&](int x, int y) { return (r.ink[y * 28 + x / 8] & (0x80 >> (x % 8))) == 0; };
    EXPECT_TRUE(black(0, 40)) << "past the left edge: x becomes 0";
    EXPECT_TRUE(black(15, 40));
    EXPECT_TRUE(black(35, 0)) << "past the top edge: y becomes 0";
    EXPECT_FALSE(black(40, 40)) << "the first movement only starts the stroke";
}

TEST_F(Device, AnUnknownScreenWidthSaysModelErrorAndStillStarts) {
    makeInstalledDevice("--screen 320x240");
    Result r = ce("run --headless '\\Program Files\\Zorpa\\zorpa.exe'");
    ASSERT_EQ(r.code, 0) << r.out;
    ce("wait-idle");
    EXPECT_TRUE(screenShows("Model error"));
    EXPECT_TRUE(screenShows("Zorpa! Error"));
    ce("key Enter");
    ce("wait-idle");
    Window main = find("ZORPA!");
    EXPECT_EQ(main.width(), 21);
    EXPECT_EQ(main.height(), 56);
}

TEST_F(Device, ASecondStartHandsOverAndOnlyTheExactWordCountsAsAScheduledStart) {
    makeInstalledDevice("--screen 240x320");
    ASSERT_GT(start(), 0);
    struct Case {
        const char* args;
        bool shows;
    };
    for (Case c : {Case{"", false}, Case{"apprunattime", false}, Case{"APPRUNATTIME", false}, Case{"AppRunAtTime", true},
                   Case{"AppRunAtTimeAndMore", true}}) {
        SCOPED_TRACE(c.args);
        if (find("ZORPA!").visible) tapIcon();
        ASSERT_FALSE(find("ZORPA!").visible);
        EXPECT_EQ(start(c.args), 0);
        EXPECT_NE(lastRun.find("exited 0"), std::string::npos) << lastRun;
        ce("wait-idle");
        EXPECT_EQ(countOf("ZORPA!"), 1);
        EXPECT_EQ(find("ZORPA!").visible, c.shows) << "the running copy shows the alarm page";
        if (c.shows) {
            tapClient(100, 7);   // acknowledges the alarm start
            ce("wait-idle");
        }
    }
}

TEST_F(Device, TheFileAfterExitHasNoFreeSlotsAndKeepsTheHeader) {
    makeInstalledDevice("--screen 480x240");
    start();
    tapIcon();
    tapClient(5, 46);    // new
    tapClient(5, 46);    // new: three pages, the third current
    clientInput("tap", 30, 20);
    ce("type third");
    ce("wait-idle");
    tapClient(5, 95);    // the pen tool: the main window takes the keys
    ce("key Up");        // to the second page (the third is saved first)
    ce("wait-idle");
    tapClient(5, 76);    // delete the second page
    tapClient(clientWidth() - 100 + 20, 7);   // text view
    EXPECT_EQ(fileHeader().slotCount, 3);
    closeProgram();
    auto bytes = fileBytes();
    EXPECT_EQ(bytes.size(), 786u + 2u * 7636u);
    FileHeader h = fileHeader();
    EXPECT_EQ(h.slotCount, 2);
    EXPECT_EQ(h.lastPosition, 1);
    EXPECT_EQ(h.viewMode, 1);
    EXPECT_EQ(h.currentPosition, 0);
    EXPECT_EQ(std::u16string(fileRecord(h.pageOrder[1]).title), u"third");
    EXPECT_NE(h.pageOrder[0], h.pageOrder[1]);
}

// The device keeps a file without its owner's write bit read-only for every program, root's included.
TEST_F(Device, AFailedSaveIsReportedAndThePageStaysChanged) {
    makeInstalledDevice("--screen 240x320");
    start();
    tapIcon();
    tapClient(5, 46);   // a second page, the current one at exit
    closeProgram();     // leaves a data file
    fs::permissions(dataPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = fileBytes();
    start();
    EXPECT_TRUE(screenShows("The data file is opened read-only")) << "said at the start";
    ce("key Enter");
    ce("wait-idle");
    tapIcon();
    clientInput("tap", 30, 20);
    ce("type precious");
    ce("wait-idle");
    tapClient(5, 46);    // a new page saves the changed one first
    EXPECT_TRUE(screenShows("could not be saved")) << ce("windows").out;
    ce("key Enter");
    ce("wait-idle");
    EXPECT_EQ(find("EDIT", 1005).text, "precious") << "the unsaved page stays in the window";
    // Turning the page and closing refuse as well, rather than dropping what was typed.
    for (const char* attempt : {"key Up", "close"}) {
        SCOPED_TRACE(attempt);
        if (std::string(attempt) == "close") tapClient(clientWidth() - 5, 7);
        else ce(attempt);
        ce("wait-idle");
        EXPECT_TRUE(screenShows("could not be saved"));
        ce("key Enter");
        ce("wait-idle");
        EXPECT_EQ(countOf("ZORPA!"), 1);
        EXPECT_EQ(find("EDIT", 1005).text, "precious");
    }
    EXPECT_EQ(fileBytes(), before);
    fs::permissions(dataPath(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(Device, DamagedRegistryOrFileIsReportedNotFatal) {
    makeInstalledDevice("--screen 240x320");
    ce("reg set 'HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!' InstallDir ''");
    Result r = ce("run --headless '\\Program Files\\Zorpa\\zorpa.exe'");
    ce("wait-idle");
    EXPECT_TRUE(screenShows("You have to reinstall Zorpa!")) << r.out;
    ce("key Enter");
    ce("stop");

    ce("reg set 'HKEY_LOCAL_MACHINE\\Software\\Apps\\Velmont Zorpa!' InstallDir '\\Program Files\\Zorpa'");
    std::ofstream(dataPath(), std::ios::binary) << "not a data file at all";
    start();
    EXPECT_TRUE(screenShows("Invalid data file"));
    ce("key Enter");
    ce("wait-idle");
    EXPECT_EQ(countOf("ZORPA!"), 1);
    std::ifstream in(dataPath());
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "not a data file at all") << "a rejected file is left as it was";
}

}  // namespace
}  // namespace zorpa_e2e
