// The text of an edit control and what a user does to it, without any window: the buffer with its
// selection, the character limit, one level of undo, and the breaking of the text into display lines.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::controls {

class EditText {
public:
    const std::u16string& text() const { return text_; }
    size_t size() const { return text_.size(); }

    // The selection runs between the anchor and the caret; the caret is the end that moves.
    size_t anchor() const { return anchor_; }
    size_t caret() const { return caret_; }
    size_t selStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t selEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool hasSelection() const { return anchor_ != caret_; }
    std::u16string selectedText() const { return text_.substr(selStart(), selEnd() - selStart()); }

    // Replaces everything (no limit applies); the caret goes to the start and undo is forgotten.
    void setText(std::u16string text);
    // Positions are clamped to the text and moved off the middle of a "\r\n" or a surrogate pair.
    void select(size_t anchor, size_t caret);
    void moveCaret(size_t pos, bool extend) { select(extend ? anchor_ : pos, pos); }

    enum class Outcome { Unchanged, Changed, Truncated, Refused };
    // Replaces the selection with `s`, keeping the text within `limit` units. What does not fit is cut
    // (Truncated); when nothing of a non-empty `s` fits, nothing changes at all (Refused).
    Outcome replaceSelection(std::u16string_view s, size_t limit);
    // Backspace and Delete: the selection, else the character (or line break) before / after the caret.
    bool eraseBackward();
    bool eraseForward();

    // One character before / after `pos`: a "\r\n" and a surrogate pair count as one.
    size_t prevPos(size_t pos) const;
    size_t nextPos(size_t pos) const;
    // Word boundaries around `pos` (a word is a run of non-blank characters), for double taps and Ctrl+arrows.
    size_t wordStart(size_t pos) const;
    size_t wordEnd(size_t pos) const;
    size_t prevWord(size_t pos) const;
    size_t nextWord(size_t pos) const;

    // Length of the line break starting at `pos`: 2 for "\r\n", 1 for a lone '\r' or '\n', else 0.
    size_t breakAt(size_t pos) const;

    // One level of undo; undoing twice gives the change back, as users know it.
    bool canUndo() const { return undoValid_; }
    bool undo();
    void forgetUndo() { undoValid_ = false; }

private:
    void remember(bool typing);
    size_t snap(size_t pos) const;

    std::u16string text_;
    size_t anchor_ = 0;
    size_t caret_ = 0;

    std::u16string undoText_;
    size_t undoAnchor_ = 0;
    size_t undoCaret_ = 0;
    bool undoValid_ = false;
    bool typingRun_ = false;   // the last change was typing at the caret: more typing joins it
};

// A display line: units [start, start + length) are shown; the next line starts at `next`.
struct EditLine {
    size_t start = 0;
    size_t length = 0;
    size_t next = 0;
    bool hardBreak = false;    // ends in a line break (else wrapped, or the last line)
};

// Fills ends[i] with the width in pixels of the first i + 1 units of s[0..n).
using MeasureFn = std::function<void(const char16_t* s, int n, int* ends)>;

// Breaks `text` into display lines. With `wrap`, a line that is wider than `width` breaks after the last
// blank that fits (blanks hang past the edge), or inside a word that is wider than the whole line.
// Without it only line breaks start new lines. Always at least one line.
std::vector<EditLine> breakLines(std::u16string_view text, bool wrap, int width, const MeasureFn& measure);

// The line that holds `pos` (a position where a wrapped line ends belongs to the next line).
size_t lineOfPos(const std::vector<EditLine>& lines, size_t pos);

}  // namespace ce::controls
