// The EDIT control: single-line and multi-line text fields with a caret, selection by stylus and keys,
// the clipboard, a character limit and notifications to the parent.
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "classes.h"
#include "commctrl_util.h"
#include "clipboard.h"
#include "edit_text.h"
#include "scrollbar.h"
#include "windows.h"

namespace ce::controls {
namespace {

constexpr size_t kDefaultLimit = 30000;
constexpr UINT_PTR kBarTimer = 1;    // repeats a held scroll-bar arrow or track
constexpr UINT_PTR kDragTimer = 2;   // keeps scrolling while a selection is dragged past the edge
constexpr UINT kDragInterval = 80;

struct Edit {
    HWND hwnd = nullptr;
    EditText text;
    size_t limit = kDefaultLimit;
    HFONT font = nullptr;
    int lineHeight = 13;
    int aveCharWidth = 6;
    int leftMargin = 2;
    int rightMargin = 2;
    std::vector<EditLine> lines{EditLine{}};
    size_t firstLine = 0;     // multi-line: the top visible line
    int xOffset = 0;          // pixels scrolled to the left
    int goalX = -1;           // where Up and Down aim, in text pixels; -1 when the caret set it last
    bool focused = false;
    bool modified = false;
    bool selecting = false;   // the stylus went down in the text and has not come up
    POINT lastStylus{0, 0};
    ScrollBar bar{true};
    bool barHeld = false;

