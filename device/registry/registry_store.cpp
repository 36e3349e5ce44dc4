/*
 * Holds a registry as an ordered map from case-folded full path to key, and converts it to and
 * from a line-based text. parse reads bracketed key lines and passes the lines between them to
 * parseValueLine, which uses LineParser as its cursor; serialize goes the other way through
 * appendValue. The two directions must stay in step, because the text is the form in which the
 * contents are kept. The map is sparse: a key that is merely an ancestor of a stored one is
 * recognised by searching for an entry that starts with its path. Lookups may therefore insert an
 * entry, so even a search needs mutable data.
 */
#include "registry/registry_store.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "common/utf.h"
#include "winbase.h"

namespace ce::registry {

// The order matters: the registry functions index this array with the handle value minus
// 0x80000000, and kRootAliases refers to it by position.
const char16_t* const kRootNames[4] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                       u"HKEY_USERS"};

namespace {

constexpr size_t kMaxKeyName = 255;

// Short names are accepted on input only; normalizePath replaces them with the full root name.
const struct {
    const char16_t* alias;
    int root;
} kRootAliases[] = {{u"HKCR", 0}, {u"HKCU", 1}, {u"HKLM", 2}, {u"HKU", 3}};

bool isRootPath(std::u16string_view path) {
    for (const char16_t* r : kRootNames)
        if (equalsNoCase(path, r)) return true;
    return false;
}

// HKEY_LOCAL_MACHINE\A\B gives HKEY_LOCAL_MACHINE\A; a bare root has no separator and gives an
// empty string.
std::u16string parentOf(std::u16string_view path) {
    size_t cut = path.rfind(u'\\');
    return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut));
}

// ---- text form ----

void appendEscaped(std::string& out, std::u16string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        if (pair) {
            out += toUtf8(s.substr(i, 2));
            ++i;
        } else if (c == u'\\') {
            out += "\\\\";
        } else if (c == u'"') {
            out += "\\\"";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u";
            // Four digits from the highest down: 0x001F is written as 001f. The parser expects
            // exactly four.
            for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
        } else {
            out += toUtf8(s.substr(i, 1));
        }
    }
    out += '"';
}

// Bytes 01 and FF become 01,ff. Empty data appends nothing, which hexBytes reads back as zero
// bytes.
void appendHex(std::string& out, const std::vector<uint8_t>& data) {
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        out += hex[data[i] >> 4];
        out += hex[data[i] & 0xF];
    }
}

// A string value the `sz:` form can hold: whole UTF-16 units, one terminator at the end and no other NUL.
bool cleanString(const std::vector<uint8_t>& data, std::u16string& text) {
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    size_t units = data.size() / 2;
    text.resize(units - 1);
    for (size_t i = 0; i < units; ++i) {
        char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        // The unit must be NUL exactly when it is the last one, which rejects both an early NUL
        // and a missing terminator. Bytes 41 00 00 00 pass as the text A; 41 00 alone fails.
        if ((c == 0) != (i == units - 1)) return false;
        if (i < units - 1) text[i] = c;
    }
    return true;
}

// A readable form is chosen only when it reproduces the exact bytes. Anything else, such as a
// REG_DWORD of 3 bytes or a REG_SZ without terminator, falls through to the hex form with its type
// number, so odd data is kept unchanged.
void appendValue(std::string& out, const Value& v) {
    if (v.name.empty()) out += '@';
    else appendEscaped(out, v.name);
    out += '=';
    std::u16string text;
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && cleanString(v.data, text)) {
        out += v.type == REG_SZ ? "sz:" : "expand_sz:";
        appendEscaped(out, text);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        // Bytes 78 56 34 12 print as 12345678. The top byte is widened to unsigned first, because
        // a value of 0x80 or more shifted by 24 would not fit a signed int.
        uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
        char buf[16];
        snprintf(buf, sizeof buf, "dword:%08x", d);
        out += buf;
    } else if (v.type == REG_BINARY) {
        out += "hex:";
        appendHex(out, v.data);
    } else {
        char buf[24];
        // The type is printed in hex as well, and the parser reads it in base 16.
        snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf;
        appendHex(out, v.data);
    }
    out += '\n';
}

