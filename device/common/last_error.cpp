#include "winbase.h"

namespace {
thread_local DWORD lastError = 0;   // each thread has its own, as on the device
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }
