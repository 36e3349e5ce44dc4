// Internals shared by the file functions: open files as kernel objects, share-mode locks, error mapping.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <string_view>

#include "common/handles.h"
#include "system/device_root.h"
#include "wintypes.h"

namespace ce::files {

// An open file descriptor and the share lock that rides on its open file description. The handle keeps its
// own file pointer and reads and writes at it (pread/pwrite), so moving it costs no system call and a
// record read is one.
class OpenFile : public KernelObject {
public:
    OpenFile(int fd, bool canRead, bool canWrite) : fd_(fd), canRead_(canRead), canWrite_(canWrite) {}
    ~OpenFile() override;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool close() override;
    int fd() const { return fd_; }
    bool canRead() const { return canRead_; }
    bool canWrite() const { return canWrite_; }
    int64_t position() const { return position_.load(std::memory_order_relaxed); }
    void setPosition(int64_t at) { position_.store(at, std::memory_order_relaxed); }

private:
    int fd_;
    std::atomic<int64_t> position_{0};
    bool canRead_, canWrite_;
};

// Share mode 0 takes the file exclusively, any other share mode takes it shared. The locks belong to the
// open file description (flock), so they conflict between two opens in one process as well as across
// processes, and need no particular access mode. False when the file is held in a conflicting way.
bool lockForShareMode(int fd, DWORD shareMode);

// The Windows error for an errno of a failed file operation.
DWORD errorFromErrno(int err);

// The object identifier of a host file (dwOID): the same for every name of one file, different for another.
DWORD objectIdOf(const struct stat& st);

// The root the API works on, or null (and ERROR_PATH_NOT_FOUND) outside a device process.
const DeviceRoot* rootOrFail();

// Maps a device path for the API; on failure sets the last error and returns nullopt.
std::optional<std::filesystem::path> mapPath(LPCWSTR path, bool mustExist);

// How a path under a directory descriptor is resolved: by openat2 (falling back to the walk where the
// kernel lacks it), or by a walk that opens one component at a time with O_NOFOLLOW.
enum class Resolve { Kernel, Walk };

// Opens `relative` below `dirFd` following no symbolic link and never leaving the directory; -1 and errno
// (ELOOP, ENOTDIR or EXDEV for a link or an escape) on failure.
int openBeneath(int dirFd, const std::filesystem::path& relative, int flags, mode_t mode, Resolve how);

// Opens a plain file of the device's file system (`host` as mapPath gives it) confined to fs/. Files with
// more than one name are refused for writing (EMLINK); directories (EISDIR) and other kinds (EACCES) are
// refused. -1 and errno on failure.
int openDeviceFile(const DeviceRoot& root, const std::filesystem::path& host, int flags, mode_t mode);

// Host file times as FILETIME in the device's local time.
FILETIME fileTimeFromHost(int64_t unixSeconds, int64_t nanoseconds);

}  // namespace ce::files
