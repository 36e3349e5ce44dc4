/*
 * Splits, joins and cleans up backslash paths as plain text, and creates, tests, writes and swaps
 * files through the device's file API. The text functions never touch the disk, so a path they
 * return need not exist. The two existence tests read the file attributes, and createFolders and
 * replaceDeviceFile choose their steps by them.
 */
#include "commdlg/device_paths.h"

#include <algorithm>

#include "windows.h"

namespace ce::dialogs {

std::u16string joinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    // An empty folder counts as the root: "" and "x.wav" give "\x.wav".
    if (out.empty() || out.back() != u'\\') out.push_back(u'\\');
    out.append(name);
    return out;
}

std::u16string folderOf(std::u16string_view path) {
    size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos) return {};
    if (slash == 0) return u"\\";
    return std::u16string(path.substr(0, slash));
}

std::u16string nameOf(std::u16string_view path) {
    size_t slash = path.rfind(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string normalizeFolder(std::u16string_view folder) {
    std::u16string out(folder);
    // Slashes are turned first, so that a trailing "/" is stripped as well: "a/b/" becomes "\a\b",
    // and an empty folder becomes "\".
    for (char16_t& c : out)
        if (c == u'/') c = u'\\';
    while (out.size() > 1 && out.back() == u'\\') out.pop_back();
    if (out.empty() || out.front() != u'\\') out.insert(out.begin(), u'\\');
    return out;
}

bool folderExists(const std::u16string& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileExists(const std::u16string& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool createFolders(const std::u16string& folder) {
    std::u16string f = normalizeFolder(folder);
    if (f == u"\\") return true;
    // For "\a\b" the parts are "\a" and then, with pos at npos, the whole path.
    for (size_t pos = f.find(u'\\', 1);; pos = f.find(u'\\', pos + 1)) {
        std::u16string part = f.substr(0, pos);
        // The second test accepts a folder that something else created in the meantime.
        if (!folderExists(part) && !CreateDirectoryW(part.c_str(), nullptr) && !folderExists(part)) return false;
        if (pos == std::u16string::npos) break;
    }
    return true;
}

bool writeDeviceFile(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE || !f) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        // A short write counts as a failure too, which also keeps the loop from spinning on zero
        // bytes.
        ok = WriteFile(f, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    CloseHandle(f);
    if (!ok) DeleteFileW(path.c_str());
    return ok;
}

bool replaceDeviceFile(const std::u16string& from, const std::u16string& to, const std::u16string& aside) {
    // MoveFileW does not replace a file, so the old one steps aside first and comes back on failure.
    const bool hadOld = fileExists(to);
    if (hadOld) {
        // A leftover under the aside name would make the move below fail.
        DeleteFileW(aside.c_str());
        if (!MoveFileW(to.c_str(), aside.c_str())) return false;
    }
    if (!MoveFileW(from.c_str(), to.c_str())) {
        if (hadOld) MoveFileW(aside.c_str(), to.c_str());
        return false;
    }
    if (hadOld) DeleteFileW(aside.c_str());
    return true;
}

}  // namespace ce::dialogs
