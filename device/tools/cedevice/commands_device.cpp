#include "commands.h"

namespace cedevice {

std::vector<Command> deviceCommands() { return {}; }

}  // namespace cedevice
