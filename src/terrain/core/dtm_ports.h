// The narrow views the terrain engine takes of its neighbours: the progress memo, the points
// book, the sections list with its editor and the axis vertex editor. The windows implement
// them; the engine never sees a widget.
#pragma once

#include "foundation/core/ListSezione.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <cstdint>

namespace alignment {
class TPercors;
}

namespace terrain {

// The progress display of a long operation: line 1 names the phase, line 2 a counter.
class IDtmMemo
{
public:
    virtual ~IDtmMemo() = default;
    virtual void SetLine(int line, const QString &text) = 0;
};

// What the engine asks of the points book.
class IDtmPointsBook
{
public:
    virtual ~IDtmPointsBook() = default;
    // Name of the points-file row (1-based); empty outside the rows.
    virtual QString PointName(int32_t row) const = 0;
    // The label height of the drawn points.
    virtual void SetTextHeight(double height) = 0;
    // Draws the book's points again in the CAD drawing, the whole book under one suspension of
    // the sheet's updates; the sheet is redrawn after them unless the caller zooms at once
    // (redraw false).
    virtual void DrawPointsAnew(bool redraw) = 0;
};

// One row of the sections list as the engine reads it.
struct TDtmSectionRow {
    int32_t number = 0;
    QString name;
    double e1 = 0, n1 = 0, e2 = 0, n2 = 0; // the plan trace
    double origin = 0;                     // offset of the section origin along the trace
    double originE = 0, originN = 0;       // plan position of that origin
};

class IDtmSectionsList
{
public:
    virtual ~IDtmSectionsList() = default;
    virtual int32_t RowCount() const = 0;
    virtual TDtmSectionRow Row(int32_t r) const = 0; // 1-based
    // Level index 0..9 of the row, with its defined flag.
    virtual void SetRowLevel(int32_t r, int32_t levelIndex, bool defined, double level) = 0;
    // The layer the section editor edits (the level index computed sections fill).
    virtual int32_t CurrentLayerIndex() const = 0;
    virtual void Save() = 0;
};

class IDtmSectionEditor
{
public:
    virtual ~IDtmSectionEditor() = default;
    // Takes the section of row r and its computed ground points (progressives from the origin).
    virtual void TakeSectionPoints(const TDtmSectionRow &row, const foundation::TlistSezione &points) = 0;
    virtual void SaveEditedLayer() = 0;
    // The level of the edited layer at offset 0; false when it has none there.
    virtual bool LevelAtOrigin(double &level) const = 0;
};

// The current road axis of the vertex editor.
class IDtmAxis
{
public:
    virtual ~IDtmAxis() = default;
    virtual const alignment::TPercors *Percors() const = 0; // null when there is none
    virtual QString ProjectBase() const = 0;
    virtual QString AxisName() const = 0;
};

} // namespace terrain
