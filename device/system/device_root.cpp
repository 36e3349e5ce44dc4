/*
 * Keeps a device's state in a host folder: chooses the default location, creates the folders,
 * judges whether other users could alter them, and stores the profile and clock as "key value"
 * text. Creation runs in a fixed order, with folders first, then narrowed modes, then the
 * ownership check, and the default files last, so these are not written into a folder that failed
 * the check. Profile and clock are replaced through a temporary file and a rename, and the cleanup
 * of leftovers depends on how those temporary files are named.
 */
#include "system/device_root.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/unique_fd.h"
#include "system/time_zone.h"

namespace ce {
namespace fs = std::filesystem;

namespace {

// Unset and empty variables both come back empty, so defaultPath moves on to its next choice in
// either case.
std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Calls `fn(key, value)` for every "key value" line; blank lines, comments and malformed lines are skipped.
template <typename Fn>
void forEachKeyValue(const std::string& text, Fn fn) {
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A last line without a newline has been taken whole by the substr above, so emptying
        // `rest` ends the loop.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        size_t sp = line.find_first_of(" \t");
        // Trimming comes first, so "zone " has lost its separator by now and is dropped as a key
        // without a value.
        if (sp == std::string_view::npos) continue;
        std::string_view key = line.substr(0, sp);
        std::string_view value = line.substr(sp + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        fn(key, value);
    }
}

// The whole text must be a number that fits: "240px" stops at "p" and fails, as does an overflow,
// and `out` then keeps its old value. from_chars does not accept a leading plus sign, hence its
// removal.
template <typename Int>
bool parseInt(std::string_view s, Int& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    Int v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = v;
    return true;
}

// Screens larger than this are certainly a damaged profile, not a device.
constexpr int kMaxScreenSide = 8192;

}  // namespace

fs::path DeviceRoot::defaultPath() {
    if (std::string r = envOr("CEDEVICE_ROOT"); !r.empty()) return fs::path(r);
    // A relative XDG_DATA_HOME is passed over, since it would tie the device to the current
    // folder.
    if (std::string x = envOr("XDG_DATA_HOME"); !x.empty() && x.front() == '/') return fs::path(x) / "zorpa" / "device";
    std::string home = envOr("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) home = "/tmp";
    return fs::path(home) / ".local" / "share" / "zorpa" / "device";
}

bool DeviceRoot::exists() const {
    std::error_code ec;
    return fs::is_directory(fsDir(), ec);
}

namespace {

enum class Place { AboveRoot, Device, BelowFs };

// Why another user could change what is at `path`, empty when nobody but its owner can (or it is missing).
// The device's own folders must be the user's; above the root and below fs/ root's are fine too, and above
// the root a sticky folder (as /tmp) lets nobody else rename or remove what is the user's in it.
std::string openToOthers(const fs::path& path, Place place) {
    struct stat st {};
    // stat follows links, so the owner and mode of the target are what count. A missing path is no
    // problem, but one that cannot be examined is reported as one.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : path.string() + ": " + std::strerror(errno);
    const uid_t me = ::geteuid();
    if (st.st_uid != me && !(st.st_uid == 0 && place != Place::Device))
        return path.string() + " belongs to uid " + std::to_string(st.st_uid) + ", not to you (uid " +
               std::to_string(me) + ")";
    // Mode 1777 therefore passes for /tmp above the root, while the same mode on run/ is refused.
    const bool sticky = place == Place::AboveRoot && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
    // 022 picks the write bits of group and others: 0775 leaves 020 and is reported as writable by
    // its group, 0777 leaves 022 and is reported as writable by every user.
    if ((st.st_mode & 022) && !sticky) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return path.string() + " is writable by " + ((st.st_mode & 002) ? "every user" : "its group") + " (mode " +
               mode + ")";
    }
    return {};
}

// The folders above `dir`, as written and as they really are (a symbolic link on the way counts both ways).
std::vector<fs::path> foldersAbove(const fs::path& dir) {
    std::error_code ec;
    const fs::path written = fs::absolute(dir, ec).lexically_normal();
    const fs::path real = fs::weakly_canonical(written, ec);
    std::vector<fs::path> out;
    // If the real path cannot be resolved, the written one is walked twice, which only repeats
    // checks.
    for (const fs::path& p : {written, ec ? written : real}) {
        fs::path up = p;
        // "/a/b/" ends in an empty name, and its parent would be "/a/b" itself. Without this step
        // the folder would be listed among those above it.
        if (!up.has_filename()) up = up.parent_path();
        // Stops after pushing "/", which has no relative part: "/a/b" yields "/a" and "/".
        while (up.has_relative_path()) {
            up = up.parent_path();
            out.push_back(up);
        }
    }
    return out;
}

// Takes away from a folder of the user's what `mask` names (for others); folders of others stay as they are.
void narrow(const fs::path& dir, mode_t mask) {
    // With mask 077 a mode of 0755 becomes 0700; with 022, 0775 becomes 0755. The result of chmod
    // is not looked at, so create calls safetyProblem afterwards to reread the root, fs/ and run/.
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & mask))
        ::chmod(dir.c_str(), st.st_mode & 07777 & ~mask);
}

}  // namespace

