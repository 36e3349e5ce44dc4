// Driving the running program: stylus, keys, screenshots, the window list, its object counts, waiting until
// it is idle.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "commands.h"
#include "common/socket_line.h"
#include "common/utf.h"
#include "program_link.h"

namespace cedevice {
namespace {

// Turns command-line arguments into text requests to the program on the screen, and prints or
// saves what comes back. Handlers find the program's socket through `target`, then send their
// requests one at a time and stop at the first failure. Stylus and key requests go out at once,
// while screenshot, windows and stats first wait until the program is idle. Arguments a handler
// refuses give exit code 2; a missing program or a failed request gives 1.
constexpr int kInputTimeoutMs = 5000;

// Prints the reason itself when there is no program, so callers just return 1.
std::optional<std::filesystem::path> target(Context& ctx) {
    std::string error;
    auto sock = screenProgram(ctx.root, error);
    if (!sock) std::fprintf(stderr, "cedevice: %s\n", error.c_str());
    return sock;
}

// The caller sets the limit: 30000 ms before a screenshot, a list or the counts, or what --timeout
// gives.
bool waitIdle(const std::filesystem::path& sock, int timeoutMs) {
    std::string reply;
    return ask(sock, "wait-idle", reply, timeoutMs, "idle");
}

// Sends one request per phase, all at the same point: a tap at 10 20 becomes "input down 10 20",
// then "input up 10 20". The coordinates are checked before the program is looked up, so a mistake
// in Y does not leave the stylus down.
int stylus(Context& ctx, const std::vector<std::string>& args, const std::vector<std::string>& phases) {
    if (args.size() != 2) {
        std::fprintf(stderr, "cedevice: expected X Y\n");
        return 2;
    }
    char* end = nullptr;
    long x = std::strtol(args[0].c_str(), &end, 10);
    // `end` is used again for Y, so the verdict on X must be kept now. With 12px it points at the
    // p and X is refused.
    bool okX = *end == 0;
    long y = std::strtol(args[1].c_str(), &end, 10);
    if (!okX || *end != 0) {
        std::fprintf(stderr, "cedevice: X and Y must be whole numbers\n");
        return 2;
    }
    auto sock = target(ctx);
    if (!sock) return 1;
    std::string reply;
    for (const auto& phase : phases)
        if (!askMayEnd(*sock, "input " + phase + " " + std::to_string(x) + " " + std::to_string(y), reply,
                       kInputTimeoutMs))
            return 1;
    return 0;
}

// The two numbers of a keydown request; keyup sends `vk` alone. `ch` is the character typed, 0 for
// keys such as the arrows and Shift.
struct Key {
    unsigned vk;
    unsigned ch;
};

// Built once and shared. The names are in lower case, so a lookup must lower its text first.
const std::map<std::string, Key>& keyNames() {
    static const std::map<std::string, Key> names = {
        {"up", {0x26, 0}},      {"down", {0x28, 0}},     {"left", {0x25, 0}},   {"right", {0x27, 0}},
        {"enter", {0x0D, 13}},  {"return", {0x0D, 13}},  {"escape", {0x1B, 27}}, {"esc", {0x1B, 27}},
        {"backspace", {0x08, 8}}, {"tab", {0x09, 9}},    {"delete", {0x2E, 0}}, {"home", {0x24, 0}},
        {"end", {0x23, 0}},     {"pageup", {0x21, 0}},   {"pagedown", {0x22, 0}}, {"space", {0x20, 32}},
        {"f1", {0x70, 0}},      {"shift", {0x10, 0}},    {"ctrl", {0x11, 0}},   {"control", {0x11, 0}},
    };
    return names;
}

// The key a character is typed with, as a keyboard would send it.
Key keyForChar(char16_t c) {
    // Both cases of a letter share one key code and differ in the character: a gives 65 and 97, A
    // gives 65 and 65. No Shift key is added for a capital.
    if (c >= u'a' && c <= u'z') return Key{static_cast<unsigned>(c - u'a' + 'A'), c};
    if (c >= u'A' && c <= u'Z') return Key{static_cast<unsigned>(c), c};
    if (c >= u'0' && c <= u'9') return Key{static_cast<unsigned>(c), c};
    if (c == u' ') return Key{0x20, c};
    // Either line-break character becomes the Enter key with character 13, so a line feed in typed
    // text acts like Enter.
    if (c == u'\n' || c == u'\r') return Key{0x0D, 13};
    if (c == u'\t') return Key{0x09, 9};
    return Key{0xE7, c};   // a character without a key of its own
}

// A failed keydown ends the pair: the keyup is then not sent.
bool sendKey(const std::filesystem::path& sock, Key k) {
    std::string reply;
    return ask(sock, "input keydown " + std::to_string(k.vk) + " " + std::to_string(k.ch), reply, kInputTimeoutMs) &&
           ask(sock, "input keyup " + std::to_string(k.vk), reply, kInputTimeoutMs);
}

// Each argument is a chord, pressed and released before the next one starts. Ctrl+C sends keydown
// 17 0, keydown 67 3, keyup 67, keyup 17.
int keyCommand(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "cedevice: name at least one key\n");
        return 2;
    }
    // Check every name before sending anything.
    std::vector<std::vector<Key>> chords;
    for (const auto& arg : args) {
        std::vector<Key> chord;
        std::stringstream parts(arg);
        std::string part;
        // Splits at each plus sign. An empty part, as the one after the second plus in Ctrl++, is
        // neither a name nor a single character and is refused.
        while (std::getline(parts, part, '+')) {
            std::string lower;
            for (char c : part) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Names come before single characters. The fallback takes exactly one byte, so a
            // letter that needs two bytes in UTF-8 counts as an unknown key here; `type` can send
            // it.
            auto it = keyNames().find(lower);
            if (it != keyNames().end()) chord.push_back(it->second);
            else if (part.size() == 1) chord.push_back(keyForChar(static_cast<char16_t>(part[0])));
            else {
                std::fprintf(stderr, "cedevice: unknown key '%s'\n", part.c_str());
                return 2;
            }
        }
        chords.push_back(chord);
    }
    auto sock = target(ctx);
    if (!sock) return 1;
    std::string reply;
    for (auto& chord : chords) {
        bool withModifier = chord.size() > 1;
        for (size_t i = 0; i < chord.size(); ++i) {
            Key k = chord[i];
            // With a modifier held, letters give control characters, as on a keyboard.
            if (withModifier && i + 1 == chord.size() && chord[0].vk == 0x11 && k.vk >= 'A' && k.vk <= 'Z')
                k.ch = k.vk - 'A' + 1;
            // Only the last key of a chord carries its character; the keys held before it send 0,
            // so they type nothing of their own.
            if (!ask(*sock, "input keydown " + std::to_string(k.vk) + " " + std::to_string(i + 1 == chord.size() ? k.ch : 0),
                     reply, kInputTimeoutMs))
                return 1;
        }
        // Releases in reverse order, so a modifier stays down until the key it modifies is up.
        for (auto it = chord.rbegin(); it != chord.rend(); ++it)
            if (!ask(*sock, "input keyup " + std::to_string(it->vk), reply, kInputTimeoutMs)) return 1;
    }
    return 0;
}

