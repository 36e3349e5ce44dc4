// PNG reading and writing with libpng's simplified API.
#include "gdi/png.h"

#include <png.h>

#include <vector>

namespace ce::gdi {

namespace {

// Converts between surfaces and PNG through a tightly packed buffer of R, G, B bytes. Both writers
// first call toRgb, which flattens the surface and fills in the png_image that describes the
// buffer, then pass the pair to libpng. Reading runs the other way: the header is parsed, its size
// is checked, and only then are the pixels decoded and packed into the surface. Failures return
// false with a message in `error`.
bool toRgb(const Surface& surface, std::vector<uint8_t>& rgb, png_image& image, std::string& error) {
    if (surface.width <= 0 || surface.height <= 0 || !surface.bits) {
        error = "empty surface";
        return false;
    }
    rgb.resize(static_cast<size_t>(surface.width) * surface.height * 3);
    size_t i = 0;
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x) {
            const uint32_t c = surface.rgbAt(x, y);
            rgb[i++] = static_cast<uint8_t>(c >> 16);
            rgb[i++] = static_cast<uint8_t>(c >> 8);
            rgb[i++] = static_cast<uint8_t>(c);
        }
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width);
    image.height = static_cast<png_uint_32>(surface.height);
    image.format = PNG_FORMAT_RGB;
    return true;
}

}  // namespace

bool writePng(const Surface& surface, const std::filesystem::path& path, std::string& error) {
    std::vector<uint8_t> rgb;
    png_image image;
    if (!toRgb(surface, rgb, image, error)) return false;
    // A stride of 0 tells libpng that rows follow each other without padding, as toRgb lays them
    // out.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        error = "cannot write " + path.string() + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool encodePng(const Surface& surface, std::string& out, std::string& error) {
    std::vector<uint8_t> rgb;
    png_image image;
    if (!toRgb(surface, rgb, image, error)) return false;
    png_alloc_size_t size = 0;
    // The first call only measures.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        error = std::string("cannot encode the screen: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // The second call writes into this storage, so it must have the measured size first.
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) {
        error = std::string("cannot encode the screen: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    return true;
}

bool readPng(const std::filesystem::path& path, Surface& out32, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path.string() + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // Checked before the buffer is allocated, so a header with huge sides costs no memory. The
    // product is taken in 64 bits so that it cannot wrap.
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(Surface::kMaxSide) ||
        image.height > static_cast<png_uint_32>(Surface::kMaxSide) ||
        static_cast<int64_t>(image.width) * image.height > Surface::kMaxPixels) {
        error = "image size out of range: " + path.string();
        png_image_free(&image);
        return false;
    }
    // PNG_IMAGE_SIZE depends on the format, so this must come first: a 4x2 image then needs 4 * 2
    // * 3 = 24 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        error = "cannot decode " + path.string() + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // The surface is touched only after a full decode, so a failed read leaves `out32` as it was.
    out32.reset(static_cast<int>(image.width), static_cast<int>(image.height), 32, 4);
    size_t i = 0;
    for (int y = 0; y < out32.height; ++y)
        for (int x = 0; x < out32.width; ++x, i += 3)
            out32.setRaw(x, y, (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
    return true;
}

}  // namespace ce::gdi
