// The window behind an EDIT control: the text (EditText) broken into display lines, with a caret,
// selection by stylus and keys, the clipboard, a character limit, notifications to the parent and,
// for a multi-line field with WS_VSCROLL, the in-client scroll bar.
#pragma once
#include <string>
#include <vector>

#include "commctrl_util.h"
#include "edit_text.h"
#include "scrollbar.h"
#include "windows.h"

namespace ce::controls {

// A device context on a window with its font selected, for measuring text.
class MeasureDC {
public:
    MeasureDC(HWND hwnd, HFONT font) : client_(hwnd), font_(client_.dc(), font) {}
    HDC get() const { return client_.dc(); }

private:
    ClientDC client_;
    SelectScope font_;
};

class EditWindow {
public:
    EditWindow(HWND hwnd, const CREATESTRUCTW* cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static constexpr size_t kDefaultLimit = 30000;

    DWORD style() const { return static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)); }
    bool multiline() const { return style() & ES_MULTILINE; }
    bool readOnly() const { return style() & ES_READONLY; }
    bool hasBar() const { return multiline() && (style() & WS_VSCROLL); }
    bool wraps() const { return multiline() && !(style() & (ES_AUTOHSCROLL | WS_HSCROLL)); }
    bool scrollsSideways() const { return !wraps() && (style() & ES_AUTOHSCROLL); }

    // Geometry (edit_view.cpp)
    RECT clientOf() const;
    RECT textRect() const;
    size_t visibleLines() const;
    const EditLine& lineAt(size_t i) const;
    size_t lineEndPos(size_t i) const;
    int lineWidth(HDC dc, const EditLine& l) const;
    int lineLeft(HDC dc, const EditLine& l) const;
    int lineTop(size_t i) const;
    int xInLine(HDC dc, const EditLine& l, size_t pos) const;
    size_t posInLine(HDC dc, size_t i, int x) const;
    size_t posFromPoint(HDC dc, POINT pt) const;

    // Keeping the view in step, scrolling and painting (edit_view.cpp)
    void syncBar();
    void clampFirstLine();
    void readFontMetrics();
    void relayout();
    void placeCaret();
    void scrollCaretIntoView();
    void revealCaret();
    void redraw();
    void syncWindowText();
    void selectionMoved(bool keepGoal = false);
    void scrollToLine(long first, bool byUser);
    long scrollBy(int code, int thumb, bool byUser);
    void barAction(const ScrollBar::Action& a);
    void paint();

    // Editing, keys and the stylus (edit_input.cpp)
    void textChanged(bool byUser, bool maxed);
    std::u16string applyCase(std::u16string s) const;
    std::u16string firstLineOnly(std::u16string s) const;
    bool insert(const std::u16string& s, bool byUser);
    void copySelection();
    void clearSelection();
    void cutSelection();
    void paste();
    void undo();
    void typeChar(char16_t c);
    void moveVertically(long delta, bool extend);
    void keyDown(UINT vk);
    void stylusDown(WPARAM wParam, LPARAM lParam, bool twice);
    void doubleTap(WPARAM wParam, LPARAM lParam);
    void stylusMove(LPARAM lParam);
    void stylusUp(LPARAM lParam);
    void timer(WPARAM id);
    void captureLost();

    // Messages (edit.cpp)
    void created();
    void resized();
    void enable(bool on);
    void focusGained();
    void focusLost();
    LRESULT dialogCode(LPARAM lParam) const;
    bool leftToDialog(const MSG& m) const;
    void setFont(WPARAM wParam, LPARAM lParam);
    LRESULT getText(WPARAM size, LPARAM buffer) const;
    void setText(LPARAM lParam);
    LRESULT undoRequested();
    LRESULT getSel(WPARAM wParam, LPARAM lParam) const;
    void setSel(WPARAM wParam, LPARAM lParam);
    void replaceSel(WPARAM canUndo, LPARAM lParam);
    LRESULT lineCount() const;
    LRESULT lineIndex(WPARAM wParam) const;
    LRESULT lineLength(WPARAM wParam) const;
    LRESULT lineFromChar(WPARAM wParam) const;
    LRESULT getLine(WPARAM wParam, LPARAM lParam) const;
    LRESULT firstVisibleLine() const;
    LRESULT lineScroll(WPARAM columns, LPARAM lines);
    LRESULT scroll(WPARAM code);
    void setReadOnly(bool on);
    void limitText(WPARAM limit);
    LRESULT posFromChar(WPARAM wParam);
    LRESULT charFromPos(LPARAM lParam);
    LRESULT getRect(LPARAM rect) const;
    void setMargins(WPARAM which, LPARAM margins);
    LRESULT margins() const { return MAKELRESULT(leftMargin_, rightMargin_); }

    HWND hwnd_;
    EditText text_;
    size_t limit_ = kDefaultLimit;
    HFONT font_ = nullptr;
    int lineHeight_ = 13;
    int aveCharWidth_ = 6;
    int leftMargin_ = 2;
    int rightMargin_ = 2;
    std::vector<EditLine> lines_{EditLine{}};
    size_t firstLine_ = 0;     // multi-line: the top visible line
    int xOffset_ = 0;          // pixels scrolled to the left
    int goalX_ = -1;           // where Up and Down aim, in text pixels; -1 when the caret set it last
    bool focused_ = false;
    char16_t ctrlCharDone_ = 0;   // the control character of a Ctrl+key the key-down already acted on
    bool modified_ = false;
    bool selecting_ = false;   // the stylus went down in the text and has not come up
    POINT lastStylus_{0, 0};
    ScrollBar bar_{true};
    bool barHeld_ = false;
};

}  // namespace ce::controls
