/*
 * Starts programs through posix_spawn and follows each one until it ends. start and startHelper
 * build null-terminated pointer arrays, take the child's signal and descriptor settings from
 * SpawnSetup, and pass the new pid to adopt. That creates the Child and a detached thread which
 * blocks in waitpid and then calls reaped, where the exit code is stored and waiters are woken.
 * Callers and the thread share the Child's state under its mutex.
 */
#include "spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace ce::spawn {
namespace {

// A code of 259 given to terminate or finished looks the same as a running child in exitCode;
// exited tells them apart.
constexpr uint32_t kStillActive = 259;

// Owns the posix_spawn attribute and file-action objects for one start.
class SpawnSetup {
public:
    SpawnSetup() {
        // The two results are kept separately, so the destructor destroys just the objects that
        // were really initialised.
        okAttr_ = ::posix_spawnattr_init(&attr_) == 0;
        okActions_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        if (!ok()) return;
        // A child must not inherit what its starter blocked or ignored (the service blocks SIGTERM
        // to read it from a signalfd), nor any descriptor beyond the standard three.
        sigset_t none, all;
        // These become the child's signal mask and the set of signals put back to their default
        // action. posix_spawn ignores both sets unless the matching flags are set as well.
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }
    ~SpawnSetup() {
        if (okAttr_) ::posix_spawnattr_destroy(&attr_);
        if (okActions_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    // A copy would destroy the same attribute and action objects a second time.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return okAttr_ && okActions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
    bool okAttr_ = false;
    bool okActions_ = false;
};

// The array points into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn call returns. The null pointer at the end is how the callee finds the end of the
// list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The thread holds its own reference to the Child, which therefore lives until reaped has returned
// even when the callers have dropped theirs.
void watch(const std::shared_ptr<Child>& child) {
    std::thread([child] {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(child->pid(), &status, 0);
        } while (r < 0 && errno == EINTR);
        // A failed waitpid is reported as status 0. Without this call, waiters without a time
        // limit would block forever.
        child->reaped(r < 0 ? 0 : status);
    }).detach();
}

}  // namespace

std::shared_ptr<Child> Child::finished(pid_t pid, uint32_t exitCode) {
    // No watcher is started, and the fields can be set without the lock because no other thread
    // knows the object yet.
    auto c = std::make_shared<Child>(pid);
    c->exited_ = true;
    c->exitCode_ = exitCode;
    return c;
}

bool Child::exited() const {
    std::lock_guard lock(mutex_);
    return exited_;
}

uint32_t Child::exitCode() const {
    std::lock_guard lock(mutex_);
    return exited_ ? exitCode_ : kStillActive;
}

// The predicate is tested before sleeping and after each wake-up, so a child that ended earlier
// returns at once and a spurious wake-up does no harm. With ms = 0 this is a plain poll.
bool Child::wait(int64_t ms) const {
    std::unique_lock lock(mutex_);
    if (ms < 0) {
        changed_.wait(lock, [this] { return exited_; });
        return true;
    }
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return exited_; });
}

bool Child::terminate(uint32_t exitCode) {
    std::lock_guard lock(mutex_);
    if (exited_) return false;
    // Stored before the signal goes out, so reaped finds the chosen code. The kill itself is
    // asynchronous: exited stays false until the watcher has reaped the child, so use wait to see
    // the end.
    terminated_ = true;
    terminateCode_ = exitCode;
    // The watcher has not reaped the pid yet, so it cannot have been reused.
    return ::kill(pid_, SIGKILL) == 0;
}

