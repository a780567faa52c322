// Tools of the sections window of an axis that work on many sections at once: where the
// sections of the notable points of the axis go, and the levels of the wall and slope profile
// lines of one section.
#pragma once

#include "sections/core/SectionRoadData.h"

#include <optional>
#include <vector>

namespace alignment {
class TPercors;
}

namespace foundation {
class TlistSezione;
}

namespace sections {

// One element of an axis path: its length and whether it is an arc.
struct TPathElementSpan {
    double length = 0.0;
    bool arc = false;
};

std::vector<TPathElementSpan> PathElementSpans(const alignment::TPercors &path);

// The step between sections: the maximum distance, or none (1e30) when it is below 0.1 or the
// maximum-step box is not ticked.
double NotableSectionStep(double maximumDistance, bool stepTicked);

// The progressives of the notable sections, in order: every element start, every arc midpoint,
// the end of the axis and, with a step, every step from each element start; never closer than
// 0.99 m to the previous one (the sections of the first element excepted).
std::vector<double> NotableProgressives(const std::vector<TPathElementSpan> &elements, double step);

// The levels of the four profile lines at one section; an empty level clears the layer's bit.
struct TProfileLineLevels {
    std::optional<double> leftWall;
    std::optional<double> rightWall;
    std::optional<double> leftSlope;
    std::optional<double> rightSlope;
};

// Walls: their level plus their height where the road data hold one. Slopes: the first and the
// last point of the project layer, none for a viaduct or a tunnel or without project points.
TProfileLineLevels ProfileLineLevels(const TSectionRoadData &road, const foundation::TlistSezione *project);

} // namespace sections
