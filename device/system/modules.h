// The device's built-in libraries and the program's own module handle.
#pragma once
#include <initializer_list>

#include "wintypes.h"

namespace ce::modules {

// The instance handle of the running program: what WinMain receives and GetModuleHandleW(NULL) returns.
HINSTANCE programInstance();

struct Export {
    const char16_t* name;
    FARPROC address;
};

// Any function as an export's address, through the generic function pointer type.
template <typename F>
FARPROC proc(F* f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// Makes a library loadable by name (without ".dll"); a resident one is always loaded, like the core library.
// The built-in libraries are added when the device starts; adding one that is there already changes nothing.
void addLibrary(const char16_t* name, std::initializer_list<Export> exports, bool resident = false);

}  // namespace ce::modules