    DWORD style() const { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
    bool multiline() const { return style() & ES_MULTILINE; }
    bool readOnly() const { return style() & ES_READONLY; }
    bool hasBar() const { return multiline() && (style() & WS_VSCROLL); }
    bool wraps() const { return multiline() && !(style() & (ES_AUTOHSCROLL | WS_HSCROLL)); }
    bool scrollsSideways() const { return !wraps() && (style() & ES_AUTOHSCROLL); }
};

Edit* editOf(HWND hwnd) { return reinterpret_cast<Edit*>(GetWindowLongPtrW(hwnd, 0)); }

// A device context on the edit with its font selected, for measuring.
class MeasureDC {
public:
    explicit MeasureDC(const Edit& e) : hwnd_(e.hwnd), dc_(GetDC(e.hwnd)) {
        if (dc_ && e.font) old_ = SelectObject(dc_, e.font);
    }
    ~MeasureDC() {
        if (!dc_) return;
        if (old_) SelectObject(dc_, old_);
        ReleaseDC(hwnd_, dc_);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// Partial extents of s[0..n) in `dc`; a failing DC measures every unit as `fallback` pixels.
void extents(HDC dc, const char16_t* s, int n, int* ends, int fallback) {
    if (n <= 0) return;
    SIZE size{};
    if (!dc || !GetTextExtentExPointW(dc, s, n, INT_MAX, nullptr, ends, &size)) {
        for (int i = 0; i < n; ++i) ends[i] = (i + 1) * fallback;
    }
}

int widthOf(HDC dc, const char16_t* s, int n, int fallback) {
    if (n <= 0) return 0;
    std::vector<int> ends(static_cast<size_t>(n));
    extents(dc, s, n, ends.data(), fallback);
    return ends.back();
}

void notify(Edit& e, WORD code) {
    HWND parent = GetParent(e.hwnd);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(e.hwnd), code), reinterpret_cast<LPARAM>(e.hwnd));
}

// ----- geometry -----

RECT clientOf(const Edit& e) {
    RECT r{};
    GetClientRect(e.hwnd, &r);
    return r;
}

// Where text goes: the client area less the scroll bar and the margins.
RECT textRect(const Edit& e) {
    RECT c = clientOf(e);
    RECT r = e.hasBar() ? e.bar.contentRect(c) : c;
    r.left += e.leftMargin;
    r.right -= e.rightMargin;
    if (r.right <= r.left) r.right = r.left + 1;
    if (!e.multiline()) {
        int spare = (r.bottom - r.top) - e.lineHeight;
        if (spare > 0) r.top += spare / 2;
        r.bottom = r.top + e.lineHeight;
    }
    return r;
}

size_t visibleLines(const Edit& e) {
    RECT r = textRect(e);
    int n = (r.bottom - r.top) / std::max(1, e.lineHeight);
    return static_cast<size_t>(std::max(1, n));
}

const EditLine& lineAt(const Edit& e, size_t i) { return e.lines[std::min(i, e.lines.size() - 1)]; }

// The last position the caret may take on a line: a wrapped line's end already belongs to the next one.
size_t lineEndPos(const Edit& e, size_t i) {
    const EditLine& l = lineAt(e, i);
    bool wrapped = !l.hardBreak && i + 1 < e.lines.size();
    if (wrapped && l.length > 0) return e.text.prevPos(l.start + l.length);
    return l.start + l.length;
}

int lineWidth(const Edit& e, HDC dc, const EditLine& l) {
    return widthOf(dc, e.text.text().data() + l.start, static_cast<int>(l.length), e.aveCharWidth);
}

// Client x of the line's first unit.
int lineLeft(const Edit& e, HDC dc, const EditLine& l) {
    RECT r = textRect(e);
    int x = r.left - e.xOffset;
    DWORD align = e.style() & (ES_CENTER | ES_RIGHT);
    if (align && !e.scrollsSideways()) {
        int spare = (r.right - r.left) - lineWidth(e, dc, l);
        if (spare > 0) x += (align & ES_RIGHT) ? spare : spare / 2;
    }
    return x;
}

int lineTop(const Edit& e, size_t i) {
    RECT r = textRect(e);
    if (!e.multiline()) return r.top;
    return r.top + (static_cast<int>(i) - static_cast<int>(e.firstLine)) * e.lineHeight;
}

// Pixels from the line's start to `pos`.
int xInLine(const Edit& e, HDC dc, const EditLine& l, size_t pos) {
    size_t n = std::min(pos, l.start + l.length) - std::min(pos, l.start);
    return widthOf(dc, e.text.text().data() + l.start, static_cast<int>(n), e.aveCharWidth);
}

// The position nearest to `x` pixels from the start of line i.
size_t posInLine(const Edit& e, HDC dc, size_t i, int x) {
    const EditLine& l = lineAt(e, i);
    size_t last = lineEndPos(e, i);
    size_t n = last - l.start;
    if (n == 0 || x <= 0) return l.start;
    std::vector<int> ends(n);
    extents(dc, e.text.text().data() + l.start, static_cast<int>(n), ends.data(), e.aveCharWidth);
    int prev = 0;
    for (size_t j = 0; j < n; ++j) {
        if (x < (prev + ends[j] + 1) / 2) return l.start + j;
        prev = ends[j];
    }
    return last;
}

size_t posFromPoint(const Edit& e, HDC dc, POINT pt) {
    size_t line = 0;
    if (e.multiline()) {
        RECT r = textRect(e);
        int dy = pt.y - r.top;
        long row = dy >= 0 ? dy / e.lineHeight : -((-dy + e.lineHeight - 1) / e.lineHeight);
        long idx = static_cast<long>(e.firstLine) + row;
        idx = std::clamp(idx, 0L, static_cast<long>(e.lines.size()) - 1);
        line = static_cast<size_t>(idx);
    }
    return posInLine(e, dc, line, pt.x - lineLeft(e, dc, lineAt(e, line)));
}

// ----- keeping the view in step -----

void syncBar(Edit& e) {
    if (!e.hasBar()) return;
    ScrollRange r;
    r.min = 0;
    r.max = static_cast<int>(e.lines.size()) - 1;
    r.page = static_cast<int>(visibleLines(e));
    r.pos = static_cast<int>(e.firstLine);
    e.bar.set(r);
}

void clampFirstLine(Edit& e) {
    size_t vis = visibleLines(e);
    size_t maxFirst = e.lines.size() > vis ? e.lines.size() - vis : 0;
    e.firstLine = std::min(e.firstLine, maxFirst);
}

void readFontMetrics(Edit& e) {
    MeasureDC dc(e);
    TEXTMETRICW tm{};
    if (dc.get() && GetTextMetricsW(dc.get(), &tm) && tm.tmHeight > 0) {
        e.lineHeight = tm.tmHeight + tm.tmExternalLeading;
        e.aveCharWidth = std::max<LONG>(1, tm.tmAveCharWidth);
    }
}

void relayout(Edit& e) {
    MeasureDC dc(e);
    RECT r = textRect(e);
    if (e.multiline()) {
        HDC hdc = dc.get();
        int fallback = e.aveCharWidth;
        e.lines = breakLines(e.text.text(), e.wraps(), r.right - r.left,
                             [hdc, fallback](const char16_t* s, int n, int* ends) { extents(hdc, s, n, ends, fallback); });
    } else {
        e.lines = {EditLine{0, e.text.size(), e.text.size(), false}};
    }
    clampFirstLine(e);
    if (!e.scrollsSideways()) e.xOffset = 0;
    syncBar(e);
}

void placeCaret(Edit& e) {
    if (!e.focused) return;
    MeasureDC dc(e);
    size_t line = lineOfPos(e.lines, e.text.caret());
    const EditLine& l = lineAt(e, line);
    int x = lineLeft(e, dc.get(), l) + xInLine(e, dc.get(), l, e.text.caret());
    SetCaretPos(x, lineTop(e, line));
}

void scrollCaretIntoView(Edit& e) {
    size_t line = lineOfPos(e.lines, e.text.caret());
    if (e.multiline()) {
        size_t vis = visibleLines(e);
        if (line < e.firstLine) e.firstLine = line;
        else if (line >= e.firstLine + vis) e.firstLine = line - vis + 1;
        clampFirstLine(e);
        syncBar(e);
    }
    if (!e.scrollsSideways()) return;
    MeasureDC dc(e);
    const EditLine& l = lineAt(e, line);
    RECT r = textRect(e);
    int width = r.right - r.left;
    int caretX = xInLine(e, dc.get(), l, e.text.caret());
    int jump = std::max(1, width / 3);
    if (caretX - e.xOffset >= width) e.xOffset = caretX - width + jump;
    else if (caretX < e.xOffset) e.xOffset = std::max(0, caretX - jump);
    // Text that fits again is shown from its start.
    if (lineWidth(e, dc.get(), l) < width) e.xOffset = 0;
}

void redraw(Edit& e) { InvalidateRect(e.hwnd, nullptr, FALSE); }

// The window manager keeps the window text too (for listings of windows); keep it current.
void syncWindowText(Edit& e) { DefWindowProcW(e.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.text().c_str())); }

void selectionMoved(Edit& e, bool keepGoal = false) {
    if (!keepGoal) e.goalX = -1;
    scrollCaretIntoView(e);
    redraw(e);
    placeCaret(e);
}

// After the text changed. Notifications go last: the parent may do anything, even destroy the edit.
void textChanged(Edit& e, bool byUser, bool maxed) {
    e.modified = true;
    relayout(e);
    selectionMoved(e);
    syncWindowText(e);
    HWND hwnd = e.hwnd;
    if (maxed) notify(e, EN_MAXTEXT);
    if (!IsWindow(hwnd)) return;
    if (byUser) {
        notify(e, EN_UPDATE);
        if (IsWindow(hwnd)) notify(e, EN_CHANGE);
    }
}

// ----- editing -----

std::u16string applyCase(const Edit& e, std::u16string s) {
    DWORD st = e.style();
    for (char16_t& c : s) {
        bool latin = c < 0x80 || (c >= 0xC0 && c <= 0xFE && c != 0xD7 && c != 0xF7);
        if (!latin) continue;
        if ((st & ES_UPPERCASE) && ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c != 0xF7 && c <= 0xFE)))
            c = static_cast<char16_t>(c - 0x20);
        else if ((st & ES_LOWERCASE) && ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c <= 0xDE)))
            c = static_cast<char16_t>(c + 0x20);
    }
    return s;
}

