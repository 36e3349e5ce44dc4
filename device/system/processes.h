// Device programs as processes: finding a program by its device name and starting it.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spawn.h"
#include "system/device_root.h"
#include "wintypes.h"

namespace ce::processes {

struct Resolved {
    bool helpViewer = false;       // the built-in "peghelp.exe"
    std::filesystem::path exe;     // host path of the program otherwise
};

// Finds the program `application` names: an absolute device path, or a name searched in "\Windows"
// and then in "\"; ".exe" may be left out. False when there is no such program.
bool resolve(const DeviceRoot& root, std::u16string_view application, Resolved& out);

// Starts `application` with `commandLine` as CreateProcessW does. On failure `winError` holds the
// error code for SetLastError and `error` a message. `environment` as for spawn::start.
std::shared_ptr<spawn::Child> start(const DeviceRoot& root, std::u16string_view application,
                                    std::u16string_view commandLine, bool headless, DWORD& winError,
                                    std::string& error, const std::vector<std::string>* environment = nullptr);

// The host of this process is headless (or, outside a device program, no display is there).
bool headlessHost();

}  // namespace ce::processes
