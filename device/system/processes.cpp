/*
 * Implements the Windows process calls on top of host child processes. CreateProcessW separates
 * program and arguments, then start resolves the name to a host file or the built-in help viewer,
 * checks it, and spawns it. The resulting child is shared by two kernel objects, one behind the
 * process handle and one behind the thread handle. The wait, exit code and terminate calls get
 * back to the child through those handles. Failures travel as a Windows error code, which the API
 * functions pass to SetLastError.
 */
#include "processes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/handles.h"
#include "common/utf.h"
#include "help_viewer.h"
#include "system/device_paths.h"
#include "system/process.h"
#include "winbase.h"

namespace ce::processes {
namespace {

bool endsWithExe(std::u16string_view name) {
    return name.size() >= 4 && equalsNoCase(name.substr(name.size() - 4), u".exe");
}

// Writes `out` only on success, so resolve can try one candidate after another. A directory of the
// right name does not count.
bool findFile(const DeviceRoot& root, const std::u16string& devicePath, std::filesystem::path& out) {
    auto host = hostPathFor(root, devicePath, true);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec)) return false;
    out = *host;
    return true;
}

// A process handle and the handle of its main thread both wait for the child.
class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(std::shared_ptr<spawn::Child> child) : child_(std::move(child)) {}
    const std::shared_ptr<spawn::Child>& child() const { return child_; }

private:
    std::shared_ptr<spawn::Child> child_;
};

// Derives from ProcessObject so that waiting accepts either handle, yet stays a type of its own so
// that GetExitCodeProcess and TerminateProcess can refuse a thread handle.
class ThreadObject : public ProcessObject {
public:
    using ProcessObject::ProcessObject;
};

std::shared_ptr<spawn::Child> childOf(HANDLE handle) {
    auto object = handles::getAs<ProcessObject>(handle);
    return object ? object->child() : nullptr;
}

DeviceRoot deviceRoot() {
    const DeviceRoot* root = currentRoot();
    return root ? *root : DeviceRoot(DeviceRoot::defaultPath());
}

// Splits a command line whose first token names the program (quoted or up to the first space).
void splitCommandLine(std::u16string_view line, std::u16string& app, std::u16string& rest) {
    while (!line.empty() && line.front() == u' ') line.remove_prefix(1);
    size_t end;
    if (!line.empty() && line.front() == u'"') {
        end = line.find(u'"', 1);
        // For `"\My App\a.exe" /x` the program is `\My App\a.exe` and the rest is `/x`. Without a
        // closing quote the whole remainder is the program and the rest is empty.
        app = line.substr(1, end == std::u16string_view::npos ? std::u16string_view::npos : end - 1);
        end = end == std::u16string_view::npos ? line.size() : end + 1;
    } else {
        end = line.find(u' ');
        if (end == std::u16string_view::npos) end = line.size();
        app = line.substr(0, end);
    }
    line.remove_prefix(end);
    while (!line.empty() && line.front() == u' ') line.remove_prefix(1);
    rest = line;
}

}  // namespace

bool resolve(const DeviceRoot& root, std::u16string_view application, Resolved& out) {
    std::u16string app(application);
    for (auto& c : app)
        if (c == u'/') c = u'\\';
    // A host path ends at its first NUL, so a name containing one could reach a different file
    // than the one it spells.
    if (app.empty() || app.find(u'\0') != std::u16string::npos) return false;
    // Tested before the files, so a peghelp.exe stored in "\Windows" is not picked up here.
    // `out.exe` stays empty in this case.
    if (help::isViewer(app)) {
        out.helpViewer = true;
        return true;
    }
    std::vector<std::u16string> candidates;
    if (app.front() == u'\\') {
        candidates.push_back(app);
    } else {
        candidates.push_back(u"\\Windows\\" + app);
        candidates.push_back(u"\\" + app);
    }
    // The folder order outranks the suffix: "demo" tries "\Windows\demo", "\Windows\demo.exe",
    // "\demo" and then "\demo.exe". A name that already ends in ".exe" is not extended.
    for (const auto& c : candidates) {
        if (findFile(root, c, out.exe)) return true;
        if (!endsWithExe(c) && findFile(root, c + u".exe", out.exe)) return true;
    }
    return false;
}

