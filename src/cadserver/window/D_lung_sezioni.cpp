// Sections in the measuring dialog: the inertia command by vertices, the section-contour input,
// the contours of the drawing ("POLILINEA" groups on layers 999 and 998), their combined plane
// properties with the report drawing, and the torsion and shear constants.
#include "cadserver/window/D_lung.h"

#include "drawing/core/Cadtypes.h"
#include "drawing/core/CurveObj.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kelvast {

using drawing::TEntityRecord;
using drawing::TranslateText;

namespace {

// Turns outlines into section properties along two routes. Points typed by the user go through
// StorePoint into the 1-based m_points, and the matching finish method computes from them or
// redraws them as a layer 999 group. Outlines already drawn are first collected as group heads,
// then LoadContour chains the pieces of one group into the shared vertex list, overwriting the
// contour loaded before. A collect call must therefore come before ContoursProperties or
// SectionConstants. ContoursProperties ends by delivering, which frees the instance, so
// SectionConstants has to run first when both are wanted.
constexpr double kSectionPi = 3.14159265358979323846;
constexpr int32_t kOuterLayer = 999;
constexpr int32_t kHoleLayer = 998;

// The group name is compared without outer blanks and without regard to case, so " Polilinea "
// matches too.
bool isSectionHead(const TEntityRecord &r)
{
    return r.groupName().trimmed().toUpper() == QLatin1String("POLILINEA");
}

// A line or an arc of a contour with its end points as drawn.
struct TContourPiece {
    int32_t index;
    TEntityRecord record;
    TRpoint start, end;
    bool arc;
};

// The distance includes z, so ends that coincide only in plan do not count as joined.
double spaceDistance(const TRpoint &a, const TRpoint &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// End points of the pieces by position, to find the piece that continues a chain without
// comparing every pair.
class TEndIndex
{
public:
    // Largest distance, in drawing units, at which two ends count as the same point. The cell size
    // derives from it, so both change together.
    static constexpr double kJoin = 1e-6;
    void reserve(size_t n) { m_cells.reserve(n); }
    void add(const TRpoint &p, int piece) { m_cells[key(cell(p.x), cell(p.y))].push_back(piece); }
    // Visits the pieces filed in the 3 by 3 block of cells around p. Cells are four times kJoin
    // wide, so an end within kJoin of p lies at most one cell away. The visitor may get pieces
    // that are too far off, or the same piece twice, and must check the distance itself.
    template <class F> void near(const TRpoint &p, F &&visit) const
    {
        const int64_t cx = cell(p.x), cy = cell(p.y);
        for (int64_t i = -1; i <= 1; ++i)
            for (int64_t j = -1; j <= 1; ++j)
                if (auto it = m_cells.find(key(cx + i, cy + j)); it != m_cells.end())
                    for (int piece : it->second)
                        visit(piece);
    }

private:
    static int64_t cell(double v)
    {
        // With cells 4e-6 wide, 1e-5 gives 2.5 and falls in cell 2, while -1e-6 gives -0.25 and
        // falls in cell -1; floor keeps the cells around zero equally wide.
        const double c = std::floor(v / (4 * kJoin));
        // Converting a double beyond the integer range is undefined in C++, so huge values are
        // clamped, and infinities and NaN go to cell 0.
        return std::isfinite(c) ? static_cast<int64_t>(std::clamp(c, -1e15, 1e15)) : 0;
    }
    // Packs two cell numbers into one key. Different cells may share a key, which costs only extra
    // candidates, because the caller measures the real distance.
    static uint64_t key(int64_t x, int64_t y) { return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y); }
    std::unordered_map<uint64_t, std::vector<int>> m_cells;
};

} // namespace

// --- inertia by vertices ---------------------------------------------------------------------

void TDialogo_misura::AddSectionVertex(const TRpoint &reference, const TRpoint &point, int n)
{
    if (n < 1)
        return;
    // The point is stored even when no drawing is open, but m_pointCount advances only after the
    // check below.
    StorePoint(n, point);
    if (!m_engine || !m_engine->DrawingOpen)
        return;
    TEntityRecord r;
    m_engine->AddNode(point, 1, n, -16, m_engine->NodeStyle, true, r);
    m_pointCount = n;
    // The first vertex has no predecessor; from the second on, a line joins it to the reference
    // point.
    if (n > 1)
        m_engine->AddLine(reference, point, 1, true, r);
}

