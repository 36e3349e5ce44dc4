// The EDIT control's view: where its lines lie, keeping the scroll position, the caret and the scroll
// bar in step with the text, and painting.
#include <algorithm>
#include <climits>
#include <vector>

#include "edit_window.h"

namespace ce::controls {

namespace {

// Partial extents of s[0..n) in `dc`; a failing DC measures every unit as `fallback` pixels.
void extents(HDC dc, const char16_t* s, int n, int* ends, int fallback) {
    // Nothing is written to `ends` for an empty run, so the data pointer of an empty vector may be
    // passed here.
    if (n <= 0) return;
    SIZE size{};
    // INT_MAX as the largest extent and no fit count make the call measure the whole run. The
    // entries are running totals: with a fallback of 6, three units give 6, 12 and 18.
    if (!dc || !GetTextExtentExPointW(dc, s, n, INT_MAX, nullptr, ends, &size)) {
        for (int i = 0; i < n; ++i) ends[i] = (i + 1) * fallback;
    }
}

int widthOf(HDC dc, const char16_t* s, int n, int fallback) {
    // An empty run must leave before ends.back(), which is undefined on an empty vector.
    if (n <= 0) return 0;
    std::vector<int> ends(static_cast<size_t>(n));
    extents(dc, s, n, ends.data(), fallback);
    return ends.back();
}

}  // namespace

// ----- geometry -----

RECT EditWindow::clientOf() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r;
}

// Where text goes: the client area less the scroll bar and the margins.
RECT EditWindow::textRect() const {
    RECT c = clientOf();
    RECT r = hasBar() ? bar_.contentRect(c) : c;
    r.left += leftMargin_;
    r.right -= rightMargin_;
    // Margins can eat up a narrow field. One pixel of width is kept so that wrapping and the
    // sideways scroll still work with a positive number.
    if (r.right <= r.left) r.right = r.left + 1;
    if (!multiline()) {
        // A single line is centred vertically: in a client area 21 high with lines of 13, the
        // spare 8 moves the top down by 4 and the bottom lands at 17. In a field lower than the
        // line the top stays put and the bottom runs past the edge.
        int spare = (r.bottom - r.top) - lineHeight_;
        if (spare > 0) r.top += spare / 2;
        r.bottom = r.top + lineHeight_;
    }
    return r;
}

size_t EditWindow::visibleLines() const {
    RECT r = textRect();
    // Only whole lines count, so 100 pixels at 13 a line give 7. The answer is at least 1, which
    // keeps paging moving even in a field lower than one line.
    int n = (r.bottom - r.top) / std::max(1, lineHeight_);
    return static_cast<size_t>(std::max(1, n));
}

// Needs a non-empty lines_, since size() - 1 would wrap around at zero. The member starts with one
// line, and both branches of relayout() leave at least one.
const EditLine& EditWindow::lineAt(size_t i) const { return lines_[std::min(i, lines_.size() - 1)]; }

// The last position the caret may take on a line: a wrapped line's end already belongs to the next one.
size_t EditWindow::lineEndPos(size_t i) const {
    const EditLine& l = lineAt(i);
    bool wrapped = !l.hardBreak && i + 1 < lines_.size();
    // A wrapped line that starts at 0 with 10 units ends at position 10, which lineOfPos() gives
    // to the next line. The caret therefore stops one character earlier, at 9, or at 8 when a
    // surrogate pair ends the line.
    if (wrapped && l.length > 0) return text_.prevPos(l.start + l.length);
    return l.start + l.length;
}

int EditWindow::lineWidth(HDC dc, const EditLine& l) const {
    return widthOf(dc, text_.text().data() + l.start, static_cast<int>(l.length), aveCharWidth_);
}

// Client x of the line's first unit.
int EditWindow::lineLeft(HDC dc, const EditLine& l) const {
    RECT r = textRect();
    int x = r.left - xOffset_;
    DWORD align = style() & (ES_CENTER | ES_RIGHT);
    if (align && !scrollsSideways()) {
        int spare = (r.right - r.left) - lineWidth(dc, l);
        if (spare > 0) x += (align & ES_RIGHT) ? spare : spare / 2;
    }
    return x;
}

