// Window messages between programs of the device. A pointer means nothing in another process: the
// system messages that carry one have the data behind it copied into the request and what the receiver
// wrote copied back, as desktop Windows does; other system messages with pointers do not cross, and
// messages from WM_USER on cross as plain numbers.
#include "remote_messages.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "commctrl.h"
#include "common/utf.h"
#include "state.h"

namespace ce::kernel {
namespace {

// Bounds of what one message carries, so a request line stays small.
constexpr size_t kMaxChars = 32768;
// Counts the payload alone: the receiver's limit adds the 8 bytes of the tag, so a full
// WM_COPYDATA travels as 2 * (8 + 65536) = 131088 hex digits.
constexpr size_t kMaxCopyBytes = 65536;

// Decides how lParam travels and whether the reply brings text back. Sender and receiver each
// derive it from the message number through carryOf, so a new kind has to be handled in
// encodeMessageRequest, in serveMarshalled and, if it returns text, in decodeSendReply.
enum class Carry : uint8_t {
    Refused,       // a pointer the device does not know how to carry
    Numbers,       // both parameters are numbers or window handles
    TextIn,        // lParam: a string for the receiver
    TextOut,       // wParam: buffer size in characters; lParam: the buffer (WM_GETTEXT)
    ItemTextOut,   // wParam: item; lParam: a buffer as large as the item's text (LB_GETTEXT, CB_GETLBTEXT)
    LineOut,       // wParam: line; lParam: a buffer whose first WORD is its size (EM_GETLINE)
    CopyData,      // lParam: a COPYDATASTRUCT
};

struct Crossing {
    UINT msg;
    Carry carry;
};

// An entry marked Numbers promises that the receiver may take both parameters as they stand. A
// message that carries a pointer must not be listed so: the receiver would use an address that
// belongs to another process.
constexpr Crossing kCrossings[] = {
    {WM_NULL, Carry::Numbers},          {WM_ACTIVATE, Carry::Numbers},      {WM_SETFOCUS, Carry::Numbers},
    {WM_KILLFOCUS, Carry::Numbers},     {WM_ENABLE, Carry::Numbers},        {WM_SETREDRAW, Carry::Numbers},
    {WM_SETTEXT, Carry::TextIn},        {WM_GETTEXT, Carry::TextOut},       {WM_GETTEXTLENGTH, Carry::Numbers},
    {WM_CLOSE, Carry::Numbers},         {WM_QUIT, Carry::Numbers},          {WM_SHOWWINDOW, Carry::Numbers},
    {WM_GETFONT, Carry::Numbers},       {WM_COPYDATA, Carry::CopyData},     {WM_KEYDOWN, Carry::Numbers},
    {WM_KEYUP, Carry::Numbers},         {WM_CHAR, Carry::Numbers},          {WM_DEADCHAR, Carry::Numbers},
    {WM_SYSKEYDOWN, Carry::Numbers},    {WM_SYSKEYUP, Carry::Numbers},      {WM_SYSCHAR, Carry::Numbers},
    {WM_COMMAND, Carry::Numbers},       {WM_SYSCOMMAND, Carry::Numbers},    {WM_HSCROLL, Carry::Numbers},
    {WM_VSCROLL, Carry::Numbers},       {WM_MOUSEMOVE, Carry::Numbers},     {WM_LBUTTONDOWN, Carry::Numbers},
    {WM_LBUTTONUP, Carry::Numbers},     {WM_LBUTTONDBLCLK, Carry::Numbers}, {WM_RBUTTONDOWN, Carry::Numbers},
    {WM_RBUTTONUP, Carry::Numbers},     {WM_CAPTURECHANGED, Carry::Numbers}, {WM_CUT, Carry::Numbers},
    {WM_COPY, Carry::Numbers},          {WM_PASTE, Carry::Numbers},         {WM_CLEAR, Carry::Numbers},
    {WM_UNDO, Carry::Numbers},
    {EM_SETSEL, Carry::Numbers},        {EM_SCROLL, Carry::Numbers},        {EM_LINESCROLL, Carry::Numbers},
    {EM_SCROLLCARET, Carry::Numbers},   {EM_GETMODIFY, Carry::Numbers},     {EM_SETMODIFY, Carry::Numbers},
    {EM_GETLINECOUNT, Carry::Numbers},  {EM_LINEINDEX, Carry::Numbers},     {EM_LINELENGTH, Carry::Numbers},
    {EM_REPLACESEL, Carry::TextIn},     {EM_GETLINE, Carry::LineOut},       {EM_LIMITTEXT, Carry::Numbers},
    {EM_CANUNDO, Carry::Numbers},       {EM_UNDO, Carry::Numbers},          {EM_LINEFROMCHAR, Carry::Numbers},
    {EM_EMPTYUNDOBUFFER, Carry::Numbers}, {EM_GETFIRSTVISIBLELINE, Carry::Numbers},
    {EM_SETREADONLY, Carry::Numbers},   {EM_SETMARGINS, Carry::Numbers},    {EM_GETMARGINS, Carry::Numbers},
    {EM_GETLIMITTEXT, Carry::Numbers},
    {BM_GETCHECK, Carry::Numbers},      {BM_SETCHECK, Carry::Numbers},      {BM_GETSTATE, Carry::Numbers},
    {BM_SETSTATE, Carry::Numbers},      {BM_SETSTYLE, Carry::Numbers},      {BM_CLICK, Carry::Numbers},
    {LB_ADDSTRING, Carry::TextIn},      {LB_INSERTSTRING, Carry::TextIn},   {LB_DELETESTRING, Carry::Numbers},
    {LB_RESETCONTENT, Carry::Numbers},  {LB_SETSEL, Carry::Numbers},        {LB_SETCURSEL, Carry::Numbers},
    {LB_GETSEL, Carry::Numbers},        {LB_GETCURSEL, Carry::Numbers},     {LB_GETTEXT, Carry::ItemTextOut},
    {LB_GETTEXTLEN, Carry::Numbers},    {LB_GETCOUNT, Carry::Numbers},      {LB_SELECTSTRING, Carry::TextIn},
    {LB_GETTOPINDEX, Carry::Numbers},   {LB_FINDSTRING, Carry::TextIn},     {LB_SETTOPINDEX, Carry::Numbers},
    {LB_GETITEMDATA, Carry::Numbers},   {LB_SETITEMDATA, Carry::Numbers},   {LB_SETCARETINDEX, Carry::Numbers},
    {LB_GETCARETINDEX, Carry::Numbers}, {LB_SETITEMHEIGHT, Carry::Numbers}, {LB_GETITEMHEIGHT, Carry::Numbers},
    {LB_FINDSTRINGEXACT, Carry::TextIn},
    {CB_ADDSTRING, Carry::TextIn},      {CB_DELETESTRING, Carry::Numbers},  {CB_GETCOUNT, Carry::Numbers},
    {CB_GETCURSEL, Carry::Numbers},     {CB_GETLBTEXT, Carry::ItemTextOut}, {CB_GETLBTEXTLEN, Carry::Numbers},
    {CB_INSERTSTRING, Carry::TextIn},   {CB_RESETCONTENT, Carry::Numbers},  {CB_FINDSTRING, Carry::TextIn},
    {CB_SELECTSTRING, Carry::TextIn},   {CB_SETCURSEL, Carry::Numbers},     {CB_SHOWDROPDOWN, Carry::Numbers},
    {CB_GETITEMDATA, Carry::Numbers},   {CB_SETITEMDATA, Carry::Numbers},   {CB_GETITEMHEIGHT, Carry::Numbers},
    {CB_GETDROPPEDSTATE, Carry::Numbers}, {CB_FINDSTRINGEXACT, Carry::TextIn},
};

// Messages of the device's own controls from WM_USER on whose parameters are pointers.
constexpr UINT kMonthCalPointers[] = {MCM_GETCURSEL, MCM_SETCURSEL, MCM_GETMINREQRECT,
                                      MCM_SETTODAY,  MCM_GETTODAY,  MCM_HITTEST};

// System messages nobody listed carry something unknown: they do not cross.
Carry carryOf(UINT msg) {
    // Decided before the table is searched, so an entry from WM_USER on would have no effect. The
    // class of the target window is not known here; the pointer messages of the month calendar are
    // turned down later, in serveMessageRequest.
    if (msg >= WM_USER) return Carry::Numbers;
    for (const Crossing& c : kCrossings)
        if (c.msg == msg) return c.carry;
    return Carry::Refused;
}

UINT itemLengthMessage(UINT msg) { return msg == LB_GETTEXT ? LB_GETTEXTLEN : CB_GETLBTEXTLEN; }

// Splits each UTF-16 unit into low byte, then high byte, whatever the byte order of the machine.
// "Hi" becomes the bytes 48 00 69 00 and so the word 48006900; a count of zero becomes "-".
std::string hexOfText(const char16_t* text, size_t count) {
    std::vector<unsigned char> bytes(2 * count);
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
    return hexOf(bytes.data(), bytes.size());
}

// Joins byte pairs again, low byte first: 48 00 gives 0x0048. An odd number of bytes is refused,
// since the loop would read past the end for the last one. On failure `text` keeps its old value.
bool textOfHex(std::string_view hex, std::u16string& text) {
    std::vector<unsigned char> bytes;
    if (!unhex(hex, bytes, 2 * kMaxChars) || bytes.size() % 2) return false;
    text.clear();
    for (size_t i = 0; i < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    return true;
}

// The whole word must be the number: "12x", an empty word or a value too large for T fails. With
// an unsigned T a minus sign fails too, so lParam and results are read as signed long long.
template <typename T>
bool number(std::string_view word, T& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

// Runs of blanks count as one separator and no empty word comes out, so an empty field would
// vanish and change the word count; that is why absent data is written as "-". The views point
// into `line`, which must outlive them.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The false it returns also serves as the LRESULT 0 in decodeSendReply.
bool refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// Builds what decodeSendReply takes apart: "result 2 48006900" for two characters of text, "result
// -1" for a bare result. Empty `data` adds no third word, which the decoder takes for empty text.
std::string resultLine(LRESULT r, const std::string& data = {}) {
    std::string line = "result " + std::to_string(static_cast<long long>(r));
    if (!data.empty()) line += " " + data;
    return line;
}

// The receiver's side of a marshalled send: `data` is what the sender copied over.
std::string serveMarshalled(Window* w, UINT msg, WPARAM wParam, Carry carry, std::string_view data) {
    // The pointers handed to the window below lead to buffers local to each case, so they are good
    // only while sendMessage runs. Text the window wrote is copied into the reply line before its
    // buffer goes.
    switch (carry) {
    case Carry::TextIn: {
        std::u16string text;
        if (!textOfHex(data, text)) return "error: bad message data";
        // A null inside the data ends the text here, so the string's size agrees with what the
        // window reads through the pointer.
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        return resultLine(sendMessage(w, msg, wParam, reinterpret_cast<LPARAM>(text.c_str())));
    }
    case Carry::TextOut: {
        // The size asked for sets an allocation, so it is capped at 32768 characters and a
        // terminating null, which is also the longest text textOfHex takes back.
        size_t size = std::min<size_t>(wParam, kMaxChars + 1);
        if (size == 0) return resultLine(0);
        std::vector<char16_t> buffer(size, 0);
        LRESULT r = sendMessage(w, msg, size, reinterpret_cast<LPARAM>(buffer.data()));
        // The window's procedure chooses the result, so it is held within the buffer before it
        // serves as a character count: with a size of 10, a result of 50 still gives 9.
        size_t n = std::clamp<LRESULT>(r, 0, static_cast<LRESULT>(size - 1));
        return resultLine(static_cast<LRESULT>(n), hexOfText(buffer.data(), n));
    }
    case Carry::ItemTextOut: {
        // The request names no buffer size, so the item's length is asked first and the buffer
        // made to fit, with room for the null. A negative length goes back as the result, without
        // data.
        LRESULT length = sendMessage(w, itemLengthMessage(msg), wParam, 0);
        if (length < 0) return resultLine(length);
        if (static_cast<size_t>(length) > kMaxChars) return resultLine(LB_ERR);
        std::vector<char16_t> buffer(static_cast<size_t>(length) + 1, 0);
        LRESULT r = sendMessage(w, msg, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        if (r < 0) return resultLine(r);
        size_t n = std::min<size_t>(static_cast<size_t>(r), static_cast<size_t>(length));
        return resultLine(static_cast<LRESULT>(n), hexOfText(buffer.data(), n));
    }
    case Carry::LineOut: {
        std::vector<unsigned char> bytes;
        if (!unhex(data, bytes, 2) || bytes.size() != 2) return "error: bad message data";
        size_t size = std::min<size_t>(bytes[0] | bytes[1] << 8, kMaxChars);
        // Has at least two characters even for a size of 0, because the size itself must be stored
        // in the first one. The window finds its limit there before it writes the line over it.
        std::vector<char16_t> buffer(std::max<size_t>(size, 1) + 1, 0);
        buffer[0] = static_cast<char16_t>(size);
        LRESULT r = sendMessage(w, msg, wParam, reinterpret_cast<LPARAM>(buffer.data()));
        size_t n = std::clamp<LRESULT>(r, 0, static_cast<LRESULT>(size));
        return resultLine(static_cast<LRESULT>(n), hexOfText(buffer.data(), n));
    }
    case Carry::CopyData: {
        std::vector<unsigned char> bytes;
        // The 8 bytes of dwData come first, so even a message without a payload has that many.
        if (!unhex(data, bytes, 8 + kMaxCopyBytes) || bytes.size() < 8) return "error: bad message data";
        COPYDATASTRUCT copy{};
        uint64_t tag = 0;
        // Goes from the highest byte down, undoing the sender's low-byte-first order: 02 01
        // followed by six zeros gives 0x0102.
        for (int i = 7; i >= 0; --i) tag = tag << 8 | bytes[static_cast<size_t>(i)];
        copy.dwData = static_cast<ULONG_PTR>(tag);
        copy.cbData = static_cast<DWORD>(bytes.size() - 8);
        copy.lpData = copy.cbData ? bytes.data() + 8 : nullptr;
        return resultLine(sendMessage(w, msg, wParam, reinterpret_cast<LPARAM>(&copy)));
    }
    // serveMessageRequest answers the kinds Refused and Numbers itself before it comes here.
    default:
        return "refused";
    }
}

// Class and number must both match: to a window of another class the same number may mean
// something else, and there it still crosses as plain numbers.
bool monthCalPointer(const Window* w, UINT msg) {
    return equalsNoCase(w->cls->name, MONTHCAL_CLASSW) &&
           std::find(std::begin(kMonthCalPointers), std::end(kMonthCalPointers), msg) != std::end(kMonthCalPointers);
}

}  // namespace

std::string hexOf(const void* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (size == 0) return "-";
    std::string out;
    out.reserve(2 * size);
    for (const auto* p = static_cast<const unsigned char*>(data); size--; ++p) {
        out += kDigits[*p >> 4];
        out += kDigits[*p & 15];
    }
    return out;
}

namespace {

// Capital letters are turned down, as hexOf writes none; the -1 makes unhex fail the whole word.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// The length is checked against maxBytes before a byte is stored. After a bad digit `out` still
// holds the bytes decoded so far, so it counts only when the result is true.
bool unhex(std::string_view hex, std::vector<unsigned char>& out, size_t maxBytes) {
    out.clear();
    if (hex == "-") return true;
    if (hex.size() % 2 || hex.size() / 2 > maxBytes) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<unsigned char>(hi << 4 | lo));
    }
    return true;
}

std::string encodeFindArgument(std::u16string_view s) {
    const std::string utf8 = toUtf8(s);
    return hexOf(utf8.data(), utf8.size());
}

// The line holds the handle, the message and wParam, then either lParam as a number or "*" and one
// data word. WM_SETTEXT (12) with "Hi" for handle 65537 gives "65537 12 0 * 48006900". On refusal
// `words` already holds the start of a line and must not be sent.
bool encodeMessageRequest(bool post, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::string& words) {
    words = std::to_string(reinterpret_cast<uintptr_t>(hwnd)) + " " + std::to_string(msg) + " " +
            std::to_string(static_cast<unsigned long long>(wParam)) + " ";
    Carry carry = carryOf(msg);
    if (carry == Carry::Numbers) {
        words += std::to_string(static_cast<long long>(lParam));
        return true;
    }
    // A posted message outlives the caller's buffers: only numbers may be posted.
    if (post || carry == Carry::Refused) return refuse();
    // Stays "-" for the kinds that only bring text back, so the receiver still finds its five
    // words.
    std::string data = "-";
    switch (carry) {
    case Carry::TextIn: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        // The scan stops just past the limit: 32768 characters pass, a longer text is refused
        // without reading the rest. A null pointer counts as empty text.
        size_t n = 0;
        while (text && n <= kMaxChars && text[n]) ++n;
        if (n > kMaxChars) return refuse();
        data = hexOfText(text, n);
        break;
    }
    case Carry::LineOut: {
        if (!lParam) return refuse();
        WORD size = 0;
        std::memcpy(&size, reinterpret_cast<const void*>(lParam), sizeof size);
        unsigned char bytes[2] = {static_cast<unsigned char>(size & 0xFF), static_cast<unsigned char>(size >> 8)};
        data = hexOf(bytes, 2);
        break;
    }
    case Carry::CopyData: {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!copy || copy->cbData > kMaxCopyBytes || (copy->cbData && !copy->lpData)) return refuse();
        std::vector<unsigned char> bytes(8 + copy->cbData);
        uint64_t tag = copy->dwData;
        // Writes eight bytes whatever the width of ULONG_PTR, so the payload starts at byte 8 on
        // both sides.
        for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(tag >> (8 * i));
        if (copy->cbData) std::memcpy(bytes.data() + 8, copy->lpData, copy->cbData);
        data = hexOf(bytes.data(), bytes.size());
        break;
    }
    case Carry::TextOut:
    case Carry::ItemTextOut:
        if (!lParam) return refuse();
        break;
    default:
        break;
    }
    words += "* " + data;
    return true;
}

LRESULT decodeSendReply(const std::string& reply, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (reply == "refused") return refuse();
    auto words = wordsOf(reply);
    long long r = 0;
    // An "error" reply ends here as well: the caller gets 0, and no last error is set for it.
    if (words.size() < 2 || words[0] != "result" || !number(words[1], r)) return 0;
    Carry carry = carryOf(msg);
    if (carry != Carry::TextOut && carry != Carry::ItemTextOut && carry != Carry::LineOut) return static_cast<LRESULT>(r);
    std::u16string text;
    if (words.size() > 2 && !textOfHex(words[2], text)) return 0;
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    if (!buffer) return 0;
    size_t n = text.size();
    if (carry == Carry::TextOut) {
        if (wParam == 0) return 0;
        // Leaves room for the null: with wParam 5 and ten characters received, four are copied and
        // 4 is returned.
        n = std::min<size_t>(n, wParam - 1);
    } else if (carry == Carry::LineOut) {
        WORD size = 0;
        // The caller's size is still in the buffer, as nothing has been written there yet; the
        // copy below overwrites it.
        std::memcpy(&size, buffer, sizeof size);
        n = std::min<size_t>(n, size);
    } else if (r < 0) {
        // A failure such as LB_ERR is passed on and the caller's buffer stays untouched.
        return static_cast<LRESULT>(r);
    }
    std::copy_n(text.data(), n, buffer);
    // EM_GETLINE ends its text with no null: the size counts text characters alone, so a null
    // after a full line would fall outside the buffer.
    if (carry != Carry::LineOut) buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

std::string serveMessageRequest(bool post, std::string_view line) {
    auto words = wordsOf(line);
    uintptr_t hwnd = 0;
    UINT msg = 0;
    unsigned long long wParam = 0;
    if (words.size() < 4 || !number(words[0], hwnd) || !number(words[1], msg) || !number(words[2], wParam))
        return "error: bad message request";
    Window* w = lookup(reinterpret_cast<HWND>(hwnd));
    if (!w) return "error: no such window";
    Carry carry = carryOf(msg);
    if (msg >= WM_USER && monthCalPointer(w, msg)) carry = Carry::Refused;
    bool marshalled = words[3] == "*";
    // Repeats the sender's checks, as the line comes from another process and may not have been
    // built by encodeMessageRequest.
    if (carry == Carry::Refused || (post && carry != Carry::Numbers)) return "refused";
    if (carry != Carry::Numbers) {
        // Never a number for a pointer: only data that came along.
        if (!marshalled || words.size() != 5) return "refused";
        return serveMarshalled(w, msg, static_cast<WPARAM>(wParam), carry, words[4]);
    }
    long long lParam = 0;
    // A "*" in place of lParam is no number, so data sent along with a plain message ends as an
    // error.
    if (words.size() != 4 || !number(words[3], lParam)) return "error: bad message request";
    if (post)
        return PostMessageW(w->handle, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) ? "ok" : "error";
    return resultLine(sendMessage(w, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
}

}  // namespace ce::kernel
