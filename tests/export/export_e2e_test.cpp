// zorpa-export on data files the program wrote on devices of each screen model: pictures pixel for pixel,
// Markdown and JSON against the records, the calendar read back with libical; damaged and foreign files.
#include <sys/stat.h>

#include "common/utf.h"
#include "export/text.h"
#include "gdi/png.h"
#include "ical_check.h"
#include "pages_session.h"
#include "shell/device_model.h"

namespace export_test {
namespace {

namespace fs = std::filesystem;
using pages_e2e::readBytes;
using Result = ce::testing::CommandResult;

std::string slurp(const fs::path& p) {
    auto b = readBytes(p);
    return std::string(b.begin(), b.end());
}

// The alarm moment a record's date bytes hold, as the export should print it.
std::string isoOfDateBytes(const PageRecord& r) {
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", r.alarmYear + 1995, r.alarmMonth, r.alarmDay,
                  r.alarmHour, r.alarmMinute, r.alarmSecond);
    return out;
}

// Checks a PNG against the record's ink: black where a bit is clear, white elsewhere, each pixel `scale`
// times as large; rows the file does not hold are white.
void expectPictureOf(const fs::path& png, const PageRecord& r, const DeviceModel& m, int scale = 1) {
    ce::gdi::Surface s;
    std::string error;
    ASSERT_TRUE(ce::gdi::readPng(png, s, error)) << error;
    ASSERT_EQ(s.width, m.canvasWidth * scale);
    ASSERT_EQ(s.height, m.canvasHeight * scale);
    const int rowBytes = m.canvasWidth / 8;
    int wrong = 0;
    for (int y = 0; y < m.canvasHeight; ++y)
        for (int x = 0; x < m.canvasWidth; ++x) {
            const int at = y * rowBytes + x / 8;
            const bool black = at < kInkFieldSize && !(r.ink[at] & (0x80 >> (x % 8)));
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    wrong += (s.rgbAt(x * scale + dx, y * scale + dy) & 0xFFFFFF) != (black ? 0u : 0xFFFFFFu);
        }
    EXPECT_EQ(wrong, 0) << png;
}

int blackBits(const PageRecord& r, const DeviceModel& m) {
    int n = 0;
    for (int i = 0; i < std::min(m.inkLength, kInkFieldSize); ++i) n += 8 - __builtin_popcount(r.ink[i]);
    return n;
}

// The text between `"key": "` and its closing quote in `json` after `from` (no escapes in what is asked for).
std::string jsonString(const std::string& json, const std::string& key, size_t from) {
    const std::string open = "\"" + key + "\": \"";
    const size_t at = json.find(open, from);
    if (at == std::string::npos) return "<missing " + key + ">";
    const size_t start = at + open.size();
    return json.substr(start, json.find('"', start) - start);
}

std::vector<unsigned char> unbase64(const std::string& s) {
    std::vector<unsigned char> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (v < 0) break;
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(acc >> bits));
        }
    }
    return out;
}

class Export : public pages_e2e::Session {
protected:
    Result exportWith(const std::string& args) {
        return zorpa_e2e::run(std::string(EXPORT_BIN) + " " + args);
    }

    // Three pages written by the program: a drawing with a title, a note of two lines and an armed alarm;
    // a titled page whose alarm was set and switched off again; an untitled empty page.
    void makePages(const std::string& screen) {
        makeInstalledDevice("--screen " + screen);
        if (HasFatalFailure()) return;
        ASSERT_EQ(ce("clock set \"2026-03-05 09:00:00\"").code, 0);
        showProgram();
        if (HasFatalFailure()) return;
        ce("down " + std::to_string(originX + 40) + " " + std::to_string(originY + 60));
        ce("move " + std::to_string(originX + 90) + " " + std::to_string(originY + 100));
        ce("up " + std::to_string(originX + 120) + " " + std::to_string(originY + 70));
        typeTitle("Shopping");
        armTenMinutes();
        tapIn(width - 80, 7);   // text view: the note edit
        tapIn(60, 60);
        ce("type 'Milk, eggs; bread'");
        ce("key Enter");
        ce("type '[soon] *now*'");
        newPageAfter("Call Anna");
        armTenMinutes();
        settle();
        tapCentre(find("BUTTON", 1004));   // the alarm off again: its moment stays
        tapIn(60, 60);
        ce("type 'Ask about Sunday'");
        newPageAfter("");
        tapIn(5, 95);   // back to the first page, so every page is on file
        ce("key Up Up");
        settle();
    }
    std::vector<PageRecord> pagesOnFile() {
        const FileHeader h = fileHeader();
        std::vector<PageRecord> out;
        for (int p = 0; p <= h.lastPosition; ++p) out.push_back(fileRecord(h.pageOrder[p]));
        return out;
    }
    fs::path out(const std::string& name) const { return root / "out" / name; }
};

class ExportModels : public Export, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExportModels, EveryOutputHoldsWhatTheProgramWrote) {
    makePages(GetParam());
    if (HasFatalFailure()) return;
    const int screenWidth = std::atoi(GetParam());
    const DeviceModel model = modelForWidth(screenWidth);
    const auto pages = pagesOnFile();
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(std::u16string(pages[0].title), u"Shopping");
    ASSERT_EQ(pages[0].flags & PAGE_ALARM_ARMED, PAGE_ALARM_ARMED) << "the fixture armed the first page";
    ASSERT_EQ(pages[1].flags & PAGE_ALARM_ARMED, 0) << "and switched the second one off";
    ASSERT_NE(pages[1].alarmTime.dwHighDateTime, 0u);
    ASSERT_GT(blackBits(pages[0], model), 50) << "the stroke is on file";

    // While the program runs with the file open: the export neither waits for it nor keeps it out.
    const Result r = exportWith("--root " + root.string() + " --png " + out("pictures").string() + " --markdown " +
                                out("pages.md").string() + " --json " + out("pages.json").string() + " --ics " +
                                out("pages.ics").string());
    ASSERT_EQ(r.code, 0) << r.out;

    const char* names[] = {"01-Shopping.png", "02-Call Anna.png", "03.png"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        expectPictureOf(out("pictures") / names[i], pages[i], model);
    }

    const std::string md = slurp(out("pages.md"));
    const std::string sound = pages_e2e::narrow(pages[0].soundPath);
    for (const std::string& expected :
         {std::string("## 1. Shopping\n\n![Page 1](<pictures/01-Shopping.png>)\n\nMilk, eggs; bread  \n\\[soon\\] \\*now\\*\n\n"),
          "- Alarm: " + isoOfDateBytes(pages[0]) + ", armed\n", std::string("## 2. Call Anna\n"),
          "Ask about Sunday\n\n- Alarm: " + isoOfDateBytes(pages[1]) + ", not armed\n",
          std::string("## 3.\n\n![Page 3](<pictures/03.png>)\n\n- Alarm: none\n")}) {
        EXPECT_NE(md.find(expected), std::string::npos) << "missing:\n" << expected << "\nin:\n" << md;
    }
    std::string escapedSound;
    for (char c : sound) escapedSound += c == '\\' ? "\\\\" : std::string(1, c);
    EXPECT_NE(md.find("- Sound: " + escapedSound + "\n"), std::string::npos) << md;

