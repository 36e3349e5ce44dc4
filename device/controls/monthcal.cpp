// The month calendar "SysMonthCal32": one month as a 6 x 7 grid under a title with arrows, and a
// "Today:" line. The user's choices reach the parent as WM_NOTIFY with an NMSELCHANGE:
//   a tap on a day (or on the Today line): MCN_SELCHANGE at the press, MCN_SELECT at the release;
//   the arrows, PageUp/PageDown and the arrow keys: MCN_SELCHANGE only; Enter: MCN_SELECT.
// The MCM_* messages of a program send nothing.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "classes.h"
#include "commctrl.h"
#include "commctrl_util.h"
#include "common/control_description.h"
#include "monthcal_date.h"

namespace ce::controls {

namespace {

// Indexed with month - 1, so the month must lie in 1..12; paint() depends on shown_ being a valid
// date for that.
constexpr const char16_t* kMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                             u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr const char16_t* kDayInitials[7] = {u"S", u"M", u"T", u"W", u"T", u"F", u"S"};
constexpr int kColourCount = 6;
constexpr int kMargin = 4;

// Builds the decimal digits from the right, putting each in front: 305 grows as "5", "05", "305".
// Zero needs its own return because the loop would leave the string empty. Only day, month and
// year numbers are passed, none of them negative.
std::u16string number(int n) {
    std::u16string s;
    if (n == 0) return u"0";
    while (n > 0) {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    }
    return s;
}

// "YYYY-MM-DD", as the window list shows a date.
std::string isoDate(const SYSTEMTIME& st) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
    return buf;
}

// A clock reading that isn't a valid date is replaced by 1 January 2000. The constructor takes the
// first selection and shown month from here, so the calendar starts with a month that can index
// kMonthNames.
Date todayFromClock() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    Date d = dateOf(st);
    return isValidDate(d) ? d : Date{2000, 1, 1};
}

// Rectangles of one layout pass in client coordinates, computed afresh by layout() for painting
// and for hit testing, so both agree on where a day is. cell() and cellAt() are inverses and have
// to change together.
struct Layout {
    RECT title{}, prev{}, next{}, header{}, grid{}, today{};
    int cellW = 20;
    int cellH = 14;

    // Cells run row by row. Index 9 is column 2, row 1, so with 20 x 14 cells it starts 40 to the
    // right of and 14 below the grid's corner.
    RECT cell(int index) const {
        const int col = index % 7, row = index / 7;
        const int x = grid.left + col * cellW, y = grid.top + row * cellH;
        return RECT{x, y, x + cellW, y + cellH};
    }
    int cellAt(POINT pt) const {
        // The bounds come before the division because integer division rounds towards zero: a
        // point 5 left of the grid would otherwise count as column 0. Right and bottom edges are
        // exclusive, as in cell().
        if (pt.x < grid.left || pt.x >= grid.left + 7 * cellW || pt.y < grid.top || pt.y >= grid.top + 6 * cellH)
            return -1;
        // With 20 x 14 cells, a point 45 right and 20 down gives 20 / 14 * 7 + 45 / 20 = 7 + 2 =
        // cell 9.
        return (pt.y - grid.top) / cellH * 7 + (pt.x - grid.left) / cellW;
    }
};

