// Font resolution (fontconfig), rendering (FreeType, monochrome, hinted) and the face and glyph caches.
#include "gdi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "gdi/objects.h"
#include "gdi/window_dc.h"

namespace ce::gdi {

namespace {

// Handheld faces map onto metric-compatible free faces.
std::string familyFor(const std::u16string& face) {
    // The lower-case copy serves only the comparisons below. A non-ASCII character becomes '?' in
    // it, so such a name cannot match a known face by accident.
    std::string ascii;
    for (char16_t c : face) ascii.push_back(c < 0x80 ? static_cast<char>(std::tolower(c)) : '?');
    if (ascii.empty() || ascii == "arial" || ascii == "ms sans serif" || ascii == "tahoma" || ascii == "system" ||
        ascii == "helvetica" || ascii == "ms shell dlg")
        return "Liberation Sans";
    if (ascii == "times new roman" || ascii == "times") return "Liberation Serif";
    if (ascii == "courier new" || ascii == "courier") return "Liberation Mono";
    // An unmapped name goes to fontconfig in its own case as UTF-8, one to three bytes per UTF-16
    // unit: 0x00E9 becomes C3 A9.
    std::string utf8;
    for (char16_t c : face) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

// Result of a font lookup. An empty path means no file was found; index picks the face within a
// file that holds several.
struct FaceFile {
    std::string path;
    int index = 0;
    bool bold = false;    // the file itself is bold
    bool italic = false;
};

// Process-wide owner of the FreeType library, the fontconfig setup and both caches. instance()
// turns a logical font into a face: it tries cache_, then match() for the file, then
// FontInstance::open, then the fallback.
class FontSystem {
public:
    static FontSystem& get() {
        static FontSystem sys;
        return sys;
    }
    FT_Library library() const { return static_cast<FT_Library>(lib_.get()); }
    const std::shared_ptr<void>& libraryOwner() const { return lib_; }

    // Answers are remembered under the requested family, not the substituted one, so a missing
    // family walks the chain of queries once. A lookup that found nothing is remembered too.
    FaceFile match(const std::string& family, int weight, bool italic) {
        auto key = std::make_tuple(family, weight, italic);
        if (auto it = matches_.find(key); it != matches_.end()) return it->second;
        FaceFile f = query(family, weight, italic);
        if (f.path.empty() && family != "Liberation Sans") f = query("Liberation Sans", weight, italic);
        if (f.path.empty()) f = query("DejaVu Sans", weight, italic);
        matches_[key] = f;
        return f;
    }

    std::shared_ptr<FontInstance> instance(const LOGFONTW& lf);
    // The fallback never enters cache_, so counting it separately does not count it twice.
    size_t liveInstances() const {
        size_t n = fallback_ ? 1 : 0;
        for (const auto& [key, weak] : cache_) n += weak.expired() ? 0 : 1;
        return n;
    }

    ~FontSystem() {
        if (config_) FcConfigDestroy(config_);
    }

private:
    // Neither failure is fatal: without a library open() returns null, without a configuration
    // query() returns an empty path, and both end at the placeholder font.
    FontSystem() {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) == 0)
            lib_ = std::shared_ptr<void>(lib, [](void* l) { FT_Done_FreeType(static_cast<FT_Library>(l)); });
        config_ = FcInitLoadConfigAndFonts();
    }

    // Forgets faces no font uses any more; run when the table has doubled, so it costs O(1) per new face.
    void sweep() {
        // After a sweep the threshold is twice the survivors but at least 64: 40 live faces set it
        // to 80, 10 live faces to 64.
        if (cache_.size() < sweepAt_) return;
        std::erase_if(cache_, [](const auto& entry) { return entry.second.expired(); });
        sweepAt_ = std::max<size_t>(64, cache_.size() * 2);
    }

