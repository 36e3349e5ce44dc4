/*
 * Turns a RIFF/WAVE image held in memory into interleaved 16-bit samples at the device's rate.
 * decodePcmWav walks the chunks, takes the sample layout from the format chunk and, on reaching
 * the data, works out the frame counts, checks the output size and hands the raw bytes to
 * resample. That function reads its input through sampleAt, so it need not know whether samples
 * are stored in 8 or 16 bits. The format has to come before the data, and the caller's clip is
 * assigned only on success.
 */
#include "system/sound_pcm.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace ce::sound {
namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter.
uint32_t get16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t get32(const unsigned char* p) { return get16(p) | get16(p + 2) << 16; }

struct Format {
    uint32_t channels = 0, rate = 0, bits = 0;
};

// The samples of one channel of frame `frame` as 16-bit values.
int32_t sampleAt(const unsigned char* data, const Format& f, uint64_t frame, uint32_t channel) {
    // Counts samples, not bytes: in stereo, channel 1 of frame 3 is sample 7, which starts at byte
    // 14 when samples have 16 bits.
    const uint64_t index = frame * f.channels + channel;
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (f.bits == 8) return (static_cast<int32_t>(data[index]) - 128) * 256;
    return static_cast<int16_t>(get16(data + index * 2));
}

// Linear interpolation going up in rate; going down, the mean of the input frames each output frame
// covers, so high tones do not fold back as audible noise.
void resample(const unsigned char* data, const Format& f, uint64_t inFrames, int deviceRate, uint64_t outFrames,
              std::vector<int16_t>& out) {
    const uint64_t rate = f.rate, device = static_cast<uint64_t>(deviceRate);
    out.resize(outFrames * f.channels);
    for (uint64_t i = 0; i < outFrames; ++i) {
        const uint64_t from = i * rate / device;   // exact: no drift over long clips
        for (uint32_t c = 0; c < f.channels; ++c) {
            int32_t value;
            if (rate == device) {
                value = sampleAt(data, f, i, c);
            } else if (rate < device) {
                // The position between two input frames, in units of 1/device. From 22050 to
                // 44100, output frame 3 has from = 1 and frac = 22050, halfway between input
                // frames 1 and 2.
                const uint64_t frac = i * rate % device;
                const int32_t a = sampleAt(data, f, from, c);
                // The last input frame has no successor, so its value is held instead of reading
                // past the data.
                const int32_t b = from + 1 < inFrames ? sampleAt(data, f, from + 1, c) : a;
                // The product needs 64 bits: a step of up to 65535 times a fraction near 44100
                // does not fit in 32.
                value = a + static_cast<int32_t>((static_cast<int64_t>(b - a) * static_cast<int64_t>(frac)) /
                                                 static_cast<int64_t>(device));
            } else {
                uint64_t to = (i + 1) * rate / device;
                if (to > inFrames) to = inFrames;
                // Keeps at least one frame in the window, so the division below never has a zero
                // divisor.
                if (to <= from) to = from + 1;
                int64_t sum = 0;
                for (uint64_t k = from; k < to; ++k) sum += sampleAt(data, f, k, c);
                value = static_cast<int32_t>(sum / static_cast<int64_t>(to - from));
            }
            out[i * f.channels + c] = static_cast<int16_t>(value);
        }
    }
}

}  // namespace

PcmResult decodePcmWav(std::string_view bytes, int deviceRate, uint64_t maxOutputBytes,
                       std::shared_ptr<host::AudioClip>& clip, std::string& error) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a wave file";
        return PcmResult::Refused;
    }
    // The RIFF length is not trusted: writers get it wrong, and the chunks are checked one by one instead.
    Format format;
    bool haveFormat = false;
    size_t pos = 12;
    // pos never passes size, because larger advances are refused below, so this subtraction cannot
    // wrap.
    while (size - pos >= 8) {
        const unsigned char* chunk = data + pos;
        const uint32_t length = get32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || available < 16) {
                error = "wave file with a short format chunk";
                return PcmResult::Refused;
            }
            const uint32_t tag = get16(chunk + 8);
            format.channels = get16(chunk + 10);
            format.rate = get32(chunk + 12);
            format.bits = get16(chunk + 22);
            // Other leaves error unset, unlike Refused. Zero channels get past this test and are
            // refused by the next one.
            if (tag != 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16)) return PcmResult::Other;
            if (format.channels == 0 || format.rate == 0) {
                error = "wave file without channels or rate";
                return PcmResult::Refused;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "wave data before its format";
                return PcmResult::Refused;
            }
            // A file cut short keeps the whole frames it has.
            const uint64_t frameBytes = format.channels * format.bits / 8;
            // The division drops a partial frame: 1003 bytes of 16-bit stereo give 250 frames.
            // frameBytes is at least 1, since the format checks have passed.
            const uint64_t inFrames = (length < available ? length : available) / frameBytes;
            const uint64_t outFrames = inFrames * static_cast<uint64_t>(deviceRate) / format.rate;
            // Checked before resample allocates, so an oversized clip costs no memory.
            if (outFrames * format.channels * sizeof(int16_t) > maxOutputBytes) {
                error = "wave file too long";
                return PcmResult::Refused;
            }
            auto decoded = std::make_shared<host::AudioClip>();
            decoded->channels = static_cast<int>(format.channels);
            decoded->rate = deviceRate;
            resample(data + body, format, inFrames, deviceRate, outFrames, decoded->samples);
            clip = std::move(decoded);
            return PcmResult::Decoded;
        }
        // Chunks are padded to an even length; one running past the end ends the search.
        const uint64_t advance = 8 + static_cast<uint64_t>(length) + (length & 1);
        // Computed in 64 bits, so a length near 4 GB cannot wrap round to a small step. A chunk of
        // length 5 advances 14 bytes: header, body and one pad byte.
        if (advance > size - pos) break;
        pos += static_cast<size_t>(advance);
    }
    error = haveFormat ? "wave file without data" : "wave file without a format";
    return PcmResult::Refused;
}

}  // namespace ce::sound
