// The program's store pointed at its installed data file on this process's fuzz device.
#pragma once
#include <filesystem>

#include "fuzz_device.h"
#include "shell/shell.h"
#include "store/store.h"
#include "windows.h"

namespace fuzz {

// Sets the store's paths and the OS version as the installed program has them; the data file's host path.
inline std::filesystem::path placeStore() {
    const std::filesystem::path& root = device();
    CreateDirectoryW(u"\\Program Files", nullptr);
    CreateDirectoryW(u"\\Program Files\\Zorpa", nullptr);
    lstrcpyW(dataFilePath, u"\\Program Files\\Zorpa\\zorpa.dat");
    lstrcpyW(installDefaultSound, u"\\Program Files\\Zorpa\\zorpa.wav");
    osMajorVersion = 3;
    return root / "fs" / "Program Files" / "Zorpa" / "zorpa.dat";
}

}  // namespace fuzz
