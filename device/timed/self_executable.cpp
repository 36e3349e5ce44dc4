#include "self_executable.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "system/device_root.h"

namespace ce::timed {
namespace fs = std::filesystem;

SelfExecutable::SelfExecutable() {
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    // Already replaced before we looked: the kernel adds " (deleted)" to the name.
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        exe.resize(exe.size() - kDeleted.size());
    path_ = exe;
    struct stat st {};
    // The image this process runs, whatever is at its path by now.
    if (!ec && ::stat("/proc/self/exe", &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        known_ = true;
    }
}

SelfExecutable::State SelfExecutable::check() const {
    if (!known_) return State::Same;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? State::Removed : State::Same;
    return st.st_dev == dev_ && st.st_ino == ino_ ? State::Same : State::Replaced;
}

void SelfExecutable::runReplacement() const {
    const auto cmdline = readWholeFile("/proc/self/cmdline");
    if (!cmdline || cmdline->empty()) return;
    std::vector<std::string> args;
    for (size_t from = 0; from < cmdline->size();) {
        size_t end = cmdline->find('\0', from);
        if (end == std::string::npos) end = cmdline->size();
        args.push_back(cmdline->substr(from, end - from));
        from = end + 1;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The new image starts as a fresh process would: no signal blocked (our descriptors close on exec).
    sigset_t none, old;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, &old);
    ::execv(path_.c_str(), argv.data());
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace ce::timed
