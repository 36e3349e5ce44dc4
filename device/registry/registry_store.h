// The registry's contents and their text form (registry.txt):
//   [HKEY_LOCAL_MACHINE\Software\Apps\X]
//   "Name"=sz:"text"          REG_SZ holding the text and one terminator
//   "Path"=expand_sz:"%x%"    REG_EXPAND_SZ, the same way
//   "Count"=dword:0000002a    REG_DWORD of exactly four bytes
//   "Blob"=hex:01,02          REG_BINARY
//   @=hex(7):61,00,00,00      any other type or shape, byte for byte ("@" is the unnamed value)
// Strings escape \\ \" \n \r \t and \uXXXX; lines starting with '#' or ';' are comments.
// A value holds at most kMaxValueBytes (1 MB); a file with a larger one, or with a line longer than
// kMaxLineBytes, is damaged. Reading takes time linear in the file's size.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "wintypes.h"

namespace ce::registry {

struct Value {
    std::u16string name;
    DWORD type = 0;
    std::vector<uint8_t> data;
};

struct Key {
    std::u16string path;   // full path as first written, e.g. HKEY_LOCAL_MACHINE\Software
    std::vector<Value> values;

    Value* findValue(std::u16string_view name);
};

// The root keys, in their canonical spelling.
extern const char16_t* const kRootNames[4];   // HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS

class Data {
public:
    Data();
    Key* find(std::u16string_view path);
    // Creates the key and every missing key on the way; `created` tells whether the key itself is new.
    Key& create(std::u16string_view path, bool& created);
    // Removes the key and everything below it; false when missing. Root keys cannot be removed.
    bool remove(std::u16string_view path);
    // The keys stored: those named in the file or created, and those asked for since.
    const std::map<std::u16string, Key>& keys() const { return keys_; }
    // An empty key the file need not name: a stored key lies below it.
    bool implied(const std::u16string& folded) const;

private:
    std::map<std::u16string, Key> keys_;   // by case-folded path
};

// A key path split into names, with a leading "HKLM"/"HKEY_LOCAL_MACHINE"-style root turned canonical.
// False for an unknown root, an empty name between separators, a name the file cannot hold or a key more
// than kMaxKeyDepth names below its root.
bool normalizePath(std::u16string_view path, std::u16string& out);
bool validKeyName(std::u16string_view name);
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxValueBytes = size_t{1} << 20;
// Room for the largest value in its longest spelling (every character a \uXXXX escape) and its name.
constexpr size_t kMaxLineBytes = 4 * kMaxValueBytes;

// Parses the file text; on damage, `error` names the line and what is wrong.
bool parse(std::string_view text, Data& out, std::string& error);
std::string serialize(const Data& data);

}  // namespace ce::registry
