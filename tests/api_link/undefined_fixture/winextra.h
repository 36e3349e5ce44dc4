// A header that declares a function no library defines.
#pragma once
#include "windows.h"

BOOL CeFunctionNobodyDefines(HWND hwnd);