    const std::string json = slurp(out("pages.json"));
    EXPECT_NE(json.find("\"screenWidth\": " + std::to_string(screenWidth)), std::string::npos);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const size_t at = json.find("{\"number\": " + std::to_string(i + 1) + ",");
        ASSERT_NE(at, std::string::npos) << json.substr(0, 2000);
        EXPECT_EQ(jsonString(json, "title", at), pages_e2e::narrow(pages[i].title));
        EXPECT_EQ(jsonString(json, "sound", at), escapedSound);
        const std::string armed = (pages[i].flags & PAGE_ALARM_ARMED) ? "true" : "false";
        EXPECT_NE(json.find("\"armed\": " + armed, at), std::string::npos);
        EXPECT_EQ(unbase64(jsonString(json, "png", at)), readBytes(out("pictures") / names[i]))
            << "the same picture as the PNG file";
    }
    EXPECT_EQ(jsonString(json, "note", 0), "Milk, eggs; bread\\r\\n[soon] *now*");
    EXPECT_EQ(jsonString(json, "alarm", 0), isoOfDateBytes(pages[0]));

    const auto events = parseEvents(slurp(out("pages.ics")));
    ASSERT_EQ(events.size(), 2u) << "the pages with an alarm moment";
    int alarms = 0;
    for (const Event& e : events) alarms += e.alarms;
    EXPECT_EQ(alarms, 1) << "one VALARM per armed page";
    EXPECT_EQ(events[0].summary, "Shopping");
    EXPECT_EQ(events[0].description, "Milk, eggs; bread\n[soon] *now*");
    std::string start = isoOfDateBytes(pages[0]);
    std::erase(start, '-');
    std::erase(start, ':');
    EXPECT_EQ(events[0].start, start);
    EXPECT_TRUE(events[0].floating);
    EXPECT_EQ(events[1].summary, "Call Anna");
    EXPECT_EQ(events[1].alarms, 0);

    // The program still owns its file: a title typed now reaches it.
    typeTitle("Later");
    newPageAfter("");
    settle();
    EXPECT_NE(std::u16string(fileRecord(fileHeader().pageOrder[0]).title).find(u"Later"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Screens, ExportModels, ::testing::Values("240x320", "480x240", "640x240"),
                         [](const auto& info) { return std::string(info.param).substr(0, 3); });

TEST_F(Export, ACopiedFileIsReadForItsModelAndADamagedOneInPart) {
    makePages("640x240");
    if (HasFatalFailure()) return;
    const auto pages = pagesOnFile();
    closeProgram();   // the file compacted: page 3 is the last record
    const auto bytes = readBytes(dataPath());
    ASSERT_EQ(bytes.size(), slotOffset(3));

    // Carried off the device: no profile tells the model, the file itself does.
    const fs::path copy = root / "carried.dat";
    pages_e2e::writeBytes(copy, bytes);
    Result r = exportWith(copy.string() + " --png " + out("whole").string() + " --scale 3");
    ASSERT_EQ(r.code, 0) << r.out;
    expectPictureOf(out("whole") / "01-Shopping.png", pages[0], modelForWidth(640), 3);

    // The last record cut short: the two before it are exported, the third named, the exit status says so.
    const fs::path damaged = root / "damaged.dat";
    pages_e2e::writeBytes(damaged, std::vector<unsigned char>(bytes.begin(), bytes.end() - 100));
    r = exportWith(damaged.string() + " --screen 640 --png " + out("part").string() + " --markdown " +
                   out("part.md").string() + " --ics " + out("part.ics").string());
    EXPECT_EQ(r.code, 3) << r.out;
    EXPECT_NE(r.out.find("page 3 can't be read"), std::string::npos) << r.out;
    expectPictureOf(out("part") / "01-Shopping.png", pages[0], modelForWidth(640));
    EXPECT_TRUE(fs::exists(out("part") / "02-Call Anna.png"));
    EXPECT_FALSE(fs::exists(out("part") / "03.png"));
    const std::string md = slurp(out("part.md"));
    EXPECT_NE(md.find("## 2. Call Anna"), std::string::npos);
    EXPECT_NE(md.find("## 3. (page can't be read)"), std::string::npos) << md;
    EXPECT_EQ(parseEvents(slurp(out("part.ics"))).size(), 2u);
}

TEST_F(Export, AFileOfAnotherKindIsNamedAndNothingIsWritten) {
    char pattern[] = "/tmp/zorpa-export-XXXXXX";
    root = ::mkdtemp(pattern);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"zeros", std::vector<unsigned char>(slotOffset(1), 0)},
        {"tag only", {0x46, 0x00}},
        {"byte-swapped tag", [] { std::vector<unsigned char> b(slotOffset(1), 0xFF); b[0] = 0; b[1] = 0x46; return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = root / "foreign.dat";
        pages_e2e::writeBytes(file, c.bytes);
        const Result r = exportWith(file.string() + " --png " + out("pics").string() + " --markdown " +
                                    out("pages.md").string() + " --json " + out("pages.json").string());
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("not a Zorpa! data file"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(root / "out")) << "nothing written";
    }
    // Not a file at all: a folder, and a pipe nobody writes to, which must not hang the reader.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    for (const char* name : {"pipe", "."}) {
        const Result r = exportWith((root / name).string() + " --json " + out("x.json").string());
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_FALSE(fs::exists(root / "out"));
    }
}

}  // namespace
}  // namespace export_test
