// LISTBOX: the LB_* messages, the window procedures and the class registration.
#include <new>

#include "classes.h"
#include "commctrl_util.h"
#include "listbox_window.h"

namespace ce::controls {

namespace {

std::u16string textFrom(LPARAM lParam) {
    const auto* p = reinterpret_cast<const char16_t*>(lParam);
    return p ? std::u16string(p) : std::u16string();
}

template <class Fn>
LRESULT guardSpace(Fn&& fn) {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return LB_ERRSPACE;
    } catch (const std::length_error&) {
        return LB_ERRSPACE;
    }
}

}  // namespace

LRESULT ListBoxWindow::listMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    ListModel& m = model();
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        if (!lParam) return LB_ERR;
        const LRESULT r = guardSpace([&]() -> LRESULT {
            return msg == LB_ADDSTRING ? m.add(textFrom(lParam), (style_ & LBS_SORT) != 0)
                                       : m.insert(index, textFrom(lParam));
        });
        if (r == LB_ERRSPACE && notifies()) notifyCommand(hwnd_, static_cast<WORD>(LBN_ERRSPACE));
        if (r >= 0) {
            syncScrollBar();
            invalidate();
        }
        return r;
    }
    case LB_DELETESTRING: {
        const int left = m.remove(index);
        if (left < 0) return LB_ERR;
        if (hot_ >= m.count()) hot_ = -1;
        syncScrollBar();
        invalidate();
        return left;
    }
    case LB_RESETCONTENT:
        m.clear();
        hot_ = -1;
        syncScrollBar();
        invalidate();
        return LB_OKAY;
    case LB_SETCURSEL:
        if (index == -1) {
            if (m.select(-1)) invalidate();
            return LB_ERR;
        }
        if (!m.valid(index)) return LB_ERR;
        if (m.select(index)) invalidate();
        ensureVisible(index);
        invalidate();
        return index;
    case LB_GETCURSEL:
        return m.selection() >= 0 ? m.selection() : LB_ERR;
    case LB_GETSEL:
        if (!m.valid(index)) return LB_ERR;
        return m.selection() == index ? 1 : 0;
    case LB_GETTEXT: {
        const auto* item = m.item(index);
        auto* out = reinterpret_cast<char16_t*>(lParam);
        if (!item || !out) return LB_ERR;
        item->text.copy(out, item->text.size());
        out[item->text.size()] = 0;
        return static_cast<LRESULT>(item->text.size());
    }
    case LB_GETTEXTLEN: {
        const auto* item = m.item(index);
        return item ? static_cast<LRESULT>(item->text.size()) : LB_ERR;
    }
    case LB_GETCOUNT:
        return m.count();
    case LB_GETTOPINDEX:
        return m.top();
    case LB_SETTOPINDEX:
        if (!m.valid(index) && !(index == 0 && m.count() == 0)) return LB_ERR;
        scrollTo(index);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        if (!lParam) return LB_ERR;
        const int found = m.find(index, textFrom(lParam), msg == LB_FINDSTRINGEXACT);
        if (found < 0) return LB_ERR;
        if (msg == LB_SELECTSTRING) {
            if (m.select(found)) invalidate();
            ensureVisible(found);
        }
        return found;
    }
    case LB_GETITEMHEIGHT:
        return itemHeight_;
    case LB_SETITEMHEIGHT: {
        const int h = LOWORD(lParam);
        if (h <= 0 || h > 255) return LB_ERR;
        itemHeight_ = h;
        syncScrollBar();
        invalidate();
        return LB_OKAY;
    }
    case LB_GETITEMDATA: {
        const auto* item = m.item(index);
        return item ? item->data : LB_ERR;
    }
    case LB_SETITEMDATA: {
        auto* item = m.item(index);
        if (!item) return LB_ERR;
        item->data = lParam;
        return LB_OKAY;
    }
    case LB_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || !m.valid(index)) return LB_ERR;
        *out = itemRect(index);
        return 1;
    }
    case LB_GETCARETINDEX:
        return m.caret();
    case LB_SETCARETINDEX:
        if (!m.valid(index)) return LB_ERR;
        m.setCaret(index);
        ensureVisible(index);
        invalidate();
        return LB_OKAY;
    default:
        handled = false;
        return 0;
    }
}

namespace {

std::unique_ptr<ListBoxWindow> makeListBox(HWND hwnd, const CREATESTRUCTW* cs) {
    return std::make_unique<ListBoxWindow>(hwnd, cs ? static_cast<DWORD>(cs->style) : 0, nullptr);
}

// A combo box's drop-down list shares its owner's model; without one it is refused.
std::unique_ptr<ListBoxWindow> makeComboList(HWND hwnd, const CREATESTRUCTW* cs) {
    const auto* params = cs ? static_cast<const ComboListParams*>(cs->lpCreateParams) : nullptr;
    if (!params || !params->model) return nullptr;
    return std::make_unique<ListBoxWindow>(hwnd, static_cast<DWORD>(cs->style), params);
}

}  // namespace

LRESULT CALLBACK listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return stateWindowProc<ListBoxWindow, makeListBox>(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK comboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return stateWindowProc<ListBoxWindow, makeComboList>(hwnd, msg, wParam, lParam);
}

void registerListBoxClass() {
    registerControlClass(u"LISTBOX", listBoxProc, CS_GLOBALCLASS | CS_DBLCLKS);
}

}  // namespace ce::controls
