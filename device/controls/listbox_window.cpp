/*
 * Turns window messages into changes of a ListModel, repaints and notifications, for a standalone
 * list and for a combo box's drop list. handle() dispatches; a press sets track_ to the items or
 * the scroll bar, moves and timer ticks continue that action, and release or loss of capture ends
 * it. A standalone list selects or marks in the model and sends LBN_ codes. A drop list shares the
 * combo box's model, highlights through hot_ alone and reports the choice by message. Row geometry
 * depends on itemHeight_, so measure() has to run before the layout steps.
 */
#include "listbox_window.h"

#include <algorithm>

#include "commctrl_util.h"

namespace ce::controls {

namespace {

// One timer serves both the scroll bar's repeat and the walk past the edge of the rows; track_
// tells onTimer which is meant.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr int kTextInset = 2;
constexpr LRESULT kNoActivate = 3;   // MA_NOACTIVATE

}  // namespace

ListBoxWindow::ListBoxWindow(HWND hwnd, DWORD style, const ComboListParams* combo)
    : hwnd_(hwnd), style_(style), model_(&ownModel_), redraw_(!(style & LBS_NOREDRAW)) {
    // A drop list works directly on the combo box's model, which must outlive this window. The
    // highlight starts on the current selection.
    if (combo && combo->model) {
        combo_ = combo->combo;
        model_ = combo->model;
        font_ = combo->font;
        hot_ = model_->selection();
        bar_.setAlwaysVisible(combo->keepScrollBar);
    } else {
        bar_.setAlwaysVisible(style & LBS_DISABLENOSCROLL);
    }
    bar_.reportTo(hwnd);
}

RECT ListBoxWindow::clientRect() const {
    RECT r{0, 0, 0, 0};
    GetClientRect(hwnd_, &r);
    return r;
}

RECT ListBoxWindow::contentRect() const {
    const RECT client = clientRect();
    return (style_ & WS_VSCROLL) ? bar_.contentRect(client) : client;
}

int ListBoxWindow::visibleRows() const {
    const RECT c = clientRect();
    // Counts whole rows only, but at least one: 100 pixels at height 14 give 7. The division
    // relies on measure() keeping itemHeight_ at 1 or more.
    return std::max(1, static_cast<int>(c.bottom - c.top) / itemHeight_);
}

int ListBoxWindow::itemAt(POINT pt, bool clampToView) const {
    const RECT c = contentRect();
    const ListModel& m = model();
    if (m.count() == 0) return -1;
    int row;
    // Points above the rows need their own case, because integer division rounds towards zero: -5
    // / 14 would give row 0. Row -1 means the item just before the top one.
    if (pt.y < c.top) {
        if (!clampToView) return -1;
        row = -1;
    } else {
        row = static_cast<int>(pt.y - c.top) / itemHeight_;
    }
    if (!clampToView && (pt.x < c.left || pt.x >= c.right || pt.y >= c.bottom)) return -1;
    const int index = m.top() + row;
    // The clamp is to the whole list, not to the rows shown, so a point below the last row can
    // give an item further down.
    if (clampToView) return std::clamp(index, 0, m.count() - 1);
    return m.valid(index) ? index : -1;
}

RECT ListBoxWindow::itemRect(int index) const {
    const RECT c = contentRect();
    // The index isn't checked: items above the top get a rectangle above the content, and paint()
    // asks for item 0 of an empty list to place the focus mark.
    const int y = c.top + (index - model().top()) * itemHeight_;
    return RECT{c.left, y, c.right, y + itemHeight_};
}

void ListBoxWindow::measure() {
    ClientDC dc(hwnd_);
    // Without a device context the previous height stays. The lower bound of 1 protects the
    // divisions by itemHeight_.
    if (dc.dc()) itemHeight_ = std::max(1, lineHeight(dc.dc(), font_) + 1);
}

// Without LBS_NOINTEGRALHEIGHT the list shrinks to show only whole rows.
void ListBoxWindow::applyIntegralHeight() {
    if (isDropList() || (style_ & LBS_NOINTEGRALHEIGHT)) return;
    const RECT c = clientRect();
    const int h = c.bottom - c.top;
    const int extra = h % itemHeight_;
    // A client height of 100 with rows of 14 leaves 2 pixels over. A list lower than one row is
    // left alone, as it would shrink to nothing.
    if (extra == 0 || h < itemHeight_) return;
    RECT w{};
    GetWindowRect(hwnd_, &w);
    // The excess is taken from the outer height, so the borders keep their size.
    SetWindowPos(hwnd_, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ListBoxWindow::syncScrollBar() {
    ListModel& m = model();
    // Setting the top to its own value clamps it again, which is needed after items were removed
    // or the window grew.
    m.scrollTo(m.top(), visibleRows());
    const bool wasVisible = bar_.visible();
    bar_.set(ScrollRange{0, std::max(0, m.count() - 1), visibleRows(), m.top()});
    // Showing or hiding the bar changes the width left for the rows, so they all need painting
    // again.
    if (wasVisible != bar_.visible()) invalidate();
}

void ListBoxWindow::invalidate() {
    // While redraw is off the request is dropped, not remembered; WM_SETREDRAW repaints the whole
    // window when it turns redraw on.
    if (redraw_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void ListBoxWindow::scrollTo(int top) {
    if (model().scrollTo(top, visibleRows())) invalidate();
    syncScrollBar();
    invalidate();
}

void ListBoxWindow::ensureVisible(int index) {
    if (model().ensureVisible(index, visibleRows())) invalidate();
    syncScrollBar();
}

bool ListBoxWindow::userSelect(int index) {
    ListModel& m = model();
    if (!m.valid(index)) return false;
    bool changed;
    // In a drop list only the highlight moves; the model's selection is left to the combo box,
    // which hears of the choice on release. The result tells the key handlers whether to send
    // LBN_SELCHANGE.
    if (isDropList()) {
        changed = hot_ != index;
        hot_ = index;
    } else {
        changed = m.select(index);
    }
    m.setCaret(index);
    ensureVisible(index);
    if (changed) invalidate();
    return changed;
}

void ListBoxWindow::focusItem(int index) {
    model().setCaret(index);
    ensureVisible(index);
    invalidate();
}

// LBS_MULTIPLESEL: a tap turns its item on or off. LBS_EXTENDEDSEL: a tap selects its item alone, with
// Shift the items from the anchor to it, with Ctrl it turns its item on or off.
void ListBoxWindow::pressMarked(int index, WPARAM keys) {
    ListModel& m = model();
    const bool shift = extended() && (keys & MK_SHIFT);
    const bool toggle = !extended() || (keys & MK_CONTROL);
    // With the anchor at 2, a Shift tap on 5 marks 2 to 5 and unmarks the rest; holding Ctrl as
    // well leaves the rest as they were.
    if (shift) markedChanged_ |= m.markRange(m.anchor(), index, true, !(keys & MK_CONTROL));
    else if (toggle) markedChanged_ |= m.mark(index, !m.marked(index));
    else markedChanged_ |= m.markRange(index, index, true, true);
    // A Shift tap leaves the anchor in place, so the next one spans from the same item again.
    if (!shift) m.setAnchor(index);
    focusItem(index);
}

// Moving the focus: LBS_EXTENDEDSEL selects the new focus item alone, or with `extend` the items from the
// anchor to it; LBS_MULTIPLESEL moves only the focus.
void ListBoxWindow::moveMarked(int index, bool extend) {
    ListModel& m = model();
    if (extended()) {
        // The anchor has to move first: the range below then shrinks to the new item alone.
        if (!extend) m.setAnchor(index);
        markedChanged_ |= m.markRange(m.anchor(), index, true, true);
    }
    focusItem(index);
}

void ListBoxWindow::dragTo(int index) {
    if (!multi()) userSelect(index);
    else moveMarked(index, true);
}

void ListBoxWindow::paint() {
    PaintScope ps(hwnd_);
    HDC hdc = ps.dc();
    if (!hdc) return;
    const RECT client = clientRect();
    const RECT content = contentRect();
    const bool enabled = IsWindowEnabled(hwnd_);

    // A LISTBOX takes its background (and text colour) from the parent, as dialogs expect.
    HBRUSH background = nullptr;
    if (!isDropList() && GetParent(hwnd_))
        background = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd_), WM_CTLCOLORLISTBOX,
                                                           reinterpret_cast<WPARAM>(hdc),
                                                           reinterpret_cast<LPARAM>(hwnd_)));
    // The parent may set a text colour in the device context while answering, so it is read after
    // the message, and used only if a brush came back.
    const COLORREF textColour = enabled ? (background ? GetTextColor(hdc) : kBlack) : kGrey;
    if (background) FillRect(hdc, &content, background);
    else fillSolid(hdc, content, kWhite);

    SelectScope font(hdc, font_);
    SetBkMode(hdc, TRANSPARENT);
    const ListModel& m = model();
    // One row more than fits whole, so that a partly visible last row is drawn too; its rectangle
    // is cut at the content's bottom edge.
    const int rows = visibleRows() + 1;
    for (int i = m.top(); i < m.count() && i < m.top() + rows; ++i) {
        RECT r = itemRect(i);
        if (r.top >= content.bottom) break;
        RECT clip = r;
        clip.bottom = std::min(clip.bottom, content.bottom);
        const bool selected = shows(i);
        if (selected) fillSolid(hdc, clip, enabled ? kBlack : kGrey);
        SetTextColor(hdc, selected ? kWhite : textColour);
        const std::u16string& text = m.item(i)->text;
        ExtTextOutW(hdc, r.left + kTextInset, r.top, ETO_CLIPPED, &clip, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
        if (focused_ && !isDropList() && i == m.caret()) DrawFocusRect(hdc, &clip);
    }
    // An empty list has no caret item to frame, so the focus is shown where the first row would
    // be.
    if (focused_ && !isDropList() && m.count() == 0) {
        RECT r = itemRect(0);
        DrawFocusRect(hdc, &r);
    }
    if (style_ & WS_VSCROLL) bar_.paint(hdc, client);
}

void ListBoxWindow::onButtonDown(POINT pt, bool doubleClick, WPARAM keys) {
    lastPt_ = pt;
    if (isDropList()) {
        RECT c = clientRect();
        // An open drop list holds the capture, so taps elsewhere arrive here too. The combo box
        // may destroy this window in answer, hence the immediate return.
        if (!PtInRect(&c, pt)) {
            SendMessageW(combo_, kComboListCancel, 0, 0);
            return;
        }
    } else if (GetFocus() != hwnd_) {
        SetFocus(hwnd_);
        // SetFocus runs focus handlers before it returns, and one of them may have destroyed this
        // window.
        if (!IsWindow(hwnd_)) return;
    }
    if (style_ & WS_VSCROLL) {
        // The bar gets the press first; only a press it doesn't handle goes on to the items.
        const auto a = bar_.press(clientRect(), pt);
        if (a.handled) {
            if (bar_.tracking()) {
                track_ = Track::Bar;
                SetCapture(hwnd_);
                // The first wait is kRepeatDelay; onTimer then sets the timer again with
                // kRepeatInterval.
                SetTimer(hwnd_, kRepeatTimer, ScrollBar::kRepeatDelay, nullptr);
            }
            scrollTo(a.pos);
            return;
        }
    }
    const int index = itemAt(pt, false);
    // Tracking starts even when no item was hit, so a press in the blank space can still be
    // dragged onto an item.
    track_ = Track::Items;
    pressedInList_ = true;
    // Saved before the press selects anything, so the release can tell whether the selection
    // changed.
    selAtPress_ = highlighted();
    SetCapture(hwnd_);
    SetTimer(hwnd_, kRepeatTimer, ScrollBar::kRepeatInterval, nullptr);
    markedChanged_ = false;
    if (index >= 0 && multi()) pressMarked(index, keys);
    else if (index >= 0) userSelect(index);
    if (doubleClick && notifies() && index >= 0 && multi()) {
        if (markedChanged_) notifyCommand(hwnd_, LBN_SELCHANGE);
        // Cleared once reported, so the release that follows doesn't send the same change again.
        markedChanged_ = false;
        notifyCommand(hwnd_, LBN_DBLCLK);
    } else if (doubleClick && notifies() && index >= 0) {
        // The first tap's release already reported its change; report one made by this tap first.
        if (model().selection() != selAtPress_) notifyCommand(hwnd_, LBN_SELCHANGE);
        // Makes the release see no difference, so the change reported here isn't sent twice.
        selAtPress_ = model().selection();
        notifyCommand(hwnd_, LBN_DBLCLK);
    }
}

void ListBoxWindow::onMouseMove(POINT pt, bool buttonHeld) {
    lastPt_ = pt;
    if (track_ == Track::Bar) {
        const auto a = bar_.drag(clientRect(), pt);
        if (a.moved) scrollTo(a.pos);
        else invalidate();   // the pressed look follows the stylus
        return;
    }
    // A drop list follows a stylus dragged in from the combo box as well as a press in it.
    if (track_ != Track::Items && !(isDropList() && buttonHeld)) return;
    const RECT c = contentRect();
    if (pt.y < c.top || pt.y >= c.bottom) return;   // the timer scrolls while the stylus is above or below
    if (isDropList() && (pt.x < c.left || pt.x >= c.right)) return;
    // Clamping makes the blank space below a short list count as its last item: row 5 of 3 items
    // gives index 2.
    const int index = itemAt(pt, true);
    if (index < 0 || (multi() && !extended())) return;   // LBS_MULTIPLESEL marks only where it is tapped
    dragTo(index);
}

void ListBoxWindow::onTimer() {
    if (track_ == Track::Bar) {
        SetTimer(hwnd_, kRepeatTimer, ScrollBar::kRepeatInterval, nullptr);
        const auto a = bar_.repeat(clientRect(), lastPt_);
        scrollTo(a.pos);
        return;
    }
    // A tick can still arrive after tracking has ended; it only stops the timer.
    if (track_ != Track::Items) {
        KillTimer(hwnd_, kRepeatTimer);
        return;
    }
    // Holding the stylus above or below the rows walks the selection off the edge.
    const RECT c = contentRect();
    // LBS_MULTIPLESEL scrolls by a row per tick and leaves marks and caret alone.
    if (multi() && !extended()) {
        if (lastPt_.y < c.top) scrollTo(model().top() - 1);
        else if (lastPt_.y >= c.bottom) scrollTo(model().top() + 1);
        return;
    }
    // The walk goes on from the caret or the highlight, or from the top row if nothing is
    // highlighted. From item 4 a stylus held above the rows reaches 3 on the next tick.
    const int current = multi() ? model().caret() : highlighted() >= 0 ? highlighted() : model().top();
    if (lastPt_.y < c.top) dragTo(std::max(0, current - 1));
    else if (lastPt_.y >= c.bottom) dragTo(std::min(model().count() - 1, current + 1));
}

void ListBoxWindow::endTracking() {
    const Track was = track_;
    // Reset before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
    // onCaptureLost must not find a bar action to cancel.
    track_ = Track::None;
    KillTimer(hwnd_, kRepeatTimer);
    // A drop list keeps the capture for as long as it is open, to see taps outside it.
    if (was != Track::None && !isDropList() && GetCapture() == hwnd_) ReleaseCapture();
}

void ListBoxWindow::onButtonUp(POINT pt) {
    lastPt_ = pt;
    const Track was = track_;
    if (was == Track::Bar) {
        const auto a = bar_.release(clientRect(), pt);
        endTracking();
        scrollTo(a.pos);
        invalidate();
        return;
    }
    endTracking();
    if (isDropList()) {
        // Releasing on an item chooses it, after a press in the list or a drag from the box.
        const int index = itemAt(pt, false);
        // Released off the items, the list stays open. This object isn't used after the message,
        // since the combo box may close the list in answer.
        if (index >= 0) SendMessageW(combo_, kComboListChosen, static_cast<WPARAM>(index), 0);
        return;
    }
    // A single selection is compared with its state at the press, so dragging from 2 to 5 and back
    // to 2 reports nothing. Marks are different: once one has changed, the release reports it even
    // if it was changed back.
    const bool changed = multi() ? markedChanged_ : model().selection() != selAtPress_;
    markedChanged_ = false;
    if (was == Track::Items && notifies() && changed) notifyCommand(hwnd_, LBN_SELCHANGE);
}

void ListBoxWindow::onCaptureLost(HWND newCapture) {
    // A window that calls SetCapture while already holding the capture gets this message naming
    // itself; nothing was lost then.
    if (newCapture == hwnd_) return;
    if (track_ == Track::Bar) bar_.cancel();
    track_ = Track::None;
    KillTimer(hwnd_, kRepeatTimer);
    invalidate();
    // Last: the combo box closes (destroys) this list in answer.
    if (isDropList()) SendMessageW(combo_, kComboListCancel, 0, 0);
}

void ListBoxWindow::onKeyDown(UINT vk) {
    ListModel& m = model();
    // Leaving early on an empty list also keeps the clamp below valid, as its upper bound is count
    // - 1.
    if (m.count() == 0) return;
    const int rows = visibleRows();
    const int current = multi() ? m.caret() : highlighted();
    if (multi() && vk == VK_SPACE) {
        // Space turns the focus item on or off (LBS_EXTENDEDSEL: selects it alone).
        markedChanged_ = false;
        // Passing no keys makes Space ignore a held Shift or Ctrl.
        pressMarked(m.caret(), 0);
        if (markedChanged_ && notifies()) notifyCommand(hwnd_, LBN_SELCHANGE);
        return;
    }
    int target;
    switch (vk) {
    // With nothing selected the first arrow key selects the caret item itself: caret 3 gives 3,
    // and the next Down gives 4.
    case VK_UP: case VK_LEFT: target = current < 0 ? m.caret() : current - 1; break;
    case VK_DOWN: case VK_RIGHT: target = current < 0 ? m.caret() : current + 1; break;
    // A page moves one row less than is shown, 6 of 7, so one row stays in view; a single-row list
    // still moves by 1.
    case VK_PRIOR: target = (current < 0 ? m.caret() : current) - std::max(1, rows - 1); break;
    case VK_NEXT: target = (current < 0 ? m.caret() : current) + std::max(1, rows - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = m.count() - 1; break;
    default: return;
    }
    target = std::clamp(target, 0, m.count() - 1);
    if (multi()) {
        markedChanged_ = false;
        // GetKeyState is negative while the key is down.
        moveMarked(target, GetKeyState(VK_SHIFT) < 0);
        if (markedChanged_ && notifies()) notifyCommand(hwnd_, LBN_SELCHANGE);
        return;
    }
    if (userSelect(target) && notifies()) notifyCommand(hwnd_, LBN_SELCHANGE);
}

// Type-ahead: a character selects the next item that begins with it.
void ListBoxWindow::onChar(char16_t ch) {
    // Control characters are no search text, and in a multiple-selection list onKeyDown has
    // already acted on Space.
    if (ch < u' ' || (multi() && ch == u' ')) return;
    // The search starts after the current item and wraps, so typing the same letter again steps
    // through the items that begin with it.
    const int found = model().find(multi() ? model().caret() : highlighted(), std::u16string(1, ch), false);
    if (found < 0) return;
    if (multi()) {
        markedChanged_ = false;
        moveMarked(found, false);
        if (markedChanged_ && notifies()) notifyCommand(hwnd_, LBN_SELCHANGE);
        return;
    }
    if (userSelect(found) && notifies()) notifyCommand(hwnd_, LBN_SELCHANGE);
}

void ListBoxWindow::onVScroll(int code, int thumbPos) {
    const int top = model().top();
    const int rows = visibleRows();
    switch (code) {
    case SB_LINEUP: scrollTo(top - 1); break;
    case SB_LINEDOWN: scrollTo(top + 1); break;
    case SB_PAGEUP: scrollTo(top - rows); break;
    case SB_PAGEDOWN: scrollTo(top + rows); break;
    case SB_TOP: scrollTo(0); break;
    // Targets needn't be in range, as the model clamps them: with 10 items and 4 rows the count of
    // 10 becomes top 6.
    case SB_BOTTOM: scrollTo(model().count()); break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: scrollTo(thumbPos); break;
    default: break;
    }
}

void describeList(ControlDescription& d, const ListModel& model) {
    std::vector<std::u16string_view> texts;
    // The views point into the model's own strings, so the model must not change until addTexts
    // has returned.
    for (int i = 0; i < model.count(); ++i) texts.push_back(model.item(i)->text);
    d.addTexts("items", texts);
    d.addNumber("selected", model.selection() >= 0 ? model.selection() : LB_ERR);
}

void ListBoxWindow::describe(ControlDescription& d) const {
    if (!isDropList()) describeList(d, model());   // a drop list's items are its combo box's
}

LRESULT ListBoxWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESCRIBE_CONTROL:
        describe(descriptionFrom(lParam));
        return 0;
    case WM_CREATE:
        // The order matters: the integral height needs the measured row height, and the bar is set
        // last, from the final size and top.
        measure();
        applyIntegralHeight();
        if (isDropList()) ensureVisible(hot_);
        syncScrollBar();
        return 0;
    case WM_SIZE:
        syncScrollBar();
        invalidate();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, because paint() fills it itself; erasing first would
        // flicker.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_SETFONT:
        // Only the handle is kept, and whoever sent the font still owns it. A new row height
        // changes how many rows fit, so the bar is updated as well.
        font_ = reinterpret_cast<HFONT>(wParam);
        measure();
        syncScrollBar();
        if (LOWORD(lParam)) invalidate();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETREDRAW:
        redraw_ = wParam != 0;
        if (redraw_) InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        focused_ = true;
        invalidate();
        if (!isDropList()) notifyCommand(hwnd_, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focused_ = false;
        invalidate();
        if (!isDropList()) notifyCommand(hwnd_, LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        // Disabling the window in the middle of a press ends the tracking, so the timer and
        // capture don't live on.
        if (!wParam) endTracking();
        invalidate();
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ACTIVATE:
        // A drop list never takes the focus from its combo box, even when a tap activates it.
        if (isDropList()) return 0;
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    case WM_MOUSEACTIVATE:
        return isDropList() ? kNoActivate : DefWindowProcW(hwnd_, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    // The second tap of a double tap comes as this message in place of WM_LBUTTONDOWN, so it has
    // to start a press as well.
    case WM_LBUTTONDBLCLK:
        if (IsWindowEnabled(hwnd_)) onButtonDown(pointFrom(lParam), msg == WM_LBUTTONDBLCLK, wParam);
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(pointFrom(lParam), (wParam & MK_LBUTTON) != 0);
        return 0;
    case WM_LBUTTONUP:
        onButtonUp(pointFrom(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        onCaptureLost(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) onTimer();
        return 0;
    case WM_KEYDOWN:
        onKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        onChar(static_cast<char16_t>(wParam));
        return 0;
    case WM_VSCROLL:
        onVScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
        return 0;
    case kComboListHot:
        return hot_;
    case kComboListRefresh:
        // After the items changed the highlight may lie past the end; it then falls back to the
        // model's selection, which may be -1.
        if (!model().valid(hot_)) hot_ = model().selection();
        syncScrollBar();
        invalidate();
        return 0;
    default: {
        bool handled = false;
        // Remaining messages go to listMessage first; DefWindowProcW gets those it doesn't report
        // as handled.
        const LRESULT r = listMessage(msg, wParam, lParam, handled);
        if (handled) return r;
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
    }
}

}  // namespace ce::controls
