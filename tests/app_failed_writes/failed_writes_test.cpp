// Writes that fail: a device whose storage is full and a read-only data file. Every failed write is told in
// a "ZORPA!" box, what the user typed or drew stays in the window, and the file stays readable; with room
// again, the next save writes what was typed.
#include "app_alarms/zorpa_session.h"

namespace zorpa_test {
namespace {

constexpr uint64_t kStorage = 1'000'000;
const std::u16string kReadOnlyAtStart =
    u"The data file is opened read-only: it has no write permission. Changes can't be saved.";

class FailedWrites : public ZorpaSession {
protected:
    ce::Profile profile() const override {
        ce::Profile p = ZorpaSession::profile();
        p.storageBytes = kStorage;
        return p;
    }
    void SetUp() override {
        ZorpaSession::SetUp();
        if (HasFatalFailure()) return;
        boxes().clear();
        answerer_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetTimer(answerer_, 1, 10, &FailedWrites::answer);
    }
    void TearDown() override {
        forgetPendingAlarms();
        KillTimer(answerer_, 1);
        DestroyWindow(answerer_);
        SetFileAttributesW(u"\\Program Files\\Zorpa\\zorpa.dat", FILE_ATTRIBUTE_NORMAL);
        ZorpaSession::TearDown();
    }

    // A new run: nothing of the last one is kept in memory.
    void restart() {
        forgetPendingAlarms();
        ZorpaSession::restart();
    }

