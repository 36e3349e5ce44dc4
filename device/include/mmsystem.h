// Sound playback.
#pragma once
#include "wintypes.h"

// Zero, so it cannot be tested with &: a call is synchronous when SND_ASYNC is absent.
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_FILENAME 0x00020000L
BOOL sndPlaySoundW(LPCWSTR path, UINT flags);
BOOL PlaySoundW(LPCWSTR path, HMODULE module, DWORD flags);
