// FindFirstFileW / FindNextFileW / FindClose: a snapshot of one folder's matching entries.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/utf.h"
#include "common/wildcard.h"
#include "files/files.h"
#include "files/storage.h"
#include "system/device_paths.h"
#include "winbase.h"

using namespace ce::files;
namespace fs = std::filesystem;

namespace {

// Lists a folder in one go and hands out the result step by step. FindFirstFileW splits the
// pattern into folder and name, collects the matching entries that fill accepts, sorts them and
// registers them as a FindSearch handle. FindNextFileW then only moves through that list with
// take, so files created or deleted later do not change a running search. FindClose releases the
// list.
class FindSearch : public ce::KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    // Index of the entry to return next. It stops at entries.size(), so further calls keep
    // reporting ERROR_NO_MORE_FILES.
    size_t next = 0;
};

// False means the entry is left out of the listing, not that the search fails.
bool fill(const fs::path& host, const std::u16string& name, const fs::path& base, WIN32_FIND_DATAW& data) {
    // The name must fit with its terminating zero, so the longest one taken has MAX_PATH - 1
    // units.
    if (name.size() >= MAX_PATH) return false;
    std::error_code ec;
    fs::path real = fs::canonical(host, ec);
    if (ec) return false;   // dangling link
    // With base /d/fs, a link that resolves to /d/x gives ../x and is dropped; one to /d/fs/a/b
    // gives a/b and stays.
    auto rel = real.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return false;   // a link out of the device is not there
    struct stat st{};
    // stat follows links, so a link is listed with the type, size and times of its target.
    if (::stat(host.c_str(), &st) != 0) return false;
    std::memset(&data, 0, sizeof data);
    bool dir = S_ISDIR(st.st_mode);
    data.dwFileAttributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Read-only also covers files whose mode allows writing but which this process may not write.
    if (!dir && (ce::files::isReadOnly(st.st_mode) || ::access(host.c_str(), W_OK) != 0))
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data.ftLastWriteTime = fileTimeFromHost(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data.ftLastAccessTime = fileTimeFromHost(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data.ftCreationTime = fileTimeFromHost(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    auto size = dir ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    data.dwOID = objectIdOf(st);
    std::copy(name.begin(), name.end(), data.cFileName);
    data.cFileName[name.size()] = 0;
    return true;
}

bool take(FindSearch& search, LPWIN32_FIND_DATAW data) {
    if (search.next >= search.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    *data = search.entries[search.next++];
    return true;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string_view view = ce::wideView(pattern);
    size_t cut = view.find_last_of(u"\\/");
    // "\Temp\*.txt" splits into "\Temp\" and "*.txt". A pattern without a separator is searched in
    // the root.
    std::u16string folder(cut == std::u16string_view::npos ? u"\\" : view.substr(0, cut + 1));
    std::u16string_view namePattern = cut == std::u16string_view::npos ? view : view.substr(cut + 1);
    // A pattern ending in a separator has no name part and finds nothing. The wildcards * and ?
    // are let through here.
    if (namePattern.empty() || std::any_of(namePattern.begin(), namePattern.end(), [](char16_t c) {
            return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|';
        })) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto host = mapPath(folder.c_str(), true);
    if (!host) {
        // Replaces the error mapPath has set: whatever is wrong with the folder, the caller sees a
        // bad path, distinct from a folder without matches.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::error_code ec;
    fs::path base = fs::canonical(ce::currentRoot()->fsDir(), ec);
    fs::directory_iterator it(*host, ec);
    if (ec) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<FindSearch>();
    // The iterator leaves out "." and "..", so they are never listed.
    for (const fs::directory_entry& entry : it) {
        std::u16string name = ce::toUtf16(entry.path().filename().string());
        WIN32_FIND_DATAW found;
        // The match comes first because it is cheap, while fill makes several system calls per
        // entry.
        if (ce::wildcardMatch(namePattern, name) && fill(entry.path(), name, base, found)) search->entries.push_back(found);
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The host returns entries in no particular order; sorting without regard to case makes
    // listings repeatable.
    std::sort(search->entries.begin(), search->entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
        return ce::compareNoCase(a.cFileName, b.cFileName) < 0;
    });
    // Has to come before the move below, which empties search. It cannot fail, as the list is not
    // empty.
    take(*search, data);
    return ce::handles::add(std::move(search));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    auto search = ce::handles::getAs<FindSearch>(find);
    if (!search || !data) {
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return take(*search, data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE find) {
    // Checks the type first, so a handle of another kind, such as an open file, is refused and
    // stays open.
    if (!ce::handles::getAs<FindSearch>(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return ce::handles::close(find) ? TRUE : FALSE;
}
