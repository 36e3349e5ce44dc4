// The voice recorder control driven by taps: what it writes, what it tells its parent, and when.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "device_session.h"

namespace {

// The parent window records the recorder's notifications and, on VRN_OK, what is on disk at that moment.
struct Parent {
    HWND hwnd = nullptr;
    std::vector<UINT> codes;
    HWND from = nullptr;
    UINT_PTR idFrom = 0;
    std::filesystem::path watched;
    bool fileThereAtOk = false;
    bool done = false;

    // Messages that arrive during CreateWindowExW find no user data yet, so self is null and they
    // fall through to DefWindowProcW. Recording starts once SetUp has stored the pointer.
    static LRESULT proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Parent*>(GetWindowLongPtrW(h, GWL_USERDATA));
        if (self && msg == WM_NOTIFY) {
            auto* n = reinterpret_cast<NMHDR*>(lParam);
            self->codes.push_back(n->code);
            self->from = n->hwndFrom;
            self->idFrom = n->idFrom;
            // The check has to happen inside the notification. Looking after the pump loop ends
            // could not tell a file written before VRN_OK from one written just after it.
            if (n->code == VRN_OK) self->fileThereAtOk = std::filesystem::exists(self->watched);
            if (n->code == VRN_OK || n->code == VRN_CANCEL) self->done = true;
            return 0;
        }
        if (self && msg == WM_TIMER) {
            self->done = true;   // watchdog
            return 0;
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    }
};

class VoiceRecorder : public DeviceSession {
protected:
    void SetUp() override {
        DeviceSession::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Parent::proc;
        wc.lpszClassName = u"RecorderParent";
        RegisterClassW(&wc);
        parent.hwnd = CreateWindowExW(0, u"RecorderParent", u"", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr,
                                      nullptr, nullptr);
        // The window holds a raw pointer to the fixture's member, so the fixture must stay alive
        // while this window can still receive messages.
        SetWindowLongPtrW(parent.hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&parent));
        // This is the host path of the file that fileName names as a device path. The two must be
        // changed together.
        parent.watched = fsDir() / "My Documents" / "ZorpaPage0.wav";
        input = root() / "voice.wav";
        writeInput();
        setenv("CEDEVICE_VOICE_INPUT", input.c_str(), 1);
    }
    void TearDown() override {
        // The variable belongs to the whole process, so it is cleared here to keep it from
        // reaching later tests.
        unsetenv("CEDEVICE_VOICE_INPUT");
        DeviceSession::TearDown();
    }

