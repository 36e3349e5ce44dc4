// Files and folders by name: delete, move, copy, create and remove folders, attributes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/utf.h"
#include "system/device_paths.h"
#include "files/files.h"
#include "files/storage.h"
#include "winbase.h"

using namespace ce::files;
namespace fs = std::filesystem;

namespace {

// Carries out Win32 calls that name files by path instead of by handle. Each maps its paths with
// mapPath, tests the cases where POSIX would be more permissive than the device, such as replacing
// a target or deleting an open file, and then makes the host call. Errors leave through fail,
// whose false becomes the BOOL FALSE of the caller. Locks from lockForShareMode tie deleting and
// copying to the handles opened elsewhere.
bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool isRoot(const fs::path& host) {
    const ce::DeviceRoot* root = ce::currentRoot();
    std::error_code ec;
    // Compares file identity, not text, so another spelling of the root is recognised too. If the
    // comparison fails, the path counts as not the root.
    return root && fs::equivalent(host, root->fsDir(), ec);
}

// The target of a move or a new name: the parent folder looked up, the last name kept as written,
// so a rename that only changes the case of a name does what the user asked.
std::optional<fs::path> mapNewName(LPCWSTR path) {
    auto host = mapPath(path, false);
    if (!host) return std::nullopt;
    std::u16string_view view = ce::wideView(path);
    size_t cut = view.find_last_of(u"\\/");
    std::u16string_view name = cut == std::u16string_view::npos ? view : view.substr(cut + 1);
    // A path ending in a separator has no last name to keep, so the mapped path is used as it is.
    if (name.empty()) return host;
    // If the lookup gave docs/readme.txt and the caller wrote README.TXT, the result is
    // docs/README.TXT.
    return host->parent_path() / ce::toUtf8(name);
}

// True when nobody has the file open; keeps the probe's lock only for the moment of the check.
bool nobodyHasItOpen(const fs::path& host) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;   // unreadable files cannot be probed; let the delete itself decide
    // The exclusive lock conflicts with the lock of any open handle, shared ones included, and
    // also with handles of this same process.
    bool free = lockForShareMode(fd, 0);
    ::close(fd);
    return free;
}

}  // namespace

