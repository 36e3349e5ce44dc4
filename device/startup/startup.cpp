/*
 * Prepares what a program needs before WinMain runs. startUp enters the built-in libraries and
 * window classes, installs the shell's hooks and request answers, and starts the kernel last, when
 * all of these are in place. The kernel's result and error text become its own.
 */
#include "startup/startup.h"

#include "commctrl.h"
#include "commdlg/commdlg.h"
#include "controls/classes.h"
#include "dialogs/dialogs.h"
#include "kernel/kernel.h"
#include "shell/program_requests.h"
#include "shell/task_bar.h"
#include "system/modules.h"
#include "system/process.h"
#include "voicectl.h"
#include "winbase.h"

namespace ce::startup {
namespace {

// Ties names to functions built into this program. The names are plain strings, so a misspelt one
// still compiles.
void addBuiltInLibraries() {
    modules::addLibrary(u"coredll",
                        {{u"GetTickCount", modules::proc(&GetTickCount)},
                         {u"GetLocalTime", modules::proc(&GetLocalTime)},
                         {u"SystemTimeToFileTime", modules::proc(&SystemTimeToFileTime)},
                         {u"FileTimeToSystemTime", modules::proc(&FileTimeToSystemTime)},
                         {u"Sleep", modules::proc(&Sleep)},
                         {u"GetLastError", modules::proc(&GetLastError)},
                         {u"SetLastError", modules::proc(&SetLastError)},
                         {u"CreateFileW", modules::proc(&CreateFileW)},
                         {u"CloseHandle", modules::proc(&CloseHandle)},
                         {u"LoadLibraryW", modules::proc(&LoadLibraryW)},
                         {u"FreeLibrary", modules::proc(&FreeLibrary)},
                         {u"GetProcAddressW", modules::proc(&GetProcAddressW)},
                         {u"lstrlenW", modules::proc(&lstrlenW)},
                         {u"wsprintfW", modules::proc(&wsprintfW)}},
                        true);
    modules::addLibrary(u"commctrl", {{u"InitCommonControls", modules::proc(&InitCommonControls)},
                                      {u"InitCommonControlsEx", modules::proc(&InitCommonControlsEx)}});
    modules::addLibrary(u"voicectl", {{u"VoiceRecorder_Create", modules::proc(&VoiceRecorder_Create)}});
}

void registerBuiltInClasses() {
    controls::registerStandardClasses();
    dialogs::registerDialogClass();
    dialogs::registerVoiceRecorderClass();
}

}  // namespace

// Needs a successful Process::init first, because it uses Process::get(). On false the caller
// prints `error` and shuts the process down.
bool startUp(bool withSocket, std::string& error) {
    addBuiltInLibraries();
    registerBuiltInClasses();
    shell::installTaskBar();
    shell::installProgramRequests();
    // Set before the kernel starts, so the hook is already there during its start.
    Process::get().onExit = [] { kernel::shutDown(); };
    // For a second running copy entry.cpp passes false here, having called openProgramSocketLater
    // beforehand.
    return kernel::startUp(withSocket, error);
}

}  // namespace ce::startup