    FaceFile query(const std::string& family, int weight, bool italic) {
        FaceFile out;
        if (!config_) return out;
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Only two weights are asked for: 600 and up is bold, everything below it regular, so 500
        // looks for a regular file.
        FcPatternAddInteger(pat, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // fontconfig expects both substitutions, configuration rules first and defaults second,
        // before FcFontMatch; skipping them gives poor matches.
        FcConfigSubstitute(config_, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(config_, pat, &result);
        if (found) {
            FcChar8* file = nullptr;
            int index = 0, w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            // The string belongs to the found pattern, so it is copied into out.path before that
            // pattern is destroyed.
            if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
                out.path = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(found, FC_INDEX, 0, &index);
                FcPatternGetInteger(found, FC_WEIGHT, 0, &w);
                FcPatternGetInteger(found, FC_SLANT, 0, &slant);
                out.index = index;
                out.bold = w >= FC_WEIGHT_DEMIBOLD;
                out.italic = slant != FC_SLANT_ROMAN;
            }
            FcPatternDestroy(found);
        }
        FcPatternDestroy(pat);
        return out;
    }

    std::shared_ptr<void> lib_;   // FT_Library, released with the last face
    FcConfig* config_ = nullptr;
    std::map<std::tuple<std::string, int, bool>, FaceFile> matches_;
    // Weak pointers, so the cache never keeps a face alive by itself; the font objects hold the
    // strong references. An expired entry stays until it is replaced or swept.
    std::map<std::tuple<std::string, int, int, bool, bool, bool>, std::weak_ptr<FontInstance>> cache_;
    size_t sweepAt_ = 64;
    std::shared_ptr<FontInstance> fallback_;
};

// Cell height of fonts without a size, and of the default font: 13 pixels (8 points on the handheld).
constexpr int kDefaultCell = 13;

}  // namespace

// The body runs before the members are destroyed, so library_ still holds the library while the
// face is released. A placeholder has no face to release.
FontInstance::~FontInstance() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::shared_ptr<FontInstance> FontInstance::open(const std::string& file, int index, double size, bool cell,
                                                 int weight, bool italic, bool underline, bool strikeOut) {
    // Builds a face in a fixed order: load the file, settle the vertical metrics, set the pixel
    // size, then measure letters. Null is returned for a missing library, an empty path, or a file
    // or size FreeType refuses.
    FT_Library lib = FontSystem::get().library();
    if (!lib || file.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face) != 0 || !face) return nullptr;
    // The private constructor rules out make_shared. Once face_ is set the instance owns the face,
    // so the later early return releases it through the destructor.
    std::shared_ptr<FontInstance> f(new FontInstance());
    f->library_ = FontSystem::get().libraryOwner();
    f->face_ = face;
    f->file_ = file;
    double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // FreeType gives the descender as a negative number, hence the sign change. The OS/2 window
    // metrics replace both values when present, and the pair must come from the same table to give
    // a consistent cell.
    double winAscent = face->ascender, winDescent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) winAscent = upem, winDescent = 0;
    // Glyphs are rendered at a whole pixel size so hinting is exact. A cell height request keeps the cell
    // exactly as asked (the handheld's 8-point dialog font: 11-pixel glyphs in a 13-pixel cell).
    const double total = winAscent + winDescent;
    // For a cell request the em is the part of the cell left after the font's own ascent and
    // descent ratio, rounded down so glyphs fit: with 2048 units per em and a total of 2288, a
    // cell of 13 gives 11.6, so 11. The tiny addend keeps an exact quotient from falling to the
    // pixel below.
    const int em = std::clamp(static_cast<int>(cell ? std::floor(size * upem / total + 1e-6) : std::lround(size)), 1, 1000);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return nullptr;
    // Strokes are thickened only if the file is not bold already. This must be set before the
    // advance() calls below, because load() reads it and emboldening changes the advances.
    f->emboldenSynthetic_ = weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);

    const double scale = em / upem;
    TEXTMETRICW& tm = f->tm_;
    if (cell) {
        // The descent is the remainder rather than a rounding of its own, so the two always add up
        // to the requested height: 13 splits into 11 and 2 for an ascent of 1854 out of 2288.
        const int height = std::max(1, static_cast<int>(std::lround(size)));
        tm.tmAscent = static_cast<LONG>(std::lround(height * winAscent / total));
        tm.tmDescent = height - tm.tmAscent;
    } else {
        tm.tmAscent = static_cast<LONG>(std::lround(winAscent * scale));
        tm.tmDescent = static_cast<LONG>(std::lround(winDescent * scale));
    }
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
    tm.tmExternalLeading = 0;
    // The line gap is reduced by whatever the window metrics already add over the hhea ascent and
    // descent, so that space is not counted twice; a negative rest becomes 0.
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA)))
        tm.tmExternalLeading = std::max<LONG>(
            0, static_cast<LONG>(std::lround((hhea->Line_Gap - ((winAscent + winDescent) -
                                                                  (hhea->Ascender - hhea->Descender))) * scale)));
    tm.tmWeight = weight > 0 ? weight : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = italic ? 1 : 0;
    tm.tmUnderlined = underline ? 1 : 0;
    tm.tmStruckOut = strikeOut ? 1 : 0;
    tm.tmPitchAndFamily = VARIABLE_PITCH | 0x04 /* TMPF_TRUETYPE */ | FF_SWISS;
    tm.tmCharSet = ANSI_CHARSET;
    // Average width as dialog units measure it: the mean advance of the 52 Latin letters, rounded.
    int sum = 0, maxAdvance = 0;
    for (char c = 'a'; c <= 'z'; ++c) sum += f->advance(static_cast<char32_t>(c));
    for (char c = 'A'; c <= 'Z'; ++c) sum += f->advance(static_cast<char32_t>(c));
    for (char32_t c = 0x20; c < 0x7F; ++c) maxAdvance = std::max(maxAdvance, f->advance(c));
    // Integer form of sum / 52 rounded to nearest: a sum of 300 gives 11, then 12 / 2 = 6.
    tm.tmAveCharWidth = (sum / 26 + 1) / 2;
    tm.tmMaxCharWidth = maxAdvance;
    f->underlinePos_ = tm.tmAscent + 1;
    return f;
}

