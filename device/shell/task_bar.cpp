/*
 * Paints the desktop and the task bar, takes stylus input on the bar, and keeps the list of
 * notification icons that programs change through Shell_NotifyIconW. The list lives in the kernel
 * state, and an icon's position in it fixes its place on screen: drawing, hit testing and the JSON
 * listing all ask iconRect, so they agree. installTaskBar puts the internal functions into the
 * shell hooks. A change to the list paints nothing itself; it marks the bar's rectangle dirty and
 * leaves the painting to drawDesktop.
 */
#include "shell/task_bar.h"

#include <algorithm>
#include <sstream>

#include "gdi/window_dc.h"
#include "kernel/state.h"
#include "system/process.h"

namespace ce::shell {
namespace {

using kernel::kTaskBarHeight;
using kernel::NotifyIcon;
using kernel::state;

constexpr int kIconSize = 16;
constexpr int kIconGap = 4;
constexpr uint32_t kDesktop = 0x3A6EA5;

RECT taskBarRect() {
    const auto& p = ce::Process::get().profile();
    return RECT{0, p.screenHeight - kTaskBarHeight, p.screenWidth, p.screenHeight};
}

// Icons are laid out from the right end of the task bar, the first added rightmost.
RECT iconRect(size_t index) {
    RECT bar = taskBarRect();
    // On a screen 240 wide, icon 0 spans x 218 to 234 and icon 1 spans 198 to 214: a margin of 6,
    // then steps of 20.
    int right = bar.right - 6 - static_cast<int>(index) * (kIconSize + kIconGap);
    int top = bar.top + (kTaskBarHeight - kIconSize) / 2;
    return RECT{right - kIconSize, top, right, top + kIconSize};
}

void drawDesktop(gdi::Surface& screen, const RECT& dirty) {
    RECT bar = taskBarRect();
    RECT desk{0, 0, screen.width, bar.top};
    RECT r;
    if (IntersectRect(&r, &desk, &dirty)) gdi::fillSurfaceRect(screen, r, kDesktop);
    if (!IntersectRect(&r, &bar, &dirty)) return;
    gdi::DrawTarget t;
    t.surface = &screen;
    // Clipping to the dirty part of the bar lets the calls below draw the whole bar without
    // touching pixels outside that part.
    t.clip = {r};
    t.touched = [](const RECT&) {};
    HDC dc = gdi::openWindowDC(nullptr, std::move(t));
    RECT face = bar;
    FillRect(dc, &face, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    RECT top{bar.left, bar.top, bar.right, bar.top + 1};
    FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    auto& icons = state().notifyIcons;
    if (!icons.empty()) {
        // The notification area: a sunken well around the icons.
        RECT first = iconRect(0), last = iconRect(icons.size() - 1);
        // The last icon added is the leftmost, so the well runs from its left edge to the right
        // edge of icon 0, with 3 pixels to spare.
        RECT well{last.left - 3, bar.top + 3, first.right + 3, bar.bottom - 3};
        DrawEdge(dc, &well, BDR_SUNKENOUTER, BF_RECT);
        for (size_t i = 0; i < icons.size(); ++i) {
            RECT ir = iconRect(i);
            // An entry without an icon handle draws nothing but keeps its slot, so its neighbours
            // do not move.
            if (icons[i].icon) DrawIconEx(dc, ir.left, ir.top, icons[i].icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
        }
    }
    gdi::closeWindowDC(dc);
}

// True means the bar has used up the event; false leaves it to the windows.
bool taskBarInput(const host::InputEvent& e) {
    using Kind = host::InputEvent::Kind;
    auto& s = state();
    POINT p{e.x, e.y};
    RECT bar = taskBarRect();
    bool onBar = PtInRect(&bar, p);
    if (s.capture || s.stylusDown) return false;    // a stroke that wanders onto the bar stays the program's
    if (!onBar) return false;
    // A window may lie over the task bar; then it gets the tap.
    for (kernel::Window* t : s.topLevels)
        if ((t->style & WS_VISIBLE) && PtInRect(&t->rect, p)) return false;
    auto& icons = s.notifyIcons;
    for (size_t i = 0; i < icons.size(); ++i) {
        RECT ir = iconRect(i);
        if (!PtInRect(&ir, p)) continue;
        UINT mouse = e.kind == Kind::StylusDown ? WM_LBUTTONDOWN : e.kind == Kind::StylusUp ? WM_LBUTTONUP : WM_MOUSEMOVE;
        // Moves over an icon are swallowed. Down and up are posted as the program's own callback
        // message, with the icon id in wParam and the mouse message in lParam.
        if (icons[i].callback && mouse != WM_MOUSEMOVE)
            PostMessageW(icons[i].hwnd, icons[i].callback, icons[i].id, mouse);
        return true;
    }
    return true;
}

// A window may own several icons with different ids, so all of them are removed in one pass.
void notifyIconsOfWindowGone(HWND hwnd) {
    auto& icons = state().notifyIcons;
    size_t before = icons.size();
    icons.erase(std::remove_if(icons.begin(), icons.end(), [hwnd](const NotifyIcon& i) { return i.hwnd == hwnd; }),
                icons.end());
    if (icons.size() != before) kernel::markScreenDirty(taskBarRect());
}

std::string notifyIconsJson() {
    std::ostringstream out;
    auto& icons = state().notifyIcons;
    for (size_t i = 0; i < icons.size(); ++i) {
        RECT r = iconRect(i);
        out << "{\"kind\":\"notifyicon\",\"owner\":" << reinterpret_cast<uintptr_t>(icons[i].hwnd)
            << ",\"id\":" << icons[i].id << ",\"callback\":" << icons[i].callback << ",\"rect\":[" << r.left << ","
            << r.top << "," << r.right << "," << r.bottom << "]}\n";
    }
    return out.str();
}

}  // namespace

void installTaskBar() {
    auto& hooks = state().shell;
    hooks.drawDesktop = drawDesktop;
    hooks.input = taskBarInput;
    hooks.windowGone = notifyIconsOfWindowGone;
    hooks.iconsJson = notifyIconsJson;
}

}  // namespace ce::shell

using ce::kernel::NotifyIcon;

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    // The owner must be a known window, since taps are posted to it.
    if (!data || !ce::kernel::lookup(data->hWnd)) return FALSE;
    auto& icons = ce::kernel::state().notifyIcons;
    // The window and the id together identify an icon; two windows may use the same id.
    auto it = std::find_if(icons.begin(), icons.end(),
                           [&](const NotifyIcon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
    switch (message) {
    case NIM_ADD: {
        if (it != icons.end()) return FALSE;
        NotifyIcon icon;
        icon.hwnd = data->hWnd;
        icon.id = data->uID;
        if (data->uFlags & NIF_MESSAGE) icon.callback = data->uCallbackMessage;
        if (data->uFlags & NIF_ICON) icon.icon = data->hIcon;
        // A tip that fills all 64 characters needs no terminator: the search then ends at the
        // limit and the whole array is taken.
        if (data->uFlags & NIF_TIP) icon.tip.assign(data->szTip, std::find(data->szTip, data->szTip + 64, u'\0'));
        icons.push_back(icon);
        break;
    }
    case NIM_MODIFY:
        if (it == icons.end()) return FALSE;
        // Fields whose flag is not set keep their former values.
        if (data->uFlags & NIF_MESSAGE) it->callback = data->uCallbackMessage;
        if (data->uFlags & NIF_ICON) it->icon = data->hIcon;
        if (data->uFlags & NIF_TIP) it->tip.assign(data->szTip, std::find(data->szTip, data->szTip + 64, u'\0'));
        break;
    case NIM_DELETE:
        if (it == icons.end()) return FALSE;
        // The icons added later each move one slot to the right.
        icons.erase(it);
        break;
    default:
        return FALSE;
    }
    const auto& p = ce::Process::get().profile();
    // Reached only after the list was handled successfully; the failing cases have returned
    // without a redraw.
    ce::kernel::markScreenDirty(RECT{0, p.screenHeight - ce::kernel::kTaskBarHeight, p.screenWidth, p.screenHeight});
    return TRUE;
}
