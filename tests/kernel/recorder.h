// A window class that records the messages it receives, for message-sequence tests.
#pragma once
#include <vector>

#include "windows.h"

namespace kerneltest {

struct Received {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received>& log() {
    static std::vector<Received> l;
    return l;
}

// Messages worth comparing; the rest (hit tests, icons) would only make the sequences noisy.
inline bool interesting(UINT m) { return m != WM_NCHITTEST && m != WM_GETICON && m != WM_SETCURSOR; }

inline LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (interesting(m)) log().push_back({h, m, w, l});
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

inline void registerRecorder(UINT style = 0) {
    WNDCLASSW wc{};
    wc.style = style;
    wc.lpfnWndProc = recordingProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"Recorder";
    RegisterClassW(&wc);
}

inline std::vector<UINT> messagesOf(HWND h) {
    std::vector<UINT> out;
    for (auto& r : log())
        if (r.hwnd == h) out.push_back(r.msg);
    return out;
}

}  // namespace kerneltest
