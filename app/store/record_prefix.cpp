/*
 * Reads the start of a page record, or its title alone, straight from the open data file and
 * leaves the rest unread. The caller passes in the size from storeFileSize, and a slot whose whole
 * record does not fit in that size is refused. Strings that were read to their end are terminated
 * by force.
 */
#include "store/record_prefix.h"

#include "store/store.h"

DWORD storeFileSize() {
    if (dataFile == INVALID_HANDLE_VALUE) return 0;
    const DWORD size = GetFileSize(dataFile, nullptr);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

bool readRecordPrefix(int slot, PageRecord& out, DWORD bytes, DWORD fileSize) {
    if (slot < 0 || slot >= kMaxPages || bytes > kRecordSize || dataFile == INVALID_HANDLE_VALUE) return false;
    if (fileSize < slotOffset(slot) + kRecordSize) return false;
    if (SetFilePointer(dataFile, static_cast<LONG>(slotOffset(slot)), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD done = 0;
    if (!ReadFile(dataFile, &out, bytes, &done, nullptr) || done != bytes) return false;
    // A short read such as kAlarmPartSize, 12 bytes, reaches neither string, so both fields of out
    // stay as they were.
    if (bytes > offsetof(PageRecord, soundPath) + 259 * sizeof(WCHAR)) out.soundPath[259] = 0;
    if (bytes >= kTitlePartSize) out.titleGuard = 0;
    return true;
}

// readRecordTitle reads 32 units in one go, which works only while the guard word directly follows
// the 31 units of the title.
static_assert(offsetof(PageRecord, titleGuard) == offsetof(PageRecord, title) + 31 * sizeof(WCHAR));

bool readRecordTitle(int slot, WCHAR (&title)[32], DWORD fileSize) {
    if (slot < 0 || slot >= kMaxPages || dataFile == INVALID_HANDLE_VALUE) return false;
    if (fileSize < slotOffset(slot) + kRecordSize) return false;
    const DWORD at = slotOffset(slot) + offsetof(PageRecord, title);
    if (SetFilePointer(dataFile, static_cast<LONG>(at), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD done = 0;
    if (!ReadFile(dataFile, title, sizeof title, &done, nullptr) || done != sizeof title) return false;
    title[31] = 0;   // the guard after the 31 units of the field
    return true;
}
