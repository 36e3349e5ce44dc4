// The host's audio output, shared by both hosts: one clip at a time, looped or once. A speaker without
// an output (none can be opened, or the silent sink is chosen) keeps the same state by the clock.
#pragma once
#include <SDL.h>

#include <memory>
#include <mutex>

#include "host.h"

namespace ce::host {

// CEDEVICE_AUDIO=none: no sound reaches the host's output (test runs make no noise).
bool silentSink();

class Speaker {
public:
    explicit Speaker(bool audible) : audible_(audible && !silentSink()) {}
    ~Speaker() { close(); }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void play(std::shared_ptr<const AudioClip> clip, bool loop);
    bool playing();
    // Lets go of the output (before SDL itself is shut down).
    void close();

private:
    void open(int rate, int channels);
    std::shared_ptr<const AudioClip> convert(const AudioClip& in);
    void mix(Uint8* stream, int len);

    bool audible_;
    bool tried_ = false;   // an output was asked for once; not again when there was none
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 22050, channels_ = 1;
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    size_t position_ = 0;
    int64_t startedMs_ = 0;
};

}  // namespace ce::host
