// The steps of start-up and shutdown that the main routine runs in order.
#pragma once
#include "shell/shell.h"

extern NOTIFYICONDATA trayIcon;

// Reads "InstallDir" (required) and "DefAlarmSnd" (optional) and builds the paths; false without a usable
// installation.
bool readInstallation();
// A start by the timed-start service: the command line begins with "AppRunAtTime" (case counts).
bool isScheduledStart(LPCWSTR commandLine);
// Brings a running copy to the front (and tells it of a scheduled start); true when there was one.
bool handOverToRunningCopy();
// The screen model from the screen width; "Model error" for a width the program was not made for.
void chooseDeviceModel();
// Puts the program's icon into the notification area.
void addTrayIcon();
// After the message loop: compaction, file closed, the page picture deleted.
void shutDownProgram();
