// Decoding the documented picture forms of RT_BITMAP, RT_ICON and RT_GROUP_ICON resources.
// Resource bytes are input: every read is checked against the size first.
#include <cstdlib>
#include <cstring>

#include "resources/resources.h"

namespace ce::res {
namespace {

// Turns resource bytes into 0x00RRGGBB pixels with the top row first. Both decoders go through
// readLayout, which checks the header, colour table and pixel rows against the size. colourPicture
// then asks colourAt for one pixel after another, and colourAt checks no bounds itself, so a
// layout must come from readLayout. Icon images add a mask behind the colour rows, which
// decodeIconImage checks separately. bestIconImage reads just a group's directory to choose an
// image id, and scaled works on pictures already decoded.
constexpr int kMaxSide = 4096;

// Little-endian, read byte by byte so that `p` needs no alignment: 28 00 gives 40. The caller has
// checked that the bytes exist.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return u16(p) | static_cast<uint32_t>(u16(p + 2)) << 16; }

// A view into the resource's bytes, owning nothing: `colours` and `rows` are valid as long as the
// data given to readLayout.
struct DibLayout {
    int width = 0;
    int height = 0;       // rows of the picture (for icons, half the header's height)
    bool topDown = false;
    int bits = 0;
    size_t stride = 0;
    const uint8_t* colours = nullptr;
    uint32_t colourCount = 0;
    const uint8_t* rows = nullptr;
};

// Bytes per stored row, padded to a multiple of four: 5 pixels of 24 bits are 120 bits, which take
// 16 bytes.
size_t strideOf(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// Reads the header and colour table; `halfHeight` for icon images. `extraBytes(layout)` more bytes
// must follow the rows (an icon's AND mask).
std::optional<DibLayout> readLayout(const uint8_t* data, size_t size, bool halfHeight) {
    if (!data || size < 40) return std::nullopt;
    uint32_t headerSize = u32(data);
    // A longer header is accepted and its extra fields skipped. One larger than the data would
    // make the subtractions from `size` below wrap around.
    if (headerSize < 40 || headerSize > size) return std::nullopt;
    int32_t w = static_cast<int32_t>(u32(data + 4));
    int32_t h = static_cast<int32_t>(u32(data + 8));
    uint16_t planes = u16(data + 12);
    uint16_t bits = u16(data + 14);
    uint32_t compression = u32(data + 16);
    uint32_t clrUsed = u32(data + 32);
    if (planes != 1 || compression != 0) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    DibLayout l;
    l.topDown = h < 0;
    if (h == INT32_MIN) return std::nullopt;
    int64_t rows = std::llabs(static_cast<int64_t>(h));
    if (halfHeight) {
        // An icon's height counts colour rows and mask rows together, so 64 means a picture of 32
        // rows and an odd count cannot be split.
        if (l.topDown || rows % 2) return std::nullopt;
        rows /= 2;
    }
    // This bound also keeps the sizes below from overflowing: 4096 x 4096 at 32 bits is 64 MB.
    if (w < 1 || w > kMaxSide || rows < 1 || rows > kMaxSide) return std::nullopt;
    l.width = w;
    l.height = static_cast<int>(rows);
    l.bits = bits;
    l.stride = strideOf(w, bits);
    if (bits <= 8) {
        uint32_t max = 1u << bits;
        // Zero means the full table, 16 colours at 4 bits. A shorter table is allowed, so colourAt
        // has to check each index.
        l.colourCount = clrUsed ? clrUsed : max;
        if (l.colourCount > max) return std::nullopt;
    } else {
        l.colourCount = clrUsed;   // an optional table that only describes the colours
        if (l.colourCount > 256) return std::nullopt;
    }
    size_t tableBytes = static_cast<size_t>(l.colourCount) * 4;
    if (size - headerSize < tableBytes) return std::nullopt;
    l.colours = data + headerSize;
    size_t pixelBytes = l.stride * static_cast<size_t>(l.height);
    // Subtracting what is already known to fit, rather than adding up the parts, keeps the
    // comparison free of overflow.
    if (size - headerSize - tableBytes < pixelBytes) return std::nullopt;
    l.rows = l.colours + tableBytes;
    return l;
}

uint32_t colourAt(const DibLayout& l, int x, int y) {
    // Bottom-up data stores the last row first: with 3 rows, y = 0 reads stored row 2.
    int storedRow = l.topDown ? y : l.height - 1 - y;
    const uint8_t* row = l.rows + l.stride * static_cast<size_t>(storedRow);
    uint32_t index;
    switch (l.bits) {
    // The leftmost pixel sits in the highest bit: x = 10 is byte 1, shifted right by 5.
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
    case 8: index = row[x]; break;
    case 24: {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    // 32 bits per pixel: blue, green, red and a fourth byte that is ignored, so no alpha reaches
    // the picture.
    default: {
        const uint8_t* p = row + 4 * static_cast<size_t>(x);
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    }
    if (index >= l.colourCount) return 0;   // an index past the table shows black
    const uint8_t* q = l.colours + 4 * static_cast<size_t>(index);
    return static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
}

Picture colourPicture(const DibLayout& l) {
    Picture p;
    p.width = l.width;
    p.height = l.height;
    p.pixels.resize(static_cast<size_t>(l.width) * l.height);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) p.pixels[static_cast<size_t>(y) * l.width + x] = colourAt(l, x, y);
    return p;
}

}  // namespace

std::optional<Picture> decodeBitmap(const uint8_t* data, size_t size) {
    auto l = readLayout(data, size, false);
    if (!l) return std::nullopt;
    return colourPicture(*l);
}

std::optional<Picture> decodeIconImage(const uint8_t* data, size_t size) {
    auto l = readLayout(data, size, true);
    if (!l) return std::nullopt;
    // The mask has one bit per pixel whatever the colour depth, hence its own stride.
    size_t maskStride = strideOf(l->width, 1);
    const uint8_t* mask = l->rows + l->stride * static_cast<size_t>(l->height);
    // readLayout has proved that the colour rows end within the data, so `used` cannot exceed
    // `size`.
    size_t used = static_cast<size_t>(mask - data);
    if (size - used < maskStride * static_cast<size_t>(l->height)) return std::nullopt;
    Picture p = colourPicture(*l);
    p.mask.resize(p.pixels.size());
    for (int y = 0; y < l->height; ++y) {
        // The mask is read bottom-up without a test because readLayout refuses top-down icons.
        const uint8_t* row = mask + maskStride * static_cast<size_t>(l->height - 1 - y);
        for (int x = 0; x < l->width; ++x)
            p.mask[static_cast<size_t>(y) * l->width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return p;
}

uint16_t bestIconImage(const uint8_t* group, size_t size, int cx, int cy) {
    if (!group || size < 6 || u16(group) != 0 || u16(group + 2) != 1) return 0;
    uint16_t count = u16(group + 4);
    // Dividing the room after the 6-byte header by the 14-byte entry size gives the entries that
    // fit: 34 bytes hold two.
    if (count == 0 || (size - 6) / 14 < count) return 0;
    uint16_t best = 0;
    long bestDistance = 0;
    int bestWidth = 0, bestBits = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = group + 6 + 14 * static_cast<size_t>(i);
        // A side of 256 does not fit in a byte and is stored as 0.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        int bits = u16(e + 6);
        uint16_t id = u16(e + 12);
        // For 32 x 32, images of 16 x 16 and 48 x 48 are both 32 away, and the tie goes to 48.
        long distance = std::labs(static_cast<long>(w) - cx) + std::labs(static_cast<long>(h) - cy);
        // Nearest size first; between equally near sizes the larger shrinks better; then more colours.
        bool better = best == 0 || distance < bestDistance ||
                      (distance == bestDistance && (w > bestWidth || (w == bestWidth && bits > bestBits)));
        // An entry with id 0 is passed over, since 0 in `best` means that nothing has been chosen
        // yet.
        if (better && id != 0) {
            best = id;
            bestDistance = distance;
            bestWidth = w;
            bestBits = bits;
        }
    }
    return best;
}

Picture scaled(const Picture& p, int width, int height) {
    if (width == p.width && height == p.height) return p;
    Picture s;
    s.width = width;
    s.height = height;
    s.pixels.resize(static_cast<size_t>(width) * height);
    if (!p.mask.empty()) s.mask.resize(s.pixels.size());
    for (int y = 0; y < height; ++y) {
        // Rounding down keeps the source row below p.height: 2 rows stretched to 4 read rows 0, 0,
        // 1, 1. The product is 64-bit so that large sizes do not overflow.
        int sy = static_cast<int>(static_cast<int64_t>(y) * p.height / height);
        for (int x = 0; x < width; ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x) * p.width / width);
            size_t from = static_cast<size_t>(sy) * p.width + sx, to = static_cast<size_t>(y) * width + x;
            s.pixels[to] = p.pixels[from];
            if (!p.mask.empty()) s.mask[to] = p.mask[from];
        }
    }
    return s;
}

}  // namespace ce::res
