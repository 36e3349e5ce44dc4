// The host's audio output, shared by both hosts: one clip at a time, looped or once. A speaker without
// an output (none can be opened, or the silent sink is chosen) keeps the same state by the clock.
#pragma once
#include <SDL.h>

#include <functional>
#include <memory>
#include <mutex>

#include "host.h"

namespace ce::host {

// CEDEVICE_AUDIO=none: no sound reaches the host's output (test runs make no noise).
bool silentSink();

// Held while SDL's audio is set up or taken down: the speaker does it on a thread of its own, the
// microphone on the program's.
std::mutex& audioSetUpMutex();

class Speaker {
public:
    // `beforeOpen` runs on the thread that opens the output, first (the SDL host waits there for its own
    // SDL set-up).
    explicit Speaker(bool audible, std::function<void()> beforeOpen = {})
        : audible_(audible && !silentSink()), beforeOpen_(std::move(beforeOpen)) {}
    ~Speaker() { close(); }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Never waits for the output: the first sound opens it on a thread of its own (looking for a sound
    // server takes 10 to several 100 ms), and plays from its start once it is open.
    void play(std::shared_ptr<const AudioClip> clip, bool loop);
    bool playing();
    // The clip playing looped (as converted for the output), or null.
    std::shared_ptr<const AudioClip> loopingClip();
    // Lets go of the output (before SDL itself is shut down).
    void close();

private:
    void open(int rate, int channels);
    std::shared_ptr<const AudioClip> convert(const AudioClip& in);
    void mix(Uint8* stream, int len);
    // A clip's time by the clock, for as long as there is no output.
    bool playsByClock() const;

    const bool audible_;
    const std::function<void()> beforeOpen_;
    int openRate_ = 0, openChannels_ = 0;   // what the first sound asked the output for
    SDL_Thread* opener_ = nullptr;   // SDL's own: it frees what SDL keeps for the thread when it ends
    std::mutex mutex_;     // what follows, against the opening thread; mix() has SDL's device lock
    bool tried_ = false;   // an output was asked for once; not again when there was none
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 22050, channels_ = 1;
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    size_t position_ = 0;
    int64_t startedMs_ = 0;
};

}  // namespace ce::host
