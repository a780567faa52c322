/*
 * Selects rows of the points book by a polygon, edits or deletes chosen rows, and answers measures
 * and planes computed from points. A pick calls PolygonPickDrawn at a vertex and PolygonPickEnded
 * at the close, which completes the ring in the CAD buffer and passes its count through
 * SelectPointsInPolygon to RowsInPolygon. There one TPolygonGrid is built for the ring and asked
 * about each row. Rows are counted from 1, and the editing functions take such row lists. The book
 * holds the coordinates and gives access to the CAD object; without that object the measures still
 * answer but draw nothing.
 */
#include "survey/core/PointTools.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/automation.h"
#include "survey/core/PointBook.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace survey {

using namespace foundation;

namespace {

QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

TRpoint rowPoint(const TPointBook &book, int row)
{
    TRpoint p;
    book.GetPointENQ(row, p.x, p.y, p.z);
    return p;
}

TRpoint bufferPoint(kelvast::IComKelvast &cad, int i)
{
    TRpoint p;
    cadCheck(cad.Get_Punto(i, &p.x, &p.y, &p.z), "Get_Punto");
    return p;
}

// Plan distance from (px, py) to the segment a-b, not to its endless line: the projection
// parameter t is held to 0..1, so beyond an end the distance runs to that end. For a = (0,0), b =
// (10,0) and the point (13,4), t is 1.3, becomes 1, and the answer is 5. A zero-length edge takes
// t = 0 and measures to a.
double segmentDistance(double px, double py, const TRpoint &a, const TRpoint &b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

QString num3(double v)
{
    return FloatToText3(v);
}

} // namespace

// --- selection ------------------------------------------------------------------------------

namespace {

// The polygon's edges filed in a grid of cells over its extent (each edge in every cell its
// tolerance strip touches), with the even-odd parity of a horizontal ray to the right stored at
// the lower right corner of every cell. A point then needs only the edges of its own cell: the
// ray from the point to the cell's right side, and the piece of that side down to the corner.
// Grid lines are set off from the vertices' round coordinates by an odd fraction of a cell.
class TPolygonGrid
{
public:
    // The polygon must hold edges + 1 vertices, the last repeating the first, since edge i runs
    // from vertex i to i + 1. The edges are filed before the corner parities are counted, because
    // the count reads the row lists.
    TPolygonGrid(const std::vector<TRpoint> &polygon, int edges, double tol) : m_polygon(polygon), m_edges(edges), m_tol(tol)
    {
        double xmin = polygon[0].x, xmax = xmin, ymin = polygon[0].y, ymax = ymin;
        for (int i = 0; i <= edges; ++i) {
            xmin = std::min(xmin, polygon[i].x);
            xmax = std::max(xmax, polygon[i].x);
            ymin = std::min(ymin, polygon[i].y);
            ymax = std::max(ymax, polygon[i].y);
        }
        // The extent grows by the tolerance so that the quick rejection in Contains doesn't lose a
        // point lying just outside an extreme edge.
        m_xmin = xmin - tol;
        m_xmax = xmax + tol;
        m_ymin = ymin - tol;
        m_ymax = ymax + tol;
        // Cells grow in number with the edges, about four per edge: 100 edges give n = 20. The
        // upper limit of 2048 bounds the memory for very large polygons.
        const int n = std::clamp(static_cast<int>(std::ceil(2.0 * std::sqrt(static_cast<double>(edges)))), 1, 2048);
        m_w = (m_xmax - m_xmin) / n;
        m_h = (m_ymax - m_ymin) / n;
        // A width that is not above zero would make col() divide by zero; the negated test also
        // catches a NaN.
        if (!(m_w > 0))
            m_w = 1.0;
        if (!(m_h > 0))
            m_h = 1.0;
        // Vertices often share round coordinates, and a grid line running through them would put
        // many corners on edges and send their cells to the slower rowRay.
        m_x0 = m_xmin - 0.381966011250105 * m_w;
        m_y0 = m_ymin - 0.236067977499790 * m_h;
        // The margin scales with the size of the coordinates, since rounding does too. An extent
        // of 100 by 100 starting at E 500000, N 4000000 gives about 0.0045.
        m_near = 1e-9 * (1.0 + std::fabs(m_xmin) + std::fabs(m_ymin) + (m_xmax - m_xmin) + (m_ymax - m_ymin));
        // The origin was moved back by part of a cell, so n cells would stop short of m_xmax and
        // m_ymax; the extra column and row cover the rest.
        m_cols = n + 1;
        m_rows = n + 1;
        fileEdges();
        cornerParities();
    }

