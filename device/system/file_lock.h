// An advisory lock on a lock file (flock), held for the lifetime of the object.
#pragma once
#include <filesystem>

namespace ce {

class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    // Blocks until the lock is held unless `wait` is false; ok() tells whether it is held.
    FileLock(const std::filesystem::path& path, Mode mode, bool wait = true);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool ok() const { return held_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace ce