std::string DeviceRoot::safetyProblem() const {
    for (const fs::path& up : foldersAbove(dir_))
        if (std::string why = openToOthers(up, Place::AboveRoot); !why.empty()) return why;
    // The stricter Device rule applies from the root down: even root's ownership is refused here.
    for (const fs::path& d : {dir_, fsDir(), runDir()})
        if (std::string why = openToOthers(d, Place::Device); !why.empty()) return why;
    return {};
}

std::string DeviceRoot::programProblem(const fs::path& exe) const {
    if (std::string why = safetyProblem(); !why.empty()) return why;
    // A purely lexical comparison: a leading ".." means `exe` lies outside fs/, and an empty
    // result means the two paths cannot be related, as when only one is absolute.
    const fs::path inside = exe.lexically_normal().lexically_relative(fsDir().lexically_normal());
    if (inside.empty() || *inside.begin() == "..") return exe.string() + " is not in the device's file system";
    fs::path at = fsDir();
    // For fs/Program Files/app/a.exe this checks "Program Files", "app" and "a.exe" in turn; fs/
    // itself was covered by safetyProblem. A missing component raises no problem, so an empty
    // answer does not prove that the program exists.
    for (const fs::path& name : inside) {
        at /= name;
        if (std::string why = openToOthers(at, Place::BelowFs); !why.empty()) return why;
    }
    return {};
}

bool DeviceRoot::create(std::string& error) const {
    std::error_code ec;
    const fs::path standard[] = {fsDir() / "Windows", fsDir() / "My Documents", fsDir() / "Program Files",
                                 fsDir() / "Temp"};
    // The root comes first: if it were made merely as the parent of fs/, it would already exist on
    // its own turn and miss the owner-only mode.
    for (const fs::path& d : {dir_, fsDir(), runDir(), standard[0], standard[1], standard[2], standard[3]}) {
        // create_directories returns true only when it made the folder, so the modes of existing
        // folders are left for narrow below.
        if (fs::create_directories(d, ec) && !ec) fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec || !fs::is_directory(d, ec)) {
            error = "cannot create " + d.string() + (ec ? ": " + ec.message() : std::string(": not a folder"));
            return false;
        }
    }
    // The device's files are its user's alone, and nobody else may change what lies on the way to a program.
    for (const fs::path& d : {dir_, fsDir(), runDir()}) narrow(d, 077);
    // Only write access is taken away here, so a standard folder that others may read keeps those
    // bits.
    for (const fs::path& d : standard) narrow(d, 022);
    if (std::string why = safetyProblem(); !why.empty()) {
        error = why;
        return false;
    }
    // With no file, readProfile returns the defaults, and these are what gets written. An existing
    // file is left as it is, even if damaged.
    if (!fs::exists(profileFile(), ec) && !writeProfile(readProfile())) {
        error = "cannot write " + profileFile().string();
        return false;
    }
    if (!fs::exists(clockFile(), ec) && !writeClock(readClock())) {
        error = "cannot write " + clockFile().string();
        return false;
    }
    return true;
}

