// PNG previews of the compiled pictures, so the artwork can be looked at without running a program.
#pragma once
#include <filesystem>

#include "model.h"

namespace rescomp {

// Writes `img` scaled by a whole `scale`; see-through pixels show as a light checkerboard.
void writePreview(const Image& img, int scale, const std::filesystem::path& out);

}  // namespace rescomp
