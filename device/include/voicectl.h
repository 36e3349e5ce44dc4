// The Voice Recorder control.
#pragma once
#include "winuser.h"

struct CM_VOICE_RECORDER {
    UINT cb;
    DWORD dwStyle;
    int xPos;
    int yPos;
    HWND hwndParent;
    int id;
    LPWSTR lpszRecordFileName;
};
using LPCM_VOICE_RECORDER = CM_VOICE_RECORDER*;
// Separate bits, combined with | in dwStyle.
#define VRS_NO_OKCANCEL 0x0001
#define VRS_NO_NOTIFY 0x0002
#define VRS_MODAL 0x0004
#define VRS_NO_OK 0x0008
#define VRS_NO_RECORD 0x0010
#define VRS_PLAY_MODE 0x0020
#define VRS_NO_MOVE 0x0040
// Unsigned arithmetic wraps: this is 4294966436, and the codes count down from it to 4294966430
// for VRN_OK. Compare them with an unsigned code, or convert both sides to the same type.
#define VRN_FIRST (0U - 860U)
#define VRN_ERROR (VRN_FIRST - 0)
#define VRN_RECORD_START (VRN_FIRST - 1)
#define VRN_RECORD_STOP (VRN_FIRST - 2)
#define VRN_PLAY_START (VRN_FIRST - 3)
#define VRN_PLAY_STOP (VRN_FIRST - 4)
#define VRN_CANCEL (VRN_FIRST - 5)
#define VRN_OK (VRN_FIRST - 6)
HWND VoiceRecorder_Create(LPCM_VOICE_RECORDER settings);
