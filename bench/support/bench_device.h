// A fresh headless device running in this process for as long as the object lives; its folder is
// removed afterwards. Benchmarks hold one before anything that uses the device.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kernel/kernel.h"
#include "startup/startup.h"
#include "system/device_root.h"
#include "system/process.h"

namespace bench {

class BenchDevice {
public:
    BenchDevice() {
        char pattern[] = "/tmp/ce-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::string error;
        ce::DeviceRoot(root_).create(error);
        ce::Process::init(root_, "headless", error);
        ce::startup::startUp(false, error);
    }
    ~BenchDevice() {
        ce::kernel::shutDown();
        ce::Process::shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    BenchDevice(const BenchDevice&) = delete;
    BenchDevice& operator=(const BenchDevice&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace bench