    // The data file made read-only, and the program started again on it at page 0.
    void makeFileReadOnly() {
        endWindow();
        ASSERT_TRUE(SetFileAttributesW(u"\\Program Files\\Zorpa\\zorpa.dat", FILE_ATTRIBUTE_READONLY));
        restart();
        // Said at the start; what comes after is each test's own.
        ASSERT_EQ(takeBoxes(), std::vector<std::u16string>{kReadOnlyAtStart});
        turnTo(0);
    }
    std::string fileBytes() const {
        std::ifstream in(dataPath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The texts of the boxes shown since the last call; each box is answered with OK.
    static std::vector<std::u16string> takeBoxes() {
        auto seen = boxes();
        boxes().clear();
        return seen;
    }

    // Fills the device's storage up to `leave` free bytes.
    static void fillDevice(uint64_t leave = 0) {
        ULARGE_INTEGER free{};
        ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &free, nullptr, nullptr));
        ASSERT_GE(free.QuadPart, leave);
        HANDLE filler = CreateFileW(u"\\My Documents\\filler.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(filler, INVALID_HANDLE_VALUE);
        std::vector<char> bytes(static_cast<size_t>(free.QuadPart - leave), 'f');
        DWORD done = 0;
        ASSERT_TRUE(WriteFile(filler, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
        CloseHandle(filler);
        ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &free, nullptr, nullptr));
        ASSERT_EQ(free.QuadPart, leave);
    }
    static void freeDevice() { ASSERT_TRUE(DeleteFileW(u"\\My Documents\\filler.bin")); }

    // What the user does: types a title, draws a stroke, turns to a page with the slider.
    static void typeTitle(const char16_t* text) {
        SetFocus(titleEdit);
        SetWindowTextW(titleEdit, u"");
        type(text);
    }
    static void drawStroke(int y) {
        using Kind = ce::host::InputEvent::Kind;
        POINT a{20, y}, b{150, y};
        ClientToScreen(InkCanvas, &a);
        ClientToScreen(InkCanvas, &b);
        ce::kernel::injectInput({Kind::StylusDown, static_cast<int>(a.x), static_cast<int>(a.y)});
        ce::kernel::injectInput({Kind::StylusMove, static_cast<int>(b.x), static_cast<int>(b.y)});
        ce::kernel::injectInput({Kind::StylusUp, static_cast<int>(b.x), static_cast<int>(b.y)});
        pump();
    }
    static bool strokeShown(int y) { return GetPixel(canvasDC, 80, y) == RGB(0, 0, 0); }
    static void turnTo(int position) {
        SendMessageW(pageSlider, TBM_SETPOS, TRUE, position);
        SendMessageW(MainWindow, WM_HSCROLL, TB_ENDTRACK, reinterpret_cast<LPARAM>(pageSlider));
        pump();
    }
    static void tapNewPage() { tapClient(5, 53); }
    static void tapDelete() { tapClient(5, 83); }
    // Titles in page order, read from the file as a new start would.
    static std::vector<std::u16string> titlesOnFile() {
        std::vector<std::u16string> out;
        for (int p = 0; p <= header.lastPosition; ++p) out.push_back(record(p).title);
        return out;
    }
    uintmax_t fileSize() const { return std::filesystem::file_size(dataPath()); }
    std::filesystem::path dataPath() const { return hostPath("Program Files/Zorpa/zorpa.dat"); }
    int lastPositionOnFile() const {
        std::ifstream in(dataPath(), std::ios::binary);
        char h[3] = {};
        in.read(h, 3);
        return static_cast<unsigned char>(h[2]);
    }

private:
    static std::vector<std::u16string>& boxes() {
        static std::vector<std::u16string> seen;
        return seen;
    }

protected:
    // For each box: the page on show and whether the alarm sound played while it was up.
    struct BoxMoment {
        int position;
        bool soundPlaying;
        bool operator==(const BoxMoment&) const = default;
    };
    static std::vector<BoxMoment>& boxMoments() {
        static std::vector<BoxMoment> seen;
        return seen;
    }

private:
    static void CALLBACK answer(HWND, UINT, UINT_PTR, DWORD) {
        // The program's own boxes, and the sound choice's registry box.
        for (const char16_t* caption : {u"ZORPA!", u"Alarm"}) {
            HWND box = FindWindowW(u"Dialog", caption);
            HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
            if (!text) continue;
            boxes().push_back(textOf(text));
            boxMoments().push_back({header.currentPosition, soundPlaying != 0});
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    HWND answerer_ = nullptr;
};

const std::u16string kNotMade = u"The data file can't be written. Nothing was changed.";
const std::u16string kNotSaved = u"The page could not be saved: the data file can't be written.";
const std::u16string kNotCompacted = u"The data file can't be written. Its pages are kept as they were.";
// Leaving a page that could not be saved asks first; these tests answer No, which keeps the page.
const std::u16string kCloseAnyway = kNotSaved + u" Close anyway? This change will be lost.";
const std::u16string kTurnAnyway = kNotSaved + u" Turn the page anyway? This change will be lost.";
const std::u16string kNewPageAnyway = kNotSaved + u" Make a new page anyway? This change will be lost.";
const std::u16string kPageListAnyway = kNotSaved + u" Open the page list anyway? This change will be lost.";

TEST_F(FailedWrites, FullStorageRefusesANewPageKeepsTheTypedOneAndMakesItOnceThereIsRoom) {
    typeTitle(u"before full");
    drawStroke(40);
    fillDevice();
    const auto sizeBefore = fileSize();
    // The typed page is saved in place (no room needed); the new record is not, and the user is told.
    tapNewPage();
    EXPECT_EQ(takeBoxes(), std::vector<std::u16string>{kNotMade});
    EXPECT_EQ(header.lastPosition, 0);
    EXPECT_EQ(textOf(titleEdit), u"before full");
    EXPECT_TRUE(strokeShown(40));
    EXPECT_EQ(fileSize(), sizeBefore);
    EXPECT_EQ(titlesOnFile(), std::vector<std::u16string>{u"before full"});
    EXPECT_EQ(lastPositionOnFile(), 0);

    // Typing on after the refusal and then freeing room: the next page operation writes it all.
    typeTitle(u"typed while full");
    freeDevice();
    tapNewPage();
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(header.lastPosition, 1);
    EXPECT_EQ(fileSize(), sizeBefore + kRecordSize);
    restart();
    EXPECT_EQ(titlesOnFile(), (std::vector<std::u16string>{u"typed while full", u""}));
    turnTo(0);
    EXPECT_TRUE(strokeShown(40));
}

TEST_F(FailedWrites, FullStorageStillSavesSwitchesAndDeletesInPlace) {
    makePages(3);
    fillDevice();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::u16string> titles;
        int current;
    };
    const Step steps[] = {
        {"typing and turning the page saves it", [] { typeTitle(u"first"); turnTo(2); }, {u"first", u"", u""}, 2},
        {"a drawing too", [] { typeTitle(u"third"); drawStroke(60); turnTo(1); }, {u"first", u"", u"third"}, 1},
        {"deleting frees a slot", [] { tapDelete(); }, {u"first", u"third"}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(titlesOnFile(), s.titles);
        EXPECT_EQ(header.currentPosition, s.current);
    }
}

TEST_F(FailedWrites, FullStorageAtExitKeepsEveryPageUncompactedAndTellsTheUser) {
    makePages(4);
    for (int p = 0; p < 4; ++p) {
        turnTo(p);
        typeTitle(decimal(p).c_str());
    }
    turnTo(1);
    tapDelete();
    turnTo(2);
    tapDelete();
    ASSERT_TRUE(takeBoxes().empty());
    const auto pages = titlesOnFile();
    ASSERT_EQ(pages, (std::vector<std::u16string>{u"0", u"2"}));
    // The compacted copy needs room for two records; leave room for one.
    fillDevice(kRecordSize + kHeaderSize);
    const auto sizeBefore = fileSize();
    compactStore();
    pump();
    EXPECT_EQ(takeBoxes(), std::vector<std::u16string>{kNotCompacted});
    EXPECT_EQ(fileSize(), sizeBefore);
    EXPECT_FALSE(std::filesystem::exists(hostPath("Program Files/Zorpa/zorpa.new")));
    restart();
    EXPECT_TRUE(takeBoxes().empty()) << "the file opens";
    EXPECT_EQ(titlesOnFile(), pages);
    // With room, the next exit compacts.
    freeDevice();
    compactStore();
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(fileSize(), slotOffset(2));
    restart();
    EXPECT_EQ(titlesOnFile(), pages);
}

TEST_F(FailedWrites, AReadOnlyDataFileRefusesEverySaveKeepsThePageAndIsLeftAsItWas) {
    makePages(2);
    typeTitle(u"kept");
    turnTo(1);
    ASSERT_TRUE(takeBoxes().empty());
    endWindow();
    ASSERT_TRUE(SetFileAttributesW(u"\\Program Files\\Zorpa\\zorpa.dat", FILE_ATTRIBUTE_READONLY));
    std::ifstream in(dataPath(), std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    restart();
    EXPECT_EQ(takeBoxes(), std::vector<std::u16string>{kReadOnlyAtStart}) << "a read-only file is said once, at the start";
    turnTo(0);
    EXPECT_EQ(textOf(titleEdit), u"kept");

    typeTitle(u"typed on a read-only file");
    drawStroke(70);
    struct Attempt {
        const char* what;
        std::function<void()> act;
        std::vector<std::u16string> boxes;
    };
    const Attempt attempts[] = {
        {"turning the page", [] { turnTo(1); }, {kTurnAnyway}},
        {"a new page", [] { tapNewPage(); }, {kNewPageAnyway}},
        {"the page list", [] { tapClient((pageListButtonRect.left + pageListButtonRect.right) / 2, 22); },
         {kPageListAnyway}},
        {"closing with the close control", [] { SendMessageW(MainWindow, WM_COMMAND, kSaveAndCloseCommand, 0); pump(); },
         {kCloseAnyway}},
        {"setting an alarm", [] { chooseInterval(5); pump(); }, {kNotSaved}},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what);
        a.act();
        EXPECT_EQ(takeBoxes(), a.boxes);
        ASSERT_TRUE(IsWindow(MainWindow));
        EXPECT_EQ(header.currentPosition, 0);
        EXPECT_EQ(textOf(titleEdit), u"typed on a read-only file");
        EXPECT_TRUE(strokeShown(70));
        EXPECT_TRUE(pageDirty);
    }
    compactStore();
    EXPECT_TRUE(takeBoxes().empty());
    std::ifstream after(dataPath(), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
    EXPECT_TRUE(GetFileAttributesW(u"\\Program Files\\Zorpa\\zorpa.dat") & FILE_ATTRIBUTE_READONLY);
}


// An alarm does not wait for the user: its page comes up and plays, and the box saying that the page it
// replaced could not be written comes after. That page stays in memory and is back once acknowledged.
TEST_F(FailedWrites, AnAlarmOverARefusedPageComesUpTellsTheUserAndGivesThePageBackAfter) {
    for (int alarmOn : {1, 0}) {
        SCOPED_TRACE(alarmOn == 1 ? "an alarm for another page" : "an alarm for the page on show");
        endWindow();
        SetFileAttributesW(u"\\Program Files\\Zorpa\\zorpa.dat", FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove(dataPath());
        restart();
        makePages(2);
        putAlarm(alarmOn, ticksOf(at(2000, 3, 5, 14, 1)), true);
        makeFileReadOnly();
        typeTitle(u"typed before the alarm");
        drawStroke(70);
        boxMoments().clear();
        PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
        pump();
        EXPECT_EQ(header.currentPosition, alarmOn);
        EXPECT_EQ(acknowledgeMode, 1);
        EXPECT_EQ(textOf(titleEdit), u"") << "the alarm page as the file has it";
        EXPECT_EQ(sound(), "playing \"\\Program Files\\Zorpa\\zorpa.wav\" looped");
        EXPECT_EQ(takeBoxes(), std::vector<std::u16string>{kNotSaved}) << "one box for the page and the disarm";
        EXPECT_EQ(boxMoments(), (std::vector<BoxMoment>{{alarmOn, true}})) << "told with the alarm page up and playing";

        // Acknowledged, the alarm page makes way for the typed page, still changed, so the next save writes it.
        tapCentre(InkCanvas);
        EXPECT_EQ(acknowledgeMode, 0);
        EXPECT_EQ(header.currentPosition, 0);
        EXPECT_EQ(SendMessageW(pageSlider, TBM_GETPOS, 0, 0), 0);
        EXPECT_EQ(textOf(titleEdit), u"typed before the alarm");
        EXPECT_TRUE(strokeShown(70));
        EXPECT_TRUE(pageDirty);
        EXPECT_EQ(toTicks(currentPage.alarmTime), 0u) << "an acknowledged alarm does not come back with the page";
        EXPECT_FALSE(currentPage.flags & PAGE_ALARM_ARMED);
        turnTo(1);
        EXPECT_EQ(takeBoxes(), std::vector<std::u16string>{kTurnAnyway}) << "the next save tries it again";
        EXPECT_EQ(header.currentPosition, 0);
    }
}


// --- Alarm writes ---------------------------------------------------------------------------------------

enum class Refusal { FullStorage, ReadOnlyFile };

constexpr int kNoMoment = -100000;

// The alarm part of a page: its flags and its moment in minutes from the start of the test.
struct AlarmPart {
    BYTE flags;
    int minutes;
};

class FailedAlarmWrites;

struct AlarmWrite {
    const char* name;
    std::vector<std::pair<int, AlarmPart>> before;   // alarms on file beforehand (position, alarm)
    std::function<void(FailedAlarmWrites&)> act;
    // What the user sees afterwards, whatever the file took.
    bool ticked;
    int scheduledMinutes;                            // the pending timed start; kNoMoment for none
    const char16_t* sound;                           // the page's sound, or null when not chosen
    bool changeKept;                                 // the page stays changed so the next save writes it
    // What the file holds where it can be written (a full device writes records in place).
    std::vector<AlarmPart> onFile;
    uint64_t roomLeft = 0;                           // bytes a full device keeps free (less than a record)
};

void PrintTo(const AlarmWrite& w, std::ostream* os) { *os << w.name; }

class FailedAlarmWrites : public FailedWrites,
                          public ::testing::WithParamInterface<std::tuple<AlarmWrite, Refusal>> {
protected:
    void SetUp() override {
        FailedWrites::SetUp();
        if (HasFatalFailure()) return;
        writeWav(hostPath("Program Files/Zorpa/chime.wav"));
        feedVoiceInput();
    }

public:
    uint64_t start = 0;
    uint64_t minutes(int m) const { return start + static_cast<uint64_t>(static_cast<int64_t>(m) * 600'000'000LL); }
    // Whole minutes from the start (the clock runs on while the test does); kNoMoment for none.
    int minutesOf(uint64_t ticks) const {
        if (ticks == 0) return kNoMoment;
        const int64_t units = static_cast<int64_t>(ticks - start);
        return static_cast<int>((units - (units < 0 ? 600'000'000LL - 1 : 0)) / 600'000'000LL);
    }

    void unticks() {
        SendMessageW(alarmCheckbox, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(IDC_ALARMCHECKBOX, BN_CLICKED),
                     reinterpret_cast<LPARAM>(alarmCheckbox));
        pump();
    }
    void cancelsCustom() {
        runScripted([] { chooseInterval(customIndex); }, {[] { PostMessageW(active(), WM_COMMAND, IDCANCEL, 0); }});
        pump();
    }
    // The service starts the program for its alarm: the start is used up.
    void alarmComes(int atMinutes) {
        setClock(at(2000, 3, 5, 14, 2 + atMinutes, 1));
        CeRunAppAtTime(exePath, nullptr);
        PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
        pump();
    }
    void choosesTenMinutes() {
        chooseInterval(5);
        pump();
    }
    // The alarm comes and is acknowledged: told once, then acknowledged, and not started again.
    void alarmComesAndIsAcknowledged() {
        alarmComes(5);
        EXPECT_EQ(acknowledgeMode, 1);
        EXPECT_EQ(header.currentPosition, 1);
        EXPECT_EQ(scheduledTicks(), 0u) << "the alarm is not started again";
        tapCentre(InkCanvas);
    }
    void acknowledgesWithTaps(int taps) {
        enterAcknowledgeMode();
        EXPECT_EQ(acknowledgeMode, 1);
        for (int i = 0; i < taps; ++i) tapCentre(InkCanvas);
    }
    void choosesChime() {
        runScripted([] { tapClient(buttonStripRect.right - 50, 7); },
                    {[] {
                        SetWindowTextW(childOfClass(active(), u"EDIT", 1), u"chime.wav");
                        tapCentre(childWithText(active(), u"OK"));
                    }});
        pump();
    }
    void recordsVoice() {
        tapClient(buttonStripRect.right - 62, 7);
        ASSERT_NE(voiceRecorderWindow, nullptr);
        HWND rec = voiceRecorderWindow;
        tapCentre(childWithText(rec, u"Rec"));
        tapCentre(childWithText(rec, u"Stop"));
        tapCentre(childWithText(rec, u"OK"));
        pump();
    }
};

const AlarmWrite kAlarmWrites[] = {
    {"UntickingTheBox", {{0, {PAGE_ALARM_ARMED, 60}}}, [](FailedAlarmWrites& t) { t.unticks(); },
     false, kNoMoment, nullptr, true, {{0, 60}, {0, kNoMoment}}, {}},
    {"ChoosingAnInterval", {}, [](FailedAlarmWrites& t) { t.choosesTenMinutes(); },
     true, 10, nullptr, true, {{PAGE_ALARM_ARMED, 10}, {0, kNoMoment}}, {}},
    {"CancellingCustomOnAnArmedPage", {{0, {PAGE_ALARM_ARMED, 60}}}, [](FailedAlarmWrites& t) { t.cancelsCustom(); },
     false, kNoMoment, nullptr, true, {{0, 60}, {0, kNoMoment}}, {}},
    {"AnAlarmComingAndAcknowledged", {{1, {PAGE_ALARM_ARMED, 5}}},
     [](FailedAlarmWrites& t) { t.alarmComesAndIsAcknowledged(); },
     false, kNoMoment, nullptr, false, {{0, kNoMoment}, {0, kNoMoment}}, {}},
    {"AcknowledgingTwoOverdueAlarms", {{0, {0, -2}}, {1, {0, -1}}},
     [](FailedAlarmWrites& t) { t.acknowledgesWithTaps(3); },
     false, kNoMoment, nullptr, false, {{0, kNoMoment}, {0, kNoMoment}}, {}},
    {"ChoosingTheAlarmSound", {}, [](FailedAlarmWrites& t) { t.choosesChime(); },
     false, kNoMoment, u"\\Program Files\\Zorpa\\chime.wav", true, {{0, kNoMoment}, {0, kNoMoment}}},
    {"TakingAVoiceRecording", {}, [](FailedAlarmWrites& t) { t.recordsVoice(); },
     false, kNoMoment, u"\\My Documents\\ZorpaPage0.wav", true, {{0, kNoMoment}, {0, kNoMoment}},
     4096 /* the recording itself */},
};

TEST_P(FailedAlarmWrites, AreToldOnceAndKeepWhatTheUserSees) {
    const AlarmWrite& w = std::get<0>(GetParam());
    const Refusal refusal = std::get<1>(GetParam());
    start = ticksOf(startTime());
    makePages(2);
    for (const auto& [position, alarm] : w.before) putAlarm(position, minutes(alarm.minutes), alarm.flags);
    rescheduleSystemAlarm();
    loadCurrentPage();   // the box shows page 0's alarm
    ASSERT_TRUE(takeBoxes().empty());

    std::string before;
    if (refusal == Refusal::ReadOnlyFile) {
        makeFileReadOnly();
        before = fileBytes();
    } else {
        fillDevice(w.roomLeft);
    }
    ASSERT_EQ(header.currentPosition, 0);
    ASSERT_FALSE(pageDirty);

    w.act(*this);
    pump();

    if (refusal == Refusal::ReadOnlyFile) {
        EXPECT_EQ(takeBoxes(), std::vector<std::u16string>{kNotSaved}) << "told once";
        EXPECT_EQ(fileBytes(), before);
        EXPECT_EQ(static_cast<bool>(pageDirty), w.changeKept);
    } else {
        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_FALSE(pageDirty);
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            const PageRecord r = record(p);
            EXPECT_EQ(r.flags, w.onFile[p].flags);
            EXPECT_EQ(minutesOf(toTicks(r.alarmTime)), w.onFile[p].minutes);
        }
        if (w.sound) {
            EXPECT_EQ(std::u16string(record(0).soundPath), w.sound);
        }
    }
    EXPECT_TRUE(IsWindow(MainWindow));
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_EQ(boxTicked(), w.ticked);
    EXPECT_EQ(minutesOf(scheduledTicks()), w.scheduledMinutes);
    if (w.sound) {
        EXPECT_EQ(std::u16string(currentPage.soundPath), w.sound);
    }

    // Later input meets no alarm again and no further box.
    enterAcknowledgeMode();
    tapCentre(InkCanvas);
    EXPECT_EQ(acknowledgeMode, 0);
    EXPECT_TRUE(takeBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, FailedAlarmWrites,
                         ::testing::Combine(::testing::ValuesIn(kAlarmWrites),
                                            ::testing::Values(Refusal::FullStorage, Refusal::ReadOnlyFile)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Refusal::FullStorage ? "_FullStorage" : "_ReadOnlyFile");
                         });

}  // namespace
}  // namespace zorpa_test
