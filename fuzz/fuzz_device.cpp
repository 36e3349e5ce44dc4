#include "fuzz_device.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "kernel/kernel.h"
#include "startup/startup.h"
#include "system/process.h"
#include "windows.h"

namespace fuzz {
namespace {

std::filesystem::path& rootPath() {
    static std::filesystem::path root;
    return root;
}

void tearDown() {
    ce::kernel::shutDown();
    ce::Process::shutdown();
    std::error_code ec;
    std::filesystem::remove_all(rootPath(), ec);
}

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz device: %s\n", what.c_str());
    std::abort();
}

}  // namespace

const std::filesystem::path& device() {
    std::filesystem::path& root = rootPath();
    if (!root.empty()) return root;
    // In memory where the host has it: the device flushes every registry and data file write.
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/ce-fuzz-XXXXXX" : "/tmp/ce-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) fail("cannot make a temporary root");
    root = pattern;
    ce::DeviceRoot dr(root);
    std::string error;
    if (!dr.create(error)) fail(error);
    if (!dr.writeProfile(ce::Profile{})) fail("cannot write the profile");
    if (!ce::Process::init(root, "headless", error)) fail(error);
    if (!ce::startup::startUp(false, error)) fail(error);
    // The system colour brushes are made on first use and kept for the process, as documented; made here,
    // they are not counted against the first input that paints with one.
    for (int i = 0; i < 64; ++i) GetSysColorBrush(i);
    std::atexit(tearDown);
    return root;
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void writeHostFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) fail("cannot write " + path.string());
}

}  // namespace fuzz
