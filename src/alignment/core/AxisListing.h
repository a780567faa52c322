// The printable listing of a road axis: its checks against the design standard, the vertices of
// the traverse that sets it out and every element with its points at the setting-out step; and
// the design record of the clothoid at one side of a vertex.
#pragma once

#include "alignment/core/AxesList.h"
#include "alignment/core/VertexTable.h"
#include "alignment/core/curve_stradali.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace alignment {

// What the listing reads of the vertex editor.
struct TAxisListingSource {
    TAxisRecord axis;
    const TVertexTable *table = nullptr;
    // The plan point of a vertex row (points-book point or literal point).
    std::function<TRpoint(int row)> vertexPoint;
    TVertexAxisAttributes attributes;
    double step = 10.0; // setting-out step, metres
    const TPercors *path = nullptr;
};

enum class EClothoidSide { Entry, Exit };

// False (record untouched) on the first and last vertex, with fewer than three vertices, or
// when the vertex has no radius of at least 1 m.
bool BuildClothoidDesign(const TAxisListingSource &source, const TVertexRecord &vertex, EClothoidSide side,
                         TClothoidDesign &design);

// The checks text; empty for an axis that is not a road axis.
QString PlanimetricChecksText(const TAxisListingSource &source);

// The title the listing is stored under, and its lines below the title.
QString AxisListingTitle(const QString &axisName);
// The line of the listing that names the axis.
QString AxisListingHeading(const QString &axisName);
QStringList AxisListingLines(const TAxisListingSource &source);

} // namespace alignment
