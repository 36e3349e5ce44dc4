// The data file: a header and fixed-size page records, held in memory exactly as on disk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "windows.h"

constexpr uint16_t kFileTag = 70;
constexpr BYTE PAGE_ALARM_ARMED = 0x01;
constexpr BYTE PAGE_FREE = 0x10;
constexpr int kMaxPages = 255;
constexpr DWORD kHeaderSize = 786;
constexpr DWORD kRecordSize = 7636;
constexpr int kInkFieldSize = 6006;

#pragma pack(push, 1)
struct FileHeader {
    WORD tag;                      // 70
    BYTE lastPosition;             // pages - 1
    BYTE slotCount;                // live and free slots
    BYTE currentPosition;
    BYTE viewMode;                 // 0 ink view, 1 text view
    BYTE pageOrder[256];           // position -> slot
    WCHAR defaultSoundPath[260];
    BYTE reserved1[2];
    BYTE defaultIntervalIndex;
    BYTE reserved2;
};

struct PageRecord {
    BYTE flags;                    // PAGE_ALARM_ARMED, PAGE_FREE
    BYTE reserved1[3];
    FILETIME alarmTime;            // local time; 0 when none
    BYTE intervalIndex;
    BYTE alarmYear;                // year - 1995, modulo 256
    BYTE alarmMonth;
    BYTE alarmDay;
    BYTE alarmHour;
    BYTE alarmMinute;
    BYTE alarmSecond;
    BYTE reserved2;
    WCHAR soundPath[260];
    BYTE reserved3[2];
    WCHAR title[31];
    WORD titleGuard;
    WCHAR noteText[511];
    WORD textGuard;
    BYTE ink[kInkFieldSize];
};
#pragma pack(pop)

static_assert(sizeof(FileHeader) == kHeaderSize);
static_assert(sizeof(PageRecord) == kRecordSize);
static_assert(offsetof(FileHeader, defaultSoundPath) == 262);
static_assert(offsetof(FileHeader, defaultIntervalIndex) == 784);
static_assert(offsetof(PageRecord, alarmTime) == 4);
static_assert(offsetof(PageRecord, intervalIndex) == 12);
static_assert(offsetof(PageRecord, soundPath) == 20);
static_assert(offsetof(PageRecord, title) == 542);
static_assert(offsetof(PageRecord, noteText) == 606);
static_assert(offsetof(PageRecord, ink) == 1630);

// Byte offset of a slot's record in the file.
constexpr DWORD slotOffset(int slot) { return kHeaderSize + kRecordSize * static_cast<DWORD>(slot); }