// State of one calendar window. selected_, selTime_ and shown_ change together, in userSelect()
// for the user and in MCM_SETCURSEL for a program, and both accept valid dates only. Hence the
// shown month is the month of the selection, and the arrows can step from selected_.
class MonthCalendar {
public:
    MonthCalendar(HWND hwnd, DWORD style) : hwnd_(hwnd), style_(style) {
        const Date t = todayFromClock();
        selected_ = t;
        shown_ = t;
        storeDate(t, selTime_);
        // The order must follow the MCSC_* indices, since paint(), MCM_SETCOLOR and MCM_GETCOLOR
        // index this array with them.
        colours_ = {GetSysColor(COLOR_WINDOW),        GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_ACTIVECAPTION),
                    GetSysColor(COLOR_CAPTIONTEXT),   GetSysColor(COLOR_WINDOW),     GetSysColor(COLOR_GRAYTEXT)};
    }
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    Date today() const { return todaySet_ ? today_ : todayFromClock(); }
    void metrics(HDC hdc, int& lh, int& cellW) const;
    Layout layout() const;
    SIZE minimumSize() const;
    void invalidate() { InvalidateRect(hwnd_, nullptr, FALSE); }
    void paint();

    // Moves the selection (and the shown month with it) on behalf of the user; true when it moved.
    bool userSelect(const Date& d);
    void notify(UINT code);
    UINT hitTest(POINT pt, SYSTEMTIME& date) const;
    void onButtonDown(POINT pt);
    void onButtonUp();
    void onKeyDown(UINT vk);
    LRESULT mcmMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

    HWND hwnd_;
    DWORD style_;
    // Handed over by WM_SETFONT and merely kept here; the calendar doesn't delete it.
    HFONT font_ = nullptr;
    Date selected_;
    SYSTEMTIME selTime_{};   // the selection with the time fields a program gave it
    Date shown_;             // the month on show (day unused)
    // Has meaning only while todaySet_ is true; otherwise today() reads the clock at each call, so
    // the mark moves on after midnight with the next paint.
    Date today_;
    bool todaySet_ = false;
    std::array<COLORREF, kColourCount> colours_{};
    bool pressed_ = false;   // a press chose a day; its release sends MCN_SELECT
    bool focused_ = false;
};

// Measures with the calendar's font selected. A cell has to hold two digits with 8 pixels to spare
// and be at least 6 wider than a line is high: digits 12 wide and a line of 13 give max(20, 19) =
// 20.
void MonthCalendar::metrics(HDC hdc, int& lh, int& cellW) const {
    SelectScope font(hdc, font_);
    lh = lineHeight(hdc, nullptr);
    SIZE digits{};
    if (!GetTextExtentPoint32W(hdc, u"30", 2, &digits) || digits.cx <= 0) digits.cx = 12;
    cellW = std::max<int>(digits.cx + 8, lh + 6);
}

SIZE MonthCalendar::minimumSize() const {
    // These values stand when no device context can be had; metrics() overwrites them otherwise.
    int lh = 13, cellW = 20;
    ClientDC dc(hwnd_);
    if (dc.dc()) metrics(dc.dc(), lh, cellW);
    // Title, gap, header, gap, six rows, gap and Today line, the same heights that layout() uses.
    // For a line height of 13 this is 21 + 2 + 15 + 2 + 84 + 2 + 17 = 143. A change to either
    // method must be made in the other, or a window of the minimum size would no longer fit its
    // rows.
    const int h = (lh + 8) + 2 + (lh + 2) + 2 + 6 * (lh + 1) + 2 + (lh + 4);
    SIZE s{7 * cellW + 2 * kMargin, h};
    // Whole client for the grid: a border comes on top.
    if (style_ & WS_BORDER) {
        s.cx += 2;
        s.cy += 2;
    }
    return s;
}

Layout MonthCalendar::layout() const {
    int lh = 13, cellW = 20;
    {
        ClientDC dc(hwnd_);
        if (dc.dc()) metrics(dc.dc(), lh, cellW);
    }
    RECT c{};
    GetClientRect(hwnd_, &c);
    Layout l;
    const int w = c.right - c.left;
    // Cells grow with the window but don't shrink below the measured width. A client 200 wide
    // gives 192 / 7 = 27 per cell and a grid of 189, centred from x = 5. In a window too narrow
    // for the grid, left stays at the client edge and the last columns are cut off.
    l.cellW = std::max(cellW, (w - 2 * kMargin) / 7);
    const int gridW = 7 * l.cellW;
    const int left = c.left + std::max(0, (w - gridW) / 2);
    l.title = RECT{c.left, c.top, c.right, c.top + lh + 8};
    // Equals the title height less 2 pixels above and below, which makes the arrow buttons square.
    const int arrow = lh + 4;
    l.prev = RECT{left, l.title.top + 2, left + arrow, l.title.bottom - 2};
    l.next = RECT{left + gridW - arrow, l.title.top + 2, left + gridW, l.title.bottom - 2};
    l.header = RECT{left, l.title.bottom + 2, left + gridW, l.title.bottom + 2 + lh + 2};
    // Everything except the six rows. At a height of 143 and a line height of 13 it is 59, leaving
    // (143 - 59) / 6 = 14 per row; in a lower window the rows keep lh + 1 and the bottom is cut
    // off.
    const int fixed = (lh + 8) + 2 + (lh + 2) + 2 + 2 + (lh + 4);
    l.cellH = std::max(lh + 1, (static_cast<int>(c.bottom - c.top) - fixed) / 6);
    l.grid = RECT{left, l.header.bottom + 2, left + gridW, l.header.bottom + 2 + 6 * l.cellH};
    l.today = RECT{left, l.grid.bottom + 2, left + gridW, l.grid.bottom + 2 + lh + 4};
    return l;
}

