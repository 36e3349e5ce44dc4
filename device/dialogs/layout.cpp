/*
 * Turns a parsed dialog template into the layout that buildDialog works from, and supplies the
 * font and the scale for its measures. Positions and sizes are copied unconverted and marked as
 * dialog units, because the scale depends on the font: the font is created first, then measured,
 * and only then can units become pixels.
 */
#include "dialogs/layout.h"

#include <cstdlib>

#include "common/utf.h"
#include "dialogs/template.h"
#include "gdi/window_dc.h"

namespace ce::dialogs {

int mulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is formed in 64 bits, so two large ints do not overflow before the division.
    long long p = static_cast<long long>(a) * b;
    long long half = std::llabs(static_cast<long long>(c)) / 2;
    bool negative = (p < 0) != (c < 0);
    // Works on magnitudes, so halves round away from zero: 5 * 6 / 4 gives (30 + 2) / 4 = 8, and
    // -5 gives -8.
    long long q = (std::llabs(p) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -q : q);
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
int unitsToPixelsX(int units, const BaseUnits& base) { return mulDivRound(units, base.x, 4); }
int unitsToPixelsY(int units, const BaseUnits& base) { return mulDivRound(units, base.y, 8); }

DialogLayout layoutFromTemplate(const DialogTemplate& t) {
    DialogLayout l;
    l.inDialogUnits = true;
    l.style = t.style;
    l.exStyle = t.exStyle;
    if (t.className.present) {
        // A class given by ordinal is left empty, and buildDialog then uses the standard dialog
        // class.
        l.className = t.className.isOrdinal ? std::u16string() : t.className.text;
    }
    l.title = t.title;
    l.x = t.x;
    l.y = t.y;
    l.cx = t.cx;
    l.cy = t.cy;
    if (t.hasFont) {
        l.font.present = true;
        l.font.pointSize = t.pointSize;
        l.font.face = t.faceName;
    }
    // The template's order is kept, as the controls are created in it.
    for (const ItemTemplate& it : t.items) {
        ItemLayout i;
        i.className = it.className;
        if (it.text.present) {
            // An ordinal text (an icon of a static) reaches the control as "#<ordinal>".
            if (it.text.isOrdinal) {
                // Ordinal 5 becomes the text "#5".
                std::string digits = std::to_string(it.text.ordinal);
                i.text = u"#" + ce::toUtf16(digits);
            } else {
                i.text = it.text.text;
            }
        }
        i.style = it.style;
        i.exStyle = it.exStyle;
        i.x = it.x;
        i.y = it.y;
        i.cx = it.cx;
        i.cy = it.cy;
        i.id = it.id;
        i.creationData = it.creationData;
        l.items.push_back(std::move(i));
    }
    return l;
}

namespace {

// Faces that stand for the device's own 8-point dialog font.
bool isDeviceDialogFace(const std::u16string& face) {
    static constexpr const char16_t* kFaces[] = {u"", u"MS Sans Serif", u"MS Shell Dlg", u"MS Shell Dlg 2",
                                                 u"Tahoma", u"System"};
    for (const char16_t* f : kFaces)
        if (ce::equalsNoCase(face, f)) return true;
    return false;
}

}  // namespace

DialogFont createDialogFont(const FontSpec& spec) {
    // The device font is shared, so it is returned as not owned and the dialog will not delete it.
    if (!spec.present || (spec.pointSize == 8 && isDeviceDialogFace(spec.face)) || spec.pointSize <= 0)
        return {ce::gdi::defaultFont(), false};
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
    // A negative height asks for the character height without internal leading. 10 points at 96
    // dpi give -13.
    int height = -mulDivRound(spec.pointSize, dpi, 72);
    HFONT f = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, spec.face.c_str());
    if (!f) return {ce::gdi::defaultFont(), false};
    return {f, true};
}

BaseUnits baseUnitsOf(HFONT font) {
    BaseUnits units;   // the device dialog font's documented 6 x 13
    if (!font || font == ce::gdi::defaultFont()) return units;
    HDC dc = GetDC(nullptr);
    if (!dc) return units;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    SIZE extent{};
    static constexpr char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, kLetters, 52, &extent) && tm.tmHeight > 0) {
        // The average width of the 52 letters, rounded: an extent of 338 gives 13, then (13 + 1) /
        // 2 = 7.
        units.x = (extent.cx / 26 + 1) / 2;
        units.y = tm.tmHeight;
        // A width of 0 would collapse every horizontal measure to nothing.
        if (units.x <= 0) units.x = 1;
    }
    // The font must leave the DC before its owner can delete it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return units;
}

}  // namespace ce::dialogs