// A single-line field keeps only the first line of inserted text.
std::u16string firstLineOnly(const Edit& e, std::u16string s) {
    if (!e.multiline()) {
        size_t cut = s.find_first_of(u"\r\n");
        if (cut != std::u16string::npos) s.resize(cut);
    }
    return s;
}

// Inserts at the selection, within the limit. Returns false when nothing changed.
bool insert(Edit& e, const std::u16string& s, bool byUser) {
    auto outcome = e.text.replaceSelection(s, e.limit);
    if (outcome == EditText::Outcome::Refused) {
        notify(e, EN_MAXTEXT);
        return false;
    }
    if (outcome == EditText::Outcome::Unchanged) return false;
    textChanged(e, byUser, outcome == EditText::Outcome::Truncated);
    return true;
}

void copySelection(Edit& e) {
    if (e.text.hasSelection() && !(e.style() & ES_PASSWORD)) clipboard::setText(e.hwnd, e.text.selectedText());
}

void clearSelection(Edit& e) {
    if (e.readOnly() || !e.text.hasSelection()) return;
    e.text.eraseForward();
    textChanged(e, true, false);
}

void cutSelection(Edit& e) {
    if (e.readOnly() || !e.text.hasSelection()) return;
    copySelection(e);
    clearSelection(e);
}

