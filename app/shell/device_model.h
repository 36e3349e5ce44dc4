// The screen models the program was made for: the page picture's size follows from the screen width, and
// so does the ink layout in the data file.
#pragma once

struct DeviceModel {
    int canvasWidth;
    int canvasHeight;
    int inkLength;
    int extraWidth;
};

// The model row for a screen width; all zero for an unknown width.
constexpr DeviceModel modelForWidth(int width) {
    switch (width) {
    case 240: return DeviceModel{208, 232, 6032, 8};
    case 480: return DeviceModel{224, 158, 4424, 0};
    case 640: return DeviceModel{304, 158, 6004, 0};
    default: return DeviceModel{0, 0, 0, 0};
    }
}
