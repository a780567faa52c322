// What the road editors use of the points book: its rows by grid row (row 0 the heading, points
// from 1), the current row and the selection, a new point with its checks, the drawing, the save,
// its CAD receiver and its visibility. The points book window implements it; an editor holds a
// pointer that may be null, and then its points-book commands do nothing.
#pragma once

#include "foundation/core/SurveyRecords.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace foundation {

class IPointsBook
{
public:
    virtual ~IPointsBook() = default;

    // The object name of the book's grid and the class name of its window: a drop comes from the
    // book when the dragged rows carry both (foundation/core/DraggedRows.h).
    static constexpr char GridName[] = "gridENQ";
    static constexpr char WindowName[] = "TFormCoord";

    virtual int PointCount() const = 0;
    // The name cell of a row (the grid's column 1); empty outside the points.
    virtual QString PointName(int row) const = 0;
    // The grid's current row (0: the heading, no point) and its selected rows, top to bottom.
    virtual int CurrentPointRow() const = 0;
    virtual std::vector<int> SelectedPointRows() const = 0;

    // A copy of the row; a zeroed record outside the rows.
    virtual TSurveyPoint GetPointRow(int row) const = 0;
    // The row's coordinates; zeros outside the rows.
    virtual void GetPointENQ(int row, double &E, double &N, double &Q) const = 0;
    // A record for a new point: the default name, zero coordinates, the current code and description.
    virtual TSurveyPoint NewPointDefaults() const = 0;
    // Appends a point after the book's checks and returns its row; -1 after showing "Esiste un
    // punto di uguali coordinate" or "Codice esistente ". With draw set the point is drawn.
    virtual int AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E,
                         double N, double Q) = 0;
    // Draws every point, then zooms to the drawing (zoom) or redraws.
    virtual void DrawPoints(bool zoom) = 0;
    // Writes the points file of the project.
    virtual void SavePointBook() = 0;
    // Whether the book's rows differ from what its file held when last read or written: an
    // editor that saves the book with its own rows asks to save when either changed.
    virtual bool PointBookModified() const = 0;
    // The book's receiver of CAD codes: 41 selects the point nearest the CAD cursor and moves the
    // cursor onto it.
    virtual void Edit_ricevKeyPress(int key) = 0;

    virtual void ShowPointBook(bool show) = 0;
    virtual bool PointBookShown() const = 0;

    // The first row whose name matches without regard to case (a hashed look-up); 0 for the
    // heading's text, -1 when no point has the name.
    virtual int RowOfPointName(const QString &name) const = 0;
    // The book's "Traccia 3D" check: drawings of its points keep their elevations.
    virtual bool Draw3D() const = 0;
    // The label style of drawn points (the view list's index) and the 3D flag.
    virtual void SetViewStyle(int style, bool draw3D) = 0;
    // Empties the row-selection frame (the current selection).
    virtual void ClearRowSelection() = 0;
    // Selects the rows whose points lie inside the polygon of the CAD window's point buffer,
    // points 1..count (the caller loads them with set_punto first).
    virtual void SelectPointsInPolygon(int count) = 0;
};

} // namespace foundation
