// LISTBOX: the LB_* messages, the window procedures and the class registration.
#include <algorithm>
#include <new>

#include "classes.h"
#include "commctrl_util.h"
#include "listbox_window.h"

namespace ce::controls {

namespace {

std::u16string textFrom(LPARAM lParam) {
    const auto* p = reinterpret_cast<const char16_t*>(lParam);
    // The text is copied up to its terminator, so the result does not depend on the sender's
    // buffer afterwards.
    return p ? std::u16string(p) : std::u16string();
}

// Running out of memory, or a text beyond what a string can hold, becomes the list box's own error
// code instead of an exception leaving the window procedure.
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
    // Narrowing through the signed type keeps -1 as -1, the value several messages use for "none"
    // or "all".
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        if (!lParam) return LB_ERR;
        // The copy of the text is made inside the guard too, since it can fail just as the
        // insertion can. Only LB_ADDSTRING looks at LBS_SORT; LB_INSERTSTRING uses the given index
        // even in a sorted list.
        const LRESULT r = guardSpace([&]() -> LRESULT {
            return msg == LB_ADDSTRING ? m.add(textFrom(lParam), (style_ & LBS_SORT) != 0)
                                       : m.insert(index, textFrom(lParam));
        });
        if (r == LB_ERRSPACE && notifies()) notifyCommand(hwnd_, static_cast<WORD>(LBN_ERRSPACE));
        // Errors are negative, so only a real index leads to a new scroll range and a repaint.
        if (r >= 0) {
            syncScrollBar();
            invalidate();
        }
        return r;
    }
    case LB_DELETESTRING: {
        const int left = m.remove(index);
        if (left < 0) return LB_ERR;
        // With fewer items the hot index may lie past the end; it is dropped before anything is
        // redrawn.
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
    case LB_SETCURSEL: return setCurSel(wParam);
    case LB_GETCURSEL: return curSel();
    case LB_GETSEL: return getSel(wParam);
    case LB_SETSEL: return setSel(wParam, lParam);
    case LB_GETSELCOUNT: return selCount();
    case LB_GETSELITEMS: return selItems(wParam, lParam);
    // The ends are packed into 16 bits each here, so indexes above 65535 need the EX form.
    case LB_SELITEMRANGE: return selItemRange(wParam != 0, LOWORD(lParam), HIWORD(lParam));
    // The order of the ends tells marking from unmarking: 2 and 5 mark items 2 to 5, while 5 and 2
    // unmark the same four. Equal ends mark the one item.
    case LB_SELITEMRANGEEX: return selItemRange(index <= static_cast<int>(lParam), index, static_cast<int>(lParam));
    case LB_GETANCHORINDEX: return m.anchor();
    case LB_SETANCHORINDEX: return setAnchorIndex(wParam);
    case LB_ITEMFROMPOINT: return itemFromPoint(lParam);
    case LB_GETTEXT: {
        const auto* item = m.item(index);
        auto* out = reinterpret_cast<char16_t*>(lParam);
        if (!item || !out) return LB_ERR;
        // The message carries no buffer size. The sender must provide room for the length
        // LB_GETTEXTLEN reports plus one unit for the terminator, which copy() does not write.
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
        // Index 0 is accepted for an empty list, so a sender can reset the view without checking
        // the count first.
        if (!m.valid(index) && !(index == 0 && m.count() == 0)) return LB_ERR;
        scrollTo(index);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        if (!lParam) return LB_ERR;
        // LB_SELECTSTRING matches in the same way as LB_FINDSTRING; only LB_FINDSTRINGEXACT asks
        // for an exact match.
        const int found = m.find(index, textFrom(lParam), msg == LB_FINDSTRINGEXACT);
        if (found < 0) return LB_ERR;
        if (msg == LB_SELECTSTRING) {
            if (m.select(found)) invalidate();
            // This runs even when the found item was already selected, as it may have been
            // scrolled out of view.
            ensureVisible(found);
        }
        return found;
    }
    case LB_GETITEMHEIGHT:
        return itemHeight_;
    case LB_SETITEMHEIGHT: return setItemHeight(wParam, lParam);
    case LB_GETITEMDATA: {
        const auto* item = m.item(index);
        // Stored data of -1 reads the same as the answer for a bad index, so a sender that keeps
        // such values must check the index itself.
        return item ? item->data : LB_ERR;
    }
    case LB_SETITEMDATA: return setItemData(wParam, lParam);
    case LB_GETITEMRECT: return getItemRect(wParam, lParam);
    case LB_GETCARETINDEX:
        return m.caret();
    case LB_SETCARETINDEX:
        if (!m.valid(index)) return LB_ERR;
        m.setCaret(index);
        ensureVisible(index);
        invalidate();
        return LB_OKAY;
    default:
        // Clearing the flag tells the caller that the 0 is not an answer and the message still
        // needs handling.
        handled = false;
        return 0;
    }
}

