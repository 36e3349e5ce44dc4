// Open files: CreateFileW and the functions that work on its handle.
#include "files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "common/utf.h"
#include "system/clock.h"
#include "system/device_paths.h"
#include "system/process.h"
#include "files/storage.h"
#include "winbase.h"

namespace ce::files {

// Puts Win32 file handles on top of POSIX descriptors. CreateFileW maps the device path to a host
// path, opens it, takes a flock for the share mode, truncates if asked and then registers an
// OpenFile as a handle. The other handle functions turn the handle back into that object through
// fileFor and work on its descriptor. Reads, writes and SetEndOfFile start from the position
// stored in the object, not from the kernel's file offset. Failures reach the caller as a last
// error, mostly translated from errno, which therefore has to be read before another call can
// change it.
OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Clears fd_ before closing, so the destructor or a second close finds -1 and cannot close a
// descriptor number that has been reused since. Closing an already closed file counts as success.
bool OpenFile::close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
}

bool lockForShareMode(int fd, DWORD shareMode) {
    // LOCK_NB makes a conflict fail at once instead of waiting for the other holder. Two opens
    // with a nonzero share mode coexist, while share mode 0 on either side makes the second one
    // fail.
    int op = (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Errors without a case of their own, such as EMLINK, ELOOP and EXDEV, end as access denied. On
// Linux EAGAIN equals EWOULDBLOCK, so openHost giving up is reported as a sharing violation.
// Callers that need ERROR_FILE_EXISTS for EEXIST test for it before coming here.
DWORD errorFromErrno(int err) {
    switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;
    }
}

DWORD objectIdOf(const struct stat& st) {
    const uint64_t ino = static_cast<uint64_t>(st.st_ino), dev = static_cast<uint64_t>(st.st_dev);
    // Folds inode and device number into 32 bits. With dev 0, inode 0x100000002 gives 2 ^ 1 = 3,
    // so the high half of the inode still counts.
    return static_cast<DWORD>(ino ^ (ino >> 32) ^ (dev * 0x9E3779B1u) ^ (dev >> 32));
}

const DeviceRoot* rootOrFail() {
    const DeviceRoot* root = currentRoot();
    if (!root) SetLastError(ERROR_PATH_NOT_FOUND);
    return root;
}

// Callers can return their failure value straight away on nullopt, because each failing path here
// has set the last error. Success also means that currentRoot() was not null, which the callers
// rely on when they dereference it.
std::optional<std::filesystem::path> mapPath(LPCWSTR path, bool mustExist) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const DeviceRoot* root = rootOrFail();
    if (!root) return std::nullopt;
    DWORD error = 0;
    auto host = hostPathFor(*root, wideView(path), mustExist, error);
    if (!host) SetLastError(error);
    return host;
}

FILETIME fileTimeFromHost(int64_t unixSeconds, int64_t nanoseconds) {
    // Outside a device process there is no clock to ask, so default offsets are used.
    const ClockOffsets c = Process::active() ? Process::get().clock() : ClockOffsets{};
    int64_t ms = clock::deviceLocalMsAt(c, unixSeconds * 1000 + nanoseconds / 1'000'000);
    // A tick is 100 ns. The whole milliseconds went through the clock conversion, and the rest is
    // added here: 1,234,567 ns gives 1 ms above and 234,567 / 100 = 2345 ticks. A time before the
    // FILETIME epoch becomes 0 plus that rest, since a negative value would wrap to a huge one.
    uint64_t ticks = ms < 0 ? 0 : static_cast<uint64_t>(ms) * 10'000 + static_cast<uint64_t>(nanoseconds % 1'000'000) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

namespace {

// The shared_ptr keeps the object alive for the length of the call, even if another thread closes
// the handle meanwhile.
std::shared_ptr<OpenFile> fileFor(HANDLE handle) {
    auto file = handles::getAs<OpenFile>(handle);
    if (!file || file->fd() < 0) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Opens the host file the way `disposition` asks; `existed` tells whether it was there before.
int openHost(const ce::DeviceRoot& root, const std::filesystem::path& host, int accessFlags, DWORD disposition,
             bool& existed) {
    int base = accessFlags;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Tries a plain open first and creates only after ENOENT, because a single open with
        // O_CREAT would not tell whether the file was there. CREATE_NEW skips this step: for it an
        // existing file is an error.
        if (disposition != CREATE_NEW) {
            int fd = openDeviceFile(root, host, base, 0);
            if (fd >= 0 || errno != ENOENT) {
                existed = fd >= 0;
                return fd;
            }
            // errno is still ENOENT here, and the caller turns it into file not found.
            if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return -1;
        }
        // O_EXCL makes success proof that this call created the file, so existed = false is exact
        // even when others create the same name.
        int fd = openDeviceFile(root, host, base | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST || disposition == CREATE_NEW) {
            existed = false;
            return fd;
        }
        // Somebody created it between the two opens: go round again and open theirs.
    }
    // Reached when in all eight rounds the file was missing for the first open and present for the
    // second.
    errno = EAGAIN;
    return -1;
}

}  // namespace
}  // namespace ce::files

