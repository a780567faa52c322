// What the terrain model reads of the contours list and of its vertices editor. The contours list
// window and its vertices editor implement these; a caller holds pointers that may be null, and
// then takes no contours.
#pragma once

#include "foundation/core/SurveyRecords.h"

#include <QString>

namespace foundation {
class IPointsBook;
}

namespace terrain {

using foundation::TSurveyContour;

class IContoursList
{
public:
    virtual ~IContoursList() = default;
    // Rows 1..ContourCount(); row 0 is the heading.
    virtual int ContourCount() const = 0;
    // A copy of row r (style 0 for a style text outside the list); number 0 and style -1 outside
    // the rows.
    virtual TSurveyContour GetContourRow(int r) const = 0;
    // Row r's style is "DTM- APERTO" or "DTM- POLIGONO".
    virtual bool IsDtmEdge(int r) const = 0;
    // Row r's style is "DTM FORO".
    virtual bool IsDtmHole(int r) const = 0;
};

class IContourVertices
{
public:
    virtual ~IContourVertices() = default;
    // Binds the editor to a contours file (".ARE"), a contours list (may be null) and a points book.
    virtual void ResetForFile(const QString &contoursFile, IContoursList *list, foundation::IPointsBook *book) = 0;
    // Makes the record the current contour; nothing is loaded.
    virtual void SetContour(const TSurveyContour &contour) = 0;
    // Reads the current contour's vertices into the editor's grid; with draw clear nothing is drawn.
    virtual void LoadContourVertices(bool draw) = 0;
    // Vertices loaded by the last LoadContourVertices, numbered 1..VertexCount().
    virtual int VertexCount() const = 0;
    // The points-book row of vertex i's point name; false when the book has no such point.
    virtual bool VertexPointRow(int i, int &row) const = 0;
    // False for the open styles "APERTO" and "DTM- APERTO", true otherwise.
    virtual bool IsClosedContour() const = 0;
};

} // namespace terrain
