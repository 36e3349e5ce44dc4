// The items, selection and scroll position of a list: shared by LISTBOX and the combo box's list.
#pragma once
#include <string>
#include <vector>

#include "windows.h"

namespace ce::controls {

// Case-insensitive ordering of item texts, as the sorted list and the searches use it.
int compareItemText(const std::u16string& a, const std::u16string& b);

class ListModel {
public:
    struct Item {
        std::u16string text;
        LPARAM data = 0;
        bool marked = false;   // selected, in a list of LBS_MULTIPLESEL / LBS_EXTENDEDSEL
    };

    int count() const { return static_cast<int>(items_.size()); }
    bool valid(int i) const { return i >= 0 && i < count(); }
    const Item* item(int i) const { return valid(i) ? &items_[static_cast<size_t>(i)] : nullptr; }
    Item* item(int i) { return valid(i) ? &items_[static_cast<size_t>(i)] : nullptr; }

    // Appends, or inserts in order when `sorted`; returns the new item's index.
    int add(std::u16string text, bool sorted);
    // Inserts before `index` (-1 appends); -1 when index is past the end.
    int insert(int index, std::u16string text);
    // Removes one item; returns the count left, or -1 when index is out of range.
    int remove(int index);
    void clear();

    // The first item after `start` (wrapping; -1 searches from the top) whose text begins with
    // `text` (or equals it with `exact`), ignoring case; -1 when none.
    int find(int start, const std::u16string& text, bool exact) const;

    // The selected item, -1 for none. select() returns true when the selection changed.
    int selection() const { return sel_; }
    bool select(int index);
    // The items of a multiple-selection list: each item is marked or not. Each returns true on a change.
    bool marked(int i) const { return valid(i) && items_[static_cast<size_t>(i)].marked; }
    bool mark(int i, bool on);
    // Marks first..last (either order, clipped to the list); `only` unmarks every other item.
    bool markRange(int first, int last, bool on, bool only = false);
    int markedCount() const;
    // Where a range selection starts (LB_GETANCHORINDEX), kept within the list.
    int anchor() const { return anchor_; }
    void setAnchor(int index);

    // The item with the focus (where keys start), kept within the list.
    int caret() const { return caret_; }
    void setCaret(int index);

    // The first item shown; scrollTo keeps it within 0..count - rows.
    int top() const { return top_; }
    bool scrollTo(int top, int rows);
    // Scrolls just enough for `index` to be among the `rows` shown; true when the top changed.
    bool ensureVisible(int index, int rows);

private:
    void afterInsert(int index);

    std::vector<Item> items_;
    int sel_ = -1;
    int caret_ = 0;
    int anchor_ = 0;
    int top_ = 0;
};

}  // namespace ce::controls
