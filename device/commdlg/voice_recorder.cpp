// The voice recorder: a small floating window that records into a .wav file and reports to its parent.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commdlg/commdlg.h"
#include "commdlg/device_paths.h"
#include "commdlg/wav.h"
#include "controls/commctrl_util.h"
#include "dialogs/builder.h"
#include "dialogs/dialog_state.h"
#include "gdi/window_dc.h"
#include "system/process.h"

namespace ce::dialogs {
namespace {

constexpr const char16_t* kRecorderClass = u"VoiceRecorder";
constexpr int kWidth = 180;
constexpr int kHeight = 50;
constexpr int kIdRecord = 101, kIdStop = 102, kIdPlay = 103, kIdTime = 104, kIdStatus = 105;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 100;
constexpr int kMicRate = 22050;
// The smallest settings record a program may pass: the 32-bit layout of CM_VOICE_RECORDER.
constexpr UINT kMinSettingsSize = 28;

// The path belongs to the host, not to the device, so the file is read with std::ifstream rather
// than the device's file API. A file that cannot be opened gives nullopt.
std::optional<host::AudioClip> readHostWav(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeWav(bytes.data(), bytes.size());
}

// Cuts to whole tenths without rounding: 83456 ms is 834 tenths, so 1 minute, 23 seconds and 4
// tenths, shown as "1:23.4". Minutes are not padded and may have more than two digits.
std::u16string formatTime(uint32_t ms) {
    uint32_t tenths = ms / 100;
    std::u16string s;
    uint32_t minutes = tenths / 600, seconds = (tenths / 10) % 60;
    for (char c : std::to_string(minutes)) s.push_back(static_cast<char16_t>(c));
    s.push_back(u':');
    s.push_back(static_cast<char16_t>(u'0' + seconds / 10));
    s.push_back(static_cast<char16_t>(u'0' + seconds % 10));
    s.push_back(u'.');
    s.push_back(static_cast<char16_t>(u'0' + tenths % 10));
    return s;
}

// The state behind one recorder window, with mode_ telling what the timer and Stop refer to. A
// take goes from the microphone or an input file into take_, is written to temp_ when recording
// stops, and reaches file_ only through finish and save. tempWritten_ says whether temp_ holds a
// whole take that this object still has to move or delete.
class Recorder {
public:
    Recorder(HWND hwnd, const CM_VOICE_RECORDER& settings)
        : hwnd_(hwnd), parent_(settings.hwndParent), id_(settings.id), style_(settings.dwStyle),
          file_(settings.lpszRecordFileName) {
        std::u16string folder = folderOf(file_);
        // Both side names sit in the target's folder: "\My Documents\memo.wav" gives "\My
        // Documents\~rec-memo.wav" and "\My Documents\~old-memo.wav". A bare name puts them in
        // "\My Documents".
        temp_ = joinPath(folder.empty() ? u"\\My Documents" : folder, u"~rec-" + nameOf(file_));
        aside_ = joinPath(folder.empty() ? u"\\My Documents" : folder, u"~old-" + nameOf(file_));
    }

