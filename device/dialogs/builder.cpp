#include "dialogs/builder.h"

#include <algorithm>

#include "dialogs/control_ids.h"
#include "dialogs/dialog_state.h"
#include "dialogs/dialogs.h"
#include "kernel/kernel.h"

namespace ce::dialogs {

RECT workArea() {
    // The task bar's height on this device's shell.
    constexpr int kTaskBarHeight = 26;
    int w = GetSystemMetrics(SM_CXSCREEN);
    int h = GetSystemMetrics(SM_CYSCREEN);
    return RECT{0, 0, w, std::max(0, h - kTaskBarHeight)};
}

namespace {

constexpr int kMaxScreensPerDialog = 2;

struct Pixels {
    int x, y, cx, cy;
};

Pixels toPixels(bool units, int x, int y, int cx, int cy, const BaseUnits& b) {
    if (!units) return {x, y, cx, cy};
    return {unitsToPixelsX(x, b), unitsToPixelsY(y, b), unitsToPixelsX(cx, b), unitsToPixelsY(cy, b)};
}

// Places the whole window of `size` per the dialog style: centred in the work area (DS_CENTER),
// at screen coordinates (DS_ABSALIGN), or relative to the owner's client area; kept on the screen.
POINT placeWindow(const DialogLayout& l, const Pixels& px, SIZE size, HWND owner) {
    RECT work = workArea();
    POINT pos{px.x, px.y};
    if (l.style & DS_CENTER) {
        pos.x = work.left + (work.right - work.left - size.cx) / 2;
        pos.y = work.top + (work.bottom - work.top - size.cy) / 2;
    } else if (!(l.style & DS_ABSALIGN) && owner) {
        ClientToScreen(owner, &pos);
    }
    if (l.style & WS_CHILD) return POINT{px.x, px.y};
    pos.x = std::min<LONG>(pos.x, std::max<LONG>(0, work.right - size.cx));
    pos.y = std::min<LONG>(pos.y, std::max<LONG>(0, work.bottom - size.cy));
    pos.x = std::max<LONG>(pos.x, 0);
    pos.y = std::max<LONG>(pos.y, 0);
    return pos;
}

bool createControls(HWND dialog, const DialogLayout& l, HINSTANCE instance, HFONT font, const BaseUnits& b) {
    for (const ItemLayout& item : l.items) {
        Pixels p = toPixels(l.inDialogUnits, item.x, item.y, item.cx, item.cy, b);
        DWORD style = (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
        const void* data = item.creationData.empty() ? nullptr : item.creationData.data();
        HWND c = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), style, p.x, p.y,
                                 std::max(0, p.cx), std::max(0, p.cy), dialog,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                 const_cast<void*>(data));
        if (!c) return false;
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

}  // namespace

HWND buildDialog(const DialogLayout& l, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param,
                 bool showIfVisible, void* appData) {
    // The dialog is given out to the window list only with its controls and after WM_INITDIALOG.
    const ce::kernel::BuildScope building;
    if (owner && !IsWindow(owner)) owner = nullptr;
    bool child = (l.style & WS_CHILD) != 0;
    if (child && !owner) return nullptr;
    if (!child) owner = topLevelOf(owner);

    DialogFont font = createDialogFont(l.font);
    BaseUnits units = baseUnitsOf(font.font);
    Pixels px = toPixels(l.inDialogUnits, l.x, l.y, l.cx, l.cy, units);
    if (!child) {
        // A top-level window keeps a backing store of its whole size, so a template's units times a large
        // font must not reach sizes no screen shows: beyond twice the screen nothing could be used anyway.
        px.cx = std::min(px.cx, kMaxScreensPerDialog * GetSystemMetrics(SM_CXSCREEN));
        px.cy = std::min(px.cy, kMaxScreensPerDialog * GetSystemMetrics(SM_CYSCREEN));
    }

    DWORD style = l.style & ~static_cast<DWORD>(WS_VISIBLE);
    DWORD exStyle = l.exStyle;
    if (l.style & DS_MODALFRAME) {
        // The modal frame is the device's one-pixel border.
        exStyle |= WS_EX_DLGMODALFRAME;
        style |= WS_BORDER;
    }
    if (!child) exStyle |= WS_EX_CONTROLPARENT;
    const char16_t* cls = l.className.empty() ? kDialogClassName : l.className.c_str();
    HWND dialog = CreateWindowExW(exStyle, cls, l.title.c_str(), style, 0, 0, std::max(0, px.cx),
                                  std::max(0, px.cy), owner, nullptr, instance, nullptr);
    if (!dialog) {
        if (font.owned) DeleteObject(font.font);
        return nullptr;
    }
    DialogState* s = ensureState(dialog);
    if (!s) {
        if (font.owned) DeleteObject(font.font);
        DestroyWindow(dialog);
        return nullptr;
    }
    s->font = font.font;
    s->ownsFont = font.owned;
    s->units = units;
    s->appData = appData;

    // The template gives the client size; the frame and caption come on top of it.
    RECT wr{}, cr{};
    GetWindowRect(dialog, &wr);
    GetClientRect(dialog, &cr);
    SIZE size{px.cx + (wr.right - wr.left) - (cr.right - cr.left), px.cy + (wr.bottom - wr.top) - (cr.bottom - cr.top)};
    POINT pos = placeWindow(l, px, size, owner);
    SetWindowPos(dialog, nullptr, pos.x, pos.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);

    s->proc = proc;
    if (l.font.present) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font.font), FALSE);
    if ((s = stateOf(dialog)) == nullptr) return nullptr;
    // WM_SETFONT handled by the dialog manager drops ownership; the dialog still owns what it made.
    s->font = font.font;
    s->ownsFont = font.owned;

    if (!createControls(dialog, l, instance, font.font, units)) {
        DestroyWindow(dialog);
        return nullptr;
    }

    HWND first = firstTabStop(dialog);
    LRESULT setFocusHere = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog)) return nullptr;
    if (setFocusHere && first && IsWindow(first)) setDialogFocus(dialog, first);

    s = stateOf(dialog);
    if (showIfVisible && (l.style & WS_VISIBLE) && s && !s->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    return dialog;
}

INT_PTR runModal(HWND dialog, HWND owner) {
    DialogState* s = stateOf(dialog);
    if (!s) return -1;
    s->modal = true;
    owner = topLevelOf(owner);
    if (owner == dialog) owner = nullptr;
    s->owner = owner;
    bool disabledHere = false;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        s->ownerDisabled = disabledHere = true;
    }
    if (!s->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    MSG msg{};
    while ((s = stateOf(dialog)) != nullptr && !s->ended) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // The program is quitting: end the dialog and leave the quit for the caller's loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    INT_PTR result = (s && s->ended) ? s->result : 0;
    // EndDialog gives the owner back at once; a dialog that went away otherwise gives it back here.
    bool reenable = s ? s->ownerDisabled : disabledHere;
    if (s) s->ownerDisabled = false;
    if (reenable && owner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) {
        bool wasActive = GetActiveWindow() == dialog || !IsWindowVisible(dialog);
        DestroyWindow(dialog);
        if (owner && IsWindow(owner) && IsWindowVisible(owner) && wasActive) SetActiveWindow(owner);
    }
    return result;
}

}  // namespace ce::dialogs
