// What the sections of an axis use of the axis vertex editor: the current axis, its path, the
// points and normals along it and the projection of a plan point on it. The vertex editor
// implements it; the sections of an axis hold a pointer that may be null.
#pragma once

#include "alignment/core/AxesList.h"
#include "alignment/core/curve_stradali.h"

#include <QString>
#include <cstdint>

namespace alignment {

class IAxisVertices
{
public:
    virtual ~IAxisVertices() = default;

    // Takes the axis, loads its vertices without drawing and computes its path.
    virtual void SetAxis(const TAxisRecord &axis) = 0;
    virtual TAxisRecord GetAxisRecord() const = 0;
    // The current axis path, null when there is none.
    virtual TPercors *Percors() const = 0;
    // The project's section-orientation flag.
    virtual bool OrientSections() const = 0;
    // The axis point and unit normal at a progressive (the normal reversed with the orientation
    // flag); false outside the path.
    virtual bool PointAt(double progressive, TRpoint &point, TRpoint &normal) const = 0;
    // The nearest projection of a plan point on the path.
    virtual TAxisProjection ProjectPoint(double east, double north) const = 0;
    // The level between the two vertices of the element at the progressive (straights only).
    virtual double LevelAt(double progressive) const = 0;
    // "CATEGSTRADA@" of the axis, -1 when there is none.
    virtual std::int32_t RoadCategory() const = 0;
    // Recomputes the path and redraws the axis, zooming to extents with the flag.
    virtual void RedrawAxis(bool zoom) = 0;
    // The drawing style of the axis (0 axis only, 1 with dimensions, 2 with the carriageway, 3 as
    // 2 for the sections of an axis), honoured by the next RedrawAxis.
    virtual int DrawingStyle() const = 0;
    virtual void SetDrawingStyle(int style) = 0;
    virtual QString ProjectBase() const = 0;
};

} // namespace alignment
