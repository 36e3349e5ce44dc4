// The device clipboard: one text shared by every program of a device (kept in the device root) and
// mirrored to the host's clipboard where the host has one. The API functions live in clipboard.cpp;
// this header offers the pieces controls and tests use directly.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "windows.h"

namespace ce::controls::clipboard {

// Device text ends lines with "\r\n", host text with "\n".
std::u16string toHostLineEnds(std::u16string_view deviceText);
std::u16string fromHostLineEnds(std::u16string_view hostText);

// Puts `text` on the clipboard (open, empty, set, close) for `owner`; false when the clipboard is busy.
bool setText(HWND owner, std::u16string_view text);
// The clipboard's text, or nothing when it holds none or is busy.
std::optional<std::u16string> getText(HWND owner);

}  // namespace ce::controls::clipboard
