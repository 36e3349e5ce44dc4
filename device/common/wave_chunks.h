// Where a RIFF/WAVE file keeps its format and its samples. The bytes are untrusted: every chunk is checked
// against the bytes there are, and nothing outside them is read. Callers decide which formats they take.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ce::wave {

inline uint32_t get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
inline uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

struct Format {
    uint32_t tag = 0;        // 1: uncompressed PCM
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
};

enum class Layout {
    Found,              // format and samples
    NotWave,            // no "RIFF....WAVE" header
    ShortFormat,        // a format chunk of fewer than 16 bytes
    NoFormat,           // no format chunk before the end
    DataBeforeFormat,   // samples whose format is not known yet
    NoData,             // a format (filled in) but no samples
};

struct Chunks {
    Format format;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;   // a data chunk cut short keeps the bytes it has
};

// Walks the chunks up to the first "data" one; the last "fmt " before it gives the format.
Layout findChunks(const uint8_t* data, size_t size, Chunks& out);

}  // namespace ce::wave