void MonthCalendar::paint() {
    PaintScope ps(hwnd_);
    HDC hdc = ps.dc();
    if (!hdc) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    const Layout l = layout();
    const bool enabled = IsWindowEnabled(hwnd_);
    const COLORREF text = enabled ? colours_[MCSC_TEXT] : kGrey;

    // The whole client is filled here because WM_ERASEBKGND reports the background as done without
    // drawing it.
    fillSolid(hdc, client, colours_[MCSC_BACKGROUND]);
    SelectScope font(hdc, font_);
    SetBkMode(hdc, TRANSPARENT);

    // Title with the arrows
    fillSolid(hdc, l.title, colours_[MCSC_TITLEBK]);
    for (const RECT* r : {&l.prev, &l.next}) {
        // DrawEdge takes a rectangle it may change, so it gets a copy; the address of the original
        // still tells which arrow to draw.
        RECT b = *r;
        fillSolid(hdc, b, kFace);
        DrawEdge(hdc, &b, EDGE_RAISED, BF_RECT);
        drawArrowGlyph(hdc, *r, r == &l.prev ? ArrowDir::Left : ArrowDir::Right, enabled ? kBlack : kGrey);
    }
    const std::u16string caption = std::u16string(kMonthNames[shown_.month - 1]) + u" " + number(shown_.year);
    RECT captionRect{l.prev.right, l.title.top, l.next.left, l.title.bottom};
    SetTextColor(hdc, colours_[MCSC_TITLETEXT]);
    DrawTextW(hdc, caption.c_str(), static_cast<int>(caption.size()), &captionRect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    // The month: day-of-week header and the grid
    RECT month{l.header.left, l.header.top, l.grid.right, l.grid.bottom};
    fillSolid(hdc, month, colours_[MCSC_MONTHBK]);
    SetTextColor(hdc, text);
    for (int col = 0; col < 7; ++col) {
        // Borrows the column from the first grid row and replaces top and bottom, which keeps each
        // initial centred above its days.
        RECT r = l.cell(col);
        r.top = l.header.top;
        r.bottom = l.header.bottom;
        DrawTextW(hdc, kDayInitials[col], 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // This one-pixel rule lies in the 2-pixel gap between header and grid, so no cell covers it.
    fillSolid(hdc, RECT{l.header.left, l.header.bottom, l.header.right, l.header.bottom + 1}, text);

    // Read once, so that the framed day and the Today line can't differ if midnight passes during
    // the paint.
    const Date now = today();
    for (int i = 0; i < 42; ++i) {
        const Date d = gridDate(shown_, i);
        RECT r = l.cell(i);
        // Comparing the month alone is enough: 42 cells reach only into the neighbouring months,
        // never to the same month of another year.
        const bool inMonth = d.month == shown_.month;
        const bool isSelected = d == selected_ && inMonth;
        if (isSelected) {
            RECT mark = r;
            InflateRect(&mark, -1, 0);
            fillSolid(hdc, mark, enabled ? kBlack : kGrey);
        }
        // Drawn after the selection mark and in grey on top of it, since a black frame would
        // vanish on the black mark.
        if (d == now) {
            RECT frame = r;
            InflateRect(&frame, -1, 0);
            frameSolid(hdc, frame, isSelected ? kGrey : kBlack);
        }
        SetTextColor(hdc, isSelected ? kWhite : inMonth ? text : colours_[MCSC_TRAILINGTEXT]);
        const std::u16string n = number(d.day);
        DrawTextW(hdc, n.c_str(), static_cast<int>(n.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    // Today line
    const std::u16string todayText =
        u"Today: " + number(now.day) + u"/" + number(now.month) + u"/" + number(now.year);
    RECT t = l.today;
    SetTextColor(hdc, text);
    DrawTextW(hdc, todayText.c_str(), static_cast<int>(todayText.size()), &t,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    if (focused_) {
        RECT f = client;
        DrawFocusRect(hdc, &f);
    }
}

void MonthCalendar::notify(UINT code) {
    HWND parent = GetParent(hwnd_);
    if (!parent) return;
    NMSELCHANGE n{};
    n.nmhdr.hwndFrom = hwnd_;
    n.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd_));
    n.nmhdr.code = code;
    // A single day is selected, so the range starts and ends with it. The time fields a program
    // set with MCM_SETCURSEL travel along.
    n.stSelStart = selTime_;
    n.stSelEnd = selTime_;
    // Sent synchronously, so the structure on the stack lives long enough. The parent may send
    // messages back or destroy the calendar before this returns, so callers do their state changes
    // first and touch no member afterwards.
    SendMessageW(parent, WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

bool MonthCalendar::userSelect(const Date& d) {
    // Refuses dates outside the valid years and leaves everything unchanged, for instance when
    // Left is pressed on 1 January 1601.
    if (!isValidDate(d)) return false;
    const bool moved = !(d == selected_);
    const bool monthChanged = d.year != shown_.year || d.month != shown_.month;
    selected_ = d;
    // Replaces the date and the weekday only; hours and minutes from an earlier MCM_SETCURSEL
    // survive the user's choice.
    storeDate(d, selTime_);
    shown_ = Date{d.year, d.month, 1};
    if (moved || monthChanged) invalidate();
    return moved;
}

UINT MonthCalendar::hitTest(POINT pt, SYSTEMTIME& date) const {
    const Layout l = layout();
    // The arrows lie inside the title rectangle and must be tested before it. `date` is written
    // only when the point is on a day cell; for the other results the caller's value stays as it
    // was.
    if (PtInRect(&l.prev, pt)) return MCHT_TITLEBTNPREV;
    if (PtInRect(&l.next, pt)) return MCHT_TITLEBTNNEXT;
    if (PtInRect(&l.title, pt)) return MCHT_TITLEBK;
    const int cell = l.cellAt(pt);
    if (cell >= 0) {
        const Date d = gridDate(shown_, cell);
        date = SYSTEMTIME{};
        storeDate(d, date);
        // The year has to be compared too. In January 2024 cell 0 is 31 December 2023, whose month
        // 12 is greater than 1. Once earlier dates are ruled out, a differing month can only be
        // the next one, which also covers January after December.
        if (d.year < shown_.year || (d.year == shown_.year && d.month < shown_.month)) return MCHT_CALENDARDATEPREV;
        if (d.month != shown_.month) return MCHT_CALENDARDATENEXT;
        return MCHT_CALENDARDATE;
    }
    if (PtInRect(&l.header, pt)) return MCHT_CALENDARDAY;
    if (PtInRect(&l.today, pt)) return MCHT_TODAYLINK;
    RECT client{};
    GetClientRect(hwnd_, &client);
    return PtInRect(&client, pt) ? MCHT_CALENDARBK : MCHT_NOWHERE;
}

void MonthCalendar::onButtonDown(POINT pt) {
    // SetFocus sends messages synchronously, and a handler may destroy the window and with it this
    // object. The handle is therefore copied to a local, and no member is read until IsWindow has
    // confirmed it.
    HWND self = hwnd_;
    if (GetFocus() != hwnd_) SetFocus(hwnd_);
    if (!IsWindow(self)) return;
    const Layout l = layout();
    if (PtInRect(&l.prev, pt) || PtInRect(&l.next, pt)) {
        const int delta = PtInRect(&l.prev, pt) ? -1 : 1;
        // Steps from the selection, so the selected day moves along with the month. An arrow press
        // sets neither pressed_ nor the capture, hence its release sends no MCN_SELECT.
        const Date target = addMonths(selected_, delta);
        if (!isValidDate(target)) return;
        userSelect(target);
        notify(MCN_SELCHANGE);
        return;
    }
    Date target;
    const int cell = l.cellAt(pt);
    if (cell >= 0) {
        target = gridDate(shown_, cell);
    } else if (PtInRect(&l.today, pt)) {
        target = today();
    } else {
        return;
    }
    // The outer cells can leave the valid range: 1 January 1601 is a Monday, so cell 0 of that
    // month is 31 December 1600.
    if (!isValidDate(target)) return;
    // The result is ignored on purpose of the protocol: a tap on the day already selected still
    // sends MCN_SELCHANGE, unlike a key or a drag that moves nothing.
    userSelect(target);
    // Press and capture are set before the parent hears of the change, so a message it causes
    // meets a complete state.
    pressed_ = true;
    SetCapture(hwnd_);
    notify(MCN_SELCHANGE);
}

void MonthCalendar::onButtonUp() {
    if (!pressed_) return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; the local flag then
    // already shows the press as over.
    pressed_ = false;
    if (GetCapture() == hwnd_) ReleaseCapture();
    notify(MCN_SELECT);   // last: the parent may destroy the calendar in answer
}

void MonthCalendar::onKeyDown(UINT vk) {
    Date target;
    switch (vk) {
    case VK_LEFT: target = addDays(selected_, -1); break;
    case VK_RIGHT: target = addDays(selected_, 1); break;
    case VK_UP: target = addDays(selected_, -7); break;
    case VK_DOWN: target = addDays(selected_, 7); break;
    // Each step starts from the day now selected, not from the one first chosen: 31 January 2023
    // goes to 28 February and then to 28 March.
    case VK_PRIOR: target = addMonths(selected_, -1); break;
    case VK_NEXT: target = addMonths(selected_, 1); break;
    case VK_HOME: target = Date{selected_.year, selected_.month, 1}; break;
    case VK_END: target = Date{selected_.year, selected_.month, daysInMonth(selected_.year, selected_.month)}; break;
    case VK_RETURN: notify(MCN_SELECT); return;
    default: return;
    }
    // Home on the first of the month, or a target outside the valid years, moves nothing and sends
    // nothing.
    if (userSelect(target)) notify(MCN_SELCHANGE);
}

LRESULT MonthCalendar::mcmMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (msg) {
    case MCM_GETCURSEL: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!out) return FALSE;
        *out = selTime_;
        return TRUE;
    }
    case MCM_SETCURSEL: {
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (!in || !isValidDate(dateOf(*in))) return FALSE;
        // Takes the program's time fields as given; storeDate() below then recomputes the weekday,
        // so a wrong wDayOfWeek in the input isn't kept.
        selTime_ = *in;
        selected_ = dateOf(*in);
        storeDate(selected_, selTime_);
        shown_ = Date{selected_.year, selected_.month, 1};
        invalidate();
        return TRUE;
    }
    case MCM_HITTEST: {
        auto* info = reinterpret_cast<MCHITTESTINFO*>(lParam);
        // A structure that is too small is refused before any field is written.
        if (!info || info->cbSize < sizeof(MCHITTESTINFO)) return -1;
        info->uHit = hitTest(info->pt, info->st);
        return static_cast<LRESULT>(info->uHit);
    }
    case MCM_GETMINREQRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out) return FALSE;
        const SIZE s = minimumSize();
        *out = RECT{0, 0, s.cx, s.cy};
        return TRUE;
    }
    case MCM_SETCOLOR: {
        // WPARAM is unsigned, so this one test keeps the index within the array.
        if (wParam >= kColourCount) return static_cast<LRESULT>(-1);
        const COLORREF old = colours_[wParam];
        // With the top byte cleared, a stored colour can't be mistaken for the -1 that reports a
        // bad index.
        colours_[wParam] = static_cast<COLORREF>(lParam) & 0xFFFFFF;
        invalidate();
        return static_cast<LRESULT>(old);
    }
    case MCM_GETCOLOR:
        if (wParam >= kColourCount) return static_cast<LRESULT>(-1);
        return static_cast<LRESULT>(colours_[wParam]);
    case MCM_SETTODAY: {
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (in && isValidDate(dateOf(*in))) {
            today_ = dateOf(*in);
            todaySet_ = true;
        } else {
            todaySet_ = false;   // back to the device clock
        }
        invalidate();
        return 0;
    }
    case MCM_GETTODAY: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!out) return FALSE;
        *out = SYSTEMTIME{};
        storeDate(today(), *out);
        return TRUE;
    }
    default:
        handled = false;
        return 0;
    }
}