// A multiple-selection list answers with the focus item, as the platform documents.
LRESULT ListBoxWindow::curSel() const {
    if (multi()) return model().caret();
    return model().selection() >= 0 ? model().selection() : LB_ERR;
}

// Only a single-selection list takes a selection this way; -1 clears it and answers LB_ERR.
LRESULT ListBoxWindow::setCurSel(WPARAM wParam) {
    ListModel& m = model();
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (multi()) return LB_ERR;
    if (index == -1) {
        if (m.select(-1)) invalidate();
        return LB_ERR;
    }
    // An index out of range fails before anything changes, so the earlier selection stays.
    if (!m.valid(index)) return LB_ERR;
    m.select(index);
    ensureVisible(index);
    invalidate();
    return index;
}

LRESULT ListBoxWindow::getSel(WPARAM wParam) const {
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (!model().valid(index)) return LB_ERR;
    return shows(index) ? 1 : 0;
}

// LB_SETSEL marks one item of a multiple-selection list, or all of them for index -1.
LRESULT ListBoxWindow::setSel(WPARAM select, LPARAM lParam) {
    ListModel& m = model();
    // The item comes in lParam and the on/off flag in wParam, the reverse of LB_SETITEMDATA, where
    // wParam carries the index.
    const int index = static_cast<int>(lParam);
    if (!multi() || (index != -1 && !m.valid(index))) return LB_ERR;
    const bool changed = index == -1 ? m.markRange(0, m.count() - 1, select != 0) : m.mark(index, select != 0);
    if (changed) invalidate();
    return LB_OKAY;
}

LRESULT ListBoxWindow::selCount() const { return multi() ? model().markedCount() : LB_ERR; }

// The marked items' indexes in order, as many as fit in `room`; the answer is how many were written.
LRESULT ListBoxWindow::selItems(WPARAM room, LPARAM out) const {
    if (!multi() || !out) return LB_ERR;
    auto* indexes = reinterpret_cast<int*>(out);
    LRESULT written = 0;
    // The sender's array must hold `room` ints. The count is checked before each write, so a room
    // of 0 writes nothing and 3 stops after the third marked item.
    for (int i = 0; i < model().count() && static_cast<WPARAM>(written) < room; ++i)
        if (model().marked(i)) indexes[written++] = i;
    return written;
}

LRESULT ListBoxWindow::selItemRange(bool select, int first, int last) {
    if (!multi()) return LB_ERR;
    // Once LB_SELITEMRANGEEX has taken its meaning from the order of the ends, the order no longer
    // matters and the range can be turned round.
    if (first > last) std::swap(first, last);
    // A range wholly outside the items succeeds without doing anything. One that overlaps is cut
    // to them: with 5 items, -2 to 9 becomes 0 to 4.
    if (last < 0 || first >= model().count()) return LB_OKAY;
    if (model().markRange(std::max(first, 0), std::min(last, model().count() - 1), select)) invalidate();
    return LB_OKAY;
}

LRESULT ListBoxWindow::setAnchorIndex(WPARAM wParam) {
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (!model().valid(index)) return LB_ERR;
    model().setAnchor(index);
    return LB_OKAY;
}