using namespace ce::files;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                   HANDLE) {
    // The range test relies on the disposition constants being consecutive, from CREATE_NEW to
    // TRUNCATE_EXISTING. Truncating needs write access, so that combination is refused before the
    // path is looked at.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto host = mapPath(path, disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING);
    if (!host) return INVALID_HANDLE_VALUE;

    struct stat st{};
    const bool there = ::stat(host->c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        // These checks by name choose the error code. openDeviceFile checks the type again on the
        // opened descriptor, since the name may change in between.
        SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    bool canRead = access & GENERIC_READ;
    bool canWrite = access & GENERIC_WRITE;
    // A read-only file opens for reading only, and cannot be replaced.
    if (there && disposition != CREATE_NEW && isReadOnly(st.st_mode) &&
        (canWrite || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Access with neither read nor write still opens O_RDONLY, because a descriptor is needed for
    // queries. canRead stays false, so ReadFile refuses such a handle.
    int flags = canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    bool existed = false;
    int fd = openHost(*ce::currentRoot(), *host, flags, disposition, existed);
    if (fd < 0) {
        // Saved at once, before another call can overwrite errno.
        int err = errno;
        SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : errorFromErrno(err));   // EMLINK, ELOOP: access denied
        return INVALID_HANDLE_VALUE;
    }
    // From here the object owns the descriptor: each early return below destroys it, which closes
    // the file and drops the lock.
    auto file = std::make_unique<OpenFile>(fd, canRead, canWrite);
    if (!lockForShareMode(fd, shareMode)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;   // a file this call created stays, as it does on the device
    }
    // Truncate only once the file is ours: a refused open must not destroy somebody else's data.
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && existed && ::ftruncate(fd, 0) != 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = ce::handles::add(std::move(file));
    // Set after everything else and also on success: with CREATE_ALWAYS and OPEN_ALWAYS the caller
    // learns from ERROR_ALREADY_EXISTS, next to a valid handle, that the file was there before.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
    return handle;
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (!information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st{};
    if (::fstat(file->fd(), &st) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    *information = BY_HANDLE_FILE_INFORMATION{};
    information->dwFileAttributes = isReadOnly(st.st_mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
    // st_ctim is the time of the last inode change, not of creation, so this value moves when the
    // mode or the contents change.
    information->ftCreationTime = fileTimeFromHost(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    information->ftLastAccessTime = fileTimeFromHost(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    information->ftLastWriteTime = fileTimeFromHost(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    information->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    const uint64_t size = static_cast<uint64_t>(st.st_size), index = static_cast<uint64_t>(st.st_ino);
    // 64-bit values go out as two halves: a size of 5 GiB, 0x140000000, gives high 1 and low
    // 0x40000000.
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size);
    information->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    information->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    information->nFileIndexLow = static_cast<DWORD>(index);
    information->dwOID = objectIdOf(st);
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LPLONG distanceHigh, DWORD method) {
    auto file = fileFor(handle);
    if (!file) return INVALID_SET_FILE_POINTER;
    // With a high part, both words form one signed 64-bit distance. The low word is cast to
    // unsigned first so that its sign does not spill into the high half: high -1 with low -10
    // gives -10, but high 0 with low -10 gives 4294967286. Without a high part the 32-bit distance
    // is signed by itself.
    int64_t move = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                       static_cast<uint32_t>(distance))
                                : static_cast<int64_t>(distance);
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = file->position();
    } else if (method == FILE_END) {
        struct stat st{};
        base = ::fstat(file->fd(), &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Stored positions are never negative, so this can only be the failed fstat above, and errno
    // is still its own.
    if (base < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // Tested before the sum is formed, as signed overflow is undefined. Too far forward gets the
    // same error as a position before the start.
    if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Past the end is allowed: a write there fills the gap with zeros.
    const int64_t pos = base + move;
    file->setPosition(pos);
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    // A position whose low part looks like the failure value is told apart by a cleared last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD done, void*) {
    // Cleared before the checks, so the count is defined on each failure path too.
    if (done) *done = 0;
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (!file->canRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && toRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    auto* out = static_cast<char*>(buffer);
    const int64_t at = file->position();
    // pread may return less than asked, so it is repeated until the request is met or the file
    // ends. From position 90 of a 100-byte file, a request for 50 gets 10 bytes, then 0, and
    // returns TRUE with 10.
    while (total < toRead) {
        ssize_t r = ::pread(file->fd(), out + total, toRead - total, static_cast<off_t>(at + total));
        if (r < 0) {
            if (errno == EINTR) continue;
            if (done) *done = total;
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
        if (r == 0) break;   // end of file: success with fewer bytes
        total += static_cast<DWORD>(r);
        // Moved after each piece, so after an error the pointer stands behind the bytes already
        // counted in done.
        file->setPosition(at + total);
    }
    if (done) *done = total;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD done, void*) {
    if (done) *done = 0;
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (!file->canWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && toWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t at = file->position();
    // Added as unsigned: a non-negative 64-bit position plus a 32-bit count cannot wrap there,
    // while the signed sum could.
    if (static_cast<uint64_t>(at) + toWrite > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    // On a device with a storage size, a write that would grow the files past it writes nothing.
    if (storageLimit()) {
        struct stat st{};
        if (::fstat(file->fd(), &st) != 0) {
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
        // Only growth is charged. Writing 30 bytes at 90 into a 100-byte file asks for 20; at 150
        // it asks for 80, the gap included.
        uint64_t end = static_cast<uint64_t>(at) + toWrite, size = static_cast<uint64_t>(st.st_size);
        if (end > size && !roomToGrow(end - size)) return FALSE;
    }
    DWORD total = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (total < toWrite) {
        ssize_t w = ::pwrite(file->fd(), in + total, toWrite - total, static_cast<off_t>(at + total));
        if (w < 0) {
            if (errno == EINTR) continue;
            if (done) *done = total;
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
        // No progress and no error: without this exit the loop would never end.
        if (w == 0) {
            if (done) *done = total;
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        total += static_cast<DWORD>(w);
        file->setPosition(at + total);
    }
    if (done) *done = total;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (!file->canWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const auto pos = static_cast<off_t>(file->position());
    struct stat st{};
    // Only an extension needs room; cutting skips the check. If fstat fails the check is skipped
    // too, and ftruncate decides the outcome.
    if (storageLimit() && ::fstat(file->fd(), &st) == 0 && pos > st.st_size &&
        !roomToGrow(static_cast<uint64_t>(pos - st.st_size)))
        return FALSE;
    // The file pointer stays where it is, which is now the end of the file.
    if (::ftruncate(file->fd(), pos) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    auto file = fileFor(handle);
    if (!file) return FALSE;
    if (::fsync(file->fd()) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    auto file = fileFor(handle);
    struct stat st{};
    if (!file || ::fstat(file->fd(), &st) != 0) {
        // For a bad handle fileFor has already set the error, and errno would say nothing about
        // it.
        if (file) SetLastError(errorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    // A file whose low size word is 0xFFFFFFFF returns the same value as a failure. The cleared
    // last error tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}
