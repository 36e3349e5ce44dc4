// Pixel-art files: a legend of one character per colour, a line "---", then one character per pixel.
//
//   // the magnifying glass
//   . = C0C0C0
//   K = 000000
//   _ = transparent          // icons only: the see-through parts
//   ---
//   ....KKKK....
//
// Every row has the same width; every character must be in the legend.
#pragma once
#include <string>

#include "model.h"

namespace rescomp {

Image parsePixelArt(const std::string& text, const std::string& fileName);

}  // namespace rescomp
