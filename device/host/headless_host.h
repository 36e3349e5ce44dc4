#pragma once
#include "host.h"

namespace ce::host {

class HeadlessHost : public Host {
public:
    void present(const gdi::Surface&, const RECT&) override {}
    int wakeFd() override { return -1; }
    void takeInput(std::vector<InputEvent>&) override {}
    void raise() override {}
    void setWaitCursor(bool) override {}
    void play(std::shared_ptr<const AudioClip> clip, bool loop) override;
    bool playing() override;
    void setClipboardText(const std::u16string&) override {}
    bool clipboardText(std::u16string&) override { return false; }
    bool startRecording(int, int) override { return false; }
    std::vector<int16_t> stopRecording() override { return {}; }
    const char* name() const override { return "headless"; }

private:
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    int64_t startedMs_ = 0;
};

std::unique_ptr<Host> makeHeadlessHost();
std::unique_ptr<Host> makeSdlHost(int screenWidth, int screenHeight, int scale);

}  // namespace ce::host