// The nearest item in the low word; the high word is 1 when the point lies outside the client area.
LRESULT ListBoxWindow::itemFromPoint(LPARAM point) const {
    // The words are read as signed, since a point left of or above the window has negative
    // coordinates: 0xFFFB is -5, not 65531.
    const POINT pt{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
    const RECT c = clientRect();
    const bool outside = pt.x < c.left || pt.x >= c.right || pt.y < c.top || pt.y >= c.bottom;
    // An empty list has no nearest item. Leaving here also keeps the index below from becoming -1.
    if (model().count() == 0) return MAKELRESULT(0, 1);
    // Above or below the rows shown, the nearest is the first or last of them.
    const RECT content = contentRect();
    // std::clamp needs its upper bound to be no less than the lower one, which the inner max
    // ensures when the content area has no height.
    const int y = std::clamp<int>(pt.y, content.top, std::max(content.top, content.bottom - 1)) - content.top;
    // With item 10 on top and rows of 13, a y of 30 is two rows down and gives 12. Blank space
    // below the last item counts as that item. The division relies on itemHeight_ being positive,
    // which setItemHeight() checks.
    const int index = std::min(model().top() + y / itemHeight_, model().count() - 1);
    return MAKELRESULT(static_cast<WORD>(index), outside ? 1 : 0);
}

// Index -1 gives every item the value.
LRESULT ListBoxWindow::setItemData(WPARAM wParam, LPARAM data) {
    ListModel& m = model();
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (index == -1) {
        for (int i = 0; i < m.count(); ++i) m.item(i)->data = data;
        return LB_OKAY;
    }
    auto* item = m.item(index);
    if (!item) return LB_ERR;
    item->data = data;
    return LB_OKAY;
}

// The rectangle of an item as it is shown now: an item scrolled out of view has none.
LRESULT ListBoxWindow::getItemRect(WPARAM wParam, LPARAM out) const {
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    auto* rect = reinterpret_cast<RECT*>(out);
    if (!rect || !model().valid(index)) return LB_ERR;
    const RECT r = itemRect(index);
    const RECT c = contentRect();
    // A partly visible item still has a rectangle. In a content area from 0 to 50, a row from 39
    // to 52 is answered with its full height, while one from 52 to 65 gives LB_ERR.
    if (r.bottom <= c.top || r.top >= c.bottom) return LB_ERR;
    *rect = r;
    return 1;
}

// Every item has the same height, so the index must be 0.
LRESULT ListBoxWindow::setItemHeight(WPARAM index, LPARAM height) {
    const int h = LOWORD(height);
    // Heights from 1 to 255 are accepted. Zero must stay out because itemFromPoint() divides by
    // the height.
    if (index != 0 || h <= 0 || h > 255) return LB_ERR;
    itemHeight_ = h;
    // Another row height changes how many items fit, so the scroll bar is brought up to date along
    // with the repaint.
    syncScrollBar();
    invalidate();
    return LB_OKAY;
}

namespace {

// A style the list box does not draw or act on refuses the window.
std::unique_ptr<ListBoxWindow> makeListBox(HWND hwnd, const CREATESTRUCTW* cs) {
    const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
    // The low 16 bits of a window style belong to the control class and the high ones to the
    // window manager, so only the low ones are compared with kListBoxStyles. The error code is set
    // for whoever tried to create the window.
    if (style & 0xFFFF & ~kListBoxStyles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::make_unique<ListBoxWindow>(hwnd, style, nullptr);
}

// A combo box's drop-down list shares its owner's model; without one it is refused.
std::unique_ptr<ListBoxWindow> makeComboList(HWND hwnd, const CREATESTRUCTW* cs) {
    const auto* params = cs ? static_cast<const ComboListParams*>(cs->lpCreateParams) : nullptr;
    // Parameters can be present only when `cs` is, so the style is read from it below without
    // another test.
    if (!params || !params->model) return nullptr;
    return std::make_unique<ListBoxWindow>(hwnd, static_cast<DWORD>(cs->style), params);
}

}  // namespace

// Both window procedures run the same ListBoxWindow code and differ only in the function that
// makes the object for a new window.
LRESULT CALLBACK listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return stateWindowProc<ListBoxWindow, makeListBox>(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK comboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return stateWindowProc<ListBoxWindow, makeComboList>(hwnd, msg, wParam, lParam);
}

void registerListBoxClass() {
    // CS_DBLCLKS is needed for double-click messages to arrive at all; without it a second tap is
    // just another button-down. CS_GLOBALCLASS lets other modules in the process create the
    // control by name.
    registerControlClass(u"LISTBOX", listBoxProc, CS_GLOBALCLASS | CS_DBLCLKS);
}

}  // namespace ce::controls
