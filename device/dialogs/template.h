// Dialog templates (DLGTEMPLATE and its DLGITEMTEMPLATEs) parsed into plain values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windows.h"

namespace ce::dialogs {

// A field that holds either nothing, a 16-bit ordinal (0xFFFF prefix) or a string.
struct NameOrOrdinal {
    bool present = false;
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::u16string text;
};

struct ItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::u16string className;     // predefined ordinals are turned into their class names
    NameOrOrdinal text;
    std::vector<uint8_t> creationData;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal className;
    std::u16string title;
    bool hasFont = false;         // DS_SETFONT
    WORD pointSize = 0;
    std::u16string faceName;
    std::vector<ItemTemplate> items;
};

// Class name of a predefined control ordinal (0x0080 button ... 0x0085 combo box); null when unknown.
const char16_t* predefinedClassName(WORD ordinal);

// Parses the `size` bytes at `data`. Never reads outside them; nullopt for anything malformed
// (truncated fields, unterminated strings, unknown class ordinals, the extended template form).
std::optional<DialogTemplate> parseDialogTemplate(const uint8_t* data, size_t size);

}  // namespace ce::dialogs
