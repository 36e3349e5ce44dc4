// The file-open dialog as the program uses it: what it lists, where it starts, and what it returns.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "device_session.h"

namespace {

// Drives the file-open dialog through taps and keys on a small folder tree and checks what it
// shows and returns. GetOpenFileNameW doesn't return until its dialog closes, so each test first
// hands its steps to owner.runSteps and then makes the call; the steps find the dialog as the
// active window, copy what they need into locals and finally close it. The checks follow once the
// call is back. Settings from wavSettings point at the fixture's one file buffer, where the chosen
// path arrives.
class FileOpen : public DeviceSession {
protected:
    void SetUp() override {
        // Must come first: the owner window and the folders below build on the session it
        // prepares. It also has to leave "My Documents" in place, since opening an ofstream
        // doesn't create folders.
        DeviceSession::SetUp();
        owner.create();
        std::filesystem::path docs = fsDir() / "My Documents";
        // Two names match *.wav, one of them just when case is ignored. memo.wavx shows that the
        // pattern has to match up to the end of the name.
        for (const char* name : {"chime.wav", "bell.WAV", "notes.txt", "memo.wavx"}) std::ofstream(docs / name) << "x";
        std::filesystem::create_directories(docs / "Sounds");
        std::ofstream(docs / "Sounds" / "deep.wav") << "x";
        std::filesystem::create_directories(fsDir() / "Windows");
        std::ofstream(fsDir() / "Windows" / "zorpa.htc") << "x";
    }

    // Settings with one filter and the given name already in the buffer. Each call overwrites the
    // shared buffer, so read an earlier result before calling again. The preset must be shorter
    // than 260 units to leave room for its terminator.
    OPENFILENAMEW wavSettings(const char16_t* preset) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = 76;
        ofn.hwndOwner = owner.hwnd;
        // A list of label and pattern pairs that an empty string ends: the written \0 closes the
        // pattern and the literal's own terminator closes the list.
        ofn.lpstrFilter = u"Wav File\0*.wav\0";
        ofn.nFilterIndex = 1;
        std::u16string p(preset);
        std::copy(p.begin(), p.end(), file);
        file[p.size()] = 0;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 260;
        ofn.lpstrTitle = u"Open Wav file";
        return ofn;
    }

