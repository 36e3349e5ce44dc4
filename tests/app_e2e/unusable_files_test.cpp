// Data files the program cannot use, through `cedevice`: the user is never kept from closing or turning the
// page, what cannot be saved is dropped only when the user says so, and a file that is made anew is kept
// first.
#include <functional>

#include "e2e_session.h"

namespace zorpa_e2e {
namespace {

const std::string kCloseAnyway =
    "The page could not be saved: the data file can't be written. Close anyway? This change will be lost.";
const std::string kTurnAnyway =
    "The page could not be saved: the data file can't be written. Turn the page anyway? This change will be lost.";
const std::string kNewPageAnyway =
    "The page could not be saved: the data file can't be written. Make a new page anyway? This change will be lost.";
const std::string kKeptAsBad =
    "The data file could not be read. A new one was made; the old one is kept as zorpa.bad.";

class UnusableFiles : public Device {
protected:
    // The text of the program's box on show, or "" when there is none.
    std::string boxText() {
        const auto all = windows();
        for (const Window& box : all) {
            if (box.cls != "Dialog" || box.text != "ZORPA!" || !box.visible) continue;
            for (const Window& w : all)
                if (w.cls == "STATIC" && w.id == 0xFFFF && w.line.find("\"parent\":" + handleOf(box) + ",") != std::string::npos)
                    return w.text;
        }
        return "";
    }
    static std::string handleOf(const Window& w) {
        const std::string key = "\"handle\":";
        const size_t at = w.line.find(key);
        if (at == std::string::npos) return "none";
        return w.line.substr(at + key.size(), w.line.find(',', at) - at - key.size());
    }
    void answer(const std::string& button) {
        for (const Window& w : windows()) {
            if (w.cls != "BUTTON" || w.text != button || !w.visible) continue;
            ce("tap " + std::to_string((w.rect[0] + w.rect[2]) / 2) + " " + std::to_string((w.rect[1] + w.rect[3]) / 2));
            ce("wait-idle");
            return;
        }
        ADD_FAILURE() << "no button " << button;
    }
    void startAndShow() {
        ASSERT_GT(start(), 0) << lastRun;
        tapIcon();
        ASSERT_TRUE(find("ZORPA!").visible);
    }
    void typeTitle(const std::string& text) {
        clientInput("tap", 30, 20);
        ce("type '" + text + "'");
        ce("wait-idle");
    }
    std::string title() { return find("EDIT", 1005).text; }
    void tapClose() { tapClient(clientWidth() - 5, 7); }
    bool ended() {
        for (int i = 0; i < 100 && countOf("ZORPA!") > 0; ++i) ce("wait-idle --timeout 1");
        return countOf("ZORPA!") == 0;
    }
    fs::path besideData(const std::string& name) const { return dataPath().parent_path() / name; }
    static std::vector<unsigned char> bytesOf(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeBytes(const fs::path& p, const std::vector<unsigned char>& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A store of two titled pages, written by the program itself.
    void makeTwoPages() {
        startAndShow();
        typeTitle("Shopping");
        tapClient(5, 46);   // a new page after it
        typeTitle("Dentist");
        tapClose();
        ASSERT_TRUE(ended());
        ASSERT_EQ(fileBytes().size(), 786u + 2u * 7636u);
    }
};

struct Unusable {
    const char* what;
    const char* startBox;                      // the box at start, or null
    bool storeAbsent;                          // nothing can be saved for the whole run
    std::function<void()> make;                // damages the file before the start
};

// Each case: the first close after an edit asks; No keeps the page and the window, Yes closes and leaves
// the file as it was.
TEST_F(UnusableFiles, ClosingAfterAnEditAsksAndYesClosesWithTheFileUntouched) {
    const Unusable cases[] = {
        {"rejected file", "Invalid data file", true,
         [this] { std::ofstream(dataPath(), std::ios::binary) << "not a data file at all"; }},
        {"file that cannot be opened", "Can't open data file", true,
         [this] { fs::create_directory(dataPath()); }},
        {"read-only file", "The data file is opened read-only: it has no write permission. Changes can't be saved.", false,
         [this] {
             makeTwoPages();
             fs::permissions(dataPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
    };
    makeInstalledDevice("--screen 240x320");
    for (const Unusable& c : cases) {
        SCOPED_TRACE(c.what);
        ce("stop");
        std::error_code ec;
        fs::permissions(dataPath(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(dataPath(), ec);
        c.make();
        const bool isFile = fs::is_regular_file(dataPath());
        const auto before = isFile ? fileBytes() : std::vector<unsigned char>{};

        ASSERT_GT(start(), 0) << lastRun;
        if (c.startBox) {
            EXPECT_EQ(boxText(), c.startBox);
            ce("key Enter");
            ce("wait-idle");
        }
        tapIcon();
        typeTitle("precious");
        const std::string typed = title();
        ASSERT_NE(typed.find("precious"), std::string::npos);

        tapClose();
        EXPECT_EQ(boxText(), kCloseAnyway);
        answer("No");
        EXPECT_EQ(countOf("ZORPA!"), 1) << "No keeps the window";
        EXPECT_EQ(title(), typed);

        tapClose();
        EXPECT_EQ(boxText(), kCloseAnyway) << "asked again: nothing was agreed yet";
        answer("Yes");
        EXPECT_TRUE(ended()) << "Yes closes";
        if (isFile) {
            EXPECT_EQ(fileBytes(), before) << "the file is left as it was";
        }
        EXPECT_FALSE(fs::exists(besideData("zorpa.new")));
    }
    std::error_code ec;
    fs::permissions(dataPath(), fs::perms::owner_write, fs::perm_options::add, ec);
}

// Turning the page and a new page ask in their own words; without a store they ask only until the user
// has agreed once, a read-only file every time (it is there, only refusing).
TEST_F(UnusableFiles, TurningThePageAndANewPageAskOncePerRunWithoutAStore) {
    makeInstalledDevice("--screen 240x320");
    std::ofstream(dataPath(), std::ios::binary) << "not a data file at all";
    ASSERT_GT(start(), 0) << lastRun;
    EXPECT_EQ(boxText(), "Invalid data file");
    ce("key Enter");
    tapIcon();
    typeTitle("first");
    tapClient(5, 95);   // the pen tool: the main window takes the Up and Down keys
    ce("key Down");
    ce("wait-idle");
    EXPECT_EQ(boxText(), kTurnAnyway);
    answer("No");
    EXPECT_EQ(title(), "first") << "No stays on the page";
    tapClient(5, 95);
    ce("key Down");
    ce("wait-idle");
    EXPECT_EQ(boxText(), kTurnAnyway);
    answer("Yes");
    EXPECT_EQ(title(), "") << "Yes turns the page";
    EXPECT_EQ(boxText(), "");

    // Agreed once: the rest of the run goes on without asking.
    typeTitle("second");
    tapClient(5, 95);
    ce("key Up");
    ce("wait-idle");
    EXPECT_EQ(boxText(), "");
    EXPECT_EQ(title(), "");
    typeTitle("third");
    tapClose();
    EXPECT_TRUE(ended());
    std::ifstream in(dataPath());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "not a data file at all");
}

TEST_F(UnusableFiles, AReadOnlyFileAsksAtEveryPageLeftAndANewPageThatCannotBeMadeKeepsThePage) {
    makeInstalledDevice("--screen 240x320");
    makeTwoPages();
    fs::permissions(dataPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = fileBytes();
    ASSERT_GT(start(), 0) << lastRun;
    EXPECT_EQ(boxText(), "The data file is opened read-only: it has no write permission. Changes can't be saved.");
    ce("key Enter");
    ce("wait-idle");
    tapIcon();
    // The program opens on the second page, the one current at exit.
    typeTitle("changed");
    tapClient(5, 95);
    ce("key Up");
    ce("wait-idle");
    EXPECT_EQ(boxText(), kTurnAnyway);
    answer("Yes");
    EXPECT_EQ(title(), "Shopping") << "turned to the first page as the file has it";

    typeTitle(" again");
    const std::string typed = title();
    ASSERT_NE(typed, "Shopping");
    tapClient(5, 46);   // a new page
    EXPECT_EQ(boxText(), kNewPageAnyway) << "asked again: the file is there, only refusing";
    answer("Yes");
    // The new page cannot be written either: nothing changes and the typed page stays.
    EXPECT_EQ(boxText(), "The data file can't be written. Nothing was changed.");
    ce("key Enter");
    ce("wait-idle");
    EXPECT_EQ(title(), typed);
    EXPECT_EQ(fileBytes(), before);
    fs::permissions(dataPath(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(UnusableFiles, AnEmptySoundPathKeepsTheOldFileAsZorpaBadAndSaysSoOnce) {
    makeInstalledDevice("--screen 240x320");
    makeTwoPages();
    auto damaged = fileBytes();
    damaged[262] = 0;   // the first unit of defaultSoundPath
    damaged[263] = 0;
    writeBytes(dataPath(), damaged);
    writeBytes(besideData("zorpa.bad"), {'o', 'l', 'd', 'e', 'r'});

    ASSERT_GT(start(), 0) << lastRun;
    EXPECT_EQ(boxText(), kKeptAsBad);
    EXPECT_EQ(bytesOf(besideData("zorpa.bad")), damaged) << "the old file, byte for byte, in place of the older copy";
    FileHeader h = fileHeader();
    EXPECT_EQ(fileBytes().size(), 786u + 7636u) << "a new store of one page";
    EXPECT_EQ(h.lastPosition, 0);
    EXPECT_EQ(std::u16string(h.defaultSoundPath), u"\\Program Files\\Zorpa\\zorpa.wav");
    ce("key Enter");
    ce("wait-idle");
    tapIcon();
    EXPECT_EQ(title(), "");
    tapClose();
    ASSERT_TRUE(ended());

    ASSERT_GT(start(), 0);
    EXPECT_EQ(boxText(), "") << "told once: the new file is read as it is";
    EXPECT_EQ(bytesOf(besideData("zorpa.bad")), damaged);
}

TEST_F(UnusableFiles, AFileThatNeverHeldAPageIsMadeAnewWithoutACopyOrABox) {
    makeInstalledDevice("--screen 240x320");
    ASSERT_GT(start(), 0);
    ce("stop");
    auto header = fileBytes();
    header.resize(786);
    header[262] = header[263] = 0;
    for (const auto& contents : {std::vector<unsigned char>{}, header}) {
        SCOPED_TRACE(contents.size());
        ce("stop");
        writeBytes(dataPath(), contents);
        ASSERT_GT(start(), 0);
        EXPECT_EQ(boxText(), "");
        EXPECT_FALSE(fs::exists(besideData("zorpa.bad")));
        EXPECT_EQ(fileBytes().size(), 786u + 7636u);
        EXPECT_EQ(std::u16string(fileHeader().defaultSoundPath), u"\\Program Files\\Zorpa\\zorpa.wav");
    }
}

// A backup put back while the program waits with the file open, by copying over the file (same file,
// other bytes) or by moving it into place (another file under the name): at the next save the program
// takes up the restored file instead of writing its own header over it, and keeps the typed page at its
// end.
TEST_F(UnusableFiles, ABackupPutBackWhileTheProgramRunsKeepsItsPagesAndTheTypedOne) {
    const struct {
        const char* name;
        const char* command;
    } cases[] = {{"cp", "cp"}, {"mv", "mv"}};
    makeInstalledDevice("--screen 240x320");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ce("stop");
        fs::remove(dataPath());
        startAndShow();
        typeTitle("Shopping");
        tapClient(5, 46);
        typeTitle("Dentist");
        tapClient(5, 46);
        typeTitle("Holiday");
        tapClose();
        ASSERT_TRUE(ended());
        const fs::path backup = root / "backup.dat";
        fs::copy_file(dataPath(), backup, fs::copy_options::overwrite_existing);

        // The program deletes the page on show (the third) and starts typing on the first.
        startAndShow();
        ASSERT_EQ(title(), "Holiday");
        tapClient(5, 76);
        ASSERT_EQ(title(), "Shopping");
        typeTitle(" list");
        const std::string typed = title();
        ASSERT_EQ(run(std::string(c.command) + " '" + backup.string() + "' '" + dataPath().string() + "'").code, 0);

        tapClose();
        EXPECT_EQ(boxText(), "The data file was replaced by another program. Its pages are shown now; the page you "
                             "were changing is kept as the last page.");
        ce("key Enter");
        ASSERT_TRUE(ended());
        const ce::testing::DataFile file = ce::testing::DataFile::read(dataPath());
        std::vector<std::string> titles;
        for (int p = 0; p <= file.header().lastPosition; ++p) {
            const std::u16string t = ce::testing::titleOf(file.atPosition(p));
            titles.emplace_back(t.begin(), t.end());
        }
        EXPECT_EQ(titles, (std::vector<std::string>{"Shopping", "Dentist", "Holiday", typed}))
            << "the restored pages, then the typed one";
        EXPECT_EQ(fileBytes().size(), 786u + 4u * 7636u);
    }
}

// A file that can be read but not written is said at the start, with the reason, and then works read-only.
TEST_F(UnusableFiles, AReadOnlyFileIsSaidAtTheStartWithItsReason) {
    const struct {
        const char* why;
        std::function<void(const fs::path&)> make;
        const char* box;
    } cases[] = {
        {"a second name", [this](const fs::path& p) { fs::create_hard_link(p, root / "second-name.dat"); },
         "The data file is opened read-only: it has a second name (a hard link). Changes can't be saved."},
        {"no write permission",
         [](const fs::path& p) { fs::permissions(p, fs::perms::owner_write, fs::perm_options::remove); },
         "The data file is opened read-only: it has no write permission. Changes can't be saved."},
    };
    makeInstalledDevice("--screen 240x320");
    makeTwoPages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ce("stop");
        c.make(dataPath());
        const auto before = fileBytes();
        ASSERT_GT(start(), 0) << lastRun;
        EXPECT_EQ(boxText(), c.box);
        ce("key Enter");
        ce("wait-idle");
        EXPECT_EQ(boxText(), "") << "said once";
        tapIcon();
        EXPECT_EQ(title(), "Dentist") << "the pages are there to read";
        tapClose();
        ASSERT_TRUE(ended());
        EXPECT_EQ(fileBytes(), before);
        std::error_code ec;
        fs::remove(root / "second-name.dat", ec);
        fs::permissions(dataPath(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

}  // namespace
}  // namespace zorpa_e2e
