// cedevice: creates, inspects and drives a device.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "common/nearest_word.h"
#include "system/device_root.h"

namespace {

// Only the candidates for the "did you mean" hint on a mistyped leading option. main compares the
// real options by itself, so a new global option has to be handled there too.
constexpr const char* kGlobalOptions[] = {"--root", "--help", "-h"};

std::vector<cedevice::Command> allCommands() {
    std::vector<cedevice::Command> all;
    // The order of the parts is the order in which usage prints them. It also settles duplicates:
    // find returns the first match, so an earlier part wins a shared name.
    for (auto part : {cedevice::deviceCommands, cedevice::inputCommands, cedevice::systemCommands}) {
        auto list = part();
        all.insert(all.end(), list.begin(), list.end());
    }
    // The run pointer is null because main answers "help" itself before it looks up a command to
    // run. The entry is here for the usage list, for 'help help' and as a spelling hint.
    all.push_back({"help", "[COMMAND]", nullptr, "what the commands do, or what one of them takes and does"});
    return all;
}

// The first line of a command's help. Without a newline, find gives npos and substr keeps the
// whole text; a null help gives an empty summary. The view points into the command's own text, so
// it copies nothing.
std::string_view summaryOf(const cedevice::Command& c) {
    std::string_view help = c.help ? c.help : "";
    return help.substr(0, help.find('\n'));
}

void usage(FILE* to, const std::vector<cedevice::Command>& commands) {
    std::fprintf(to,
                 "usage: cedevice [--root DIR] COMMAND [ARGS...]\n\n"
                 "Creates, inspects and drives a handheld device: a folder holding its file system, registry,\n"
                 "profile and clock. DIR defaults to $CEDEVICE_ROOT, else ~/.local/share/zorpa/device.\n\n"
                 "commands:\n");
    for (const auto& c : commands) {
        std::string_view summary = summaryOf(c);
        // The summary view usually stops at a newline inside a longer string, not at a terminator,
        // so its length must be passed as the precision.
        std::fprintf(to, "  %-11s %.*s\n", c.name, static_cast<int>(summary.size()), summary.data());
    }
    std::fprintf(to, "\n'cedevice help COMMAND' tells what a command takes and does.\n");
}

void commandHelp(const cedevice::Command& c) {
    // The usage string is dereferenced here and turned into a view in checkOptions, so it must not
    // be null. A command without arguments has "" and then gets no trailing space.
    std::printf("usage: cedevice [--root DIR] %s%s%s\n", c.name, *c.usage ? " " : "", c.usage);
    if (c.help) std::printf("\n%s\n", c.help);
}

// The pointer returned points into `commands`, so that vector must stay alive and unchanged while
// the result is in use; main keeps it until the command has run.
const cedevice::Command* find(const std::vector<cedevice::Command>& commands, std::string_view name) {
    for (const auto& c : commands)
        if (name == c.name) return &c;
    return nullptr;
}

// Returns the exit status 2, which main uses for every mistake on the command line that it finds
// itself.
int unknownCommand(const std::vector<cedevice::Command>& commands, const std::string& name) {
    std::vector<std::string_view> names;
    for (const auto& c : commands) names.emplace_back(c.name);
    std::string near = ce::nearestWord(name, names);
    std::fprintf(stderr, "cedevice: unknown command '%s'", name.c_str());
    if (!near.empty()) std::fprintf(stderr, " (did you mean '%s'?)", near.c_str());
    std::fprintf(stderr, "\n'cedevice --help' lists the commands.\n");
    return 2;
}

// The options a usage line names, "--screen" of "[--screen WxH]".
std::vector<std::string_view> optionsIn(std::string_view usage) {
    std::vector<std::string_view> out;
    for (size_t at = usage.find("--"); at != std::string_view::npos; at = usage.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < usage.size() && (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) ++end;
        if (end > at + 2) out.push_back(usage.substr(at, end - at));
        // The loop step searches from at + 2, so this makes the next search start at end. In
        // "[--screen WxH]" at is 1 and end is 9: "--screen" is kept, and the search goes on from
        // 9.
        at = end - 2;
    }
    return out;
}

// An option the command's usage does not name is a mistake. Where the command passes words on as they are
// (a program's arguments, typed text), only those before the first other word are its own options.
int checkOptions(const cedevice::Command& c, const std::vector<std::string>& args) {
    std::string_view usage = c.usage;
    // The usage text doubles as the rule for checking: the capitals ARGS or TEXT anywhere in it
    // mark a command that passes words on. Rewording a usage line can therefore change which
    // options are accepted.
    const bool freeText = usage.find("ARGS") != std::string_view::npos || usage.find("TEXT") != std::string_view::npos;
    auto options = optionsIn(usage);
    for (const auto& a : args) {
        if (a.rfind("--", 0) != 0) {
            if (freeText) break;
            continue;
        }
        bool known = false;
        // The whole word has to match, so an option's value must be a separate argument.
        for (auto o : options) known = known || a == o;
        if (!known) return cedevice::unknownOption(c.name, a, options);
    }
    return 0;
}

}  // namespace