    // Finds the parity at the point by walking from it to the cell's right side, then down to the
    // lower right corner, whose parity is stored. Each edge crossed on the way flips the answer,
    // so the result equals that of a full ray over the whole polygon. Points within the tolerance
    // of an edge count as inside whatever the parity.
    bool Contains(double px, double py) const
    {
        if (px < m_xmin || px > m_xmax || py < m_ymin || py > m_ymax)
            return false;
        const int i = col(px), j = row(py);
        const double X = m_x0 + (i + 1) * m_w;
        const double Y0 = m_y0 + j * m_h;
        const std::size_t cell = static_cast<std::size_t>(j) * static_cast<std::size_t>(m_cols) + static_cast<std::size_t>(i);
        // An edge through (or next to) the corner leaves its parity to rounding: such a cell's
        // points take the plain ray over the edges of their row.
        for (int k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
            const TRpoint &a = m_polygon[static_cast<std::size_t>(m_cellEdges[static_cast<std::size_t>(k)])];
            const TRpoint &c = m_polygon[static_cast<std::size_t>(m_cellEdges[static_cast<std::size_t>(k)]) + 1];
            if (segmentDistance(X, Y0, a, c) <= m_near)
                return rowRay(px, py, j);
        }
        // Example: a stored parity of 0 means the corner is outside; if one edge crosses between
        // the point and the right side and none crosses the piece down to the corner, the single
        // flip makes the point inside.
        bool inside = m_corner[cell] != 0;
        for (int k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
            const TRpoint &a = m_polygon[static_cast<std::size_t>(m_cellEdges[static_cast<std::size_t>(k)])];
            const TRpoint &c = m_polygon[static_cast<std::size_t>(m_cellEdges[static_cast<std::size_t>(k)]) + 1];
            if (segmentDistance(px, py, a, c) <= m_tol)
                return true;
            // The ray from the point to the cell's right side.
            if ((a.y > py) != (c.y > py)) {
                // The two ends lie on different sides of py, so the divisor can't be zero and
                // horizontal edges never get here. Treating an end at exactly py as below it
                // counts a vertex shared by two edges consistently.
                const double x = a.x + (py - a.y) * (c.x - a.x) / (c.y - a.y);
                // A crossing exactly on X counts here, while cornerParities takes it as left of
                // the corner and leaves it out. Both sides must keep this split, or such a
                // crossing would count twice or not at all.
                if (px < x && x <= X)
                    inside = !inside;
            }
            // The cell's right side from the corner up to the point's height.
            if ((a.x > X) != (c.x > X)) {
                const double y = a.y + (X - a.x) * (c.y - a.y) / (c.x - a.x);
                if (Y0 < y && y <= py)
                    inside = !inside;
            }
        }
        return inside;
    }

private:
    // The even-odd ray to the right over every edge of the row, with the boundary strip inside.
    bool rowRay(double px, double py, int j) const
    {
        bool inside = false;
        // The row's list is enough: an edge that crosses the height py, or passes within the
        // tolerance of the point, has a strip touching this row.
        for (int k = m_rowStart[static_cast<std::size_t>(j)]; k < m_rowStart[static_cast<std::size_t>(j) + 1]; ++k) {
            const TRpoint &a = m_polygon[static_cast<std::size_t>(m_rowEdges[static_cast<std::size_t>(k)])];
            const TRpoint &c = m_polygon[static_cast<std::size_t>(m_rowEdges[static_cast<std::size_t>(k)]) + 1];
            if (segmentDistance(px, py, a, c) <= m_tol)
                return true;
            if ((a.y > py) != (c.y > py) && px < a.x + (py - a.y) * (c.x - a.x) / (c.y - a.y))
                inside = !inside;
        }
        return inside;
    }

