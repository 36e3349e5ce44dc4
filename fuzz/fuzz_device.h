// A headless device for one fuzzing process: a fresh temporary root, set up on first use and removed at exit.
#pragma once
#include <filesystem>

namespace fuzz {

// The root of this process's device; the device and its window manager run after the first call.
const std::filesystem::path& device();

// Dispatches everything waiting in this thread's queue.
void pump();

// Writes `size` bytes at `data` to the host file `path`, replacing it.
void writeHostFile(const std::filesystem::path& path, const void* data, size_t size);

}  // namespace fuzz
