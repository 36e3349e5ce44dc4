/*
 * Compiles the resource script into binary resources. compileScript reads a line at a time;
 * tokenize cuts it into tokens and a Line walks over them once from left to right, checking kind
 * and range as it goes. The lines after a dialog's opening go through dialogLine until "end",
 * bitmaps and icons are parsed from pixel-art files and encoded, and rcdata is copied as it is.
 * Finished resources pass through the add lambda, which refuses duplicates. The first error throws
 * and ends the compilation, with the script line in the message when a Line or tokenize finds it.
 */
#include "script.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "dialog.h"
#include "dib.h"
#include "pixelart.h"
#include "styles.h"

namespace rescomp {
namespace {

// One token of a line. text is filled for every kind, with the source spelling for numbers and
// ordinals and the sign itself for '|' and ',', so a message can quote whatever token is in the
// way.
struct Token {
    enum class Kind { Word, Number, String, Ordinal, Bar, Comma } kind;
    std::string text;     // word or string contents (UTF-8)
    int64_t number = 0;   // Number and Ordinal
};

// A cursor over one line's tokens. pos_ moves only forward and tokens_ does not change after
// construction, so the references handed out stay valid as long as the Line does.
class Line {
public:
    Line(std::vector<Token> tokens, std::string where) : tokens_(std::move(tokens)), where_(std::move(where)) {}

    bool done() const { return pos_ >= tokens_.size(); }
    const Token* peek() const { return done() ? nullptr : &tokens_[pos_]; }
    [[noreturn]] void fail(const std::string& msg) const { throw Error(where_ + ": " + msg); }

    const Token& next(const char* what) {
        if (done()) fail(std::string("missing ") + what);
        return tokens_[pos_++];
    }
    std::string word(const char* what) {
        const Token& t = next(what);
        if (t.kind != Token::Kind::Word) fail(std::string("expected ") + what);
        return t.text;
    }
    // Both bounds are inclusive. Callers cast the result to narrower types afterwards, so the
    // bounds they pass must suit the field.
    int64_t number(const char* what, int64_t lo, int64_t hi) {
        const Token& t = next(what);
        if (t.kind != Token::Kind::Number) fail(std::string("expected a number for ") + what);
        if (t.number < lo || t.number > hi)
            fail(std::string(what) + " " + std::to_string(t.number) + " out of range " + std::to_string(lo) + ".." +
                 std::to_string(hi));
        return t.number;
    }
    std::string string(const char* what) {
        const Token& t = next(what);
        if (t.kind != Token::Kind::String) fail(std::string("expected a quoted ") + what);
        return t.text;
    }
    void end() const {
        if (!done()) fail("unexpected '" + tokens_[pos_].text + "' at the end of the line");
    }

