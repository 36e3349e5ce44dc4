// Device contexts: their state, and the drawing view (surface, origin, clip) every drawing call works on.
#pragma once
#include <optional>
#include <vector>

#include "gdi/objects.h"
#include "gdi/window_dc.h"

namespace ce::gdi {

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;            // memory DCs only
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT pos{0, 0};
    bool hasUserClip = false;
    std::vector<RECT> userClip;          // logical coordinates, disjoint rectangles
};

struct DcObject : GdiObject {
    explicit DcObject(bool isMemory) : GdiObject(ObjKind::Dc), memory(isMemory) {}
    const bool memory;
    HWND owner = nullptr;      // window DCs
    DrawTarget target;         // window DCs
    DcState st;
    std::vector<DcState> saved;

    Surface* surface() const;
    BitmapObject* bitmap() const;
    POINT origin() const { return memory ? POINT{0, 0} : target.origin; }
    // The visible region in surface coordinates: the base clip cut down by the DC's own clip.
    std::vector<RECT> clipRects() const;
};

DcObject* findDc(const void* h);

// The selected objects, falling back to the defaults when a handle went stale.
const PenObject& currentPen(const DcObject& dc);
const BrushObject& currentBrush(const DcObject& dc);
HFONT currentFont(const DcObject& dc);

// One drawing call's view of a DC. Reports the changed area to a window DC's target when it ends.
class Canvas {
public:
    explicit Canvas(DcObject& dc);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    DcObject& dc;
    Surface& s;
    POINT org;                 // add to logical coordinates to get surface coordinates
    std::vector<RECT> clip;    // surface coordinates
    RECT clipBox{0, 0, 0, 0};  // bounding box of clip

    // Surface coordinates of a logical point, saturated to the int range.
    int sx(int64_t x) const;
    int sy(int64_t y) const;
    bool visible(int x, int y) const;
    void touch(const RECT& r);  // surface coordinates, already clipped
    // Raw value of a COLORREF on this surface.
    uint32_t raw(COLORREF c) const { return s.rawFromRgb(rgbFromColorref(c)); }

private:
    RECT touched_{0, 0, 0, 0};
};

// Opens a canvas on `hdc` when it is a DC with a surface to draw on.
std::optional<Canvas> canvasFor(HDC hdc);

}  // namespace ce::gdi
