/*
 * Builds a true-colour PNG in memory and then writes it to disk in one go. writePreview expands
 * the indexed pixels to RGB rows, zlibStored wraps them as a zlib stream, and chunk frames each
 * part with its length and checksum. PNG fields and the zlib checksum go through be32, high byte
 * first, while the lengths of deflate blocks are low byte first.
 */
#include "png_preview.h"

#include <array>
#include <fstream>

namespace rescomp {
namespace {

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and exit lets an earlier result be passed as crc to go on over more data.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void be32(std::vector<uint8_t>& o, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    // The length counts the data alone, but the checksum covers the type and the data, hence the
    // joined body.
    be32(file, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    be32(file, crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks: previews are small, simplicity wins.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block's length field has 16 bits, so 70000 bytes become blocks of 65535 and
        // 4465, the second marked last. Empty input still gets one final block of length 0, since
        // the loop body runs before the test.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);
    return z;
}

}  // namespace

void writePreview(const Image& img, int scale, const std::filesystem::path& out) {
    int w = img.width * scale, h = img.height * scale;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (1 + 3 * w));
    for (int y = 0; y < h; ++y) {
        // Each row starts with its filter type; 0 means the bytes are unfiltered.
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            // Integer division repeats a source pixel scale times both ways: at scale 4, x = 9
            // reads column 2. scale must be at least 1.
            uint8_t idx = img.pixels[static_cast<size_t>(y / scale) * img.width + x / scale];
            Rgb c = img.palette[idx];
            if (idx == img.transparentIndex) {
                bool dark = ((x / 4) + (y / 4)) % 2;
                c = dark ? Rgb{0xCC, 0xCC, 0xDD} : Rgb{0xEE, 0xEE, 0xF4};
            }
            raw.push_back(c.r);
            raw.push_back(c.g);
            raw.push_back(c.b);
        }
    }
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    be32(ihdr, static_cast<uint32_t>(w));
    be32(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});   // 8-bit RGB, no interlace
    chunk(file, "IHDR", ihdr);
    chunk(file, "IDAT", zlibStored(raw));
    chunk(file, "IEND", {});
    std::ofstream f(out, std::ios::binary);
    if (!f) throw Error("cannot write preview '" + out.string() + "'");
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace rescomp
