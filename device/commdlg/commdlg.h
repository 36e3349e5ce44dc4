// The common dialogs: the file-open dialog (GetOpenFileNameW) and the voice recorder control, built on the
// dialog manager.
#pragma once

namespace ce::dialogs {

// The voice recorder's window class; VoiceRecorder_Create registers it too when it is missing.
void registerVoiceRecorderClass();

}  // namespace ce::dialogs