// The steps depend on their order: the name is resolved first, the ownership check then applies to
// the very path found, and only after that does anything run. The viewer has no program file, so
// for it the root alone is checked. A null result comes with `winError` set.
std::shared_ptr<spawn::Child> start(const DeviceRoot& root, std::u16string_view application,
                                    std::u16string_view commandLine, bool headless, DWORD& winError,
                                    std::string& error, const std::vector<std::string>* environment) {
    winError = ERROR_SUCCESS;
    Resolved where;
    if (!resolve(root, application, where)) {
        winError = ERROR_FILE_NOT_FOUND;
        error = "no program " + toUtf8(application) + " on the device";
        return nullptr;
    }
    // Nothing another user could have changed is started.
    if (std::string why = where.helpViewer ? root.safetyProblem() : root.programProblem(where.exe); !why.empty()) {
        winError = ERROR_ACCESS_DENIED;
        error = "refusing to start " + toUtf8(application) + ": " + why;
        return nullptr;
    }
    if (where.helpViewer) {
        help::Failure failure;
        auto child = help::open(root, commandLine, headless, failure, error);
        if (!child)
            winError = failure == help::Failure::NotFound         ? ERROR_FILE_NOT_FOUND
                       : failure == help::Failure::BadCommandLine ? ERROR_INVALID_PARAMETER
                                                                  : ERROR_NOT_ENOUGH_MEMORY;
        return child;
    }
    spawn::Failure failure;
    auto child = spawn::start(where.exe, toUtf8(commandLine), root.dir(), failure, error, environment);
    // `failure` is looked at only when there is no child. Causes without a case of their own are
    // reported as ERROR_NOT_ENOUGH_MEMORY.
    if (!child) {
        switch (failure) {
            case spawn::Failure::NotFound: winError = ERROR_FILE_NOT_FOUND; break;
            case spawn::Failure::NotExecutable: winError = ERROR_ACCESS_DENIED; break;
            case spawn::Failure::BadFormat: winError = ERROR_BAD_EXE_FORMAT; break;
            default: winError = ERROR_NOT_ENOUGH_MEMORY; break;
        }
    }
    return child;
}

bool headlessHost() {
    // A running Process answers by its actual host, and only the name "headless" counts, not
    // "headless-audible". Otherwise CEDEVICE_HOST outranks the display variables, and values other
    // than "headless" and "sdl" leave the decision to them.
    if (Process::active()) return std::strcmp(Process::get().host().name(), "headless") == 0;
    const char* kind = std::getenv("CEDEVICE_HOST");
    if (kind && std::strcmp(kind, "headless") == 0) return true;
    if (kind && std::strcmp(kind, "sdl") == 0) return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(wayland && *wayland);
}

}  // namespace ce::processes

using namespace ce;
using namespace ce::processes;

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION info) {
    std::u16string app, line;
    if (application) {
        app = wideView(application);
        // With a separate application name the command line is passed on whole; in the other
        // branch its first token is the program and is removed.
        line = wideView(commandLine);
    } else {
        splitCommandLine(wideView(commandLine), app, line);
    }
    if (app.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD winError = 0;
    std::string error;
    auto child = processes::start(deviceRoot(), app, line, processes::headlessHost(), winError, error);
    if (!child) {
        SetLastError(winError);
        return FALSE;
    }
    if (info) {
        // Two separate objects share one child, so each handle keeps it reachable by itself and
        // has to be closed by itself.
        info->hProcess = handles::add(std::make_unique<ProcessObject>(child));
        info->hThread = handles::add(std::make_unique<ThreadObject>(child));
        info->dwProcessId = static_cast<DWORD>(child->pid());
        info->dwThreadId = static_cast<DWORD>(child->pid());   // the main thread's id is the process id
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
    auto child = childOf(handle);
    if (!child) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // INFINITE is the largest DWORD. Cast directly it would be a finite wait of 4294967295 ms,
    // about 49 days, so it becomes -1 first.
    return child->wait(ms == INFINITE ? -1 : static_cast<int64_t>(ms)) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto object = handles::getAs<ProcessObject>(process);
    // A thread handle passes getAs because of the inheritance, so it has to be excluded
    // explicitly.
    if (!object || std::dynamic_pointer_cast<ThreadObject>(object) || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->child()->exitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    auto object = handles::getAs<ProcessObject>(process);
    if (!object || std::dynamic_pointer_cast<ThreadObject>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->child()->terminate(exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);   // it has already ended
        return FALSE;
    }
    return TRUE;
}

void ExitProcess(UINT exitCode) {
    std::fflush(nullptr);
    // As the entry ends a program after WinMain: windows go, the program's socket is removed.
    if (Process::active()) {
        // The hook runs while the Process still exists, since shutdown destroys the host and root
        // it may use. Calling a copy keeps the function alive even if the hook replaces onExit.
        if (auto end = Process::get().onExit) end();
        Process::shutdown();
    }
    std::exit(static_cast<int>(exitCode));
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
