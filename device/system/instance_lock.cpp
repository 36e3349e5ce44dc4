/*
 * Decides which copy of a program is first by a non-blocking exclusive flock on a file in the
 * device's run directory. acquire opens the file and tries once; secondCopy and tryAgain read and
 * update the same static state. When no lock file can be opened, the descriptor stays negative and
 * the process counts as first.
 */
#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace ce::instance {
namespace {

struct Lock {
    int fd = -1;       // kept open (and so locked) until the process ends
    bool held = false;
};

Lock& lock() {
    static Lock l;
    return l;
}

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return h;
}

bool take(int fd) {
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace

bool acquire(const DeviceRoot& root, const std::filesystem::path& exe) {
    Lock& l = lock();
    // A repeated call reports the known state and opens no second descriptor.
    if (l.fd >= 0) return l.held;
    if (!root.makeRunDir()) return true;   // nowhere to keep the lock: behave as the only copy
    std::error_code ec;
    // Different spellings of one path must hash to the same lock name.
    std::filesystem::path which = std::filesystem::weakly_canonical(exe, ec);
    if (ec) which = exe;
    char name[40];
    std::snprintf(name, sizeof name, "instance-%016llx.lock", static_cast<unsigned long long>(fnv1a(which.string())));
    l.fd = ::open((root.runDir() / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (l.fd < 0) return true;
    l.held = take(l.fd);
    return l.held;
}

bool secondCopy() {
    const Lock& l = lock();
    return l.fd >= 0 && !l.held;
}

bool tryAgain() {
    Lock& l = lock();
    if (l.fd < 0 || l.held) return true;
    l.held = take(l.fd);
    return l.held;
}

}  // namespace ce::instance
