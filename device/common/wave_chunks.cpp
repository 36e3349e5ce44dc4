#include "common/wave_chunks.h"

#include <cstring>

namespace ce::wave {

Layout findChunks(const uint8_t* data, size_t size, Chunks& out) {
    out = Chunks{};
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Layout::NotWave;
    // The RIFF length is not trusted: writers get it wrong, and the chunks are checked one by one instead.
    bool haveFormat = false;
    size_t pos = 12;
    while (size - pos >= 8) {
        const uint8_t* chunk = data + pos;
        const uint32_t length = get32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || available < 16) return Layout::ShortFormat;
            out.format.tag = get16(chunk + 8);
            out.format.channels = get16(chunk + 10);
            out.format.rate = get32(chunk + 12);
            out.format.bits = get16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return Layout::DataBeforeFormat;
            out.samples = data + body;
            out.sampleBytes = length < available ? length : available;
            return Layout::Found;
        }
        // Chunks are padded to an even length; one running past the end ends the search.
        const uint64_t advance = 8 + static_cast<uint64_t>(length) + (length & 1);
        if (advance > size - pos) break;
        pos += static_cast<size_t>(advance);
    }
    return haveFormat ? Layout::NoData : Layout::NoFormat;
}

}  // namespace ce::wave
