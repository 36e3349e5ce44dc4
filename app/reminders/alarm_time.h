// Alarm moments as one unsigned 64-bit count of 100 ns units of local time, and the page records the
// alarm searches read by position.
#pragma once
#include <cstdint>

#include "store/file_format.h"
#include "windows.h"

inline uint64_t toTicks(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME fromTicks(uint64_t t) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

// The present local moment.
uint64_t nowTicks();

// The earliest armed alarm, also handing back the record it was found in and its slot.
int findEarliestArmedRecord(FILETIME& time, PageRecord& record, int& slot);

// True when `path` (at most 260 units, maybe unterminated) names a recording made for a page.
bool isVoiceMessage(const WCHAR* path);

// The minutes of each interval entry; the last entry ("Custom...") has none.
extern const WORD ReminderIntervalMinutes[26];