int EditWindow::lineTop(size_t i) const {
    RECT r = textRect();
    if (!multiline()) return r.top;
    return r.top + (static_cast<int>(i) - static_cast<int>(firstLine_)) * lineHeight_;
}

// Pixels from the line's start to `pos`.
int EditWindow::xInLine(HDC dc, const EditLine& l, size_t pos) const {
    // Both ends are held to the line, so any position is accepted. For a line starting at 10 with
    // 5 units, position 12 measures 2 units, 20 measures all 5, and 4 measures none.
    size_t n = std::min(pos, l.start + l.length) - std::min(pos, l.start);
    return widthOf(dc, text_.text().data() + l.start, static_cast<int>(n), aveCharWidth_);
}

// The position nearest to `x` pixels from the start of line i.
size_t EditWindow::posInLine(HDC dc, size_t i, int x) const {
    const EditLine& l = lineAt(i);
    size_t last = lineEndPos(i);
    size_t n = last - l.start;
    if (n == 0 || x <= 0) return l.start;
    std::vector<int> ends(n);
    extents(dc, text_.text().data() + l.start, static_cast<int>(n), ends.data(), aveCharWidth_);
    int prev = 0;
    for (size_t j = 0; j < n; ++j) {
        // The middle of each unit decides between its two sides. With ends 6 and 12 the limits are
        // 3 and 9: x of 2 gives the line's start, x from 3 to 8 the position after the first unit,
        // and beyond that the last position.
        if (x < (prev + ends[j] + 1) / 2) return l.start + j;
        prev = ends[j];
    }
    return last;
}

size_t EditWindow::posFromPoint(HDC dc, POINT pt) const {
    size_t line = 0;
    if (multiline()) {
        RECT r = textRect();
        int dy = pt.y - r.top;
        // Rows above the text area must round away from zero. With a height of 13, dy of -1 gives
        // row -1, where plain division would give 0 and keep a drag just above the field on the
        // top line.
        long row = dy >= 0 ? dy / lineHeight_ : -((-dy + lineHeight_ - 1) / lineHeight_);
        long idx = static_cast<long>(firstLine_) + row;
        idx = std::clamp(idx, 0L, static_cast<long>(lines_.size()) - 1);
        line = static_cast<size_t>(idx);
    }
    // lineLeft() already contains the alignment and the sideways scroll, so the difference is in
    // the line's own pixels, as posInLine() expects.
    return posInLine(dc, line, pt.x - lineLeft(dc, lineAt(line)));
}

// ----- keeping the view in step -----

void EditWindow::syncBar() {
    if (!hasBar()) return;
    ScrollRange r;
    r.min = 0;
    // Everything is counted in lines: 20 lines with 7 visible give a range of 0 to 19 and a page
    // of 7.
    r.max = static_cast<int>(lines_.size()) - 1;
    r.page = static_cast<int>(visibleLines());
    r.pos = static_cast<int>(firstLine_);
    bar_.set(r);
}

void EditWindow::clampFirstLine() {
    size_t vis = visibleLines();
    // The view stops with the last page full: 20 lines with 7 visible allow 13 as the top line.
    // The comparison comes first because the unsigned subtraction would wrap when all lines fit.
    size_t maxFirst = lines_.size() > vis ? lines_.size() - vis : 0;
    firstLine_ = std::min(firstLine_, maxFirst);
}

void EditWindow::readFontMetrics() {
    MeasureDC dc(hwnd_, font_);
    TEXTMETRICW tm{};
    // When the metrics can't be read, the earlier values stay. The height must remain positive,
    // since posFromPoint() divides by it. Lines broken with the old font are not touched here;
    // relayout() does that.
    if (dc.get() && GetTextMetricsW(dc.get(), &tm) && tm.tmHeight > 0) {
        lineHeight_ = tm.tmHeight + tm.tmExternalLeading;
        aveCharWidth_ = std::max<LONG>(1, tm.tmAveCharWidth);
    }
}

