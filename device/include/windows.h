// The device API as a program sees it.
#pragma once
#include "wintypes.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
#include "commctrl.h"
#include "commdlg.h"
#include "mmsystem.h"
#include "notify.h"
#include "shellapi.h"
#include "voicectl.h"
