#include "system/process.h"
#include "winbase.h"

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
        SetLastError(info ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The profile's major version decides which behaviours programs pick (1 selects the old ones).
    info->dwMajorVersion = ce::Process::active() ? static_cast<DWORD>(ce::Process::get().profile().osMajor) : 3;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 0;
    info->dwPlatformId = VER_PLATFORM_WIN32_CE;
    info->szCSDVersion[0] = 0;
    return TRUE;
}
