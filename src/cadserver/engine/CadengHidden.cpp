// Hidden-line removal: every line and visible face edge cut at its crossings, each fragment kept
// when no face lies above its middle; the grid of cells that bounds the pairwise work, and the
// point-in-face tests the face snap shares.
#include "cadserver/engine/CadengIndex.h"

#include "drawing/core/NRPTraduci.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;
using namespace detail;

// Cells per side of the square grid, from the index of the last record: 1000 gives 4, anything
// below 500 gives 1, and from 2000 upwards it stays at 8. The answer follows the record count, so
// cell numbers worked out before and after records are added may not agree.
int32_t Tcadeng::HiddenLineGridSize() const
{
    const int32_t last = Entities ? Entities->LastIndex() : -1;
    const int32_t q = last / 250;
    return q >= 9 ? 8 : q <= 0 ? 1 : q;
}

// Takes the XY bounds of the records that ExtendExtents counts. On false, DrawingOrigin and
// DrawingSize keep their former values.
bool Tcadeng::MeasureDrawing()
{
    if (!Entities)
        return false;
    TRpoint min{1e300, 1e300, 0}, max{-1e300, -1e300, 0};
    bool counted = false;
    // ExtendExtents stands before the || so that it still runs once counted is true; the other way
    // round, only the first counted record would widen the bounds.
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = Entities->RecordAt(i))
            counted = ExtendExtents(*r, min, max) || counted;
    if (!counted)
        return false;
    DrawingOrigin = {min.x, min.y, 0};
    DrawingSize = {max.x - min.x, max.y - min.y};
    return true;
}

// Cells are numbered from 1, row by row: with n = 4, column 3 of row 2 is cell 7. Points outside
// the drawing fall into the nearest edge cell, and so does a point exactly on the far edge, whose
// quotient would give n + 1. The result depends on the DrawingOrigin and DrawingSize now in force.
int32_t Tcadeng::CellOfPoint(double x, double y, int32_t n) const
{
    // A drawing of zero width or height is one cell across in that direction.
    auto index = [n](double v, double origin, double size) {
        const double w = size / n;
        if (!(w > 0) || !std::isfinite(v))
            return 1;
        const double k = std::trunc((v - origin) / w) + 1;
        return static_cast<int32_t>(std::clamp(k, 1.0, static_cast<double>(n)));
    };
    const int32_t column = index(x, DrawingOrigin.x, DrawingSize.x);
    const int32_t row = index(y, DrawingOrigin.y, DrawingSize.y);
    return column + (row - 1) * n;
}

