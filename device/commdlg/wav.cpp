/*
 * Builds a RIFF/WAVE byte vector from 16-bit samples and turns such bytes back into a clip.
 * Encoding appends the header fields in file order through small little-endian helpers, then the
 * samples. Decoding leaves the walk over the chunks to wave::findChunks, checks the format it
 * found and brings the samples to signed 16 bits.
 */
#include "commdlg/wav.h"

#include "common/wave_chunks.h"

namespace ce::dialogs {
namespace {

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

}  // namespace

std::vector<uint8_t> encodeWav(const host::AudioClip& audio) {
    const uint32_t channels = static_cast<uint32_t>(audio.channels);
    const uint32_t rate = static_cast<uint32_t>(audio.rate);
    const uint32_t dataBytes = static_cast<uint32_t>(audio.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 + dataBytes - 8. Two samples make 4
    // data bytes, so 40 is written.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);                      // PCM
    put16(out, channels);
    put32(out, rate);
    // For stereo at 44100 Hz this is 44100 * 2 * 2 = 176400.
    put32(out, rate * channels * 2);    // bytes per second
    put16(out, channels * 2);           // block align
    put16(out, 16);                     // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (int16_t s : audio.samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

std::optional<host::AudioClip> decodeWav(const uint8_t* data, size_t size) {
    wave::Chunks chunks;
    if (wave::findChunks(data, size, chunks) != wave::Layout::Found) return std::nullopt;
    const wave::Format& f = chunks.format;
    // Compressed formats are not taken.
    if (f.tag != 1 || f.channels < 1 || f.channels > 2 || f.rate < 1000 || f.rate > 192000 ||
        (f.bits != 8 && f.bits != 16))
        return std::nullopt;
    host::AudioClip audio;
    audio.rate = static_cast<int>(f.rate);
    audio.channels = static_cast<int>(f.channels);
    const uint8_t* p = chunks.samples;
    const size_t bytes = chunks.sampleBytes;
    if (f.bits == 16) {
        size_t n = bytes / 2;
        // Drops a last frame that lacks a channel: 7 bytes of stereo hold 3 whole samples, of
        // which 2 are kept.
        n -= n % f.channels;
        audio.samples.resize(n);
        for (size_t i = 0; i < n; ++i) audio.samples[i] = static_cast<int16_t>(wave::get16(p + 2 * i));
    } else {
        size_t n = bytes - bytes % f.channels;
        audio.samples.resize(n);
        // 8-bit WAVE samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0
        // and 255 becomes 32512.
        for (size_t i = 0; i < n; ++i) audio.samples[i] = static_cast<int16_t>((p[i] - 128) * 256);
    }
    return audio;
}

}  // namespace ce::dialogs
