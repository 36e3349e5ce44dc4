/*
 * Takes a flock lock in the constructor and keeps its descriptor until destruction; a failed open
 * or lock leaves ok() false.
 */
#include "system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace ce {

FileLock::FileLock(const std::filesystem::path& path, Mode mode, bool wait) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int op = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int r;
    // A signal can interrupt the wait, which is then taken up again.
    do {
        r = ::flock(fd_, op);
    } while (r != 0 && errno == EINTR);
    held_ = r == 0;
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace ce
