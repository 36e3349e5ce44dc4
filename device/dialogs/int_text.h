// Integers as dialog controls show them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "windows.h"

namespace ce::dialogs {

std::u16string formatInt(UINT value, bool isSigned);
// Leading and trailing blanks are allowed, a '-' only when signed; nullopt for empty, non-numeric
// or out-of-range text.
std::optional<UINT> parseInt(std::u16string_view text, bool isSigned);

}  // namespace ce::dialogs