void EditWindow::relayout() {
    MeasureDC dc(hwnd_, font_);
    RECT r = textRect();
    if (multiline()) {
        // The callback holds the bare handle, which is valid only while `dc` lives, so measuring
        // must be finished before this function returns.
        HDC hdc = dc.get();
        int fallback = aveCharWidth_;
        lines_ = breakLines(text_.text(), wraps(), r.right - r.left,
                             [hdc, fallback](const char16_t* s, int n, int* ends) { extents(hdc, s, n, ends, fallback); });
    } else {
        lines_ = {EditLine{0, text_.size(), text_.size(), false}};
    }
    // The top line is brought into range before syncBar() reports it, because the new text may
    // have fewer lines than the old.
    clampFirstLine();
    if (!scrollsSideways()) xOffset_ = 0;
    syncBar();
}

void EditWindow::placeCaret() {
    // A thread's message queue has a single caret, so without the focus this call would move one
    // that another window is showing.
    if (!focused_) return;
    MeasureDC dc(hwnd_, font_);
    size_t line = lineOfPos(lines_, text_.caret());
    const EditLine& l = lineAt(line);
    int x = lineLeft(dc.get(), l) + xInLine(dc.get(), l, text_.caret());
    SetCaretPos(x, lineTop(line));
}

void EditWindow::scrollCaretIntoView() {
    size_t line = lineOfPos(lines_, text_.caret());
    if (multiline()) {
        size_t vis = visibleLines();
        if (line < firstLine_) firstLine_ = line;
        else if (line >= firstLine_ + vis) firstLine_ = line - vis + 1;
        clampFirstLine();
        syncBar();
    }
    if (!scrollsSideways()) return;
    MeasureDC dc(hwnd_, font_);
    const EditLine& l = lineAt(line);
    RECT r = textRect();
    int width = r.right - r.left;
    int caretX = xInLine(dc.get(), l, text_.caret());
    // Scrolling jumps by a third of the width, so typing at an edge does not shift the view for
    // every character. With a width of 90 and no offset, a caret at 200 sets the offset to 140 and
    // appears at 60. Going back to 100 then sets it to 70, with the caret at 30.
    int jump = std::max(1, width / 3);
    if (caretX - xOffset_ >= width) xOffset_ = caretX - width + jump;
    else if (caretX < xOffset_) xOffset_ = std::max(0, caretX - jump);
    // Text that fits again is shown from its start.
    if (lineWidth(dc.get(), l) < width) xOffset_ = 0;
}

// No erasing is asked for, since paint() fills the background itself and a separate erase would
// flicker.
void EditWindow::redraw() { InvalidateRect(hwnd_, nullptr, FALSE); }

// The window manager keeps the window text too (for listings of windows); keep it current.
void EditWindow::syncWindowText() {
    // The default procedure is called directly because SetWindowTextW would send WM_SETTEXT back
    // to this control.
    DefWindowProcW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.text().c_str()));
}

void EditWindow::selectionMoved(bool keepGoal) {
    if (!keepGoal) goalX_ = -1;
    revealCaret();
}

// The caret shown where it is, after a change of the view.
void EditWindow::revealCaret() {
    // Scrolling comes before placing the caret, whose pixel position depends on firstLine_ and
    // xOffset_.
    scrollCaretIntoView();
    redraw();
    placeCaret();
}

// ----- scrolling -----

void EditWindow::scrollToLine(long first, bool byUser) {
    size_t before = firstLine_;
    // Negative targets become 0 before the cast, which would otherwise turn them into huge line
    // numbers and send the view to the end.
    firstLine_ = static_cast<size_t>(std::max(0L, first));
    clampFirstLine();
    // Compared after clamping, so a scroll against either end neither repaints nor notifies the
    // parent.
    if (firstLine_ == before) return;
    syncBar();
    redraw();
    placeCaret();
    if (byUser) notifyCommand(hwnd_, EN_VSCROLL);
}

