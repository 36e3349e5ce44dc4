// Windows of other programs of the same device, reached through their program sockets.
#pragma once
#include "windows.h"

namespace ce::kernel {

bool remotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT remoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND remoteFind(const char16_t* className, const char16_t* windowName);
bool remoteSetForeground(HWND hwnd);

}  // namespace ce::kernel
