/*
 * Answers how much storage the device has and how much its files use, taking the limit from the
 * running process's profile. The used figure is recounted by walking the host directory tree on
 * each call, with no running total kept, so a limited device pays for a full walk whenever growth
 * is checked. The free-space call makes the same comparison, and turns to the host volume's own
 * figures when no limit is set. The read-only attribute lives apart from this, as the owner write
 * bit of the host file.
 */
#include "files/storage.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "common/utf.h"
#include "files/files.h"
#include "system/process.h"
#include "winbase.h"

namespace ce::files {

std::optional<uint64_t> storageLimit() {
    if (!Process::active()) return std::nullopt;
    uint64_t limit = Process::get().profile().storageBytes;
    // A configured size of 0 means no limit, not a device that is already full.
    return limit > 0 ? std::optional<uint64_t>(limit) : std::nullopt;
}

uint64_t storageInUse(const DeviceRoot& root) {
    namespace fs = std::filesystem;
    uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root.fsDir(), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        struct stat st{};
        // lstat looks at a symbolic link itself, so a link adds nothing and its target is not
        // counted through it.
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<uint64_t>(st.st_size);
    }
    return total;
}

bool roomToGrow(uint64_t growth) {
    if (growth == 0) return true;
    auto limit = storageLimit();
    if (!limit) return true;
    uint64_t used = storageInUse(Process::get().root());
    // Testing used first keeps the unsigned subtraction from wrapping. With a limit of 100 and 90
    // used, growth of 10 passes and 11 fails.
    if (used <= *limit && growth <= *limit - used) return true;
    SetLastError(ERROR_DISK_FULL);
    return false;
}

bool isReadOnly(unsigned mode) { return !S_ISDIR(mode) && !(mode & S_IWUSR); }

}  // namespace ce::files

using namespace ce::files;

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    auto host = mapPath(path, true);
    if (!host) return FALSE;
    struct stat st{};
    if (::stat(host->c_str(), &st) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) return TRUE;   // a folder's read-only mark changes nothing on the device
    mode_t mode = st.st_mode & 07777;
    // Setting the attribute clears all three write bits, but clearing it gives back only the
    // owner's: 0666 becomes 0444, then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (::chmod(host->c_str(), mode) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFree) {
    const ce::DeviceRoot* root = rootOrFail();
    if (!root) return FALSE;
    // The directory is only checked for being mappable; the figures cover the whole store
    // whichever folder is named.
    if (directory && !mapPath(directory, true)) return FALSE;
    uint64_t total = 0, available = 0;
    if (auto limit = storageLimit()) {
        uint64_t used = storageInUse(*root);
        total = *limit;
        // Files may already exceed the limit, and then 0 is reported instead of a wrapped
        // difference.
        available = used < total ? total - used : 0;
    } else {
        struct statvfs vfs{};
        if (::statvfs(root->fsDir().c_str(), &vfs) != 0) {
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
        total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
        available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }
    if (freeToCaller) freeToCaller->QuadPart = available;
    if (totalBytes) totalBytes->QuadPart = total;
    if (totalFree) totalFree->QuadPart = available;
    return TRUE;
}
