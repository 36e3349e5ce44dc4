// What a running program answers on its socket (the device's driver protocol): input, screenshots, the
// window list, window messages between programs, clock changes, object counts.
#pragma once
#include <string>

namespace ce::shell {

std::string handleProgramRequest(const std::string& line);
// One JSON object per line for every window (and every notification icon).
std::string windowsJson();
// Hands the window manager's program socket these answers. At every device start.
void installProgramRequests();

}  // namespace ce::shell
