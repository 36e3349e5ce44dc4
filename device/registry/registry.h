// The registry file of a device root: read under a shared lock, changed under an exclusive one, and
// re-read whenever another process replaced it. Also the direct access `cedevice reg` uses.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "registry/registry_store.h"
#include "system/device_root.h"

namespace ce::registry {

// Calls `fn` with the current contents. False (and `error`) when the file is damaged or unreadable.
bool read(const DeviceRoot& root, const std::function<void(Data&)>& fn, std::string& error);
// Read-modify-write: `fn` returns true when it changed something, which is then written atomically.
bool update(const DeviceRoot& root, const std::function<bool(Data&)>& fn, std::string& error);

// True when the registry file parses; otherwise `error` names the line that is wrong.
bool check(const DeviceRoot& root, std::string& error);

// A string value by key path ("HKEY_LOCAL_MACHINE\Software\..." or "HKLM\Software\..."); the text ends at
// the first terminator. getString fails for a missing key or value and for values that are not strings.
bool getString(const DeviceRoot& root, std::u16string_view key, std::u16string_view value, std::u16string& out,
               std::string& error);
// Stores `text` and its terminator as REG_SZ, creating the key and the keys above it.
bool setString(const DeviceRoot& root, std::u16string_view key, std::u16string_view value, std::u16string_view text,
               std::string& error);

}  // namespace ce::registry