// A cursor over one line. The take methods advance only on a match, so a caller can try one
// alternative after another from the same place. The methods that can set an error may stop
// midway, so the line is given up after that. It keeps a view, so the line must outlive the
// parser.
class LineParser {
public:
    explicit LineParser(std::string_view line) : s_(line) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    bool take(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool takeWord(std::string_view w) {
        if (s_.substr(pos_, w.size()) == w) {
            pos_ += w.size();
            return true;
        }
        return false;
    }
    bool quoted(std::u16string& out, std::string& error) {
        if (!take('"')) return fail(error, "expected '\"'");
        out.clear();
        size_t runStart = pos_;
        // Plain text is converted a stretch at a time rather than byte by byte, which would tear
        // multi-byte UTF-8 characters apart. Quote and backslash never occur inside such a
        // character, so cutting there is fine.
        auto flushRun = [&](size_t end) { out += toUtf16(s_.substr(runStart, end - runStart)); };
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '"') {
                flushRun(pos_);
                ++pos_;
                // Two bytes per unit plus two for the terminator: 3 units count as 8 bytes. Value
                // names are read by this function too and obey the same limit.
                if (out.size() * 2 + 2 > kMaxValueBytes) return fail(error, "value too large");
                return true;
            }
            if (c != '\\') {
                ++pos_;
                continue;
            }
            flushRun(pos_);
            if (out.size() * 2 + 2 > kMaxValueBytes) return fail(error, "value too large");
            // A backslash as the last character of the line has nothing to escape and ends in the
            // unterminated string error.
            if (++pos_ >= s_.size()) break;
            char e = s_[pos_++];
            switch (e) {
            case '\\': out += u'\\'; break;
            case '"': out += u'"'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                unsigned v = 0;
                if (pos_ + 4 > s_.size()) return fail(error, "short \\u escape");
                auto [p, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, v, 16);
                // from_chars stops at the first character that is no hex digit and still succeeds,
                // so the end pointer must be checked too: 12g4 would otherwise pass as 0x12.
                if (ec != std::errc() || p != s_.data() + pos_ + 4) return fail(error, "bad \\u escape");
                out += static_cast<char16_t>(v);
                pos_ += 4;
                break;
            }
            default: return fail(error, std::string("unknown escape \\") + e);
            }
            // The next plain stretch starts after the escape, so the escape's own characters are
            // not copied.
            runStart = pos_;
        }
        return fail(error, "unterminated string");
    }
    // Nothing after the colon means an empty value. After a comma two more digits are required, so
    // a trailing comma is an error.
    bool hexBytes(std::vector<uint8_t>& out, std::string& error) {
        out.clear();
        if (atEnd()) return true;
        for (;;) {
            if (pos_ + 2 > s_.size()) return fail(error, "expected two hex digits");
            unsigned v = 0;
            auto [p, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 2, v, 16);
            if (ec != std::errc() || p != s_.data() + pos_ + 2) return fail(error, "expected two hex digits");
            if (out.size() >= kMaxValueBytes) return fail(error, "value too large");
            out.push_back(static_cast<uint8_t>(v));
            pos_ += 2;
            if (atEnd()) return true;
            if (!take(',')) return fail(error, "expected ',' between bytes");
        }
    }
    // With at most 8 digits the number fits 32 bits, so the conversion cannot overflow. A ninth
    // digit is left in place and makes the caller fail on what follows.
    bool hexNumber(uint32_t& out, size_t maxDigits, std::string& error) {
        size_t start = pos_;
        while (pos_ < s_.size() && pos_ - start < maxDigits && isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (pos_ == start) return fail(error, "expected a hex number");
        std::from_chars(s_.data() + start, s_.data() + pos_, out, 16);
        return true;
    }

private:
    static bool fail(std::string& error, std::string what) {
        error = std::move(what);
        return false;
    }
    std::string_view s_;
    // Never passes the end of the line, which the substr in takeWord depends on, as it throws for
    // a start beyond the size.
    size_t pos_ = 0;
};