    // Undoes what is still pending when the window goes: a running recording or sound, the
    // temporary file and a disabled owner. After a successful save tempWritten_ is false, so no
    // file is deleted here.
    ~Recorder() {
        KillTimer(hwnd_, kTickTimer);
        if (mode_ == Mode::Recording && fromHost_ && ce::Process::active()) ce::Process::get().host().stopRecording();
        if (mode_ == Mode::Playing) sndPlaySoundW(nullptr, 0);
        if (tempWritten_) DeleteFileW(temp_.c_str());
        if (disabledOwner_ && IsWindow(disabledOwner_)) EnableWindow(disabledOwner_, TRUE);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void createControls() {
        HFONT font = ce::gdi::defaultFont();
        auto make = [&](const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, int id) {
            HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
            if (c) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        };
        make(u"STATIC", u"0:00.0", SS_LEFT, 4, 3, 48, 15, kIdTime);
        make(u"STATIC", u"Ready", SS_LEFT, 56, 3, 116, 15, kIdStatus);
        struct Button {
            int id;
            const char16_t* text;
            int width;
            bool shown;
        };
        bool playOnly = (style_ & (VRS_NO_RECORD | VRS_PLAY_MODE)) != 0;
        bool noOkCancel = (style_ & VRS_NO_OKCANCEL) != 0;
        const Button buttons[] = {
            {kIdRecord, u"Rec", 30, !playOnly},
            {kIdStop, u"Stop", 32, true},
            {kIdPlay, u"Play", 30, true},
            {IDOK, u"OK", 28, !noOkCancel && !(style_ & VRS_NO_OK)},
            {IDCANCEL, u"Cancel", 42, !noOkCancel},
        };
        // The shown buttons close up from the left. With all five, Rec starts at 3, Stop at 35,
        // Play at 69, OK at 101 and Cancel at 131, ending at 173 of the 180 pixels.
        int x = 3;
        for (const Button& b : buttons) {
            if (!b.shown) continue;
            make(u"BUTTON", b.text, BS_PUSHBUTTON | WS_TABSTOP, x, 22, b.width, 22, b.id);
            x += b.width + 2;
        }
    }

    // Disables the parent's top-level window, and remembers it only if it was enabled before. An
    // owner that something else had disabled is therefore not enabled again when the recorder
    // closes.
    void makeModal() {
        HWND owner = topLevelOf(parent_);
        if ((style_ & VRS_MODAL) && owner && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            disabledOwner_ = owner;
        }
    }

    // OK, Cancel and WM_CLOSE may destroy the window (and this object): nothing is touched after them.
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam) {
        switch (msg) {
            case WM_COMMAND:
                if (HIWORD(wParam) != BN_CLICKED) return 0;
                switch (LOWORD(wParam)) {
                    case kIdRecord: record(); return 0;
                    case kIdStop: stop(); return 0;
                    case kIdPlay: play(); return 0;
                    case IDOK: finish(true); return 0;
                    case IDCANCEL: finish(false); return 0;
                    default: return 0;
                }
            case WM_CLOSE:
                finish(false);
                return 0;
            case WM_TIMER:
                if (wParam == kTickTimer) tick();
                return 0;
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN: {
                HDC dc = reinterpret_cast<HDC>(wParam);
                // The text background has the same grey as the returned brush, so labels show no
                // box. The brush is a stock object and needs no deleting.
                SetBkColor(dc, RGB(0xC0, 0xC0, 0xC0));
                SetTextColor(dc, RGB(0, 0, 0));
                return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
            }
            case WM_LBUTTONDOWN:
                if (!(style_ & VRS_NO_MOVE)) {
                    dragging_ = true;
                    dragFrom_ = controls::pointFrom(lParam);
                    SetCapture(hwnd_);
                }
                return 0;
            case WM_MOUSEMOVE:
                if (dragging_) {
                    // Moves the window by how far the pointer is from the point first grabbed:
                    // grabbed at x = 10 and now at 14, it goes 4 to the right. The client
                    // coordinates move with the window, so dragFrom_ stays valid for the whole
                    // drag.
                    const POINT p = controls::pointFrom(lParam);
                    RECT r{};
                    GetWindowRect(hwnd_, &r);
                    SetWindowPos(hwnd_, nullptr, r.left + p.x - dragFrom_.x, r.top + p.y - dragFrom_.y, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                return 0;
            case WM_LBUTTONUP:
            case WM_CAPTURECHANGED:
                if (dragging_) {
                    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back
                    // into this case.
                    dragging_ = false;
                    if (msg == WM_LBUTTONUP) ReleaseCapture();
                }
                return 0;
            default:
                return DefWindowProcW(hwnd_, msg, wParam, lParam);
        }
    }

private:
    enum class Mode { Idle, Recording, Playing };

    // SendMessageW returns after the parent has handled the notification, so the header can live
    // on the stack. It also means that the parent's code runs in the middle of the calling method.
    void notify(UINT code) {
        if (style_ & VRS_NO_NOTIFY) return;
        if (!IsWindow(parent_)) return;
        NMHDR n{};
        n.hwndFrom = hwnd_;
        n.idFrom = static_cast<UINT_PTR>(id_);
        n.code = code;
        SendMessageW(parent_, WM_NOTIFY, static_cast<WPARAM>(id_), reinterpret_cast<LPARAM>(&n));
    }

    void setStatus(const char16_t* text) { SetDlgItemTextW(hwnd_, kIdStatus, text); }
    void showTime(uint32_t ms) { SetDlgItemTextW(hwnd_, kIdTime, formatTime(ms).c_str()); }

    void record() {
        if (mode_ == Mode::Recording) return;
        if (mode_ == Mode::Playing) stop();
        // Tests and scripted runs feed a .wav file instead of a microphone.
        const char* input = std::getenv("CEDEVICE_VOICE_INPUT");
        if (input && *input) {
            // The whole clip is loaded at the start; the time until Stop does not change how much
            // of it becomes the take.
            fileInput_ = readHostWav(input);
            if (!fileInput_) {
                setStatus(u"Input unreadable");
                notify(VRN_ERROR);
                return;
            }
            fromHost_ = false;
        } else {
            if (!ce::Process::active() || !ce::Process::get().host().startRecording(kMicRate, 1)) {
                setStatus(u"No microphone");
                notify(VRN_ERROR);
                return;
            }
            fromHost_ = true;
        }
        mode_ = Mode::Recording;
        started_ = GetTickCount();
        SetTimer(hwnd_, kTickTimer, kTickMs, nullptr);
        showTime(0);
        setStatus(u"Recording...");
        notify(VRN_RECORD_START);
    }

    void stop() {
        if (mode_ == Mode::Recording) {
            host::AudioClip take;
            if (fromHost_) {
                take.rate = kMicRate;
                take.channels = 1;
                if (ce::Process::active()) take.samples = ce::Process::get().host().stopRecording();
            } else if (fileInput_) {
                take = *fileInput_;
            }
            mode_ = Mode::Idle;
            KillTimer(hwnd_, kTickTimer);
            take_ = std::move(take);
            haveTake_ = true;
            // Kept beside the target so Play can use it; the target is written only on OK.
            createFolders(folderOf(temp_));
            tempWritten_ = writeDeviceFile(temp_, encodeWav(take_));
            // A frame is one sample for each channel: 44100 samples in stereo at 22050 Hz are
            // 22050 frames, or 1000 ms. The product is taken in 64 bits, and the max calls avoid a
            // division by zero when a clip reports no channels or no rate.
            uint64_t frames = take_.samples.size() / static_cast<size_t>(std::max(1, take_.channels));
            showTime(static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(std::max(1, take_.rate))));
            setStatus(u"Stopped");
            notify(VRN_RECORD_STOP);
        } else if (mode_ == Mode::Playing) {
            sndPlaySoundW(nullptr, 0);
            mode_ = Mode::Idle;
            KillTimer(hwnd_, kTickTimer);
            setStatus(u"Stopped");
            notify(VRN_PLAY_STOP);
        }
    }

    // Plays the latest take from its temporary file, or else the recording already stored under
    // the target name. Recording is stopped first so that its take can be heard.
    void play() {
        if (mode_ == Mode::Recording) stop();
        std::u16string path;
        if (haveTake_ && tempWritten_) path = temp_;
        else if (fileExists(file_)) path = file_;
        if (path.empty()) {
            setStatus(u"Nothing recorded");
            return;
        }
        // SND_ASYNC returns at once, and tick notices the end; SND_NODEFAULT keeps a default sound
        // from playing when the file cannot be found.
        if (!sndPlaySoundW(path.c_str(), SND_ASYNC | SND_NODEFAULT)) {
            setStatus(u"Cannot play");
            notify(VRN_ERROR);
            return;
        }
        mode_ = Mode::Playing;
        started_ = GetTickCount();
        SetTimer(hwnd_, kTickTimer, kTickMs, nullptr);
        setStatus(u"Playing...");
        notify(VRN_PLAY_START);
    }

    void tick() {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        uint32_t elapsed = GetTickCount() - started_;
        showTime(elapsed);
        // The host is not asked during the first 100 ms, so a sound that has yet to start is not
        // taken for finished.
        if (mode_ == Mode::Playing && elapsed >= kTickMs && ce::Process::active() &&
            !ce::Process::get().host().playing()) {
            mode_ = Mode::Idle;
            KillTimer(hwnd_, kTickTimer);
            setStatus(u"Stopped");
            notify(VRN_PLAY_STOP);
        }
    }

    // The take is written whole beside the file and only then put in its place: a full storage or an
    // error leaves an earlier recording as it was.
    bool save() {
        if (!createFolders(folderOf(file_))) return false;
        // If the write at Stop failed, for instance on a full storage, this tries once more from
        // take_, which is still in memory.
        if (!tempWritten_) tempWritten_ = writeDeviceFile(temp_, encodeWav(take_));
        if (!tempWritten_ || !replaceDeviceFile(temp_, file_, aside_)) return false;
        tempWritten_ = false;
        return true;
    }

    // OK saves the take first: the recording is on disk when VRN_OK arrives.
    void finish(bool ok) {
        // Cancel stops as well; its temporary file goes with the destructor.
        stop();
        // A failed save keeps the window open with the take in memory, so OK can be pressed again.
        // Without a new take OK leaves the target alone.
        if (ok && haveTake_ && !save()) {
            setStatus(u"Cannot save");
            notify(VRN_ERROR);
            return;
        }
        // Copied because the object may be gone after notify, and hwnd_ with it.
        HWND self = hwnd_;
        ShowWindow(self, SW_HIDE);
        // The owner is enabled before the recorder is destroyed; otherwise the system could
        // activate some other window instead. Clearing disabledOwner_ keeps the destructor from
        // enabling it a second time.
        if (disabledOwner_ && IsWindow(disabledOwner_)) EnableWindow(disabledOwner_, TRUE);
        disabledOwner_ = nullptr;
        notify(ok ? VRN_OK : VRN_CANCEL);
        // The parent may have destroyed the recorder while handling the notification.
        if (IsWindow(self)) DestroyWindow(self);
    }

    HWND hwnd_;
    HWND parent_;
    int id_;
    DWORD style_;
    std::u16string file_;
    std::u16string temp_;
    std::u16string aside_;
    Mode mode_ = Mode::Idle;
    bool fromHost_ = false;
    std::optional<host::AudioClip> fileInput_;
    host::AudioClip take_;
    bool haveTake_ = false;
    bool tempWritten_ = false;
    uint32_t started_ = 0;
    bool dragging_ = false;
    POINT dragFrom_{0, 0};
    HWND disabledOwner_ = nullptr;
};

// The settings come as the creation parameter; a window made without them is refused.
std::unique_ptr<Recorder> makeRecorder(HWND hwnd, const CREATESTRUCTW* cs) {
    const auto* settings = cs ? static_cast<const CM_VOICE_RECORDER*>(cs->lpCreateParams) : nullptr;
    return settings ? std::make_unique<Recorder>(hwnd, *settings) : nullptr;
}

constexpr WNDPROC recorderProc = controls::stateWindowProc<Recorder, makeRecorder>;

// Centred over the parent's window when the position is -1, else at the parent's client coordinates.
POINT recorderPosition(const CM_VOICE_RECORDER& s) {
    RECT work = workArea();
    POINT p{s.xPos, s.yPos};
    if (s.xPos == -1 || s.yPos == -1) {
        RECT pr{};
        GetWindowRect(topLevelOf(s.hwndParent), &pr);
        if (pr.right - pr.left <= 0) pr = work;
        if (s.xPos == -1) p.x = (pr.left + pr.right - kWidth) / 2;
        if (s.yPos == -1) p.y = (pr.top + pr.bottom - kHeight) / 2;
    } else {
        ClientToScreen(s.hwndParent, &p);
    }
    // Keeps the window in the work area: a width of 240 lets x go up to 60. The lower bound is
    // applied last, so a work area that is too small still shows the top left corner.
    p.x = std::max<LONG>(work.left, std::min<LONG>(p.x, work.right - kWidth));
    p.y = std::max<LONG>(work.top, std::min<LONG>(p.y, work.bottom - kHeight));
    return p;
}

}  // namespace

void registerVoiceRecorderClass() {
    controls::registerControlClass(kRecorderClass, recorderProc, CS_GLOBALCLASS, IDC_ARROW,
                                   static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

}  // namespace ce::dialogs

HWND VoiceRecorder_Create(LPCM_VOICE_RECORDER settings) {
    using namespace ce::dialogs;
    // cb is tested before the other fields are read, since a shorter record may not have them.
    if (!settings || settings->cb < kMinSettingsSize || !settings->lpszRecordFileName ||
        !settings->lpszRecordFileName[0] || !settings->hwndParent || !IsWindow(settings->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WNDCLASSW existing{};
    if (!GetClassInfoW(nullptr, kRecorderClass, &existing)) registerVoiceRecorderClass();
    POINT pos = recorderPosition(*settings);
    HWND owner = topLevelOf(settings->hwndParent);
    HWND hwnd = CreateWindowExW(0, kRecorderClass, u"Voice Recorder", WS_POPUP | WS_BORDER, pos.x, pos.y, kWidth,
                                kHeight, owner, nullptr, nullptr, settings);
    if (!hwnd) return nullptr;
    Recorder* r = ce::controls::stateOf<Recorder>(hwnd);
    r->createControls();
    r->makeModal();
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
}