    int col(double x) const
    {
        // Clamped while still a double, because converting a value beyond the range of int is
        // undefined. The clamp also keeps a coordinate on the outer border in a valid column.
        return static_cast<int>(std::clamp(std::floor((x - m_x0) / m_w), 0.0, static_cast<double>(m_cols - 1)));
    }
    int row(double y) const
    {
        return static_cast<int>(std::clamp(std::floor((y - m_y0) / m_h), 0.0, static_cast<double>(m_rows - 1)));
    }

    // Calls visit(row, first column, last column) for every row the edge's tolerance strip touches.
    template <typename F>
    void cellsOf(int e, F &&visit) const
    {
        const TRpoint &a = m_polygon[static_cast<std::size_t>(e)];
        const TRpoint &c = m_polygon[static_cast<std::size_t>(e) + 1];
        const double ylo = std::min(a.y, c.y), yhi = std::max(a.y, c.y);
        // The rows come from the edge's height range widened by the tolerance, so a point just
        // above or below the edge still finds it in its own row.
        for (int j = row(ylo - m_tol), jEnd = row(yhi + m_tol); j <= jEnd; ++j) {
            // The part of the edge within the row's slab, widened by the tolerance.
            const double s0 = std::max(ylo, m_y0 + j * m_h - m_tol);
            const double s1 = std::min(yhi, m_y0 + (j + 1) * m_h + m_tol);
            // A horizontal edge keeps its full width, as it lies in the slab from end to end. A
            // sloping edge is cut to the part within the slab, so a long diagonal is filed in a
            // few columns of each row and not in its whole bounding box.
            double x0 = a.x, x1 = c.x;
            if (c.y != a.y) {
                x0 = a.x + (s0 - a.y) * (c.x - a.x) / (c.y - a.y);
                x1 = a.x + (s1 - a.y) * (c.x - a.x) / (c.y - a.y);
            }
            visit(j, col(std::min(x0, x1) - m_tol), col(std::max(x0, x1) + m_tol));
        }
    }

    void fileEdges()
    {
        // Files the edges in two passes over the same cells: the first counts the entries, the
        // second writes them. The edges of cell c then lie in m_cellEdges from m_cellStart[c] up
        // to but not including m_cellStart[c + 1], and the rows work likewise. Both passes must go
        // through cellsOf, or the counts and the writes would disagree.
        const std::size_t cells = static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_cols);
        m_cellStart.assign(cells + 1, 0);
        m_rowStart.assign(static_cast<std::size_t>(m_rows) + 1, 0);
        for (int e = 0; e < m_edges; ++e)
            cellsOf(e, [this](int j, int i0, int i1) {
                // Counted one place ahead, so that the running sum below turns counts into start
                // positions: counts 2, 0, 3 stand as 0, 2, 0, 3 and become the starts 0, 2, 2, 5.
                ++m_rowStart[static_cast<std::size_t>(j) + 1];
                for (int i = i0; i <= i1; ++i)
                    ++m_cellStart[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_cols) + static_cast<std::size_t>(i) + 1];
            });
        for (std::size_t k = 0; k < cells; ++k)
            m_cellStart[k + 1] += m_cellStart[k];
        for (std::size_t k = 0; k < static_cast<std::size_t>(m_rows); ++k)
            m_rowStart[k + 1] += m_rowStart[k];
        m_cellEdges.resize(static_cast<std::size_t>(m_cellStart.back()));
        m_rowEdges.resize(static_cast<std::size_t>(m_rowStart.back()));
        // Copies of the starts serve as write positions and move on with each entry; the start
        // arrays themselves must stay unchanged for the lookups.
        std::vector<int> cellFill(m_cellStart.begin(), m_cellStart.end() - 1);
        std::vector<int> rowFill(m_rowStart.begin(), m_rowStart.end() - 1);
        for (int e = 0; e < m_edges; ++e)
            cellsOf(e, [&, e](int j, int i0, int i1) {
                m_rowEdges[static_cast<std::size_t>(rowFill[static_cast<std::size_t>(j)]++)] = e;
                for (int i = i0; i <= i1; ++i)
                    m_cellEdges[static_cast<std::size_t>(
                        cellFill[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_cols) + static_cast<std::size_t>(i)]++)] = e;
            });
    }

    // The parity at every cell's lower right corner: the crossings of the row's lower line sorted
    // along it, counted from the right.
    void cornerParities()
    {
        m_corner.assign(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_cols), 0);
        std::vector<double> xs;
        for (int j = 0; j < m_rows; ++j) {
            // An edge crossing this line touches the row's slab and is therefore in the row's
            // list, so no other row needs to be read.
            const double Y = m_y0 + j * m_h;
            xs.clear();
            for (int k = m_rowStart[static_cast<std::size_t>(j)]; k < m_rowStart[static_cast<std::size_t>(j) + 1]; ++k) {
                const TRpoint &a = m_polygon[static_cast<std::size_t>(m_rowEdges[static_cast<std::size_t>(k)])];
                const TRpoint &c = m_polygon[static_cast<std::size_t>(m_rowEdges[static_cast<std::size_t>(k)]) + 1];
                if ((a.y > Y) != (c.y > Y))
                    xs.push_back(a.x + (Y - a.y) * (c.x - a.x) / (c.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // Carried over from column to column, as X only grows; the sorted crossings are thus
            // passed once per row. With crossings at 2 and 8 and a corner at X = 5, left is 1, one
            // crossing remains to the right, and the odd count marks the corner as inside.
            std::size_t left = 0; // crossings at or left of the corner
            for (int i = 0; i < m_cols; ++i) {
                const double X = m_x0 + (i + 1) * m_w;
                while (left < xs.size() && xs[left] <= X)
                    ++left;
                m_corner[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_cols) + static_cast<std::size_t>(i)] =
                    static_cast<unsigned char>((xs.size() - left) & 1u);
            }
        }
    }

    // Held by reference: the vector must outlive the grid and stay unchanged, since the cell lists
    // store only indexes into it.
    const std::vector<TRpoint> &m_polygon;
    int m_edges;
    double m_tol;
    double m_near = 0; // how close to a corner an edge leaves the corner's parity in doubt
    double m_xmin = 0, m_xmax = 0, m_ymin = 0, m_ymax = 0;
    double m_x0 = 0, m_y0 = 0, m_w = 1, m_h = 1;
    int m_cols = 1, m_rows = 1;
    std::vector<int> m_cellStart, m_cellEdges, m_rowStart, m_rowEdges;
    std::vector<unsigned char> m_corner;
};

} // namespace

