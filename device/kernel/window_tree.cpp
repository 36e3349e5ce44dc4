// Window classes, creation, destruction, the tree of windows and their rectangles.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "kernel.h"
#include "state.h"
#include "system/process.h"

namespace ce::kernel {

// The single state object is built on first use, so it is ready whichever caller comes first. The
// window map in it owns the windows; the tree and z-order lists hold plain pointers.
KernelState& state() {
    static KernelState s;
    return s;
}

namespace {

// Folds only ASCII letters, which makes class names case-insensitive for A to Z alone.
// UnregisterClassW repeats the same folding, and the two must agree or a registered class could
// not be found for removal.
std::u16string lower(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

uint32_t myPid() {
    static uint32_t pid = static_cast<uint32_t>(::getpid());
    return pid;
}

// The pid sits above the low 24 bits and the serial within them: pid 5 and serial 3 give
// 0x5000003. lookup, isRemote and ownerPid all depend on this layout.
HWND makeHandle(uint32_t serial) {
    return reinterpret_cast<HWND>((static_cast<uintptr_t>(myPid()) << 24) | serial);
}

// Accepts a string or an atom packed into the pointer. Strings use the folded map key, while atoms
// need a scan because the map is not keyed by them. A null name finds nothing.
std::shared_ptr<WindowClass> findClass(LPCWSTR name) {
    auto& s = state();
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, cls] : s.classes)
            if (cls->atom == atom) return cls;
        return nullptr;
    }
    auto it = s.classes.find(lower(name));
    return it == s.classes.end() ? nullptr : it->second;
}

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so both must be set for a caption to
// count. A captioned window therefore has the one-pixel frame as well, and its top inset is 1 + 16
// = 17.
Insets insetsOf(const Window* w) {
    Insets in;
    bool frame = (w->style & (WS_BORDER | WS_DLGFRAME)) || (w->exStyle & (WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE));
    if (frame) in.left = in.top = in.right = in.bottom = 1;
    if ((w->style & WS_CAPTION) == WS_CAPTION) in.top += kCaptionHeight;
    return in;
}

// Goes by the parent pointer, as CreateWindowExW does when it files a new window. The window
// itself stays alive, since these lists own nothing.
void removeFromParentList(Window* w) {
    auto& list = w->parent ? w->parent->children : state().topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

}  // namespace

// Resolves a handle only if its upper part is this process's pid and its serial is still
// registered. Callers repeat the lookup after sending a message, because a window procedure may
// destroy the window; a null result is how they notice.
Window* lookup(HWND hwnd) {
    auto v = reinterpret_cast<uintptr_t>(hwnd);
    if (!v || (v >> 24) != myPid()) return nullptr;
    auto& s = state();
    auto it = s.windows.find(static_cast<uint32_t>(v & 0xFFFFFF));
    return it == s.windows.end() ? nullptr : it->second.get();
}

// Values up to 0xFFFFFF carry no pid and so are neither local nor remote.
bool isRemote(HWND hwnd) {
    auto v = reinterpret_cast<uintptr_t>(hwnd);
    return v > 0xFFFFFF && (v >> 24) != myPid();
}

uint32_t ownerPid(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd) >> 24); }

std::vector<Window*>& topLevels() { return state().topLevels; }

Window* topLevelOf(Window* w) {
    while (w && w->isChild()) w = w->parent;
    return w;
}

