#include "commands.h"

namespace cedevice {

std::vector<Command> inputCommands() { return {}; }

}  // namespace cedevice
