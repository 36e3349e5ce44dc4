// gen_icon ART.txt SCALE OUTPUT.png: the program's icon for the host's desktop, a pixel-art file of
// the program's own enlarged by a whole factor, pixel for pixel, with its see-through parts transparent.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pixelart.h"

// Reads the art, parses it into palette indexes, enlarges these into an RGBA buffer and hands that
// to libpng. The status is 2 for wrong arguments, 1 when reading or writing fails and 0 once the
// PNG is written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_icon ART.txt SCALE OUTPUT.png\n");
        return 2;
    }
    // atoi gives 0 for text that starts with no number, so the range check refuses that too.
    const int scale = std::atoi(argv[2]);
    if (scale < 1 || scale > 16) {
        std::fprintf(stderr, "gen_icon: SCALE is a whole factor from 1 to 16\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw rescomp::Error(std::string("cannot read '") + argv[1] + "'");
        std::ostringstream text;
        text << in.rdbuf();
        const rescomp::Image art = rescomp::parsePixelArt(text.str(), argv[1]);
        const int w = art.width * scale, h = art.height * scale;
        std::vector<png_byte> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Whole-number division repeats each art pixel over a block of scale by scale: at
                // scale 3, x 0 to 2 read column 0 and x 3 reads column 1.
                const uint8_t index = art.pixels[static_cast<size_t>(y / scale) * art.width + x / scale];
                const rescomp::Rgb c = art.palette[index];
                png_byte* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                // Transparency goes by palette index, not by colour, so another entry with the
                // same colour stays opaque.
                p[3] = index == art.transparentIndex ? 0 : 255;
            }
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = static_cast<png_uint_32>(h);
        image.format = PNG_FORMAT_RGBA;
        // Row stride 0 tells libpng that the rows are packed without padding, as rgba is filled.
        if (!png_image_write_to_file(&image, argv[3], 0, rgba.data(), 0, nullptr)) {
            std::string why = image.message;
            png_image_free(&image);
            throw rescomp::Error(std::string("cannot write '") + argv[3] + "': " + why);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
