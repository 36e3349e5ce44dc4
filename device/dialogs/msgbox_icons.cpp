/*
 * Maps message box icon bits to a kind and paints that kind into a rectangle with filled GDI
 * shapes, using no bitmaps. Each picture is a background, a disc or a triangle, with small
 * rectangles painted over it, so the background has to come first. Pens and brushes are created
 * for each shape and deleted straight after, and nothing is kept between calls.
 */
#include "dialogs/msgbox_icons.h"

namespace ce::dialogs {
namespace {

// Scoped GDI object selected into a DC.
class Selected {
public:
    // Remembers the object it replaces. The destructor selects that one back before deleting,
    // because a GDI object must not be deleted while it is selected into a DC.
    Selected(HDC dc, HGDIOBJ obj, bool owned) : dc_(dc), obj_(obj), owned_(owned) { old_ = SelectObject(dc, obj); }
    ~Selected() {
        SelectObject(dc_, old_);
        if (owned_) DeleteObject(obj_);
    }
    // A copy would restore and delete the same object twice.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ obj_;
    HGDIOBJ old_;
    bool owned_;
};

// FillRect leaves out the right and bottom edges, so the area is exactly r - l by b - t pixels.
void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

void disc(HDC dc, const RECT& r, COLORREF c) {
    // Ellipse outlines with the selected pen and fills with the selected brush. The two are undone
    // in reverse order when the function returns.
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), true);
    Selected brush(dc, CreateSolidBrush(c), true);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
}

void triangle(HDC dc, const RECT& r, COLORREF c) {
    // Row by row: an upward triangle as wide as the box at its base, with a black outline.
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int y = 0; y < h; ++y) {
        // Half the row's width, growing towards the base. In a 24 by 24 box, row 11 gives 24 * 12
        // / 48 = 6, so 13 black pixels.
        int half = (w * (y + 1)) / (2 * h);
        int cx = r.left + w / 2;
        fill(dc, cx - half, r.top + y, cx + half + 1, r.top + y + 1, RGB(0, 0, 0));
        // Paints the colour one pixel in from both ends, 11 of those 13. The narrow top rows and
        // the last row stay black and close the outline.
        if (half > 1 && y < h - 1) fill(dc, cx - half + 1, r.top + y, cx + half, r.top + y + 1, c);
    }
}

}  // namespace

// Expects bits already masked to the icon nibble; other values give None, for which no space is
// reserved.
IconKind iconKindOf(UINT iconBits) {
    switch (iconBits) {
        case MB_ICONHAND: return IconKind::Error;
        case MB_ICONEXCLAMATION: return IconKind::Warning;
        case MB_ICONINFORMATION: return IconKind::Information;
        case MB_ICONQUESTION: return IconKind::Question;
        default: return IconKind::None;
    }
}

void drawMessageIcon(HDC dc, const RECT& r, IconKind kind) {
    const int cx = (r.left + r.right) / 2;
    const COLORREF white = RGB(255, 255, 255);
    switch (kind) {
        case IconKind::None:
            return;
        case IconKind::Error: {
            disc(dc, r, RGB(0xD0, 0x10, 0x10));
            // A white cross drawn as stacked squares along both diagonals.
            const int inset = 7, size = (r.right - r.left) - 2 * inset;
            // With a 24-pixel box, size is 10 and i runs from 0 to 8, so the 2 by 2 squares cover
            // offsets 7 to 16 and stay centred.
            for (int i = 0; i < size - 1; ++i) {
                fill(dc, r.left + inset + i, r.top + inset + i, r.left + inset + i + 2, r.top + inset + i + 2, white);
                fill(dc, r.right - inset - i - 2, r.top + inset + i, r.right - inset - i, r.top + inset + i + 2, white);
            }
            return;
        }
        case IconKind::Warning:
            triangle(dc, r, RGB(0xF8, 0xD8, 0x20));
            // This mark and the ones below use fixed offsets from the top, so unlike the cross
            // they do not follow a change of kMessageIconSize.
            fill(dc, cx - 1, r.top + 8, cx + 1, r.top + 16, RGB(0, 0, 0));
            fill(dc, cx - 1, r.top + 18, cx + 1, r.top + 20, RGB(0, 0, 0));
            return;
        case IconKind::Information:
            disc(dc, r, RGB(0x20, 0x40, 0xC8));
            fill(dc, cx - 1, r.top + 5, cx + 1, r.top + 8, white);
            fill(dc, cx - 1, r.top + 10, cx + 1, r.top + 19, white);
            fill(dc, cx - 3, r.top + 10, cx - 1, r.top + 11, white);
            fill(dc, cx - 3, r.top + 18, cx + 3, r.top + 19, white);
            return;
        case IconKind::Question:
            disc(dc, r, RGB(0x20, 0x40, 0xC8));
            fill(dc, cx - 4, r.top + 5, cx + 4, r.top + 7, white);
            fill(dc, cx + 2, r.top + 7, cx + 4, r.top + 11, white);
            fill(dc, cx - 1, r.top + 11, cx + 2, r.top + 13, white);
            fill(dc, cx - 1, r.top + 13, cx + 1, r.top + 15, white);
            fill(dc, cx - 1, r.top + 17, cx + 1, r.top + 19, white);
            // Left end of the hook, hanging from the top bar.
            fill(dc, cx - 4, r.top + 7, cx - 2, r.top + 9, white);
            return;
    }
}

}  // namespace ce::dialogs