// The size includes the repeated vertex, so a triangle comes with four entries and three edges. An
// empty polygon gives -1 edges and leaves at the same test.
std::vector<int> RowsInPolygon(const TPointBook &book, const std::vector<TRpoint> &polygon)
{
    std::vector<int> rows;
    const int edges = static_cast<int>(polygon.size()) - 1;
    if (edges < 3)
        return rows;
    const TPolygonGrid grid(polygon, edges, kBoundaryTolerance);
    for (int r = 1; r <= book.PointCount(); ++r) {
        double px = 0, py = 0, pz = 0;
        book.GetPointENQ(r, px, py, pz);
        if (grid.Contains(px, py))
            rows.push_back(r);
    }
    return rows;
}

// The buffer must already hold vertex k when this is called, because the edge is drawn from buffer
// points k - 1 and k.
void PolygonPickDrawn(TPointBook &book, int k)
{
    kelvast::IComKelvast *cad = book.GetCad();
    if (!cad || k < 1)
        return;
    std::int32_t h = -1;
    if (k == 1) {
        cadCheck(cad->Nuova_polilinea(21, 0, &h), "Nuova_polilinea");
        return;
    }
    const TRpoint a = bufferPoint(*cad, k - 1);
    const TRpoint b = bufferPoint(*cad, k);
    cadCheck(cad->traccia_retta(a.x, a.y, a.z, b.x, b.y, b.z, 21, 0, &h), "traccia_retta");
}

// With k = 3 the first vertex is written again as buffer point 4, the closing edge runs from point
// 3 to point 1, and the selection is asked for 4 points. One or two picks still end the polyline
// but select nothing, as the count stays below 4.
std::vector<int> PolygonPickEnded(TPointBook &book, int k)
{
    kelvast::IComKelvast *cad = book.GetCad();
    if (!cad || k < 1)
        return {};
    std::int32_t h = -1;
    if (k >= 2) {
        // From here k is the closed count, so k - 1 names the last vertex picked.
        ++k;
        const TRpoint first = bufferPoint(*cad, 1);
        cadCheck(cad->set_punto(first.x, first.y, first.z, k), "set_punto");
        const TRpoint last = bufferPoint(*cad, k - 1);
        cadCheck(cad->traccia_retta(last.x, last.y, last.z, first.x, first.y, first.z, 21, 0, &h), "traccia_retta");
    } else {
        cadCheck(cad->Nuova_polilinea(21, 0, &h), "Nuova_polilinea");
    }
    cadCheck(cad->Fine_polilinea(0, &h), "Fine_polilinea");
    return SelectPointsInPolygon(book, k);
}

