/*
 * A host with no screen, input, clipboard or microphone: those calls do nothing or report failure,
 * while sound goes through a Speaker built with the same `audible` flag the host keeps.
 */
#pragma once
#include "host.h"
#include "speaker.h"

namespace ce::host {

class HeadlessHost : public Host {
public:
    // `audible`: the sound still reaches the host's output (a program without a display to show on).
    explicit HeadlessHost(bool audible) : audible_(audible), speaker_(audible) {}
    void present(const gdi::Surface&, const RECT&) override {}
    int wakeFd() override { return -1; }
    void takeInput(std::vector<InputEvent>&) override {}
    void raise() override {}
    void setWaitCursor(bool) override {}
    void play(std::shared_ptr<const AudioClip> clip, bool loop) override { speaker_.play(std::move(clip), loop); }
    bool playing() override { return speaker_.playing(); }
    std::shared_ptr<const AudioClip> loopingClip() override { return speaker_.loopingClip(); }
    void setClipboardText(const std::u16string&) override {}
    bool clipboardText(std::u16string&) override { return false; }
    bool startRecording(int, int) override { return false; }
    std::vector<int16_t> stopRecording() override { return {}; }
    const char* name() const override { return "headless"; }
    // Without a screen, a person can notice this host only by its sound.
    bool attended() const override { return audible_; }

private:
    bool audible_;
    Speaker speaker_;
};

// Null only when the host's event descriptors cannot be made; a display that fails to open is
// reported later, as a DisplayLost input event.
std::unique_ptr<Host> makeSdlHost(int screenWidth, int screenHeight, const WindowOptions& options);

}  // namespace ce::host