void Child::reaped(int status) {
    {
        std::lock_guard lock(mutex_);
        // A requested code wins over the real status, which would otherwise read 137 after SIGKILL
        // (128 + 9). A plain exit(3) gives 3.
        if (terminated_)
            exitCode_ = terminateCode_;
        else if (WIFEXITED(status))
            exitCode_ = static_cast<uint32_t>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            exitCode_ = 128u + static_cast<uint32_t>(WTERMSIG(status));   // as a shell reports it
        else
            exitCode_ = 0;
        exited_ = true;
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    changed_.notify_all();
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

std::shared_ptr<Child> start(const std::filesystem::path& exe, const std::string& commandLine,
                             const std::filesystem::path& root, Failure& failure, std::string& error,
                             const std::vector<std::string>* environment) {
    failure = Failure::None;
    struct stat st;
    // Testing the file first gives the caller a precise reason. The result of posix_spawn is still
    // mapped below, since the file can change in between or have a format the system cannot run.
    if (::stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        failure = Failure::NotFound;
        error = "no program at " + exe.string();
        return nullptr;
    }
    if (::access(exe.c_str(), X_OK) != 0) {
        failure = Failure::NotExecutable;
        error = exe.string() + " is not executable";
        return nullptr;
    }
    std::error_code ec;
    std::filesystem::path absRoot = std::filesystem::absolute(root, ec);
    if (ec) absRoot = root;

    std::vector<std::string> argv{exe.string(), commandLine};
    std::vector<std::string> env;
    // An inherited CEDEVICE_ROOT is left out so that the entry added below is the only one; with
    // duplicates, which one a program sees depends on how it looks.
    for (const auto& e : environment ? *environment : currentEnvironment()) {
        if (e.rfind("CEDEVICE_ROOT=", 0) != 0) env.push_back(e);
    }
    env.push_back("CEDEVICE_ROOT=" + absRoot.lexically_normal().string());
    // Taken after the last push_back: growing the vector moves its strings, and pointers into
    // short ones would dangle.
    auto argvp = pointers(argv);
    auto envp = pointers(env);

    SpawnSetup setup;
    if (!setup.ok()) {
        failure = Failure::NoResources;
        error = "cannot prepare the start";
        return nullptr;
    }
    pid_t pid = 0;
    int r = ::posix_spawn(&pid, exe.c_str(), setup.actions(), setup.attr(), argvp.data(), envp.data());
    if (r != 0) {
        // posix_spawn returns the error number itself, so r is examined here and not errno.
        failure = r == ENOEXEC ? Failure::BadFormat
                  : (r == EACCES || r == EPERM) ? Failure::NotExecutable
                  : r == ENOENT ? Failure::NotFound
                                : Failure::NoResources;
        error = "cannot start " + exe.string() + ": " + std::strerror(r);
        return nullptr;
    }
    return adopt(pid);
}

// The pid must be a child of this process, because waitpid cannot wait for others, and nothing
// else may reap it.
std::shared_ptr<Child> adopt(pid_t pid) {
    auto child = std::make_shared<Child>(pid);
    watch(child);
    return child;
}

std::shared_ptr<Child> startHelper(const std::string& program, const std::vector<std::string>& args,
                                   std::string& error) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    auto argvp = pointers(argv);
    SpawnSetup setup;
    if (!setup.ok()) {
        error = "cannot prepare the start";
        return nullptr;
    }
    pid_t pid = 0;
    // Searches PATH when the name has no slash. The environment is passed on as it is, without the
    // CEDEVICE_ROOT handling of start.
    int r = ::posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(), argvp.data(), environ);
    if (r != 0) {
        error = "cannot start " + program + ": " + std::strerror(r);
        return nullptr;
    }
    return adopt(pid);
}

bool inPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path || program.empty()) return false;
    std::string all = path;
    size_t from = 0;
    // The bound is inclusive so that a trailing colon yields its empty entry: "/bin:" tries /bin
    // and then the current folder.
    while (from <= all.size()) {
        size_t to = all.find(':', from);
        if (to == std::string::npos) to = all.size();
        // An empty entry is the current folder. Built by appending: GCC 12 warns falsely (-Wrestrict) on
        // assigning a literal to a substring's result.
        std::string candidate = to > from ? all.substr(from, to - from) : std::string(".");
        candidate += '/';
        candidate += program;
        struct stat st;
        // Folders usually carry the execute bit too, so access alone would accept them.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

bool alive(pid_t pid) {
    // Zero and negative values address process groups in kill, not a single process.
    if (pid <= 0) return false;
    // EPERM means the process exists but belongs to someone else.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // A zombie still answers kill(); its state in /proc says it is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The name in parentheses may itself hold spaces and brackets, so the last ')' counts: in "12
    // (a) b) S 1" the state is the S two characters after it.
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace ce::spawn
