// Regions as lists of non-overlapping rectangles (right and bottom exclusive).
#pragma once
#include <vector>

#include "windows.h"

namespace ce::kernel::region {

std::vector<RECT> intersect(const std::vector<RECT>& region, const RECT& r);
std::vector<RECT> subtract(const std::vector<RECT>& region, const RECT& r);

}  // namespace ce::kernel::region
