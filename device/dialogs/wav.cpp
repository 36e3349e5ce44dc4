/*
 * Converts between 16-bit PCM samples in memory and WAV bytes. Encoding writes a fixed 44-byte
 * header followed by the samples; decoding walks the chunks until it meets the sample data, which
 * must come after a format chunk. Decoding also takes 8-bit files and widens them, so both
 * directions share one sample type. Multi-byte values are assembled byte by byte, so the result
 * does not depend on the host's byte order or alignment.
 */
#include "dialogs/wav.h"

#include <cstring>

namespace ce::dialogs {
namespace {

// Low byte first; bits above the low 16 are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Byte by byte: GCC 12 warns falsely (-Wstringop-overflow) on inserting a 4-byte range at the end.
void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

uint32_t get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
// The halves are already unsigned 32-bit values, so the shift cannot run into a sign bit.
uint32_t get32(const uint8_t* p) { return get16(p) | (get16(p + 2) << 16); }

}  // namespace

std::vector<uint8_t> encodeWav(const PcmAudio& audio) {
    const uint32_t channels = static_cast<uint32_t>(audio.channels);
    const uint32_t rate = static_cast<uint32_t>(audio.rate);
    // The sample vector counts the values of all channels together, so the channel count does not
    // enter here.
    const uint32_t dataBytes = static_cast<uint32_t>(audio.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header, hence 44 - 8 = 36. For 100 samples it is 236
    // and the data size is 200.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);                      // PCM
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * 2);    // bytes per second
    put16(out, channels * 2);           // block align
    put16(out, 16);                     // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (int16_t s : audio.samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

std::optional<PcmAudio> decodeWav(const uint8_t* data, size_t size) {
    // The RIFF size field at offset 4 is not checked; the real buffer size sets the limits.
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::nullopt;
    bool haveFormat = false;
    uint32_t channels = 0, rate = 0, bits = 0;
    size_t pos = 12;
    // `pos` never passes `size`, so the subtraction cannot wrap; the check before each advance
    // keeps it that way.
    while (size - pos >= 8) {
        const uint8_t* chunk = data + pos;
        uint32_t length = get32(chunk + 4);
        size_t body = pos + 8;
        size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the stated length and the bytes really present must cover the 16 bytes of
            // fields read below. Offsets from `chunk` include its 8-byte header.
            if (length < 16 || available < 16) return std::nullopt;
            if (get16(chunk + 8) != 1) return std::nullopt;   // compressed formats are not taken
            channels = get16(chunk + 10);
            rate = get32(chunk + 12);
            bits = get16(chunk + 22);
            if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000 || (bits != 8 && bits != 16))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            // A truncated file keeps what it has.
            size_t bytes = length < available ? length : available;
            PcmAudio audio;
            audio.rate = static_cast<int>(rate);
            audio.channels = static_cast<int>(channels);
            const uint8_t* p = data + body;
            if (bits == 16) {
                size_t n = bytes / 2;
                // Drops an incomplete last frame: 7 stereo samples become 6.
                n -= n % channels;
                audio.samples.resize(n);
                for (size_t i = 0; i < n; ++i) audio.samples[i] = static_cast<int16_t>(get16(p + 2 * i));
            } else {
                size_t n = bytes - bytes % channels;
                audio.samples.resize(n);
                // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                for (size_t i = 0; i < n; ++i) audio.samples[i] = static_cast<int16_t>((p[i] - 128) * 256);
            }
            return audio;
        }
        // Chunks are padded to even lengths.
        size_t advance = 8 + static_cast<size_t>(length) + (length & 1);
        // A 5-byte chunk advances 8 + 5 + 1 = 14. One that claims to run past the end stops the
        // search, and the result is nullopt.
        if (advance > size - pos) break;
        pos += advance;
    }
    return std::nullopt;
}

}  // namespace ce::dialogs
