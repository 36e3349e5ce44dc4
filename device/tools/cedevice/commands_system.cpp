#include "commands.h"

namespace cedevice {

std::vector<Command> systemCommands() { return {}; }

}  // namespace cedevice
