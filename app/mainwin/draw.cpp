// Drawing helpers shared by the strips and the store: a whole bitmap at a point, a string clipped to itself.
#include "mainwin/mainwin.h"

void DrawTextAt(HDC hdc, int x, int y, LPCWSTR text, int length) {
    SIZE size{};
    GetTextExtentExPointW(hdc, text, length, 0, nullptr, nullptr, &size);
    RECT clip{x, y, x + size.cx, y + size.cy};
    ExtTextOutW(hdc, x, y, ETO_CLIPPED, &clip, text, static_cast<UINT>(length), nullptr);
}

void DrawBitmapAt(HDC hdc, int x, int y, HBITMAP bitmap) {
    if (!bitmap) return;
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory) return;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof(info), &info)) BitBlt(hdc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
}
