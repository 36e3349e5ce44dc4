/*
 * Keeps the record of the playing sound as a small text file of key and value lines in the run
 * directory, where other processes can read it. writeState and clearState change it under an
 * exclusive lock; readState takes no lock and accepts only a complete record. playingNow judges by
 * the process and the clock whether the record still holds, and describe puts the answer into
 * words.
 */
#include <charconv>
#include <sstream>
#include <system_error>

#include "sound.h"
#include "system/spawn.h"
#include "system/clock.h"
#include "system/file_lock.h"

namespace ce::sound {
namespace {

std::filesystem::path stateFile(const DeviceRoot& root) { return root.runDir() / "sound.txt"; }
std::filesystem::path lockFile(const DeviceRoot& root) { return root.runDir() / "sound.lock"; }

template <typename T>
bool parseInt(std::string_view s, T& out) {
    // The whole text must be a number: an empty value or "12x" fails.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool writeState(const DeviceRoot& root, const State& state) {
    std::string path = state.path;
    // A line break in the path would start a new line that readState could take for another key.
    // The unsigned cast leaves UTF-8 bytes above 0x7F alone.
    for (auto& c : path)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    std::ostringstream out;
    out << "# what the device plays: pid, device path, looped or once, start (host monotonic ms), length of one pass\n"
        << "pid " << state.pid << "\n"
        << "path " << path << "\n"
        << "mode " << (state.looped ? "looped" : "once") << "\n"
        << "start " << state.startMs << "\n"
        << "duration " << state.durationMs << "\n";
    std::error_code ec;
    // The lock file lies in this directory too, so the directory has to come first.
    std::filesystem::create_directories(root.runDir(), ec);
    FileLock lock(lockFile(root), FileLock::Mode::Exclusive);
    // A record of live processes: flushing it to disk cost the alarm's sound milliseconds on a busy disk.
    return replaceFileContent(stateFile(root), out.str());
}

void clearState(const DeviceRoot& root, pid_t pid) {
    FileLock lock(lockFile(root), FileLock::Mode::Exclusive);
    // Read under the lock, so that no other process's writeState can come between the check of the
    // pid and the removal.
    auto state = readState(root);
    if (!state || state->pid != pid) return;
    std::error_code ec;
    std::filesystem::remove(stateFile(root), ec);
}

std::optional<State> readState(const DeviceRoot& root) {
    auto text = readWholeFile(stateFile(root));
    if (!text) return std::nullopt;
    State s;
    int seen = 0;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        size_t space = line.find(' ');
        if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
        // Split at the first space only, so a path with spaces stays whole.
        std::string_view key(line.data(), space), value(line.data() + space + 1, line.size() - space - 1);
        if (key == "pid" && parseInt(value, s.pid)) seen |= 1;
        else if (key == "path") s.path = value, seen |= 2;
        else if (key == "mode" && (value == "looped" || value == "once")) s.looped = value == "looped", seen |= 4;
        else if (key == "start" && parseInt(value, s.startMs)) seen |= 8;
        else if (key == "duration" && parseInt(value, s.durationMs)) seen |= 16;
    }
    // The five keys set the bits 1, 2, 4, 8 and 16; 31 means all were read.
    if (seen != 31) return std::nullopt;
    return s;
}

std::optional<State> playingNow(const DeviceRoot& root) {
    auto s = readState(root);
    if (!s || !spawn::alive(s->pid)) return std::nullopt;
    // A single pass of 1200 ms started at 5000 is over at 6200.
    if (!s->looped && clock::hostMonotonicMs() - s->startMs >= s->durationMs) return std::nullopt;
    return s;
}

std::string describe(const DeviceRoot& root) {
    auto s = playingNow(root);
    if (!s) return "nothing";
    return "playing \"" + s->path + "\" " + (s->looped ? "looped" : "once");
}

}  // namespace ce::sound
