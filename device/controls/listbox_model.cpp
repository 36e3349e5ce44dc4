/*
 * Keeps the items of a list in a vector, together with four indexes into it: selection, caret,
 * anchor and top row. Adding and removing items shifts these indexes so that they stay on the same
 * items, and clamps them when their item goes. Sorting, searching and prefix matching share one
 * case folding. Nothing here draws or notifies; the bool results tell the caller whether something
 * changed.
 */
#include "listbox_model.h"

#include <algorithm>
#include <cwctype>

namespace ce::controls {

namespace {

char16_t fold(char16_t c) {
    // ASCII is folded by hand, so for these characters the result doesn't depend on the C locale
    // that towlower consults.
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;   // surrogate halves compare as they are
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool startsWithFolded(const std::u16string& s, const std::u16string& prefix) {
    if (prefix.size() > s.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (fold(s[i]) != fold(prefix[i])) return false;
    return true;
}

}  // namespace

int compareItemText(const std::u16string& a, const std::u16string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With a common prefix the shorter text comes first: "ab" sorts before "ABC".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int ListModel::add(std::u16string text, bool sorted) {
    size_t at = items_.size();
    if (sorted) {
        // After the equal items, so equal texts keep the order they were added in.
        auto it = std::upper_bound(items_.begin(), items_.end(), text, [](const std::u16string& t, const Item& i) {
            return compareItemText(t, i.text) < 0;
        });
        at = static_cast<size_t>(it - items_.begin());
    }
    items_.insert(items_.begin() + static_cast<ptrdiff_t>(at), Item{std::move(text), 0});
    afterInsert(static_cast<int>(at));
    return static_cast<int>(at);
}

int ListModel::insert(int index, std::u16string text) {
    if (index == -1) index = count();
    if (index < 0 || index > count()) return -1;
    items_.insert(items_.begin() + index, Item{std::move(text), 0});
    afterInsert(index);
    return index;
}

void ListModel::afterInsert(int index) {
    // An index at or after the new item moves with its old item. A selection of -1 is below every
    // valid index and stays.
    if (sel_ >= index) ++sel_;
    // count() already includes the new item, so the first item of an empty list leaves caret and
    // anchor at 0.
    if (caret_ >= index && count() > 1) ++caret_;
    if (anchor_ >= index && count() > 1) ++anchor_;
    if (top_ > index) ++top_;
}

int ListModel::remove(int index) {
    if (!valid(index)) return -1;
    items_.erase(items_.begin() + index);
    if (sel_ == index) sel_ = -1;
    else if (sel_ > index) --sel_;
    if (caret_ > index) --caret_;
    // Removing the last item while it has the caret moves the caret to the new last one; an empty
    // list gives 0.
    caret_ = std::clamp(caret_, 0, std::max(0, count() - 1));
    if (anchor_ > index) --anchor_;
    anchor_ = std::clamp(anchor_, 0, std::max(0, count() - 1));
    if (top_ > index) --top_;
    top_ = std::clamp(top_, 0, std::max(0, count() - 1));
    return count();
}

void ListModel::clear() {
    items_.clear();
    sel_ = -1;
    caret_ = 0;
    anchor_ = 0;
    top_ = 0;
}

int ListModel::find(int start, const std::u16string& text, bool exact) const {
    const int n = count();
    if (n == 0) return -1;
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        // With 3 items and start 1 the order is 2, 0, 1, so the start item itself is tried last.
        const int i = (start + k) % n;
        const std::u16string& s = items_[static_cast<size_t>(i)].text;
        if (exact ? compareItemText(s, text) == 0 : startsWithFolded(s, text)) return i;
    }
    return -1;
}

bool ListModel::select(int index) {
    if (!valid(index)) index = -1;
    // The caret follows even when the selection stays the same and the result is false.
    if (index >= 0) caret_ = index;
    if (index == sel_) return false;
    sel_ = index;
    return true;
}

bool ListModel::mark(int i, bool on) {
    if (!valid(i) || items_[static_cast<size_t>(i)].marked == on) return false;
    items_[static_cast<size_t>(i)].marked = on;
    return true;
}

bool ListModel::markRange(int first, int last, bool on, bool only) {
    if (first > last) std::swap(first, last);
    bool changed = false;
    for (int i = 0; i < count(); ++i) {
        const bool inside = i >= first && i <= last;
        // mark() stands on the right of |=, so it runs for each item even after a change was
        // found.
        if (inside) changed |= mark(i, on);
        else if (only) changed |= mark(i, false);
    }
    return changed;
}

int ListModel::markedCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.marked; }));
}

void ListModel::setAnchor(int index) {
    anchor_ = std::clamp(index, 0, std::max(0, count() - 1));
}

void ListModel::setCaret(int index) {
    caret_ = std::clamp(index, 0, std::max(0, count() - 1));
}

bool ListModel::scrollTo(int top, int rows) {
    // 10 items in 4 rows give a last top of 6; fewer items than rows give 0.
    const int last = std::max(0, count() - std::max(rows, 1));
    top = std::clamp(top, 0, last);
    if (top == top_) return false;
    top_ = top;
    return true;
}

bool ListModel::ensureVisible(int index, int rows) {
    if (!valid(index)) return false;
    rows = std::max(rows, 1);
    if (index < top_) return scrollTo(index, rows);
    // With top 2, 4 rows and index 7 the new top is 4, which puts the item in the last row.
    if (index >= top_ + rows) return scrollTo(index - rows + 1, rows);
    return false;
}

}  // namespace ce::controls