BOOL DeleteFileW(LPCWSTR path) {
    auto host = mapPath(path, true);
    if (!host) return FALSE;
    struct stat st{};
    // lstat looks at the name itself: a link is judged and removed as a link, and its target
    // stays.
    if (::lstat(host->c_str(), &st) != 0) return fail(errorFromErrno(errno));
    if (S_ISDIR(st.st_mode) || isReadOnly(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    // An open file cannot be deleted on the device.
    if (S_ISREG(st.st_mode) && !nobodyHasItOpen(*host)) return fail(ERROR_SHARING_VIOLATION);
    if (::unlink(host->c_str()) != 0) return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    auto source = mapPath(from, true);
    if (!source) return FALSE;
    if (isRoot(*source)) return fail(ERROR_ACCESS_DENIED);
    auto target = mapNewName(to);
    if (!target) return FALSE;
    std::error_code ec;
    // True when both names lead to the same file, as in a change of case only; the existence check
    // must not stop that. A target that does not exist gives false.
    bool sameFile = fs::equivalent(*source, *target, ec);
    // Needed because rename would silently replace an existing file. symlink_status makes a
    // dangling link count as taken too.
    if (!sameFile && fs::exists(fs::symlink_status(*target, ec))) return fail(ERROR_ALREADY_EXISTS);
    if (!sameFile) {
        // No folder may move into itself.
        fs::path s = fs::weakly_canonical(*source, ec), t = fs::weakly_canonical(*target, ec);
        // Compares whole components: moving /r/a to /r/a/b uses up the source path and is refused,
        // while /r/ab differs at the second name and passes.
        auto [se, te] = std::mismatch(s.begin(), s.end(), t.begin(), t.end());
        if (se == s.end()) return fail(ERROR_ACCESS_DENIED);
    }
    if (::rename(source->c_str(), target->c_str()) != 0) return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    auto source = mapPath(from, true);
    if (!source) return FALSE;
    auto target = mapPath(to, false);
    if (!target) return FALSE;
    std::error_code ec;
    if (fs::is_directory(*source, ec) || fs::is_directory(*target, ec)) return fail(ERROR_ACCESS_DENIED);
    // Has to be caught before the target is truncated, which would empty the source.
    if (fs::equivalent(*source, *target, ec)) return fail(ERROR_SHARING_VIOLATION);
    struct stat targetStat{}, sourceStat{};
    const bool targetThere = ::stat(target->c_str(), &targetStat) == 0;
    // With failIfExists set, this is left to O_EXCL below, so the caller gets ERROR_FILE_EXISTS
    // instead.
    if (targetThere && !failIfExists && isReadOnly(targetStat.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (storageLimit() && ::stat(source->c_str(), &sourceStat) == 0) {
        uint64_t before = targetThere ? static_cast<uint64_t>(targetStat.st_size) : 0;
        uint64_t after = static_cast<uint64_t>(sourceStat.st_size);
        // The old contents of the target make room: copying 100 bytes over 60 asks for 40 more.
        if (after > before && !roomToGrow(after - before)) return FALSE;
    }

    // Used as a local owner without a handle: each return closes the descriptor and so releases
    // its lock.
    OpenFile in(openDeviceFile(*ce::currentRoot(), *source, O_RDONLY, 0), true, false);
    if (in.fd() < 0) return fail(errorFromErrno(errno));
    if (!lockForShareMode(in.fd(), FILE_SHARE_READ)) return fail(ERROR_SHARING_VIOLATION);
    // O_TRUNC is left out on purpose: the target may be emptied only after the exclusive lock
    // below has shown that nobody has it open.
    int flags = O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : 0);
    OpenFile out(openDeviceFile(*ce::currentRoot(), *target, flags, 0600), false, true);
    if (out.fd() < 0) return fail(errno == EEXIST ? ERROR_FILE_EXISTS : errorFromErrno(errno));
    if (!lockForShareMode(out.fd(), 0)) return fail(ERROR_SHARING_VIOLATION);
    if (::ftruncate(out.fd(), 0) != 0) return fail(errorFromErrno(errno));
    char buffer[65536];
    for (;;) {
        ssize_t r = ::read(in.fd(), buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return fail(ERROR_READ_FAULT);
        if (r == 0) break;
        // write may take only part of the buffer, so the rest is offered again. If it fails
        // midway, the target keeps what was copied so far.
        for (ssize_t done = 0; done < r;) {
            ssize_t w = ::write(out.fd(), buffer + done, static_cast<size_t>(r - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return fail(w < 0 ? errorFromErrno(errno) : ERROR_DISK_FULL);
            done += w;
        }
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    auto host = mapPath(path, false);
    if (!host) return FALSE;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also occupies the name.
    if (fs::exists(fs::symlink_status(*host, ec)) || isRoot(*host)) return fail(ERROR_ALREADY_EXISTS);
    if (::mkdir(host->c_str(), 0700) != 0) return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    auto host = mapPath(path, true);
    if (!host) return FALSE;
    if (isRoot(*host)) return fail(ERROR_ACCESS_DENIED);
    struct stat st{};
    if (::lstat(host->c_str(), &st) != 0) return fail(errorFromErrno(errno));
    // Through lstat a link to a folder is not a folder, so it is refused here.
    if (!S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
    // rmdir removes only empty folders; a full one comes back as ERROR_DIR_NOT_EMPTY.
    if (::rmdir(host->c_str()) != 0) return fail(errorFromErrno(errno));
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    auto host = mapPath(path, true);
    if (!host) return INVALID_FILE_ATTRIBUTES;
    struct stat st{};
    if (::stat(host->c_str(), &st) != 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Folders never report read-only. For files the rule is the same as in the folder listing, so
    // both show equal attributes.
    if (!S_ISDIR(st.st_mode) && (isReadOnly(st.st_mode) || ::access(host->c_str(), W_OK) != 0))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}
