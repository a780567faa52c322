// What the grade lines and crossfall editors draw alike: the band of the plan curvature under
// their diagrams; their drawings run in a drawing batch (foundation/widgets/DrawBatch.h).
#pragma once

#include "foundation/widgets/DrawBatch.h"

#include <QString>
#include <cstdint>

namespace kelvast {
class IComKelvast;
}

namespace alignment {

class TPercors;

// The band under a diagram framed by (minProg, minY)-(maxProg, maxY): height (maxY - minY) /
// divisor, the elements of the path as a step diagram of their curvature, each dimensioned with
// its length and label. Steps and dimensions go on stepLayer. Answers the text size it used.
double DrawCurvatureBand(kelvast::IComKelvast *cad, const TPercors *path, double maxY, double minY, double maxProg, double minProg,
                         double divisor, int stepLayer);

// The drawing batch the grade lines and crossfall editors share with the sections windows.
using foundation::TDrawBatch;

} // namespace alignment
