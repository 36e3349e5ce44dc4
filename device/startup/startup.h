// Starting a device process: the one place that knows every part of the device and puts them together.
#pragma once
#include <string>

namespace ce::startup {

// With the process's device set up (Process::init): registers the built-in window classes and libraries,
// has ExitProcess end the window manager, and starts it (with the program's socket when `withSocket`).
bool startUp(bool withSocket, std::string& error);

}  // namespace ce::startup