void TDialogo_misura::FinishSectionVertices()
{
    const int n = m_pointCount;
    // Two points enclose no area. The message goes out as a text result, so the zero in m_value is
    // not the answer.
    if (n <= 2) {
        m_value = 0;
        m_textResult = true;
        ResultText = TranslateText(QStringLiteral("ERRORE SULLA SEQUENZA DEI VERTICI. Area:"));
        SendResult();
        return;
    }
    // The copy runs from element 0 to n, hence n + 1 entries, which keeps the points 1-based as in
    // m_points.
    std::vector<TRpoint> pts(m_points.begin(), m_points.begin() + n + 1);
    Tcadeng::TSectionProperties sp;
    // On failure nothing is delivered and the instance stays alive.
    if (!m_engine->SectionProperties(pts, n, sp))
        return;
    // Converts radians to the engine's angle unit: with a HalfTurn of 180, pi/4 becomes 45. The
    // text built below ends with the label of this angle.
    m_value = sp.theta / kSectionPi * m_engine->HalfTurn;
    const auto f = [this](double v) { return foundation::FormatFixed(m_decimals, v); };
    ResultText = QStringLiteral("A:") + f(sp.A) + QStringLiteral(" Xg:") + f(sp.Xg) + QStringLiteral(" Yg:") + f(sp.Yg) +
                 QStringLiteral(" IxP:") + f(sp.I1) + QStringLiteral(" IyP:") + f(sp.I2) + QStringLiteral(" Sx:") + f(sp.Sx) +
                 QStringLiteral(" Sy:") + f(sp.Sy) + QStringLiteral(" rx:") + f(sp.r1) + QStringLiteral(" ry:") + f(sp.r2) +
                 QStringLiteral(" perim:") + f(sp.perimeter) + QStringLiteral(" Ø°:");
    TEntityRecord r;
    // Closes the outline on the drawing, since AddSectionVertex draws only the sides between
    // consecutive points.
    m_engine->AddLine(m_points[static_cast<size_t>(n)], m_points[1], 1, true, r);
    TPlaneProperties p;
    p.Areat = sp.A;
    p.CoorXg = sp.Xg;
    p.CoorYg = sp.Yg;
    p.IxP = sp.I1;
    p.IyP = sp.I2;
    p.Sxt = sp.Sx;
    p.Syt = sp.Sy;
    p.rx = sp.r1;
    p.ry = sp.r2;
    p.perimt = sp.perimeter;
    p.Fi = sp.theta;
    p.Wx = sp.W1;
    p.Wy = sp.W2;
    p.IxG = sp.IxG;
    p.IyG = sp.IyG;
    p.IxyG = sp.IxyG;
    // The limits start inverted, so the first vertex replaces all four.
    double x0 = 1e100, x1 = -1e100, y0 = 1e100, y1 = -1e100;
    for (int i = 1; i <= n; ++i) {
        x0 = std::min(x0, pts[static_cast<size_t>(i)].x);
        x1 = std::max(x1, pts[static_cast<size_t>(i)].x);
        y0 = std::min(y0, pts[static_cast<size_t>(i)].y);
        y1 = std::max(y1, pts[static_cast<size_t>(i)].y);
    }
    // The report has to be drawn before SendResult, which frees the instance.
    AddReportDrawing(p, false, x0, x1, y0, y1);
    SendResult();
}

