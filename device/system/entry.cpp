// The process entry of a device program: sets the device up for this process, calls WinMain with the
// command line and ends the process with its result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/utf.h"
#include "kernel/kernel.h"
#include "system/process.h"
#include "system/resources.h"
#include "system/timed_service.h"
#include "windows.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], ce::timed::kServiceFlag) == 0) return ce::timed::runService(argv[2]);

    const char* rootEnv = std::getenv("CEDEVICE_ROOT");
    std::filesystem::path root = rootEnv && *rootEnv ? std::filesystem::path(rootEnv) : ce::DeviceRoot::defaultPath();
    const char* hostEnv = std::getenv("CEDEVICE_HOST");
    std::string error;
    if (!ce::Process::init(root, hostEnv ? hostEnv : "", error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    if (!ce::kernel::startUp(true, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        ce::Process::shutdown();
        return 1;
    }
    // The command line without the program name; a single argument is taken as it stands.
    std::string line;
    if (argc == 2) line = argv[1];
    for (int i = 1; argc > 2 && i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    std::u16string commandLine = ce::toUtf16(line);
    int result = WinMain(ce::res::programInstance(), nullptr, commandLine.data(), SW_SHOW);
    ce::kernel::shutDown();
    ce::Process::shutdown();
    return result;
}
