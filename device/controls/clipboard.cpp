// The clipboard API over the device clipboard. The text lives in <root>/clipboard.txt (UTF-8, replaced
// atomically), so every program of the device sees the same clipboard; the host clipboard is kept in step
// and, when the user copied something on the host since, its text wins.
#include "clipboard.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/utf.h"
#include "system/process.h"

namespace ce::controls::clipboard {
namespace {

// A clipboard file larger than this is damaged or hostile; only its start is read.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

// This process's view of the clipboard: who has it open and the memory handed out by GetClipboardData.
struct Session {
    bool open = false;
    HWND owner = nullptr;
    HLOCAL unicode = nullptr;       // CF_UNICODETEXT handle owned by the clipboard
    std::u16string unicodeText;     // what `unicode` holds
    HLOCAL ansi = nullptr;          // CF_TEXT handle owned by the clipboard
    std::u16string ansiText;
    std::optional<std::u16string> detached;   // the text when no device is set up (tools, bare tests)

    void freeHandles() {
        if (unicode) LocalFree(unicode);
        if (ansi) LocalFree(ansi);
        unicode = ansi = nullptr;
        unicodeText.clear();
        ansiText.clear();
    }
};

Session& session() {
    static Session s;
    return s;
}

std::filesystem::path storePath() { return Process::get().root().dir() / "clipboard.txt"; }

std::optional<std::u16string> readStore() {
    Session& s = session();
    if (!Process::active()) return s.detached;
    std::error_code ec;
    auto path = storePath();
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    auto bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    if (size > kMaxFileBytes || bytes->size() > kMaxFileBytes) bytes->resize(kMaxFileBytes);
    return toUtf16(*bytes);
}

void writeStore(const std::optional<std::u16string>& text) {
    Session& s = session();
    if (!Process::active()) {
        s.detached = text;
        return;
    }
    if (text) {
        writeFileAtomically(storePath(), toUtf8(*text));
    } else {
        std::error_code ec;
        std::filesystem::remove(storePath(), ec);
    }
    Process::get().host().setClipboardText(text ? toHostLineEnds(*text) : std::u16string());
}

// The text a paste should see: the host's when it differs from what the device last put there.
std::optional<std::u16string> currentText() {
    auto stored = readStore();
    if (Process::active()) {
        std::u16string host;
        if (Process::get().host().clipboardText(host) && !host.empty() &&
            (!stored || toHostLineEnds(*stored) != host))
            return fromHostLineEnds(host);
    }
    return stored;
}

// The text in a CF_UNICODETEXT block: up to its terminator or the block's end, whichever comes first.
std::u16string textOfUnicodeBlock(HLOCAL mem) {
    size_t units = LocalSize(mem) / sizeof(char16_t);
    const auto* p = static_cast<const char16_t*>(mem);
    size_t n = 0;
    while (n < units && p[n] != 0) ++n;
    return std::u16string(p, n);
}

// CF_TEXT is Latin-1 on this device; other characters become '?'.
std::u16string textOfAnsiBlock(HLOCAL mem) {
    size_t bytes = LocalSize(mem);
    const auto* p = static_cast<const unsigned char*>(mem);
    std::u16string out;
    for (size_t i = 0; i < bytes && p[i] != 0; ++i) out.push_back(p[i]);
    return out;
}

// Whether a block the program gave ends within itself: only such a block can be handed to readers as is.
bool terminated(HLOCAL mem, size_t unitSize) {
    size_t n = LocalSize(mem) / unitSize;
    const auto* p = static_cast<const unsigned char*>(mem);
    for (size_t i = 0; i < n; ++i) {
        bool zero = true;
        for (size_t b = 0; b < unitSize; ++b) zero = zero && p[i * unitSize + b] == 0;
        if (zero) return true;
    }
    return false;
}

HLOCAL makeUnicodeBlock(const std::u16string& text) {
    HLOCAL mem = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
    if (mem) std::memcpy(mem, text.data(), text.size() * sizeof(char16_t));
    return mem;
}

HLOCAL makeAnsiBlock(const std::u16string& text) {
    HLOCAL mem = LocalAlloc(LPTR, text.size() + 1);
    if (!mem) return nullptr;
    auto* p = static_cast<char*>(mem);
    for (size_t i = 0; i < text.size(); ++i) p[i] = text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
    return mem;
}

}  // namespace

std::u16string toHostLineEnds(std::u16string_view deviceText) {
    std::u16string out;
    out.reserve(deviceText.size());
    for (size_t i = 0; i < deviceText.size(); ++i) {
        if (deviceText[i] == u'\r' && i + 1 < deviceText.size() && deviceText[i + 1] == u'\n') continue;
        out.push_back(deviceText[i]);
    }
    return out;
}

std::u16string fromHostLineEnds(std::u16string_view hostText) {
    std::u16string out;
    out.reserve(hostText.size() + hostText.size() / 16);
    for (size_t i = 0; i < hostText.size(); ++i) {
        char16_t c = hostText[i];
        if (c == u'\r') {
            // "\r\n" stays, a lone "\r" (old host files) becomes a line end too.
            out += u"\r\n";
            if (i + 1 < hostText.size() && hostText[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool setText(HWND owner, std::u16string_view text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    HLOCAL mem = makeUnicodeBlock(std::u16string(text));
    bool ok = mem && SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    if (mem && !ok) LocalFree(mem);
    CloseClipboard();
    return ok;
}

std::optional<std::u16string> getText(HWND owner) {
    if (!OpenClipboard(owner)) return std::nullopt;
    std::optional<std::u16string> text;
    if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) text = textOfUnicodeBlock(mem);
    CloseClipboard();
    return text;
}

}  // namespace ce::controls::clipboard

BOOL OpenClipboard(HWND owner) {
    auto& s = ce::controls::clipboard::session();
    if (s.open) {
        // Opening again from the same window is harmless; another window must wait for CloseClipboard.
        if (s.owner == owner) return TRUE;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.open = true;
    s.owner = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    auto& s = ce::controls::clipboard::session();
    if (!s.open) return FALSE;
    s.open = false;
    s.owner = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    auto& s = ce::controls::clipboard::session();
    if (!s.open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.freeHandles();
    ce::controls::clipboard::writeStore(std::nullopt);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    auto& s = ce::controls::clipboard::session();
    if (!s.open || !data || (format != CF_UNICODETEXT && format != CF_TEXT)) {
        SetLastError(s.open ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::u16string text = format == CF_UNICODETEXT ? ce::controls::clipboard::textOfUnicodeBlock(data)
                                                   : ce::controls::clipboard::textOfAnsiBlock(data);
    // The clipboard owns the block from now on; it stays the answer to GetClipboardData of that format.
    if (data == s.unicode) s.unicode = nullptr;
    if (data == s.ansi) s.ansi = nullptr;
    s.freeHandles();
    if (format == CF_UNICODETEXT) {
        s.unicode = data;
        s.unicodeText = text;
    } else {
        s.ansi = data;
        s.ansiText = text;
    }
    ce::controls::clipboard::writeStore(text);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    auto& s = ce::controls::clipboard::session();
    if (!s.open || (format != CF_UNICODETEXT && format != CF_TEXT)) return nullptr;
    auto text = ce::controls::clipboard::currentText();
    if (!text) return nullptr;
    HLOCAL& handle = format == CF_UNICODETEXT ? s.unicode : s.ansi;
    std::u16string& held = format == CF_UNICODETEXT ? s.unicodeText : s.ansiText;
    size_t unit = format == CF_UNICODETEXT ? sizeof(char16_t) : 1;
    if (handle && held == *text && ce::controls::clipboard::terminated(handle, unit)) return handle;
    // Another program (or the host) changed the clipboard since this block was made.
    if (handle) LocalFree(handle);
    handle = format == CF_UNICODETEXT ? ce::controls::clipboard::makeUnicodeBlock(*text)
                                      : ce::controls::clipboard::makeAnsiBlock(*text);
    held = handle ? *text : std::u16string();
    return handle;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_UNICODETEXT && format != CF_TEXT) return FALSE;
    return ce::controls::clipboard::currentText().has_value();
}
