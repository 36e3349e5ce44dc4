/*
 * Translates between a program's backslash paths and host files below the device's fs folder, in
 * both directions. A device path is cut into components, then resolved one folder at a time
 * against what is on disk, and at the end the canonical form of the deepest existing entry is
 * compared with the canonical root. The way back canonicalizes both paths and joins what is left
 * with backslashes.
 */
#include "system/device_paths.h"

#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "common/utf.h"
#include "system/process.h"
#include "winbase.h"

namespace ce {
namespace fs = std::filesystem;

namespace {

// The colon keeps out drive letters such as "C:", and the range below 0x20 takes in NUL, which
// would cut the path short in C calls.
bool forbiddenChar(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Splits on both separators; false when a component may not appear in a device path.
bool splitComponents(std::u16string_view path, std::vector<std::u16string>& out) {
    std::u16string current;
    auto flush = [&]() -> bool {
        if (current.empty()) return true;   // doubled separators collapse
        if (current == u"." || current == u"..") return false;
        out.push_back(std::move(current));
        current.clear();
        return true;
    };
    for (char16_t c : path) {
        if (c == u'\\' || c == u'/') {
            if (!flush()) return false;
        } else if (forbiddenChar(c)) {
            return false;
        } else {
            current += c;
        }
    }
    // The last component has no separator after it, so it is pushed here. For "\" nothing is
    // pushed and the path stands for the root itself.
    return flush();
}

// The entry of `dir` whose name matches `name`, preferring the exact spelling.
std::optional<fs::path> findEntry(const fs::path& dir, std::u16string_view name) {
    std::string utf8 = toUtf8(name);
    struct stat st{};
    // lstat lets a dangling link count as found, so the canonical check in hostPathFor fails on it
    // instead of the name passing as free for a new file.
    if (::lstat((dir / utf8).c_str(), &st) == 0) return dir / utf8;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_entry& entry : it) {
        std::string host = entry.path().filename().string();
        if (equalsNoCase(toUtf16(host), name)) return entry.path();
    }
    return std::nullopt;
}

// Compares whole components, so "/d/fs2" is not inside "/d/fs", while a path equal to `base` is.
bool isInside(const fs::path& path, const fs::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (p == path.end() || *p != *b) return false;
    }
    return true;
}

}  // namespace

std::optional<fs::path> hostPathFor(const DeviceRoot& root, std::u16string_view devicePath, bool mustExist,
                                    DWORD& error) {
    error = ERROR_PATH_NOT_FOUND;
    std::vector<std::u16string> parts;
    if (devicePath.empty() || !splitComponents(devicePath, parts)) return std::nullopt;
    std::error_code ec;
    fs::path base = fs::canonical(root.fsDir(), ec);
    if (ec) return std::nullopt;

    fs::path current = root.fsDir();
    // Only something that exists can be canonicalized. For a new "\Temp\a.txt" this stays at
    // fs/Temp while `current` goes on to fs/Temp/a.txt.
    fs::path deepestExisting = current;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::optional<fs::path> found = findEntry(current, parts[i]);
        if (found) {
            current = *found;
            deepestExisting = current;
            if (!last && !fs::is_directory(current, ec)) return std::nullopt;
            continue;
        }
        if (!last) return std::nullopt;
        error = ERROR_FILE_NOT_FOUND;
        if (mustExist) return std::nullopt;
        current /= toUtf8(parts[i]);
    }
    // A link anywhere on the way must not lead out of the device.
    fs::path real = fs::canonical(deepestExisting, ec);
    if (ec || !isInside(real, base)) {
        // Equal paths mean the whole path was found but its link is broken or leads out; otherwise
        // the parent folder is at fault.
        error = deepestExisting == current ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    error = ERROR_SUCCESS;
    return current;
}

std::optional<fs::path> hostPathFor(const DeviceRoot& root, std::u16string_view devicePath, bool mustExist) {
    DWORD error = 0;
    return hostPathFor(root, devicePath, mustExist, error);
}

std::optional<std::u16string> devicePathFor(const DeviceRoot& root, const fs::path& hostPath) {
    std::error_code ec;
    fs::path base = fs::weakly_canonical(root.fsDir(), ec);
    if (ec) return std::nullopt;
    fs::path path = fs::weakly_canonical(hostPath, ec);
    if (ec || !isInside(path, base)) return std::nullopt;
    std::u16string out;
    for (const fs::path& part : path.lexically_relative(base)) {
        // The root relative to itself is ".", which leaves `out` empty and so gives "\" below.
        if (part == ".") continue;
        out += u'\\';
        out += toUtf16(part.string());
    }
    return out.empty() ? std::u16string(u"\\") : out;
}

const DeviceRoot* currentRoot() {
    return Process::active() ? &Process::get().root() : nullptr;
}

}  // namespace ce