LRESULT MonthCalendar::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESCRIBE_CONTROL:
        descriptionFrom(lParam).addString("date", isoDate(selTime_));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_SIZE:
        invalidate();
        return 0;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) invalidate();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focused_ = msg == WM_SETFOCUS;
        invalidate();
        return 0;
    case WM_ENABLE:
        invalidate();
        return 0;
    case WM_GETDLGCODE: {
        // Enter chooses the selected day rather than pressing the dialog's default button.
        const auto* m = reinterpret_cast<const MSG*>(lParam);
        // lParam carries the message in question or is null for a general query. Only Enter is
        // claimed, so Tab and Escape keep their meaning in a dialog.
        const bool enter = m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN;
        return DLGC_WANTARROWS | (enter ? DLGC_WANTMESSAGE : 0);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click takes the place of the second WM_LBUTTONDOWN, so it counts as a press
        // too. While a press is running, another one is ignored.
        if (IsWindowEnabled(hwnd_) && !pressed_) onButtonDown(pointFrom(lParam));
        return 0;
    case WM_MOUSEMOVE:
        // The press follows the stylus across the days of the month on show.
        if (pressed_) {
            const int cell = layout().cellAt(pointFrom(lParam));
            if (cell >= 0) {
                const Date d = gridDate(shown_, cell);
                // Days of the neighbouring months are skipped, or the grid would change under the
                // stylus during the drag. userSelect() is true only for a new day, so moving
                // within one cell sends nothing.
                if (d.month == shown_.month && userSelect(d)) notify(MCN_SELCHANGE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        onButtonUp();
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window ends the press without MCN_SELECT; the day chosen
        // so far stays selected.
        if (pressed_ && reinterpret_cast<HWND>(lParam) != hwnd_) pressed_ = false;
        return 0;
    case WM_KEYDOWN:
        if (IsWindowEnabled(hwnd_)) onKeyDown(static_cast<UINT>(wParam));
        return 0;
    default: {
        bool handled = false;
        const LRESULT r = mcmMessage(msg, wParam, lParam, handled);
        return handled ? r : DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
    }
}

// The calendar has none of the MCS_* styles (day states, multiple selection, week numbers, no today mark):
// asking for one refuses the window.
std::unique_ptr<MonthCalendar> makeMonthCalendar(HWND hwnd, const CREATESTRUCTW* cs) {
    const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
    // The low 16 bits of a window style belong to the window class; the WS_* bits above them, such
    // as WS_BORDER, pass.
    if (style & 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return std::make_unique<MonthCalendar>(hwnd, style);
}

constexpr WNDPROC monthCalendarProc = stateWindowProc<MonthCalendar, makeMonthCalendar>;

}  // namespace

void registerMonthCalendarClass() {
    // CS_GLOBALCLASS makes the class available to every module of the process, not just the one
    // that registers it.
    registerControlClass(MONTHCAL_CLASSW, monthCalendarProc, CS_GLOBALCLASS);
}

}  // namespace ce::controls
