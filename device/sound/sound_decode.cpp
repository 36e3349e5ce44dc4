#include <SDL.h>

#include <cstring>
#include <vector>

#include "sound.h"
#include "sound/sound_pcm.h"

namespace ce::sound {
namespace {

// Longest clip accepted after conversion (about six minutes of stereo), so a small file of a tiny
// rate cannot make the device allocate without bound.
constexpr uint64_t kMaxOutputBytes = 64ull << 20;

struct WavDeleter {
    void operator()(Uint8* p) const { SDL_FreeWAV(p); }
};

}  // namespace

std::shared_ptr<const host::AudioClip> decodeWav(std::string_view bytes, std::string& error) {
    // Plain PCM is read here; loading SDL2 only to read it cost a running program's first alarm tens of
    // milliseconds. Other encodings still go to SDL.
    std::shared_ptr<host::AudioClip> clip;
    switch (decodePcmWav(bytes, kDeviceRate, kMaxOutputBytes, clip, error)) {
    case PcmResult::Decoded: return clip;
    case PcmResult::Refused: return nullptr;
    case PcmResult::Other: break;
    }
    return decodeWavWithSdl(bytes, error);
}

std::shared_ptr<const host::AudioClip> decodeWavWithSdl(std::string_view bytes, std::string& error) {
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
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &raw, &rawLen)) {
        error = std::string("not a usable wave file: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Uint8, WavDeleter> data(raw);
    if (spec.channels == 0 || spec.freq <= 0) {
        error = "wave file without channels or rate";
        return nullptr;
    }
    const int outChannels = spec.channels == 1 ? 1 : 2;
    const uint64_t inFrameBytes = static_cast<uint64_t>(SDL_AUDIO_BITSIZE(spec.format)) / 8 * spec.channels;
    if (inFrameBytes == 0) {
        error = "wave file with an unknown sample size";
        return nullptr;
    }
    const uint64_t outBytes = rawLen / inFrameBytes * kDeviceRate / static_cast<uint64_t>(spec.freq) * outChannels * 2;
    if (outBytes > kMaxOutputBytes) {
        error = "wave file too long";
        return nullptr;
    }
    // One conversion over the whole clip: a stream would keep the resampler's last frames back.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, static_cast<Uint8>(outChannels),
                          kDeviceRate) < 0) {
        error = std::string("cannot convert the wave data: ") + SDL_GetError();
        return nullptr;
    }
    const Uint32 inLen = static_cast<Uint32>(rawLen / inFrameBytes * inFrameBytes);
    std::vector<Uint8> work(static_cast<size_t>(inLen) * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    if (inLen > 0) std::memcpy(work.data(), data.get(), inLen);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(inLen);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("cannot convert the wave data: ") + SDL_GetError();
        return nullptr;
    }
    const size_t outLen = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : inLen;
    auto clip = std::make_shared<host::AudioClip>();
    clip->channels = outChannels;
    clip->rate = kDeviceRate;
    clip->samples.resize(outLen / sizeof(int16_t) / static_cast<size_t>(outChannels) * static_cast<size_t>(outChannels));
    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(int16_t));
    return clip;
}

int64_t durationMs(const host::AudioClip& clip) {
    if (clip.channels <= 0 || clip.rate <= 0) return 0;
    const int64_t frames = static_cast<int64_t>(clip.samples.size()) / clip.channels;
    return (frames * 1000 + clip.rate - 1) / clip.rate;
}

}  // namespace ce::sound