// Draws two groups: the column of values, then the principal axes with the ellipse. The limits
// only set the text height and the top of the column. The contours flag changes just the labels of
// the static moments. Without an open drawing nothing is added, and the caller can still deliver
// its text.
void TDialogo_misura::AddReportDrawing(const TPlaneProperties &p, bool contours, double xMin, double xMax, double yMin, double yMax)
{
    if (!m_engine || !m_engine->DrawingOpen)
        return;
    const double h = ((xMax - xMin) + (yMax - yMin)) / 2 / 30;
    const auto f = [this](double v) { return foundation::FormatFixed(m_decimals, v); };
    // This angle is for the printed value and follows the engine's unit; phi further down is in
    // degrees for the geometry, whatever HalfTurn is.
    const double angle = p.Fi / kSectionPi * m_engine->HalfTurn;
    const QStringList lines = {
        TranslateText(QStringLiteral("AREA")) + QStringLiteral(":") + f(p.Areat),
        QStringLiteral("Xg:") + f(p.CoorXg) + QStringLiteral(" Yg:") + f(p.CoorYg),
        QStringLiteral("IxG:") + f(p.IxG),
        QStringLiteral("IyG:") + f(p.IyG),
        QStringLiteral("IxyG:") + f(p.IxyG),
        QStringLiteral("IXp:") + f(p.IxP),
        QStringLiteral("IYp:") + f(p.IyP),
        (contours ? QStringLiteral("Sxt:") : QStringLiteral("Sx:")) + f(p.Sxt),
        (contours ? QStringLiteral("Syt:") : QStringLiteral("Sy:")) + f(p.Syt),
        QStringLiteral("rx:") + f(p.rx),
        QStringLiteral("ry:") + f(p.ry),
        QStringLiteral("Wx:") + f(p.Wx),
        QStringLiteral("Wy:") + f(p.Wy),
        QStringLiteral("perim:") + f(p.perimt),
        QStringLiteral("Ø°:") + f(angle),
    };
    TEntityRecord r;
    // The column starts 2.5 times the larger radius to the right of the centroid, level with the
    // top of the section.
    TRpoint at{p.CoorXg + 2.5 * std::max(p.rx, p.ry), yMax, 0};
    m_engine->AddGroupHead(QStringLiteral("MEMO_TESTO"), 0, true, TGroupAttributes{}, 0);
    for (const QString &line : lines) {
        m_engine->AddText(at, 0, line.left(80), h, 0, false, true, r);
        at.y -= 1.5 * h;
    }
    m_engine->AddGroupEnd(true);

    // Principal axes with their arrows, and the central ellipse of inertia.
    const double d = std::max(p.rx, p.ry);
    const TRpoint G{p.CoorXg, p.CoorYg, 0};
    // Rotates the vector (x, y) about the origin by an angle in degrees; plus then moves the
    // result to its place.
    const auto turned = [](double degrees, double x, double y) {
        const double a = degrees * kSectionPi / 180;
        return TRpoint{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), 0};
    };
    const auto plus = [](const TRpoint &a, const TRpoint &b) { return TRpoint{a.x + b.x, a.y + b.y, 0}; };
    const double phi = p.Fi * 180 / kSectionPi;
    m_engine->AddGroupHead(QStringLiteral("ELLISS_INERZIA"), 0, true, TGroupAttributes{}, 0);
    const TRpoint T = plus(G, turned(phi, 2 * d, 0));
    m_engine->AddLine(G, T, 3, true, r);
    m_engine->AddText(T, 0, QStringLiteral("Xp"), h, phi, false, true, r);
    // The two strokes of the arrowhead run back from the tip, hence the negative length, at 15
    // degrees on either side of the axis.
    m_engine->AddLine(T, plus(T, turned(phi + 15, -2 * h, 0)), 3, true, r);
    m_engine->AddLine(T, plus(T, turned(phi - 15, -2 * h, 0)), 3, true, r);
    const TRpoint U = plus(G, turned(phi, 0, 2 * d));
    m_engine->AddLine(G, U, 3, true, r);
    m_engine->AddText(U, 0, QStringLiteral("Yp"), h, phi, false, true, r);
    // The Yp axis points to phi + 90, so its strokes use phi + 105 and phi + 75.
    m_engine->AddLine(U, plus(U, turned(phi + 105, -2 * h, 0)), 3, true, r);
    m_engine->AddLine(U, plus(U, turned(phi + 75, -2 * h, 0)), 3, true, r);
    const double s = 2 * kSectionPi / 100;
    for (int i = 1; i <= 100; ++i) {
        // The radii are crossed on purpose: rx is a distance measured from the Xp axis, so it is
        // laid off along Yp, and ry along Xp. Both ends of a chord come from the same formula, so
        // chord i ends where chord i + 1 starts.
        const TRpoint a = plus(G, turned(phi, p.ry * std::cos((i - 1) * s), p.rx * std::sin((i - 1) * s)));
        const TRpoint b = plus(G, turned(phi, p.ry * std::cos(i * s), p.rx * std::sin(i * s)));
        m_engine->AddLine(a, b, 3, true, r);
    }
    m_engine->AddGroupEnd(true);
}

