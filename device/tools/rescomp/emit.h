// Writes the compiled resources as a C++ source holding the program's constant resource table.
#pragma once
#include <string>

#include "model.h"

namespace rescomp {

std::string emitTable(const std::vector<Resource>& resources, const std::string& scriptName);

}  // namespace rescomp
