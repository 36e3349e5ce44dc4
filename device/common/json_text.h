// Text as a JSON string literal.
#pragma once
#include <string>
#include <string_view>

namespace ce {

// `utf8` quoted, with quotes, backslashes and control characters escaped.
std::string jsonQuoted(std::string_view utf8);

}  // namespace ce
