// The process entry of a device program: sets the device up for this process, calls WinMain with the
// command line and ends the process with its result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/utf.h"
#include "kernel/event_loop.h"
#include "kernel/kernel.h"
#include "startup/startup.h"
#include "system/instance_lock.h"
#include "system/process.h"
#include "resources/resources.h"
#include "timed/timed_service.h"
#include "windows.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], ce::timed::kServiceFlag) == 0) return ce::timed::runService(argv[2]);

    // Before any thread exists, so that all of them leave these signals to the event loop.
    ce::kernel::takeTerminationSignals();
    const char* rootEnv = std::getenv("CEDEVICE_ROOT");
    std::filesystem::path root = rootEnv && *rootEnv ? std::filesystem::path(rootEnv) : ce::DeviceRoot::defaultPath();
    const char* hostEnv = std::getenv("CEDEVICE_HOST");
    std::string error;
    // The window waits for the single-copy check: a copy that hands over to a running one shows none.
    if (!ce::Process::init(root, hostEnv ? hostEnv : "", error, true)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    const ce::DeviceRoot& device = ce::Process::get().root();
    device.removeLeftovers();
    // Taken before the program can look for a running copy of itself. A second copy opens its socket
    // once it knows it stays (the first copy has ended, or has no window to hand over to).
    std::error_code ec;
    const bool first = ce::instance::acquire(device, std::filesystem::read_symlink("/proc/self/exe", ec));
    if (!first) ce::kernel::openProgramSocketLater();   // and the window with it
    else if (ce::Process::get().windowWanted()) ce::Process::get().openWindow();
    if (!ce::startup::startUp(first, error)) {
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