    // name | NOT name | number, joined with '|'; starts from `base`. Stops before the word `stop`.
    uint32_t styles(uint32_t base, const char* stop = nullptr) {
        uint32_t v = base;
        // expectTerm starts true and afterBar false, so an empty list is accepted and returns
        // base, while a list that ends in '|' is an error.
        bool expectTerm = true, afterBar = false;
        while (!done()) {
            const Token& t = tokens_[pos_];
            if (!expectTerm) {
                // A term followed by something other than '|' ends the list; that token is left
                // for the caller, which either reads it or refuses it.
                if (t.kind != Token::Kind::Bar) break;
                ++pos_;
                expectTerm = afterBar = true;
                continue;
            }
            // Looked for only where a term is due, so "exstyle" may follow the sizes at once, with
            // no style before it.
            if (t.kind == Token::Kind::Word && stop && t.text == stop) break;
            bool negate = false;
            if (t.kind == Token::Kind::Word && t.text == "NOT") {
                negate = true;
                ++pos_;
            }
            const Token& term = next("a style");
            uint32_t bits = 0;
            if (term.kind == Token::Kind::Number) {
                // Negative numbers are taken as 32-bit patterns: -1 gives 0xFFFFFFFF.
                if (term.number < INT32_MIN || term.number > UINT32_MAX) fail("style number out of range");
                bits = static_cast<uint32_t>(term.number);
            } else if (term.kind == Token::Kind::Word) {
                auto s = styleValue(term.text);
                if (!s) fail("unknown style '" + term.text + "'");
                bits = *s;
            } else {
                fail("expected a style name or number");
            }
            // Terms act from left to right. With the control base 0x50000000, "NOT WS_VISIBLE"
            // clears 0x10000000 and leaves 0x40000000; naming the style again later would set it
            // back.
            v = negate ? (v & ~bits) : (v | bits);
            expectTerm = afterBar = false;
        }
        if (afterBar) fail("a style must follow '|'");
        return v;
    }

private:
    std::vector<Token> tokens_;
    std::string where_;
    size_t pos_ = 0;
};

// Also used for the tail of a number, so "0x1F" is one token, and so is "12ab", which is then
// refused as a whole.
bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

std::vector<Token> tokenize(const std::string& line, const std::string& where) {
    std::vector<Token> out;
    size_t i = 0;
    auto fail = [&](const std::string& msg) { throw Error(where + ": " + msg); };
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            // A comment is seen only outside quotes, since the string branch below consumes its
            // own characters: "a//b" in quotes stays whole.
            break;
        } else if (c == '|') {
            out.push_back({Token::Kind::Bar, "|"});
            ++i;
        } else if (c == ',') {
            out.push_back({Token::Kind::Comma, ","});
            ++i;
        } else if (c == '"') {
            std::string s;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= line.size()) break;
                    char e = line[i++];
                    switch (e) {
                    case 'n': s += '\n'; break;
                    case 't': s += '\t'; break;
                    case '"': s += '"'; break;
                    case '\\': s += '\\'; break;
                    // Only the four escapes above exist; a literal backslash, as in a file name,
                    // has to be doubled.
                    default: fail(std::string("unknown escape \\") + e);
                    }
                } else {
                    s += d;
                }
            }
            if (!closed) fail("unterminated string");
            out.push_back({Token::Kind::String, s});
        } else if (c == '#' || c == '-' || (c >= '0' && c <= '9')) {
            bool ordinal = c == '#';
            size_t start = i;
            if (c == '#' || c == '-') ++i;
            while (i < line.size() && isWordChar(line[i])) ++i;
            std::string text = line.substr(start, i - start);
            std::string digits = text.substr(ordinal ? 1 : 0);
            int64_t value = 0;
            try {
                size_t used = 0;
                // Base 0 lets the prefix decide: 16 and 0x10 are equal, and 010 is octal 8. Empty
                // digits and overflow make std::stoll throw, and the check of used sends trailing
                // junk to the same handler.
                value = std::stoll(digits, &used, 0);
                if (used != digits.size()) throw std::invalid_argument("trailing");
            } catch (const std::exception&) {
                fail("bad number '" + text + "'");
            }
            out.push_back({ordinal ? Token::Kind::Ordinal : Token::Kind::Number, text, value});
        } else if (isWordChar(c)) {
            size_t start = i;
            while (i < line.size() && isWordChar(line[i])) ++i;
            out.push_back({Token::Kind::Word, line.substr(start, i - start)});
        } else {
            fail(std::string("unexpected character '") + c + "'");
        }
    }
    return out;
}

// A bare word is refused here, unlike in controlClass; an empty quoted string is accepted.
SzOrOrdinal textField(Line& l, const char* what) {
    const Token& t = l.next(what);
    if (t.kind == Token::Kind::String) return {SzOrOrdinal::Kind::String, 0, utf16(t.text)};
    if (t.kind == Token::Kind::Ordinal) {
        if (t.number < 0 || t.number > 0xFFFF) l.fail("ordinal out of range");
        return {SzOrOrdinal::Kind::Ordinal, static_cast<uint16_t>(t.number), {}};
    }
    l.fail(std::string("expected a quoted ") + what + " or #ordinal");
}

// A bare word must be one of the names in the table, in capitals, so a misspelt class stops the
// compilation and is not taken for a class name. Quoted names are not checked.
SzOrOrdinal controlClass(Line& l) {
    static const std::pair<const char*, uint16_t> kOrdinals[] = {
        {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85},
    };
    const Token& t = l.next("control class");
    if (t.kind == Token::Kind::Word) {
        for (auto& [name, ord] : kOrdinals)
            if (t.text == name) return {SzOrOrdinal::Kind::Ordinal, ord, {}};
        l.fail("unknown control class '" + t.text + "' (quote a class name)");
    }
    if (t.kind == Token::Kind::String) return {SzOrOrdinal::Kind::String, 0, utf16(t.text)};
    if (t.kind == Token::Kind::Ordinal && t.number >= 0 && t.number <= 0xFFFF)
        return {SzOrOrdinal::Kind::Ordinal, static_cast<uint16_t>(t.number), {}};
    l.fail("expected a control class");
}

constexpr uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000;

