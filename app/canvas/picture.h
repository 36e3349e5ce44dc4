// The page's picture between the canvas and the record: packed 1-bit rows, top row first, set bits white.
#pragma once
#include "windows.h"

// The canvas all white.
void whitenPicture();
// Draws a picture of the model's canvas size onto the canvas.
void showPicture(const BYTE* picture);
// The canvas as a picture; false when it cannot be converted (the caller then keeps the picture it had
// rather than undefined bytes).
bool capturePicture(BYTE* picture);