// A captioned window of 100 by 60 gets the client rectangle {1, 17, 99, 59}. If the insets exceed
// the window, the far edge is pulled back to the near one, so the size becomes zero and never
// negative.
RECT clientRectInWindow(const Window* w) {
    Insets in = insetsOf(w);
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    RECT r{in.left, in.top, width - in.right, height - in.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Works together with clientOriginOnScreen: a child's rectangle is relative to its parent's client
// area, so the two call each other up to the top-level window. With a captioned top-level at (10,
// 20), the client origin is (11, 37), and a child at (5, 5) lands at (16, 42).
RECT windowRectOnScreen(const Window* w) {
    RECT r = w->rect;
    if (w->isChild()) {
        POINT o = clientOriginOnScreen(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

POINT clientOriginOnScreen(const Window* w) {
    RECT r = windowRectOnScreen(w);
    RECT c = clientRectInWindow(w);
    return POINT{r.left + c.left, r.top + c.top};
}

// Subtracts the top-level window's corner, not its client origin, so the result includes the
// caption and frame. A frameless child at screen (16, 42) in a window at (10, 20) gives (6, 22).
POINT clientOriginInTopLevel(const Window* w) {
    const Window* top = w;
    while (top->isChild()) top = top->parent;
    POINT o = clientOriginOnScreen(w);
    return POINT{o.x - top->rect.left, o.y - top->rect.top};
}

// The walk ends at the top-level window, so a hidden owner does not make its owned windows count
// as hidden.
bool visibleChain(const Window* w) {
    for (; w; w = w->isChild() ? w->parent : nullptr)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

bool enabledChain(const Window* w) {
    for (; w; w = w->isChild() ? w->parent : nullptr)
        if (w->style & WS_DISABLED) return false;
    return true;
}

// Makes the class record and files it under its folded name. A class needs a string name and a
// window procedure, and a name already taken is refused rather than replaced, so windows sharing
// the old record keep it. Both failures set the last error.
std::shared_ptr<WindowClass> registerClassRecord(const WNDCLASSW& wc, bool global) {
    auto& s = state();
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto key = lower(wc.lpszClassName);
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return nullptr;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->clsExtra = std::max(0, wc.cbClsExtra);
    // The bound limits what each window of the class allocates: a request for 10000 extra bytes is
    // recorded as 4096, and a negative one as 0.
    cls->wndExtra = std::clamp(wc.cbWndExtra, 0, 4096);
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    cls->global = global || (wc.style & CS_GLOBALCLASS);
    cls->atom = s.nextAtom++;
    s.classes[key] = cls;
    return cls;
}

}  // namespace ce::kernel

using namespace ce::kernel;

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) return 0;
    auto cls = registerClassRecord(*wc, false);
    return cls ? cls->atom : 0;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className || IS_INTRESOURCE(className)) return FALSE;
    auto& s = state();
    std::u16string key(className);
    for (auto& c : key)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    auto it = s.classes.find(key);
    if (it == s.classes.end()) return FALSE;
    // A class stays registered while a window in the map uses it, including one whose destruction
    // has begun but not finished.
    for (auto& [serial, w] : s.windows)
        if (w->cls == it->second) return FALSE;
    s.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
    auto cls = findClass(className);
    if (!cls || !wc) return FALSE;
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = cls->clsExtra;
    wc->cbWndExtra = cls->wndExtra;
    wc->hInstance = cls->instance;
    wc->hIcon = cls->icon;
    wc->hCursor = cls->cursor;
    wc->hbrBackground = cls->background;
    wc->lpszMenuName = nullptr;
    // This points into the class record's own string, so the caller may use it only while that
    // record exists.
    wc->lpszClassName = cls->name.c_str();
    return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount) {
    Window* w = lookup(hwnd);
    if (!w || !name || maxCount <= 0) return 0;
    // Leaves room for the terminator: "button" with maxCount 4 gives "but" and returns 3.
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), maxCount - 1);
    std::memcpy(name, w->cls->name.data(), static_cast<size_t>(n) * 2);
    name[n] = 0;
    return n;
}

namespace ce::kernel {

// A counter rather than a flag lets creations nest. The destructor lowers it on each return path,
// so a failed creation leaves the count balanced.
BuildScope::BuildScope() { ++state().building; }
BuildScope::~BuildScope() { --state().building; }

}  // namespace ce::kernel