// Returns empty for fewer than four buffer points. Pending messages are processed before the
// buffer is read.
std::vector<int> SelectPointsInPolygon(TPointBook &book, int count)
{
    kelvast::IComKelvast *cad = book.GetCad();
    if (!cad || count - 1 < 3)
        return {};
    if (book.Host.processMessages)
        book.Host.processMessages();
    // As many vertices as were picked: the polygon grows with the pick.
    std::vector<TRpoint> polygon;
    polygon.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i)
        polygon.push_back(bufferPoint(*cad, i));
    return RowsInPolygon(book, polygon);
}

// --- changing the selected rows -------------------------------------------------------------

void TranslateRows(TPointBook &book, const std::vector<int> &rows, double dE, double dN, double dQ)
{
    // Each row is read just before it is written, so a row listed twice is shifted twice. The list
    // should hold each row once.
    for (int r : rows) {
        TRpoint p = rowPoint(book, r);
        book.SetPointENQ(r, {0, QString(), p.x + dE, p.y + dN, p.z + dQ, -1, QString()});
    }
    if (book.Host.processMessages)
        book.Host.processMessages();
    book.DrawPoints(false);
}

bool RotateRows(TPointBook &book, const std::vector<int> &rows, TRpoint p1, TRpoint p2, TRpoint p3)
{
    if (Distance2D(TRpoint{p2.x, p2.y, 0}, TRpoint{p3.x, p3.y, 0}) < 0.001)
        return false;
    // The difference is left unreduced and may be negative: 50 - 350 gives -300 gon, which turns
    // the same way as +100 because sine and cosine repeat after 400 gon.
    const double gon = AzimuthGon(p1.x, p1.y, p3.x, p3.y) - AzimuthGon(p1.x, p1.y, p2.x, p2.y);
    if (std::fabs(gon) < 1e-7)
        return false;
    const double a = gon * M_PI / 200.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Azimuths run clockwise from north, hence the sign of s: for 100 gon, a point 10 north of p1
    // has dE = 0 and dN = 10 and lands at 10 east. The offsets are taken from p1, which stays in
    // place, and the elevation is kept.
    for (int r : rows) {
        const TRpoint p = rowPoint(book, r);
        const double dE = p.x - p1.x;
        const double dN = p.y - p1.y;
        book.SetPointENQ(r, {0, QString(), p1.x + c * dE + s * dN, p1.y - s * dE + c * dN, p.z, -1, QString()});
    }
    if (book.Host.processMessages)
        book.Host.processMessages();
    book.DrawPoints(false);
    return true;
}

// The plane must be given with the factor of z equal to 1, as TPlane holds it. With A = -0.1, B =
// 0 and D = -5, a point at E = 20 gets the elevation 7. E and N are written back as read.
void AssignPlaneHeights(TPointBook &book, const std::vector<int> &rows, double A, double B, double D)
{
    for (int r : rows) {
        const TRpoint p = rowPoint(book, r);
        book.SetPointENQ(r, {0, QString(), p.x, p.y, -(D + A * p.x + B * p.y), -1, QString()});
    }
    if (book.Host.processMessages)
        book.Host.processMessages();
}

// Writes only the fields whose assign flag is set, and skips rows outside 1..PointCount. The hide
// flag isn't put in the record here; it goes to the redraw alone.
void ApplyProperties(TPointBook &book, const std::vector<int> &rows, const TPointProperties &properties)
{
    std::vector<int> changed;
    changed.reserve(rows.size());
    for (int r : rows) {
        if (r < 1 || r > book.PointCount())
            continue;
        TSurveyPoint p = book.GetPointRow(r);
        if (properties.assignElevation)
            p.Q = properties.elevation;
        if (properties.assignCode)
            p.code = properties.code;
        book.WriteRecord(r, p);
        changed.push_back(r);
    }
    // Drawn together: a selection of the whole book replaces its drawings in one pass.
    std::sort(changed.begin(), changed.end());
    // A row listed twice receives the same values both times, but must appear only once in the
    // redraw list.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    book.RedrawRowList(changed, properties.hide);
    if (book.Host.processMessages)
        book.Host.processMessages();
}

