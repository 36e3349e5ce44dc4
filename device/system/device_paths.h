// Device paths ("\My Documents\x.wav") to host paths under <root>/fs, never leaving it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "system/device_root.h"
#include "wintypes.h"

namespace ce {

// Maps `devicePath` ("\" is the root; "/" also separates; relative paths start at "\") to the host.
// Every existing component is looked up case-insensitively (an exact match preferred). With `mustExist`
// the whole path must exist; otherwise only its parent folder must, and a missing last component keeps
// the name as given. "." and "..", drive letters, NUL, names with characters the device forbids and
// symbolic links that lead outside the device's file system fail exactly like a missing file.
std::optional<std::filesystem::path> hostPathFor(const DeviceRoot& root, std::u16string_view devicePath,
                                                 bool mustExist);

// As above, and on failure says why: ERROR_FILE_NOT_FOUND (the last component is missing),
// ERROR_PATH_NOT_FOUND (a folder on the way is missing, or the path is not one the device accepts).
std::optional<std::filesystem::path> hostPathFor(const DeviceRoot& root, std::u16string_view devicePath,
                                                 bool mustExist, DWORD& error);

// The device path of a host path inside <root>/fs ("\" for fs itself); nullopt outside it.
std::optional<std::u16string> devicePathFor(const DeviceRoot& root, const std::filesystem::path& hostPath);

// The root of the running process's device, or null outside a device process.
const DeviceRoot* currentRoot();

}  // namespace ce