// Registers the window first and then sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, showing
// it last. Each of these messages runs a procedure that may destroy the window, so the handle is
// looked up again before the next step. A null return means creation was refused or the window was
// gone before it could be shown.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto& s = state();
    // Children made in WM_CREATE belong to the window being built.
    const ce::kernel::BuildScope building;
    auto cls = findClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = nullptr;
    HWND owner = nullptr;
    if (style & WS_CHILD) {
        parent = lookup(parentHwnd);
        if (!parent) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    } else if (parentHwnd) {
        // The owner is raised to a top-level window, so passing a child's handle makes its
        // top-level ancestor the owner. An unknown or remote handle leaves the window without an
        // owner.
        Window* o = topLevelOf(lookup(parentHwnd));
        owner = o ? o->handle : nullptr;
    }
    const auto& profile = ce::Process::get().profile();
    // A default x also overrides the caller's y, and a default width overrides the height. On a
    // screen 240 high the default height is 240 - 26 = 214.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = profile.screenWidth;
        height = profile.screenHeight - kTaskBarHeight;
    }
    auto win = std::make_unique<Window>();
    Window* w = win.get();
    uint32_t serial = s.nextWindowSerial++ & 0xFFFFFF;
    if (!serial) serial = s.nextWindowSerial++;
    w->handle = makeHandle(serial);
    w->cls = cls;
    w->proc = cls->proc;
    w->parent = parent;
    w->owner = owner;
    // The visible bit is held back until the end. Were it set now, ShowWindow would find nothing
    // to change and skip WM_SHOWWINDOW and the first repaint.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // For a child the menu argument carries its control id.
    w->id = parent ? reinterpret_cast<UINT_PTR>(menu) : 0;
    w->instance = instance;
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (windowName && !IS_INTRESOURCE(windowName)) {
        w->text = windowName;
    } else if (windowName) {
        // An ordinal name (an icon id for SS_ICON) is kept as "#id".
        unsigned v = static_cast<unsigned>(reinterpret_cast<uintptr_t>(windowName));
        std::u16string digits;
        do digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10)); while (v /= 10);
        w->text = u"#" + digits;
    }
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    // The window must be in the map before the first message, or lookup would fail inside its own
    // procedure. Moving the unique_ptr doesn't move the window, so w stays valid.
    s.windows[serial] = std::move(win);
    if (parent) parent->children.push_back(w);   // new children go to the bottom of the z-order
    else s.topLevels.insert(s.topLevels.begin(), w);

    HWND hwnd = w->handle;
    CREATESTRUCTW cs{param, instance, menu, parentHwnd, height, width, y, x, static_cast<LONG>(style), windowName,
                     className, exStyle};
    // A zero answer to WM_NCCREATE cancels the creation, as does -1 from WM_CREATE. The window is
    // already registered by then, so it must be taken down through DestroyWindow.
    if (!sendMessage(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The lookup comes first so that WM_CREATE is not sent to a window its WM_NCCREATE handler
    // destroyed.
    if (!lookup(hwnd) || sendMessage(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (lookup(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    w = lookup(hwnd);
    if (!w) return nullptr;
    w->created = true;
    RECT c = clientRectInWindow(w);
    sendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    if ((w = lookup(hwnd)) == nullptr) return nullptr;
    sendMessage(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + c.left, w->rect.top + c.top));
    if ((w = lookup(hwnd)) == nullptr) return nullptr;
    // Tests the caller's style, since the stored one had the visible bit removed. Children are
    // shown without activation.
    if (style & WS_VISIBLE) ShowWindow(hwnd, parent ? SW_SHOWNA : SW_SHOW);
    return hwnd;
}

namespace {

// Sends WM_DESTROY to the window before its children are destroyed, and WM_NCDESTROY after them.
// Each message can run code that finishes the job, so a failed lookup ends the work at that point.
// The destroying flag is set first to make a nested DestroyWindow on the same handle return at
// once.
void destroyTree(Window* w) {
    HWND hwnd = w->handle;
    w->destroying = true;
    sendMessage(w, WM_DESTROY, 0, 0);
    if (!(w = lookup(hwnd))) return;
    // Children are destroyed before the window itself goes away.
    while (!w->children.empty()) {
        Window* child = w->children.front();
        destroyTree(child);
        if (!(w = lookup(hwnd))) return;
        // The child normally removed itself already. Erasing it again makes the loop advance even
        // when the nested call returned early.
        w->children.erase(std::remove(w->children.begin(), w->children.end(), child), w->children.end());
    }
    sendMessage(w, WM_NCDESTROY, 0, 0);
    if (!(w = lookup(hwnd))) return;
    windowGoingAway(w);
    removeFromParentList(w);
    releaseBacking(w);
    auto& s = state();
    auto it = s.windows.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd) & 0xFFFFFF));
    if (it != s.windows.end()) {
        // The record is kept in the graveyard instead of being freed here. Its handle stops
        // resolving at once, while window pointers held further up the call stack still refer to
        // allocated memory.
        s.graveyard.push_back(std::move(it->second));
        s.windows.erase(it);
    }
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w || w->destroying) return FALSE;
    auto& s = state();
    if (!w->isChild()) {
        // Owned windows go first.
        std::vector<HWND> owned;
        // Handles are collected before anything is destroyed, because destruction erases from the
        // map being walked. Handles also stay harmless if one owned window takes another with it:
        // DestroyWindow then just returns FALSE.
        for (auto& [serial, other] : s.windows)
            if (other->owner == hwnd && !other->isChild()) owned.push_back(other->handle);
        for (HWND o : owned) DestroyWindow(o);
        if (!(w = lookup(hwnd))) return TRUE;
    }
    // Hiding comes first, while the window still has its place in the tree: ShowWindow repaints
    // what it covered and passes focus and activation on.
    if (w->style & WS_VISIBLE) ShowWindow(hwnd, SW_HIDE);
    if (!(w = lookup(hwnd))) return TRUE;
    destroyTree(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    // Remote handles are accepted by their form alone; a local one stops counting as soon as its
    // destruction begins.
    if (isRemote(hwnd)) return TRUE;
    Window* w = lookup(hwnd);
    return w && !w->destroying;
}

HWND GetParent(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w) return nullptr;
    return w->isChild() ? w->parent->handle : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    Window* w = lookup(child);
    Window* p = lookup(newParent);
    if (!w || !w->isChild() || !p) return nullptr;
    HWND old = w->parent->handle;
    // The old area must be exposed before the parent changes, since the screen position is
    // computed through the parent. The rectangle itself is kept, so the same coordinates now apply
    // in the new parent's client area.
    exposeBehind(w, windowRectOnScreen(w));
    removeFromParentList(w);
    w->parent = p;
    p->children.insert(p->children.begin(), w);
    invalidateWindowArea(w);
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = lookup(hwnd);
    if (!w) return nullptr;
    // Siblings are the parent's children or, for other windows, all top-level ones. The lists run
    // from topmost to bottom, so GW_HWNDNEXT moves down the z-order and GW_HWNDPREV up.
    auto& list = w->isChild() ? w->parent->children : state().topLevels;
    auto it = std::find(list.begin(), list.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST: return list.empty() ? nullptr : list.front()->handle;
    case GW_HWNDLAST: return list.empty() ? nullptr : list.back()->handle;
    case GW_HWNDNEXT: return (it != list.end() && it + 1 != list.end()) ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV: return (it != list.end() && it != list.begin()) ? (*(it - 1))->handle : nullptr;
    case GW_OWNER: return w->isChild() ? nullptr : w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->handle;
    default: return nullptr;
    }
}

// Holds for descendants at any depth, but not for the window itself.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = lookup(hwnd);
    while (w && w->isChild()) {
        w = w->parent;
        if (w->handle == parent) return TRUE;
    }
    return FALSE;
}

