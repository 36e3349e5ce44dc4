// Creating pens, brushes and fonts.
#include <cstring>

#include "gdi/objects.h"

using namespace ce::gdi;

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    if (pen->lopnStyle != PS_SOLID && pen->lopnStyle != PS_DASH && pen->lopnStyle != PS_NULL) return nullptr;
    auto p = std::make_unique<PenObject>();
    p->log = *pen;
    p->log.lopnColor &= 0xFFFFFF;
    // Width 0 passes through unchanged and keeps its dashes, since the test below starts above 1.
    if (p->log.lopnWidth.x < 0) p->log.lopnWidth.x = 0;
    // A stroke wider than any screen is as good as a screen-wide one, and keeps rasterising bounded.
    if (p->log.lopnWidth.x > 1024) p->log.lopnWidth.x = 1024;
    // Dashes exist only for one-pixel pens; wider dashed pens draw solid, as on the device.
    if (p->log.lopnStyle == PS_DASH && p->log.lopnWidth.x > 1) p->log.lopnStyle = PS_SOLID;
    // The object table takes ownership, and the pen lives until DeleteObject is called on the
    // handle.
    return static_cast<HPEN>(objects().add(std::move(p)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // A negative style turns into a large unsigned value and is then refused by the style check in
    // CreatePenIndirect.
    LOGPEN lp{static_cast<UINT>(style), {width, 0}, color};
    return CreatePenIndirect(&lp);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    // Only solid and null brushes exist here; hatched and patterned styles give no handle.
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) return nullptr;
    auto b = std::make_unique<BrushObject>();
    b->log = *brush;
    // Just the 24 colour bits are stored, so flag bits in the top byte of a COLORREF do not reach
    // the drawing code.
    b->log.lbColor &= 0xFFFFFF;
    return static_cast<HBRUSH>(objects().add(std::move(b)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    auto f = std::make_unique<FontObject>();
    f->log = *font;
    // The caller's array may be full with no terminator, so the last character is forced to zero
    // in the copy.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(objects().add(std::move(f)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    // Starting from zeros leaves the face name empty, and terminated after whatever is copied
    // below.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with 0 before narrowing, since a flag value such as 256 would otherwise be cut to 0
    // and read as off.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // A null name leaves the face empty. A longer name is cut to LF_FACESIZE - 1 characters, which
    // leaves room for the terminator.
    if (faceName)
        for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i) lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirectW(&lf);
}
