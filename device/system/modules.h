// The device's built-in libraries and the program's own module handle.
#pragma once
#include "wintypes.h"

namespace ce::modules {

// The instance handle of the running program: what WinMain receives and GetModuleHandleW(NULL) returns.
HINSTANCE programInstance();

}  // namespace ce::modules
