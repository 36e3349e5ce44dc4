/*
 * Turns a wave file held in memory into a clip of 16-bit samples at the device's rate, and
 * computes how long a clip plays. decodeWav lets SDL parse the file, bounds the converted size,
 * and then runs the data through an SDL audio stream. Each failure returns null with a message in
 * `error`.
 */
#include <SDL.h>

#include "sound.h"

namespace ce::sound {
namespace {

// Longest clip accepted after conversion (about six minutes of stereo), so a small file of a tiny
// rate cannot make the device allocate without bound.
constexpr uint64_t kMaxOutputBytes = 64ull << 20;

struct WavDeleter {
    void operator()(Uint8* p) const { SDL_FreeWAV(p); }
};
struct StreamDeleter {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

}  // namespace

std::shared_ptr<const host::AudioClip> decodeWav(std::string_view bytes, std::string& error) {
    // SDL takes the size as an int, so the upper bound keeps the cast below exact.
    if (bytes.empty() || bytes.size() > INT32_MAX) {
        error = "not a wave file";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec spec{};
    Uint8* raw = nullptr;
    Uint32 rawLen = 0;
    // The argument 1 makes SDL close `rw`, on failure too, so it must not be closed here.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &raw, &rawLen)) {
        error = std::string("not a usable wave file: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Uint8, WavDeleter> data(raw);
    if (spec.channels == 0 || spec.freq <= 0) {
        error = "wave file without channels or rate";
        return nullptr;
    }
    // Mono stays mono; anything wider is converted to stereo.
    const int outChannels = spec.channels == 1 ? 1 : 2;
    const uint64_t inFrameBytes = static_cast<uint64_t>(SDL_AUDIO_BITSIZE(spec.format)) / 8 * spec.channels;
    if (inFrameBytes == 0) {
        error = "wave file with an unknown sample size";
        return nullptr;
    }
    // Estimated before any conversion memory is taken. For 88200 bytes of 16-bit stereo at 22050
    // Hz, 4-byte frames give 22050 frames, hence kDeviceRate output frames of 4 bytes.
    const uint64_t outBytes = rawLen / inFrameBytes * kDeviceRate / static_cast<uint64_t>(spec.freq) * outChannels * 2;
    if (outBytes > kMaxOutputBytes) {
        error = "wave file too long";
        return nullptr;
    }
    std::unique_ptr<SDL_AudioStream, StreamDeleter> stream(
        SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, static_cast<Uint8>(outChannels),
                           kDeviceRate));
    if (!stream) {
        error = std::string("cannot convert the wave data: ") + SDL_GetError();
        return nullptr;
    }
    // The flush releases the tail the converter holds back; without it the clip's end would be
    // missing.
    if (SDL_AudioStreamPut(stream.get(), data.get(), static_cast<int>(rawLen)) != 0 ||
        SDL_AudioStreamFlush(stream.get()) != 0) {
        error = std::string("cannot convert the wave data: ") + SDL_GetError();
        return nullptr;
    }
    auto clip = std::make_shared<host::AudioClip>();
    clip->channels = outChannels;
    clip->rate = kDeviceRate;
    const int available = SDL_AudioStreamAvailable(stream.get());
    clip->samples.resize(static_cast<size_t>(available) / sizeof(int16_t));
    const int got = SDL_AudioStreamGet(stream.get(), clip->samples.data(), available);
    if (got < 0) {
        error = std::string("cannot convert the wave data: ") + SDL_GetError();
        return nullptr;
    }
    // Trims to what was delivered, in whole frames: 5 stereo samples become 4.
    clip->samples.resize(static_cast<size_t>(got) / sizeof(int16_t) / outChannels * outChannels);
    return clip;
}

int64_t durationMs(const host::AudioClip& clip) {
    if (clip.channels <= 0 || clip.rate <= 0) return 0;
    const int64_t frames = static_cast<int64_t>(clip.samples.size()) / clip.channels;
    // Rounds up, so a single frame at 22050 Hz lasts 1 ms, not 0.
    return (frames * 1000 + clip.rate - 1) / clip.rate;
}

}  // namespace ce::sound
