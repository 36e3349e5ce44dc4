// cedevice: creates, inspects and drives a device.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "system/device_root.h"

namespace {

std::vector<cedevice::Command> allCommands() {
    std::vector<cedevice::Command> all;
    for (auto part : {cedevice::deviceCommands, cedevice::inputCommands, cedevice::systemCommands}) {
        auto list = part();
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

void usage(const std::vector<cedevice::Command>& commands) {
    std::fprintf(stderr, "usage: cedevice [--root DIR] COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& c : commands) std::fprintf(stderr, "  %s %s\n", c.name, c.usage);
}

}  // namespace

int main(int argc, char** argv) {
    cedevice::Context ctx;
    ctx.root = ce::DeviceRoot::defaultPath();
    std::vector<std::string> args(argv + 1, argv + argc);
    // --root may come before or after the command name.
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--root" && i + 1 < args.size()) {
            ctx.root = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else if (args[i].rfind("--root=", 0) == 0) {
            ctx.root = args[i].substr(7);
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    auto commands = allCommands();
    if (args.empty() || args[0] == "--help" || args[0] == "help") {
        usage(commands);
        return args.empty() ? 2 : 0;
    }
    std::string name = args[0];
    args.erase(args.begin());
    for (const auto& c : commands) {
        if (name == c.name) return c.run(ctx, args);
    }
    std::fprintf(stderr, "cedevice: unknown command '%s'\n", name.c_str());
    usage(commands);
    return 2;
}
