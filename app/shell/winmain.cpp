// The program's main routine: installation paths, the single instance, the screen model, the
// notification icon, the message loop and the shutdown.
#include "reminders/reminders.h"
#include "shell/shell.h"
#include "shell/startup.h"
#include "store/store.h"

static int runMessageLoop() {
    MSG msg{};
    BOOL result;
    // Ends on 0, the quit message, and also on -1, an error, which a test for non-zero would take
    // for a message; only a quit passes on its exit code.
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) == 1) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return result == 0 ? static_cast<int>(msg.wParam) : 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    if (!readInstallation()) {
        MessageBoxW(nullptr, u"You have to reinstall Zorpa!", u"Missing Zorpa! Registry key", MB_OK);
        return 0;
    }
    startedByAlarm = isScheduledStart(commandLine);
    if (handOverToRunningCopy()) return 0;
    chooseDeviceModel();
    if (!previous && !registerWindowClasses(instance)) return 0;
    if (!createMainWindow(instance, showCommand)) return 0;
    addTrayIcon();
    if (startedByAlarm) {
        // Posted, not sent: the alarm is handled only once runMessageLoop takes messages, after
        // the start-up steps are done.
        PostMessageW(MainWindow, WM_APP_ALARM_FIRED, 0, 0);
    } else {
        enterAcknowledgeMode();
        rescheduleSystemAlarm();
        // An ordinary start ends with the window hidden and the notification icon added above.
        ShowWindow(MainWindow, SW_HIDE);
    }
    int exitCode = runMessageLoop();
    shutDownProgram();
    return exitCode;
}
