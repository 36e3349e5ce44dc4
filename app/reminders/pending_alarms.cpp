// Alarm changes the data file refused (a read-only or failing file). They are kept per slot for the run:
// the alarm searches see them in place of the file's bytes, so an alarm the user disarmed or acknowledged
// does not come back (nor fire again and again), and an alarm set while the file refused is still
// scheduled. Each search first writes them again; the file takes them once it can.
#include <cstring>

#include "reminders/alarm_time.h"
#include "store/record_prefix.h"
#include "store/store.h"

namespace {

struct PendingAlarm {
    bool kept;
    // The slot's alarm part on file when the write failed: the change applies only while the file still
    // holds that page in that state (a later save, or a new page in a freed slot, supersedes it).
    BYTE fileFlags;
    FILETIME fileTime;
    BYTE wanted[kAlarmFieldsSize];
};

}  // namespace

static PendingAlarm pending[kMaxPages];
static int pendingCount = 0;

static bool sameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

static bool matchesFile(const PendingAlarm& p, const PageRecord& onFile) {
    return !(onFile.flags & PAGE_FREE) && onFile.flags == p.fileFlags && sameTime(onFile.alarmTime, p.fileTime);
}

static void drop(int slot) {
    if (!pending[slot].kept) return;
    pending[slot].kept = false;
    --pendingCount;
}

bool keepPendingAlarm(int slot, const PageRecord& wanted) {
    if (slot < 0 || slot >= kMaxPages) return false;
    static PageRecord onFile;
    // A record the file cannot give is skipped by every search already.
    if (!readRecordPrefix(slot, onFile, kAlarmPartSize, storeFileSize())) return false;
    const bool first = pendingCount == 0;
    PendingAlarm& p = pending[slot];
    if (!p.kept) ++pendingCount;
    p.kept = true;
    p.fileFlags = onFile.flags;
    p.fileTime = onFile.alarmTime;
    memcpy(p.wanted, &wanted, kAlarmFieldsSize);
    return first;
}

void applyPendingAlarm(int slot, PageRecord& record) {
    if (pendingCount == 0 || slot < 0 || slot >= kMaxPages || !pending[slot].kept) return;
    if (matchesFile(pending[slot], record)) memcpy(&record, pending[slot].wanted, kAlarmFieldsSize);
}

void retryPendingAlarms() {
    if (pendingCount == 0) return;
    static PageRecord onFile;
    const DWORD fileSize = storeFileSize();
    for (int slot = 0; slot < kMaxPages && pendingCount > 0; ++slot) {
        PendingAlarm& p = pending[slot];
        if (!p.kept) continue;
        if (!readRecordPrefix(slot, onFile, kAlarmPartSize, fileSize)) continue;   // kept: maybe readable later
        if (!matchesFile(p, onFile) || positionOfSlot(slot) < 0) {
            drop(slot);   // saved since, or the page is gone
            continue;
        }
        memcpy(&onFile, p.wanted, kAlarmFieldsSize);
        if (writeRecordPrefix(slot, onFile, kAlarmFieldsSize)) drop(slot);
    }
}

void forgetPendingAlarms() {
    for (PendingAlarm& p : pending) p.kept = false;
    pendingCount = 0;
}
