// Starting and ending the window manager of a device process, and feeding it input directly (tests).
#pragma once
#include <string>

#include "host/host.h"

namespace ce::kernel {

// Opens the program's socket (when `withSocket`); the built-in classes come from the parts above.
bool startUp(bool withSocket, std::string& error);
// Destroys every window and forgets all window-manager state.
void shutDown();
// Puts an input event into the queue, as if the host had delivered it.
void injectInput(const host::InputEvent& e);
// Count of live windows (leak checks).
size_t windowCount();

// While one lives, windows are being built. A program that pumps messages meanwhile answers no request
// for the window list or the screen until the building is done, so neither shows a window without its
// children; a program waiting for input inside (a message box from WM_CREATE) answers them all the same.
class BuildScope {
public:
    BuildScope();
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

}  // namespace ce::kernel
