// The page store: the data file, the header and the current page.
#include "store/store.h"

#include <cstring>

#include "shell/shell.h"

HANDLE dataFile = INVALID_HANDLE_VALUE;
FileHeader header;
PageRecord currentPage;
int pageDirty = 0;

// Opened for reading only (a read-only data file): the exit leaves the file as it is.
static bool storeReadOnly = false;

// The file this run holds open and the header bytes it last wrote or read there. Another program may put a
// backup in its place while the program waits in the notification area: before every write the name must
// still lead to this file and its header must be the one written last.
static bool watchingFile = false;
static DWORD openedObjectId = 0;
static FileHeader headerOnDisk;
// Taking up a file put in the place of the open one: its own writes are not checked again meanwhile.
static bool adoptingReplacedFile = false;

// Without a store for the whole run nothing can ever be saved: once the user has chosen to go on
// without it, asking again at every page would only get in the way.
bool goingOnWithoutStore = false;

// The 240 model's bottom rows (see kBottomRowBytes), per slot for the run.
static BYTE bottomRows[kMaxPages + 1][kBottomRowBytes];
static bool bottomRowsReady = false;

// Every variable of the store as at the start of a run.
void resetStoreState() {
    dataFile = INVALID_HANDLE_VALUE;
    header = FileHeader{};
    currentPage = PageRecord{};
    pageDirty = 0;
    storeReadOnly = false;
    goingOnWithoutStore = false;
    watchingFile = false;
    openedObjectId = 0;
    headerOnDisk = FileHeader{};
    adoptingReplacedFile = false;
    memset(bottomRows, 0, sizeof(bottomRows));
    bottomRowsReady = false;
}

static void clearBottomRow(int slot) {
    if (slot >= 0 && slot <= kMaxPages) memset(bottomRows[slot], 0xFF, kBottomRowBytes);
}

static void prepareBottomRows() {
    if (bottomRowsReady) return;
    memset(bottomRows, 0xFF, sizeof(bottomRows));
    bottomRowsReady = true;
}

int pictureLength() {
    int n = deviceModel.inkLength;
    return n < 0 ? 0 : n;
}

// --- File access ------------------------------------------------------------------------------------

