// A fresh device on a temporary root driven through `cedevice`, as people and scripts drive it, with the
// program put on it by its installer when a test wants it. At the end every program of the device is stopped
// and the root removed (kept for a look when a test asks for that and failed).
//
// The test's build defines CEDEVICE_BIN and, to install the program, SETUP_BIN.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/run_command.h"
#include "support/window_list.h"

namespace ce::testing {

class InstalledDevice : public ::testing::Test {
protected:
    static constexpr const char* kProgram = "\\Program Files\\Zorpa\\zorpa.exe";

    // A fresh root made by `cedevice init` with `initArgs` (e.g. "--screen 480x240").
    void makeDevice(const std::string& initArgs = "") {
        char pattern[] = "/tmp/ce-device-XXXXXX";
        root = ::mkdtemp(pattern);
        const CommandResult init = ce(initArgs.empty() ? "init" : "init " + initArgs);
        ASSERT_EQ(init.code, 0) << init.out;
    }
#ifdef SETUP_BIN
    // A fresh root with the program, its alarm sound and its help file installed.
    void makeInstalledDevice(const std::string& initArgs = "") {
        makeDevice(initArgs);
        if (HasFatalFailure()) return;
        const CommandResult setup = runCommand(std::string(SETUP_BIN) + " --root " + root.string() + " --no-desktop-entry");
        ASSERT_EQ(setup.code, 0) << setup.out;
    }
#endif

    void TearDown() override {
        if (root.empty()) return;
        ce("stop");
        if (keepRootOnFailure && HasFailure()) {
            std::printf("device kept for a look: %s\n", root.c_str());
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    CommandResult ce(const std::string& args) const {
        return runCommand(std::string(CEDEVICE_BIN) + " --root " + root.string() + " " + args);
    }
    // `cedevice run --headless` of the installed program with `args`.
    CommandResult runProgram(const std::string& args = "") const {
        return ce(std::string("run --headless '") + kProgram + "'" + (args.empty() ? "" : " " + args));
    }
    // The first line of `cedevice windows` that holds every one of `needles`; empty when none does.
    std::string windowLine(std::initializer_list<std::string> needles) const {
        return lineWith(ce("windows").out, needles);
    }
    // A path of the device's file system on the host ("Program Files/Zorpa/zorpa.dat").
    std::filesystem::path devicePath(const std::string& rel) const { return root / "fs" / rel; }

    std::filesystem::path root;
    bool keepRootOnFailure = false;
};

}  // namespace ce::testing
