// The small icons of message boxes, drawn with plain GDI so they look the same at every scale.
#pragma once
#include "windows.h"

namespace ce::dialogs {

enum class IconKind { None, Error, Warning, Information, Question };
inline constexpr int kMessageIconSize = 24;

// From the MB_ICON* bits of a message box type.
IconKind iconKindOf(UINT iconBits);
void drawMessageIcon(HDC dc, const RECT& r, IconKind kind);

}  // namespace ce::dialogs