static bool writeAt(DWORD offset, const void* data, DWORD bytes) {
    if (dataFile == INVALID_HANDLE_VALUE) return false;
    if (SetFilePointer(dataFile, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD done = 0;
    return WriteFile(dataFile, data, bytes, &done, nullptr) && done == bytes;
}

static bool readAt(DWORD offset, void* data, DWORD bytes) {
    if (dataFile == INVALID_HANDLE_VALUE) return false;
    if (SetFilePointer(dataFile, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD done = 0;
    return ReadFile(dataFile, data, bytes, &done, nullptr) && done == bytes;
}

static bool writeHeader() {
    if (!writeAt(0, &header, kHeaderSize)) return false;
    headerOnDisk = header;
    return true;
}

// Strings read from the file end inside their fields whatever the file holds.
static void terminateStrings(PageRecord& record) {
    record.soundPath[259] = 0;
    record.titleGuard = 0;
    record.textGuard = 0;
}

bool readRecord(int slot, PageRecord& out) {
    if (slot < 0 || slot >= kMaxPages) return false;
    bool ok = readAt(slotOffset(slot), &out, kRecordSize);
    terminateStrings(out);
    return ok;
}

static bool fileReplaced();
static bool adoptReplacedFile(const PageRecord* edit);

bool writeRecordPrefix(int slot, const PageRecord& record, DWORD bytes) {
    if (slot < 0 || slot >= kMaxPages || bytes > kRecordSize) return false;
    // The page on show goes to the end of the file now there; any other record belonged to the old file.
    if (fileReplaced()) return adoptReplacedFile(&record == &currentPage ? &record : nullptr) && &record == &currentPage;
    return writeAt(slotOffset(slot), &record, bytes);
}

int slotOfPosition(int position) {
    if (position < 0 || position > header.lastPosition || position > 254) return -1;
    int slot = header.pageOrder[position];
    return slot < header.slotCount ? slot : -1;
}

int positionOfSlot(int slot) {
    for (int p = 0; p <= header.lastPosition && p < kMaxPages; ++p) {
        if (header.pageOrder[p] == slot) return p;
    }
    return -1;
}

static bool slotIsReferenced(int slot) { return positionOfSlot(slot) >= 0; }

// --- The picture and empty pages ------------------------------------------------------------------

// The picture of `record` with the bottom row of `slot`, in the packed format.
void assemblePicture(const PageRecord& record, int slot, BYTE* picture) {
    const int n = pictureLength();
    const int inField = n < kInkFieldSize ? n : kInkFieldSize;
    memcpy(picture, record.ink, inField);
    if (n > kInkFieldSize) {
        prepareBottomRows();
        const int rest = n - kInkFieldSize;
        if (slot >= 0 && slot <= kMaxPages && rest <= kBottomRowBytes) memcpy(picture + kInkFieldSize, bottomRows[slot], rest);
        else memset(picture + kInkFieldSize, 0xFF, rest);
    }
}

void storePicture(PageRecord& record, int slot, const BYTE* picture) {
    const int n = pictureLength();
    const int inField = n < kInkFieldSize ? n : kInkFieldSize;
    memcpy(record.ink, picture, inField);
    if (n > kInkFieldSize && slot >= 0 && slot <= kMaxPages && n - kInkFieldSize <= kBottomRowBytes) {
        prepareBottomRows();
        memcpy(bottomRows[slot], picture + kInkFieldSize, n - kInkFieldSize);
    }
}

void makeEmptyPage(PageRecord& record) {
    memset(&record, 0, sizeof(record));
    const int n = pictureLength();
    memset(record.ink, 0xFF, n < kInkFieldSize ? n : kInkFieldSize);
    record.intervalIndex = header.defaultIntervalIndex;
    lstrcpynW(record.soundPath, header.defaultSoundPath, 260);
}

// --- Opening ----------------------------------------------------------------------------------------

static HANDLE openExisting(LPCWSTR path, DWORD access) {
    return CreateFileW(path, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

static bool fileExists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The names beside the data file that the compaction uses: "zorpa.new" and "zorpa.old".
static void besidePath(WCHAR (&out)[260], LPCWSTR extension) {
    lstrcpyW(out, dataFilePath);
    int n = lstrlenW(out);
    if (n >= 3) lstrcpyW(out + n - 3, extension);
}

// Finishes or throws away a compaction that an earlier run did not complete.
static void recoverInterruptedCompaction() {
    WCHAR fresh[260], old[260];
    besidePath(fresh, u"new");
    besidePath(old, u"old");
    if (!fileExists(dataFilePath)) {
        // The compacted copy is complete before the data file is moved aside.
        if (fileExists(fresh)) MoveFileW(fresh, dataFilePath);
        else if (fileExists(old)) MoveFileW(old, dataFilePath);
    }
    if (fileExists(dataFilePath)) {
        DeleteFileW(fresh);
        DeleteFileW(old);
    }
}

static void writeNewStore() {
    memset(&header, 0, sizeof(header));
    header.tag = kFileTag;
    header.slotCount = 1;
    lstrcpynW(header.defaultSoundPath, installDefaultSound, 260);
    makeEmptyPage(currentPage);
    currentPage.intervalIndex = 0;
    prepareBottomRows();
    clearBottomRow(0);
    writeHeader();
    writeRecordPrefix(0, currentPage, kRecordSize);
    FlushFileBuffers(dataFile);
}

static void createStoreFile() {
    HANDLE created = CreateFileW(dataFilePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) CloseHandle(created);
    dataFile = openExisting(dataFilePath, GENERIC_READ | GENERIC_WRITE);
    if (dataFile != INVALID_HANDLE_VALUE) writeNewStore();
}

// Header values out of range are brought into range in memory; the file keeps its bytes until the next
// header write.
static void bringHeaderIntoRange() {
    header.defaultSoundPath[259] = 0;
    if (header.lastPosition > kMaxPages - 1) header.lastPosition = kMaxPages - 1;
    if (header.slotCount == 0) header.slotCount = 1;
    if (header.currentPosition > header.lastPosition) header.currentPosition = 0;
}

// The file as it was is kept beside the new one before it is replaced; false when it could not be (the
// caller then leaves the file alone).
static bool keepBadCopy() {
    WCHAR bad[260];
    besidePath(bad, u"bad");
    return CopyFileW(dataFilePath, bad, FALSE) != 0;
}

// --- The header against the records ----------------------------------------------------------------

// What the records themselves say: how many the file holds (a last one cut short counts, it loads as an
// empty page) and which of them hold a page.
struct RecordCensus {
    int records = 0;
    bool holdsPage[kMaxPages] = {};
};

static RecordCensus takeCensus() {
    RecordCensus census;
    const DWORD size = GetFileSize(dataFile, nullptr);
    if (size == INVALID_FILE_SIZE || size <= kHeaderSize) return census;
    const DWORD records = (size - kHeaderSize + kRecordSize - 1) / kRecordSize;
    census.records = records > static_cast<DWORD>(kMaxPages) ? kMaxPages : static_cast<int>(records);
    for (int s = 0; s < census.records; ++s) {
        BYTE flags = 0;
        census.holdsPage[s] = readAt(slotOffset(s), &flags, 1) && !(flags & PAGE_FREE);
    }
    return census;
}

// The header's counts and order against the records. A record in use that no position names is what an
// interrupted new page or delete leaves (the compaction at exit drops it), so it alone is no disagreement;
// nor is the one record an interrupted new page leaves just past the slots.
static bool headerAgreesWith(const RecordCensus& census) {
    const int slots = header.slotCount;
    if (slots < 1 || slots > census.records || header.lastPosition >= slots) return false;
    bool named[kMaxPages] = {};
    for (int p = 0; p <= header.lastPosition; ++p) {
        const int slot = header.pageOrder[p];
        if (slot >= slots || named[slot] || !census.holdsPage[slot]) return false;
        named[slot] = true;
    }
    for (int s = slots + 1; s < census.records; ++s)
        if (census.holdsPage[s]) return false;
    return true;
}

// A header built from the records: every record holding a page keeps it, first in the order the old
// header still gives, then the others by slot. False when no record holds a page.
static bool repairHeaderFrom(const RecordCensus& census) {
    BYTE order[256] = {};
    bool named[kMaxPages] = {};
    int pages = 0;
    auto take = [&](int slot) {
        if (slot >= census.records || !census.holdsPage[slot] || named[slot]) return;
        named[slot] = true;
        order[pages++] = static_cast<BYTE>(slot);
    };
    for (int p = 0; p <= header.lastPosition && p < kMaxPages; ++p) take(header.pageOrder[p]);
    for (int s = 0; s < census.records; ++s) take(s);
    if (pages == 0) return false;
    memcpy(header.pageOrder, order, sizeof(order));
    header.slotCount = static_cast<BYTE>(census.records);
    header.lastPosition = static_cast<BYTE>(pages - 1);
    if (header.currentPosition > header.lastPosition) header.currentPosition = 0;
    return true;
}

// The file is made anew. Pages in it are kept in zorpa.bad first; a file that holds no page is not worth a
// copy or a word.
static void makeStoreAnew() {
    const bool heldPages = GetFileSize(dataFile, nullptr) > kHeaderSize;
    CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
    if (heldPages && !keepBadCopy()) {
        showMessage(nullptr, u"Invalid data file");
        return;
    }
    createStoreFile();
    if (dataFile == INVALID_HANDLE_VALUE) showMessage(nullptr, u"Can't open data file");
    else if (heldPages)
        showMessage(nullptr, u"The data file could not be read. A new one was made; the old one is kept as zorpa.bad.");
}

// Said once at the start, so that nobody types a page before learning it cannot be kept.
static void tellWhyReadOnly(DWORD writeRefused) {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool secondName = GetFileInformationByHandle(dataFile, &info) && info.nNumberOfLinks > 1;
    if (writeRefused == ERROR_WRITE_PROTECT)
        showMessage(nullptr, u"The data file is opened read-only: its storage is read-only. Changes can't be saved.");
    else if (secondName)
        showMessage(nullptr, u"The data file is opened read-only: it has a second name (a hard link). Changes can't be saved.");
    else
        showMessage(nullptr, u"The data file is opened read-only: it has no write permission. Changes can't be saved.");
}

// Before anything is written: a header that disagrees with the records is repaired from them, after the
// damaged file has been kept whole. Without that copy nothing is written to the file for the whole run.
static void checkHeaderAgainstRecords() {
    const RecordCensus census = takeCensus();
    if (census.records == 0 || headerAgreesWith(census)) return;   // a header alone never held a page
    if (!repairHeaderFrom(census)) {
        makeStoreAnew();   // no record holds a page
        return;
    }
    if (storeReadOnly) return;   // repaired for this run only: the file is not ours to change
    CloseHandle(dataFile);
    const bool kept = keepBadCopy();
    storeReadOnly = !kept;
    dataFile = openExisting(dataFilePath, kept ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ);
    if (dataFile == INVALID_HANDLE_VALUE) {
        showMessage(nullptr, u"Can't open data file");
    } else if (!kept) {
        showMessage(nullptr, u"The data file's page list is damaged and a copy of it could not be made. Nothing will be written to it.");
    } else {
        writeHeader();
        FlushFileBuffers(dataFile);
        showMessage(nullptr, u"The data file's page list was damaged and has been repaired. The old file is kept as zorpa.bad.");
    }
}

static void rememberOpenedFile();

void openStore() {
    watchingFile = false;   // until the file of this open is known
    recoverInterruptedCompaction();
    goingOnWithoutStore = false;
    dataFile = openExisting(dataFilePath, GENERIC_READ | GENERIC_WRITE);
    DWORD writeRefused = 0;
    if (dataFile == INVALID_HANDLE_VALUE) {
        writeRefused = GetLastError();
        storeReadOnly = fileExists(dataFilePath);
        if (!storeReadOnly) createStoreFile();
        else dataFile = openExisting(dataFilePath, GENERIC_READ);   // read-only: show the notes, refuse saves
    } else {
        storeReadOnly = false;
    }
    const bool openedReadOnly = storeReadOnly && dataFile != INVALID_HANDLE_VALUE;
    if (dataFile != INVALID_HANDLE_VALUE && GetFileSize(dataFile, nullptr) == 0) {
        // Made but never written (cut off as it was being created): it never held a page.
        CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
        createStoreFile();
    }
    if (dataFile == INVALID_HANDLE_VALUE) {
        showMessage(nullptr, u"Can't open data file");
    } else if (!readAt(0, &header, kHeaderSize) || header.tag != kFileTag) {
        CloseHandle(dataFile);
        dataFile = INVALID_HANDLE_VALUE;
        showMessage(nullptr, u"Invalid data file");
    } else if (header.defaultSoundPath[0] == 0) {
        // The format's mark of a store to be made anew.
        makeStoreAnew();
    } else {
        checkHeaderAgainstRecords();
        if (openedReadOnly) tellWhyReadOnly(writeRefused);
    }
    bringHeaderIntoRange();
    rememberOpenedFile();
    pageDirty = 0;
}

// --- A file put in the place of the open one ------------------------------------------------------

static void rememberOpenedFile() {
    BY_HANDLE_FILE_INFORMATION info{};
    watchingFile = dataFile != INVALID_HANDLE_VALUE && !storeReadOnly && GetFileInformationByHandle(dataFile, &info) &&
                   readAt(0, &headerOnDisk, kHeaderSize);
    openedObjectId = watchingFile ? info.dwOID : 0;
}

// True when the data file's name now leads to another file (moved or copied into place), or the open file's
// header is no longer the one this run wrote last (copied over it). A name that leads nowhere is no news:
// the open file is all there is.
static bool fileReplaced() {
    if (!watchingFile || dataFile == INVALID_HANDLE_VALUE || storeReadOnly || adoptingReplacedFile) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(dataFilePath, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    if (found.dwOID != openedObjectId) return true;
    static FileHeader onDisk;
    return !readAt(0, &onDisk, kHeaderSize) || memcmp(&onDisk, &headerOnDisk, kHeaderSize) != 0;
}

static bool addPageWith(const PageRecord& record, bool append);

// Opens the file now there instead of writing the header in memory over it, and keeps `edit` (the page the
// user was changing, or none) as a page of its own at its end. The page on show becomes that file's current
// page; the main window is asked to show it. True when the edit was kept.
static bool adoptReplacedFile(const PageRecord* edit) {
    static PageRecord kept;
    if (edit) kept = *edit;
    kept.flags &= static_cast<BYTE>(~PAGE_FREE);
    CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
    adoptingReplacedFile = true;
    openStore();   // a file that must be repaired or cannot be used says so itself
    bool keptEdit = false;
    if (edit && dataFile != INVALID_HANDLE_VALUE && !storeReadOnly && header.lastPosition < kMaxPages - 1) {
        const BYTE shown = header.currentPosition;
        keptEdit = addPageWith(kept, true);
        header.currentPosition = shown;
    }
    adoptingReplacedFile = false;
    HWND owner = IsWindow(MainWindow) ? MainWindow : nullptr;
    if (keptEdit)
        showMessage(owner, u"The data file was replaced by another program. Its pages are shown now; the page you were changing is kept as the last page.");
    else
        showMessage(owner, u"The data file was replaced by another program. Its pages are shown now.");
    if (owner) PostMessageW(owner, WM_APP_PAGES_REOPENED, 0, 0);
    return keptEdit;
}

// --- Failed saves ---------------------------------------------------------------------------------------

void reportPageNotSaved() {
    showMessage(MainWindow, u"The page could not be saved: the data file can't be written.");
}

// --- Structural changes -----------------------------------------------------------------------------

// The lowest free slot that is known to be free; -1 when none.
static int findFreeSlot() {
    for (int i = 0; i < header.slotCount && i < kMaxPages; ++i) {
        BYTE flags[2];
        if (!readAt(slotOffset(i), flags, 2)) continue;   // unreadable: not known to be free
        if ((flags[0] & PAGE_FREE) && !slotIsReferenced(i)) return i;
    }
    return -1;
}

static void reportStructureFailure() {
    showMessage(MainWindow, u"The data file can't be written. Nothing was changed.");
}

bool addPage(bool append) {
    if (fileReplaced()) adoptReplacedFile(nullptr);   // the new page goes into the file now there
    PageRecord fresh;
    makeEmptyPage(fresh);
    return addPageWith(fresh, append);
}

// Writes `record` to a free slot as a new page after the current one, or at the end when `append`.
static bool addPageWith(const PageRecord& record, bool append) {
    int slot = findFreeSlot();
    const FileHeader before = header;
    if (slot < 0) {
        if (header.slotCount >= kMaxPages) {
            showMessage(MainWindow, u"Can't have more than 255 pages");
            return false;
        }
        slot = header.slotCount;
        header.slotCount++;
    }
    // The record first, the header after: a crash between them leaves an unreferenced record, never a
    // position naming a slot that does not hold its page.
    if (!writeRecordPrefix(slot, record, kRecordSize)) {
        header = before;
        reportStructureFailure();
        return false;
    }
    header.lastPosition++;
    if (append) {
        header.currentPosition = header.lastPosition;
    } else {
        for (int m = 254; m > header.currentPosition; --m) header.pageOrder[m] = header.pageOrder[m - 1];
    }
    header.pageOrder[header.currentPosition] = static_cast<BYTE>(slot);
    if (!writeHeader()) {
        header = before;
        reportStructureFailure();
        return false;
    }
    FlushFileBuffers(dataFile);
    currentPage = record;
    clearBottomRow(slot);
    return true;
}

bool removeCurrentPage() {
    // The page the user chose is not this file's to delete: nothing is deleted.
    if (fileReplaced()) {
        adoptReplacedFile(nullptr);
        return false;
    }
    const int slot = slotOfPosition(header.currentPosition);
    const FileHeader before = header;
    for (int i = header.currentPosition; i < header.lastPosition && i < 254; ++i)
        header.pageOrder[i] = header.pageOrder[i + 1];
    header.currentPosition = 0;
    header.lastPosition--;
    // The order first, the free mark after: a crash between them leaves an unreferenced record, which the
    // compaction drops, never a position naming a free slot that a new page could take.
    if (!writeHeader()) {
        header = before;
        reportStructureFailure();
        return false;
    }
    currentPage.flags = PAGE_FREE;
    if (slot >= 0) writeRecordPrefix(slot, currentPage, 1);
    FlushFileBuffers(dataFile);
    return true;
}

void movePage(int position, int delta) {
    const int target = position + delta;
    if (position < 0 || position > header.lastPosition || target < 0 || target > header.lastPosition) return;
    if (fileReplaced()) {
        adoptReplacedFile(nullptr);   // the positions were another file's
        return;
    }
    const FileHeader before = header;
    BYTE kept = header.pageOrder[position];
    header.pageOrder[position] = header.pageOrder[target];
    header.pageOrder[target] = kept;
    if (!writeHeader()) {
        header = before;
        reportStructureFailure();
        return;
    }
    FlushFileBuffers(dataFile);
}

// --- Compaction at exit -----------------------------------------------------------------------------

static bool writeWhole(HANDLE file, DWORD offset, const void* data, DWORD bytes) {
    if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD done = 0;
    return WriteFile(file, data, bytes, &done, nullptr) && done == bytes;
}

// A slot stays when it holds a page: not free and named by a position.
static bool slotIsLive(int slot) {
    BYTE flags[2];
    if (readAt(slotOffset(slot), flags, 2) && (flags[0] & PAGE_FREE)) return false;
    return slotIsReferenced(slot);
}

static void reportCompactionFailure() {
    showMessage(nullptr, u"The data file can't be written. Its pages are kept as they were.");
}

void compactStore() {
    // A read-only file is neither rewritten nor replaced by a compacted copy.
    if (dataFile == INVALID_HANDLE_VALUE || storeReadOnly) return;
    if (fileReplaced()) adoptReplacedFile(nullptr);   // the file now there is compacted, not the old one
    if (dataFile == INVALID_HANDLE_VALUE || storeReadOnly) return;
    int newSlotOf[kMaxPages + 1];
    int kept = 0;
    for (int j = 0; j < header.slotCount && j < kMaxPages; ++j) newSlotOf[j] = slotIsLive(j) ? kept++ : -1;
    const int slots = header.slotCount < kMaxPages ? header.slotCount : kMaxPages;

    if (kept == slots) {
        // Nothing to squeeze out; only a record left past the last slot by an interrupted new page goes.
        if (SetFilePointer(dataFile, static_cast<LONG>(slotOffset(slots)), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
            SetEndOfFile(dataFile);
        if (!writeHeader()) reportCompactionFailure();
        FlushFileBuffers(dataFile);
        return;
    }

    FileHeader compacted = header;
    for (int p = 0; p <= compacted.lastPosition && p < kMaxPages; ++p) {
        int old = compacted.pageOrder[p];
        if (old < slots && newSlotOf[old] >= 0) compacted.pageOrder[p] = static_cast<BYTE>(newSlotOf[old]);
    }
    compacted.slotCount = static_cast<BYTE>(kept);

    // The compacted file is written whole beside the old one, flushed, and only then put in its place.
    WCHAR fresh[260], old[260];
    besidePath(fresh, u"new");
    besidePath(old, u"old");
    HANDLE out = CreateFileW(fresh, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        writeHeader();   // at least the header of this run; the free slots stay for the next exit
        reportCompactionFailure();
        return;
    }
    bool ok = writeWhole(out, 0, &compacted, kHeaderSize);
    static PageRecord scratch;
    for (int j = 0; ok && j < slots; ++j) {
        if (newSlotOf[j] < 0) continue;
        if (!readRecord(j, scratch)) makeEmptyPage(scratch);   // a page cut short stays an empty page
        ok = writeWhole(out, slotOffset(newSlotOf[j]), &scratch, kRecordSize);
    }
    ok = ok && FlushFileBuffers(out);
    CloseHandle(out);
    if (!ok) {
        // A full device, most likely: the file keeps its free slots until an exit with room to spare.
        DeleteFileW(fresh);
        writeHeader();
        reportCompactionFailure();
        return;
    }
    CloseHandle(dataFile);
    dataFile = INVALID_HANDLE_VALUE;
    if (MoveFileW(dataFilePath, old) && MoveFileW(fresh, dataFilePath)) DeleteFileW(old);
    header = compacted;
}
