// The vertices editor's port for the axis sections window's tests: a straight axis from
// (1000, 2000) eastwards, its trace normals pointing south.
#pragma once

#include "alignment/core/AxisVertices.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <limits>

namespace testsupport {

class TStraightAxisDouble : public alignment::IAxisVertices
{
public:
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    // Progressives from -startTolerance to length have a point; with clampProjection a point is
    // projected onto that stretch, otherwise onto the whole line.
    explicit TStraightAxisDouble(double length = 200, bool clampProjection = true, double startTolerance = 0)
        : length(length), clampProjection(clampProjection), startTolerance(startTolerance)
    {
    }

    alignment::TAxisRecord axis;
    double length;
    bool clampProjection;
    double startTolerance;
    int style = 0;
    QList<int> redrawStyles; // the drawing style of each redraw

    void SetAxis(const alignment::TAxisRecord &a) override { axis = a; }
    alignment::TAxisRecord GetAxisRecord() const override { return axis; }
    alignment::TPercors *Percors() const override { return nullptr; }
    bool OrientSections() const override { return false; }
    bool PointAt(double p, foundation::TRpoint &point, foundation::TRpoint &normal) const override
    {
        if (p < -startTolerance || p > length)
            return false;
        point = {1000.0 + p, 2000.0, 0.0};
        normal = {0.0, -1.0, 0.0};
        return true;
    }
    alignment::TAxisProjection ProjectPoint(double e, double) const override
    {
        if (!clampProjection)
            return {e, 2000.0, e - 1000.0};
        const double p = std::clamp(e - 1000.0, 0.0, length);
        return {1000.0 + p, 2000.0, p};
    }
    double LevelAt(double) const override { return 0.0; }
    std::int32_t RoadCategory() const override { return 3; }
    void RedrawAxis(bool) override { redrawStyles << style; }
    QString ProjectBase() const override { return {}; }
    int DrawingStyle() const override { return style; }
    void SetDrawingStyle(int s) override { style = s; }
};

} // namespace testsupport
