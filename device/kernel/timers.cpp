// Window timers on the device tick count, so moving the device clock fires them.
#include <algorithm>

#include "state.h"
#include "system/process.h"

namespace ce::kernel {
namespace {

// Tick counts wrap after 49 days: compare by signed difference.
int32_t until(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now); }

}  // namespace

bool nextTimerDue(HWND filter, uint32_t now, MSG& out, bool remove) {
    auto& s = state();
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
        if (until(t.due, now) > 0) continue;
        if (filter && t.hwnd != filter && !IsChild(filter, t.hwnd)) continue;
        if (!best || until(t.due, best->due) < 0) best = &t;
    }
    if (!best) return false;
    out = MSG{};
    out.hwnd = best->hwnd;
    out.message = WM_TIMER;
    out.wParam = best->id;
    out.lParam = reinterpret_cast<LPARAM>(best->proc);
    out.time = now;
    // One WM_TIMER at a time: the next is due a whole interval after this one is taken.
    if (remove) best->due = now + std::max<UINT>(best->interval, 1);
    return true;
}

int msUntilNextTimer(uint32_t now) {
    int best = -1;
    for (const Timer& t : state().timers) {
        int left = std::max<int32_t>(0, until(t.due, now));
        if (best < 0 || left < best) best = left;
    }
    return best;
}

void killTimersOf(HWND hwnd) {
    auto& timers = state().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

}  // namespace ce::kernel

using namespace ce::kernel;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto& s = state();
    if (hwnd && !lookup(hwnd)) return 0;
    if (!hwnd) {
        // A timer without a window gets an identifier of its own.
        id = ++s.lastThreadTimerId;
    }
    uint32_t now = ce::Process::get().tickCount();
    UINT interval = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            // Setting an existing timer again restarts it.
            t.interval = interval;
            t.due = now + interval;
            t.proc = proc;
            return hwnd ? 1 : id;
        }
    s.timers.push_back(Timer{hwnd, id, interval, now + interval, proc});
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& s = state();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    // A WM_TIMER already in the queue for it goes too.
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(),
                                  [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
                   s.posted.end());
    return TRUE;
}