// Walks the line by its parameter t from 0 to 1, going each time to the nearer of the next column
// and row boundary, and appends one piece per step. With cells 10 wide from origin 0, a level line
// from x = 5 to 25 is cut at t = 0.25 and 0.75 into 5-10, 10-20 and 20-25. The cell sizes must be
// DrawingSize divided by the grid size, as the starting cell comes from CellOfPoint.
void Tcadeng::CutLineAtCells(const TEntityRecord &line, TSegmentTable &table, double cellHeight,
                             double cellWidth) const
{
    if (line.absType() != etLine)
        return;
    const TRpoint p1 = line.p1(), p2 = line.p2();
    const TRpoint d{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    // A line with no extent in XY crosses no boundary and adds nothing to the table.
    if (!(std::fabs(d.x) > 1e-10) && !(std::fabs(d.y) > 1e-10))
        return;
    const bool vertical = std::fabs(d.x) > 1e-10 && cellWidth > 0 && std::isfinite(cellWidth);
    const bool horizontal = std::fabs(d.y) > 1e-10 && cellHeight > 0 && std::isfinite(cellHeight);
    const int32_t n = HiddenLineGridSize();
    const int32_t cell = CellOfPoint(p1.x, p1.y, n);
    const int32_t column = (cell - 1) % n + 1, row = (cell - 1) / n + 1;
    // The first boundary ahead is the far edge of the starting column when the line runs towards
    // larger x, and its near edge otherwise; rows work the same way.
    double vb = DrawingOrigin.x + (d.x >= 0 ? column : column - 1) * cellWidth;
    double hb = DrawingOrigin.y + (d.y >= 0 ? row : row - 1) * cellHeight;
    const double sx = d.x >= 0 ? cellWidth : -cellWidth, sy = d.y >= 0 ? cellHeight : -cellHeight;
    TRpoint current = p1;
    double previous = 0;
    // A line meets at most n + 1 boundaries each way; the bound also holds when rounding leaves
    // a boundary where it was.
    for (int32_t guard = 0; guard < 2 * n + 8; ++guard) {
        double tv = vertical ? std::min((vb - p1.x) / d.x, 1.0) : 1.0;
        double th = horizontal ? std::min((hb - p1.y) / d.y, 1.0) : 1.0;
        double t;
        // When both boundaries are met at once the column goes first. The row then comes up with
        // the same t, and the piece of no length is not stored.
        if (horizontal && th < tv) {
            t = th;
            hb += sy;
        } else {
            t = tv;
            if (vertical)
                vb += sx;
        }
        // A start point on a boundary, or beyond the grid and clamped into an edge cell, can put
        // the next boundary behind it; t must not run backwards.
        t = std::max(t, previous);
        const TRpoint next{p1.x + d.x * t, p1.y + d.y * t, p1.z + d.z * t};
        if (t > previous || t >= 1)
            if (distance3D(current, next) > 0)
                table.push_back({line.layer(), current, next});
        current = next;
        previous = t;
        // Written as a negation so that a NaN t ends the walk too.
        if (!(t < 0.9999999999))
            break;
    }
}

// Files each segment under the one cell that holds its midpoint, as a 0-based position in the
// table. Slot 0 of the cells stays empty because cell numbers begin at 1. The drawing is measured
// first, since CellOfPoint needs its bounds.
void Tcadeng::IndexSegmentsByCell(TCellIndex &cells, const TSegmentTable &table)
{
    const int32_t n = HiddenLineGridSize();
    cells.n = n;
    cells.cells.assign(static_cast<size_t>(n) * n + 1, {});
    if (!MeasureDrawing())
        return;
    for (size_t k = 0; k < table.size(); ++k) {
        const TSegment &s = table[k];
        cells.cells[static_cast<size_t>(CellOfPoint((s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2, n))].push_back(
            static_cast<int32_t>(k));
    }
}

// Files each face under all the cells its XY bounding box touches, as a 1-based position for
// GetFace. Within a cell the faces keep the order of the list, which the early exits of
// SegmentVisible and HiddenSegmentDrawable depend on. Unlike IndexSegmentsByCell, it uses the
// drawing bounds as they stand.
void Tcadeng::IndexFacesByCell(TCellIndex &cells, const TListaFacce3d &faces) const
{
    const int32_t n = HiddenLineGridSize();
    cells.n = n;
    cells.cells.assign(static_cast<size_t>(n) * n + 1, {});
    if (!Entities)
        return;
    for (int j = 1; j <= faces.Count(); ++j) {
        const TEntityRecord *r = Entities->RecordAt(faces.GetFace(j).index);
        if (!r)
            continue;
        // The range starts inverted so that the first corner sets it. With n = 4, corners in cells
        // 2 and 7 give columns 2 to 3 and rows 1 to 2, hence cells 2, 3, 6 and 7.
        int32_t c0 = n, c1 = 1, r0 = n, r1 = 1;
        for (const TRpoint &p : {r->p1(), r->p2(), r->p3(), r->p4()}) {
            const int32_t cell = CellOfPoint(p.x, p.y, n);
            const int32_t column = (cell - 1) % n + 1, row = (cell - 1) / n + 1;
            c0 = std::min(c0, column), c1 = std::max(c1, column);
            r0 = std::min(r0, row), r1 = std::max(r1, row);
        }
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t column = c0; column <= c1; ++column)
                cells.cells[static_cast<size_t>(column + (row - 1) * n)].push_back(j);
    }
}

// Looks at which side of each edge the point lies on and accepts it unless it is clearly left of
// one edge and right of another. Either winding therefore works, but the outline must be convex. A
// repeated corner makes an edge of no length, whose product is 0 and counts for neither side.
bool Tcadeng::PointInFaceXY(const TEntityRecord &face, const TRpoint &p)
{
    if (face.absType() != etShape || !(face.flags() & (kShapeSolid | kShapeFace)))
        return false;
    const TRpoint q[4] = {face.p1(), face.p2(), face.p3(), face.p4()};
    double h = 0;
    for (int k = 0; k < 4; ++k)
        h += std::fabs(q[(k + 1) % 4].x - q[k].x) + std::fabs(q[(k + 1) % 4].y - q[k].y);
    if (!(h >= 1e-6))
        return false;
    // The tolerance grows with the outline, as the cross product does. A unit square has h = 4 and
    // t = 0.001, so a point 0.0005 outside an edge still counts as inside.
    const double t = h * 0.00025;
    int plus = 0, minus = 0;
    for (int k = 0; k < 4; ++k) {
        const TRpoint &a = q[k], &b = q[(k + 1) % 4];
        const double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        plus += c >= t;
        minus += c <= -t;
    }
    return plus * minus == 0;
}

// Sums a normal over the edges and solves the plane through the last corner for z at p.x, p.y.
// Only p.z is written, and only on success.
bool Tcadeng::FacePlaneZ(const TEntityRecord &face, TRpoint &p)
{
    const bool four = (face.flags() & kShapeSolid) != 0;
    const TRpoint q[4] = {face.p1(), face.p2(), face.p3(), face.p4()};
    // Without kShapeSolid the fourth corner is ignored and the plane comes from the first three.
    const int m = four ? 4 : 3;
    double nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < m; ++i) {
        const TRpoint &a = q[i], &b = q[(i + 1) % m];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    }
    // nz is twice the signed area of the face seen from above; near zero the face stands upright
    // and has no single height at p, and the division below would fail.
    if (!(std::fabs(nz) > 1e-6))
        return false;
    const TRpoint &l = q[m - 1];
    const double d = -(nx * l.x + ny * l.y + nz * l.z);
    p.z = -(nx * p.x + ny * p.y + d) / nz;
    return true;
}

