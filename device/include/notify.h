// Timed start of programs.
#pragma once
#include "wintypes.h"

// Starts the program at path with the command line "AppRunAtTime" at the given device local time;
// a null time cancels every pending start of that program.
BOOL CeRunAppAtTime(LPCWSTR path, const SYSTEMTIME* time);
