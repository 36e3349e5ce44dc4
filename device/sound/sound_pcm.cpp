/*
 * Turns uncompressed wave bytes into interleaved 16-bit samples at the device's rate. decodePcmWav
 * has wave::findChunks locate the format and the samples, decides whether the data is decoded,
 * refused or left to another decoder, and checks the output size before anything is allocated.
 * resample then builds the output frame by frame, reading its input through sampleAt, which hides
 * the sample width. The caller's clip is set only on success.
 */
#include "sound/sound_pcm.h"

#include <cstdint>
#include <vector>

#include "common/wave_chunks.h"

namespace ce::sound {
namespace {

using Format = wave::Format;

// The samples of one channel of frame `frame` as 16-bit values.
int32_t sampleAt(const unsigned char* data, const Format& f, uint64_t frame, uint32_t channel) {
    const uint64_t index = frame * f.channels + channel;
    // Unsigned 8-bit samples are silent at 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
    // 32512.
    if (f.bits == 8) return (static_cast<int32_t>(data[index]) - 128) * 256;
    return static_cast<int16_t>(wave::get16(data + index * 2));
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
                // From 22050 to 44100, output frame 3 has from = 1 and frac = 22050, which is
                // halfway between input frames 1 and 2.
                const uint64_t frac = i * rate % device;
                const int32_t a = sampleAt(data, f, from, c);
                // The last input frame has no successor, so its value is held.
                const int32_t b = from + 1 < inFrames ? sampleAt(data, f, from + 1, c) : a;
                value = a + static_cast<int32_t>((static_cast<int64_t>(b - a) * static_cast<int64_t>(frac)) /
                                                 static_cast<int64_t>(device));
            } else {
                // From 88200 to 44100, output frame 1 is the mean of input frames 2 and 3.
                uint64_t to = (i + 1) * rate / device;
                if (to > inFrames) to = inFrames;
                // Keeps at least one frame in the mean, so the division below is never by zero.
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
    wave::Chunks chunks;
    const wave::Layout layout =
        wave::findChunks(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), chunks);
    switch (layout) {
    case wave::Layout::NotWave: error = "not a wave file"; return PcmResult::Refused;
    case wave::Layout::ShortFormat: error = "wave file with a short format chunk"; return PcmResult::Refused;
    case wave::Layout::NoFormat: error = "wave file without a format"; return PcmResult::Refused;
    case wave::Layout::DataBeforeFormat: error = "wave data before its format"; return PcmResult::Refused;
    case wave::Layout::NoData:
    case wave::Layout::Found: break;
    }
    const Format& format = chunks.format;
    // Tested before the missing rate and missing data below, so another encoding with those faults
    // is still reported as Other, not Refused.
    if (format.tag != 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16)) return PcmResult::Other;
    if (format.channels == 0 || format.rate == 0) {
        error = "wave file without channels or rate";
        return PcmResult::Refused;
    }
    if (layout == wave::Layout::NoData) {
        error = "wave file without data";
        return PcmResult::Refused;
    }
    // A file cut short keeps the whole frames it has.
    const uint64_t frameBytes = format.channels * format.bits / 8;
    // For 16-bit stereo a frame is 4 bytes, so 10 bytes give 2 frames and the last 2 bytes are
    // dropped.
    const uint64_t inFrames = chunks.sampleBytes / frameBytes;
    // Rounding down keeps the first input frame that resample reads for each output frame below
    // inFrames.
    const uint64_t outFrames = inFrames * static_cast<uint64_t>(deviceRate) / format.rate;
    if (outFrames * format.channels * sizeof(int16_t) > maxOutputBytes) {
        error = "wave file too long";
        return PcmResult::Refused;
    }
    auto decoded = std::make_shared<host::AudioClip>();
    decoded->channels = static_cast<int>(format.channels);
    decoded->rate = deviceRate;
    resample(chunks.samples, format, inFrames, deviceRate, outFrames, decoded->samples);
    clip = std::move(decoded);
    return PcmResult::Decoded;
}

}  // namespace ce::sound
