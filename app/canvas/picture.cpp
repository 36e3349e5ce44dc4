/*
 * Moves the page picture between canvasDC and a caller's buffer of packed 1-bit rows. Loading
 * wraps the buffer in a monochrome bitmap and draws it; saving copies the canvas into a 1-bit DIB
 * section and repacks its rows. Both take their size from deviceModel, so the buffer must fit the
 * current model.
 */
#include "canvas/picture.h"

#include <cstring>

#include "mainwin/mainwin.h"
#include "shell/shell.h"

void whitenPicture() {
    PatBlt(canvasDC, 0, 0, deviceModel.canvasWidth, deviceModel.canvasHeight, WHITENESS);
}

void showPicture(const BYTE* picture) {
    HBITMAP mono = CreateBitmap(deviceModel.canvasWidth, deviceModel.canvasHeight, 1, 1, picture);
    if (!mono) return;
    if (osMajorVersion == 1) {
        // Version 1 draws with the two colours swapped. They must go back to black on white
        // afterwards, because typed text is later drawn through the same canvasDC.
        SetTextColor(canvasDC, RGB(255, 255, 255));
        SetBkColor(canvasDC, RGB(0, 0, 0));
    }
    DrawBitmapAt(canvasDC, 0, 0, mono);
    if (osMajorVersion == 1) {
        SetTextColor(canvasDC, RGB(0, 0, 0));
        SetBkColor(canvasDC, RGB(255, 255, 255));
    }
    DeleteObject(mono);
}

bool capturePicture(BYTE* picture) {
    const int cw = deviceModel.canvasWidth;
    const int ch = deviceModel.canvasHeight;
    if (cw <= 0 || ch <= 0) return false;
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[2];
    } info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = cw;
    info.bmiHeader.biHeight = ch;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 1;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biXPelsPerMeter = 72;
    info.bmiHeader.biYPelsPerMeter = 72;
    info.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(canvasDC, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!image || !bits) {
        if (image) DeleteObject(image);
        return false;
    }
    HDC memory = CreateCompatibleDC(canvasDC);
    if (!memory) {
        DeleteObject(image);
        return false;
    }
    HGDIOBJ previous = SelectObject(memory, image);
    bool ok = BitBlt(memory, 0, 0, cw, ch, canvasDC, 0, 0, SRCCOPY) != 0;
    if (ok) {
        // DIB rows are padded to 4 bytes and, with a positive height, stored bottom row first. At
        // width 240 the stride is 32 and a packed row 30 bytes, so the copy starts at the last
        // stored row, steps back 32 and drops 2 padding bytes each time.
        const int stride = ((cw + 31) / 32) * 4;
        const int rowBytes = cw / 8;
        const BYTE* row = static_cast<const BYTE*>(bits) + static_cast<size_t>(stride) * (ch - 1);
        for (int y = 0; y < ch; ++y, row -= stride) memcpy(picture + static_cast<size_t>(rowBytes) * y, row, rowBytes);
    }
    SelectObject(memory, previous);
    DeleteObject(image);
    DeleteDC(memory);
    return ok;
}