// Joins the arguments with single spaces, so `type Hello World` needs no quotes. It sends one key
// press per UTF-16 unit, which makes two for a character outside the basic plane.
int typeCommand(Context& ctx, const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
    auto sock = target(ctx);
    if (!sock) return 1;
    for (char16_t c : ce::toUtf16(text))
        if (!sendKey(*sock, keyForChar(c))) return 1;
    return 0;
}

// The program sends the data; the file is written here, with this command's rights and nobody else's.
int fileRequest(Context& ctx, const std::vector<std::string>& args, const char* what, bool print) {
    // The file name is required only when the result goes to a file; with `print` it goes to
    // stdout.
    if (!print && args.size() != 1) {
        std::fprintf(stderr, "cedevice: expected FILE.png\n");
        return 2;
    }
    auto sock = target(ctx);
    if (!sock) return 1;
    // Waits first, so the picture or list shows the effect of input sent by earlier commands.
    if (!waitIdle(*sock, 30000)) return 1;
    std::string data, error;
    if (!ce::ipc::requestData(*sock, what, data, error, 30000)) {
        // Cut to 400 characters so that a long message does not fill the terminal.
        std::fprintf(stderr, "cedevice: %s\n", error.substr(0, 400).c_str());
        return 1;
    }
    if (print) {
        // Written by length rather than as a C string, so a zero byte would not end the output
        // early.
        std::fwrite(data.data(), 1, data.size(), stdout);
        return 0;
    }
    // Opened only once the data has arrived: a failed request leaves an existing file as it was.
    std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so the check below also catches an error that shows only then,
    // such as a full disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "cedevice: cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// The lambdas capture nothing, which lets them convert to the plain function pointer in Command;
// they fix the stylus phases or the request name for the shared handlers.
std::vector<Command> inputCommands() {
    return {
        {"tap", "X Y", [](Context& c, const std::vector<std::string>& a) { return stylus(c, a, {"down", "up"}); },
         "tap the screen with the stylus at pixel X Y (0 0 is the top left corner)"},
        {"down", "X Y", [](Context& c, const std::vector<std::string>& a) { return stylus(c, a, {"down"}); },
         "put the stylus down at X Y"},
        {"move", "X Y", [](Context& c, const std::vector<std::string>& a) { return stylus(c, a, {"move"}); },
         "move the stylus to X Y (drawing, while it is down)"},
        {"up", "X Y", [](Context& c, const std::vector<std::string>& a) { return stylus(c, a, {"up"}); },
         "lift the stylus at X Y"},
        // Both taps in one command, so they land within the double-click time however busy the machine is.
        {"double-tap", "X Y",
         [](Context& c, const std::vector<std::string>& a) { return stylus(c, a, {"down", "up", "down", "up"}); },
         "tap twice at X Y, quickly enough for a double-tap"},
        {"key", "NAME... (Up Down Left Right Enter Escape Backspace Tab Delete Home End Space F1, Shift+Left, Ctrl+C)",
         keyCommand,
         "press keys, one after the other; Up and Down are also the device's hardware keys\n"
         "A chord such as Shift+Left or Ctrl+C holds the keys before the last one while it is pressed;\n"
         "a single character stands for its own key."},
        {"type", "TEXT", typeCommand, "type TEXT on the keyboard, a key for each character"},
        {"screenshot", "FILE.png",
         [](Context& c, const std::vector<std::string>& a) { return fileRequest(c, a, "screenshot", false); },
         "save the device's screen as a PNG of the screen's size"},
        {"windows", "",
         [](Context& c, const std::vector<std::string>& a) { return fileRequest(c, a, "windows", true); },
         "list the windows and notification icons, one JSON object a line\n"
         "Each tells its handle, parent, class, text, id, style, rectangle on the screen, whether it is\n"
         "visible, enabled, focused or in front, and what a control shows (items, selection, check state,\n"
         "trackbar position, the chosen date)."},
        {"stats", "",
         [](Context& c, const std::vector<std::string>& a) {
             if (!a.empty()) {
                 std::fprintf(stderr, "usage: cedevice stats\n");
                 return 2;
             }
             auto sock = target(c);
             if (!sock) return 1;
             // Counted once what is queued has been handled, so a test reads a settled program.
             if (!waitIdle(*sock, 30000)) return 1;
             std::string reply;
             if (!ask(*sock, "stats", reply, 30000, "stats ")) return 1;
             // Skips the six characters of "stats ", the start that `ask` was given to expect, and
             // prints the rest.
             std::printf("%s\n", reply.c_str() + 6);
             return 0;
         },
         "the program's live device objects per kind and its memory, as JSON"},
        {"wait-idle", "[--timeout S]",
         [](Context& c, const std::vector<std::string>& a) {
             double seconds = 30;
             // Fractions work: --timeout 2.5 becomes 2500 ms below.
             if (a.size() == 2 && a[0] == "--timeout") seconds = std::atof(a[1].c_str());
             auto sock = target(c);
             if (!sock) return 1;
             return waitIdle(*sock, static_cast<int>(seconds * 1000)) ? 0 : 1;
         },
         "wait until the program has handled all its input (30 s at most, or S)"},
    };
}

}  // namespace cedevice
