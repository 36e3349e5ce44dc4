// GetOpenFileNameW / GetSaveFileNameW: the device's own file dialog, sized for a 240 x 320 screen.
#include <algorithm>
#include <string>
#include <vector>

#include "commdlg/device_paths.h"
#include "commdlg/file_filter.h"
#include "common/utf.h"
#include "dialogs/builder.h"
#include "dialogs/control_ids.h"
#include "dialogs/dialog_state.h"

namespace ce::dialogs {
namespace {

enum : int { kIdFolder = 0x440, kIdUp = 0x4A0, kIdList = 0x460, kIdName = 0x480, kIdType = 0x470,
             kIdNameLabel = 0x442, kIdTypeLabel = 0x443 };
// The end code that reports a path longer than the caller's buffer.
constexpr INT_PTR kBufferTooSmall = 100;
constexpr DWORD kOverwritePrompt = 0x00000002;   // OFN_OVERWRITEPROMPT
// The 32-bit layout's size: programs written for the handheld pass it.
constexpr DWORD kMinStructSize = 76;
// Client size in pixels. The row with OK and Cancel ends at x = 224 and y = 228, which leaves a
// margin of 4 on the right and at the bottom.
constexpr int kClientWidth = 228;
constexpr int kClientHeight = 232;

// One row of the list box; its place in FileDialog::entries is its list box index.
struct Entry {
    std::u16string name;
    bool folder = false;
};

// The state of one open dialog. It lives on the stack of runFileDialog for the length of the modal
// loop, and the window reaches it through the dialog's appData.
struct FileDialog {
    OPENFILENAMEW* ofn = nullptr;
    bool save = false;
    std::vector<FileFilter> filters;
    size_t filterIndex = 0;           // 0-based into filters
    std::u16string folder;
    std::u16string presetName;
    std::vector<Entry> entries;       // list order
    std::u16string chosen;            // full path on success
};

// Null for a window without dialog state or before the data is attached; the procedure then leaves
// the message unhandled.
FileDialog* dataOf(HWND dlg) {
    DialogState* s = stateOf(dlg);
    return s ? static_cast<FileDialog*>(s->appData) : nullptr;
}

bool hasWildcard(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// Lists folders first and then files, each group sorted without regard to case. The filter is
// applied to files alone, so folders stay reachable whatever the filter; a null filter lets every
// file through. A folder that cannot be searched gives an empty list.
std::vector<Entry> listFolder(const std::u16string& folder, const FileFilter* filter) {
    std::vector<Entry> folders, files;
    WIN32_FIND_DATAW fd{};
    std::u16string pattern = joinPath(folder, u"*");
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE && h) {
        do {
            fd.cFileName[MAX_PATH - 1] = 0;
            std::u16string name(fd.cFileName);
            if (name.empty() || name == u"." || name == u"..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back({name, true});
            else if (!filter || matchesFilter(name, *filter)) files.push_back({name, false});
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    auto byName = [](const Entry& a, const Entry& b) { return ce::compareNoCase(a.name, b.name) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

std::u16string dialogText(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return {};
    LRESULT n = SendMessageW(c, WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    // WM_GETTEXT counts the terminator in the buffer size but not in its result: for "x.wav" n is
    // 5, the buffer holds 6 units and the string is cut back to 5.
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    LRESULT got = SendMessageW(c, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, n)));
    return s;
}

const FileFilter* currentFilter(const FileDialog& d) {
    return d.filters.empty() ? nullptr : &d.filters[std::min(d.filterIndex, d.filters.size() - 1)];
}

// Shows `folder` and its entries; `select` is a name to preselect when present.
void showFolder(HWND dlg, FileDialog& d, const std::u16string& folder, const std::u16string& select,
                const FileFilter* override = nullptr) {
    d.folder = folder;
    // An override is used for this listing alone: filterIndex stays as it is, so the next call
    // without one goes back to the chosen type.
    d.entries = listFolder(folder, override ? override : currentFilter(d));
    SetDlgItemTextW(dlg, kIdFolder, folder.c_str());
    EnableWindow(GetDlgItem(dlg, kIdUp), folder != u"\\");
    HWND list = GetDlgItem(dlg, kIdList);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    int selected = -1;
    for (size_t i = 0; i < d.entries.size(); ++i) {
        const Entry& e = d.entries[i];
        // Brackets mark a folder on screen only; d.entries keeps the bare name that paths are
        // built from.
        std::u16string text = e.folder ? u"[" + e.name + u"]" : e.name;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (!select.empty() && !e.folder && ce::equalsNoCase(e.name, select)) selected = static_cast<int>(i);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // An index of -1 clears the selection.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    InvalidateRect(list, nullptr, TRUE);
}

void goUp(HWND dlg, FileDialog& d) {
    if (d.folder == u"\\") return;
    // Taken before showFolder overwrites d.folder. From "\a\b" this lists "\a" and selects "[b]".
    std::u16string from = nameOf(d.folder);
    showFolder(dlg, d, folderOf(d.folder).empty() ? u"\\" : folderOf(d.folder), {});
    // The folder just left stays selected, so the user sees where they came from.
    for (size_t i = 0; i < d.entries.size(); ++i)
        if (d.entries[i].folder && ce::equalsNoCase(d.entries[i].name, from))
            SendDlgItemMessageW(dlg, kIdList, LB_SETCURSEL, i, 0);
}

// Stores the chosen path in the caller's record and ends the dialog.
void accept(HWND dlg, FileDialog& d, const std::u16string& path) {
    OPENFILENAMEW* ofn = d.ofn;
    std::u16string full = path;
    std::u16string name = nameOf(full);
    // A name without a dot gets at most three characters of the default extension: "take" with
    // "wave" becomes "take.wav". A name that has a dot keeps its own ending.
    if (ofn->lpstrDefExt && ofn->lpstrDefExt[0] && name.find(u'.') == std::u16string::npos) {
        full += u".";
        full += std::u16string(ofn->lpstrDefExt).substr(0, 3);
        name = nameOf(full);
    }
    // Tested after the extension is added, since that is the name the caller will receive.
    bool exists = fileExists(full);
    if (!d.save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
        std::u16string text = name + u"\r\nFile not found.\r\nCheck the name and try again.";
        MessageBoxW(dlg, text.c_str(), ofn->lpstrTitle ? ofn->lpstrTitle : u"Open", MB_OK | MB_ICONWARNING);
        return;
    }
    if (d.save && (ofn->Flags & kOverwritePrompt) && exists) {
        std::u16string text = name + u" already exists.\r\nDo you want to replace it?";
        if (MessageBoxW(dlg, text.c_str(), ofn->lpstrTitle ? ofn->lpstrTitle : u"Save As",
                        MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    // Stored before the length test because runFileDialog works out the needed buffer size from
    // it.
    d.chosen = full;
    // The extra unit is for the terminator: a path of 19 units needs nMaxFile to be at least 20.
    if (full.size() + 1 > ofn->nMaxFile) {
        EndDialog(dlg, kBufferTooSmall);
        return;
    }
    EndDialog(dlg, IDOK);
}

// Decides what the name field means, in this order: nothing typed uses the list selection, ".."
// goes up, a wildcard filters, an existing folder opens, and what is left is taken as a file name.
// The wildcard test comes before the folder tests because a pattern is not a name to look up on
// the disk.
void onOk(HWND dlg, FileDialog& d) {
    std::u16string typed = dialogText(dlg, kIdName);
    while (!typed.empty() && typed.back() == u' ') typed.pop_back();
    while (!typed.empty() && typed.front() == u' ') typed.erase(typed.begin());
    if (typed.empty()) {
        LRESULT sel = SendDlgItemMessageW(dlg, kIdList, LB_GETCURSEL, 0, 0);
        if (sel >= 0 && static_cast<size_t>(sel) < d.entries.size()) {
            const Entry& e = d.entries[static_cast<size_t>(sel)];
            if (e.folder) showFolder(dlg, d, joinPath(d.folder, e.name), {});
            else accept(dlg, d, joinPath(d.folder, e.name));
        }
        return;
    }
    if (typed == u"..") {
        goUp(dlg, d);
        SetDlgItemTextW(dlg, kIdName, u"");
        return;
    }
    // A leading backslash marks a full path; other text is taken relative to the folder shown.
    std::u16string path = typed.front() == u'\\' ? typed : joinPath(d.folder, typed);
    if (hasWildcard(nameOf(path))) {
        // A typed pattern lists what it matches, as a one-off filter.
        FileFilter typedFilter{u"", {nameOf(path)}};
        // With "\Music\*.wav" this lists the .wav files in "\Music"; if that folder does not
        // exist, the pattern is applied to the current one.
        std::u16string folder = folderOf(path);
        showFolder(dlg, d, folderExists(folder) ? folder : d.folder, {}, &typedFilter);
        return;
    }
    if (folderExists(path)) {
        showFolder(dlg, d, normalizeFolder(path), {});
        SetDlgItemTextW(dlg, kIdName, u"");
        return;
    }
    if (!folderExists(folderOf(path))) {
        MessageBoxW(dlg, u"The folder does not exist.", d.save ? u"Save As" : u"Open", MB_OK | MB_ICONWARNING);
        return;
    }
    accept(dlg, d, path);
}

BOOL fileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    FileDialog* d = dataOf(dlg);
    if (!d) return FALSE;
    switch (msg) {
        case WM_INITDIALOG: {
            for (const FileFilter& f : d->filters)
                SendDlgItemMessageW(dlg, kIdType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
            SendDlgItemMessageW(dlg, kIdType, CB_SETCURSEL, d->filterIndex, 0);
            showFolder(dlg, *d, d->folder, d->presetName);
            SetDlgItemTextW(dlg, kIdName, d->presetName.c_str());
            // The procedure sets the focus itself, so it returns FALSE to keep the dialog manager
            // from choosing a control.
            setDialogFocus(dlg, GetDlgItem(dlg, kIdName));
            return FALSE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            int code = HIWORD(wParam);
            switch (id) {
                case IDOK:
                    onOk(dlg, *d);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kIdUp:
                    if (code == BN_CLICKED) goUp(dlg, *d);
                    return TRUE;
                case kIdType:
                    if (code == CBN_SELCHANGE) {
                        LRESULT sel = SendDlgItemMessageW(dlg, kIdType, CB_GETCURSEL, 0, 0);
                        if (sel >= 0 && static_cast<size_t>(sel) < d->filters.size()) {
                            d->filterIndex = static_cast<size_t>(sel);
                            showFolder(dlg, *d, d->folder, {});
                        }
                    }
                    return TRUE;
                case kIdList: {
                    LRESULT sel = SendDlgItemMessageW(dlg, kIdList, LB_GETCURSEL, 0, 0);
                    if (sel < 0 || static_cast<size_t>(sel) >= d->entries.size()) return TRUE;
                    // A copy, since showFolder replaces d->entries and a reference would dangle.
                    Entry e = d->entries[static_cast<size_t>(sel)];
                    // Folders are not copied into the name field, so OK with an empty field opens
                    // the selected one.
                    if (code == LBN_SELCHANGE && !e.folder) SetDlgItemTextW(dlg, kIdName, e.name.c_str());
                    if (code == LBN_DBLCLK) {
                        if (e.folder) {
                            showFolder(dlg, *d, joinPath(d->folder, e.name), {});
                            SetDlgItemTextW(dlg, kIdName, u"");
                        } else {
                            accept(dlg, *d, joinPath(d->folder, e.name));
                        }
                    }
                    return TRUE;
                }
                default:
                    return TRUE;
            }
        }
        default:
            return FALSE;
    }
}

// Describes the controls in pixels rather than dialog units. With fewer than two filters there is
// nothing to choose, so the combo box gives way to static text with the one description or,
// without filters, "All files".
DialogLayout fileDialogLayout(const std::u16string& title, bool severalFilters, const std::u16string& onlyFilter) {
    DialogLayout l;
    l.inDialogUnits = false;
    l.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE;
    l.title = title;
    l.cx = kClientWidth;
    l.cy = kClientHeight;
    auto add = [&](const char16_t* cls, const std::u16string& text, DWORD style, int id, int x, int y, int cx, int cy) {
        ItemLayout i;
        i.className = cls;
        i.text = text;
        i.style = WS_VISIBLE | style;
        i.id = static_cast<WORD>(id);
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = cy;
        l.items.push_back(std::move(i));
    };
    add(u"EDIT", u"", WS_BORDER | ES_AUTOHSCROLL | ES_READONLY | WS_GROUP, kIdFolder, 4, 3, 176, 18);
    add(u"BUTTON", u"Up", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kIdUp, 184, 3, 40, 18);
    // Without LBS_SORT the list box keeps the order in which rows are added, which is what makes
    // its indices match d.entries.
    add(u"LISTBOX", u"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kIdList,
        4, 25, 220, 128);
    add(u"STATIC", u"Name:", SS_LEFT | WS_GROUP, kIdNameLabel, 4, 161, 38, 15);
    add(u"EDIT", u"", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, kIdName, 44, 158, 180, 19);
    add(u"STATIC", u"Type:", SS_LEFT | WS_GROUP, kIdTypeLabel, 4, 185, 38, 15);
    // The height of 100 covers the opened list as well. SS_NOPREFIX shows an "&" in a description
    // as it is.
    if (severalFilters)
        add(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kIdType, 44, 182, 180, 100);
    else
        add(u"STATIC", onlyFilter, SS_LEFT | SS_NOPREFIX | WS_GROUP, kIdType, 44, 185, 180, 15);
    add(u"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 92, 207, 64, 21);
    add(u"BUTTON", u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 160, 207, 64, 21);
    return l;
}

// The caller's file buffer up to its terminator, never past nMaxFile.
std::u16string presetPath(const OPENFILENAMEW& ofn) {
    std::u16string s;
    if (!ofn.lpstrFile) return s;
    for (DWORD i = 0; i < ofn.nMaxFile && ofn.lpstrFile[i]; ++i) s.push_back(ofn.lpstrFile[i]);
    return s;
}

// lpstrInitialDir, else the folder of a full path in lpstrFile, else "\My Documents", else the root.
std::u16string startFolder(const OPENFILENAMEW& ofn, const std::u16string& preset) {
    if (ofn.lpstrInitialDir && ofn.lpstrInitialDir[0]) {
        std::u16string dir = normalizeFolder(ofn.lpstrInitialDir);
        if (folderExists(dir)) return dir;
    }
    if (!preset.empty() && preset.front() == u'\\') {
        std::u16string dir = folderOf(preset);
        if (!dir.empty() && folderExists(dir)) return dir;
    }
    if (folderExists(u"\\My Documents")) return u"\\My Documents";
    return u"\\";
}

// Fills in the caller's record after a successful run. The path must fit lpstrFile with its
// terminator; accept has tested this before ending with IDOK.
void storeResult(OPENFILENAMEW& ofn, const FileDialog& d) {
    const std::u16string& full = d.chosen;
    std::copy(full.begin(), full.end(), ofn.lpstrFile);
    ofn.lpstrFile[full.size()] = 0;
    size_t nameAt = full.rfind(u'\\');
    nameAt = nameAt == std::u16string::npos ? 0 : nameAt + 1;
    // Offsets count units from the start of the path: in "\My Documents\x.wav" the name is at 14
    // and the extension at 16. Without a dot in the name the extension offset points at the
    // terminator, and after a final dot it is 0. A dot in a folder name does not count.
    ofn.nFileOffset = static_cast<WORD>(nameAt);
    size_t dot = full.rfind(u'.');
    if (dot == std::u16string::npos || dot < nameAt) ofn.nFileExtension = static_cast<WORD>(full.size());
    else if (dot + 1 == full.size()) ofn.nFileExtension = 0;
    else ofn.nFileExtension = static_cast<WORD>(dot + 1);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
        std::u16string name = full.substr(nameAt);
        // The title is cut to fit and still terminated: a limit of 4 leaves three characters of
        // the name.
        size_t n = std::min<size_t>(name.size(), ofn.nMaxFileTitle - 1);
        std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), ofn.lpstrFileTitle);
        ofn.lpstrFileTitle[n] = 0;
    }
    // The caller's index counts from 1.
    if (!d.filters.empty()) ofn.nFilterIndex = static_cast<DWORD>(d.filterIndex + 1);
    ofn.Flags &= ~static_cast<DWORD>(OFN_READONLY);
}

// Checks the record, builds the dialog from it, runs it to the end and writes the result back.
// Cancel returns FALSE and leaves the record as it was.
BOOL runFileDialog(LPOPENFILENAMEW ofn, bool save) {
    if (!ofn || ofn->lStructSize < kMinStructSize || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    d.filters = parseFilters(ofn->lpstrFilter);
    // nFilterIndex counts from 1, and 0 is treated as the first filter. With three filters 2
    // selects index 1, and 9 is limited to index 2.
    if (!d.filters.empty())
        d.filterIndex = ofn->nFilterIndex == 0 ? 0 : std::min<size_t>(ofn->nFilterIndex - 1, d.filters.size() - 1);
    std::u16string preset = presetPath(*ofn);
    d.folder = startFolder(*ofn, preset);
    // A preset with a wildcard is a pattern, not a file to suggest, so the name field starts
    // empty.
    d.presetName = hasWildcard(preset) ? std::u16string() : nameOf(preset);

    std::u16string title = ofn->lpstrTitle && ofn->lpstrTitle[0] ? std::u16string(ofn->lpstrTitle)
                                                                  : std::u16string(save ? u"Save As" : u"Open");
    std::u16string only = d.filters.size() == 1 ? d.filters[0].description : std::u16string(u"All files");
    DialogLayout layout = fileDialogLayout(title, d.filters.size() > 1, only);
    // d is handed over by address, so it has to outlive the modal loop; runModal returns before it
    // goes out of scope.
    HWND dlg = buildDialog(layout, ofn->hInstance, ofn->hwndOwner, fileDialogProc, 0, false, &d);
    if (!dlg) return FALSE;
    INT_PTR code = runModal(dlg, ofn->hwndOwner);
    if (code == kBufferTooSmall) {
        // As documented: the first unit of the buffer tells how many units the path needs.
        ofn->lpstrFile[0] = static_cast<char16_t>(std::min<size_t>(d.chosen.size() + 1, 0xFFFF));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (code != IDOK || d.chosen.empty()) return FALSE;
    storeResult(*ofn, d);
    return TRUE;
}

}  // namespace
}  // namespace ce::dialogs

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return ce::dialogs::runFileDialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return ce::dialogs::runFileDialog(ofn, true); }
