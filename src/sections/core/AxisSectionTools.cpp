/*
 * Cuts an axis into element lengths and turns them into the progressives where sections are
 * wanted; separately, it reads one section's wall and slope levels. PathElementSpans feeds
 * NotableProgressives, whose step comes from NotableSectionStep. Nothing is kept between calls.
 */
#include "sections/core/AxisSectionTools.h"

#include "alignment/core/curve_stradali.h"
#include "foundation/core/ListSezione.h"

namespace sections {

std::vector<TPathElementSpan> PathElementSpans(const alignment::TPercors &path)
{
    std::vector<TPathElementSpan> spans;
    spans.reserve(static_cast<std::size_t>(path.Count()));
    for (int i = 0; i < path.Count(); ++i) {
        const alignment::TElemStradale *element = path.Element(i);
        // The lengths as the path sums them, so that the progressives fall on its own joints.
        spans.push_back({path.LengthOfFirst(i + 1) - path.LengthOfFirst(i), dynamic_cast<const alignment::TArco *>(element) != nullptr});
    }
    return spans;
}

double NotableSectionStep(double maximumDistance, bool stepTicked)
{
    return !stepTicked || maximumDistance < 0.1 ? 1e30 : maximumDistance;
}

std::vector<double> NotableProgressives(const std::vector<TPathElementSpan> &elements, double step)
{
    std::vector<double> out;
    double start = 0.0;
    double last = 0.0;
    const std::size_t count = elements.size();
    // One turn more than there are elements: the extra one, half a step long, yields just the end
    // of the axis. With no elements it still gives progressive 0.
    for (std::size_t i = 0; i <= count; ++i) {
        const double a = start;
        const double e = i < count ? a + elements[i].length : a + step / 2.0;
        const bool arc = i < count && elements[i].arc;
        bool midpointDone = false;
        double q = a;
        while (q < e - 0.001) {
            if (i == 0 || q > last + 0.99) {
                out.push_back(q);
                last = q;
            }
            q += step;
            const double midpoint = a + (e - a) / 2.0;
            // The midpoint is put in once and the steps then count from it: an arc from 0 to 50
            // with step 20 gives 0, 20, 25, 45. A step of 1e30 jumps past the midpoint and is
            // pulled back to it.
            if (arc && !midpointDone && q > midpoint) {
                q = midpoint;
                midpointDone = true;
            }
        }
        if (i < count)
            start = e;
    }
    return out;
}

TProfileLineLevels ProfileLineLevels(const TSectionRoadData &road, const foundation::TlistSezione *project)
{
    TProfileLineLevels levels;
    if (road.LeftWall)
        levels.leftWall = road.LeftWallLevel + road.LeftWallHeight;
    if (road.RightWall)
        levels.rightWall = road.RightWallLevel + road.RightWallHeight;
    const bool structure = road.SectionKind == 5 || road.SectionKind == 6;
    if (!structure && project && project->count() > 0) {
        foundation::TSectionPoint p;
        project->GetItem(1, p);
        levels.leftSlope = p.elevation;
        project->GetItem(project->count(), p);
        levels.rightSlope = p.elevation;
    }
    return levels;
}

} // namespace sections
