// What a dialog is made of, independent of where it came from (a template or the device's own boxes),
// and the conversion from dialog units to pixels.
#pragma once
#include <string>
#include <vector>

#include "windows.h"

namespace ce::dialogs {

struct BaseUnits {
    int x = 6;   // average character width of the dialog font
    int y = 13;  // character height of the dialog font
};

// MulDiv: a * b / c rounded half away from zero, as the dialog manager converts units.
int mulDivRound(int a, int b, int c);

// Dialog units to pixels: x * base.x / 4, y * base.y / 8 (each value converted on its own).
int unitsToPixelsX(int units, const BaseUnits& base);
int unitsToPixelsY(int units, const BaseUnits& base);

struct FontSpec {
    bool present = false;         // false: the device's dialog font
    int pointSize = 8;
    std::u16string face;
};

struct ItemLayout {
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::vector<uint8_t> creationData;
};

struct DialogLayout {
    bool inDialogUnits = true;    // false: coordinates are pixels
    DWORD style = 0;              // window style with the DS_* bits
    DWORD exStyle = 0;
    std::u16string className;     // empty: the dialog class
    std::u16string title;
    int x = 0, y = 0;             // relative to the owner's client area unless DS_ABSALIGN
    int cx = 0, cy = 0;           // client size
    FontSpec font;
    std::vector<ItemLayout> items;
};

struct DialogTemplate;
DialogLayout layoutFromTemplate(const DialogTemplate& t);

// The dialog font named by `spec` and whether the caller owns (must delete) it.
struct DialogFont {
    HFONT font = nullptr;
    bool owned = false;
};
DialogFont createDialogFont(const FontSpec& spec);
BaseUnits baseUnitsOf(HFONT font);

}  // namespace ce::dialogs
