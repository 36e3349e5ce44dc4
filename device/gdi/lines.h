// Line rasterisation with the selected pen: one-pixel cosmetic lines and wide round-capped strokes.
#pragma once
#include <cstdint>

#include "gdi/dc.h"

namespace ce::gdi {

// Draws the segment from (x0, y0) to (x1, y1), logical coordinates, with the DC's pen.
// Cosmetic pens leave out the last point; wide pens stroke the whole segment with round ends.
// `dashPhase` carries a dashed pen's pattern position from one segment to the next.
void strokeSegment(Canvas& c, const PenObject& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int& dashPhase);

// Pixels of a pen of this width: 0 and 1 draw one-pixel lines.
inline int penPixelWidth(const PenObject& pen) { return pen.log.lopnWidth.x < 2 ? 1 : pen.log.lopnWidth.x; }

}  // namespace ce::gdi
