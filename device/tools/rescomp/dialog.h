// Dialog templates in their documented binary form (DLGTEMPLATE followed by DLGITEMTEMPLATEs).
#pragma once
#include "model.h"

namespace rescomp {

// Lays `d` out as a resource holds it: the header and its menu, class, caption and font fields
// WORD aligned, every item starting on a DWORD boundary, little-endian throughout.
std::vector<uint8_t> compileDialog(const Dialog& d);

}  // namespace rescomp
