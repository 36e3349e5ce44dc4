// The window behind a LISTBOX and behind a combo box's dropped list: items drawn one per row,
// a selection, keys, the stylus and the in-client scroll bar.
#pragma once
#include "common/control_description.h"
#include "listbox_model.h"
#include "scrollbar.h"

namespace ce::controls {

// The combo box's drop list: a popup of this class, created while the list is dropped.
inline constexpr char16_t kComboListClass[] = u"ComboLBox";

// Messages between a combo box and its drop list.
constexpr UINT kComboListChosen = WM_USER + 0x140;   // list -> combo: wParam the item the user chose
constexpr UINT kComboListCancel = WM_USER + 0x141;   // list -> combo: the user tapped outside or input left it
constexpr UINT kComboListHot = WM_USER + 0x142;      // combo -> list: the highlighted item
constexpr UINT kComboListRefresh = WM_USER + 0x143;  // combo -> list: the items changed under it

// lpCreateParams of a drop list.
struct ComboListParams {
    HWND combo = nullptr;
    ListModel* model = nullptr;
    HFONT font = nullptr;
    bool keepScrollBar = false;   // CBS_DISABLENOSCROLL
};

class ListBoxWindow {
public:
    // `combo` is null for a LISTBOX; for a drop list it is the combo box that owns `model`.
    ListBoxWindow(HWND hwnd, DWORD style, const ComboListParams* combo);

    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    bool isDropList() const { return combo_ != nullptr; }
    bool notifies() const { return !isDropList() && (style_ & LBS_NOTIFY); }
    // LBS_MULTIPLESEL or LBS_EXTENDEDSEL: items are marked one by one, the caret is the focus item.
    bool multi() const { return !isDropList() && (style_ & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)); }
    bool extended() const { return multi() && (style_ & LBS_EXTENDEDSEL); }
    bool shows(int index) const { return multi() ? model().marked(index) : index == highlighted(); }
    // The highlighted item: the selection, or the item under the stylus in a drop list.
    int highlighted() const { return isDropList() ? hot_ : model().selection(); }

    ListModel& model() { return *model_; }
    const ListModel& model() const { return *model_; }

    // Geometry
    RECT clientRect() const;
    RECT contentRect() const;
    int visibleRows() const;
    int itemAt(POINT pt, bool clampToView) const;
    RECT itemRect(int index) const;

    // Keeping the view in step
    void measure();
    void applyIntegralHeight();
    void syncScrollBar();
    void invalidate();
    void scrollTo(int top);
    void ensureVisible(int index);
    // Selects on behalf of the user: highlights (and for a LISTBOX selects) `index` and shows it.
    bool userSelect(int index);
    // The user's choices in a multiple-selection list: a press (with MK_SHIFT / MK_CONTROL in `keys`),
    // a drag or a key moving the focus to `index`.
    void pressMarked(int index, WPARAM keys);
    void moveMarked(int index, bool extend);
    void focusItem(int index);

    // Messages
    void paint();
    void onButtonDown(POINT pt, bool doubleClick, WPARAM keys);
    void dragTo(int index);
    void onMouseMove(POINT pt, bool buttonHeld);
    void onButtonUp(POINT pt);
    void onTimer();
    void onCaptureLost(HWND newCapture);
    void onKeyDown(UINT vk);
    void onChar(char16_t ch);
    void onVScroll(int code, int thumbPos);
    void endTracking();
    void describe(ControlDescription& d) const;
    LRESULT listMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

    // LB_* answers, one routine each.
    LRESULT curSel() const;
    LRESULT setCurSel(WPARAM index);
    LRESULT getSel(WPARAM index) const;
    LRESULT setSel(WPARAM select, LPARAM index);
    LRESULT selCount() const;
    LRESULT selItems(WPARAM room, LPARAM out) const;
    LRESULT selItemRange(bool select, int first, int last);
    LRESULT setAnchorIndex(WPARAM index);
    LRESULT itemFromPoint(LPARAM point) const;
    LRESULT setItemData(WPARAM index, LPARAM data);
    LRESULT getItemRect(WPARAM index, LPARAM out) const;
    LRESULT setItemHeight(WPARAM index, LPARAM height);

    enum class Track { None, Items, Bar };

    HWND hwnd_;
    DWORD style_;
    HWND combo_ = nullptr;
    ListModel ownModel_;
    ListModel* model_;
    ScrollBar bar_;
    HFONT font_ = nullptr;
    int itemHeight_ = 14;
    bool redraw_ = true;
    bool focused_ = false;
    Track track_ = Track::None;
    POINT lastPt_{0, 0};
    int selAtPress_ = -1;
    int hot_ = -1;
    bool pressedInList_ = false;
    bool markedChanged_ = false;   // a press or drag in a multiple-selection list changed what is marked
};

// The styles a LISTBOX draws and acts on; any other refuses the window.
constexpr DWORD kListBoxStyles = LBS_NOTIFY | LBS_SORT | LBS_NOREDRAW | LBS_MULTIPLESEL | LBS_HASSTRINGS |
                                 LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL | LBS_DISABLENOSCROLL;

// The items and the selected index (-1 for none) of a list, for the window list.
void describeList(ControlDescription& d, const ListModel& model);

// Window procedures of the two classes.
LRESULT CALLBACK listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK comboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace ce::controls