namespace cedevice {

// Kept out of the unnamed namespace so that it can be called from other sources. `options`
// supplies only the spelling hint; the caller has already decided that the option is unknown.
int unknownOption(const std::string& command, const std::string& option, const std::vector<std::string_view>& options) {
    std::string near = ce::nearestWord(option, options);
    std::fprintf(stderr, "cedevice %s: unknown option '%s'", command.c_str(), option.c_str());
    if (!near.empty()) std::fprintf(stderr, " (did you mean '%s'?)", near.c_str());
    std::fprintf(stderr, "\n'cedevice help %s' tells what it takes.\n", command.c_str());
    return 2;
}

}  // namespace cedevice

int main(int argc, char** argv) {
    cedevice::Context ctx;
    ctx.root = ce::DeviceRoot::defaultPath();
    std::vector<std::string> args(argv + 1, argv + argc);
    // --root may come before or after the command name.
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--root" && i + 1 < args.size()) {
            ctx.root = args[i + 1];
            // Erasing moves the next word into position i, so i must not advance here. With
            // {"--root", "/d", "help"}, "help" lands at 0 and is looked at next. If --root is
            // given twice, the last one counts.
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else if (args[i].rfind("--root=", 0) == 0) {
            ctx.root = args[i].substr(7);
            args.erase(args.begin() + static_cast<long>(i));
        } else if (args[i] == "--root") {
            // Reached only when --root is the last word, since the first branch takes it whenever
            // a word follows.
            std::fprintf(stderr, "cedevice: --root needs the device's folder\n");
            return 2;
        } else {
            ++i;
        }
    }
    auto commands = allCommands();
    if (args.empty()) {
        usage(stderr, commands);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
        usage(stdout, commands);
        return 0;
    }
    if (args[0] == "help") {
        if (args.size() > 2) {
            std::fprintf(stderr, "usage: cedevice help [COMMAND]\n");
            return 2;
        }
        const cedevice::Command* c = find(commands, args[1]);
        if (!c) return unknownCommand(commands, args[1]);
        commandHelp(*c);
        return 0;
    }
    // A lone "-" is not taken for an option; it goes on to the command lookup.
    if (args[0].size() > 1 && args[0][0] == '-') {
        std::vector<std::string_view> options(std::begin(kGlobalOptions), std::end(kGlobalOptions));
        std::string near = ce::nearestWord(args[0], options);
        std::fprintf(stderr, "cedevice: unknown option '%s'", args[0].c_str());
        if (!near.empty()) std::fprintf(stderr, " (did you mean '%s'?)", near.c_str());
        std::fprintf(stderr, "\n'cedevice --help' lists the commands.\n");
        return 2;
    }
    std::string name = args[0];
    args.erase(args.begin());
    const cedevice::Command* c = find(commands, name);
    if (!c || !c->run) return unknownCommand(commands, name);
    // Has to come before checkOptions, which would reject "--help" for a command whose usage does
    // not name it.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        commandHelp(*c);
        return 0;
    }
    if (int bad = checkOptions(*c, args)) return bad;
    // A device another user could change is not used for anything; `init` makes it safe or says why not.
    if (const ce::DeviceRoot root(ctx.root); name != "init" && root.exists()) {
        // An empty string means that no problem was found. A device that does not exist skips this
        // check and is left to the command.
        if (std::string why = root.safetyProblem(); !why.empty()) {
            std::fprintf(stderr, "cedevice %s: the device at %s is not yours alone: %s\n", name.c_str(),
                         ctx.root.c_str(), why.c_str());
            return 1;
        }
    }
    // By now args holds only the words after the command name, without any --root, and the
    // command's result becomes the exit status.
    return c->run(ctx, args);
}