void DeleteRowsByName(TPointBook &book, const QStringList &names)
{
    // The rows the names stand for, as deleting them one after another finds them: the k-th
    // time a name comes, the k-th row holding it (names compared as the book does). They go
    // in one pass, and the current row is where the last one found was.
    // Each name found once, the first row holding it (the selection's usual case): the book's
    // name index answers.
    {
        // One mark per row, with index 0 unused. Meeting a marked row again means that a name came
        // twice, and the quick way is given up before anything has been deleted.
        std::vector<char> marked(static_cast<std::size_t>(book.PointCount()) + 1, 0);
        int last = -1;
        int found = 0;
        bool repeated = false;
        for (const QString &name : names) {
            const int r = book.RowOfPointName(name);
            if (r < 1)
                continue;
            if (marked[static_cast<std::size_t>(r)]) {
                repeated = true;
                break;
            }
            marked[static_cast<std::size_t>(r)] = 1;
            last = r;
            ++found;
        }
        if (!repeated) {
            if (found == 0)
                return;
            std::vector<int> rows;
            rows.reserve(static_cast<std::size_t>(found));
            // Reading the marks by row number gives an ascending list, which lower_bound below
            // relies on.
            for (int r = 1; r <= book.PointCount(); ++r)
                if (marked[static_cast<std::size_t>(r)])
                    rows.push_back(r);
            book.DeleteRowList(rows);
            // Counts the deleted rows above the last one found, to get its place after the rows
            // have closed up. Deleting 3, 5 and 9 with last = 5 gives above = 1 and current row 4,
            // where the former row 6 now stands. The minimum covers a deletion at the end of the
            // book.
            const int above = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), last) - rows.begin());
            book.SetCurrentRow(std::min(last - above, book.PointCount()));
            return;
        }
    }
    // Counts how many rows each name may take, ignoring case. For the names A, a and B, with A in
    // rows 2, 7 and 9, the count for A is 2, so rows 2 and 7 go and row 9 stays.
    QHash<QString, int> wanted;
    for (const QString &name : names)
        if (book.RowOfPointName(name) != 0) // the heading names no row
            ++wanted[name.toUpper()];
    QHash<QString, std::vector<int>> taken;
    std::vector<int> rows;
    for (int r = 1; r <= book.PointCount() && !wanted.isEmpty(); ++r) {
        const QString key = book.Cell(r, colName).toUpper();
        const auto it = wanted.find(key);
        if (it == wanted.end())
            continue;
        taken[key].push_back(r);
        rows.push_back(r);
        // Once its count is used up the name is dropped, which spares later rows of that name and
        // ends the scan early when no name is left.
        if (--it.value() == 0)
            wanted.erase(it);
    }
    if (rows.empty())
        return;
    int last = -1;
    // Goes through the names again in their given order, because the scan went by row. For A, B, A
    // with A in rows 2 and 7 and B in row 5, last passes through 2, 5 and 7 and ends at 7.
    QHash<QString, std::size_t> used;
    for (const QString &name : names) {
        const QString key = name.toUpper();
        const auto it = taken.constFind(key);
        if (it == taken.constEnd())
            continue;
        const std::size_t k = used[key]++;
        if (k < it.value().size())
            last = it.value()[k];
    }
    book.DeleteRowList(rows);
    const int above = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), last) - rows.begin());
    book.SetCurrentRow(std::min(last - above, book.PointCount()));
}

// --- measures -----------------------------------------------------------------------------

