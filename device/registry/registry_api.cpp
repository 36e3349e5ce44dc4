// The registry functions of the API, on the running process's device.
#include <algorithm>
#include <functional>

#include "common/handles.h"
#include "common/utf.h"
#include "system/device_paths.h"
#include "registry/registry.h"
#include "winbase.h"

namespace {

using ce::registry::Data;

constexpr DWORD kMaxValueBytes = ce::registry::kMaxValueBytes;

// An open key remembers its path and no pointer into the data, because the data may be parsed anew
// or replaced between two calls. Each operation looks the path up again, which is how a handle to
// a key deleted meanwhile comes to report ERROR_KEY_DELETED.
class OpenKey : public ce::KernelObject {
public:
    explicit OpenKey(std::u16string path) : path(std::move(path)) {}
    std::u16string path;
};

// The full path behind `key`, or an error code.
LONG pathOf(HKEY key, std::u16string& path) {
    auto value = reinterpret_cast<uintptr_t>(key);
    // The four predefined roots are plain numbers and have no entry in the handle table.
    // 0x80000002 gives index 2 of kRootNames, HKEY_LOCAL_MACHINE.
    if (value >= 0x80000000u && value <= 0x80000003u) {
        path = ce::registry::kRootNames[value - 0x80000000u];
        return ERROR_SUCCESS;
    }
    auto open = ce::handles::getAs<OpenKey>(key);
    if (!open) return ERROR_INVALID_HANDLE;
    path = open->path;
    return ERROR_SUCCESS;
}

// `key` joined with `subKey`; empty names between separators are skipped.
LONG join(HKEY key, LPCWSTR subKey, std::u16string& path) {
    if (LONG r = pathOf(key, path); r != ERROR_SUCCESS) return r;
    std::u16string_view rest = ce::wideView(subKey);
    // Depth counts the names below the root, which equals the number of separators: 0 for a bare
    // root, 1 for HKEY_LOCAL_MACHINE\Software. The limit therefore covers the whole joined path
    // and not just subKey.
    size_t depth = static_cast<size_t>(std::count(path.begin(), path.end(), u'\\'));
    while (!rest.empty()) {
        size_t cut = rest.find(u'\\');
        std::u16string_view name = rest.substr(0, cut);
        rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
        if (name.empty()) continue;
        if (!ce::registry::validKeyName(name) || ++depth > ce::registry::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
        path += u'\\';
        path += name;
    }
    return ERROR_SUCCESS;
}

LONG withRoot(const std::function<LONG(const ce::DeviceRoot&)>& fn) {
    const ce::DeviceRoot* root = ce::currentRoot();
    return root ? fn(*root) : ERROR_BADDB;
}

// A registry that cannot be locked, read or parsed gives ERROR_BADDB. Otherwise the code of fn is
// returned; it travels through the captured result because the callback of read returns nothing.
LONG readData(const std::function<LONG(Data&)>& fn) {
    return withRoot([&](const ce::DeviceRoot& root) {
        LONG result = ERROR_SUCCESS;
        std::string error;
        if (!ce::registry::read(root, [&](Data& d) { result = fn(d); }, error)) return static_cast<LONG>(ERROR_BADDB);
        return result;
    });
}

// `fn` returns the result; the data is written when it succeeded and `changed` was set.
LONG updateData(const std::function<LONG(Data&, bool& changed)>& fn) {
    return withRoot([&](const ce::DeviceRoot& root) {
        LONG result = ERROR_SUCCESS;
        std::string error;
        bool ok = ce::registry::update(root, [&](Data& d) {
            bool changed = false;
            result = fn(d, changed);
            // Returning false here makes update skip the write and still report success, so an
            // error such as ERROR_FILE_NOT_FOUND reaches the caller through result with the file
            // untouched.
            return result == ERROR_SUCCESS && changed;
        }, error);
        return ok ? result : static_cast<LONG>(ERROR_BADDB);
    });
}

HKEY newHandle(const std::u16string& path) {
    return reinterpret_cast<HKEY>(ce::handles::add(std::make_unique<OpenKey>(path)));
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string path;
    if (LONG r = join(key, subKey, path); r != ERROR_SUCCESS) return r;
    LONG r = readData([&](Data& d) {
        ce::registry::Key* k = d.find(path);
        if (!k) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        // Lookup ignores case, so the handle takes over the spelling stored in the registry
        // instead of the caller's.
        path = k->path;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
    // The handle is made only after the lookup succeeded, so a failed open leaves nothing to close
    // and *result stays null.
    if (r == ERROR_SUCCESS) *result = newHandle(path);
    return r;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string path;
    if (LONG r = join(key, subKey, path); r != ERROR_SUCCESS) return r;
    bool created = false;
    LONG r = updateData([&](Data& d, bool& changed) {
        ce::registry::Key& k = d.create(path, created);
        path = k.path;
        // Opening a key that already exists changes nothing, so the file is not rewritten in that
        // case.
        changed = created;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
    if (r != ERROR_SUCCESS) return r;
    *result = newHandle(path);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Supports the usual two-step query. For a 10-byte value, a null data pointer sets *size to 10 and
// succeeds; a 4-byte buffer also sets *size to 10 but gets ERROR_MORE_DATA and no bytes. The type
// is filled in either way.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    std::u16string path;
    if (LONG r = pathOf(key, path); r != ERROR_SUCCESS) return r;
    // Without a size there is no telling how much the buffer holds.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    return readData([&](Data& d) {
        ce::registry::Key* k = d.find(path);
        if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
        ce::registry::Value* v = k->findValue(ce::wideView(name));
        if (!v) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        if (type) *type = v->type;
        auto needed = static_cast<DWORD>(v->data.size());
        if (!size) return static_cast<LONG>(ERROR_SUCCESS);
        if (data && *size < needed) {
            *size = needed;
            return static_cast<LONG>(ERROR_MORE_DATA);
        }
        if (data) std::copy(v->data.begin(), v->data.end(), data);
        *size = needed;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    std::u16string path;
    if (LONG r = pathOf(key, path); r != ERROR_SUCCESS) return r;
    // A null pointer is accepted only with size 0, which stores an empty value.
    if ((!data && size) || size > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    std::u16string valueName(ce::wideView(name));
    return updateData([&](Data& d, bool& changed) {
        ce::registry::Key* k = d.find(path);
        if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
        std::vector<uint8_t> bytes(data, data + size);
        // An existing value is overwritten where it stands, so it keeps its position and the
        // spelling of its name; only type and bytes change.
        if (ce::registry::Value* v = k->findValue(valueName)) {
            v->type = type;
            v->data = std::move(bytes);
        } else {
            k->values.push_back({valueName, type, std::move(bytes)});
        }
        changed = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    std::u16string path;
    if (LONG r = pathOf(key, path); r != ERROR_SUCCESS) return r;
    return updateData([&](Data& d, bool& changed) {
        ce::registry::Key* k = d.find(path);
        if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
        ce::registry::Value* v = k->findValue(ce::wideView(name));
        if (!v) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        // findValue returns a pointer into the vector, so subtracting data() gives the index that
        // erase needs. v is invalid afterwards.
        k->values.erase(k->values.begin() + (v - k->values.data()));
        changed = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    // The device deletes the key together with everything below it.
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
    std::u16string path;
    if (LONG r = join(key, subKey, path); r != ERROR_SUCCESS) return r;
    return updateData([&](Data& d, bool& changed) {
        // This lookup must come before remove: it tells a missing key from a refused one, and it
        // gives a key that exists only through its subkeys the entry that remove looks for. What
        // remove then refuses is a root, reached for example with a root handle and a subKey of a
        // single backslash.
        if (!d.find(path)) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        if (!d.remove(path)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
        changed = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegCloseKey(HKEY key) {
    auto value = reinterpret_cast<uintptr_t>(key);
    // The predefined roots are never opened, so closing one succeeds and does nothing.
    if (value >= 0x80000000u && value <= 0x80000003u) return ERROR_SUCCESS;
    // The type check keeps a handle to some other kind of kernel object from being closed through
    // this function.
    if (!ce::handles::getAs<OpenKey>(key)) return ERROR_INVALID_HANDLE;
    ce::handles::close(key);
    return ERROR_SUCCESS;
}
