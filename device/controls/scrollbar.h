// A vertical scroll bar that a control draws inside its own client area, at the right edge.
// The control owns one ScrollBar, keeps it in step with what it shows (setRange / setPage / setPos),
// paints it from WM_PAINT and hands it the stylus while a press started on it. The bar reports every
// change as the window's standard vertical bar, so GetScrollInfo (SB_VERT) reads what it shows.
#pragma once
#include "windows.h"

namespace ce::controls {

// What the bar scrolls over: positions min..max, `page` of them visible at once (0: no page).
// The highest position the top can reach is max - page + 1, as with SCROLLINFO.
struct ScrollRange {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;

    int maxPos() const;
    bool canScroll() const { return maxPos() > min; }
    int clamp(int p) const;
};

class ScrollBar {
public:
    static constexpr int kWidth = 13;
    // Auto-repeat while an arrow or the track is held: first delay, then interval (ms).
    static constexpr UINT kRepeatDelay = 400;
    static constexpr UINT kRepeatInterval = 80;

    enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

    // Result of a stylus event: `pos` is the position the control should now show.
    struct Action {
        bool handled = false;   // the event belonged to the bar
        bool moved = false;     // pos differs from the position before the event
        int pos = 0;
        int code = -1;          // SB_* code of what happened, -1 for none
    };

    // alwaysVisible: the bar stays (disabled) when nothing scrolls (LBS_DISABLENOSCROLL and kin).
    explicit ScrollBar(bool alwaysVisible = false) : alwaysVisible_(alwaysVisible) {}

    // The window whose SB_VERT values follow this bar (when it has WS_VSCROLL).
    void reportTo(HWND hwnd);
    const ScrollRange& range() const { return range_; }
    void setAlwaysVisible(bool on) { alwaysVisible_ = on; }
    // Each returns true when what the bar shows changed.
    bool setRange(int min, int max);
    bool setPage(int page);
    bool setPos(int pos);
    bool set(const ScrollRange& r);

    bool visible() const { return alwaysVisible_ || range_.canScroll(); }
    bool enabled() const { return range_.canScroll(); }
    // The bar's rectangle in the client area, empty when it is hidden.
    RECT barRect(const RECT& client) const;
    // The client area left to the control's own content.
    RECT contentRect(const RECT& client) const;

    void paint(HDC hdc, const RECT& client) const;

    Part hitTest(const RECT& client, POINT pt) const;
    // A press on the bar starts tracking; the control captures the stylus while tracking() holds.
    Action press(const RECT& client, POINT pt);
    Action drag(const RECT& client, POINT pt);
    Action release(const RECT& client, POINT pt);
    // Repeats the held arrow or track action (from the control's timer).
    Action repeat(const RECT& client, POINT pt);
    bool tracking() const { return held_ != Part::None; }
    Part held() const { return held_; }
    // Stops tracking without further moves (capture lost, control disabled).
    void cancel() { held_ = Part::None; }

private:
    struct Layout {
        RECT bar{}, up{}, down{}, track{}, thumb{};
        bool hasThumb = false;
    };
    Layout layout(const RECT& client) const;
    Action step(Part part, POINT pt, const RECT& client);
    int posFromThumbTop(const Layout& l, int thumbTop) const;

    void report() const;

    ScrollRange range_;
    HWND owner_ = nullptr;
    bool alwaysVisible_;
    Part held_ = Part::None;
    bool pressedInside_ = false;   // the held arrow is drawn pressed while the stylus stays on it
    int grabOffset_ = 0;           // stylus offset from the thumb top while dragging
};

}  // namespace ce::controls
