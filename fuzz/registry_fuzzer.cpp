// The device's registry file as untrusted input: parsed directly (its text form must read back as the same
// contents), then put in place as the device's registry and used through the Reg* functions. A damaged
// file must fail every call with ERROR_BADDB and never be overwritten; a good one must answer for every key
// and value it holds and stay readable after changes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_device.h"
#include "system/device_root.h"
#include "registry/registry.h"
#include "registry/registry_store.h"
#include "windows.h"

namespace {

using ce::registry::Data;
using ce::registry::Key;
using ce::registry::Value;

constexpr size_t kMaxKeysVisited = 64;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "registry fuzzer: %s\n", what);
    std::abort();
}

// The predefined handle and the rest of a key's full path.
HKEY rootOf(const std::u16string& path, std::u16string& rest) {
    size_t cut = path.find(u'\\');
    std::u16string root = path.substr(0, cut);
    rest = cut == std::u16string::npos ? std::u16string() : path.substr(cut + 1);
    for (uintptr_t i = 0; i < 4; ++i)
        if (root == ce::registry::kRootNames[i]) return reinterpret_cast<HKEY>(0x80000000u + i);
    fault("a parsed key path has no known root");
}

std::string fileText(const ce::DeviceRoot& root) {
    auto text = ce::readWholeFile(root.registryFile());
    return text ? *text : std::string();
}

// Every value of `key` read through the API must equal what the parser found.
void checkValues(HKEY handle, Key& key) {
    for (const Value& v : key.values) {
        if (v.name.find(u'\0') != std::u16string::npos) continue;   // the API's names end at the first NUL
        if (&v != key.findValue(v.name)) continue;                  // shadowed by an earlier name (case)
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(handle, v.name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            fault("a value of the file is not found");
        if (type != v.type || size != v.data.size()) fault("a value's type or size differs from the file");
        std::vector<BYTE> buffer(size + 1);
        DWORD small = size ? size - 1 : 0;
        if (size && RegQueryValueExW(handle, v.name.c_str(), nullptr, nullptr, buffer.data(), &small) != ERROR_MORE_DATA)
            fault("a short buffer is not answered with ERROR_MORE_DATA");
        DWORD got = size;
        if (RegQueryValueExW(handle, v.name.c_str(), nullptr, nullptr, buffer.data(), &got) != ERROR_SUCCESS ||
            got != size || (size && memcmp(buffer.data(), v.data.data(), size) != 0))
            fault("a value's bytes differ from the file");
    }
}

void useThroughApi(Data& parsed) {
    size_t visited = 0;
    for (auto& [folded, constKey] : parsed.keys()) {
        if (++visited > kMaxKeysVisited) break;
        Key& key = const_cast<Key&>(constKey);
        std::u16string rest;
        HKEY root = rootOf(key.path, rest);
        HKEY handle = nullptr;
        if (RegOpenKeyExW(root, rest.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) fault("a key of the file does not open");
        checkValues(handle, key);
        RegCloseKey(handle);
    }

    // Changes: a value set and read back, a key made and removed, a value removed.
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Fuzz\\Deep", 0, nullptr, 0, 0, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        fault("a key cannot be created");
    const BYTE bytes[] = {'z', 0, 0, 0};
    if (RegSetValueExW(key, u"Name", 0, REG_SZ, bytes, sizeof bytes) != ERROR_SUCCESS) fault("a value cannot be set");
    BYTE back[4] = {};
    DWORD size = sizeof back;
    if (RegQueryValueExW(key, u"Name", nullptr, nullptr, back, &size) != ERROR_SUCCESS || memcmp(back, bytes, 4) != 0)
        fault("a value set does not read back");
    if (RegDeleteValueW(key, u"Name") != ERROR_SUCCESS) fault("a value set cannot be deleted");
    RegCloseKey(key);
    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Fuzz") != ERROR_SUCCESS) fault("a key made cannot be deleted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ce::DeviceRoot root(fuzz::device());
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // The text form: what parses serializes to a text that parses to the same text again.
    Data parsed;
    std::string error;
    const bool good = ce::registry::parse(text, parsed, error);
    if (good) {
        std::string once = ce::registry::serialize(parsed);
        Data again;
        if (!ce::registry::parse(once, again, error)) fault("the registry's own text does not parse");
        if (ce::registry::serialize(again) != once) fault("the registry's text changes on a second round");
    }

    // The same bytes as the device's registry file.
    if (!ce::writeFileAtomically(root.registryFile(), std::string(text))) fault("cannot write the registry file");
    if (!good) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Fuzz", 0, nullptr, 0, 0, nullptr, &key, &disposition) !=
            ERROR_BADDB)
            fault("a damaged registry is not reported");
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key) != ERROR_BADDB)
            fault("a damaged registry is not reported on open");
        if (fileText(root) != text) fault("a damaged registry file was changed");
        return 0;
    }
    useThroughApi(parsed);
    if (!ce::registry::check(root, error)) fault("the registry file does not parse after changes");
    return 0;
}