QString DistanceMeasure(const TPointBook &book, TRpoint pick1, TRpoint pick2)
{
    const int a = book.NearestPointRow(pick1.x, pick1.y);
    const int b = book.NearestPointRow(pick2.x, pick2.y);
    if (a < 1 || b < 1)
        return tr("Non esistono punti");
    const TRpoint pa = rowPoint(book, a);
    const TRpoint pb = rowPoint(book, b);
    const double plan = Distance3DCoords(pa.x, pa.y, 0, pb.x, pb.y, 0);
    double azimuth = 0, zenith = 0, slope = 0;
    PointToPolar(pa, pb, azimuth, zenith, slope);
    return book.Cell(a, colName) + QStringLiteral("-->") + book.Cell(b, colName) + QStringLiteral(" Do:") + num3(plan)
           + QStringLiteral(" Dh:") + num3(pb.z - pa.z) + QStringLiteral(" Az.") + FloatToText5(azimuth)
           + QStringLiteral("c    -");
}

QString IntersectionMeasure(TPointBook &book, TRpoint pa1, TRpoint pb1, TRpoint pa2, TRpoint pb2)
{
    const int ra1 = book.NearestPointRow(pa1.x, pa1.y);
    const int rb1 = book.NearestPointRow(pb1.x, pb1.y);
    const int ra2 = book.NearestPointRow(pa2.x, pa2.y);
    const int rb2 = book.NearestPointRow(pb2.x, pb2.y);
    if (ra1 < 1 || rb1 < 1 || ra2 < 1 || rb2 < 1)
        return tr("Non esistono punti");
    const QString n1 = book.Cell(ra1, colName), n2 = book.Cell(rb1, colName);
    const QString n3 = book.Cell(ra2, colName), n4 = book.Cell(rb2, colName);
    // The macron, Windows-1252 byte 175, between the two directions.
    const QString cross = QStringLiteral(" |") + QChar(0x00AF) + QStringLiteral("| ");
    QString message = n1 + QStringLiteral("-->") + n2 + cross + n3 + QStringLiteral("-->") + n4 + QStringLiteral(" ");
    TRpoint a1 = rowPoint(book, ra1), b1 = rowPoint(book, rb1);
    TRpoint a2 = rowPoint(book, ra2), b2 = rowPoint(book, rb2);
    double x = 0, y = 0, t = 0;
    if (!LineIntersectionPoint(x, y, t, a1.x, a1.y, b1.x, b1.y, a2.x, a2.y, b2.x, b2.y))
        return message + tr("Non esiste Intersezione") + QStringLiteral("   -");
    // t is the position along the first direction, 0 at a1 and 1 at b1, and the elevation is taken
    // from that direction only. With a1.z = 100, b1.z = 102 and t = 1.5, the point gets 103.
    const TRpoint X{x, y, a1.z + t * (b1.z - a1.z)};
    message += QStringLiteral(" E=") + num3(X.x) + QStringLiteral(" N=") + num3(X.y) + QStringLiteral(" Q=") + num3(X.z)
               + QStringLiteral("      -");
    // Beyond an end, that end is moved to the intersection, so the line drawn reaches it; between
    // 0 and 1 the line is drawn as it stands. The second direction is treated the same way with
    // its own parameter u.
    if (t > 1)
        b1 = X;
    else if (t < 0)
        a1 = X;
    const double u = SegmentParameter(a2, b2, X);
    if (u > 1)
        b2 = X;
    else if (u < 0)
        a2 = X;
    if (kelvast::IComKelvast *cad = book.GetCad()) {
        // In a flat drawing the factor 0 puts the lines at elevation zero, while the point added
        // to the book keeps its computed elevation.
        const double f = book.Draw3D() ? 1.0 : 0.0;
        std::int32_t h = -1;
        cadCheck(cad->traccia_retta(a1.x, a1.y, a1.z * f, b1.x, b1.y, b1.z * f, 21, 0, &h), "traccia_retta");
        cadCheck(cad->traccia_retta(a2.x, a2.y, a2.z * f, b2.x, b2.y, b2.z * f, 21, 0, &h), "traccia_retta");
    }
    book.AddPoint(n1 + QStringLiteral("->") + n2 + cross + n3 + QStringLiteral("->") + n4, book.CurrentCode(), true,
                  tr("Intersezione tra: ") + n1 + QStringLiteral("-->") + n2 + tr(" e la direzione: ") + n3
                      + QStringLiteral("-->") + n4,
                  X.x, X.y, X.z);
    return message;
}

