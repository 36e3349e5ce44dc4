// The device's help viewer, "peghelp.exe": built in, it shows a help file of "\Windows" in the
// host's web browser, or records what it would show in <root>/run/help.log when there is none.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "spawn.h"
#include "system/device_root.h"

namespace ce::help {

// True for "peghelp", "peghelp.exe" and "\Windows\peghelp.exe" (any case, either separator).
bool isViewer(std::u16string_view application);

enum class Failure { None, BadCommandLine, NotFound, CannotStart };

// Opens the file named by "file:NAME[#anchor]". `headless` selects the log instead of the browser
// (also chosen when xdg-open is missing). The returned child is the process doing the opening.
std::shared_ptr<spawn::Child> open(const DeviceRoot& root, std::u16string_view commandLine, bool headless,
                                   Failure& failure, std::string& error);

// The help file's host path for "file:NAME[#anchor]"; empty when the name is not a plain file name of "\Windows".
std::string helpFileFor(const DeviceRoot& root, std::u16string_view commandLine);

}  // namespace ce::help
