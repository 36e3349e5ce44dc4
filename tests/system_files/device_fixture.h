// A device process on a fresh temporary root, for tests of the API.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "system/process.h"
#include "temp_root.h"

// Brings up only the root folder and Process; unlike the fixture in tests/support it does not call
// startup::startUp.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tmp.root().create(error)) << error;
        ASSERT_TRUE(ce::Process::init(tmp.root().dir(), "headless", error)) << error;
    }
    void TearDown() override { ce::Process::shutdown(); }

    std::filesystem::path fs() const { return tmp.root().fsDir(); }
    void hostWrite(const std::filesystem::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string hostRead(const std::filesystem::path& p) {
        auto text = ce::readWholeFile(p);
        return text ? *text : std::string("<missing>");
    }

    // gtest builds a new fixture object for each test, so none sees another's files. Members are
    // destroyed after TearDown, so Process is shut down before this goes.
    TempRoot tmp;
};
