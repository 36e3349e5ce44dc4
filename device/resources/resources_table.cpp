// The program's resource table and the API that finds resources in it.
#include <cstring>
#include <functional>

#include "common/utf.h"
#include "system/modules.h"
#include "resources/resources.h"
#include "winbase.h"

// A program built without resources links this empty table; rescomp's table replaces it.
__attribute__((weak)) ce::res::Table ceProgramResources() { return ce::res::Table{nullptr, 0}; }

namespace ce::res {
namespace {

// Both pointers must be non-null; matches sees to that before calling.
bool sameName(const char16_t* a, const char16_t* b) { return equalsNoCase(wideView(a), wideView(b)); }

// A name as FindResourceW takes it: an ordinal, a "#123" string (the ordinal 123) or a string.
struct Key {
    bool ordinal = true;
    uint16_t id = 0;
    const char16_t* text = nullptr;
};

// Null would pass as ordinal 0 here, so find turns it away first.
Key keyOf(LPCWSTR p) {
    if (IS_INTRESOURCE(p)) return Key{true, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)), nullptr};
    if (p[0] == u'#') {
        uint32_t v = 0;
        const char16_t* q = p + 1;
        // Stopping once the value passes 0xFFFF keeps a long run of digits from overflowing.
        // "#65536", "#12a" and a lone "#" all fail the test below and stay ordinary strings.
        for (; *q >= u'0' && *q <= u'9' && v <= 0xFFFF; ++q) v = v * 10 + (*q - u'0');
        if (*q == 0 && q != p + 1 && v <= 0xFFFF) return Key{true, static_cast<uint16_t>(v), nullptr};
    }
    return Key{false, 0, p};
}

// Ordinals and strings never match each other: an entry with a string name is found by that string
// alone, and its id is ignored.
bool matches(const Key& k, const char16_t* entryName, uint16_t entryId) {
    if (k.ordinal) return entryName == nullptr && entryId == k.id;
    return entryName != nullptr && sameName(entryName, k.text);
}

}  // namespace

// One program handle for the whole device: the modules' (GetModuleHandleW(NULL)) is the one.
HINSTANCE programInstance() { return modules::programInstance(); }

// A handle is the address of a table entry, checked here before anything reads through it.
const Entry* entryOf(HRSRC handle) {
    Table t = ceProgramResources();
    auto p = reinterpret_cast<const Entry*>(handle);
    // std::less orders pointers into unrelated objects too, where a plain < gives no guaranteed
    // result.
    std::less<const Entry*> before;
    if (!p || before(p, t.entries) || !before(p, t.entries + t.count)) return nullptr;
    // An address inside the table but not at the start of an entry is refused.
    if ((reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(t.entries)) % sizeof(Entry)) return nullptr;
    return p;
}


bool isProgramModule(HMODULE module) { return module == nullptr || module == programInstance(); }

// Scans in table order, so the first of several equal entries wins. The result points into the
// table's entries, not into the local `table`, and outlives the call.
const Entry* find(LPCWSTR name, LPCWSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    Key n = keyOf(name), t = keyOf(type);
    Table table = ceProgramResources();
    bool typeSeen = false;
    for (size_t i = 0; i < table.count; ++i) {
        const Entry& e = table.entries[i];
        if (!matches(t, e.typeName, e.typeId)) continue;
        typeSeen = true;
        if (matches(n, e.name, e.id)) return &e;
    }
    // `typeSeen` tells a missing name from a type the table lacks altogether.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

size_t dataSizeAt(const void* p) {
    Table t = ceProgramResources();
    auto b = static_cast<const uint8_t*>(p);
    std::less<const uint8_t*> before;
    for (size_t i = 0; i < t.count; ++i) {
        const Entry& e = t.entries[i];
        // The end is exclusive: 10 bytes into a 40-byte resource gives 30, and an entry of size 0
        // contains no address.
        if (!before(b, e.data) && before(b, e.data + e.size)) return static_cast<size_t>(e.data + e.size - b);
    }
    return 0;
}

}  // namespace ce::res

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!ce::res::isProgramModule(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The cast drops const just to fit the handle type. A null from find passes through with the
    // last error it set.
    return reinterpret_cast<HRSRC>(const_cast<ce::res::Entry*>(ce::res::find(name, type)));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const ce::res::Entry* e = ce::res::isProgramModule(module) ? ce::res::entryOf(resource) : nullptr;
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The data stays in the program's constant table: nothing is copied and nothing needs freeing.
    return const_cast<uint8_t*>(e->data);
}

// LoadResource already hands out the address of the bytes, so there is nothing to lock and null
// stays null.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const ce::res::Entry* e = ce::res::isProgramModule(module) ? ce::res::entryOf(resource) : nullptr;
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // An empty resource also gives 0, but without setting the last error.
    return e->size;
}
