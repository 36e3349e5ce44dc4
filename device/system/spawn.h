// Starting host executables as device programs, and keeping track of them until they end.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ce::spawn {

// A started child. A watcher thread reaps it as soon as it ends, so no zombie is left even when
// nobody asks for its exit code; the state outlives the child for as long as somebody holds it.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    // A child that has already ended with `exitCode` (a built-in program that did its work at once).
    static std::shared_ptr<Child> finished(pid_t pid, uint32_t exitCode);

    pid_t pid() const { return pid_; }
    bool exited() const;
    // 259 (STILL_ACTIVE) while running.
    uint32_t exitCode() const;
    // Waits up to `ms` (negative: forever); true once the child has ended.
    bool wait(int64_t ms) const;
    // Kills the child; its exit code becomes `exitCode`. False when it had already ended.
    bool terminate(uint32_t exitCode);

    // Called by the watcher with the raw wait status.
    void reaped(int status);

private:
    pid_t pid_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool exited_ = false;
    bool terminated_ = false;
    uint32_t exitCode_ = 259;
    uint32_t terminateCode_ = 0;
};

enum class Failure { None, NotFound, NotExecutable, BadFormat, NoResources };

// Runs `exe` with argv = { exe, commandLine } (the command line is one argument, handed to WinMain
// unchanged) and the environment of this process with CEDEVICE_ROOT set to `root` made absolute.
// The child gets default signal handling, an empty signal mask and no descriptors but 0, 1 and 2.
// `environment` (NAME=value strings), when given, stands in for this process's environment.
std::shared_ptr<Child> start(const std::filesystem::path& exe, const std::string& commandLine,
                             const std::filesystem::path& root, Failure& failure, std::string& error,
                             const std::vector<std::string>* environment = nullptr);

// This process's environment as NAME=value strings.
std::vector<std::string> currentEnvironment();

// Starts watching a child this process forked itself.
std::shared_ptr<Child> adopt(pid_t pid);

// Runs a helper command (argument vector, never a shell) found in PATH; same reaping.
std::shared_ptr<Child> startHelper(const std::string& program, const std::vector<std::string>& args,
                                   std::string& error);

// True when a program named `program` is found in PATH.
bool inPath(const std::string& program);

// True when `pid` names a live process (not a zombie).
bool alive(pid_t pid);

}  // namespace ce::spawn
