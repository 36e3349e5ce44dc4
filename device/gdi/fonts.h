// Fonts: fontconfig picks the face file, FreeType renders crisp monochrome glyphs. A realized face lives as long
// as a font object uses it, so fonts made and deleted by the thousand cost no memory once gone.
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
    // The pen advance alone: no bitmap is rendered, so measuring a huge font stays cheap.
    int advance(char32_t c);
    const TEXTMETRICW& metrics() const { return tm_; }
    const std::string& file() const { return file_; }

    static std::shared_ptr<FontInstance> open(const std::string& file, int index, double cellOrEm, bool cell,
                                              int weight, bool italic, bool underline, bool strikeOut);
    // A font without a face (no font file found): draws nothing, keeps the default metrics.
    static std::shared_ptr<FontInstance> placeholder();

private:
    FontInstance() = default;
    std::shared_ptr<void> library_;   // the FreeType library outlives every face it made
    void* face_ = nullptr;      // FT_Face
    std::string file_;
    bool emboldenSynthetic_ = false;
    TEXTMETRICW tm_{};
    int underlinePos_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    Glyph asciiCache_[128];
    bool asciiReady_[128] = {};
    int asciiAdvance_[128] = {};
    bool asciiAdvanceReady_[128] = {};
    bool load(char32_t c);   // loads (and emboldens) the glyph into the face's slot
    Glyph render(char32_t c);
};

// The face a logical font resolves to (never null: falls back to the default font). Font objects of the same
// description share one face; it stays valid while the font object lives.
FontInstance& fontInstance(HFONT font);
// Realized faces still alive (used by fonts, or the fallback).
size_t liveFontInstances();
// The default font's logical description (8-point sans serif with a 13-pixel cell).
LOGFONTW defaultLogFont();
// Dialog base units of the default font: average character width and height (6 x 13).
SIZE dialogBaseUnits();

}  // namespace ce::gdi