QString OffsetMeasure(TPointBook &book, TRpoint pickA, TRpoint pickB, TRpoint pickP)
{
    const int ra = book.NearestPointRow(pickA.x, pickA.y);
    const int rb = book.NearestPointRow(pickB.x, pickB.y);
    const int rp = book.NearestPointRow(pickP.x, pickP.y);
    if (ra < 1 || rb < 1 || rp < 1)
        return tr("Non esistono punti");
    const TRpoint a = rowPoint(book, ra), b = rowPoint(book, rb), p = rowPoint(book, rp);
    const double length = Distance3DCoords(a.x, a.y, 0, b.x, b.y, 0);
    double s = 0, o = 0;
    // Below 1 cm the base line gives no direction to measure on either.
    if (length < 0.001 || !ToBaseLineCoords(a, b, p, s, o, 0))
        return tr("Vertici coincidenti");
    // The foot divides the base line in the ratio k, elevation included: s = 4 on a length of 10
    // gives 0.4, and elevations 100 and 102 give 100.8. A k below 0 or above 1 puts the foot on
    // the line's extension. The foot is only drawn, not added to the book.
    const double k = s / length;
    const TRpoint foot{a.x + k * (b.x - a.x), a.y + k * (b.y - a.y), a.z + k * (b.z - a.z)};
    if (kelvast::IComKelvast *cad = book.GetCad()) {
        const double f = book.Draw3D() ? 1.0 : 0.0;
        std::int32_t h = -1;
        cadCheck(cad->traccia_retta(a.x, a.y, a.z * f, b.x, b.y, b.z * f, 21, 0, &h), "traccia_retta");
        cadCheck(cad->traccia_retta(p.x, p.y, p.z * f, foot.x, foot.y, foot.z * f, 21, 0, &h), "traccia_retta");
        cadCheck(cad->traccia_Nodo(foot.x, foot.y, foot.z * f, -1, -19, 15, 0, &h), "traccia_Nodo");
    }
    return book.Cell(ra, colName) + QStringLiteral("-->") + book.Cell(rb, colName) + QStringLiteral("_|_")
           + book.Cell(rp, colName) + QStringLiteral(" Dist:") + num3(s) + QStringLiteral(" Sq= ") + num3(o);
}

// --- planes -------------------------------------------------------------------------------

bool PlaneThroughPoints(TRpoint p1, TRpoint p2, TRpoint p3, TPlane &plane)
{
    // PolygonPlane is given the closed ring, with the first point repeated, and the edge count 3.
    const std::vector<TRpoint> ring = {p1, p2, p3, p1};
    double a = 0, b = 0, c = 0, d = 0;
    if (!PolygonPlane(ring, 3, a, b, c, d) || std::fabs(c) < 1e-10)
        return false;
    // Dividing by c brings the factor of z to 1, which is why a c near zero, a vertical plane, was
    // refused above. On refusal the caller's plane is left untouched.
    plane.A = a / c;
    plane.B = b / c;
    plane.D = d / c;
    plane.slope = std::hypot(plane.A, plane.B);
    // The elevation rises along (-A, -B), and this expression is the azimuth of that vector. For A
    // = -0.1 and B = 0 the arc tangent is 100 gon, and 200 - 100 gives 100, due east. A level
    // plane has no direction of ascent, so its azimuth carries no meaning.
    double az = 200.0 - std::atan2(-plane.A, plane.B) * 200.0 / M_PI;
    if (az < -1e-6)
        az += 400.0;
    // A plane rising due north can come out as 400, when the arc tangent gives -200; it is brought
    // back to 0.
    if (az > 399.99999)
        az -= 400.0;
    plane.azimuth = az;
    return true;
}

// Only the plan direction to p2 is used, not its elevation, so the plane need not pass through p2.
// A negative slope makes it fall towards p2, and the azimuth still points there.
void PlaneWithSlope(TRpoint p1, TRpoint p2, double slope, TPlane &plane)
{
    plane.azimuth = AzimuthGon(p1.x, p1.y, p2.x, p2.y);
    const double a = plane.azimuth * M_PI / 200.0;
    plane.slope = slope;
    plane.A = -slope * std::sin(a);
    plane.B = -slope * std::cos(a);
    // D is solved so that the plane gives p1.z at p1. From (0, 0, 50) towards the east with slope
    // 0.1, A is -0.1 and D is -50, so 10 further east the elevation is 51.
    plane.D = -(plane.A * p1.x + plane.B * p1.y + p1.z);
}

} // namespace survey
