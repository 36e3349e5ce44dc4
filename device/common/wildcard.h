// Wildcard names as the device's file search and file-open filters take them.
#pragma once
#include <string_view>

namespace ce {

// * matches any run, ? any one unit; case-insensitive. "*.*" matches every name, dotted or not.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name);

}  // namespace ce
