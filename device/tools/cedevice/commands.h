// The `cedevice` command: each file contributes a table of sub-commands.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cedevice {

struct Context {
    std::filesystem::path root;   // --root, or the default device root
};

struct Command {
    const char* name;
    const char* usage;                                        // arguments, for the help text
    int (*run)(Context& ctx, const std::vector<std::string>& args);  // exit code; prints errors to stderr
    const char* help = nullptr;   // what it does: a one-line summary, then lines for `cedevice help NAME`
};

std::vector<Command> deviceCommands();   // init, run, clock, stop
std::vector<Command> inputCommands();    // tap, down, move, up, key, type, screenshot, windows, stats, wait-idle
std::vector<Command> systemCommands();   // reg, schedule, sound, stop, session, service

// Names an option `command` does not know and the nearest of `options`; returns the exit code 2.
int unknownOption(const std::string& command, const std::string& option, const std::vector<std::string_view>& options);

}  // namespace cedevice
