#include "device_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/socket_line.h"
#include "system/spawn.h"
#include "timed_service.h"

namespace ce::programs {
namespace {

namespace fs = std::filesystem;

std::string readProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::string out;
    char buf[4096];
    // Bounded: a command line or environment longer than this is not one of ours to judge by.
    while (in && out.size() < (1u << 20)) {
        in.read(buf, sizeof buf);
        out.append(buf, static_cast<size_t>(in.gcount()));
    }
    return out;
}

std::vector<std::string> split0(const std::string& s) {
    std::vector<std::string> out;
    for (size_t from = 0; from < s.size();) {
        size_t end = s.find('\0', from);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

fs::path realPath(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? p.lexically_normal() : c;
}

bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;   // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool ownedByMe(pid_t pid) {
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

bool startedFromDevice(const fs::path& fsDir, const std::vector<std::string>& argv) {
    return !argv.empty() && !argv[0].empty() && argv[0][0] == '/' && within(realPath(argv[0]), fsDir);
}

bool isService(const std::vector<std::string>& argv) {
    return std::find(argv.begin(), argv.end(), std::string(timed::kServiceFlag)) != argv.end();
}

}  // namespace

std::vector<std::string> commandLine(pid_t pid) {
    if (pid <= 0) return {};
    return split0(readProcFile(pid, "cmdline"));
}

bool isDeviceProgram(const DeviceRoot& root, pid_t pid) {
    if (pid <= 0 || !spawn::alive(pid) || !ownedByMe(pid)) return false;
    const auto argv = commandLine(pid);
    if (argv.empty() || isService(argv)) return false;
    if (startedFromDevice(realPath(root.fsDir()), argv)) return true;
    const fs::path want = realPath(root.dir());
    for (const auto& var : split0(readProcFile(pid, "environ")))
        if (var.rfind("CEDEVICE_ROOT=", 0) == 0) return realPath(var.substr(14)) == want;
    return false;
}

pid_t socketPid(const std::string& name) {
    if (name.size() <= 10 || name.rfind("prog-", 0) != 0 || name.substr(name.size() - 5) != ".sock") return 0;
    uint64_t pid = 0;
    if (!ipc::parseUnsigned(std::string_view(name).substr(5, name.size() - 10), pid) || pid == 0 || pid > 0x3fffffff)
        return 0;
    return static_cast<pid_t>(pid);
}

std::vector<Running> running(const DeviceRoot& root, bool orphans) {
    std::vector<Running> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root.runDir(), ec)) {
        const pid_t pid = socketPid(entry.path().filename().string());
        if (!pid) continue;
        if (isDeviceProgram(root, pid)) {
            out.push_back({pid, entry.path()});
        } else {
            std::error_code rm;
            fs::remove(entry.path(), rm);   // its program has ended: nobody else uses that name
        }
    }
    if (!orphans) return out;
    const fs::path fsDir = realPath(root.fsDir());
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        uint64_t n = 0;
        if (!ipc::parseUnsigned(name, n) || n > 0x3fffffff) continue;
        const pid_t pid = static_cast<pid_t>(n);
        if (pid == ::getpid() || !ownedByMe(pid)) continue;
        if (std::any_of(out.begin(), out.end(), [&](const Running& r) { return r.pid == pid; })) continue;
        const auto argv = commandLine(pid);
        if (startedFromDevice(fsDir, argv) && !isService(argv) && spawn::alive(pid)) out.push_back({pid, {}});
    }
    return out;
}

}  // namespace ce::programs
