/*
 * Keeps the text of an edit field apart from any window: a UTF-16 string, a selection given by
 * anchor and caret offsets, and one level of undo. An edit saves the old state through remember(),
 * changes the string and leaves anchor and caret together at the place of the change. Selections
 * set from outside pass through snap(), which keeps them out of the middle of a CR LF or a
 * surrogate pair. breakLines() cuts a text into lines with the caller's measuring function, and
 * lineOfPos() searches those lines by their next offsets.
 */
#include "edit_text.h"

#include <algorithm>

namespace ce::controls {
namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// How many units of `s` may be kept when only `room` fit: never half a line break or surrogate pair.
size_t fitUnits(std::u16string_view s, size_t room) {
    if (room >= s.size()) return s.size();
    size_t n = room;
    // For "a\r\nb" and a room of 2 the cut would fall between CR and LF, so 1 is returned. s[n]
    // exists, because room is below the size here.
    if (n > 0 && ((s[n - 1] == u'\r' && s[n] == u'\n') || (isHigh(s[n - 1]) && isLow(s[n])))) --n;
    return n;
}

}  // namespace

void EditText::setText(std::u16string text) {
    text_ = std::move(text);
    anchor_ = caret_ = 0;
    undoValid_ = false;
    typingRun_ = false;
}

size_t EditText::snap(size_t pos) const {
    pos = std::min(pos, text_.size());
    if (pos > 0 && pos < text_.size()) {
        // In "a\r\nb" offset 2 lies inside the break and becomes 1.
        if (text_[pos - 1] == u'\r' && text_[pos] == u'\n') --pos;
        else if (isHigh(text_[pos - 1]) && isLow(text_[pos])) --pos;
    }
    return pos;
}

void EditText::select(size_t anchor, size_t caret) {
    anchor_ = snap(anchor);
    caret_ = snap(caret);
    typingRun_ = false;
}

void EditText::remember(bool typing) {
    // Must run before the text changes. A run of typing shares the snapshot taken before its first
    // character, so one undo after typing "abc" removes all three.
    bool joins = typing && typingRun_ && undoValid_;
    if (!joins) {
        undoText_ = text_;
        undoAnchor_ = anchor_;
        undoCaret_ = caret_;
        undoValid_ = true;
    }
    typingRun_ = typing;
}

EditText::Outcome EditText::replaceSelection(std::u16string_view s, size_t limit) {
    size_t start = selStart(), end = selEnd();
    // The selected units make room first: with 10 units, 3 of them selected, and a limit of 12, 7
    // are kept and 5 fit. setText may have exceeded the limit; the room is then 0 and does not
    // wrap.
    size_t kept = text_.size() - (end - start);
    size_t room = limit > kept ? limit - kept : 0;
    size_t n = fitUnits(s, room);
    // Text and selection are still untouched here.
    if (n == 0 && !s.empty()) return Outcome::Refused;
    if (n == 0 && start == end) return Outcome::Unchanged;
    remember(start == end && n > 0 && !s.empty());
    bool typing = typingRun_;
    text_.replace(start, end - start, s.substr(0, n));
    anchor_ = caret_ = start + n;
    typingRun_ = typing;
    return n < s.size() ? Outcome::Truncated : Outcome::Changed;
}

bool EditText::eraseBackward() {
    if (!hasSelection()) {
        if (caret_ == 0) return false;
        anchor_ = prevPos(caret_);
    }
    remember(false);
    size_t start = selStart();
    text_.erase(start, selEnd() - start);
    anchor_ = caret_ = start;
    return true;
}

bool EditText::eraseForward() {
    if (!hasSelection()) {
        if (caret_ >= text_.size()) return false;
        anchor_ = nextPos(caret_);
    }
    remember(false);
    size_t start = selStart();
    text_.erase(start, selEnd() - start);
    anchor_ = caret_ = start;
    return true;
}

bool EditText::undo() {
    if (!undoValid_) return false;
    // The undone state becomes the saved one, so a second undo redoes the change.
    std::swap(text_, undoText_);
    std::swap(anchor_, undoAnchor_);
    std::swap(caret_, undoCaret_);
    anchor_ = snap(anchor_);
    caret_ = snap(caret_);
    typingRun_ = false;
    return true;
}

size_t EditText::breakAt(size_t pos) const {
    if (pos >= text_.size()) return 0;
    if (text_[pos] == u'\r') return pos + 1 < text_.size() && text_[pos + 1] == u'\n' ? 2 : 1;
    return text_[pos] == u'\n' ? 1 : 0;
}

size_t EditText::prevPos(size_t pos) const {
    pos = std::min(pos, text_.size());
    if (pos == 0) return 0;
    if (pos >= 2 && ((text_[pos - 2] == u'\r' && text_[pos - 1] == u'\n') ||
                     (isHigh(text_[pos - 2]) && isLow(text_[pos - 1]))))
        return pos - 2;
    return pos - 1;
}