// face_ stays null, so load() fails for each character and glyph() returns an empty glyph with
// advance 0. The metrics are filled by hand to match the default 13-pixel cell.
std::shared_ptr<FontInstance> FontInstance::placeholder() {
    std::shared_ptr<FontInstance> f(new FontInstance());
    f->tm_.tmHeight = kDefaultCell;
    f->tm_.tmAscent = 11;
    f->tm_.tmDescent = 2;
    f->tm_.tmAveCharWidth = 6;
    f->tm_.tmMaxCharWidth = 6;
    f->tm_.tmWeight = FW_NORMAL;
    return f;
}

// Renders on first use and keeps the result for the life of the instance. Codes below 128 sit in a
// flat array, the rest in a map whose elements do not move on rehash, so returned references stay
// valid as more glyphs are added.
const Glyph& FontInstance::glyph(char32_t c) {
    if (c < 128) {
        if (!asciiReady_[c]) {
            asciiCache_[c] = render(c);
            asciiReady_[c] = true;
        }
        return asciiCache_[c];
    }
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) it = glyphs_.emplace(c, render(c)).first;
    return it->second;
}

// A code below 128 reuses its rendered glyph if there is one, otherwise it is measured from the
// loaded outline and remembered separately. Other codes go through glyph() and fill its cache.
int FontInstance::advance(char32_t c) {
    if (c >= 128) return glyph(c).advance;
    if (asciiReady_[c]) return asciiCache_[c].advance;
    if (!asciiAdvanceReady_[c]) {
        // Advances are in 1/64 pixel, and adding 32 before the shift rounds to nearest: 416 (6.5
        // pixels) becomes 448 >> 6 = 7. A failed load is remembered as 0.
        asciiAdvance_[c] = load(c) ? static_cast<int>((static_cast<FT_Face>(face_)->glyph->advance.x + 32) >> 6) : 0;
        asciiAdvanceReady_[c] = true;
    }
    return asciiAdvance_[c];
}

bool FontInstance::load(char32_t c) {
    auto face = static_cast<FT_Face>(face_);
    if (!face) return false;
    // A character the face lacks gives index 0, the face's missing-glyph shape, which is then
    // loaded like any other.
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return false;
    // Emboldening alters the slot in place, outline and advance alike, so it has to come after the
    // load and before anyone reads the slot.
    if (emboldenSynthetic_) FT_GlyphSlot_Embolden(face->glyph);
    return true;
}

