// All mutable window-manager state of this process, in one place.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "system/desktop_notify.h"
#include "window.h"

namespace ce::kernel {

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    uint32_t due = 0;        // device tick count
    TIMERPROC proc = nullptr;
};

struct Caret {
    HWND owner = nullptr;
    int width = 0, height = 0;
    POINT pos{0, 0};
    int hideCount = 1;       // created hidden, as documented
    bool blinkOn = true;
    int64_t nextBlinkMs = 0; // host monotonic
    int64_t lastActivityMs = 0;
};

struct NotifyIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback = 0;
    HICON icon = nullptr;
    std::u16string tip;
};

// What the device shell, above the window manager, does within it; installed at every start.
struct ShellHooks {
    std::function<void(gdi::Surface& screen, const RECT& dirty)> drawDesktop;   // under the windows
    std::function<bool(const host::InputEvent& e)> input;   // true when the stylus event was the shell's
    std::function<void(HWND hwnd)> windowGone;              // the window's notification icons go with it
    std::function<std::string()> iconsJson;                 // a line per icon for the window list
    std::function<std::string(const std::string& line)> request;   // the answer to a line on the program socket
};

struct KernelState {
    // Windows and classes
    std::unordered_map<uint32_t, std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<Window>> graveyard;   // destroyed, freed when no message is being handled
    uint32_t nextWindowSerial = 1;
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes;   // lower-case names
    std::vector<Window*> topLevels;                   // front first
    ATOM nextAtom = 0xC000;

    // Queue
    std::deque<MSG> posted;
    std::deque<host::InputEvent> input;
    bool quitPosted = false;
    int quitCode = 0;
    int dispatchDepth = 0;
    int building = 0;        // windows under construction (BuildScope)
    MSG lastMessage{};
    uint64_t messagesTaken = 0;      // counts the messages handed out, so two with equal values are told apart
    int emptyPolls = 0;              // PeekMessageW calls in a row that found nothing, each soon after the last
    int64_t lastEmptyPollNs = 0;     // steady clock, when the last of them returned

    // Focus and friends
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HCURSOR cursor = nullptr;

    // Input routing
    bool stylusDown = false;
    POINT lastStylus{0, 0};
    uint32_t lastClickTime = 0;
    POINT lastClickPos{-100, -100};
    HWND lastClickWindow = nullptr;
    uint8_t keys[256] = {};
    std::map<uint8_t, char16_t> keyChars;   // key-down serial -> character it produces
    uint8_t nextKeySerial = 1;

    std::vector<Timer> timers;
    UINT_PTR lastThreadTimerId = 0x7000;   // timers without a window are numbered from here
    Caret caret;
    std::vector<NotifyIcon> notifyIcons;
    ShellHooks shell;

    // The desktop notification of an alarm and the window its actions go to
    std::unique_ptr<desktop::Notifier> notifier;
    HWND notifyWindow = nullptr;
    UINT notifyMessage = 0;   // posted to notifyWindow with the action the user chose

    // Screen
    std::unique_ptr<gdi::Surface> screen;
    bool screenDirty = false;
    RECT dirty{};
};

KernelState& state();

}  // namespace ce::kernel
