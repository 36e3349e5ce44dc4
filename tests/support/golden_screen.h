// Comparing a device screenshot with its golden image pixel for pixel; CE_UPDATE_GOLDEN=1 rewrites the
// golden from the screenshot instead (look at it before committing).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gdi/png.h"
#include "gdi/surface.h"

namespace ce::testing {

inline void expectSameScreen(const std::filesystem::path& shot, const std::filesystem::path& golden) {
    if (std::getenv("CE_UPDATE_GOLDEN"))
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    ce::gdi::Surface a, b;
    std::string error;
    ASSERT_TRUE(ce::gdi::readPng(shot, a, error)) << error;
    ASSERT_TRUE(ce::gdi::readPng(golden, b, error)) << error;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int differ = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) differ += a.rgbAt(x, y) != b.rgbAt(x, y);
    EXPECT_EQ(differ, 0) << "screen differs from " << golden;
}

}  // namespace ce::testing