// One line of a dialog block; false on "end".
bool dialogLine(Line& l, Dialog& d) {
    // Fields may come in any order. Repeating one replaces the earlier value, except for control,
    // which adds an item each time.
    std::string key = l.word("a dialog field or 'end'");
    if (key == "end") {
        l.end();
        return false;
    }
    if (key == "style") {
        d.style = l.styles(0);
    } else if (key == "exstyle") {
        d.exStyle = l.styles(0);
    } else if (key == "rect") {
        d.x = static_cast<int16_t>(l.number("x", -32768, 32767));
        d.y = static_cast<int16_t>(l.number("y", -32768, 32767));
        d.cx = static_cast<int16_t>(l.number("cx", 0, 32767));
        d.cy = static_cast<int16_t>(l.number("cy", 0, 32767));
    } else if (key == "font") {
        d.hasFont = true;
        d.pointSize = static_cast<uint16_t>(l.number("point size", 1, 0xFFFF));
        d.fontFace = utf16(l.string("font face"));
    } else if (key == "caption") {
        d.caption = utf16(l.string("caption"));
    } else if (key == "class") {
        d.windowClass = textField(l, "class");
    } else if (key == "menu") {
        d.menu = textField(l, "menu");
    } else if (key == "control") {
        DialogItem it;
        it.windowClass = controlClass(l);
        it.text = textField(l, "control text");
        // -1 is allowed as an id and becomes 0xFFFF, the same as 65535.
        it.id = static_cast<uint16_t>(l.number("id", -1, 0xFFFF) & 0xFFFF);
        it.x = static_cast<int16_t>(l.number("x", -32768, 32767));
        it.y = static_cast<int16_t>(l.number("y", -32768, 32767));
        it.cx = static_cast<int16_t>(l.number("cx", 0, 32767));
        it.cy = static_cast<int16_t>(l.number("cy", 0, 32767));
        // Passing the stop word keeps it from being looked up as a style. Whatever else styles
        // leaves behind is caught by the word check below.
        it.style = l.styles(kWsChild | kWsVisible, "exstyle");
        if (!l.done()) {
            if (l.word("'exstyle'") != "exstyle") l.fail("expected 'exstyle'");
            it.exStyle = l.styles(0);
        }
        d.items.push_back(std::move(it));
    } else {
        l.fail("unknown dialog field '" + key + "'");
    }
    l.end();
    return true;
}

ResName resourceName(Line& l) {
    const Token& t = l.next("resource name");
    if (t.kind == Token::Kind::Number) {
        if (t.number < 1 || t.number > 0xFFFF) l.fail("resource ids are 1..65535");
        return ResName::number(static_cast<uint16_t>(t.number));
    }
    if (t.kind == Token::Kind::String && !t.text.empty()) return ResName::string(utf16(t.text));
    l.fail("expected a resource id or a quoted name");
}

std::string readFile(const std::filesystem::path& p, const std::string& where) {
    // Binary mode keeps the bytes as they are, which rcdata depends on. where is the script line
    // that names the file, so the message points there.
    std::ifstream f(p, std::ios::binary);
    if (!f) throw Error(where + ": cannot read '" + p.string() + "'");
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string label(const ResName& n) {
    return n.isOrdinal ? std::to_string(n.ordinal) : std::string(n.text.begin(), n.text.end());
}

}  // namespace

// The lead byte's high bits give the number of continuation bytes, each of which adds six bits.
// For C3 A9, cp starts at 3 and becomes 3 * 64 + 0x29 = 0xE9.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else throw Error("malformed UTF-8");
        if (i + static_cast<size_t>(extra) >= s.size() && extra > 0) throw Error("truncated UTF-8");
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) throw Error("malformed UTF-8");
            cp = (cp << 6) | (d & 0x3F);
        }
        i += 1 + extra;
        if (cp >= 0x10000) {
            // Beyond 16 bits the value is split into a surrogate pair: U+1F600 leaves 0xF600,
            // whose upper ten bits give 0xD83D and lower ten 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Stops at "end" or where the text runs out, so the closing line is optional here, unlike in
// compileScript. Messages count lines from the start of the text, as in "dialog:3".
Dialog parseDialogBody(const std::string& text) {
    Dialog d;
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        std::string where = "dialog:" + std::to_string(n);
        Line l(tokenize(raw, where), where);
        if (l.done()) continue;
        if (!dialogLine(l, d)) break;
    }
    return d;
}

