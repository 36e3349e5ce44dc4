// Opening a file of the device's file system so that the file opened is the one checked: resolved under a
// descriptor of fs/ with no symbolic link followed, so a link swapped in after the path was looked up
// cannot lead the open elsewhere.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "files/files.h"
#include "common/unique_fd.h"

namespace ce::files {
namespace {

namespace fs = std::filesystem;

int openWithKernel(int dirFd, const fs::path& relative, int flags, mode_t mode) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        long fd = ::syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN) return static_cast<int>(fd);   // EAGAIN: a rename raced the lookup
    }
#else
    (void)dirFd, (void)relative, (void)flags, (void)mode;
    errno = ENOSYS;
    return -1;
#endif
}

// One component at a time, none of them a link.
int openByWalk(int dirFd, const fs::path& relative, int flags, mode_t mode) {
    UniqueFd current(::dup(dirFd));
    if (current.get() < 0) return -1;
    auto part = relative.begin();
    while (part != relative.end()) {
        const fs::path& name = *part;
        if (name.empty() || name == "." || name == ".." || name.is_absolute()) {
            errno = EXDEV;
            return -1;
        }
        if (++part == relative.end()) return ::openat(current.get(), name.c_str(), flags | O_NOFOLLOW, mode);
        UniqueFd next(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return -1;
        current.reset(next.release());
    }
    errno = ENOENT;
    return -1;
}

}  // namespace

int openBeneath(int dirFd, const fs::path& relative, int flags, mode_t mode, Resolve how) {
    if (relative.empty() || relative.is_absolute()) {
        errno = EXDEV;
        return -1;
    }
    // Device paths have no "..": one here is somebody's trick, even where it would stay inside.
    for (const fs::path& name : relative) {
        if (name == "..") {
            errno = EXDEV;
            return -1;
        }
    }
    if (how == Resolve::Kernel) {
        int fd = openWithKernel(dirFd, relative, flags, mode);
        if (fd >= 0 || errno != ENOSYS) return fd;
    }
    return openByWalk(dirFd, relative, flags, mode);
}

int openDeviceFile(const DeviceRoot& root, const fs::path& host, int flags, mode_t mode) {
    // The path as it is now, every link the lookup accepted resolved; the open below follows none.
    std::error_code ec;
    fs::path base = fs::canonical(root.fsDir(), ec);
    if (ec) return -1;
    struct stat st{};
    fs::path real = ::lstat(host.c_str(), &st) == 0 ? fs::canonical(host, ec)
                                                    : fs::canonical(host.parent_path(), ec) / host.filename();
    if (ec) {
        errno = ENOENT;
        return -1;
    }
    fs::path relative = real.lexically_relative(base);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        errno = relative == "." ? EISDIR : EXDEV;
        return -1;
    }
    UniqueFd dir(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return -1;
    // Non-blocking until it is known to be a plain file: a FIFO must not hang the open.
    UniqueFd fd(openBeneath(dir.get(), relative, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode, Resolve::Kernel));
    if (fd.get() < 0) return -1;
    if (::fstat(fd.get(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    // A second name of the file may lie outside the device: such a file is not written through this one.
    if ((flags & O_ACCMODE) != O_RDONLY && st.st_nlink > 1) {
        errno = EMLINK;
        return -1;
    }
    if (!(flags & O_NONBLOCK) && ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return -1;
    return fd.release();
}

}  // namespace ce::files
