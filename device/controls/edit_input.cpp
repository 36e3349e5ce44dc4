// The EDIT control's input: typing, keys, the clipboard and the stylus, and what a change of the text
// brings about.
#include <algorithm>
#include <string>

#include "clipboard.h"
#include "edit_window.h"

namespace ce::controls {

namespace {

constexpr UINT_PTR kBarTimer = 1;    // repeats a held scroll-bar arrow or track
constexpr UINT_PTR kDragTimer = 2;   // keeps scrolling while a selection is dragged past the edge
// In milliseconds, so about 12 steps a second.
constexpr UINT kDragInterval = 80;

// True for an empty string as well, so paste() lets empty text past this test.
bool onlyDigits(const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// After the text changed. Notifications go last: the parent may do anything, even destroy the edit.
void EditWindow::textChanged(bool byUser, bool maxed) {
    // Layout and window text are brought up to date before the first notification, so a parent
    // that reads the field in its handler finds the new text.
    modified_ = true;
    relayout();
    selectionMoved();
    syncWindowText();
    HWND hwnd = hwnd_;
    if (maxed) notifyCommand(hwnd, EN_MAXTEXT);
    if (!IsWindow(hwnd)) return;
    if (byUser) {
        notifyCommand(hwnd, EN_UPDATE);
        if (IsWindow(hwnd)) notifyCommand(hwnd, EN_CHANGE);
    }
}

// ----- editing -----

std::u16string EditWindow::applyCase(std::u16string s) const {
    // Covers ASCII and the Latin-1 letters whose cases lie 0x20 apart: with ES_UPPERCASE 0xE9
    // becomes 0xC9. 0xD7 and 0xF7 are signs, and 0xDF and 0xFF have no partner at that distance,
    // so these stay as they are.
    DWORD st = style();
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
std::u16string EditWindow::firstLineOnly(std::u16string s) const {
    if (!multiline()) {
        // "ab\r\ncd" becomes "ab", and text that begins with a break becomes empty.
        size_t cut = s.find_first_of(u"\r\n");
        if (cut != std::u16string::npos) s.resize(cut);
    }
    return s;
}

// Inserts at the selection, within the limit. Returns false when nothing changed.
bool EditWindow::insert(const std::u16string& s, bool byUser) {
    // Refused means that nothing fitted, so EN_MAXTEXT is the sole notice. Truncated text goes in
    // shortened, and textChanged sends EN_MAXTEXT before the change notices. No member is read
    // after either call, as the edit may be gone.
    auto outcome = text_.replaceSelection(s, limit_);
    if (outcome == EditText::Outcome::Refused) {
        notifyCommand(hwnd_, EN_MAXTEXT);
        return false;
    }
    if (outcome == EditText::Outcome::Unchanged) return false;
    textChanged(byUser, outcome == EditText::Outcome::Truncated);
    return true;
}

void EditWindow::copySelection() {
    if (text_.hasSelection() && !(style() & ES_PASSWORD)) clipboard::setText(hwnd_, text_.selectedText());
}

void EditWindow::clearSelection() {
    if (readOnly() || !text_.hasSelection()) return;
    // With a selection present this removes just the selection, not the character after the caret.
    text_.eraseForward();
    textChanged(true, false);
}

void EditWindow::cutSelection() {
    if (readOnly() || !text_.hasSelection()) return;
    // The copy comes first, because clearSelection removes the text it needs.
    copySelection();
    clearSelection();
}

void EditWindow::paste() {
    if (readOnly()) return;
    auto got = clipboard::getText(hwnd_);
    if (!got) return;
    // The text is shaped before it is judged: in a single-line number field "12\r\nab" is cut to
    // "12" and accepted, while "12a" is refused whole, not stripped.
    std::u16string s = applyCase(firstLineOnly(std::move(*got)));
    if ((style() & ES_NUMBER) && !onlyDigits(s)) return;
    // Empty text still goes on when there is a selection, which it then deletes.
    if (s.empty() && !text_.hasSelection()) return;
    insert(s, true);
}

void EditWindow::undo() {
    // EditText::undo swaps the current and the saved state, so a second undo brings the change
    // back.
    if (readOnly() || !text_.undo()) return;
    textChanged(true, false);
}

// Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+Z arrive as the characters 0x03, 0x18, 0x16 and 0x1A; the key-down
// of the chord acts already when it comes first, and its character then does nothing more.
void EditWindow::typeChar(char16_t c) {
    // The mark is taken and cleared at once, so it silences only the very next character. After
    // Ctrl+V keyDown has already pasted and set 0x16; without the mark the 0x16 arriving here
    // would paste again.
    const char16_t doneByKey = ctrlCharDone_;
    ctrlCharDone_ = 0;
    switch (c) {
    case 0x03: if (doneByKey != c) copySelection(); return;
    case 0x18: if (doneByKey != c) cutSelection(); return;
    case 0x16: if (doneByKey != c) paste(); return;
    case 0x1A: if (doneByKey != c) undo(); return;
    case 8:   // Backspace
        if (!readOnly() && text_.eraseBackward()) textChanged(true, false);
        return;
    case u'\r':
        if (multiline() && !readOnly()) insert(u"\r\n", true);
        return;
    case u'\t':
        if (multiline() && !readOnly()) insert(u"\t", true);
        return;
    default:
        break;
    }
    // Other control codes (Ctrl+letters among them) are handled as keys or not at all.
    if (c < 0x20 || c == 0x7F || readOnly()) return;
    if ((style() & ES_NUMBER) && !(c >= u'0' && c <= u'9')) return;
    insert(applyCase(std::u16string(1, c)), true);
}

// ----- keys -----

void EditWindow::moveVertically(long delta, bool extend) {
    MeasureDC dc(hwnd_, font_);
    size_t line = lineOfPos(lines_, text_.caret());
    // goalX_ keeps the x the run of vertical moves began at, so that crossing a short line does
    // not lose the column. A negative value means it has to be measured from the caret.
    if (goalX_ < 0) goalX_ = xInLine(dc.get(), lineAt(line), text_.caret());
    long target = std::clamp(static_cast<long>(line) + delta, 0L, static_cast<long>(lines_.size()) - 1);
    text_.moveCaret(posInLine(dc.get(), static_cast<size_t>(target), goalX_), extend);
    selectionMoved(true);
}

void EditWindow::keyDown(UINT vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Drops a mark left by an earlier chord, so that it cannot swallow an unrelated character.
    ctrlCharDone_ = 0;
    const EditText& t = text_;
    size_t line = lineOfPos(lines_, t.caret());
    switch (vk) {
    case VK_LEFT: {
        // Without Shift a selection collapses to its start and the caret goes no further, even
        // with Ctrl; VK_RIGHT does the same with the end.
        size_t pos = t.hasSelection() && !shift ? t.selStart() : (ctrl ? t.prevWord(t.caret()) : t.prevPos(t.caret()));
        text_.moveCaret(pos, shift);
        selectionMoved();
        break;
    }
    case VK_RIGHT: {
        size_t pos = t.hasSelection() && !shift ? t.selEnd() : (ctrl ? t.nextWord(t.caret()) : t.nextPos(t.caret()));
        text_.moveCaret(pos, shift);
        selectionMoved();
        break;
    }
    case VK_HOME:
        text_.moveCaret(ctrl ? 0 : lineAt(line).start, shift);
        selectionMoved();
        break;
    case VK_END:
        text_.moveCaret(ctrl ? t.size() : lineEndPos(line), shift);
        selectionMoved();
        break;
    case VK_UP:
    case VK_DOWN:
        if (multiline()) {
            moveVertically(vk == VK_UP ? -1 : 1, shift);
        } else {
            // A single line has nowhere to go up or down: the keys step like Left and Right.
            keyDown(vk == VK_UP ? VK_LEFT : VK_RIGHT);
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (multiline()) {
            long page = static_cast<long>(visibleLines());
            long first = static_cast<long>(firstLine_) + (vk == VK_PRIOR ? -page : page);
            firstLine_ = static_cast<size_t>(std::max(0L, first));
            clampFirstLine();
            moveVertically(vk == VK_PRIOR ? -page : page, shift);
        }
        break;
    case VK_DELETE:
        if (shift) cutSelection();
        else if (!readOnly() && text_.eraseForward()) textChanged(true, false);
        break;
    case VK_INSERT:
        if (ctrl) copySelection();
        else if (shift) paste();
        break;
    default:
        if (!ctrl) break;
        // The character goes first: the change's notifications may destroy the edit.
        switch (vk) {
        // No mark is needed here: typeChar ignores the 0x01 that follows, as it does other control
        // codes.
        case 'A': text_.select(0, t.size()); selectionMoved(); break;
        case 'C': ctrlCharDone_ = 0x03; copySelection(); break;
        case 'X': ctrlCharDone_ = 0x18; cutSelection(); break;
        case 'V': ctrlCharDone_ = 0x16; paste(); break;
        case 'Z': ctrlCharDone_ = 0x1A; undo(); break;
        default: break;
        }
        break;
    }
}

// ----- stylus -----

void EditWindow::stylusDown(WPARAM wParam, LPARAM lParam, bool twice) {
    HWND hwnd = hwnd_;
    POINT pt = pointFrom(lParam);
    lastStylus_ = pt;
    // The bar is tried first: a press it handles returns before the focus changes or a selection
    // starts.
    if (hasBar()) {
        auto a = bar_.press(clientOf(), pt);
        if (a.handled) {
            barHeld_ = bar_.tracking();
            if (barHeld_) {
                SetCapture(hwnd);
                // The first tick waits kRepeatDelay; timer() then goes over to kRepeatInterval.
                SetTimer(hwnd, kBarTimer, ScrollBar::kRepeatDelay, nullptr);
            }
            barAction(a);
            redraw();
            return;
        }
    }
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        // Taking the focus sends EN_SETFOCUS, and the parent may destroy the edit in answer. The
        // local hwnd can still be tested, whereas hwnd_ cannot.
        if (!IsWindow(hwnd) || stateOf<EditWindow>(hwnd) != this) return;
    }
    MeasureDC dc(hwnd_, font_);
    size_t pos = posFromPoint(dc.get(), pt);
    if (twice) {
        text_.select(text_.wordStart(pos), text_.wordEnd(pos));
    } else {
        bool extend = (wParam & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0;
        text_.moveCaret(pos, extend);
        selecting_ = true;
        lastStylus_ = pt;
        SetCapture(hwnd);
    }
    selectionMoved();
}

// A double tap selects a word; on the scroll bar it is just another press.
void EditWindow::doubleTap(WPARAM wParam, LPARAM lParam) {
    // With CS_DBLCLKS a quick second press arrives as a double click, so on the bar it must be
    // passed on as a press or fast tapping would lose steps.
    const bool onBar = hasBar() && bar_.hitTest(clientOf(), pointFrom(lParam)) != ScrollBar::Part::None;
    stylusDown(wParam, lParam, !onBar);
}

void EditWindow::stylusMove(LPARAM lParam) {
    POINT pt = pointFrom(lParam);
    // Kept for timer(), whose ticks carry no position.
    lastStylus_ = pt;
    if (barHeld_) {
        barAction(bar_.drag(clientOf(), pt));
        redraw();
        return;
    }
    if (!selecting_) return;
    lastStylus_ = pt;
    MeasureDC dc(hwnd_, font_);
    text_.moveCaret(posFromPoint(dc.get(), pt), true);
    selectionMoved();
    RECT r = textRect();
    bool outside = pt.y < r.top || pt.y >= r.bottom || pt.x < r.left || pt.x >= r.right;
    // A stylus resting outside sends no moves, so the timer carries the scrolling on until it
    // comes back in or lifts.
    if (outside) SetTimer(hwnd_, kDragTimer, kDragInterval, nullptr);
    else KillTimer(hwnd_, kDragTimer);
}

void EditWindow::stylusUp(LPARAM lParam) {
    if (barHeld_) {
        // Cleared before ReleaseCapture, because the WM_CAPTURECHANGED it brings calls
        // captureLost, which would otherwise cancel the bar as well.
        barHeld_ = false;
        KillTimer(hwnd_, kBarTimer);
        barAction(bar_.release(clientOf(), pointFrom(lParam)));
        redraw();
        if (GetCapture() == hwnd_) ReleaseCapture();
        return;
    }
    if (!selecting_) return;
    selecting_ = false;
    KillTimer(hwnd_, kDragTimer);
    if (GetCapture() == hwnd_) ReleaseCapture();
}

void EditWindow::timer(WPARAM id) {
    if (id == kBarTimer && barHeld_) {
        SetTimer(hwnd_, kBarTimer, ScrollBar::kRepeatInterval, nullptr);
        barAction(bar_.repeat(clientOf(), lastStylus_));
        redraw();
    } else if (id == kDragTimer && selecting_) {
        MeasureDC dc(hwnd_, font_);
        // y is pulled to just past the edge, however far off the stylus is: with the text from 2
        // to 60, -40 becomes 1 and 200 becomes 60.
        POINT pt = lastStylus_;
        RECT r = textRect();
        // Step one line past the edge each tick, so a held stylus keeps scrolling.
        if (pt.y < r.top) pt.y = r.top - 1;
        else if (pt.y >= r.bottom) pt.y = r.bottom;
        text_.moveCaret(posFromPoint(dc.get(), pt), true);
        selectionMoved();
    } else {
        // A tick that comes after its hold or drag has ended only stops its timer.
        KillTimer(hwnd_, id);
    }
}

// enable and focusLost call this too, and a second run does nothing because the flags are already
// clear. The text selected so far stays selected.
void EditWindow::captureLost() {
    if (barHeld_) {
        barHeld_ = false;
        bar_.cancel();
        KillTimer(hwnd_, kBarTimer);
        redraw();
    }
    if (selecting_) {
        selecting_ = false;
        KillTimer(hwnd_, kDragTimer);
    }
}

}  // namespace ce::controls
