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

// Alarm changes the data file refused, kept for the run (see pending_alarms.cpp).
// The bytes of a record that hold its alarm: flags, moment, interval and the moment's parts.
constexpr DWORD kAlarmFieldsSize = offsetof(PageRecord, soundPath);
// Keeps the alarm part of `wanted` for `slot` after its write failed; true when none was pending before
// (the user has not been told about the file refusing alarm writes yet).
bool keepPendingAlarm(int slot, const PageRecord& wanted);
// Gives `record`, just read from `slot`, the alarm part pending for it, if any.
void applyPendingAlarm(int slot, PageRecord& record);
// Writes the pending alarm parts again; those the file takes, or whose page is gone, are dropped.
void retryPendingAlarms();
// Forgets them all (a store opened anew).
void forgetPendingAlarms();

// The minutes of each interval entry; the last entry ("Custom...") has none.
extern const WORD ReminderIntervalMinutes[26];
