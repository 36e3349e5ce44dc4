/*
 * Plays one clip at a time through an SDL audio device that the first clip causes to be opened on
 * a separate thread. play() stores clip, loop flag, position and start time; open() takes that
 * state over once the device exists, and mix() then copies samples from it into SDL's buffer.
 * Until then, or for good when opening fails, playing() answers from the clock instead of the
 * sample position. mutex_ is taken before SDL's device lock, and close() joins the opening thread
 * before taking mutex_, because open() needs that mutex to finish.
 */
#include "speaker.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ce::host {
namespace {

// Steady time, so setting the host's wall clock neither shortens nor prolongs a clip timed by it.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool silentSink() {
    const char* v = std::getenv("CEDEVICE_AUDIO");
    return v && std::strcmp(v, "none") == 0;
}

std::mutex& audioSetUpMutex() {
    static std::mutex m;
    return m;
}

void Speaker::play(std::shared_ptr<const AudioClip> clip, bool loop) {
    std::lock_guard lock(mutex_);
    // A null clip does not use up the single attempt. The rate and channels are stored before the
    // thread starts, so open() can be given them without taking mutex_.
    if (audible_ && !tried_ && clip) {
        tried_ = true;
        openRate_ = clip->rate;
        openChannels_ = clip->channels;
        opener_ = SDL_CreateThread(
            [](void* self) {
                auto* speaker = static_cast<Speaker*>(self);
                speaker->open(speaker->openRate_, speaker->openChannels_);
                return 0;
            },
            "speaker", this);
    }
    // Done before the device lock, so the audio thread is not held up by a conversion. A failed
    // conversion leaves null, which pauses the device below.
    if (device_ && clip && (clip->rate != rate_ || clip->channels != channels_)) clip = convert(*clip);
    // mix() reads clip, loop flag and position under this lock, not under mutex_, so they must
    // change together here.
    if (device_) SDL_LockAudioDevice(device_);
    clip_ = std::move(clip);
    loop_ = loop;
    position_ = 0;
    startedMs_ = nowMs();
    if (device_) {
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, clip_ ? 0 : 1);
    }
}

bool Speaker::playing() {
    std::lock_guard lock(mutex_);
    if (device_) {
        SDL_LockAudioDevice(device_);
        const bool p = clip_ && (loop_ || position_ < clip_->samples.size());
        SDL_UnlockAudioDevice(device_);
        return p;
    }
    return playsByClock();
}

std::shared_ptr<const AudioClip> Speaker::loopingClip() {
    std::lock_guard lock(mutex_);
    if (device_) SDL_LockAudioDevice(device_);
    // The copied pointer keeps the clip alive after a later play() replaces it.
    auto clip = loop_ ? clip_ : nullptr;
    if (device_) SDL_UnlockAudioDevice(device_);
    return clip;
}

bool Speaker::playsByClock() const {
    if (!clip_) return false;
    if (loop_) return true;
    // Samples are counted over all channels: 44100 samples in stereo are 22050 frames, which at
    // 22050 Hz last 1000 ms. A rate of 0 gives no duration, so such a clip has ended at once
    // unless looped.
    const size_t frames = clip_->samples.size() / static_cast<size_t>(clip_->channels > 0 ? clip_->channels : 1);
    const int64_t durationMs = clip_->rate > 0 ? static_cast<int64_t>(frames) * 1000 / clip_->rate : 0;
    return nowMs() - startedMs_ < durationMs;
}

void Speaker::close() {
    // A second call, as from the destructor, finds neither thread nor device and returns early.
    if (opener_) SDL_WaitThread(opener_, nullptr);
    opener_ = nullptr;
    std::lock_guard lock(mutex_);
    if (!device_) return;
    std::lock_guard setUp(audioSetUpMutex());
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL used for the sound alone (a headless host) lets go of all it holds, the bus connection its
    // audio thread made for its priority included.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    device_ = 0;
}

// On the opening thread. The sound asked for meanwhile starts from its beginning; one that has ended by
// the clock is not played.
void Speaker::open(int rate, int channels) {
    if (beforeOpen_) beforeOpen_();
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    {
        // Released before mutex_ is taken below, since close() takes the two in the opposite
        // order.
        std::lock_guard setUp(audioSetUpMutex());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = 1024;
        want.userdata = this;
        want.callback = [](void* self, Uint8* stream, int len) { static_cast<Speaker*>(self)->mix(stream, len); };
        // With 0 allowed changes SDL adapts to the hardware itself, so mix() can rely on 16-bit
        // samples.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
    }
    std::lock_guard lock(mutex_);
    rate_ = have.freq;
    channels_ = have.channels;
    if (!playsByClock()) clip_.reset();
    if (clip_ && (clip_->rate != rate_ || clip_->channels != channels_)) clip_ = convert(*clip_);
    position_ = 0;
    device_ = device;   // paused since it was opened: mix() has not run yet
    SDL_PauseAudioDevice(device_, clip_ ? 0 : 1);
}

// Brings a clip to the rate and channels the output was opened with.
std::shared_ptr<const AudioClip> Speaker::convert(const AudioClip& in) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(in.channels), in.rate, AUDIO_S16SYS,
                          static_cast<Uint8>(channels_), rate_) < 0)
        return nullptr;
    // SDL converts in place, so the buffer must hold the largest stage: 1000 samples with len_mult
    // 2 need 4000 bytes.
    std::vector<uint8_t> buf(in.samples.size() * 2 * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(buf.data(), in.samples.data(), in.samples.size() * 2);
    cvt.buf = buf.data();
    cvt.len = static_cast<int>(in.samples.size() * 2);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return nullptr;
    auto out = std::make_shared<AudioClip>();
    const int bytes = cvt.needed ? cvt.len_cvt : cvt.len;
    out->samples.assign(reinterpret_cast<int16_t*>(buf.data()), reinterpret_cast<int16_t*>(buf.data()) + bytes / 2);
    out->rate = rate_;
    out->channels = channels_;
    return out;
}

// Runs on SDL's audio thread with the device locked against play().
void Speaker::mix(Uint8* stream, int len) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    // The length is in bytes: 4096 make 2048 samples. Whatever the clip does not fill is written
    // as zero, which is silence.
    const size_t count = static_cast<size_t>(len) / 2;
    for (size_t i = 0; i < count; ++i) {
        int16_t v = 0;
        if (clip_ && !clip_->samples.empty()) {
            // Wrapping just before the read leaves no silent sample between two rounds of a loop.
            if (position_ >= clip_->samples.size() && loop_) position_ = 0;
            if (position_ < clip_->samples.size()) v = clip_->samples[position_++];
        }
        out[i] = v;
    }
}

}  // namespace ce::host
