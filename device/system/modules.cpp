// LoadLibraryW and friends over the libraries built into the device. There is no loader: each library is a
// table of exported functions with a reference count.
#include "system/modules.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "system/device_paths.h"
#include "winbase.h"

namespace {

using ce::modules::Export;

// One built-in library. `name` is kept as a pointer, so the string given to addLibrary must live
// as long as the table; the exports are copied.
struct Library {
    const char16_t* name;   // without ".dll"
    std::vector<Export> exports;
    bool resident;          // always loaded, like the system's core library
    int references = 0;
};

struct Libraries {
    std::mutex mutex;
    std::deque<Library> all;   // a library's address is its handle: adding one moves none
};

Libraries& libraries() {
    static Libraries libs;
    return libs;
}

// "\Windows\CommCtrl.DLL" -> the library named "commctrl", if there is one.
Library* byName(Libraries& libs, LPCWSTR name) {
    std::u16string_view n = ce::wideView(name);
    if (size_t cut = n.find_last_of(u"\\/"); cut != std::u16string_view::npos) n = n.substr(cut + 1);
    // Only a name longer than the suffix loses it, so a bare ".dll" is compared as it stands.
    if (n.size() > 4 && ce::equalsNoCase(n.substr(n.size() - 4), u".dll")) n.remove_suffix(4);
    for (Library& lib : libs.all)
        if (ce::equalsNoCase(n, lib.name)) return &lib;
    return nullptr;
}

HMODULE handleOf(Library& lib) {
    return reinterpret_cast<HMODULE>(&lib);
}

// Compares addresses and never dereferences `module`, so an arbitrary value from a caller is
// simply not found. The caller holds the mutex.
Library* byHandle(Libraries& libs, HMODULE module) {
    for (Library& lib : libs.all)
        if (handleOf(lib) == module) return &lib;
    return nullptr;
}

// Only the address of this object matters: it gives the program a handle that equals no library's.
struct ProgramModule {
    int unused;
};
ProgramModule programModule;

}  // namespace

namespace ce::modules {

HINSTANCE programInstance() {
    return reinterpret_cast<HINSTANCE>(&programModule);
}

void addLibrary(const char16_t* name, std::initializer_list<Export> exports, bool resident) {
    Libraries& libs = libraries();
    std::lock_guard lock(libs.mutex);
    for (const Library& lib : libs.all)
        if (std::u16string_view(lib.name) == name) return;
    // The count starts at 0, so a library that isn't resident is hidden from GetModuleHandleW
    // until LoadLibraryW has counted it.
    libs.all.push_back(Library{name, std::vector<Export>(exports), resident});
}

}  // namespace ce::modules

HMODULE LoadLibraryW(LPCWSTR name) {
    Libraries& libs = libraries();
    std::lock_guard lock(libs.mutex);
    Library* lib = name ? byName(libs, name) : nullptr;
    if (!lib) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++lib->references;
    return handleOf(*lib);
}

BOOL FreeLibrary(HMODULE module) {
    Libraries& libs = libraries();
    std::lock_guard lock(libs.mutex);
    Library* lib = byHandle(libs, module);
    // A resident library can be freed at count 0 and still succeeds. For another one, two loads
    // allow two frees and the third fails.
    if (!lib || (lib->references == 0 && !lib->resident)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lib->references > 0) --lib->references;
    return TRUE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) {
    Libraries& libs = libraries();
    std::lock_guard lock(libs.mutex);
    Library* lib = byHandle(libs, module);
    // The program's own handle is valid but has no export table, so it passes here and ends in
    // ERROR_PROC_NOT_FOUND.
    if (!lib && module != ce::modules::programInstance()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Exports are looked up by name only; the built-in libraries publish no ordinals.
    if (lib && name && !IS_INTRESOURCE(name)) {
        for (const Export& e : lib->exports)
            if (ce::wideView(name) == e.name) return e.address;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name) return ce::modules::programInstance();
    Libraries& libs = libraries();
    std::lock_guard lock(libs.mutex);
    // Finding a library here leaves its count alone, so the caller owes no FreeLibrary.
    Library* lib = byName(libs, name);
    if (!lib || (!lib->resident && lib->references == 0)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return handleOf(*lib);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size) {
    std::u16string name;
    if (!module || module == ce::modules::programInstance()) {
        // The program's own executable, as a device path when it is installed in the device.
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const ce::DeviceRoot* root = ce::currentRoot();
        std::optional<std::u16string> device = root && !ec ? ce::devicePathFor(*root, exe) : std::nullopt;
        // Without a device path only the file name is kept: a host program "/opt/demo" reports
        // "\Windows\demo".
        name = device ? *device : u"\\Windows\\" + ce::toUtf16(exe.filename().string());
    } else {
        Libraries& libs = libraries();
        std::lock_guard lock(libs.mutex);
        Library* lib = byHandle(libs, module);
        if (!lib) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = u"\\Windows\\" + std::u16string(lib->name) + u".dll";
    }
    // Size 0 must be refused before `size - 1` below, which would wrap to the largest DWORD.
    if (!path || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One place is kept for the terminator. "\Windows\commctrl.dll" has 21 characters: a buffer of
    // 22 takes it whole and returns 21, while a buffer of 10 gets the 9 characters "\Windows\", a
    // terminator and the result 10.
    DWORD n = std::min<DWORD>(static_cast<DWORD>(name.size()), size - 1);
    std::copy_n(name.begin(), n, path);
    path[n] = 0;
    if (n < name.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return n;
}
