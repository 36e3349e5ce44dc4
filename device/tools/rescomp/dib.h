// Pictures in the documented device-independent forms that RT_BITMAP and RT_ICON resources hold.
#pragma once
#include "model.h"

namespace rescomp {

// BITMAPINFOHEADER, colour table, 8-bit rows bottom-up, each row padded to 4 bytes.
std::vector<uint8_t> encodeBitmap(const Image& img);

// An RT_ICON image: the same header with twice the height, the colour (XOR) rows with see-through
// pixels black, then the 1-bit AND mask (set where see-through), both bottom-up.
std::vector<uint8_t> encodeIconImage(const Image& img);

// The RT_GROUP_ICON directory: idReserved 0, idType 1, idCount, then one 14-byte entry per image
// (width, height, colour count, reserved, planes, bit count, bytes in resource, RT_ICON id).
struct IconEntry {
    int width = 0, height = 0, colourCount = 0, bitCount = 8;
    uint32_t bytes = 0;
    uint16_t iconId = 0;
};
std::vector<uint8_t> encodeIconGroup(const std::vector<IconEntry>& entries);

}  // namespace rescomp