HWND GetDesktopWindow() { return nullptr; }

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = lookup(dialog);
    if (!w) return nullptr;
    // Searches direct children only, topmost first. Ids also match on their low 16 bits, so asking
    // for 5 finds a child whose id is 0x10005.
    for (Window* c : w->children)
        if (static_cast<int>(c->id) == id || static_cast<WORD>(c->id) == static_cast<WORD>(id)) return c->handle;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = lookup(hwnd);
    return w && w->isChild() ? static_cast<int>(w->id) : 0;
}

namespace {

// The whole slot must fit: with 8 extra bytes, index 4 is accepted for a width of 4 but not for 8.
LONG_PTR* extraSlot(Window* w, int index, size_t width) {
    if (index < 0 || static_cast<size_t>(index) + width > w->extra.size()) return nullptr;
    return reinterpret_cast<LONG_PTR*>(w->extra.data() + index);
}

// The negative GWL_ indices select fields of the window; an index from 0 up is a byte offset into
// its extra bytes. Offsets need not be aligned, so values are copied with memcpy rather than read
// through a pointer.
LONG_PTR readLong(Window* w, int index, bool pointerSized) {
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_USERDATA: return w->userData;
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->isChild() ? w->parent->handle : w->owner);
    default: break;
    }
    size_t width = pointerSized ? sizeof(LONG_PTR) : sizeof(LONG);
    if (index < 0 || static_cast<size_t>(index) + width > w->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (pointerSized) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LONG_PTR writeLong(Window* w, int index, LONG_PTR value, bool pointerSized) {
    // Reading first supplies the return value, and for a bad offset it also sets the last error
    // before the write is refused below.
    LONG_PTR old = readLong(w, index, pointerSized);
    switch (index) {
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    case GWL_ID: w->id = static_cast<UINT_PTR>(value); return old;
    case GWL_USERDATA: w->userData = value; return old;
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWL_HWNDPARENT:
        // Only the owner can be changed this way. A child keeps its parent, because reparenting
        // must also update the child lists, which SetParent does.
        if (!w->isChild()) w->owner = reinterpret_cast<HWND>(value);
        return old;
    default: break;
    }
    size_t width = pointerSized ? sizeof(LONG_PTR) : sizeof(LONG);
    if (!extraSlot(w, index, width)) return 0;
    if (pointerSized) std::memcpy(w->extra.data() + index, &value, sizeof value);
    else {
        LONG v = static_cast<LONG>(value);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
    }
    return old;
}

}  // namespace

