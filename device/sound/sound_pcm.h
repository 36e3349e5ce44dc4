// Our own reader of uncompressed RIFF/WAVE data (8-bit unsigned or 16-bit signed, mono or stereo, any
// rate), so that playing the usual alarm sounds needs no audio library at all.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"

namespace ce::sound {

enum class PcmResult {
    Decoded,   // `clip` holds the sound at the device rate
    Refused,   // damaged or not a wave file: `error` says why
    Other,     // a wave file of another encoding (compressed, float, 24-bit, more channels)
};

// Decodes `bytes` into 16-bit interleaved samples at `deviceRate`. The data is untrusted: every chunk is
// checked against the bytes there are, and the output is limited to `maxOutputBytes`.
PcmResult decodePcmWav(std::string_view bytes, int deviceRate, uint64_t maxOutputBytes,
                       std::shared_ptr<host::AudioClip>& clip, std::string& error);

}  // namespace ce::sound
