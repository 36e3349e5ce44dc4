// Reading the leading part of page records: the alarm searches and the page list look at a few bytes of
// every page, and reading each whole record made every search read the whole file.
#pragma once
#include "store/file_format.h"

// Bytes of a record up to and including the alarm moment, and up to and including the title.
constexpr DWORD kAlarmPartSize = offsetof(PageRecord, alarmTime) + sizeof(FILETIME);
constexpr DWORD kTitlePartSize = offsetof(PageRecord, titleGuard) + sizeof(WORD);

// The data file's size, for the checks below; 0 without a store.
DWORD storeFileSize();
// Reads the first `bytes` bytes of `slot` into `out` when the file holds that slot's record whole (a record
// cut short counts as unreadable, as for readRecord); the strings it covers end inside their fields.
bool readRecordPrefix(int slot, PageRecord& out, DWORD bytes, DWORD fileSize);
// Reads only the title of `slot` (the page list needs nothing else: a tenth of the bytes of the prefix),
// with the word after it, which is forced to end a title that fills its field.
bool readRecordTitle(int slot, WCHAR (&title)[32], DWORD fileSize);
