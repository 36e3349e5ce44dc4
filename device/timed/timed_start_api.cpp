// CeRunAppAtTime: the program's way into the timed-start table.
#include <cstdio>

#include "common/utf.h"
#include "notify.h"
#include "system/clock.h"
#include "system/process.h"
#include "timed_service.h"
#include "timed_start.h"
#include "winbase.h"

using namespace ce;

// Registers or withdraws a program's pending start: a null time cancels it, a given time replaces
// the program's earlier entry. Arguments are checked before the table changes. A new entry stays
// only if the service that carries it out can be ensured, and the service is notified only after
// the table has been written.
BOOL CeRunAppAtTime(LPCWSTR path, const SYSTEMTIME* time) {
    const std::u16string_view wide = wideView(path);
    if (wide.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DeviceRoot root = Process::active() ? Process::get().root() : DeviceRoot(DeviceRoot::defaultPath());
    const std::string program = toUtf8(wide);
    std::string error;
    if (!time) {
        bool removed = false;
        if (!timed::cancel(root, program, removed, error)) {
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
        // Cancelling a program that has no entry still succeeds, but leaves the service alone.
        if (removed) timed::notifyService(root, "schedule-changed");
        return TRUE;
    }
    uint64_t ft = 0;
    if (!clock::systemTimeToFileTime(*time, ft)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The file time counts 100 ns units; 10'000 of them make one of the table's milliseconds, so
    // 25'000 becomes 2.
    if (!timed::schedule(root, program, static_cast<int64_t>(ft / 10'000), error)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    if (!timed::ensureService(root, error)) {
        // A start nobody will carry out is not scheduled.
        std::fprintf(stderr, "CeRunAppAtTime: %s\n", error.c_str());
        bool removed = false;
        timed::cancel(root, program, removed, error);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    timed::notifyService(root, "schedule-changed");
    return TRUE;
}