// The reverse of cleanString: the text A becomes 41 00 00 00.
std::vector<uint8_t> stringBytes(std::u16string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A line is a name, an equals sign, a kind and the data. The mark @ stands for the empty name, and
// so does an empty pair of quotes, so both address the same value.
bool parseValueLine(std::string_view line, Value& v, std::string& error) {
    LineParser p(line);
    if (p.take('@')) {
        v.name.clear();
    } else if (!p.quoted(v.name, error)) {
        return false;
    }
    if (!p.take('=')) {
        error = "expected '=' after the value name";
        return false;
    }
    std::u16string text;
    // If this does not match, the position is unchanged and the other kinds can still be tried.
    bool sz = p.takeWord("sz:");
    if (sz || p.takeWord("expand_sz:")) {
        v.type = sz ? REG_SZ : REG_EXPAND_SZ;
        if (!p.quoted(text, error)) return false;
        v.data = stringBytes(text);
    } else if (p.takeWord("dword:")) {
        uint32_t d = 0;
        if (!p.hexNumber(d, 8, error)) return false;
        v.type = REG_DWORD;
        v.data = {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
                  static_cast<uint8_t>(d >> 24)};
    } else if (p.takeWord("hex:")) {
        v.type = REG_BINARY;
        if (!p.hexBytes(v.data, error)) return false;
    } else if (p.takeWord("hex(")) {
        uint32_t type = 0;
        if (!p.hexNumber(type, 8, error)) return false;
        if (!p.takeWord("):")) {
            error = "expected \"):\" after the type";
            return false;
        }
        v.type = type;
        if (!p.hexBytes(v.data, error)) return false;
    } else {
        error = "unknown value kind (expected sz:, expand_sz:, dword:, hex: or hex(N):)";
        return false;
    }
    // Catches leftovers such as the 9 in dword:123456789.
    if (!p.atEnd()) {
        error = "unexpected text after the value";
        return false;
    }
    return true;
}

}  // namespace

// Compares without case. The pointer leads into the vector and becomes invalid when a value is
// added or erased.
Value* Key::findValue(std::u16string_view name) {
    for (Value& v : values)
        if (equalsNoCase(v.name, name)) return &v;
    return nullptr;
}

// The roots are there from the start, so an empty registry can already resolve them.
Data::Data() {
    for (const char16_t* r : kRootNames) keys_.emplace(foldCase(r), Key{r, {}});
}

// Only keys named in the file or created are stored; a key on the way to one of them exists too, and gets
// its own entry when somebody asks for it, so a deep key costs its one path and not one per ancestor.
Key* Data::find(std::u16string_view path) {
    std::u16string folded = foldCase(path);
    auto it = keys_.find(folded);
    if (it != keys_.end()) return &it->second;
    // The closing separator keeps a search for Soft from matching Software. lower_bound then lands
    // on the first entry below the key, if there is one.
    std::u16string prefix = folded + u'\\';
    auto below = keys_.lower_bound(prefix);
    if (below == keys_.end() || below->first.compare(0, prefix.size(), prefix) != 0) return nullptr;
    // The spelling comes from the descendant, not from the caller: asking for
    // hkey_local_machine\software when HKEY_LOCAL_MACHINE\Software\Apps is stored takes its first
    // 27 units. This relies on folding not changing the length.
    std::u16string spelled = below->second.path.substr(0, path.size());
    return &keys_.emplace(std::move(folded), Key{std::move(spelled), {}}).first->second;
}

// A key that existed only as an ancestor of another counts as existing, so created stays false for
// it. Missing ancestors get no entry of their own.
Key& Data::create(std::u16string_view path, bool& created) {
    created = false;
    if (Key* k = find(path)) return *k;
    created = true;
    return keys_.emplace(foldCase(path), Key{std::u16string(path), {}}).first->second;
}

// The same test as in find, but without inserting anything, so serialize can use it on const data.
bool Data::implied(const std::u16string& folded) const {
    std::u16string prefix = folded + u'\\';
    auto below = keys_.lower_bound(prefix);
    return below != keys_.end() && below->first.compare(0, prefix.size(), prefix) == 0;
}

bool Data::remove(std::u16string_view path) {
    if (isRootPath(path)) return false;
    // The parent stays, even when nothing but this key implied it.
    if (std::u16string parent = parentOf(path); !parent.empty()) find(parent);
    std::u16string folded = foldCase(path);
    auto it = keys_.find(folded);
    // A key without an entry of its own counts as absent here, so callers that want to remove an
    // implied key must call find on it first.
    if (it == keys_.end()) return false;
    std::u16string prefix = folded + u'\\';
    while (it != keys_.end() && (it->first == folded || it->first.compare(0, prefix.size(), prefix) == 0))
        it = keys_.erase(it);
    return true;
}