// WM_VSCROLL and EM_SCROLL; returns the number of lines moved.
long EditWindow::scrollBy(int code, int thumb, bool byUser) {
    if (!multiline()) return 0;
    long first = static_cast<long>(firstLine_);
    long page = static_cast<long>(visibleLines());
    // Targets may overshoot either end, SB_BOTTOM on purpose, as scrollToLine() brings them into
    // range.
    long target = first;
    switch (code) {
    case SB_LINEUP: target = first - 1; break;
    case SB_LINEDOWN: target = first + 1; break;
    case SB_PAGEUP: target = first - page; break;
    case SB_PAGEDOWN: target = first + page; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = static_cast<long>(lines_.size()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = thumb; break;
    default: return 0;
    }
    scrollToLine(target, byUser);
    // The distance actually moved, not the one asked for: with 13 as the last possible top line, a
    // page of 7 down from 12 returns 1.
    return static_cast<long>(firstLine_) - first;
}

void EditWindow::barAction(const ScrollBar::Action& a) {
    if (a.moved) scrollToLine(a.pos, true);
}

// ----- painting -----

void EditWindow::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (!dc) return;
    int saved = SaveDC(dc);
    if (font_) SelectObject(dc, font_);

    bool enabled = IsWindowEnabled(hwnd_);
    // The parent may set the text colour on `dc` while it supplies the brush, so the colour is
    // read only after this call. Disabled and read-only fields ask as static controls do.
    HBRUSH brush = brushFromParent(hwnd_, dc, (!enabled || readOnly()) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    if (!brush) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT client = clientOf();
    RECT field = hasBar() ? bar_.contentRect(client) : client;
    FillRect(dc, &field, brush);

    COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    IntersectClipRect(dc, field.left, field.top, field.right, field.bottom);

    bool showSel = text_.hasSelection() && (focused_ || (style() & ES_NOHIDESEL));
    size_t s0 = text_.selStart(), s1 = text_.selEnd();
    const std::u16string& text = text_.text();
    HBRUSH selBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    size_t first = multiline() ? firstLine_ : 0;
    std::vector<int> ends;
    for (size_t i = first; i < lines_.size(); ++i) {
        int top = lineTop(i);
        // A line cut off by the bottom edge is still drawn, though visibleLines() does not count
        // it.
        if (top >= field.bottom) break;
        const EditLine& l = lines_[i];
        int left = lineLeft(dc, l);
        ends.assign(l.length, 0);
        extents(dc, text.data() + l.start, static_cast<int>(l.length), ends.data(), aveCharWidth_);
        // The left edge of a unit is the right edge of the one before it. For a line starting at
        // 10 with ends 6, 12 and 18, position 12 lies at 12. The start itself answers 0 without
        // reading `ends`, which is empty for an empty line inside the selection.
        auto xAt = [&](size_t pos) { return pos <= l.start ? 0 : ends[std::min(pos, l.start + l.length) - l.start - 1]; };
        // Unselected text, then the selected part inverted over it.
        SetTextColor(dc, textColor);
        ExtTextOutW(dc, left, top, 0, nullptr, text.data() + l.start, static_cast<UINT>(l.length), nullptr);
        if (showSel && s0 < l.start + l.length && s1 > l.start) {
            size_t a = std::max(s0, l.start), b = std::min(s1, l.start + l.length);
            RECT sel{left + xAt(a), top, left + xAt(b), top + lineHeight_};
            FillRect(dc, &sel, selBrush);
            SetTextColor(dc, RGB(255, 255, 255));
            ExtTextOutW(dc, left + xAt(a), top, 0, nullptr, text.data() + a, static_cast<UINT>(b - a), nullptr);
        }
        if (!multiline()) break;
    }
    // Restoring also drops the clip to the text field, without which the scroll bar beside it
    // could not be painted.
    RestoreDC(dc, saved);
    if (hasBar()) bar_.paint(dc, client);
    EndPaint(hwnd_, &ps);
}

}  // namespace ce::controls
