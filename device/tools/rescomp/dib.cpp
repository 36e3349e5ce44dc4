/*
 * Encodes palette images as uncompressed 8-bit bitmaps and icon images, and builds the directory
 * that lists a group's icons. Both image encoders append a header, the colour table and the index
 * rows, in that order; the icon form then adds its mask. Images store their rows top-down, so the
 * row loops run from the last row to the first. The pixel vector must hold width * height entries,
 * because rows are addressed by that product.
 */
#include "dib.h"

namespace rescomp {
namespace {

// Keeps only the low 16 bits of v, which put32 relies on to write the low half before the high
// half.
void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

void putHeader(std::vector<uint8_t>& o, int width, int height, size_t colours, uint32_t imageBytes) {
    put32(o, 40);
    put32(o, static_cast<uint32_t>(width));
    put32(o, static_cast<uint32_t>(height));
    put16(o, 1);    // planes
    put16(o, 8);    // bits per pixel
    put32(o, 0);    // BI_RGB
    put32(o, imageBytes);
    put32(o, 0);
    put32(o, 0);
    put32(o, static_cast<uint32_t>(colours));
    put32(o, 0);
}

void putColours(std::vector<uint8_t>& o, const Image& img, bool seeThroughBlack) {
    for (size_t i = 0; i < img.palette.size(); ++i) {
        Rgb c = img.palette[i];
        // Where the mask keeps the background, the colour is XORed onto it, so only black leaves
        // it unchanged. A transparentIndex of -1 matches no entry.
        if (seeThroughBlack && static_cast<int>(i) == img.transparentIndex) c = Rgb{};
        o.push_back(c.b);
        o.push_back(c.g);
        o.push_back(c.r);
        o.push_back(0);
    }
}

// Bytes per row, rounded up to whole 32-bit units. For a width of 17, 8 bits give (136 + 31) / 32
// = 5 units or 20 bytes, and 1 bit gives 48 / 32 = 1 unit or 4 bytes.
size_t stride(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

void putIndexRows(std::vector<uint8_t>& o, const Image& img) {
    size_t s = stride(img.width, 8);
    for (int y = img.height - 1; y >= 0; --y) {
        const uint8_t* row = &img.pixels[static_cast<size_t>(y) * img.width];
        o.insert(o.end(), row, row + img.width);
        o.insert(o.end(), s - img.width, 0);
    }
}

}  // namespace

std::vector<uint8_t> encodeBitmap(const Image& img) {
    std::vector<uint8_t> o;
    putHeader(o, img.width, img.height, img.palette.size(), static_cast<uint32_t>(stride(img.width, 8) * img.height));
    putColours(o, img, false);
    putIndexRows(o, img);
    return o;
}

std::vector<uint8_t> encodeIconImage(const Image& img) {
    std::vector<uint8_t> o;
    size_t xorBytes = stride(img.width, 8) * img.height;
    size_t andStride = stride(img.width, 1);
    // The doubled height covers colour rows and mask together, but the byte count uses the real
    // height: a 16 x 16 icon has 256 + 64 = 320 bytes.
    putHeader(o, img.width, img.height * 2, img.palette.size(),
              static_cast<uint32_t>(xorBytes + andStride * img.height));
    putColours(o, img, true);
    putIndexRows(o, img);
    for (int y = img.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(andStride, 0);
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte
        // 1. Padding bits stay 0.
        for (int x = 0; x < img.width; ++x)
            if (img.pixels[static_cast<size_t>(y) * img.width + x] == img.transparentIndex)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        o.insert(o.end(), row.begin(), row.end());
    }
    return o;
}

std::vector<uint8_t> encodeIconGroup(const std::vector<IconEntry>& entries) {
    std::vector<uint8_t> o;
    put16(o, 0);
    put16(o, 1);
    put16(o, static_cast<uint32_t>(entries.size()));
    for (const IconEntry& e : entries) {
        // A dimension of 256 is written as 0, as documented.
        o.push_back(static_cast<uint8_t>(e.width >= 256 ? 0 : e.width));
        o.push_back(static_cast<uint8_t>(e.height >= 256 ? 0 : e.height));
        o.push_back(static_cast<uint8_t>(e.colourCount >= 256 ? 0 : e.colourCount));
        o.push_back(0);
        put16(o, 1);
        put16(o, static_cast<uint32_t>(e.bitCount));
        put32(o, e.bytes);
        // This id ties the entry to its RT_ICON resource, so it must equal the name that the image
        // is stored under.
        put16(o, e.iconId);
    }
    return o;
}

}  // namespace rescomp
