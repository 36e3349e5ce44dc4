// Comparing a device screen with its golden image pixel for pixel; CE_UPDATE_GOLDEN=1 rewrites the golden
// from the screen instead (look at it before committing).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gdi/png.h"
#include "gdi/surface.h"
#include "kernel/window.h"

namespace ce::testing {

inline int differingPixels(const ce::gdi::Surface& a, const ce::gdi::Surface& b) {
    int differ = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) differ += (a.rgbAt(x, y) & 0xFFFFFF) != (b.rgbAt(x, y) & 0xFFFFFF);
    return differ;
}

// `got` against the PNG `golden` (written when missing, or with CE_UPDATE_GOLDEN set).
inline void expectMatchesGolden(const ce::gdi::Surface& got, const std::filesystem::path& golden) {
    std::string error;
    if (std::getenv("CE_UPDATE_GOLDEN") || !std::filesystem::exists(golden)) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(ce::gdi::writePng(got, golden, error)) << error;
        return;
    }
    ce::gdi::Surface want;
    ASSERT_TRUE(ce::gdi::readPng(golden, want, error)) << error;
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    EXPECT_EQ(differingPixels(want, got), 0) << "pixels differ from " << golden;
}

// The in-process device's screen as a user sees it now.
inline void expectScreenMatchesGolden(const std::filesystem::path& golden) {
    expectMatchesGolden(ce::kernel::composedScreen(), golden);
}

// A screenshot file (from `cedevice screenshot`) against its golden.
inline void expectSameScreen(const std::filesystem::path& shot, const std::filesystem::path& golden) {
    if (std::getenv("CE_UPDATE_GOLDEN"))
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    ce::gdi::Surface got;
    std::string error;
    ASSERT_TRUE(ce::gdi::readPng(shot, got, error)) << error;
    expectMatchesGolden(got, golden);
}

}  // namespace ce::testing