    static HWND dialog() { return GetActiveWindow(); }
    static std::u16string textOf(HWND h) {
        char16_t buf[300] = {};
        GetWindowTextW(h, buf, 300);
        return buf;
    }
    static HWND childOfClass(HWND dlg, const std::u16string& cls, int nth = 0) {
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char16_t name[64] = {};
            GetClassNameW(c, name, 64);
            // The count drops just for children of the right class, because && stops before nth--
            // for the others. Thus nth = 1 with EDIT passes over the folder field and returns the
            // name field.
            if (cls == name && nth-- == 0) return c;
        }
        return nullptr;
    }
    static HWND childWithText(HWND dlg, const std::u16string& text) {
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (textOf(c) == text) return c;
        return nullptr;
    }
    static std::vector<std::u16string> listItems(HWND list) {
        std::vector<std::u16string> out;
        LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char16_t buf[300] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            out.push_back(buf);
        }
        return out;
    }
    static void tapItem(HWND list, int index, bool twice = false) {
        RECT r{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        // The list gives the item's rectangle in its own client coordinates, but taps go to screen
        // positions. Both corners are converted, hence the 2.
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
        queueTap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        if (twice) queueTap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static std::u16string folderShown(HWND dlg) { return textOf(childOfClass(dlg, u"EDIT", 0)); }

    OwnerWindow owner;
    char16_t file[260] = {};
};

TEST_F(FileOpen, ListsFoldersThenMatchingFilesAndReturnsTheChosenPath) {
    std::vector<std::u16string> items;
    std::u16string title, nameEdit, filterShown, folder;
    // Starts at -2 because -1 is what the list answers when nothing is selected; a step that
    // didn't run can thus be told from an empty selection.
    LRESULT selected = -2;
    owner.runSteps({[&] {
                        HWND dlg = dialog();
                        HWND list = childOfClass(dlg, u"LISTBOX");
                        title = textOf(dlg);
                        items = listItems(list);
                        selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
                        nameEdit = textOf(childOfClass(dlg, u"EDIT", 1));
                        filterShown = childWithText(dlg, u"Wav File") ? u"Wav File" : u"";
                        folder = folderShown(dlg);
                        tapItem(list, 2);   // chime.wav
                    },
                    [&] { queueTapCentre(childWithText(dialog(), u"OK")); }});
    OPENFILENAMEW ofn = wavSettings(u"bell.wav");
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(title, u"Open Wav file");
    // Folders come first, in brackets, and files keep the case they have on disk. That puts
    // chime.wav at index 2, the item tapped above.
    EXPECT_EQ(items, (std::vector<std::u16string>{u"[Sounds]", u"bell.WAV", u"chime.wav"}));
    EXPECT_EQ(selected, 1);   // the preset name, found in the list
    EXPECT_EQ(nameEdit, u"bell.wav");
    EXPECT_EQ(filterShown, u"Wav File");
    EXPECT_EQ(folder, u"\\My Documents");
    EXPECT_EQ(std::u16string(file), u"\\My Documents\\chime.wav");
    // "\My Documents\" is 1 + 12 + 1 = 14 units, so the name starts at 14, and "chime." adds six
    // to put the extension at 20.
    EXPECT_EQ(ofn.nFileOffset, 14);
    EXPECT_EQ(ofn.nFileExtension, 20);
    // The dialog disables its owner while open and must enable it again on closing, or the program
    // would stay dead to input.
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
}

TEST_F(FileOpen, DoubleTapOpensAFolderAndUpComesBack) {
    std::vector<std::u16string> inside, back;
    std::u16string folderInside;
    // Item 0 is the [Sounds] folder here and again after going up, but deep.wav once inside it.
    // The same double tap therefore opens a folder in two steps and picks the file in the last.
    owner.runSteps({[&] { tapItem(childOfClass(dialog(), u"LISTBOX"), 0, true); },
                    [&] {
                        inside = listItems(childOfClass(dialog(), u"LISTBOX"));
                        folderInside = folderShown(dialog());
                        queueTapCentre(childWithText(dialog(), u"Up"));
                    },
                    [&] {
                        back = listItems(childOfClass(dialog(), u"LISTBOX"));
                        tapItem(childOfClass(dialog(), u"LISTBOX"), 0, true);
                    },
                    [&] { tapItem(childOfClass(dialog(), u"LISTBOX"), 0, true); }});
    OPENFILENAMEW ofn = wavSettings(u"");
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(inside, (std::vector<std::u16string>{u"deep.wav"}));
    EXPECT_EQ(folderInside, u"\\My Documents\\Sounds");
    EXPECT_EQ(back, (std::vector<std::u16string>{u"[Sounds]", u"bell.WAV", u"chime.wav"}));
    EXPECT_EQ(std::u16string(file), u"\\My Documents\\Sounds\\deep.wav");
    // The 14 units of "\My Documents\" plus the 7 of "Sounds\".
    EXPECT_EQ(ofn.nFileOffset, 21);
}

TEST_F(FileOpen, StartFolder) {
    struct Case {
        const char* what;
        const char16_t* initialDir;
        const char16_t* preset;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"initial folder first", u"\\Windows", u"\\My Documents\\bell.WAV", u"\\Windows"},
        {"else the folder of a full path", nullptr, u"\\My Documents\\Sounds\\deep.wav", u"\\My Documents\\Sounds"},
        {"else My Documents", nullptr, u"bell.wav", u"\\My Documents"},
        {"a missing initial folder falls back", u"\\Nowhere", u"", u"\\My Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string folder;
        // Each case opens its own dialog, notes the folder and cancels with Escape, which is why
        // the call returns false.
        owner.runSteps({[&] {
            folder = folderShown(dialog());
            queueKey(VK_ESCAPE);
        }});
        OPENFILENAMEW ofn = wavSettings(c.preset);
        ofn.lpstrInitialDir = c.initialDir;
        EXPECT_FALSE(GetOpenFileNameW(&ofn));
        EXPECT_EQ(folder, c.expected);
        EXPECT_EQ(std::u16string(file), c.preset);   // Cancel leaves the buffer alone
    }
}

TEST_F(FileOpen, SeveralFiltersOfferAComboAndFollowTheIndex) {
    std::vector<std::u16string> items;
    LRESULT comboSel = -1;
    owner.runSteps({[&] {
        items = listItems(childOfClass(dialog(), u"LISTBOX"));
        comboSel = SendMessageW(childOfClass(dialog(), u"COMBOBOX"), CB_GETCURSEL, 0, 0);
        queueKey(VK_ESCAPE);
    }});
    OPENFILENAMEW ofn = wavSettings(u"");
    ofn.lpstrFilter = u"Wav File\0*.wav\0Text and help\0*.txt; *.htc\0All\0*.*\0";
    // The filter index counts from 1 and the combo from 0, so 2 shows up as selection 1. The
    // filter's second pattern follows a space after the semicolon. It finds nothing here because
    // zorpa.htc lies in another folder, and [Sounds] stays because filters don't apply to folders.
    ofn.nFilterIndex = 2;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(comboSel, 1);
    EXPECT_EQ(items, (std::vector<std::u16string>{u"[Sounds]", u"notes.txt"}));
}

TEST_F(FileOpen, TypedNameAndTooSmallBuffer) {
    owner.runSteps({[&] {
        SetWindowTextW(childOfClass(dialog(), u"EDIT", 1), u"chime.wav");
        queueKey(VK_RETURN);
    }});
    OPENFILENAMEW ofn = wavSettings(u"");
    ofn.nMaxFile = 10;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // The path is 14 + 9 = 23 units plus the terminator. On failure the needed size goes into the
    // first unit of the buffer, so it isn't text then.
    EXPECT_EQ(file[0], 24);   // units the path needs, terminator included

    owner.runSteps({[&] {
        // A name with a leading backslash is taken as a full path instead of being joined to the
        // folder shown, and it needn't match the filter.
        SetWindowTextW(childOfClass(dialog(), u"EDIT", 1), u"\\Windows\\zorpa.htc");
        queueKey(VK_RETURN);
    }});
    // Restores the full buffer size and clears the size left in the first unit.
    ofn = wavSettings(u"");
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), u"\\Windows\\zorpa.htc");
    EXPECT_EQ(ofn.nFileOffset, 9);
    EXPECT_EQ(ofn.nFileExtension, 15);
}

TEST_F(FileOpen, RefusesUnusableSettings) {
    // No steps are queued in this test: the calls must fail before a dialog opens, as nothing
    // would close it.
    EXPECT_FALSE(GetOpenFileNameW(nullptr));
    OPENFILENAMEW ofn = wavSettings(u"");
    ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    ofn = wavSettings(u"");
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
}

TEST_F(FileOpen, LooksRight) {
    // The focus goes to the list first: a blinking caret in the name would make the picture depend on timing.
    owner.runSteps({[&] { tapItem(childOfClass(dialog(), u"LISTBOX"), 2); }, [] {}, [&] {
                        expectScreenMatchesGolden(std::filesystem::path(CE_TEST_GOLDEN_DIR) / "open_wav.png");
                        queueKey(VK_ESCAPE);
                    }});
    OPENFILENAMEW ofn = wavSettings(u"\\My Documents\\bell.WAV");
    // The result isn't checked, since Escape cancels the dialog; the picture compared in the last
    // step is the test.
    GetOpenFileNameW(&ofn);
}

}  // namespace
