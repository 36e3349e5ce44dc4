// The host without a display: the screen stays in memory, sounds keep their state without output.
#include "headless_host.h"

#include <chrono>

namespace ce::host {
namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void HeadlessHost::play(std::shared_ptr<const AudioClip> clip, bool loop) {
    clip_ = std::move(clip);
    loop_ = loop;
    startedMs_ = nowMs();
}

bool HeadlessHost::playing() {
    if (!clip_) return false;
    if (loop_) return true;
    size_t frames = clip_->samples.size() / static_cast<size_t>(clip_->channels > 0 ? clip_->channels : 1);
    int64_t durationMs = clip_->rate > 0 ? static_cast<int64_t>(frames) * 1000 / clip_->rate : 0;
    return nowMs() - startedMs_ < durationMs;
}

std::unique_ptr<Host> makeHeadlessHost() { return std::make_unique<HeadlessHost>(); }

}  // namespace ce::host
