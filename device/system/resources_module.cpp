// GetModuleFileNameW: where the running program lives, as a device path when it runs from the device.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "common/utf.h"
#include "system/process.h"
#include "system/resources.h"
#include "winbase.h"

namespace ce::res {

// The program's path: "\Program Files\Zorpa\zorpa.exe" for a program inside the device's file
// system, else the host path of the executable.
std::u16string programPath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::u16string out;
    if (Process::active()) {
        std::filesystem::path fs = std::filesystem::weakly_canonical(Process::get().root().fsDir(), ec);
        std::filesystem::path rel = ec ? std::filesystem::path() : exe.lexically_relative(fs);
        if (!rel.empty() && *rel.begin() != "..") {
            for (const auto& part : rel) {
                out += u'\\';
                out += toUtf16(part.string());
            }
            return out;
        }
    }
    return toUtf16(exe.string());
}

}  // namespace ce::res

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size) {
    if (!ce::res::isProgramModule(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!path || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::u16string p = ce::res::programPath();
    if (p.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        path[0] = 0;
        return 0;
    }
    if (p.size() >= size) {
        // Too small: as much as fits, terminated, and the buffer's size as the result.
        p.copy(path, size - 1);
        path[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    p.copy(path, p.size());
    path[p.size()] = 0;
    return static_cast<DWORD>(p.size());
}