// Lengths are in UTF-16 units, from 1 to 255. Control characters are refused because a line break
// in a name would split its bracketed line in the file.
bool validKeyName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxKeyName) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'\\') return false;
    return true;
}

bool normalizePath(std::u16string_view path, std::u16string& out) {
    out.clear();
    size_t start = 0, depth = 0;
    bool first = true;
    while (start <= path.size()) {
        size_t cut = path.find(u'\\', start);
        std::u16string_view name = path.substr(start, cut == std::u16string_view::npos ? std::u16string_view::npos : cut - start);
        if (first) {
            int root = -1;
            for (int i = 0; i < 4; ++i)
                if (equalsNoCase(name, kRootNames[i])) root = i;
            for (const auto& a : kRootAliases)
                if (equalsNoCase(name, a.alias)) root = a.root;
            if (root < 0) return false;
            out = kRootNames[root];
            first = false;
        } else {
            if (!validKeyName(name) || ++depth > kMaxKeyDepth) return false;
            out += u'\\';
            out += name;
        }
        if (cut == std::u16string_view::npos) break;
        start = cut + 1;
    }
    return !first;
}

// Stops at the first bad line, leaving in out what was read up to there, so the caller should use
// out only on success.
bool parse(std::string_view text, Data& out, std::string& error) {
    out = Data();
    // Kept while later lines add more keys, which relies on the map not moving its entries.
    Key* current = nullptr;
    // Each key's values by case-folded name, so a key with many values is read in linear time.
    std::map<const Key*, std::unordered_map<std::u16string, size_t>> valueIndex;
    std::unordered_map<std::u16string, size_t>* currentIndex = nullptr;
    size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        size_t nl = text.find('\n');
        // Without a final newline nl is npos, and substr takes the whole rest as the last line.
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.size() > kMaxLineBytes) {
            error = "line " + std::to_string(lineNo) + ": longer than " + std::to_string(kMaxLineBytes) + " bytes";
            return false;
        }
        // Lets files with CR LF line ends parse as well.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::string what;
        if (line.front() == '[') {
            std::u16string path;
            // A lone [ fails the test of the last character, so size() - 2 is not computed for it.
            // Only the outer brackets are removed, so a key name may itself contain ].
            if (line.back() != ']' || !normalizePath(toUtf16(line.substr(1, line.size() - 2)), path)) {
                what = "bad key name";
            } else {
                bool created = false;
                current = &out.create(path, created);
                // A key listed twice continues with the index it already has, so its second
                // section adds to the first.
                auto [at, fresh] = valueIndex.try_emplace(current);
                if (fresh)
                    for (size_t i = 0; i < current->values.size(); ++i)
                        at->second.emplace(foldCase(current->values[i].name), i);
                currentIndex = &at->second;
                continue;
            }
        } else if (!current) {
            what = "value outside a [key] section";
        } else {
            Value v;
            if (parseValueLine(line, v, what)) {
                // The index stored is the position the value would get at the end. If the name is
                // already known, the later line wins and takes the earlier one's place: A followed
                // by a leaves one value, spelled a.
                auto [at, fresh] = currentIndex->try_emplace(foldCase(v.name), current->values.size());
                if (fresh) current->values.push_back(std::move(v));
                else current->values[at->second] = std::move(v);
                continue;
            }
        }
        // Quotes at most 80 bytes of the line, so a huge line does not flood the message.
        error = "line " + std::to_string(lineNo) + ": " + what + ": " + std::string(line.substr(0, 80));
        return false;
    }
    return true;
}

std::string serialize(const Data& data) {
    std::string out = "# device registry\n";
    for (const auto& [folded, key] : data.keys()) {
        // A key without values needs no section if parsing brings it back anyway, as a root or
        // through a key below it. An empty key with nothing below it must be written, or it would
        // be lost.
        if (key.values.empty() && (isRootPath(key.path) || data.implied(folded))) continue;
        out += '\n';
        out += '[';
        out += toUtf8(key.path);
        out += "]\n";
        for (const Value& v : key.values) appendValue(out, v);
    }
    return out;
}

}  // namespace ce::registry
