// Reads a dialog template back from its binary form, independently of the compiler that wrote it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ReadField {
    bool ordinal = false;
    uint16_t id = 0;
    std::u16string text;
};

struct ReadItem {
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    ReadField cls, text;
    size_t offset = 0;   // where the item starts in the template
};

struct ReadDialog {
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    ReadField menu, cls;
    std::u16string caption;
    uint16_t pointSize = 0;
    std::u16string face;
    std::vector<ReadItem> items;
    size_t end = 0;      // bytes used
};

// Null when the bytes run out or a field is malformed.
std::optional<ReadDialog> readDialog(const uint8_t* data, size_t size);