    // 8-bit mono at 8000 Hz with an extra chunk before the samples, written byte by byte.
    void writeInput() {
        std::vector<uint8_t> b;
        auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto u16 = [&](uint16_t v) {
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(static_cast<uint8_t>(v >> 8));
        };
        tag("RIFF");
        // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk, 14
        // for LIST with its pad byte, 8 for the data header, then the samples. With seven samples
        // that is 57, in a file of 65 bytes.
        u32(4 + 24 + 14 + 8 + static_cast<uint32_t>(samples.size()));
        tag("WAVE");
        tag("fmt ");
        u32(16);
        u16(1);
        u16(1);
        u32(8000);
        u32(8000);
        u16(1);
        u16(8);
        tag("LIST");
        u32(5);   // odd: padded to 6
        // The final zero is the pad byte, which the chunk size of 5 does not count. A reader that
        // skips only 5 bytes lands on it and misses the "data" tag.
        b.insert(b.end(), {'I', 'N', 'F', 'O', '!', 0});
        tag("data");
        u32(static_cast<uint32_t>(samples.size()));
        b.insert(b.end(), samples.begin(), samples.end());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a recorder can open it.
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                     static_cast<std::streamsize>(b.size()));
    }

    CM_VOICE_RECORDER settings() {
        CM_VOICE_RECORDER s{};
        // 28 is the accepted size; RefusesInvalidSettings passes 27 as one byte too small.
        s.cb = 28;
        s.dwStyle = VRS_NO_MOVE;
        // With -1 for both coordinates the recorder is expected centred over its parent, as the
        // last test checks.
        s.xPos = -1;
        s.yPos = -1;
        s.hwndParent = parent.hwnd;
        s.id = 0;
        s.lpszRecordFileName = fileName;
        return s;
    }

    // Looks at direct children only and needs an exact match of the whole caption. Returns nullptr
    // if no child matches.
    static HWND buttonWithText(HWND w, const std::u16string& text) {
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char16_t buf[32] = {};
            GetWindowTextW(c, buf, 32);
            if (text == buf) return c;
        }
        return nullptr;
    }

    // Runs until Parent::proc sets done, either on VRN_OK or VRN_CANCEL or when the 3000 ms timer
    // fires. After a timeout the final code is absent from parent.codes, so the callers'
    // comparison fails instead of the test hanging.
    void pumpUntilDone() {
        SetTimer(parent.hwnd, 1, 3000, nullptr);
        MSG m{};
        while (!parent.done && GetMessageW(&m, nullptr, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        KillTimer(parent.hwnd, 1);
    }
    // Lets queued input and painting happen.
    static void pumpPending() {
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }

    Parent parent;
    std::filesystem::path input;
    // Covers silence (128), both extremes (255 and 0), values between them and the smallest step
    // above silence (129).
    const std::vector<uint8_t> samples = {128, 255, 0, 64, 192, 128, 129};
    char16_t fileName[64] = u"\\My Documents\\ZorpaPage0.wav";
};

TEST_F(VoiceRecorder, RecordStopOkWritesAValidWavBeforeNotifying) {
    std::filesystem::remove_all(fsDir() / "My Documents");   // the recorder creates it
    CM_VOICE_RECORDER s = settings();
    HWND rec = VoiceRecorder_Create(&s);
    ASSERT_NE(rec, nullptr);
    RECT r{};
    GetWindowRect(rec, &r);
    EXPECT_EQ(r.right - r.left, 180);
    EXPECT_EQ(r.bottom - r.top, 50);
    // The three buttons are looked up before any message is pumped, so they must all exist with
    // these captions as soon as the recorder is created.
    queueTapCentre(buttonWithText(rec, u"Rec"));
    queueTapCentre(buttonWithText(rec, u"Stop"));
    queueTapCentre(buttonWithText(rec, u"OK"));
    pumpUntilDone();

    // Comparing the whole list also catches repeated, extra or reordered notifications.
    EXPECT_EQ(parent.codes, (std::vector<UINT>{VRN_RECORD_START, VRN_RECORD_STOP, VRN_OK}));
    EXPECT_EQ(parent.from, rec);
    EXPECT_EQ(parent.idFrom, 0u);
    EXPECT_TRUE(parent.fileThereAtOk);
    EXPECT_FALSE(IsWindow(rec));

    std::ifstream in(parent.watched, std::ios::binary);
    std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This must be an ASSERT because the reads below index into out without bounds checks. Seven
    // samples give 44 + 14 = 58 bytes.
    ASSERT_EQ(out.size(), 44 + samples.size() * 2);
    auto u32 = [&](size_t at) { return out[at] | (out[at + 1] << 8) | (out[at + 2] << 16) | (out[at + 3] << 24); };
    auto u16 = [&](size_t at) { return out[at] | (out[at + 1] << 8); };
    EXPECT_EQ(std::memcmp(out.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32(4), static_cast<int>(out.size() - 8));
    EXPECT_EQ(std::memcmp(out.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32(16), 16);
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 1);       // mono
    EXPECT_EQ(u32(24), 8000);    // the input's rate
    EXPECT_EQ(u32(28), 16000);   // bytes per second
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::memcmp(out.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32(40), static_cast<int>(samples.size() * 2));
    // Unsigned 8-bit input is centred on 128 and becomes signed 16-bit: 255 gives 127 * 256 =
    // 32512, and 0 gives -32768. The int16_t cast restores the sign, since u16 returns 0x8000 as
    // 32768.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<int16_t>(u16(44 + 2 * i)), (samples[i] - 128) * 256) << i;
    // Nothing else is left beside the recording.
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(fsDir() / "My Documents")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(VoiceRecorder, CancelKeepsTheOldRecordingAndSaysCancel) {
    std::ofstream(parent.watched, std::ios::binary) << "old";
    CM_VOICE_RECORDER s = settings();
    // A nonzero id shows that idFrom comes from the settings, because Parent's own default is 0.
    s.id = 7;
    HWND rec = VoiceRecorder_Create(&s);
    ASSERT_NE(rec, nullptr);
    queueTapCentre(buttonWithText(rec, u"Rec"));
    queueTapCentre(buttonWithText(rec, u"Stop"));
    queueTapCentre(buttonWithText(rec, u"Cancel"));
    pumpUntilDone();
    EXPECT_EQ(parent.codes, (std::vector<UINT>{VRN_RECORD_START, VRN_RECORD_STOP, VRN_CANCEL}));
    EXPECT_EQ(parent.codes.back(), static_cast<UINT>(-865));
    EXPECT_EQ(parent.idFrom, 7u);
    EXPECT_FALSE(IsWindow(rec));
    std::ifstream in(parent.watched, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "old");
}

// No Stop tap is queued, yet VRN_RECORD_STOP must still come before VRN_OK, and the file must hold
// all the input samples.
TEST_F(VoiceRecorder, OkWhileStillRecordingStopsAndSaves) {
    CM_VOICE_RECORDER s = settings();
    HWND rec = VoiceRecorder_Create(&s);
    ASSERT_NE(rec, nullptr);
    queueTapCentre(buttonWithText(rec, u"Rec"));
    queueTapCentre(buttonWithText(rec, u"OK"));
    pumpUntilDone();
    EXPECT_EQ(parent.codes, (std::vector<UINT>{VRN_RECORD_START, VRN_RECORD_STOP, VRN_OK}));
    EXPECT_TRUE(parent.fileThereAtOk);
    EXPECT_EQ(std::filesystem::file_size(parent.watched), 44 + samples.size() * 2);
}

TEST_F(VoiceRecorder, RefusesInvalidSettings) {
    char16_t empty[1] = {0};
    // Each case spoils one field of otherwise valid settings, so a failure points to that field
    // through what.
    struct Case {
        const char* what;
        std::function<void(CM_VOICE_RECORDER&)> damage;
    };
    const Case cases[] = {
        {"record too small", [](CM_VOICE_RECORDER& s) { s.cb = 27; }},
        {"no file name", [](CM_VOICE_RECORDER& s) { s.lpszRecordFileName = nullptr; }},
        {"empty file name", [&](CM_VOICE_RECORDER& s) { s.lpszRecordFileName = empty; }},
        {"no parent", [](CM_VOICE_RECORDER& s) { s.hwndParent = nullptr; }},
        {"parent not a window", [](CM_VOICE_RECORDER& s) { s.hwndParent = reinterpret_cast<HWND>(0x7777); }},
    };
    // Counted after SetUp has created the parent, so any difference at the end is a window left
    // behind by a refused call.
    size_t before = ce::kernel::windowCount();
    EXPECT_EQ(VoiceRecorder_Create(nullptr), nullptr);
    for (const Case& c : cases) {
        CM_VOICE_RECORDER s = settings();
        c.damage(s);
        EXPECT_EQ(VoiceRecorder_Create(&s), nullptr) << c.what;
    }
    EXPECT_EQ(ce::kernel::windowCount(), before);
}

TEST_F(VoiceRecorder, ParentStaysUsableAndTheRecorderSitsOverIt) {
    CM_VOICE_RECORDER s = settings();
    HWND rec = VoiceRecorder_Create(&s);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(IsWindowEnabled(parent.hwnd));
    EXPECT_TRUE(IsWindowVisible(rec));
    RECT r{}, pr{};
    GetWindowRect(rec, &r);
    GetWindowRect(parent.hwnd, &pr);
    // Comparing left + right compares doubled centres and avoids rounding. For a parent spanning 0
    // to 240, a recorder 180 wide belongs at 30 to 210, and both sums are 240. The tolerance of 1
    // is half a pixel.
    EXPECT_LE(std::abs((r.left + r.right) - (pr.left + pr.right)), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) - (pr.top + pr.bottom)), 1);
    pumpPending();
    queueTapCentre(buttonWithText(rec, u"Rec"));
    queueTapCentre(buttonWithText(rec, u"Stop"));
    // The taps and the repainting they cause must be handled before the screen is compared.
    pumpPending();
    expectScreenMatchesGolden(std::filesystem::path(CE_TEST_GOLDEN_DIR) / "recorder_stopped.png");
    // Neither OK nor Cancel was tapped, so the recorder is still open and the test closes it
    // itself.
    DestroyWindow(rec);
}

}  // namespace
