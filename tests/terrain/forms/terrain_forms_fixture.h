// A points book for the terrain editors' tests: a list of named points, its current row, the
// "Traccia 3D" flag, and a log of what the editors asked of it. Code 41 selects the point nearest
// the CAD cursor, as the real book does.
#pragma once

#include "foundation/core/DraggedRows.h"
#include "foundation/core/IPointsBook.h"
#include "support/core/RecordingKelvast.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

namespace terrainforms {

// One row of the book. E and N are the plane coordinates that a pick is measured by, and Q is the
// elevation.
struct TBookPoint {
    QString name;
    double E, N, Q;
    QString description;
};

// Rows are counted from 1, as the editors use them, while the vector counts from 0, hence the row
// - 1 throughout.
class TBookDouble : public foundation::IPointsBook
{
public:
    std::vector<TBookPoint> points;
    // 0 means that no row is current, and then the selection is empty too.
    int current = 0;
    bool draw3D = true;
    bool shown = false;
    bool modified = false; // rows changed since the book was read or saved
    // Only some methods write here. Plain queries and ShowPointBook leave no entry, so a test can
    // compare the whole list.
    QStringList calls;
    // Not owned. While it is null, code 41 is logged but moves nothing.
    testsupport::TRecordingKelvast *cad = nullptr;

    void add(const QString &name, double e, double n, double q, const QString &description = QString())
    {
        points.push_back({name, e, n, q, description});
    }
    int PointCount() const override { return static_cast<int>(points.size()); }
    QString PointName(int row) const override { return valid(row) ? points[row - 1].name : QString(); }
    int CurrentPointRow() const override { return current; }
    // The selection is just the current row, never more than one.
    std::vector<int> SelectedPointRows() const override { return current > 0 ? std::vector<int>{current} : std::vector<int>{}; }
    foundation::TSurveyPoint GetPointRow(int row) const override
    {
        // Only the name and description are filled in; coordinates are read through GetPointENQ.
        foundation::TSurveyPoint p;
        if (valid(row)) {
            p.name = points[row - 1].name;
            p.description = points[row - 1].description;
        }
        return p;
    }
    void GetPointENQ(int row, double &E, double &N, double &Q) const override
    {
        // Zeros first, so a row out of range gives 0, 0, 0 and not whatever the caller's variables
        // held.
        E = N = Q = 0;
        if (valid(row)) {
            E = points[row - 1].E;
            N = points[row - 1].N;
            Q = points[row - 1].Q;
        }
    }
    foundation::TSurveyPoint NewPointDefaults() const override { return {}; }
    // Adds nothing and returns -1. Tests fill the book through add().
    int AddPoint(const QString &, std::int32_t, bool, const QString &, double, double, double) override { return -1; }
    void DrawPoints(bool) override {}
    void SavePointBook() override { calls << QStringLiteral("SavePointBook"); }
    void Edit_ricevKeyPress(int key) override
    {
        // Logged before the filter, so codes other than 41 show up as well.
        calls << QStringLiteral("Edit_ricevKeyPress(%1)").arg(key);
        if (key != 41 || !cad)
            return;
        // Larger than any real distance, so the first point always wins at first. An empty book
        // leaves current as it was.
        double best = 1e300;
        for (int r = 1; r <= PointCount(); ++r) {
            const double d = std::hypot(points[r - 1].E - cad->World[0], points[r - 1].N - cad->World[1]);
            // On a tie the lower row stays: a cursor at E 15, N 0 is 5 from both P1 and P2 and
            // selects P1.
            if (d < best) {
                best = d;
                current = r;
            }
        }
    }
    void ShowPointBook(bool show) override { shown = show; }
    bool PointBookShown() const override { return shown; }
    bool PointBookModified() const override { return modified; }
    // Ignores case, so "p3" finds P3. Of two equal names the first row is returned, and an unknown
    // name gives -1.
    int RowOfPointName(const QString &name) const override
    {
        for (int r = 1; r <= PointCount(); ++r)
            if (points[r - 1].name.compare(name, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }
    bool Draw3D() const override { return draw3D; }
    void SetViewStyle(int style, bool on) override { calls << QStringLiteral("SetViewStyle(%1, %2)").arg(style).arg(on); }
    void ClearRowSelection() override { calls << QStringLiteral("ClearRowSelection"); }
    void SelectPointsInPolygon(int count) override { calls << QStringLiteral("SelectPointsInPolygon(%1)").arg(count); }

private:
    // Guards the vector access at both ends; row 0, meaning no current row, fails here as well.
    bool valid(int row) const { return row >= 1 && row <= PointCount(); }
};

// Drops points-book rows on a grid's viewport as a drag from the book does; true when taken.
inline bool dropBookRows(QWidget *viewport, std::vector<int> rows)
{
    foundation::TDraggedRows dragged{QString::fromLatin1(foundation::IPointsBook::GridName),
                                     QString::fromLatin1(foundation::IPointsBook::WindowName), std::move(rows)};
    // The events keep only a plain pointer to this data, so it must outlive both of them.
    std::unique_ptr<QMimeData> data(foundation::EncodeDraggedRows(dragged));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The enter event comes before the drop, as in a real drag. sendEvent returns after the widget
    // has handled the event, so the new rows can be checked as soon as this function returns.
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropped);
    return dropped.isAccepted();
}

} // namespace terrainforms