Compiled compileScript(const std::string& text, const std::filesystem::path& scriptPath) {
    Compiled out;
    std::filesystem::path base = scriptPath.parent_path();
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    // Counted across the whole script, so that images of different icons get different ids. They
    // are stored under their own type and so do not clash with the ids the script gives to icons.
    uint16_t nextIconImage = 1;
    std::set<std::pair<std::string, std::string>> seen;

    // The key pairs the type with the upper-cased name: bitmap 100 and icon 100 can stand side by
    // side, but bitmaps "Logo" and "LOGO" clash.
    auto add = [&](Line& l, ResName type, ResName name, std::vector<uint8_t> data) {
        std::string key = label(name);
        std::transform(key.begin(), key.end(), key.begin(), ::toupper);
        if (!seen.insert({label(type), key}).second) l.fail("resource defined twice");
        out.resources.push_back(Resource{std::move(type), std::move(name), std::move(data)});
    };
    auto artFile = [&](Line& l, const std::string& where) {
        // If the script gives an absolute path, operator/ drops base and uses that path alone.
        // Messages from parsePixelArt carry the art file's name and its own line numbers.
        std::filesystem::path p = base / l.string("file name");
        out.inputs.push_back(p);
        return std::make_pair(parsePixelArt(readFile(p, where), p.filename().string()), p);
    };

    while (std::getline(in, raw)) {
        ++n;
        std::string where = scriptPath.string() + ":" + std::to_string(n);
        Line l(tokenize(raw, where), where);
        if (l.done()) continue;
        std::string kind = l.word("a resource kind");
        if (kind == "dialog") {
            ResName name = resourceName(l);
            l.end();
            Dialog d;
            bool closed = false;
            // Reads on from the same stream and overwrites raw, which l does not notice because
            // its tokens are copies. n goes up here too, so line numbers stay right after the
            // block.
            while (std::getline(in, raw)) {
                ++n;
                std::string w = scriptPath.string() + ":" + std::to_string(n);
                Line body(tokenize(raw, w), w);
                if (body.done()) continue;
                if (!dialogLine(body, d)) {
                    closed = true;
                    break;
                }
            }
            if (!closed) l.fail("dialog without 'end'");
            add(l, ResName::number(kRtDialog), name, compileDialog(d));
        } else if (kind == "bitmap") {
            ResName name = resourceName(l);
            auto [img, path] = artFile(l, where);
            if (!l.done()) {
                if (l.word("'size'") != "size") l.fail("expected 'size W H'");
                int w = static_cast<int>(l.number("width", 1, 4096));
                int h = static_cast<int>(l.number("height", 1, 4096));
                if (w != img.width || h != img.height)
                    l.fail(path.filename().string() + " is " + std::to_string(img.width) + " x " +
                           std::to_string(img.height) + ", expected " + std::to_string(w) + " x " + std::to_string(h));
            }
            l.end();
            if (img.transparentIndex >= 0) l.fail("bitmaps have no transparent colour");
            out.images.push_back({"bitmap-" + label(name), img});
            add(l, ResName::number(kRtBitmap), name, encodeBitmap(img));
        } else if (kind == "icon") {
            ResName name = resourceName(l);
            std::vector<IconEntry> entries;
            // Each file named on the line becomes an icon image resource of its own; entries
            // gathers what the group needs to refer to them.
            while (!l.done()) {
                auto [img, path] = artFile(l, where);
                if (img.width > 256 || img.height > 256) l.fail("icon images are at most 256 x 256");
                for (const IconEntry& e : entries)
                    if (e.width == img.width && e.height == img.height) l.fail("two icon images of one size");
                std::vector<uint8_t> bytes = encodeIconImage(img);
                IconEntry e;
                e.width = img.width;
                e.height = img.height;
                e.colourCount = static_cast<int>(img.palette.size());
                // Taken before add moves bytes away.
                e.bytes = static_cast<uint32_t>(bytes.size());
                e.iconId = nextIconImage++;
                entries.push_back(e);
                out.images.push_back({"icon-" + label(name) + "-" + std::to_string(img.width), img});
                add(l, ResName::number(kRtIcon), ResName::number(e.iconId), std::move(bytes));
            }
            if (entries.empty()) l.fail("an icon needs at least one image file");
            // The group comes last, when the ids and sizes of its images are known, and it is the
            // one that carries the name from the script.
            add(l, ResName::number(kRtGroupIcon), name, encodeIconGroup(entries));
        } else if (kind == "rcdata") {
            ResName name = resourceName(l);
            std::filesystem::path p = base / l.string("file name");
            l.end();
            out.inputs.push_back(p);
            std::string bytes = readFile(p, where);
            add(l, ResName::number(kRtRcdata), name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        } else {
            l.fail("unknown resource kind '" + kind + "'");
        }
    }
    return out;
}

}  // namespace rescomp
