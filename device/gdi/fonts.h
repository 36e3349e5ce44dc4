// Fonts: fontconfig picks the face file, FreeType renders crisp monochrome glyphs; faces and glyphs are cached.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "wingdi.h"

namespace ce::gdi {

struct Glyph {
    int advance = 0;            // pen advance in pixels
    int left = 0;               // bitmap offset from the pen position
    int top = 0;                // bitmap top above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;   // width * height, 1 where the glyph has ink
};

// One face at one pixel size, with the metrics GetTextMetricsW reports.
class FontInstance {
public:
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    const Glyph& glyph(char32_t c);
    int advance(char32_t c) { return glyph(c).advance; }
    const TEXTMETRICW& metrics() const { return tm_; }
    const std::string& file() const { return file_; }

    static std::unique_ptr<FontInstance> open(const std::string& file, int index, double cellOrEm, bool cell,
                                              int weight, bool italic, bool underline, bool strikeOut);
    // A font without a face (no font file found): draws nothing, keeps the default metrics.
    static std::unique_ptr<FontInstance> placeholder();

private:
    FontInstance() = default;
    void* face_ = nullptr;      // FT_Face
    std::string file_;
    bool emboldenSynthetic_ = false;
    TEXTMETRICW tm_{};
    int underlinePos_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    Glyph asciiCache_[128];
    bool asciiReady_[128] = {};
    Glyph render(char32_t c);
};

// The face a logical font resolves to (cached; never null: falls back to the default font).
FontInstance& fontInstance(HFONT font);
// The default font's logical description (8-point sans serif with a 13-pixel cell).
LOGFONTW defaultLogFont();
// Dialog base units of the default font: average character width and height (6 x 13).
SIZE dialogBaseUnits();

}  // namespace ce::gdi
