// COMBOBOX (drop-down list): a closed box showing the selection and a drop button; a tap drops the
// items as a popup list below the box (above it when there is no room below).
//
// Notifications, in the order they are sent (the list is already closed when the first one arrives,
// so a program may open a dialog from any of them):
//   chosen in the list:   CBN_SELCHANGE (only when the selection changed), CBN_SELENDOK, CBN_CLOSEUP
//   cancelled:            CBN_SELENDCANCEL, CBN_CLOSEUP
//   dropped:              CBN_DROPDOWN, before the list appears
//   keys on the closed box: CBN_SELCHANGE
#include <algorithm>
#include <new>

#include "classes.h"
#include "commctrl_util.h"
#include "listbox_window.h"

namespace ce::controls {

namespace {

constexpr int kButtonWidth = ScrollBar::kWidth;
constexpr UINT kVkF4 = 0x73;

// Climbs from a child window through its parents to the first window without WS_CHILD, or to the
// last one that has no parent. The result owns the dropped list, which is a popup and not a child
// of the box.
HWND topLevelOf(HWND hwnd) {
    HWND top = hwnd;
    while (GetWindowLongW(top, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetParent(top);
        if (!parent) break;
        top = parent;
    }
    return top;
}

// State of one combo window. The items and the selection live in model_, which the dropped list
// reads through a pointer, so box and list show the same data. Two heights are kept apart:
// boxHeight_ is what the window really has, dropHeight_ is what the program asked for and limits
// the list. dropped_ and list_ are set and cleared together.
class ComboBox {
public:
    // The height given at creation covers box and list together; it is saved here because
    // WM_CREATE shrinks the window to one line.
    ComboBox(HWND hwnd, const CREATESTRUCTW& cs)
        : hwnd_(hwnd), style_(static_cast<DWORD>(cs.style)), dropHeight_(cs.cy) {}

    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    int itemHeight() const { return lineH_ + 1; }
    void measure();
    void fitBox();
    void invalidate() { InvalidateRect(hwnd_, nullptr, FALSE); }
    void paint();

    void drop();
    void closeList();
    void choose(int index);
    void cancel();
    void refreshList();

    void onKeyDown(UINT vk, bool alt);
    void onKeyUp(UINT vk);
    void moveSelection(UINT vk);
    LRESULT comboMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

    HWND hwnd_;
    DWORD style_;
    ListModel model_;
    HFONT font_ = nullptr;
    int lineH_ = 13;
    int boxHeight_ = 20;
    int dropHeight_;
    // Until WM_CREATE has measured the font, boxHeight_ is only a default, so the sizing messages
    // must not compare against it.
    bool created_ = false;
    HWND list_ = nullptr;
    bool dropped_ = false;
    bool focused_ = false;
    bool upSeen_ = false;     // a key-down of VK_UP / VK_DOWN reached us and its key-up has not
    bool downSeen_ = false;
};

// Must run before fitBox() whenever the font changes. A 13-pixel line gives a box of 19; without a
// device context the previous line height stays in use.
void ComboBox::measure() {
    ClientDC dc(hwnd_);
    if (dc.dc()) lineH_ = lineHeight(dc.dc(), font_);
    boxHeight_ = lineH_ + 6;
}

// The box is one line high whatever height it is given; a taller height is the dropped list's.
void ComboBox::fitBox() {
    RECT w{};
    GetWindowRect(hwnd_, &w);
    if (w.bottom - w.top == boxHeight_) return;
    // The height passed equals boxHeight_, so the WM_WINDOWPOSCHANGING and WM_SIZE handlers do not
    // mistake this call for a new drop height.
    SetWindowPos(hwnd_, nullptr, 0, 0, w.right - w.left, boxHeight_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ComboBox::paint() {
    PaintScope ps(hwnd_);
    HDC hdc = ps.dc();
    if (!hdc) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    const bool enabled = IsWindowEnabled(hwnd_);
    frameSolid(hdc, client, enabled ? kBlack : kGrey);

    // In a box narrower than the button, the max keeps the button's left edge inside the frame.
    RECT button{std::max(client.left + 1, client.right - 1 - kButtonWidth), client.top + 1, client.right - 1,
                client.bottom - 1};
    fillSolid(hdc, button, kFace);
    RECT edge = button;
    DrawEdge(hdc, &edge, dropped_ ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
    drawArrowGlyph(hdc, button, ArrowDir::Down, enabled ? kBlack : kGrey);

    RECT field{client.left + 1, client.top + 1, button.left, client.bottom - 1};
    fillSolid(hdc, field, kWhite);
    // The inverted text marks the focus on the closed box only; while the list is down or the box
    // is disabled, the field stays white.
    const bool highlight = focused_ && !dropped_ && enabled;
    RECT textBox = field;
    InflateRect(&textBox, -1, -1);
    if (highlight) fillSolid(hdc, textBox, kBlack);
    if (const auto* item = model_.item(model_.selection())) {
        SelectScope font(hdc, font_);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, !enabled ? kGrey : highlight ? kWhite : kBlack);
        // Centres the line: a box of 19 has a field 17 high, so a 13-pixel line starts 2 pixels
        // below the field's top.
        const int y = field.top + ((field.bottom - field.top) - lineH_) / 2;
        ExtTextOutW(hdc, textBox.left + 2, y, ETO_CLIPPED, &textBox, item->text.c_str(),
                    static_cast<UINT>(item->text.size()), nullptr);
    }
}

// Opens the list if the box is enabled and not yet dropped. dropped_ turns true only once the list
// window exists, so a failed creation leaves the box closed.
void ComboBox::drop() {
    if (dropped_ || !IsWindowEnabled(hwnd_)) return;
    HWND self = hwnd_;
    notifyCommand(self, CBN_DROPDOWN);   // the program may still fill the list
    // The handler of CBN_DROPDOWN may have destroyed the box, so the window is checked through the
    // local copy before a member is read. The item count is taken after this point for the same
    // reason: it may have changed.
    if (!IsWindow(self) || dropped_) return;

    RECT box{};
    GetWindowRect(hwnd_, &box);
    const int ih = itemHeight();
    // The 2 is the list's top and bottom border. With dropHeight_ 100, a box of 19 and items of
    // 14, (100 - 19 - 2) / 14 gives 5 rows; three items need only 3 rows, a height of 44. An empty
    // list still gets one row.
    const int wanted = std::max(1, (dropHeight_ - boxHeight_ - 2) / ih);
    int rows = std::min(wanted, std::max(1, model_.count()));
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    const int below = screenH - box.bottom;
    const int above = box.top;
    int height = rows * ih + 2;
    int y = box.bottom;
    // Below is preferred. If the list does not fit there, it goes above when it fits or when there
    // is more room, otherwise it stays below with fewer rows. On a screen 320 high, a box from 281
    // to 300 leaves 20 below, so a list of 72 goes above at 281 - 72 = 209. At least one row
    // remains on either side.
    if (height > below) {
        if (above >= height || above > below) {
            rows = std::min(rows, std::max(1, (above - 2) / ih));
            height = rows * ih + 2;
            y = box.top - height;
        } else {
            rows = std::max(1, (below - 2) / ih);
            height = rows * ih + 2;
        }
    }

    // params is a local that lasts only for this call, while the model it points to is the box's
    // own.
    ComboListParams params{hwnd_, &model_, font_, (style_ & CBS_DISABLENOSCROLL) != 0};
    const DWORD listStyle = WS_POPUP | WS_BORDER | (style_ & WS_VSCROLL);
    HWND list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kComboListClass, u"", listStyle, box.left, y,
                                box.right - box.left, height, topLevelOf(hwnd_), nullptr, nullptr, &params);
    if (!list) return;
    list_ = list;
    dropped_ = true;
    // Shown without activation, so the focus stays on the box and the keys keep coming to
    // onKeyDown(), which passes them on.
    ShowWindow(list, SW_SHOWNA);
    // With the capture, taps outside the list are delivered to the list as well.
    SetCapture(list);
    invalidate();
}

// Takes the list down without telling the program; choose(), cancel() and CB_SHOWDROPDOWN send the
// notifications that fit their case afterwards.
void ComboBox::closeList() {
    if (!dropped_) return;
    dropped_ = false;   // first: the list's capture loss must not cancel again
    HWND list = list_;
    list_ = nullptr;
    if (GetCapture() == list) ReleaseCapture();
    if (IsWindow(list)) DestroyWindow(list);
    invalidate();
}

// Ends a drop with a choice. Picking the item already selected, or an index the model refuses,
// skips CBN_SELCHANGE but still sends the two closing notifications.
void ComboBox::choose(int index) {
    if (!dropped_) return;
    closeList();
    const bool changed = model_.valid(index) && model_.select(index);
    if (changed) invalidate();
    HWND self = hwnd_;   // the program may destroy us from any notification
    if (changed) notifyCommand(self, CBN_SELCHANGE);
    if (!IsWindow(self)) return;
    notifyCommand(self, CBN_SELENDOK);
    if (!IsWindow(self)) return;
    notifyCommand(self, CBN_CLOSEUP);
}

// Ends a drop and leaves the selection as it was. It does nothing on a closed box, so focus loss
// and disabling can call it without checking.
void ComboBox::cancel() {
    if (!dropped_) return;
    closeList();
    HWND self = hwnd_;
    notifyCommand(self, CBN_SELENDCANCEL);
    if (!IsWindow(self)) return;
    notifyCommand(self, CBN_CLOSEUP);
}

// Needed after a change of items or selection: the dropped list draws from the same model and has
// to be told that it changed.
void ComboBox::refreshList() {
    invalidate();
    if (dropped_ && list_) SendMessageW(list_, kComboListRefresh, 0, 0);
}

// Keys on the closed box move the selection directly.
void ComboBox::moveSelection(UINT vk) {
    const int n = model_.count();
    if (n == 0) return;
    const int sel = model_.selection();
    int target;
    switch (vk) {
    case VK_UP: case VK_LEFT: target = sel < 0 ? 0 : sel - 1; break;
    case VK_DOWN: case VK_RIGHT: target = sel < 0 ? 0 : sel + 1; break;
    // A page is one row less than fits in the drop height: (100 - 19) / 14 - 1 = 4. With no
    // selection, sel is -1, so Page Down aims at 3 and Page Up at -5, which the clamp below turns
    // into 0.
    case VK_PRIOR: target = sel - std::max(1, (dropHeight_ - boxHeight_) / itemHeight() - 1); break;
    case VK_NEXT: target = sel + std::max(1, (dropHeight_ - boxHeight_) / itemHeight() - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    default: return;
    }
    target = std::clamp(target, 0, n - 1);
    // At either end the clamp yields the current item, select() reports no change and the program
    // hears nothing.
    if (model_.select(target)) {
        invalidate();
        notifyCommand(hwnd_, CBN_SELCHANGE);
    }
}

// A closed box moves its selection or drops; a dropped one handles the closing keys itself and
// forwards the rest. The flags are set before anything else so that onKeyUp() can pair the release
// with this press.
void ComboBox::onKeyDown(UINT vk, bool alt) {
    if (vk == VK_UP) upSeen_ = true;
    if (vk == VK_DOWN) downSeen_ = true;
    const bool toggle = vk == kVkF4 || (alt && (vk == VK_UP || vk == VK_DOWN));   // F4, Alt+arrow
    if (!dropped_) {
        if (toggle) drop();
        else moveSelection(vk);
        return;
    }
    if (toggle || vk == VK_RETURN) {
        // The list knows which row is highlighted, so it is asked; a negative answer means there
        // is none, and closing then counts as a cancel.
        const int hot = static_cast<int>(SendMessageW(list_, kComboListHot, 0, 0));
        if (hot >= 0) choose(hot);
        else cancel();
        return;
    }
    if (vk == VK_ESCAPE) {
        cancel();
        return;
    }
    // The list does not have the focus, so its navigation keys have to be handed on from here.
    SendMessageW(list_, WM_KEYDOWN, vk, 0);
}

// A key-up of Up or Down whose key-down went elsewhere (a program forwarding the hardware keys)
// acts as the press, so each press moves exactly once.
void ComboBox::onKeyUp(UINT vk) {
    // For a key other than Up this binds to downSeen_, but the next line returns before the flag
    // is used for keys that are not arrows.
    bool& seen = vk == VK_UP ? upSeen_ : downSeen_;
    if (vk != VK_UP && vk != VK_DOWN) return;
    // A normal press set the flag and already moved, so its release only clears it. A release with
    // the flag unset does the move itself, through the list when it is down.
    if (seen) {
        seen = false;
        return;
    }
    if (dropped_) SendMessageW(list_, WM_KEYDOWN, vk, 0);
    else moveSelection(vk);
}

// Answers the CB_ messages. handled turns false only for messages not listed here, which handle()
// then gives to DefWindowProcW.
LRESULT ComboBox::comboMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    // The narrowing brings a -1 sent by the program back as -1 instead of a huge positive index.
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    // A lambda, so lParam is read as a string only in the cases that carry one, after their null
    // check.
    const auto text = [lParam]() { return std::u16string(reinterpret_cast<const char16_t*>(lParam)); };
    try {
        switch (msg) {
        case CB_ADDSTRING: {
            if (!lParam) return CB_ERR;
            const int at = model_.add(text(), (style_ & CBS_SORT) != 0);
            refreshList();
            return at;
        }
        case CB_INSERTSTRING: {
            if (!lParam) return CB_ERR;
            const int at = model_.insert(index, text());
            if (at >= 0) refreshList();
            return at >= 0 ? at : CB_ERR;
        }
        case CB_DELETESTRING: {
            const int left = model_.remove(index);
            if (left < 0) return CB_ERR;
            refreshList();
            return left;
        }
        case CB_RESETCONTENT:
            model_.clear();
            refreshList();
            return CB_OKAY;
        case CB_GETCOUNT:
            return model_.count();
        case CB_GETCURSEL:
            return model_.selection() >= 0 ? model_.selection() : CB_ERR;
        case CB_SETCURSEL:
            // An index the model refuses clears the selection and still returns CB_ERR. Selections
            // made by message send no CBN_SELCHANGE, unlike those made by keys or taps.
            if (!model_.valid(index)) {
                if (model_.select(-1)) refreshList();
                return CB_ERR;
            }
            if (model_.select(index)) refreshList();
            return index;
        // The message carries no buffer size: the caller must provide room for the length from
        // CB_GETLBTEXTLEN plus one unit for the terminator.
        case CB_GETLBTEXT: {
            const auto* item = model_.item(index);
            auto* out = reinterpret_cast<char16_t*>(lParam);
            if (!item || !out) return CB_ERR;
            item->text.copy(out, item->text.size());
            out[item->text.size()] = 0;
            return static_cast<LRESULT>(item->text.size());
        }
        case CB_GETLBTEXTLEN: {
            const auto* item = model_.item(index);
            return item ? static_cast<LRESULT>(item->text.size()) : CB_ERR;
        }
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
            if (!lParam) return CB_ERR;
            const int found = model_.find(index, text(), msg == CB_FINDSTRINGEXACT);
            if (found < 0) return CB_ERR;
            // CB_SELECTSTRING is a search that also selects the hit; the two find messages leave
            // the selection alone.
            if (msg == CB_SELECTSTRING && model_.select(found)) refreshList();
            return found;
        }
        case CB_GETITEMDATA: {
            const auto* item = model_.item(index);
            return item ? item->data : CB_ERR;
        }
        case CB_SETITEMDATA: {
            auto* item = model_.item(index);
            if (!item) return CB_ERR;
            item->data = lParam;
            return CB_OKAY;
        }
        // Closing by message sends CBN_CLOSEUP alone, with neither CBN_SELENDOK nor
        // CBN_SELENDCANCEL.
        case CB_SHOWDROPDOWN:
            if (wParam) drop();
            else if (dropped_) {
                closeList();
                notifyCommand(hwnd_, CBN_CLOSEUP);
            }
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return dropped_ ? TRUE : FALSE;
        case CB_GETITEMHEIGHT:
            // A wParam of -1 asks for the closed box, other values for a row of the list.
            return wParam == static_cast<WPARAM>(-1) ? boxHeight_ : itemHeight();
        case CB_GETDROPPEDCONTROLRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (!out) return CB_ERR;
            GetWindowRect(hwnd_, out);
            // Computed from the stored height and not from the list window, so it can be answered
            // while the box is closed.
            out->bottom = out->top + dropHeight_;
            return TRUE;
        }
        case CB_GETEDITSEL:
            return CB_ERR;   // a drop-down list has no edit field
        default:
            handled = false;
            return 0;
        }
    } catch (const std::bad_alloc&) {
        // Exceptions from growing the model end here and do not pass through the window procedure.
        // CBN_ERRSPACE is negative, so the cast cuts it to the 16 bits that WM_COMMAND has for a
        // code.
        notifyCommand(hwnd_, static_cast<WORD>(CBN_ERRSPACE));
        return CB_ERRSPACE;
    } catch (const std::length_error&) {
        return CB_ERRSPACE;
    }
}

LRESULT ComboBox::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESCRIBE_CONTROL: {
        ControlDescription& d = descriptionFrom(lParam);
        describeList(d, model_);
        d.addBool("dropped", dropped_);
        return 0;
    }
    case WM_CREATE:
        // The order matters: measure() sets the real box height, created_ switches on the size
        // handling, and only then is the window shrunk. The drop height from creation survives
        // because the new height equals boxHeight_.
        measure();
        created_ = true;
        fitBox();
        return 0;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        // A program that resizes the box to 120 gets a drop height of 120 and a box that is still
        // one line high. With SWP_NOSIZE the cy field has no meaning and is ignored.
        if (created_ && wp && !(wp->flags & SWP_NOSIZE) && wp->cy != boxHeight_) {
            dropHeight_ = wp->cy;
            wp->cy = boxHeight_;
        }
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
    case WM_SIZE: {
        // Where the window manager resizes without WM_WINDOWPOSCHANGING, put the box back the same way.
        RECT w{};
        GetWindowRect(hwnd_, &w);
        if (created_ && w.bottom - w.top != boxHeight_) {
            dropHeight_ = w.bottom - w.top;
            fitBox();
        }
        invalidate();
        return 0;
    }
    case WM_ERASEBKGND:
        // paint() fills the frame, the button and the field, so erasing first would only add
        // flicker.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_SETFONT:
        // The box stores the handle and never deletes it, so the font must outlive its use here.
        font_ = reinterpret_cast<HFONT>(wParam);
        measure();
        fitBox();
        if (LOWORD(lParam)) invalidate();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<char16_t*>(lParam);
        const auto* item = model_.item(model_.selection());
        if (!out || wParam == 0) return 0;
        // wParam counts the terminator: a buffer of 4 receives "Hel" from "Hello" and 3 is
        // returned.
        const size_t n = item ? std::min(item->text.size(), static_cast<size_t>(wParam - 1)) : 0;
        if (item) item->text.copy(out, n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        const auto* item = model_.item(model_.selection());
        return item ? static_cast<LRESULT>(item->text.size()) : 0;
    }
    case WM_SETTEXT:
        // The text shown is the selected item's, so it cannot be set on its own.
        return CB_ERR;
    case WM_SETFOCUS:
        focused_ = true;
        invalidate();
        notifyCommand(hwnd_, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        focused_ = false;
        invalidate();
        // cancel() sends notifications that may destroy the box, so the handle is copied before
        // it.
        HWND self = hwnd_;
        cancel();
        if (IsWindow(self)) notifyCommand(self, CBN_KILLFOCUS);
        return 0;
    }
    case WM_ENABLE:
        if (!wParam) cancel();
        invalidate();
        return 0;
    case WM_GETDLGCODE:
        // While dropped, Enter and Escape belong to the list, not to the dialog's buttons.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped_ ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled(hwnd_)) return 0;
        HWND self = hwnd_;
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        // SetFocus leads to CBN_SETFOCUS, whose handler may destroy the window.
        if (!IsWindow(self)) return 0;
        RECT client{};
        GetClientRect(hwnd_, &client);
        const POINT pt = pointFrom(lParam);
        if (!PtInRect(&client, pt)) return 0;
        if (dropped_) cancel();
        else drop();
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Alt is recognised from the system key message or from the key state, which covers a
        // plain WM_KEYDOWN sent while Alt is held.
        onKeyDown(static_cast<UINT>(wParam), msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0);
        return 0;
    case WM_KEYUP:
        onKeyUp(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        const auto ch = static_cast<char16_t>(wParam);
        if (dropped_) {
            SendMessageW(list_, WM_CHAR, wParam, lParam);
            return 0;
        }
        // Control characters such as Enter and Escape were already dealt with as key-downs.
        if (ch < u' ') return 0;
        // Searches for an item by the typed character, passing the current selection where
        // CB_FINDSTRING passes its start index.
        const int found = model_.find(model_.selection(), std::u16string(1, ch), false);
        if (found >= 0 && model_.select(found)) {
            invalidate();
            notifyCommand(hwnd_, CBN_SELCHANGE);
        }
        return 0;
    }
    case kComboListChosen:
        choose(static_cast<int>(wParam));
        return 0;
    case kComboListCancel:
        cancel();
        return 0;
    case WM_DESTROY:
        // The list is owned by the top-level window, so it would not go away with a child box. The
        // members are cleared first, so a cancel sent by the closing list finds dropped_ false and
        // notifies nobody.
        if (list_) {
            dropped_ = false;
            HWND list = list_;
            list_ = nullptr;
            if (IsWindow(list)) DestroyWindow(list);
        }
        return 0;
    default: {
        bool handled = false;
        const LRESULT r = comboMessage(msg, wParam, lParam, handled);
        return handled ? r : DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
    }
}

// Only the drop-down list, with the styles it acts on; anything else refuses the window.
std::unique_ptr<ComboBox> makeComboBox(HWND hwnd, const CREATESTRUCTW* cs) {
    constexpr DWORD kStyles = CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS | CBS_DISABLENOSCROLL;
    const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
    // The low two bits hold the combo type and the low 16 bits the control's own styles.
    // CBS_DROPDOWN (2) fails the first test; CBS_DROPDOWNLIST with CBS_AUTOHSCROLL (0x40) passes
    // it and fails the second.
    if (!cs || (style & 0x3) != CBS_DROPDOWNLIST || (style & 0xFFFF & ~kStyles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::make_unique<ComboBox>(hwnd, *cs);
}

constexpr WNDPROC comboBoxProc = stateWindowProc<ComboBox, makeComboBox>;

}  // namespace

void registerComboBoxClass() {
    // With CS_DBLCLKS the second of two quick taps arrives as WM_LBUTTONDBLCLK, which handle()
    // treats like the first.
    registerControlClass(u"COMBOBOX", comboBoxProc, CS_GLOBALCLASS | CS_DBLCLKS);

    // drop() creates its list by this class name, so both classes are registered together.
    registerControlClass(kComboListClass, comboListProc, CS_GLOBALCLASS);
}

}  // namespace ce::controls
