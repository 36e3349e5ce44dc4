// Symbolic style names a script may use, with their documented values.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace rescomp {

// WS_*, WS_EX_*, DS_*, BS_*, ES_*, SS_*, LBS_*, CBS_*, TBS_* by name.
std::optional<uint32_t> styleValue(std::string_view name);

}  // namespace rescomp
