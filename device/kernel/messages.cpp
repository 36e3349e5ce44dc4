// The message queue: posting, sending, retrieving and dispatching.
#include <algorithm>
#include <chrono>

#include "event_loop.h"
#include "remote.h"
#include "state.h"
#include "system/process.h"

namespace ce::kernel {

LRESULT sendMessage(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!w || !w->proc) return 0;
    auto& s = state();
    ++s.dispatchDepth;
    LRESULT r = w->proc(w->handle, msg, wParam, lParam);
    --s.dispatchDepth;
    return r;
}

void postQuit(int code) {
    state().quitPosted = true;
    state().quitCode = code;
}

namespace {

bool matches(const MSG& m, HWND filter, UINT minMsg, UINT maxMsg) {
    if (minMsg || maxMsg) {
        if (m.message < minMsg || m.message > maxMsg) return false;
    }
    if (!filter) return true;
    return m.hwnd == filter || IsChild(filter, m.hwnd);
}

void stamp(MSG& m) {
    m.time = ce::Process::get().tickCount();
    m.pt = state().lastStylus;
}

// Looks for a message without waiting. True when one was found.
bool findMessage(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) {
    auto& s = state();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (matches(*it, filter, minMsg, maxMsg)) {
            out = *it;
            if (remove) s.posted.erase(it);
            return true;
        }
    }
    if (s.quitPosted && !filter && (!minMsg || (WM_QUIT >= minMsg && WM_QUIT <= maxMsg))) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(s.quitCode);
        stamp(out);
        if (remove) s.quitPosted = false;
        return true;
    }
    if (takeInputMessage(filter, minMsg, maxMsg, remove, out)) return true;
    if (!minMsg || (WM_PAINT >= minMsg && WM_PAINT <= maxMsg)) {
        HWND paint = nullptr;
        if (findPaintWindow(filter, paint)) {
            out = MSG{};
            out.hwnd = paint;
            out.message = WM_PAINT;
            stamp(out);
            return true;
        }
    }
    if (!minMsg || (WM_TIMER >= minMsg && WM_TIMER <= maxMsg)) {
        if (nextTimerDue(filter, ce::Process::get().tickCount(), out, remove)) {
            out.pt = s.lastStylus;
            return true;
        }
    }
    return false;
}

// A program that polls an empty queue with nothing done between the polls is waiting for a message:
// after a few such polls a poll waits for one instead of spinning a core, 1 ms at first and longer while
// nothing comes, at most a frame (16 ms). What arrives meanwhile ends the wait at once. A loop that draws
// or computes between polls comes back later than kSpinGapNs and never waits.
constexpr int kSpinPolls = 16;
constexpr int64_t kSpinGapNs = 50'000;
constexpr int kMaxWaitShift = 4;

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long this empty poll may wait for a message (0: return at once).
int pollWaitMs() {
    auto& s = state();
    int64_t now = steadyNs();
    s.emptyPolls = now - s.lastEmptyPollNs < kSpinGapNs ? s.emptyPolls + 1 : 1;
    if (s.emptyPolls < kSpinPolls) return 0;
    int wait = 1 << std::min(s.emptyPolls - kSpinPolls, kMaxWaitShift);
    int timer = msUntilNextTimer(ce::Process::get().tickCount());
    return timer >= 0 && timer < wait ? timer : wait;
}

bool fetch(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove, bool wait) {
    auto& s = state();
    bool waited = false;
    for (;;) {
        if (s.dispatchDepth == 0) s.graveyard.clear();
        pollEvents(0);
        if (findMessage(out, filter, minMsg, maxMsg, remove)) {
            s.lastMessage = out;
            ++s.messagesTaken;
            s.emptyPolls = 0;
            return true;
        }
        flushScreen();
        // Nothing to do: whoever waits for this program to be idle may go on.
        noteIdle(s.posted.empty() && !inputPending());
        if (!wait) {
            int pause = waited ? 0 : pollWaitMs();
            if (pause > 0) {
                // What arrives meanwhile is returned by this very call.
                waited = true;
                pollEvents(pause);
                continue;
            }
            s.lastEmptyPollNs = steadyNs();
            return false;
        }
        answerHeldListings(true);
        int timeout = msUntilNextTimer(ce::Process::get().tickCount());
        int blink = msUntilCaretBlink();
        if (blink >= 0 && (timeout < 0 || blink < timeout)) timeout = blink;
        pollEvents(timeout);
        caretTick();
    }
}

}  // namespace
}  // namespace ce::kernel

using namespace ce::kernel;

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    fetch(*msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    MSG m{};
    if (!fetch(m, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0, false)) return FALSE;
    if (msg) *msg = m;
    return TRUE;
}

BOOL WaitMessage() {
    MSG m{};
    fetch(m, nullptr, 0, 0, false, true);
    return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && isRemote(hwnd)) return remotePost(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
    if (hwnd && !lookup(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = ce::Process::get().tickCount();
    m.pt = state().lastStylus;
    state().posted.push_back(m);
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && isRemote(hwnd)) return remoteSend(hwnd, msg, wParam, lParam);
    Window* w = lookup(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return sendMessage(w, msg, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    auto& s = state();
    ++s.dispatchDepth;
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    --s.dispatchDepth;
    return r;
}

void PostQuitMessage(int exitCode) { postQuit(exitCode); }

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    MSG ch{};
    bool has = false;
    noteTranslatedChar(*msg, ch, has);
    if (!has) return FALSE;
    state().posted.push_back(ch);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a procedure calls it, with or without a window.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, ce::Process::get().tickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    Window* w = lookup(msg->hwnd);
    if (!w) return 0;
    return sendMessage(w, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() {
    const MSG& m = state().lastMessage;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(state().lastMessage.time); }