LONG GetWindowLongW(HWND hwnd, int index) {
    Window* w = lookup(hwnd);
    return w ? static_cast<LONG>(readLong(w, index, false)) : 0;
}
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    Window* w = lookup(hwnd);
    return w ? static_cast<LONG>(writeLong(w, index, value, false)) : 0;
}
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Window* w = lookup(hwnd);
    return w ? readLong(w, index, true) : 0;
}
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Window* w = lookup(hwnd);
    return w ? writeLong(w, index, value, true) : 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!lookup(hwnd)) return FALSE;
    // The text travels as a message, so the window's procedure decides how to store it; the two
    // getters below ask in the same way.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    if (!lookup(hwnd) || !text || maxCount <= 0) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd) {
    if (!lookup(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = lookup(hwnd);
    if (!w || !rect) return FALSE;
    *rect = windowRectOnScreen(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = lookup(hwnd);
    if (!w || !rect) return FALSE;
    RECT c = clientRectInWindow(w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = lookup(hwnd);
    return w && visibleChain(w);
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = lookup(hwnd);
    // Looks at the window's own bit only, unlike IsWindowVisible, which also takes the ancestors
    // into account.
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    // The result tells whether the window was disabled before the call, not whether the call
    // worked.
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable == !wasDisabled) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (!enable) {
        // A disabled window must not keep the input: focus is dropped if it or a descendant has
        // it, and capture if the window itself holds it.
        HWND f = focusWindow();
        if (f && (f == hwnd || IsChild(hwnd, f))) SetFocus(nullptr);
        if (state().capture == hwnd) ReleaseCapture();
    }
    sendMessage(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if ((w = lookup(hwnd))) invalidateWindowArea(w);
    return wasDisabled;
}

namespace {

// Shared by MoveWindow and SetWindowPos. Geometry and z-order are settled before WM_SIZE and
// WM_MOVE go out, so a handler that asks for the window's rectangle sees the new one.
void placeWindow(Window* w, int x, int y, int cx, int cy, UINT flags) {
    HWND hwnd = w->handle;
    RECT old = w->rect;
    RECT next = old;
    // Shifts the whole rectangle, which keeps its size: {10, 10, 60, 40} moved to (30, 10) becomes
    // {30, 10, 80, 40}.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&next, x - old.left, y - old.top);
    if (!(flags & SWP_NOSIZE)) {
        next.right = next.left + std::max(0, cx);
        next.bottom = next.top + std::max(0, cy);
    }
    bool moved = next.left != old.left || next.top != old.top;
    bool sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
    if (moved || sized) {
        // Must run while the rectangle still holds the old position, or the area left behind would
        // not be repainted.
        if (visibleChain(w)) exposeBehind(w, windowRectOnScreen(w));
        w->rect = next;
        // The backing surface fits the old size, so it can't be kept after a resize.
        if (sized && w->backing) releaseBacking(w);
        if (visibleChain(w)) {
            // A top-level window that only moved still has valid pixels in its backing surface, so
            // composing the screen again is enough and nothing has to be painted.
            if (!w->isChild() && !sized) {
                markScreenDirty(windowRectOnScreen(w));
            } else {
                invalidateWindowArea(w);
            }
            // Children move with their parent; a parent's move repaints them in its backing store.
            if (w->isChild()) invalidateWindowArea(w);
        }
    }
    if (!(flags & SWP_NOZORDER)) {
        HWND after = nullptr;
        auto& list = w->isChild() ? w->parent->children : state().topLevels;
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        if (after == nullptr) list.insert(list.begin(), w);
        if (visibleChain(w)) invalidateWindowArea(w);
    }
    if (sized) {
        RECT c = clientRectInWindow(w);
        sendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
        if (!(w = lookup(hwnd))) return;
    }
    if (moved) {
        RECT c = clientRectInWindow(w);
        sendMessage(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + c.left, w->rect.top + c.top));
    }
}

}  // namespace

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    // Without SWP_NOZORDER the move would also bring the window to the front.
    placeWindow(w, x, y, width, height, SWP_NOZORDER);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (!(flags & SWP_NOZORDER) && insertAfter == HWND_BOTTOM) {
        auto& list = w->isChild() ? w->parent->children : state().topLevels;
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        list.push_back(w);
        // The window is already at the bottom; without this flag placeWindow would put it back in
        // front.
        flags |= SWP_NOZORDER;
        if (visibleChain(w)) exposeBehind(w, windowRectOnScreen(w));
    }
    placeWindow(w, x, y, cx, cy, flags);
    if (!(w = lookup(hwnd))) return TRUE;
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Returns the earlier visibility rather than success. Minimizing is treated as hiding, and only
// top-level windows are activated.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
    bool activate = show && !w->isChild() && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE;
    if (show == static_cast<bool>(wasVisible)) {
        // Showing a window that is already visible still activates it, though no WM_SHOWWINDOW is
        // sent.
        if (activate) activateTopLevel(w, WA_ACTIVE);
        return wasVisible;
    }
    // Sent before the style changes, so the handler still sees the old visibility.
    sendMessage(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = lookup(hwnd))) return wasVisible;
    if (show) {
        w->style |= WS_VISIBLE;
        if (visibleChain(w)) invalidateWindowArea(w);
        if (activate) {
            activateTopLevel(w, WA_ACTIVE);
            ce::Process::get().host().raise();
        }
    } else {
        // The visibility test has to come before the bit is cleared, as afterwards it would fail
        // and the uncovered area would stay stale.
        if (visibleChain(w)) exposeBehind(w, windowRectOnScreen(w));
        w->style &= ~WS_VISIBLE;
        HWND f = focusWindow();
        if (f && (f == hwnd || IsChild(hwnd, f))) {
            // The focus leaves a hidden window: the parent (or nobody) takes it.
            SetFocus(w->isChild() ? w->parent->handle : nullptr);
        }
        if (!w->isChild() && state().active == hwnd) {
            HWND next = nullptr;
            // Activation passes to the frontmost top-level window that is visible and enabled; if
            // there is none, no window stays active.
            for (Window* t : state().topLevels)
                if (t != w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
                    next = t->handle;
                    break;
                }
            Window* nw = lookup(next);
            if (nw) activateTopLevel(nw, WA_ACTIVE);
            else activateTopLevel(nullptr, WA_INACTIVE);
        }
    }
    return wasVisible;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = lookup(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = clientOriginOnScreen(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = lookup(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = clientOriginOnScreen(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// A null or unknown handle leaves its origin at (0, 0), which stands for screen coordinates. From
// a client origin of (11, 37) to the screen, each point grows by (11, 37).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (Window* w = lookup(from)) a = clientOriginOnScreen(w);
    if (Window* w = lookup(to)) b = clientOriginOnScreen(w);
    for (UINT i = 0; i < count; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    // Each offset is packed as 16 bits, so -3 appears as 0xFFFD and must be read back as a signed
    // value.
    return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}
