// The device root: a host directory holding one device's file system, registry, profile, clock and run state.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ce {

struct Profile {
    int screenWidth = 240;
    int screenHeight = 320;
    int osMajor = 3;
    uint64_t storageBytes = 0;   // size of the device's object store; 0: no limit
};

struct ClockOffsets {
    int64_t wallMs = 0;   // device local time = the host's time in the device's zone + wallMs
    int64_t tickMs = 0;   // device tick count = host monotonic ms + tickMs
    std::string zone;     // the device's time zone, an IANA name; empty: the host's zone
};

class DeviceRoot {
public:
    explicit DeviceRoot(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // CEDEVICE_ROOT, else $XDG_DATA_HOME/zorpa/device (~/.local/share/zorpa/device).
    static std::filesystem::path defaultPath();

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path fsDir() const { return dir_ / "fs"; }         // the device's "\"
    std::filesystem::path runDir() const { return dir_ / "run"; }       // sockets of running programs
    std::filesystem::path programSocket(long pid) const { return runDir() / ("prog-" + std::to_string(pid) + ".sock"); }
    std::filesystem::path registryFile() const { return dir_ / "registry.txt"; }
    std::filesystem::path profileFile() const { return dir_ / "profile.txt"; }
    std::filesystem::path clockFile() const { return dir_ / "clock.txt"; }
    std::filesystem::path scheduleFile() const { return dir_ / "schedule.txt"; }

    bool exists() const;
    // Creates the run folder if needed, for this user alone (0700); false when it cannot be made so.
    bool makeRunDir() const;
    // Removes the temporary files of replacements whose writer ended before renaming them.
    void removeLeftovers() const;
    // Creates the folders and the standard device folders ("\Windows", "\My Documents", "\Program Files"),
    // and makes those of them that are the user's own writable by the user alone. False, naming the folder
    // and why, when the device cannot be made the user's alone (see safetyProblem).
    bool create(std::string& error) const;

    // Why this device is not its user's alone, empty when it is: the root, fs/ and run/ must be owned by
    // the user and writable by nobody else, and every folder above the root owned by the user or by root
    // and writable by nobody else (a sticky folder such as /tmp excepted). A folder that is missing is
    // no problem here. As OpenSSH's StrictModes: another user must not be able to change what runs.
    std::string safetyProblem() const;
    // The same for the program `exe` (a host path under fs/): the root, every folder from fs/ down to it,
    // and the file itself, none of which another user may change.
    std::string programProblem(const std::filesystem::path& exe) const;

    Profile readProfile() const;                 // defaults when the file is missing or damaged
    bool writeProfile(const Profile& p) const;
    ClockOffsets readClock() const;              // zeros and the host's zone when missing or damaged
    bool writeClock(const ClockOffsets& c) const;

private:
    std::filesystem::path dir_;
};

// Writes `data` to `path` atomically (temporary file in the same folder, flushed, renamed into place).
bool writeFileAtomically(const std::filesystem::path& path, const std::string& data);
// The same without the flushes to disk: readers still see the old or the new content whole, but a host
// crash may lose it. For records of live processes only (under run/), which a crash makes moot anyway.
bool replaceFileContent(const std::filesystem::path& path, const std::string& data, unsigned mode = 0600);
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace ce
