// The alarm sound: choosing the installation's sound file, recording a voice message for a page, and the
// voice recorder's end notifications.
#include <cstring>

#include "reminders/alarm_time.h"
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "store/store.h"

HWND voiceRecorderWindow = nullptr;

static CM_VOICE_RECORDER voiceSettings;
static WCHAR voiceFileName[260];
// The slot of the page the recorder was opened for: an alarm or a page turned while it is open must not
// give the message to another page.
static int voicePageSlot = -1;

void resetSoundState() {
    voiceRecorderWindow = nullptr;
    voiceSettings = CM_VOICE_RECORDER{};
    memset(voiceFileName, 0, sizeof(voiceFileName));
    voicePageSlot = -1;
}

constexpr DWORD kSoundPrefixBytes = 540;   // every field up to the end of soundPath

static int currentSlot() { return slotOfPosition(header.currentPosition); }

// Gives `sound` to the page in `slot`, the page on show or one left while a dialog was open. Refused: the
// user is told, and the page on show stays changed so the next save writes its sound.
static void giveSoundToPage(int slot, const WCHAR* sound) {
    if (slot >= 0 && slot == currentSlot()) {
        lstrcpynW(currentPage.soundPath, sound, 260);
        if (writeRecordPrefix(slot, currentPage, kSoundPrefixBytes)) return;
        pageDirty = 1;
        reportPageNotSaved();
        return;
    }
    if (slot < 0 || positionOfSlot(slot) < 0) return;   // that page was deleted meanwhile
    static PageRecord other;
    if (!readRecord(slot, other)) return;
    lstrcpynW(other.soundPath, sound, 260);
    if (!writeRecordPrefix(slot, other, kSoundPrefixBytes)) reportPageNotSaved();
}

// Splits the page's sound into the name to preset and the folder to open; a path without a backslash is
// taken as a bare file name.
static void presetFromSound(const WCHAR* sound, WCHAR* name, WCHAR* folder) {
    int length = 0;
    while (length < 259 && sound[length]) ++length;
    int cut = length;
    while (cut > 0 && sound[cut - 1] != u'\\') --cut;
    lstrcpynW(name, sound + cut, 260);
    folder[0] = 0;
    if (cut == 1) lstrcpyW(folder, u"\\");
    else if (cut > 1) lstrcpynW(folder, sound, cut);   // up to, not including, the last backslash
}

void chooseSoundAction() {
    WCHAR file[260] = {};
    WCHAR folder[260] = {};
    presetFromSound(currentPage.soundPath, file, folder);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = 76;
    ofn.hwndOwner = MainWindow;
    ofn.lpstrFilter = u"Wav File\0*.wav\0";   // the literal's own terminator makes the closing double NUL
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrTitle = u"Open Wav file";
    // Open where the current sound lives, as a user looking for a neighbouring file expects.
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    const int chosenFor = currentSlot();   // an alarm may show another page while the dialog is open
    if (!GetOpenFileNameW(&ofn)) return;
    file[259] = 0;

    lstrcpynW(header.defaultSoundPath, file, 260);
    lstrcpynW(installDefaultSound, header.defaultSoundPath, 260);

    HKEY key = nullptr;
    DWORD disposition = 0;
    WCHAR noClass[1] = {};
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Apps\\Velmont Zorpa!", 0, noClass, REG_OPTION_NON_VOLATILE, 0,
                    nullptr, &key, &disposition);
    if (RegSetValueExW(key, u"DefAlarmSnd", 0, REG_SZ, reinterpret_cast<const BYTE*>(installDefaultSound),
                       sizeof(installDefaultSound)) != 0)
        MessageBoxW(MainWindow, u"Error saving", u"Alarm", MB_OK);
    if (key) RegCloseKey(key);

    giveSoundToPage(chosenFor, header.defaultSoundPath);   // the header's new default reaches the file with its next write
}

void recordVoiceAction() {
    memset(&voiceSettings, 0, sizeof(voiceSettings));
    voiceSettings.cb = 28;
    voiceSettings.dwStyle = VRS_NO_MOVE;
    voiceSettings.xPos = -1;
    voiceSettings.yPos = -1;
    voiceSettings.hwndParent = MainWindow;
    voiceSettings.id = 0;

    WCHAR digits[12];
    _itow(header.currentPosition, digits, 10);
    lstrcpyW(voiceFileName, u"\\My Documents\\ZorpaPage");
    lstrcatW(voiceFileName, digits);
    lstrcatW(voiceFileName, u".wav");
    voiceSettings.lpszRecordFileName = voiceFileName;
    voicePageSlot = currentSlot();

    voiceRecorderWindow = VoiceRecorder_Create(&voiceSettings);
    if (!voiceRecorderWindow) {
        MessageBoxW(MainWindow, u"NULL", u"", MB_OK);
        return;
    }
    ShowWindow(voiceRecorderWindow, SW_SHOW);
    UpdateWindow(voiceRecorderWindow);
}

static void takeRecording() {
    // No recorder was ever opened: an empty name would leave the store without a default sound.
    if (voiceFileName[0]) {
        lstrcpynW(header.defaultSoundPath, voiceFileName, 260);
        giveSoundToPage(voicePageSlot, header.defaultSoundPath);
    }
    voiceRecorderWindow = nullptr;
}

LRESULT onNotify(LPARAM lParam) {
    const NMHDR* note = reinterpret_cast<const NMHDR*>(lParam);
    if (!note) return 0;
    if (note->code == VRN_OK) takeRecording();
    else if (note->code == VRN_CANCEL) voiceRecorderWindow = nullptr;
    return 0;
}
