// The EDIT control: single-line and multi-line text fields. Its messages, each handed to a routine
// named for what it does; the view and the input are in edit_view.cpp and edit_input.cpp.
#include <algorithm>
#include <memory>

#include "classes.h"
#include "edit_window.h"

namespace ce::controls {

// cs may be null, and lpszName may be null or an integer resource id instead of a pointer; the
// field then starts empty. The first text goes through applyCase but is neither cut at a line
// break nor held to the limit.
EditWindow::EditWindow(HWND hwnd, const CREATESTRUCTW* cs) : hwnd_(hwnd) {
    bar_.reportTo(hwnd);
    text_.setText(cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? applyCase(cs->lpszName) : std::u16string());
}

// Runs on WM_CREATE, once the constructor has run on WM_NCCREATE. The font is measured before the
// lines are laid out, the order setFont keeps as well.
void EditWindow::created() {
    readFontMetrics();
    relayout();
}

void EditWindow::resized() {
    relayout();
    revealCaret();
}

// Disabling ends a scroll-bar hold or a selection drag through captureLost; otherwise its timer
// would go on repeating it.
void EditWindow::enable(bool on) {
    if (!on) captureLost();
    redraw();
}

// The offsets go out in full through the two pointers, either of which may be null. The return
// value packs them into 16-bit words, so a selection from 5 to 70000 fills both DWORDs but returns
// -1.
LRESULT EditWindow::getSel(WPARAM wParam, LPARAM lParam) const {
    DWORD s = static_cast<DWORD>(text_.selStart()), t = static_cast<DWORD>(text_.selEnd());
    if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
    if (lParam) *reinterpret_cast<DWORD*>(lParam) = t;
    if (s > 0xFFFF || t > 0xFFFF) return -1;
    return MAKELRESULT(s, t);
}

// Both offsets are read as signed 32-bit values, so 0 and -1 select the whole text.
// EditText::select clamps offsets past the end and moves one inside a line break or surrogate pair
// back to its front. The caret lands at the second offset, so start may be the larger one.
void EditWindow::setSel(WPARAM wParam, LPARAM lParam) {
    auto start = static_cast<int32_t>(wParam), end = static_cast<int32_t>(lParam);
    if (start == -1) {
        text_.select(text_.caret(), text_.caret());   // only drops the selection
    } else {
        size_t a = start < 0 ? 0 : static_cast<size_t>(start);
        size_t b = end < 0 ? text_.size() : static_cast<size_t>(end);
        text_.select(a, b);
    }
    // A negative goalX_ makes the next vertical move take its column from the caret's new place,
    // not from an earlier run of Up and Down.
    goalX_ = -1;
    if (!multiline()) scrollCaretIntoView();
    redraw();
    placeCaret();
}

// size counts the terminator: with size 4, "hello" gives "hel" and a zero, and returns 3. A size
// of 0 is turned away first, since size - 1 would wrap to a huge count.
LRESULT EditWindow::getText(WPARAM size, LPARAM buffer) const {
    if (!buffer || size == 0) return 0;
    auto* out = reinterpret_cast<char16_t*>(buffer);
    size_t n = std::min<size_t>(text_.size(), size - 1);
    std::copy_n(text_.text().data(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// A null pointer sets an empty text. The limit is not applied here, and EditText::setText puts the
// caret at 0 and drops the undo state.
void EditWindow::setText(LPARAM lParam) {
    const auto* s = reinterpret_cast<const char16_t*>(lParam);
    text_.setText(applyCase(s ? std::u16string(s) : std::u16string()));
    modified_ = false;
    // The old scroll offsets may lie beyond the new text, so they are reset before the layout.
    xOffset_ = 0;
    firstLine_ = 0;
    relayout();
    selectionMoved();
    syncWindowText();
    // Documented asymmetry: only a single-line edit reports a text set by the program.
    if (!multiline()) {
        // The handle is copied because the parent may destroy the edit, and this object with it,
        // during EN_UPDATE; from there on no member may be read.
        HWND hwnd = hwnd_;
        notifyCommand(hwnd, EN_UPDATE);
        if (IsWindow(hwnd)) notifyCommand(hwnd, EN_CHANGE);
    }
}

LRESULT EditWindow::lineIndex(WPARAM wParam) const {
    auto line = static_cast<int32_t>(wParam);
    if (line == -1) return static_cast<LRESULT>(lineAt(lineOfPos(lines_, text_.caret())).start);
    if (line < 0 || static_cast<size_t>(line) >= lines_.size()) return -1;
    return static_cast<LRESULT>(lines_[static_cast<size_t>(line)].start);
}

// wParam is a character offset, not a line number. A negative one stands for the caret, and one
// past the end is pulled back to the end. The length leaves out the line break.
LRESULT EditWindow::lineLength(WPARAM wParam) const {
    auto pos = static_cast<int32_t>(wParam);
    size_t at = pos < 0 ? text_.caret() : std::min(static_cast<size_t>(pos), text_.size());
    if (!multiline()) return static_cast<LRESULT>(text_.size());
    return static_cast<LRESULT>(lineAt(lineOfPos(lines_, at)).length);
}

LRESULT EditWindow::lineFromChar(WPARAM wParam) const {
    if (!multiline()) return 0;
    auto pos = static_cast<int32_t>(wParam);
    // A negative offset means the start of the selection here, where lineLength takes the caret.
    size_t at = pos < 0 ? text_.selStart() : std::min(static_cast<size_t>(pos), text_.size());
    return static_cast<LRESULT>(lineOfPos(lines_, at));
}

// EM_GETLINE: the first WORD of the buffer holds its size in units; no terminator is written.
LRESULT EditWindow::getLine(WPARAM wParam, LPARAM lParam) const {
    if (!lParam) return 0;
    auto* out = reinterpret_cast<char16_t*>(lParam);
    // Read before the copy, because the copy overwrites this same word.
    size_t room = *reinterpret_cast<WORD*>(lParam);
    size_t line = multiline() ? static_cast<size_t>(wParam) : 0;
    if (line >= lines_.size()) return 0;
    const EditLine& l = lines_[line];
    size_t n = std::min(room, l.length);
    std::copy_n(text_.text().data() + l.start, n, out);
    return static_cast<LRESULT>(n);
}

// An offset equal to the text length is valid and gives the place after the last character. The
// coordinates are packed as signed 16-bit words, so a character scrolled out to the left or above
// comes back negative.
LRESULT EditWindow::posFromChar(WPARAM wParam) {
    size_t pos = static_cast<size_t>(wParam);
    if (pos > text_.size()) return -1;
    MeasureDC dc(hwnd_, font_);
    size_t line = lineOfPos(lines_, pos);
    const EditLine& l = lineAt(line);
    int x = lineLeft(dc.get(), l) + xInLine(dc.get(), l, pos);
    return MAKELRESULT(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(lineTop(line))));
}

// The point is unpacked with its sign, as it may lie left of or above the client. The results are
// capped: offset 70000 is reported as 65535 and does not wrap to 4464.
LRESULT EditWindow::charFromPos(LPARAM lParam) {
    POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    MeasureDC dc(hwnd_, font_);
    size_t pos = posFromPoint(dc.get(), pt);
    return MAKELRESULT(static_cast<WORD>(std::min<size_t>(pos, 0xFFFF)),
                       static_cast<WORD>(std::min<size_t>(lineOfPos(lines_, pos), 0xFFFF)));
}

void EditWindow::setFont(WPARAM wParam, LPARAM lParam) {
    font_ = reinterpret_cast<HFONT>(wParam);
    readFontMetrics();
    relayout();
    scrollCaretIntoView();
    if (focused_) {
        // The caret follows the new line height.
        DestroyCaret();
        // A caret keeps the size it was created with, so lineHeight_ must already hold the new
        // font's value here.
        CreateCaret(hwnd_, nullptr, 1, lineHeight_);
        placeCaret();
        ShowCaret(hwnd_);
    }
    if (LOWORD(lParam)) redraw();
}

// The system caret is shared by the message queue, so it exists only while the field has the
// focus. The notification goes last, because the parent may destroy the edit in answer.
void EditWindow::focusGained() {
    focused_ = true;
    CreateCaret(hwnd_, nullptr, 1, lineHeight_);
    placeCaret();
    ShowCaret(hwnd_);
    redraw();
    notifyCommand(hwnd_, EN_SETFOCUS);
}

void EditWindow::focusLost() {
    focused_ = false;
    captureLost();
    // captureLost has already cleared the flags, so the WM_CAPTURECHANGED that this brings finds
    // nothing left to end.
    if (GetCapture() == hwnd_) ReleaseCapture();
    DestroyCaret();
    redraw();
    notifyCommand(hwnd_, EN_KILLFOCUS);
}

// lParam may carry the key message the dialog asks about, or be 0 for a general answer. For a key
// that leftToDialog gives away both flags are withdrawn, so that the dialog acts on it.
LRESULT EditWindow::dialogCode(LPARAM lParam) const {
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    if (multiline()) code |= DLGC_WANTALLKEYS;
    if (const MSG* m = reinterpret_cast<const MSG*>(lParam); m && leftToDialog(*m))
        code &= ~(DLGC_WANTALLKEYS | DLGC_WANTCHARS);
    return code;
}

// In a dialog, Tab moves on and Escape cancels, and Enter presses the default button unless a multi-line
// field has ES_WANTRETURN: as key-downs and as the characters they bring.
bool EditWindow::leftToDialog(const MSG& m) const {
    UINT key = 0;
    if (m.message == WM_KEYDOWN) key = static_cast<UINT>(m.wParam);
    else if (m.message == WM_CHAR && m.wParam == u'\t') key = VK_TAB;
    else if (m.message == WM_CHAR && m.wParam == u'\r') key = VK_RETURN;
    else if (m.message == WM_CHAR && m.wParam == 0x1B) key = VK_ESCAPE;
    if (key == VK_TAB || key == VK_ESCAPE) return true;
    // Other messages leave key at 0 and so stay with the field.
    return key == VK_RETURN && !(multiline() && (style() & ES_WANTRETURN));
}


LRESULT EditWindow::undoRequested() {
    if (!text_.canUndo()) return FALSE;
    undo();
    return TRUE;
}

// EM_REPLACESEL: wParam FALSE makes the replacement final (no undo). The parent may destroy the edit
// while it hears of the change.
void EditWindow::replaceSel(WPARAM canUndo, LPARAM lParam) {
    // A null pointer counts as empty text, which deletes the selection. insert() does not test for
    // read-only, so a program can change a read-only field this way.
    const auto* s = reinterpret_cast<const char16_t*>(lParam);
    HWND hwnd = hwnd_;
    insert(applyCase(firstLineOnly(s ? std::u16string(s) : std::u16string())), true);
    // The order of the tests matters: the window must exist, and its state must still be this
    // object, before text_ is touched.
    if (IsWindow(hwnd) && stateOf<EditWindow>(hwnd) == this && !canUndo) text_.forgetUndo();
}

LRESULT EditWindow::lineCount() const { return multiline() ? static_cast<LRESULT>(lines_.size()) : 1; }

LRESULT EditWindow::firstVisibleLine() const { return multiline() ? static_cast<LRESULT>(firstLine_) : 0; }

// Sideways scrolling works only without wrapping and stops at 0 on the left: at xOffset_ 20 and a
// character width of 8, -3 columns gives -4, which becomes 0.
LRESULT EditWindow::lineScroll(WPARAM columns, LPARAM lines) {
    if (!multiline()) return FALSE;
    if (!wraps() && columns) {
        xOffset_ = std::max(0, xOffset_ + static_cast<int32_t>(columns) * aveCharWidth_);
        redraw();
        placeCaret();
    }
    scrollToLine(static_cast<long>(firstLine_) + static_cast<int32_t>(lines), false);
    return TRUE;
}

// EM_SCROLL: the lines moved in the low word, TRUE in the high one.
LRESULT EditWindow::scroll(WPARAM code) {
    if (!multiline()) return FALSE;
    const long moved = scrollBy(static_cast<int>(code), 0, false);
    return MAKELRESULT(static_cast<WORD>(static_cast<int16_t>(moved)), TRUE);
}

void EditWindow::setReadOnly(bool on) {
    const LONG st = GetWindowLongW(hwnd_, GWL_STYLE);
    SetWindowLongW(hwnd_, GWL_STYLE, on ? (st | ES_READONLY) : (st & ~ES_READONLY));
    redraw();
}

// Zero asks for the most the field can hold.
void EditWindow::limitText(WPARAM limit) {
    // The limit counts UTF-16 units and takes effect at the next insertion; text that is already
    // longer is not cut.
    if (limit == 0) limit_ = multiline() ? 0xFFFFFFFFu : 0x7FFFFFFEu;
    else limit_ = static_cast<size_t>(limit);
}

LRESULT EditWindow::getRect(LPARAM rect) const {
    if (rect) *reinterpret_cast<RECT*>(rect) = textRect();
    return 0;
}

// which selects the margins to change, and the other keeps its value. EC_USEFONTINFO gives a
// margin of 2. The lines are laid out again before the repaint.
void EditWindow::setMargins(WPARAM which, LPARAM margins) {
    if (which & EC_LEFTMARGIN) leftMargin_ = LOWORD(margins) == EC_USEFONTINFO ? 2 : LOWORD(margins);
    if (which & EC_RIGHTMARGIN) rightMargin_ = HIWORD(margins) == EC_USEFONTINFO ? 2 : HIWORD(margins);
    relayout();
    redraw();
    placeCaret();
}

// stateWindowProc passes on what it does not handle itself, that is all but WM_NCCREATE and
// WM_NCDESTROY. A case that notifies the parent may return with this object destroyed, so it must
// not read a member afterwards; such cases return constants.
LRESULT EditWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: created(); return 0;
    case WM_PAINT: paint(); return 0;
    case WM_ERASEBKGND: return 1;   // WM_PAINT fills the whole field
    case WM_SIZE:
    case WM_STYLECHANGED: resized(); return 0;
    case WM_ENABLE: enable(wParam != 0); return 0;
    case WM_SETFOCUS: focusGained(); return 0;
    case WM_KILLFOCUS: focusLost(); return 0;
    case WM_GETDLGCODE: return dialogCode(lParam);
    case WM_SETFONT: setFont(wParam, lParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: setText(lParam); return TRUE;
    case WM_GETTEXT: return getText(wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
    case WM_CHAR: typeChar(static_cast<char16_t>(wParam)); return 0;
    case WM_KEYDOWN: keyDown(static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN: stylusDown(wParam, lParam, false); return 0;
    case WM_LBUTTONDBLCLK: doubleTap(wParam, lParam); return 0;
    case WM_MOUSEMOVE: stylusMove(lParam); return 0;
    case WM_LBUTTONUP: stylusUp(lParam); return 0;
    case WM_CAPTURECHANGED: captureLost(); return 0;
    case WM_TIMER: timer(wParam); return 0;
    case WM_VSCROLL: scrollBy(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)), false); return 0;
    case WM_CUT: cutSelection(); return 0;
    case WM_COPY: copySelection(); return 0;
    case WM_PASTE: paste(); return 0;
    case WM_CLEAR: clearSelection(); return 0;
    case WM_UNDO:
    case EM_UNDO: return undoRequested();
    case EM_CANUNDO: return text_.canUndo();
    case EM_EMPTYUNDOBUFFER: text_.forgetUndo(); return 0;
    case EM_GETSEL: return getSel(wParam, lParam);
    case EM_SETSEL: setSel(wParam, lParam); return 0;
    case EM_REPLACESEL: replaceSel(wParam, lParam); return 0;
    case EM_GETLINECOUNT: return lineCount();
    case EM_LINEINDEX: return lineIndex(wParam);
    case EM_LINELENGTH: return lineLength(wParam);
    case EM_LINEFROMCHAR: return lineFromChar(wParam);
    case EM_GETLINE: return getLine(wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: return firstVisibleLine();
    case EM_LINESCROLL: return lineScroll(wParam, lParam);
    case EM_SCROLL: return scroll(wParam);
    case EM_SCROLLCARET: revealCaret(); return TRUE;
    case EM_GETMODIFY: return modified_;
    case EM_SETMODIFY: modified_ = wParam != 0; return 0;
    case EM_SETREADONLY: setReadOnly(wParam != 0); return TRUE;
    case EM_LIMITTEXT: limitText(wParam); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(limit_);
    case EM_POSFROMCHAR: return posFromChar(wParam);
    case EM_CHARFROMPOS: return charFromPos(lParam);
    case EM_GETRECT: return getRect(lParam);
    case EM_SETMARGINS: setMargins(wParam, lParam); return 0;
    case EM_GETMARGINS: return margins();
    default: return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
}

namespace {

// make_unique does not return null, so stateWindowProc never refuses an EDIT window for want of a
// state; failing memory throws instead.
std::unique_ptr<EditWindow> makeEdit(HWND hwnd, const CREATESTRUCTW* cs) {
    return std::make_unique<EditWindow>(hwnd, cs);
}

constexpr WNDPROC editProc = stateWindowProc<EditWindow, makeEdit>;

}  // namespace

void registerEditClass() {
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive; without it doubleTap would never run. No
    // background brush is given, since WM_PAINT fills the field.
    registerControlClass(u"EDIT", editProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_IBEAM);
}

}  // namespace ce::controls