bool Tcadeng::PointInFaceZ(const TEntityRecord &face, TRpoint &p)
{
    return PointInFaceXY(face, p) && FacePlaneZ(face, p);
}

// Finds the first edge that passes within 0.01 of p in XY and sets p.z to the edge's height there.
// For an edge from (0,0,0) to (10,0,20) and p at (4, 0.005), u is 0.4 and p.z becomes 8.
bool Tcadeng::PointOnFaceEdge(const TEntityRecord &face, TRpoint &p)
{
    if (face.absType() != etShape || !(face.flags() & (kShapeSolid | kShapeFace)))
        return false;
    const TRpoint q[4] = {face.p1(), face.p2(), face.p3(), face.p4()};
    const int edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    for (const auto &e : edges) {
        const TRpoint &a = q[e[0]], &b = q[e[1]];
        double l = std::hypot(b.x - a.x, b.y - a.y);
        // Avoids dividing by nearly zero; such an edge is turned down further on, because u keeps
        // its starting -1.
        if (l < 1e-6)
            l = 1;
        if (!(std::fabs((b.y - a.y) * (p.x - a.x) - (b.x - a.x) * (p.y - a.y)) / l < 0.01))
            continue;
        double u = -1;
        if (std::fabs(b.y - a.y) > 0.001)
            u = (p.y - a.y) / (b.y - a.y);
        // The x span takes over from the y span when both are long enough.
        if (std::fabs(b.x - a.x) > 0.001)
            u = (p.x - a.x) / (b.x - a.x);
        if (u > -0.001 && u < 1.001) {
            p.z = a.z + (b.z - a.z) * u;
            return true;
        }
    }
    return false;
}

// Judges the whole fragment by its midpoint, which holds only if it was already cut wherever a
// face edge crosses it. A cell number outside the index counts as visible.
bool Tcadeng::SegmentVisible(const TRpoint &a, const TRpoint &b, const TListaFacce3d &faces, const TCellIndex &cells,
                             int32_t cell) const
{
    if (cell < 1 || static_cast<size_t>(cell) >= cells.cells.size() || !Entities)
        return true;
    const double limit = std::min(a.z, b.z) - 0.001;
    const TRpoint m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    for (const int32_t j : cells.cells[static_cast<size_t>(cell)]) {
        const TFaceDepth f = faces.GetFace(j);
        // Leaves the rest of the cell untested, so the faces must come by falling f.z, and f.z
        // must be no lower than any point of its face.
        if (limit > f.z)
            return true;
        const TEntityRecord *r = Entities->RecordAt(f.index);
        // PointInFaceZ overwrites z, so each face gets a fresh copy of the midpoint.
        TRpoint q = m;
        // The 0.001 margin keeps a face from hiding its own edges: over a midpoint at z = 5, a
        // face at 5.0005 hides nothing and one at 5.002 does.
        if (r && PointInFaceZ(*r, q) && q.z - 0.001 > m.z)
            return false;
    }
    return true;
}

