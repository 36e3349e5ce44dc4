// A fresh device root in a temporary folder, removed with everything in it at the end of a test.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "system/device_root.h"

class TempRoot {
public:
    TempRoot() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cedev-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
    }
    ~TempRoot() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::filesystem::path& dir() const { return dir_; }
    ce::DeviceRoot root() const { return ce::DeviceRoot(dir_ / "device"); }

private:
    std::filesystem::path dir_;
};
