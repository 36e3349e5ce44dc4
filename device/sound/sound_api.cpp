// sndPlaySoundW and PlaySoundW: one sound at a time through the host's audio output.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/utf.h"
#include "mmsystem.h"
#include "sound.h"
#include "system/clock.h"
#include "system/device_paths.h"
#include "system/process.h"
#include "winbase.h"

using namespace ce;

namespace {

constexpr uintmax_t kMaxFileBytes = 64u << 20;

void stop(Process& process) {
    process.host().play(nullptr, false);
    sound::clearState(process.root(), ::getpid());
}

bool readSoundFile(const DeviceRoot& root, std::u16string_view path, std::string& bytes) {
    auto host = hostPathFor(root, path, true);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec)) return false;
    if (std::filesystem::file_size(*host, ec) > kMaxFileBytes || ec) return false;
    auto data = readWholeFile(*host);
    if (!data) return false;
    bytes = std::move(*data);
    return true;
}

// A wave image in the program's memory carries its own length in its RIFF header.
bool memoryImage(const void* p, std::string_view& bytes) {
    const auto* b = static_cast<const unsigned char*>(p);
    if (std::memcmp(b, "RIFF", 4) != 0) return false;
    uint32_t size = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<uint32_t>(b[7]) << 24);
    if (size > kMaxFileBytes) return false;
    bytes = std::string_view(reinterpret_cast<const char*>(b), size + 8u);
    return true;
}

BOOL play(const void* sound, bool fromMemory, DWORD flags) {
    if (!Process::active()) return FALSE;
    Process& process = Process::get();
    if (!sound) {
        stop(process);
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && process.host().playing()) return FALSE;

    std::string fileBytes;
    std::string_view bytes;
    std::string name;
    if (fromMemory) {
        if (!memoryImage(sound, bytes)) {
            stop(process);
            return FALSE;
        }
        name = "(memory)";
    } else {
        std::u16string_view path = wideView(static_cast<const char16_t*>(sound));
        name = toUtf8(path);
        if (!readSoundFile(process.root(), path, fileBytes)) {
            // The sound that was playing ends even when the new one cannot start.
            stop(process);
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        bytes = fileBytes;
    }
    std::string error;
    auto clip = sound::decodeWav(bytes, error);
    if (!clip) {
        stop(process);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A looped sound can only be played asynchronously: waiting for it would never end.
    const bool loop = (flags & SND_LOOP) != 0;
    const int64_t length = sound::durationMs(*clip);
    process.host().play(clip, loop);
    sound::State state{::getpid(), name, loop, clock::hostMonotonicMs(), length};
    sound::writeState(process.root(), state);
    if (!(flags & SND_ASYNC) && !loop) std::this_thread::sleep_for(std::chrono::milliseconds(length));
    return TRUE;
}

}  // namespace

BOOL sndPlaySoundW(LPCWSTR path, UINT flags) { return play(path, (flags & SND_MEMORY) != 0, flags); }

BOOL PlaySoundW(LPCWSTR path, HMODULE, DWORD flags) {
    // Without SND_MEMORY the name is a file: the device has no sound aliases.
    return play(path, (flags & SND_MEMORY) != 0, flags);
}
