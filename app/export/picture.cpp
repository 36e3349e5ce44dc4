// Unpacking the ink field (one bit per pixel, most significant bit leftmost, set bit white) and writing it
// with libpng's simplified API.
#include "export/picture.h"

#include <png.h>

namespace zorpa_export {

Picture pictureOf(const PageRecord& record, const DeviceModel& model) {
    Picture p;
    p.width = model.canvasWidth;
    p.height = model.canvasHeight;
    // Starts all white, so only the clear bits need drawing, and pixels the ink field does not
    // cover stay white.
    p.gray.assign(static_cast<size_t>(p.width) * p.height, 255);
    const int rowBytes = p.width / 8;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Pixel x = 10 lies in the row's byte 1 under the mask 0x80 >> 2, which is 0x20.
            const int at = y * rowBytes + x / 8;
            // Offsets only grow from here on, so the first one past the field ends the whole
            // picture and not just the row.
            if (at >= kInkFieldSize) return p;
            if (!(record.ink[at] & (0x80 >> (x % 8)))) p.gray[static_cast<size_t>(y) * p.width + x] = 0;
        }
    }
    return p;
}

bool encodePng(const Picture& picture, int scale, std::vector<unsigned char>& png) {
    if (picture.width <= 0 || picture.height <= 0 || scale < 1) return false;
    const size_t w = static_cast<size_t>(picture.width) * scale, h = static_cast<size_t>(picture.height) * scale;
    // Integer division repeats each source pixel: at scale 3 the output columns 0 to 2 read column
    // 0, and columns 3 to 5 read column 1.
    std::vector<unsigned char> pixels(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) pixels[y * w + x] = picture.gray[(y / scale) * picture.width + x / scale];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // The first call only works out the size of the PNG; the second writes it. A row stride of 0
    // lets libpng take the rows as tightly packed.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    // `size` goes in as the buffer's capacity and comes back as the bytes written, so the buffer
    // is cut to it afterwards, or emptied on failure.
    const bool ok = png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    png.resize(ok ? size : 0);
    return ok;
}

}  // namespace zorpa_export