size_t EditText::nextPos(size_t pos) const {
    if (pos >= text_.size()) return text_.size();
    if (pos + 1 < text_.size() && ((text_[pos] == u'\r' && text_[pos + 1] == u'\n') ||
                                   (isHigh(text_[pos]) && isLow(text_[pos + 1]))))
        return pos + 2;
    return pos + 1;
}

size_t EditText::wordStart(size_t pos) const {
    pos = std::min(pos, text_.size());
    // At the end of the text the character before it decides. In "ab  cd" offset 3 lies in the
    // blanks and gives 2, and offset 5 gives 4. A run of blanks stops at a line break.
    bool blank = pos < text_.size() ? isBlank(text_[pos]) : (pos > 0 && isBlank(text_[pos - 1]));
    while (pos > 0 && isBlank(text_[pos - 1]) == blank && !(blank && breakAt(pos - 1))) --pos;
    return snap(pos);
}

size_t EditText::wordEnd(size_t pos) const {
    pos = std::min(pos, text_.size());
    if (pos == text_.size()) return pos;
    bool blank = isBlank(text_[pos]);
    while (pos < text_.size() && isBlank(text_[pos]) == blank && !(blank && breakAt(pos))) ++pos;
    return snap(pos);
}

// Blanks go first, then the word: in "ab cd" 5 gives 3, and 3 gives 0. Breaks count as blanks, so
// this crosses lines.
size_t EditText::prevWord(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos > 0 && isBlank(text_[pos - 1])) --pos;
    while (pos > 0 && !isBlank(text_[pos - 1])) --pos;
    return snap(pos);
}

size_t EditText::nextWord(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos < text_.size() && !isBlank(text_[pos])) ++pos;
    while (pos < text_.size() && isBlank(text_[pos])) ++pos;
    return snap(pos);
}

std::vector<EditLine> breakLines(std::u16string_view text, bool wrap, int width, const MeasureFn& measure) {
    std::vector<EditLine> lines;
    std::vector<int> ends;
    size_t p = 0;
    for (;;) {
        // One paragraph: [p, q), followed by a break of `br` units or the end of the text.
        size_t q = p;
        while (q < text.size() && text[q] != u'\r' && text[q] != u'\n') ++q;
        size_t br = q >= text.size() ? 0 : (text[q] == u'\r' && q + 1 < text.size() && text[q + 1] == u'\n' ? 2 : 1);

        size_t i = p;
        if (wrap && width > 0 && q > p) {
            ends.resize(q - p);
            // The code below reads ends as running widths: ends[k] is the width from p through
            // unit p + k.
            measure(text.data() + p, static_cast<int>(q - p), ends.data());
            while (i < q) {
                // With 10 pixels a unit and a width of 50, "hello world" first breaks after its
                // blank, at 6. From there base is 60, and 110 - 60 = 50 lets the rest fit.
                int base = i > p ? ends[i - 1 - p] : 0;
                // n: how many units from i fit in the width.
                size_t lo = i, hi = q;   // ends are non-decreasing: find the last unit that fits
                while (lo < hi) {
                    // Rounded up, so that with hi == lo + 1 mid is hi and the search cannot stall.
                    size_t mid = lo + (hi - lo + 1) / 2;
                    if (ends[mid - 1 - p] - base <= width) lo = mid;
                    else hi = mid - 1;
                }
                size_t fit = lo;
                if (fit == q) break;
                // Break after the last blank within the fitting part or right after it.
                size_t k = fit + 1 <= q ? fit + 1 : fit;
                while (k > i && text[k - 1] != u' ' && text[k - 1] != u'\t') --k;
                if (k == i) {
                    // No blank to break at, so the word is split. At least one unit is taken,
                    // however wide, or the loop would not advance.
                    k = std::max(fit, i + 1);
                    if (k < q && isHigh(text[k - 1]) && isLow(text[k])) ++k;
                } else {
                    while (k < q && (text[k] == u' ' || text[k] == u'\t')) ++k;
                    if (k == q) break;   // only blanks were left: they hang on this line
                }
                lines.push_back({i, k - i, k, false});
                i = k;
            }
        }
        // The length leaves out the break and next includes it: "a\r\n" gives {0, 1, 3, true} and
        // then an empty line {3, 0, 3, false}.
        lines.push_back({i, q - i, q + br, br > 0});
        if (br == 0) break;
        p = q + br;
    }
    return lines;
}

size_t lineOfPos(const std::vector<EditLine>& lines, size_t pos) {
    // The first line whose next start lies beyond pos; a hard break's own units belong to its line.
    auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                               [](size_t v, const EditLine& l) { return v < l.next; });
    // The offset at the very end of the text lies below no next and belongs to the last line.
    if (it == lines.end()) return lines.empty() ? 0 : lines.size() - 1;
    return static_cast<size_t>(it - lines.begin());
}

}  // namespace ce::controls
