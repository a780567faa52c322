// Resampling of the background raster, pixel by pixel, without any window: the georeferencing
// dialog and the engine's rotation both run it.
#pragma once

#include "cadserver/engine/BrevoBMP.h"

namespace kelvast {

struct TProgressSink;

// Turns the source picture by theta (radians, counter-clockwise in the drawing) into target,
// black where no source pixel falls. (x0, y0) is the lower-left corner of the source in the
// drawing and s the size of a pixel; they come back as the target's corner. The picture turns
// about its own centre, or with aboutCentre that centre itself turns about (cx, cy).
// False, with target and corner untouched, when a side of the result would be under 7 or over
// 10,001 pixels.
bool ResampleRotated(TbrevBMP &source, TbrevBMP &target, double &x0, double &y0, double s, double theta,
                     double cx, double cy, bool aboutCentre, const TProgressSink *progress);

} // namespace kelvast
