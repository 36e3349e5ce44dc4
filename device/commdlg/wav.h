// 16-bit PCM audio (the host's clips) and its RIFF/WAVE file form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host.h"

namespace ce::dialogs {

// A canonical 44-byte header followed by the samples, little-endian.
std::vector<uint8_t> encodeWav(const host::AudioClip& audio);
// Uncompressed PCM of 8 or 16 bits, 1 or 2 channels; unknown chunks are skipped. Nullopt for anything else
// or a damaged file (the data is untrusted and never read past `size`).
std::optional<host::AudioClip> decodeWav(const uint8_t* data, size_t size);

}  // namespace ce::dialogs
