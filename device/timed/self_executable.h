// The executable a resident process runs from, watched for an upgrade or a removal of its package.
#pragma once
#include <sys/types.h>

#include <filesystem>

namespace ce::timed {

class SelfExecutable {
public:
    // Records what this process runs from now.
    SelfExecutable();

    enum class State { Same, Replaced, Removed };
    // Whether the file at the path this process was started from is still the one it runs.
    State check() const;
    const std::filesystem::path& path() const { return path_; }
    // Runs the file now at path() in this process's place, with the same arguments; returns on failure.
    void runReplacement() const;

private:
    std::filesystem::path path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool known_ = false;
};

}  // namespace ce::timed