// --- section-contour input --------------------------------------------------------------------

void TDialogo_misura::AddContourVertex(const TRpoint &, const TRpoint &point, int n)
{
    if (n < 1)
        return;
    // The line is drawn between stored points, so the reference argument is not needed. A single
    // point leaves m_pointCount unchanged, and FinishSectionContour treats a count below 2 as
    // nothing to draw.
    StorePoint(n, point);
    if (n >= 2) {
        m_pointCount = n;
        if (m_engine && m_engine->DrawingOpen) {
            TEntityRecord r;
            m_engine->AddLine(m_points[static_cast<size_t>(n - 1)], m_points[static_cast<size_t>(n)], m_engine->CurrentLayer, true, r);
        }
    }
}

// Replaces the provisional lines by one closed group on layer 999. Success ends with the instance
// deleted; the early returns and the exception leave it alive, so the caller must tell these cases
// apart before touching it again.
void TDialogo_misura::FinishSectionContour()
{
    if (!m_engine || !m_engine->DrawingOpen || !m_engine->Entities)
        return;
    // The provisional lines go, without undo.
    for (int32_t i = m_firstNewEntity + 1; i <= m_engine->Entities->LastIndex(); ++i) {
        const TEntityRecord *r = m_engine->Entities->RecordAt(i);
        if (!r || r->type() == 0)
            continue;
        // Work goes on a copy, which is written back with type 0. The loop above skips type 0, so
        // a record is not erased twice.
        TEntityRecord gone = *r;
        m_engine->EraseRecord(gone, i, false);
        gone.setType(0);
        m_engine->PutRecord(gone, i);
    }
    // The provisional lines are already gone here, so a sequence that is too short or has repeated
    // points leaves none of them behind.
    const int n = m_pointCount;
    if (n < 2)
        return;
    // A point met twice before the last one would make the outline cross itself.
    std::vector<int> order(static_cast<size_t>(n - 1));
    // Holds the point numbers 1 to n - 1. The last point is left out because it may repeat the
    // first to close the outline: with five points, 1 to 4 are compared and 5 may equal 1.
    for (int i = 0; i < n - 1; ++i)
        order[static_cast<size_t>(i)] = i + 1;
    const auto &pt = m_points;
    // Sorting by x, then y, brings equal points next to each other, so comparing neighbours
    // replaces comparing all pairs. Numbers are sorted, not points, because the drawing order is
    // still needed below.
    std::sort(order.begin(), order.end(), [&pt](int a, int b) {
        const TRpoint &p = pt[static_cast<size_t>(a)], &q = pt[static_cast<size_t>(b)];
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    for (size_t i = 1; i < order.size(); ++i) {
        const TRpoint &p = pt[static_cast<size_t>(order[i - 1])], &q = pt[static_cast<size_t>(order[i])];
        if (std::hypot(p.x - q.x, p.y - q.y) < 1e-20)
            throw drawing::EPlotraException(TranslateText(QStringLiteral("La sequenza ha punti intermedi ripetuti")));
    }
    // The current layer is switched while the group is built and put back after its end, so the
    // user's setting survives.
    const int32_t savedLayer = m_engine->CurrentLayer;
    m_engine->CurrentLayer = kOuterLayer;
    m_engine->AddPolylineHead(kOuterLayer, true, true);
    TEntityRecord r;
    for (int i = 1; i < n; ++i)
        m_engine->AddLine(m_points[static_cast<size_t>(i)], m_points[static_cast<size_t>(i + 1)], kOuterLayer, true, r);
    const TRpoint &first = m_points[1], &last = m_points[static_cast<size_t>(n)];
    // The closing side is added only when the ends differ by more than 0.001 in |dx| + |dy|; a
    // last point typed back on the first needs none.
    if (std::fabs(first.x - last.x) + std::fabs(first.y - last.y) > 0.001)
        m_engine->AddLine(last, first, kOuterLayer, true, r);
    m_engine->AddGroupEnd(true);
    m_engine->CurrentLayer = savedLayer;

    if (Receiver != 0) {
        namespace wm = platform::winmsg;
        // Handling the character may destroy widgets, so both are held by QPointer and the earlier
        // focus is restored only if its widget still exists.
        if (QPointer<QWidget> target = wm::widgetOf(Receiver)) {
            QPointer<QWidget> previous = QApplication::focusWidget();
            target->setFocus(Qt::OtherFocusReason);
            wm::sendChar(target.data(), 252);
            if (previous)
                previous->setFocus(Qt::OtherFocusReason);
        }
    }
    // Must stay the last statement, since no member can be used after it. The instance therefore
    // has to live on the heap.
    delete this;
}

// --- contours of the drawing ------------------------------------------------------------------

int TDialogo_misura::CollectSelectedContours()
{
    // The hole flags stay empty here, which makes ContourIsHole answer false and
    // ContoursProperties add up all the contours.
    m_contourHeads.clear();
    m_contourHoles.clear();
    if (m_engine && m_engine->Entities) {
        const TSelectionSet &sel = m_engine->Selection;
        // Element 0 of the selection holds the count and the record indexes follow. The count is
        // capped by the real size: a stated 5 in a list of 4 elements gives 3.
        const int32_t count = sel.empty() ? 0 : std::min<int32_t>(sel[0], static_cast<int32_t>(sel.size()) - 1);
        for (int32_t i = 1; i <= count; ++i) {
            const TEntityRecord *r = m_engine->Entities->RecordAt(sel[static_cast<size_t>(i)]);
            if (r && r->absType() == drawing::etGroupHead && isSectionHead(*r))
                m_contourHeads.push_back(sel[static_cast<size_t>(i)]);
        }
        // The selection is cleared only after its heads are copied; LoadContour reuses it as
        // working space.
        m_engine->ClearSelection();
    }
    m_contourVertices = std::make_unique<drawing::TListaVerticiPolilinea>();
    return ContourCount();
}

int TDialogo_misura::CollectSectionContours()
{
    m_contourHeads.clear();
    m_contourHoles.clear();
    if (m_engine && m_engine->Entities) {
        const int32_t last = m_engine->Entities->LastIndex();
        for (int32_t i = 0; i <= last; ++i) {
            const TEntityRecord *r = m_engine->Entities->RecordAt(i);
            if (!r || r->type() != drawing::etGroupHead || (r->layer() != kOuterLayer && r->layer() != kHoleLayer) || !isSectionHead(*r))
                continue;
            // Heads and hole flags grow together, so contour n has its head and its flag at
            // position n - 1 in both lists.
            m_contourHeads.push_back(i);
            m_contourHoles.push_back(r->layer() == kHoleLayer ? 1 : 0);
        }
    }
    m_contourVertices = std::make_unique<drawing::TListaVerticiPolilinea>();
    return ContourCount();
}

bool TDialogo_misura::ContourIsHole(int n) const
{
    // A number out of range, or contours collected without flags, count as not a hole.
    return n >= 1 && n <= static_cast<int>(m_contourHoles.size()) && m_contourHoles[static_cast<size_t>(n - 1)] == 1;
}

// Selects the group, takes its lines, arcs and circles as pieces, chains them end to end and
// writes the vertices into the shared list. The engine's selection is overwritten and left empty.
int TDialogo_misura::LoadContour(int n, double arcStep)
{
    if (!m_contourVertices)
        return n;
    drawing::TListaVerticiPolilinea &list = *m_contourVertices;
    list.ArcStep = arcStep;
    list.Clear();
    // The list is reset before the range check, so a failed call does not leave the vertices of
    // the previous contour.
    list.Closed = false;
    if (n < 1 || n > ContourCount() || !m_engine || !m_engine->Entities)
        return 0;
    m_engine->ClearSelection();
    m_engine->SelectGroupAt(m_contourHeads[static_cast<size_t>(n - 1)]);
    std::vector<TContourPiece> pieces;
    {
        const TSelectionSet &sel = m_engine->Selection;
        const int32_t count = sel.empty() ? 0 : std::min<int32_t>(sel[0], static_cast<int32_t>(sel.size()) - 1);
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t index = sel[static_cast<size_t>(i)];
            const TEntityRecord *r = m_engine->Entities->RecordAt(index);
            if (!r)
                continue;
            // A line runs from p1 to p2 and an arc from p1 to p3. A circle starts and ends at p1,
            // so on its own it forms a closed chain. Other records of the group are ignored.
            if (r->type() == drawing::etLine)
                pieces.push_back({index, *r, r->p1(), r->p2(), false});
            else if (r->type() == drawing::etShape && (r->flags() & (drawing::kShapeArc | drawing::kShapeCircle)))
                pieces.push_back({index, *r, r->p1(), (r->flags() & drawing::kShapeCircle) ? r->p1() : r->p3(), true});
        }
    }
    m_engine->ClearSelection();
    if (pieces.empty())
        return 0;

    // The chain follows the joins, whatever order the pieces were stored in: each next piece is
    // one that touches the end reached, turned so that it starts there.
    TEndIndex ends;
    ends.reserve(pieces.size() * 2);
    for (size_t i = 0; i < pieces.size(); ++i) {
        ends.add(pieces[i].start, static_cast<int>(i));
        ends.add(pieces[i].end, static_cast<int>(i));
    }
    std::vector<char> used(pieces.size(), 0);
    // Returns the first unused piece with an end within kJoin of p, or -1. Passing pieces.size()
    // as except rules out no piece.
    const auto touching = [&](const TRpoint &p, size_t except) {
        int found = -1;
        ends.near(p, [&](int k) {
            if (found < 0 && !used[static_cast<size_t>(k)] && static_cast<size_t>(k) != except &&
                (spaceDistance(pieces[static_cast<size_t>(k)].start, p) <= TEndIndex::kJoin ||
                 spaceDistance(pieces[static_cast<size_t>(k)].end, p) <= TEndIndex::kJoin))
                found = k;
        });
        return found;
    };
    TRpoint chainStart{}, chainEnd{};
    bool started = false;
    size_t next = 0;
    for (size_t done = 0; done < pieces.size(); ++done) {
        int k = started ? touching(chainEnd, pieces.size()) : -1;
        // Nothing touches the chain end, or this is the first piece: the lowest unused one is
        // taken, so a gap does not lose the rest. The scan stops in range because one piece is
        // used per pass, leaving at least one free, and next never needs to go back.
        if (k < 0) {
            while (used[next])
                ++next;
            k = static_cast<int>(next);
        }
        TContourPiece &piece = pieces[static_cast<size_t>(k)];
        used[static_cast<size_t>(k)] = 1;
        bool forward = true;
        if (started) {
            // A piece taken after a gap starts at whichever of its ends is nearer.
            forward = spaceDistance(piece.start, chainEnd) <= spaceDistance(piece.end, chainEnd);
        } else {
            // The first piece runs towards the piece that follows it.
            const bool endJoins = touching(piece.end, static_cast<size_t>(k)) >= 0;
            const bool startJoins = touching(piece.start, static_cast<size_t>(k)) >= 0;
            // The first piece is reversed only if its start alone touches another piece. In a
            // closed outline both ends join, and the drawn direction is kept.
            forward = endJoins || !startJoins;
            chainStart = forward ? piece.start : piece.end;
            started = true;
        }
        const TRpoint s = forward ? piece.start : piece.end;
        const TRpoint e = forward ? piece.end : piece.start;
        if (piece.arc) {
            // The arc is split into points at the list's ArcStep, in the direction of the chain.
            list.AddArcPoints(piece.record, forward);
        } else {
            list.Add(drawing::TPolylineVertex{s.x, s.y, s.z, 0, 0});
            list.Add(drawing::TPolylineVertex{e.x, e.y, e.z, 0, 0});
        }
        chainEnd = e;
    }
    // Only the two extremes of the chain are compared; a gap in the middle does not show in this
    // flag.
    list.Closed = spaceDistance(chainStart, chainEnd) < 1e-5;
    return list.Count();
}

// --- plane properties of the contours ---------------------------------------------------------

bool TDialogo_misura::ContoursProperties(bool drawing, TPlaneProperties *out)
{
    if (m_engine && !m_engine->InputPoints.empty())
        m_engine->InputPoints[0] = TRpoint{};
    double A = 0, Sxt = 0, Syt = 0, Ix0 = 0, Iy0 = 0, Ixy0 = 0, perimeter = 0;
    double x0 = 1e100, x1 = -1e100, y0 = 1e100, y1 = -1e100;
    const bool flagged = !m_contourHoles.empty();
    std::vector<std::vector<TRpoint>> loaded;
    for (int n = 1; n <= ContourCount(); ++n) {
        const int m = LoadContour(n, 6);
        // Fewer than three vertices enclose nothing, so such a contour affects neither the sums
        // nor the limits.
        if (m < 3)
            continue;
        std::vector<TRpoint> pts(static_cast<size_t>(m) + 1);
        for (int i = 1; i <= m; ++i) {
            const drawing::TPolylineVertex v = m_contourVertices->GetVertex(i);
            pts[static_cast<size_t>(i)] = TRpoint{v.x, v.y, v.z};
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
        loaded.push_back(pts);
        Tcadeng::TSectionProperties c;
        if (!m_engine->SectionProperties(pts, m, c))
            continue;
        const double k = flagged && ContourIsHole(n) ? -1 : 1;
        A += k * c.A;
        Sxt += k * c.Sx;
        Syt += k * c.Sy;
        // Parallel axis theorem. A 10 by 10 square centred at (5, 5) gives 833.33 + 100 * 25 =
        // 3333.33, and a centred 2 by 2 hole takes off 1.33 + 4 * 25 = 101.33. The sum 3232 less
        // 96 * 25 leaves 832 about the centroid.
        Ix0 += k * (c.IxG + c.A * c.Yg * c.Yg);
        Iy0 += k * (c.IyG + c.A * c.Xg * c.Xg);
        Ixy0 += k * (c.IxyG + c.A * c.Xg * c.Yg);
        // Only outer outlines count towards the perimeter; the edges of holes are left out.
        if (k > 0)
            perimeter += c.perimeter;
    }
    // Written as a negation so that NaN is refused as well; it also protects the divisions by A
    // below.
    if (!(A >= 1e-6))
        return false;
    TPlaneProperties p;
    p.Areat = A;
    p.Sxt = Sxt;
    p.Syt = Syt;
    p.perimt = perimeter;
    // The static moment about the Y axis gives the X of the centroid, and the other way round.
    p.CoorXg = Syt / A;
    p.CoorYg = Sxt / A;
    p.IxG = Ix0 - A * p.CoorYg * p.CoorYg;
    p.IyG = Iy0 - A * p.CoorXg * p.CoorXg;
    p.IxyG = Ixy0 - A * p.CoorXg * p.CoorYg;
    // A product of inertia below this share of the smaller moment counts as zero. The axes then
    // stay parallel to the drawing and are not sorted: moments 2 and 8 give IxP 2 and IyP 8.
    const double t = std::min(p.IxG, p.IyG) * 1e-5;
    double c = 1, s = 0;
    if (std::fabs(p.IxyG) > t) {
        // Radius of Mohr's circle; here IxP is the larger moment. With IxG = IyG = 5 and IxyG = -3
        // the radius is 3, the moments are 8 and 2, c and s are equal, and Fi is 45 degrees.
        const double r = std::sqrt((p.IxG - p.IyG) * (p.IxG - p.IyG) / 4 + p.IxyG * p.IxyG);
        p.IxP = (p.IxG + p.IyG) / 2 + r;
        p.IyP = (p.IxG + p.IyG) / 2 - r;
        // When IxP nearly equals IxG the quotient would be unstable, so the axis stays along X
        // with Fi = 0.
        if (std::fabs(p.IxP - p.IxG) >= t) {
            c = -p.IxyG / (p.IxP - p.IxG);
            s = 1;
            const double l = std::hypot(c, s);
            c /= l;
            s /= l;
        }
        p.Fi = std::atan2(s, c);
    } else {
        p.IxP = p.IxG;
        p.IyP = p.IyG;
    }
    // Rejects negative moments and NaN before the square roots.
    if (!(p.IxP >= 0) || !(p.IyP >= 0))
        return false;
    p.rx = std::sqrt(p.IxP / A);
    p.ry = std::sqrt(p.IyP / A);
    double ex = 0, ey = 0;
    for (const std::vector<TRpoint> &pts : loaded)
        for (size_t i = 1; i < pts.size(); ++i) {
            const double dx = pts[i].x - p.CoorXg, dy = pts[i].y - p.CoorYg;
            // Rotating the offset by Fi gives the distance from the Xp axis here and from the Yp
            // axis on the next line. The largest ones are the extreme fibres that divide the
            // moments.
            ex = std::max(ex, std::fabs(-s * dx + c * dy));
            ey = std::max(ey, std::fabs(c * dx + s * dy));
        }
    // A section with practically no extent across the axis gets a modulus of 0, not a division by
    // almost zero.
    p.Wx = ex > 1e-6 ? p.IxP / ex : 0;
    p.Wy = ey > 1e-6 ? p.IyP / ey : 0;
    if (out)
        *out = p;

    m_value = p.Fi / kSectionPi * m_engine->HalfTurn;
    const auto f = [this](double v) { return foundation::FormatFixed(m_decimals, v); };
    ResultText = QStringLiteral("A:") + f(A) + QStringLiteral(" Xg:") + f(p.CoorXg) + QStringLiteral(" Yg:") + f(p.CoorYg) +
                 QStringLiteral(" IxP:") + f(p.IxP) + QStringLiteral(" IyP:") + f(p.IyP) + QStringLiteral(" Sx:") + f(Sxt) +
                 QStringLiteral(" Sy:") + f(Syt) + QStringLiteral(" rx:") + f(p.rx) + QStringLiteral(" ry:") + f(p.ry) +
                 QStringLiteral(" perim:") + f(perimeter) + QStringLiteral(" Wx:") + f(p.Wx) + QStringLiteral(" Wy:") + f(p.Wy) +
                 QStringLiteral(" Ø°:");
    // The drawing comes first because SendResult frees the instance; after it only the constant is
    // returned.
    if (drawing)
        AddReportDrawing(p, true, x0, x1, y0, y1);
    SendResult();
    return true;
}

// Passes the contours on as plain x and y lists with their hole flags. The result and the node
// count are cleared first, so an early return leaves no old values. Nothing is delivered, and the
// instance stays usable.
TSectionStatus TDialogo_misura::SectionConstants(TSectionResult &result, int *nodeCount)
{
    result = TSectionResult{};
    if (nodeCount)
        *nodeCount = 0;
    if (ContourCount() < 1 || !m_contourVertices)
        return TSectionStatus::NoContours;
    std::vector<TSectionContour> contours;
    for (int n = 1; n <= ContourCount(); ++n) {
        // The same 6 degree step as in ContoursProperties, so both work on the same polygons.
        const int m = LoadContour(n, 6);
        if (m < 3)
            continue;
        TSectionContour c;
        c.hole = ContourIsHole(n);
        for (int i = 1; i <= m; ++i) {
            const drawing::TPolylineVertex v = m_contourVertices->GetVertex(i);
            c.x.push_back(v.x);
            c.y.push_back(v.y);
        }
        contours.push_back(std::move(c));
    }
    return ComputeTorsionShear(std::move(contours), result, nodeCount);
}

} // namespace kelvast