Glyph FontInstance::render(char32_t c) {
    Glyph g;
    if (!load(c)) return g;
    // The face has a single slot which the next load overwrites, so everything needed is copied
    // into the Glyph here.
    FT_GlyphSlot slot = static_cast<FT_Face>(face_)->glyph;
    // The advance comes from the loaded outline, as advance() measures it, so a failed render still moves the pen.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    const FT_Bitmap& bm = slot->bitmap;
    // A blank such as the space leaves here with its advance set and no ink.
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) return g;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.ink.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        // Rows are stepped by pitch, which includes padding, and each packed bit is spread to a
        // byte of its own, leftmost pixel in the highest bit: x = 10 reads byte 1, shifted right
        // by 5.
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x)
            g.ink[static_cast<size_t>(y) * g.width + x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return g;
}

std::shared_ptr<FontInstance> FontSystem::instance(const LOGFONTW& lf) {
    std::u16string faceName;
    // Bounded by LF_FACESIZE, so a name filling the whole array needs no terminator.
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) faceName.push_back(lf.lfFaceName[i]);
    std::string family = familyFor(faceName);
    int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
    bool italic = lf.lfItalic != 0;
    // Heights beyond any screen are clamped rather than refused, as the handheld does.
    int height = std::clamp<int>(lf.lfHeight == INT32_MIN ? -1000 : lf.lfHeight, -1000, 1000);
    // The family is the mapped one, so Arial and Tahoma requests share a face. Underline and
    // strike-out are in the key because the metrics report them.
    auto key = std::make_tuple(family, height, weight, italic, lf.lfUnderline != 0, lf.lfStrikeOut != 0);
    if (auto it = cache_.find(key); it != cache_.end())
        if (auto live = it->second.lock()) return live;
    FaceFile file = match(family, weight, italic);
    // The sign of the height picks its meaning: 13 is a 13-pixel cell, -13 a 13-pixel em, and 0
    // the default cell.
    bool cell = height >= 0;
    double size = height == 0 ? kDefaultCell : std::abs(height);
    auto inst = FontInstance::open(file.path, file.index, size, cell, weight, italic, lf.lfUnderline != 0,
                                   lf.lfStrikeOut != 0);
    if (!inst) {
        // The fallback is made once and held strongly from then on. It is not stored under the
        // failed key, so a later request for that font tries to open it again.
        if (!fallback_) {
            FaceFile def = match("Liberation Sans", FW_NORMAL, false);
            fallback_ = FontInstance::open(def.path, def.index, kDefaultCell, true, FW_NORMAL, false, false, false);
        }
        if (!fallback_) {
            // No usable face on this machine at all: a font that draws nothing but keeps metrics sane.
            fallback_ = FontInstance::placeholder();
        }
        return fallback_;
    }
    // Sweeping before the insert keeps the table from growing past the threshold with dead
    // entries.
    sweep();
    cache_[key] = inst;
    return inst;
}

LOGFONTW defaultLogFont() {
    LOGFONTW lf{};
    lf.lfHeight = kDefaultCell;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const char16_t name[] = u"Tahoma";
    // The size includes the terminator: 7 UTF-16 units, 14 bytes.
    std::memcpy(lf.lfFaceName, name, sizeof(name));
    return lf;
}

// An unknown handle gets the stock font, which must exist by then. The face is stored in the font
// object on first use, and that strong reference is what keeps the weak cache entry usable by
// other fonts of the same description.
FontInstance& fontInstance(HFONT font) {
    FontObject* f = findFont(font);
    if (!f) f = findFont(defaultFont());
    if (!f->realized) f->realized = FontSystem::get().instance(f->log);
    return *f->realized;
}

size_t liveFontInstances() { return FontSystem::get().liveInstances(); }

HFONT defaultFont() { return static_cast<HFONT>(objects().stock(SYSTEM_FONT)); }

SIZE dialogBaseUnits() {
    const TEXTMETRICW& tm = fontInstance(defaultFont()).metrics();
    return SIZE{tm.tmAveCharWidth, tm.tmHeight};
}

}  // namespace ce::gdi