bool onlyDigits(const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

void paste(Edit& e) {
    if (e.readOnly()) return;
    auto got = clipboard::getText(e.hwnd);
    if (!got) return;
    std::u16string s = applyCase(e, firstLineOnly(e, std::move(*got)));
    if ((e.style() & ES_NUMBER) && !onlyDigits(s)) return;
    if (s.empty() && !e.text.hasSelection()) return;
    insert(e, s, true);
}

void undo(Edit& e) {
    if (e.readOnly() || !e.text.undo()) return;
    textChanged(e, true, false);
}

void typeChar(Edit& e, char16_t c) {
    switch (c) {
    case 8:   // Backspace
        if (!e.readOnly() && e.text.eraseBackward()) textChanged(e, true, false);
        return;
    case u'\r':
        if (e.multiline() && !e.readOnly()) insert(e, u"\r\n", true);
        return;
    case u'\t':
        if (e.multiline() && !e.readOnly()) insert(e, u"\t", true);
        return;
    default:
        break;
    }
    // Other control codes (Ctrl+letters among them) are handled as keys or not at all.
    if (c < 0x20 || c == 0x7F || e.readOnly()) return;
    if ((e.style() & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return;
    insert(e, applyCase(e, std::u16string(1, c)), true);
}

// ----- keys -----

void moveVertically(Edit& e, long delta, bool extend) {
    MeasureDC dc(e);
    size_t line = lineOfPos(e.lines, e.text.caret());
    if (e.goalX < 0) e.goalX = xInLine(e, dc.get(), lineAt(e, line), e.text.caret());
    long target = std::clamp(static_cast<long>(line) + delta, 0L, static_cast<long>(e.lines.size()) - 1);
    e.text.moveCaret(posInLine(e, dc.get(), static_cast<size_t>(target), e.goalX), extend);
    selectionMoved(e, true);
}

void keyDown(Edit& e, UINT vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const EditText& t = e.text;
    size_t line = lineOfPos(e.lines, t.caret());
    switch (vk) {
    case VK_LEFT: {
        size_t pos = t.hasSelection() && !shift ? t.selStart() : (ctrl ? t.prevWord(t.caret()) : t.prevPos(t.caret()));
        e.text.moveCaret(pos, shift);
        selectionMoved(e);
        break;
    }
    case VK_RIGHT: {
        size_t pos = t.hasSelection() && !shift ? t.selEnd() : (ctrl ? t.nextWord(t.caret()) : t.nextPos(t.caret()));
        e.text.moveCaret(pos, shift);
        selectionMoved(e);
        break;
    }
    case VK_HOME:
        e.text.moveCaret(ctrl ? 0 : lineAt(e, line).start, shift);
        selectionMoved(e);
        break;
    case VK_END:
        e.text.moveCaret(ctrl ? t.size() : lineEndPos(e, line), shift);
        selectionMoved(e);
        break;
    case VK_UP:
    case VK_DOWN:
        if (e.multiline()) {
            moveVertically(e, vk == VK_UP ? -1 : 1, shift);
        } else {
            // A single line has nowhere to go up or down: the keys step like Left and Right.
            keyDown(e, vk == VK_UP ? VK_LEFT : VK_RIGHT);
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (e.multiline()) {
            long page = static_cast<long>(visibleLines(e));
            long first = static_cast<long>(e.firstLine) + (vk == VK_PRIOR ? -page : page);
            e.firstLine = static_cast<size_t>(std::max(0L, first));
            clampFirstLine(e);
            moveVertically(e, vk == VK_PRIOR ? -page : page, shift);
        }
        break;
    case VK_DELETE:
        if (shift) cutSelection(e);
        else if (!e.readOnly() && e.text.eraseForward()) textChanged(e, true, false);
        break;
    case VK_INSERT:
        if (ctrl) copySelection(e);
        else if (shift) paste(e);
        break;
    default:
        if (!ctrl) break;
        switch (vk) {
        case 'A': e.text.select(0, t.size()); selectionMoved(e); break;
        case 'C': copySelection(e); break;
        case 'X': cutSelection(e); break;
        case 'V': paste(e); break;
        case 'Z': undo(e); break;
        default: break;
        }
        break;
    }
}

// ----- scrolling -----

void scrollToLine(Edit& e, long first, bool byUser) {
    size_t before = e.firstLine;
    e.firstLine = static_cast<size_t>(std::max(0L, first));
    clampFirstLine(e);
    if (e.firstLine == before) return;
    syncBar(e);
    redraw(e);
    placeCaret(e);
    if (byUser) notify(e, EN_VSCROLL);
}

// WM_VSCROLL and EM_SCROLL; returns the number of lines moved.
long scrollBy(Edit& e, int code, int thumb, bool byUser) {
    if (!e.multiline()) return 0;
    long first = static_cast<long>(e.firstLine);
    long page = static_cast<long>(visibleLines(e));
    long target = first;
    switch (code) {
    case SB_LINEUP: target = first - 1; break;
    case SB_LINEDOWN: target = first + 1; break;
    case SB_PAGEUP: target = first - page; break;
    case SB_PAGEDOWN: target = first + page; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = static_cast<long>(e.lines.size()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = thumb; break;
    default: return 0;
    }
    scrollToLine(e, target, byUser);
    return static_cast<long>(e.firstLine) - first;
}

void barAction(Edit& e, const ScrollBar::Action& a) {
    if (a.moved) scrollToLine(e, a.pos, true);
}

// ----- painting -----

void paint(Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(e.hwnd, &ps);
    if (!dc) return;
    int saved = SaveDC(dc);
    if (e.font) SelectObject(dc, e.font);

    bool enabled = IsWindowEnabled(e.hwnd);
    HWND parent = GetParent(e.hwnd);
    UINT colorMsg = (!enabled || e.readOnly()) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, colorMsg, reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(e.hwnd)))
                        : nullptr;
    if (!brush) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT client = clientOf(e);
    RECT field = e.hasBar() ? e.bar.contentRect(client) : client;
    FillRect(dc, &field, brush);

    COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    IntersectClipRect(dc, field.left, field.top, field.right, field.bottom);

    bool showSel = e.text.hasSelection() && (e.focused || (e.style() & ES_NOHIDESEL));
    size_t s0 = e.text.selStart(), s1 = e.text.selEnd();
    const std::u16string& text = e.text.text();
    HBRUSH selBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    size_t first = e.multiline() ? e.firstLine : 0;
    std::vector<int> ends;
    for (size_t i = first; i < e.lines.size(); ++i) {
        int top = lineTop(e, i);
        if (top >= field.bottom) break;
        const EditLine& l = e.lines[i];
        int left = lineLeft(e, dc, l);
        ends.assign(l.length, 0);
        extents(dc, text.data() + l.start, static_cast<int>(l.length), ends.data(), e.aveCharWidth);
        auto xAt = [&](size_t pos) { return pos <= l.start ? 0 : ends[std::min(pos, l.start + l.length) - l.start - 1]; };
        // Unselected text, then the selected part inverted over it.
        SetTextColor(dc, textColor);
        ExtTextOutW(dc, left, top, 0, nullptr, text.data() + l.start, static_cast<UINT>(l.length), nullptr);
        if (showSel && s0 < l.start + l.length && s1 > l.start) {
            size_t a = std::max(s0, l.start), b = std::min(s1, l.start + l.length);
            RECT sel{left + xAt(a), top, left + xAt(b), top + e.lineHeight};
            FillRect(dc, &sel, selBrush);
            SetTextColor(dc, RGB(255, 255, 255));
            ExtTextOutW(dc, left + xAt(a), top, 0, nullptr, text.data() + a, static_cast<UINT>(b - a), nullptr);
        }
        if (!e.multiline()) break;
    }
    RestoreDC(dc, saved);
    if (e.hasBar()) e.bar.paint(dc, client);
    EndPaint(e.hwnd, &ps);
}

// ----- messages -----

LRESULT getSel(const Edit& e, WPARAM wParam, LPARAM lParam) {
    DWORD s = static_cast<DWORD>(e.text.selStart()), t = static_cast<DWORD>(e.text.selEnd());
    if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
    if (lParam) *reinterpret_cast<DWORD*>(lParam) = t;
    if (s > 0xFFFF || t > 0xFFFF) return -1;
    return MAKELRESULT(s, t);
}

void setSel(Edit& e, WPARAM wParam, LPARAM lParam) {
    auto start = static_cast<int32_t>(wParam), end = static_cast<int32_t>(lParam);
    if (start == -1) {
        e.text.select(e.text.caret(), e.text.caret());   // only drops the selection
    } else {
        size_t a = start < 0 ? 0 : static_cast<size_t>(start);
        size_t b = end < 0 ? e.text.size() : static_cast<size_t>(end);
        e.text.select(a, b);
    }
    e.goalX = -1;
    if (!e.multiline()) scrollCaretIntoView(e);
    redraw(e);
    placeCaret(e);
}

LRESULT getText(const Edit& e, WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return 0;
    auto* out = reinterpret_cast<char16_t*>(buffer);
    size_t n = std::min<size_t>(e.text.size(), size - 1);
    std::copy_n(e.text.text().data(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

void setText(Edit& e, LPARAM lParam) {
    const auto* s = reinterpret_cast<const char16_t*>(lParam);
    e.text.setText(applyCase(e, s ? std::u16string(s) : std::u16string()));
    e.modified = false;
    e.xOffset = 0;
    e.firstLine = 0;
    relayout(e);
    selectionMoved(e);
    syncWindowText(e);
    // Documented asymmetry: only a single-line edit reports a text set by the program.
    if (!e.multiline()) {
        HWND hwnd = e.hwnd;
        notify(e, EN_UPDATE);
        if (IsWindow(hwnd)) notify(e, EN_CHANGE);
    }
}

LRESULT lineIndex(const Edit& e, WPARAM wParam) {
    auto line = static_cast<int32_t>(wParam);
    if (line == -1) return static_cast<LRESULT>(lineAt(e, lineOfPos(e.lines, e.text.caret())).start);
    if (line < 0 || static_cast<size_t>(line) >= e.lines.size()) return -1;
    return static_cast<LRESULT>(e.lines[static_cast<size_t>(line)].start);
}

LRESULT lineLength(const Edit& e, WPARAM wParam) {
    auto pos = static_cast<int32_t>(wParam);
    size_t at = pos < 0 ? e.text.caret() : std::min(static_cast<size_t>(pos), e.text.size());
    if (!e.multiline()) return static_cast<LRESULT>(e.text.size());
    return static_cast<LRESULT>(lineAt(e, lineOfPos(e.lines, at)).length);
}

LRESULT lineFromChar(const Edit& e, WPARAM wParam) {
    if (!e.multiline()) return 0;
    auto pos = static_cast<int32_t>(wParam);
    size_t at = pos < 0 ? e.text.selStart() : std::min(static_cast<size_t>(pos), e.text.size());
    return static_cast<LRESULT>(lineOfPos(e.lines, at));
}

// EM_GETLINE: the first WORD of the buffer holds its size in units; no terminator is written.
LRESULT getLine(const Edit& e, WPARAM wParam, LPARAM lParam) {
    if (!lParam) return 0;
    auto* out = reinterpret_cast<char16_t*>(lParam);
    size_t room = *reinterpret_cast<WORD*>(lParam);
    size_t line = e.multiline() ? static_cast<size_t>(wParam) : 0;
    if (line >= e.lines.size()) return 0;
    const EditLine& l = e.lines[line];
    size_t n = std::min(room, l.length);
    std::copy_n(e.text.text().data() + l.start, n, out);
    return static_cast<LRESULT>(n);
}

LRESULT posFromChar(Edit& e, WPARAM wParam) {
    size_t pos = static_cast<size_t>(wParam);
    if (pos > e.text.size()) return -1;
    MeasureDC dc(e);
    size_t line = lineOfPos(e.lines, pos);
    const EditLine& l = lineAt(e, line);
    int x = lineLeft(e, dc.get(), l) + xInLine(e, dc.get(), l, pos);
    return MAKELRESULT(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(lineTop(e, line))));
}

LRESULT charFromPos(Edit& e, LPARAM lParam) {
    POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    MeasureDC dc(e);
    size_t pos = posFromPoint(e, dc.get(), pt);
    return MAKELRESULT(static_cast<WORD>(std::min<size_t>(pos, 0xFFFF)),
                       static_cast<WORD>(std::min<size_t>(lineOfPos(e.lines, pos), 0xFFFF)));
}

void setFont(Edit& e, WPARAM wParam, LPARAM lParam) {
    e.font = reinterpret_cast<HFONT>(wParam);
    readFontMetrics(e);
    relayout(e);
    scrollCaretIntoView(e);
    if (e.focused) {
        // The caret follows the new line height.
        DestroyCaret();
        CreateCaret(e.hwnd, nullptr, 1, e.lineHeight);
        placeCaret(e);
        ShowCaret(e.hwnd);
    }
    if (LOWORD(lParam)) redraw(e);
}

POINT pointOf(LPARAM lParam) { return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))}; }

void stylusDown(Edit& e, WPARAM wParam, LPARAM lParam, bool twice) {
    HWND hwnd = e.hwnd;
    POINT pt = pointOf(lParam);
    e.lastStylus = pt;
    if (e.hasBar()) {
        auto a = e.bar.press(clientOf(e), pt);
        if (a.handled) {
            e.barHeld = e.bar.tracking();
            if (e.barHeld) {
                SetCapture(hwnd);
                SetTimer(hwnd, kBarTimer, ScrollBar::kRepeatDelay, nullptr);
            }
            barAction(e, a);
            redraw(e);
            return;
        }
    }
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || editOf(hwnd) != &e) return;
    }
    MeasureDC dc(e);
    size_t pos = posFromPoint(e, dc.get(), pt);
    if (twice) {
        e.text.select(e.text.wordStart(pos), e.text.wordEnd(pos));
    } else {
        bool extend = (wParam & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0;
        e.text.moveCaret(pos, extend);
        e.selecting = true;
        e.lastStylus = pt;
        SetCapture(hwnd);
    }
    selectionMoved(e);
}

void stylusMove(Edit& e, LPARAM lParam) {
    POINT pt = pointOf(lParam);
    e.lastStylus = pt;
    if (e.barHeld) {
        barAction(e, e.bar.drag(clientOf(e), pt));
        redraw(e);
        return;
    }
    if (!e.selecting) return;
    e.lastStylus = pt;
    MeasureDC dc(e);
    e.text.moveCaret(posFromPoint(e, dc.get(), pt), true);
    selectionMoved(e);
    RECT r = textRect(e);
    bool outside = pt.y < r.top || pt.y >= r.bottom || pt.x < r.left || pt.x >= r.right;
    if (outside) SetTimer(e.hwnd, kDragTimer, kDragInterval, nullptr);
    else KillTimer(e.hwnd, kDragTimer);
}

void stylusUp(Edit& e, LPARAM lParam) {
    if (e.barHeld) {
        e.barHeld = false;
        KillTimer(e.hwnd, kBarTimer);
        barAction(e, e.bar.release(clientOf(e), pointOf(lParam)));
        redraw(e);
        if (GetCapture() == e.hwnd) ReleaseCapture();
        return;
    }
    if (!e.selecting) return;
    e.selecting = false;
    KillTimer(e.hwnd, kDragTimer);
    if (GetCapture() == e.hwnd) ReleaseCapture();
}

void timer(Edit& e, WPARAM id) {
    if (id == kBarTimer && e.barHeld) {
        SetTimer(e.hwnd, kBarTimer, ScrollBar::kRepeatInterval, nullptr);
        barAction(e, e.bar.repeat(clientOf(e), e.lastStylus));
        redraw(e);
    } else if (id == kDragTimer && e.selecting) {
        MeasureDC dc(e);
        POINT pt = e.lastStylus;
        RECT r = textRect(e);
        // Step one line past the edge each tick, so a held stylus keeps scrolling.
        if (pt.y < r.top) pt.y = r.top - 1;
        else if (pt.y >= r.bottom) pt.y = r.bottom;
        e.text.moveCaret(posFromPoint(e, dc.get(), pt), true);
        selectionMoved(e);
    } else {
        KillTimer(e.hwnd, id);
    }
}

void captureLost(Edit& e) {
    if (e.barHeld) {
        e.barHeld = false;
        e.bar.cancel();
        KillTimer(e.hwnd, kBarTimer);
        redraw(e);
    }
    if (e.selecting) {
        e.selecting = false;
        KillTimer(e.hwnd, kDragTimer);
    }
}

void focusGained(Edit& e) {
    e.focused = true;
    CreateCaret(e.hwnd, nullptr, 1, e.lineHeight);
    placeCaret(e);
    ShowCaret(e.hwnd);
    redraw(e);
    notify(e, EN_SETFOCUS);
}

void focusLost(Edit& e) {
    e.focused = false;
    captureLost(e);
    if (GetCapture() == e.hwnd) ReleaseCapture();
    DestroyCaret();
    redraw(e);
    notify(e, EN_KILLFOCUS);
}

LRESULT dialogCode(const Edit& e, LPARAM lParam) {
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    if (e.multiline()) {
        code |= DLGC_WANTALLKEYS;
        // Tab still moves between the controls of a dialog.
        if (const MSG* m = reinterpret_cast<const MSG*>(lParam);
            m && ((m->message == WM_KEYDOWN && m->wParam == VK_TAB) || (m->message == WM_CHAR && m->wParam == u'\t')))
            code &= ~DLGC_WANTALLKEYS;
    }
    return code;
}

bool create(HWND hwnd, const CREATESTRUCTW* cs) {
    auto e = std::make_unique<Edit>();
    e->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(e.get()));
    Edit& ed = *e.release();
    ed.text.setText(cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? applyCase(ed, cs->lpszName)
                                                                          : std::u16string());
    return true;
}

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Edit* ep = editOf(hwnd);
    if (msg == WM_NCCREATE) {
        create(hwnd, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (!ep) return DefWindowProcW(hwnd, msg, wParam, lParam);
    Edit& e = *ep;
    switch (msg) {
    case WM_CREATE:
        readFontMetrics(e);
        relayout(e);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, 0, 0);
        delete ep;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        paint(e);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT fills the whole field
    case WM_SIZE:
    case WM_STYLECHANGED:
        relayout(e);
        scrollCaretIntoView(e);
        redraw(e);
        placeCaret(e);
        return 0;
    case WM_ENABLE:
        if (!wParam) captureLost(e);
        redraw(e);
        return 0;
    case WM_SETFOCUS:
        focusGained(e);
        return 0;
    case WM_KILLFOCUS:
        focusLost(e);
        return 0;
    case WM_GETDLGCODE:
        return dialogCode(e, lParam);
    case WM_SETFONT:
        setFont(e, wParam, lParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(e.font);
    case WM_SETTEXT:
        setText(e, lParam);
        return TRUE;
    case WM_GETTEXT:
        return getText(e, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(e.text.size());
    case WM_CHAR:
        typeChar(e, static_cast<char16_t>(wParam));
        return 0;
    case WM_KEYDOWN:
        keyDown(e, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        stylusDown(e, wParam, lParam, false);
        return 0;
    case WM_LBUTTONDBLCLK: {
        // A double tap selects a word; on the scroll bar it is just another press.
        bool onBar = e.hasBar() && e.bar.hitTest(clientOf(e), pointOf(lParam)) != ScrollBar::Part::None;
        stylusDown(e, wParam, lParam, !onBar);
        return 0;
    }
    case WM_MOUSEMOVE:
        stylusMove(e, lParam);
        return 0;
    case WM_LBUTTONUP:
        stylusUp(e, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        captureLost(e);
        return 0;
    case WM_TIMER:
        timer(e, wParam);
        return 0;
    case WM_VSCROLL:
        scrollBy(e, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)), false);
        return 0;
    case WM_CUT:
        cutSelection(e);
        return 0;
    case WM_COPY:
        copySelection(e);
        return 0;
    case WM_PASTE:
        paste(e);
        return 0;
    case WM_CLEAR:
        clearSelection(e);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!e.text.canUndo()) return FALSE;
        undo(e);
        return TRUE;
    case EM_CANUNDO:
        return e.text.canUndo();
    case EM_EMPTYUNDOBUFFER:
        e.text.forgetUndo();
        return 0;
    case EM_GETSEL:
        return getSel(e, wParam, lParam);
    case EM_SETSEL:
        setSel(e, wParam, lParam);
        return 0;
    case EM_REPLACESEL: {
        const auto* s = reinterpret_cast<const char16_t*>(lParam);
        insert(e, applyCase(e, firstLineOnly(e, s ? std::u16string(s) : std::u16string())), true);
        if (IsWindow(hwnd) && editOf(hwnd) == ep && !wParam) ep->text.forgetUndo();
        return 0;
    }
    case EM_GETLINECOUNT:
        return e.multiline() ? static_cast<LRESULT>(e.lines.size()) : 1;
    case EM_LINEINDEX:
        return lineIndex(e, wParam);
    case EM_LINELENGTH:
        return lineLength(e, wParam);
    case EM_LINEFROMCHAR:
        return lineFromChar(e, wParam);
    case EM_GETLINE:
        return getLine(e, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE:
        return e.multiline() ? static_cast<LRESULT>(e.firstLine) : 0;
    case EM_LINESCROLL:
        if (!e.multiline()) return FALSE;
        if (!e.wraps() && wParam) {
            e.xOffset = std::max(0, e.xOffset + static_cast<int32_t>(wParam) * e.aveCharWidth);
            redraw(e);
            placeCaret(e);
        }
        scrollToLine(e, static_cast<long>(e.firstLine) + static_cast<int32_t>(lParam), false);
        return TRUE;
    case EM_SCROLL: {
        if (!e.multiline()) return FALSE;
        long moved = scrollBy(e, static_cast<int>(wParam), 0, false);
        return MAKELRESULT(static_cast<WORD>(static_cast<int16_t>(moved)), TRUE);
    }
    case EM_SCROLLCARET:
        scrollCaretIntoView(e);
        redraw(e);
        placeCaret(e);
        return TRUE;
    case EM_GETMODIFY:
        return e.modified;
    case EM_SETMODIFY:
        e.modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        LONG st = GetWindowLongW(hwnd, GWL_STYLE);
        SetWindowLongW(hwnd, GWL_STYLE, wParam ? (st | ES_READONLY) : (st & ~ES_READONLY));
        redraw(e);
        return TRUE;
    }
    case EM_LIMITTEXT:
        if (wParam == 0) e.limit = e.multiline() ? 0xFFFFFFFFu : 0x7FFFFFFEu;
        else e.limit = static_cast<size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(e.limit);
    case EM_POSFROMCHAR:
        return posFromChar(e, wParam);
    case EM_CHARFROMPOS:
        return charFromPos(e, lParam);
    case EM_GETRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = textRect(e);
        return 0;
    case EM_SETMARGINS:
        if (wParam & EC_LEFTMARGIN) e.leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 2 : LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN) e.rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 2 : HIWORD(lParam);
        relayout(e);
        redraw(e);
        placeCaret(e);
        return 0;
    case EM_GETMARGINS:
        return MAKELRESULT(e.leftMargin, e.rightMargin);
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void registerEditClass() {
    registerControlClass(u"EDIT", editProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_IBEAM);
}

}  // namespace ce::controls