// Asked only for fragments already found hidden. It refuses one whose midpoint lies directly under
// a face edge, where a hidden line would coincide in plan with that edge.
bool Tcadeng::HiddenSegmentDrawable(const TRpoint &a, const TRpoint &b, const TListaFacce3d &faces,
                                    const TCellIndex &cells, int32_t cell) const
{
    if (cell < 1 || static_cast<size_t>(cell) >= cells.cells.size() || !Entities)
        return true;
    const TRpoint m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    for (const int32_t j : cells.cells[static_cast<size_t>(cell)]) {
        const TFaceDepth f = faces.GetFace(j);
        if (!(f.z >= -1e7))
            break;
        const TEntityRecord *r = Entities->RecordAt(f.index);
        TRpoint q = m;
        if (r && PointOnFaceEdge(*r, q) && m.z + 1e-6 < q.z)
            return false;
    }
    return true;
}

// Replaces the selected lines and faces with their fragments: visible ones on their own layer,
// hidden ones on hiddenLayer, or dropped if that is negative. An empty Selection after the
// intersections ends the work with no record replaced.
void Tcadeng::RemoveHiddenLines(int32_t hiddenLayer, const TProgressSink *progress)
{
    if (!DrawingOpen || !Entities)
        return;
    TSegmentTable table;
    // At least 32000 places are reserved; a last index of 10000 gives 62500. The product is taken
    // in 64 bits so that it cannot overflow.
    table.reserve(static_cast<size_t>(std::max<int64_t>(int64_t(Entities->LastIndex()) * 50, 256000)) / 8);
    ComputeIntersections(false, true, table, progress);
    if (listCount(Selection) <= 0)
        return;
    const int32_t fragments = static_cast<int32_t>(std::min<size_t>(table.size(), INT32_MAX));
    auto report = [&](const QString &phase) {
        if (!progress)
            return;
        if (progress->phase)
            progress->phase(phase);
        if (progress->info)
            progress->info(QString());
        if (progress->range)
            progress->range(0, fragments);
        if (progress->repaint)
            progress->repaint();
    };
    report(TranslateText(QStringLiteral("Preparazione dati")));
    DrawEntities(Selection);
    TListaFacce3d faces;
    // Every record of the drawing is offered, not just the selected ones, and i is kept with the
    // face so that it can be looked up again.
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = Entities->RecordAt(i))
            faces.AddFace(*r, i);
    TCellIndex faceCells;
    IndexFacesByCell(faceCells, faces);
    // The grid size is held for the whole loop. Asking HiddenLineGridSize again after AddLine
    // could give another n, and cell numbers that no longer match faceCells.
    const int32_t n = faceCells.n;
    // At least 1, so that fewer than ten fragments do not make the modulo below divide by zero.
    const int32_t step = std::max(fragments / 10, 1);
    report(TranslateText(QStringLiteral("Eliminazione segmenti nascosti")));
    TEntityRecord out;
    // The segment is taken by value: flattening it to z = 0 leaves the table alone, and visibility
    // has already been judged with the true heights.
    auto add = [&](TSegment s, int32_t layer) {
        if (!HiddenLine3D)
            s.a.z = s.b.z = 0;
        AddLine(s.a, s.b, layer, true, out);
    };
    for (int32_t k = 1; k <= fragments; ++k) {
        if (k % step == 0 && progress) {
            if (progress->position)
                progress->position(k);
            if (progress->repaint)
                progress->repaint();
        }
        const TSegment &s = table[static_cast<size_t>(k - 1)];
        const int32_t cell = CellOfPoint((s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2, n);
        if (SegmentVisible(s.a, s.b, faces, faceCells, cell))
            add(s, s.layer);
        else if (hiddenLayer >= 0 && HiddenSegmentDrawable(s.a, s.b, faces, faceCells, cell))
            add(s, hiddenLayer);
    }
    faceCells.cells.clear();
    const int32_t count = listCount(Selection);
    // The originals go only after the last fragment is tested, because those tests read the faces
    // from these very records. Selection is read from slot 1.
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t k = Selection[static_cast<size_t>(i)];
        const TEntityRecord *r = Entities->RecordAt(k);
        // type() keeps the sign that absType() drops, so records with a negated type stay, as do
        // selected texts and other kinds.
        if (r && (r->type() == etLine || (r->type() == etShape && (r->flags() & (kShapeSolid | kShapeFace)))))
            EraseRecord(*r, k, true);
    }
    // The flattened fragments go with a plain view. A changed ViewMatrix also makes the next
    // TEntityIndex::Sync rebuild everything.
    if (!HiddenLine3D)
        ViewMatrix = IdentityMatrix3();
    table.clear();
    Purge();
}

} // namespace kelvast
