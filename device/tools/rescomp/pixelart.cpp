/*
 * Turns pixel-art text into an indexed image: a palette plus one palette index per pixel, row by
 * row. parsePixelArt makes one pass over the lines in two states. Until the "---" line it fills
 * the palette and indexOf, a table from character to palette index; after it, each row is looked
 * up in that table. Malformed input throws Error with the file name, and with the line number when
 * one line is to blame.
 */
#include "pixelart.h"

#include <array>
#include <sstream>

namespace rescomp {
namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string stripComment(const std::string& s) {
    size_t c = s.find("//");
    return c == std::string::npos ? s : s.substr(0, c);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Image parsePixelArt(const std::string& text, const std::string& fileName) {
    Image img;
    std::array<int, 256> indexOf;
    // -1 marks a character with no legend entry; duplicates in the legend and unknown pixels are
    // both found by it.
    indexOf.fill(-1);
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool inPixels = false;
    auto fail = [&](const std::string& msg) { throw Error(fileName + ":" + std::to_string(lineNo) + ": " + msg); };

    while (std::getline(in, line)) {
        ++lineNo;
        // std::getline splits at '\n' only, so text with CRLF line ends leaves a '\r', which the
        // trimming of pixel rows below does not remove.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inPixels) {
            std::string t = trim(stripComment(line));
            if (t.empty()) continue;
            if (t == "---") {
                inPixels = true;
                continue;
            }
            // "C = RRGGBB" or "C = transparent"
            if (t.size() < 3 || (t[1] != ' ' && t[1] != '\t' && t[1] != '=')) fail("expected 'C = RRGGBB'");
            unsigned char ch = static_cast<unsigned char>(t[0]);
            // A blank cannot be a legend character, and this is what lets trailing blanks be
            // dropped from pixel rows.
            if (ch <= ' ' || ch >= 0x7F) fail("legend characters are printable ASCII");
            std::string rest = trim(t.substr(1));
            if (rest.empty() || rest[0] != '=') fail("expected '=' after the legend character");
            rest = trim(rest.substr(1));
            if (indexOf[ch] >= 0) fail(std::string("legend character '") + t[0] + "' given twice");
            if (img.palette.size() >= 256) fail("more than 256 colours");
            Rgb rgb;
            if (rest == "transparent") {
                if (img.transparentIndex >= 0) fail("only one transparent character");
                // The transparent character takes a palette slot like the others: rgb is pushed
                // unchanged below, so palette positions and indexOf stay in step.
                img.transparentIndex = static_cast<int>(img.palette.size());
            } else {
                if (!rest.empty() && rest[0] == '#') rest = rest.substr(1);
                if (rest.size() != 6) fail("colours are six hex digits RRGGBB");
                int v[6];
                for (int i = 0; i < 6; ++i)
                    if ((v[i] = hexDigit(rest[i])) < 0) fail("bad hex digit in colour");
                // Two digits make a byte: "C0" gives 12 * 16 + 0 = 192.
                rgb = Rgb{static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
                          static_cast<uint8_t>(v[4] * 16 + v[5])};
            }
            indexOf[ch] = static_cast<int>(img.palette.size());
            img.palette.push_back(rgb);
            continue;
        }
        // Pixel rows: trailing blanks are not pixels; an empty line ends nothing but is not a row.
        std::string row = line;
        while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.pop_back();
        if (row.empty()) continue;
        // The first row sets the width that later rows must match.
        if (img.width == 0) img.width = static_cast<int>(row.size());
        if (static_cast<int>(row.size()) != img.width)
            fail("row is " + std::to_string(row.size()) + " pixels wide, expected " + std::to_string(img.width));
        for (char c : row) {
            int idx = indexOf[static_cast<unsigned char>(c)];
            if (idx < 0) fail(std::string("character '") + c + "' is not in the legend");
            img.pixels.push_back(static_cast<uint8_t>(idx));
        }
        ++img.height;
    }
    if (!inPixels) throw Error(fileName + ": missing '---' line before the pixels");
    if (img.width == 0 || img.height == 0) throw Error(fileName + ": no pixels");
    return img;
}

}  // namespace rescomp
