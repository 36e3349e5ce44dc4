// Message-sequence tests: windows record the messages they receive and how each came (sent, or posted and
// taken from the queue; received by the parent of the window under test; sent while the default procedure
// handled an earlier message), and a sequence compares them with the documented one, where a message the
// documentation leaves open may be marked optional. A missing or extra notification is then caught.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/state.h"
#include "windows.h"

namespace ce::testing {

// How a message came; only `kOptional`, `kWParam` and `kLParam` are for expected sequences alone.
constexpr unsigned kSent = 1u << 0;     // called directly (SendMessage, or the system on the window's behalf)
constexpr unsigned kPosted = 1u << 1;   // taken from the queue and dispatched
constexpr unsigned kParent = 1u << 2;   // received by the parent of the window under test
constexpr unsigned kDefProc = 1u << 3;  // arrived while the default procedure handled an earlier message
constexpr unsigned kOptional = 1u << 4; // may be missing from what was recorded
constexpr unsigned kWParam = 1u << 5;   // wParam must be the expected one
constexpr unsigned kLParam = 1u << 6;   // lParam must be the expected one

struct Message {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    unsigned how = 0;
};

// Everything recorded since the last clear, in the order it arrived.
inline std::vector<Message>& messageLog() {
    static std::vector<Message> log;
    return log;
}

inline int& defProcDepth() {
    static int depth = 0;
    return depth;
}

// The count of messages the queue had handed out when one of them was last recorded as posted.
inline uint64_t& claimedTaken() {
    static uint64_t taken = 0;
    return taken;
}

// Starts a new record; the count of the queue's messages starts again with the device.
inline void clearMessageLog() {
    messageLog().clear();
    claimedTaken() = kernel::state().messagesTaken;
}

// Posted when it is the message the queue handed out last and that one was not recorded yet: a message
// sent with the same values afterwards is a sent one.
inline unsigned howItCame(HWND h, UINT m, WPARAM w, LPARAM l) {
    uint64_t& claimed = claimedTaken();
    const auto& s = kernel::state();
    const MSG& last = s.lastMessage;
    const bool fromQueue = last.hwnd == h && last.message == m && last.wParam == w && last.lParam == l;
    const unsigned how = defProcDepth() > 0 ? kDefProc : 0;
    if (fromQueue && s.messagesTaken != claimed) {
        claimed = s.messagesTaken;
        return how | kPosted;
    }
    return how | kSent;
}

inline void recordMessage(HWND h, UINT m, WPARAM w, LPARAM l, unsigned extra = 0) {
    messageLog().push_back({h, m, w, l, howItCame(h, m, w, l) | extra});
}

// DefWindowProcW for a recording procedure: what it sends meanwhile is marked as coming through it.
inline LRESULT defaultProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    ++defProcDepth();
    const LRESULT r = DefWindowProcW(h, m, w, l);
    --defProcDepth();
    return r;
}

// The messages of `h`, in order.
inline std::vector<UINT> messagesOf(HWND h) {
    std::vector<UINT> out;
    for (const Message& r : messageLog())
        if (r.hwnd == h) out.push_back(r.msg);
    return out;
}

// Messages worth comparing; the rest (hit tests, icons, cursors) would only make the sequences noisy.
inline bool interesting(UINT m) { return m != WM_NCHITTEST && m != WM_GETICON && m != WM_SETCURSOR; }

// The procedure of the class "Recorder": records, paints nothing, and leaves the rest to the default.
inline LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (interesting(m)) recordMessage(h, m, w, l);
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return defaultProc(h, m, w, l);
}

inline void registerRecorder(UINT style = 0) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = recordingProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"Recorder";
    RegisterClassW(&wc);
}

// One entry of an expected sequence: the message, how it must have come (kSent or kPosted, with kParent
// and kDefProc when they apply) and whether it may be missing or its parameters must match.
struct Expected {
    UINT msg;
    unsigned how = kSent;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

inline std::string describe(UINT msg, unsigned how, WPARAM w, LPARAM l) {
    char name[24];
    std::snprintf(name, sizeof name, "message 0x%04x", msg);
    std::string s = name;
    s += how & kPosted ? " posted" : " sent";
    if (how & kParent) s += " to the parent";
    if (how & kDefProc) s += " through the default procedure";
    s += " (wParam " + std::to_string(w) + ", lParam " + std::to_string(l) + ")";
    return s;
}

// Empty when `got` is `want` (optional entries may be missing); otherwise the first difference.
inline std::string sequenceMismatch(const std::vector<Message>& got, const std::vector<Expected>& want) {
    constexpr unsigned kWay = kSent | kPosted | kParent | kDefProc;
    size_t g = 0;
    for (const Expected& e : want) {
        const bool same = g < got.size() && got[g].msg == e.msg && (got[g].how & kWay) == (e.how & kWay) &&
                          (!(e.how & kWParam) || got[g].wParam == e.wParam) &&
                          (!(e.how & kLParam) || got[g].lParam == e.lParam);
        if (same) {
            ++g;
            continue;
        }
        if (e.how & kOptional) continue;
        const std::string wanted = describe(e.msg, e.how, e.wParam, e.lParam);
        if (g >= got.size()) return "missing " + wanted;
        return "at " + std::to_string(g) + ": wanted " + wanted + ", got " +
               describe(got[g].msg, got[g].how, got[g].wParam, got[g].lParam);
    }
    if (g < got.size()) return "extra " + describe(got[g].msg, got[g].how, got[g].wParam, got[g].lParam);
    return "";
}

}  // namespace ce::testing
