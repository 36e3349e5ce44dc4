// Decoding .wav data into the clip the host plays, and the device's record of what is playing.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "system/device_root.h"

namespace ce::sound {

// The rate every clip is converted to before it reaches the host.
inline constexpr int kDeviceRate = 44100;

// Decodes a wave file into 16-bit interleaved samples at kDeviceRate, mono or stereo: 8- and 16-bit PCM
// by the device itself, any other format SDL reads through SDL. Null, with `error` set, for data that is
// not a usable wave file.
std::shared_ptr<const host::AudioClip> decodeWav(std::string_view bytes, std::string& error);
// The same through SDL alone, whatever the format.
std::shared_ptr<const host::AudioClip> decodeWavWithSdl(std::string_view bytes, std::string& error);
int64_t durationMs(const host::AudioClip& clip);

// <root>/run/sound.txt: which process plays which sound since when.
struct State {
    pid_t pid = 0;
    std::string path;          // device path as the program gave it, UTF-8
    bool looped = false;
    int64_t startMs = 0;       // host monotonic ms
    int64_t durationMs = 0;    // of one pass
};

bool writeState(const DeviceRoot& root, const State& state);
// Removes the record when it belongs to `pid`.
void clearState(const DeviceRoot& root, pid_t pid);
std::optional<State> readState(const DeviceRoot& root);
// The sound audible now: a looped one until stopped, a single pass until it has run its length;
// none once the playing process is gone.
std::optional<State> playingNow(const DeviceRoot& root);
// "nothing", or `playing "\Windows\zorpa.wav" looped` (or `once`).
std::string describe(const DeviceRoot& root);

}  // namespace ce::sound