bool DeviceRoot::makeRunDir() const {
    const fs::path run = runDir();
    // An existing entry is accepted for now; the checks below decide whether it will do.
    if (::mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link named run is refused even when it points to
    // a folder of the user's.
    if (::lstat(run.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & 077) == 0 || ::chmod(run.c_str(), 0700) == 0;
}

void DeviceRoot::removeLeftovers() const {
    // ".NAME.tmp.PID.N": left by a writer that died between writing and renaming.
    for (const fs::path& d : {dir_, runDir()}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(d, ec)) {
            const std::string name = e.path().filename().string();
            // The last ".tmp." is the one the writer added; the target's own name may contain
            // another. ".clock.txt.tmp.4121.0" leaves "4121.0", and so the pid 4121.
            const size_t at = name.rfind(".tmp.");
            if (name.empty() || name[0] != '.' || at == std::string::npos) continue;
            const std::string rest = name.substr(at + 5);
            const size_t dot = rest.find('.');
            // Nine digits at most keep the number within a 32-bit pid_t, so the cast below cannot
            // change it.
            if (dot == std::string::npos || dot == 0 || dot > 9) continue;
            const std::string pid = rest.substr(0, dot);
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            const long writer = std::strtol(pid.c_str(), nullptr, 10);
            // Signal 0 only asks whether the process exists, and EPERM means it does, under
            // another user. Files of this very process stay because another thread may still be
            // writing one. A pid that has been reused merely delays the removal.
            if (writer == ::getpid() || (::kill(static_cast<pid_t>(writer), 0) == 0 || errno == EPERM)) continue;
            std::error_code rm;
            fs::remove(e.path(), rm);
        }
    }
}

Profile DeviceRoot::readProfile() const {
    Profile p;
    auto text = readWholeFile(profileFile());
    if (!text) return p;
    forEachKeyValue(*text, [&](std::string_view key, std::string_view value) {
        // Handled apart from the other keys because the size is 64 bits wide and would not fit the
        // int used below.
        if (key == "storageBytes") {
            uint64_t bytes = 0;
            if (parseInt(value, bytes)) p.storageBytes = bytes;
            return;
        }
        int v = 0;
        if (!parseInt(value, v)) return;
        // Each value is judged by itself: a width of 9000 leaves the default 240 while a valid
        // height on the next line still counts. Unknown keys are ignored, and a repeated key takes
        // its last valid value.
        if (key == "screenWidth" && v > 0 && v <= kMaxScreenSide) p.screenWidth = v;
        else if (key == "screenHeight" && v > 0 && v <= kMaxScreenSide) p.screenHeight = v;
        else if (key == "osMajor" && v > 0 && v < 100) p.osMajor = v;
    });
    return p;
}

bool DeviceRoot::writeProfile(const Profile& p) const {
    std::ostringstream out;
    out << "# device profile\n"
        << "screenWidth " << p.screenWidth << "\n"
        << "screenHeight " << p.screenHeight << "\n"
        << "osMajor " << p.osMajor << "\n";
    // Leaving the line out is enough for "no limit", since readProfile starts from 0.
    if (p.storageBytes > 0) out << "storageBytes " << p.storageBytes << "\n";
    return writeFileAtomically(profileFile(), out.str());
}

ClockOffsets DeviceRoot::readClock() const {
    ClockOffsets c;
    auto text = readWholeFile(clockFile());
    if (!text) return c;
    forEachKeyValue(*text, [&](std::string_view key, std::string_view value) {
        // The zone is text, so it must be dealt with before parseInt would reject it. An invalid
        // name leaves the zone empty, which means the host's zone.
        if (key == "zone") {
            if (clock::TimeZone::validName(value)) c.zone = std::string(value);
            return;
        }
        int64_t v = 0;
        if (!parseInt(value, v)) return;
        if (key == "wallMs") c.wallMs = v;
        else if (key == "tickMs") c.tickMs = v;
    });
    return c;
}

bool DeviceRoot::writeClock(const ClockOffsets& c) const {
    std::ostringstream out;
    out << "# device clock: local time = host time in the zone + wallMs; tick count = host monotonic ms + tickMs\n"
        << "wallMs " << c.wallMs << "\n"
        << "tickMs " << c.tickMs << "\n";
    // Without a zone line the device follows the host's zone.
    if (!c.zone.empty()) out << "zone " << c.zone << "\n";
    return writeFileAtomically(clockFile(), out.str());
}

namespace {

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated.
bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool replaceAtomically(const fs::path& path, const std::string& data, bool durable, mode_t mode = 0600) {
    // Together with the pid this gives concurrent writers, threads included, names of their own.
    static std::atomic<unsigned> counter{0};
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the chain of string operator+.
    std::string name = ".";
    name += path.filename().string();
    name += ".tmp.";
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(counter++);
    // The temporary file shares the target's folder because rename cannot cross file systems.
    fs::path tmp = dir / name;
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    // Exactly `mode`, whatever the umask.
    if (fd.get() >= 0) ::fchmod(fd.get(), mode);
    if (fd.get() < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    bool ok = writeAll(fd.get(), data.data(), data.size()) && (!durable || ::fsync(fd.get()) == 0);
    // closeNow stands first so that it runs even after a failed write; its own failure also keeps
    // the old file in place.
    ok = fd.closeNow() && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (!durable) return true;
    // The rename itself must survive a crash too.
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new content is already in place at this point, so a failed flush of the folder is not
    // reported.
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
    return true;
}

}  // namespace

bool writeFileAtomically(const fs::path& path, const std::string& data) { return replaceAtomically(path, data, true); }

bool replaceFileContent(const fs::path& path, const std::string& data, unsigned mode) {
    return replaceAtomically(path, data, false, static_cast<mode_t>(mode));
}

// An empty file gives an empty string, and nullopt means it could not be opened or read. What was
// read before an error is discarded, so callers never get part of a file.
std::optional<std::string> readWholeFile(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t r = ::read(fd.get(), buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

}  // namespace ce
