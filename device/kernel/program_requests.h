// What a running program answers on its socket.
#pragma once
#include <string>
#include <string_view>

namespace ce::kernel {

std::string handleProgramRequest(const std::string& line);
// One JSON object per line for every window (and every notification icon).
std::string windowsJson();
// Window class and title names travel hex-encoded ("-" for none).
std::string encodeFindArgument(std::u16string_view s);

}  // namespace ce::kernel
