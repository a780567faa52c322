/*
 * Redraws a road axis as one CAD group: the old group is deleted, a new block is opened, and the
 * vertices are drawn first, then the path elements in order. The vertex points come from a
 * callback that also returns the extents used to place the tables. Straights, arcs and clothoids
 * each have their own branch, where the style selects plain axis, annotated or with road edges.
 * Sizes are multiples of the text height, so the annotation scales as a whole. On an error the
 * block is closed and the sheet resumes updating before the exception goes on.
 */
#include "alignment/forms/VertexDrawing.h"

#include "alignment/core/curve_stradali.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"

#include <cmath>
#include <numbers>

namespace alignment {

namespace {

constexpr int kLayerPolygon = 14;
constexpr int kLayerEdges = 13;
constexpr int kLayerRadii = 15;
constexpr int kLayerTexts = 16;
constexpr int kLayerCircles = 27;
// Number of straight pieces that approximate each clothoid.
constexpr int kClothoidPieces = 100;

// A full circle is 400 gon, so pi / 2 gives 100.
double gon(double radians)
{
    return radians * 200.0 / std::numbers::pi;
}

// Works in plan: the result has elevation 0 whatever that of the point. A negative distance goes
// to the opposite side of the normal.
TRpoint offsetAlong(TRpoint p, TRpoint normal, double d)
{
    return {p.x + normal.x * d, p.y + normal.y * d, 0.0};
}

} // namespace

TAxisDrawer::TAxisDrawer(kelvast::IComKelvast *cad, const TVertexTable &table, const TPercors &path, double textHeight)
    : m_cad(cad), m_table(table), m_path(path), m_t(textHeight)
{
}

// Later rules win over earlier ones. Style 2 without batch gives 27, batch gives 16 for any style,
// and an override of 5 gives 5 in either case; an override of 0 or less is ignored.
int TAxisDrawer::ElementLayer(const TAxisDrawingOptions &o)
{
    int layer = 13;
    if (o.batch)
        layer = 16;
    else if (o.style == 2 || o.style == 3)
        layer = 27;
    if (o.layerOverride > 0)
        layer = o.layerOverride;
    return layer;
}

// The boolean result of the check is dropped, so the drawing stops only if the check raises.
void TAxisDrawer::check(int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TAxisDrawer::line(TRpoint a, TRpoint b, int layer)
{
    int32_t v = 0;
    check(m_cad->traccia_retta(a.x, a.y, 0, b.x, b.y, 0, layer, 0, &v), "traccia_retta");
}

void TAxisDrawer::text(TRpoint p, const QString &s, double height, double rotation, int layer)
{
    int32_t v = 0;
    check(m_cad->traccia_Testo(p.x, p.y, 0, s, height, rotation, false, layer, 0, &v), "traccia_Testo");
}

void TAxisDrawer::dimension(TRpoint a, TRpoint b, const QString &prefix, double offset, int layer, int kind)
{
    int32_t v = 0;
    check(m_cad->traccia_quotatura(a.x, a.y, 0, b.x, b.y, 0, prefix, QString(), m_t, 1.0, offset, false, 3, layer, kind, 0, &v),
          "traccia_quotatura");
}

// The size is a factor of the text height: vertices use 2, the ends of elements 1. The coordinates
// arrive as east and north, that is x and y. A node is added at the same point as the symbol.
void TAxisDrawer::drawStake(const QString &label, double s, double e, double n)
{
    int32_t v = 0;
    check(m_cad->Traccia_simbolo_danome(QStringLiteral("PICCHETTO"), kLayerTexts, QString(), QStringLiteral("nome"),
                                        label.trimmed(), e, n, 0, s * m_t, s * m_t, 1, 0, 0, &v),
          "Traccia_simbolo_danome");
    check(m_cad->traccia_Nodo(e, n, 0, 0, 1, kLayerTexts, 0, &v), "traccia_Nodo");
}

TRpoint TAxisDrawer::tableLinePosition(int row, TRpoint corner) const
{
    return {corner.x + 4.5 * m_t, corner.y + (row - 1) * 2 * m_t + 0.2 * m_t, 0};
}

// The box is 20 text heights wide and two per row high, with the corner at its lower left. These
// proportions must stay in step with the row positions and with the column spacing of the grouped
// tables.
void TAxisDrawer::drawTableBox(int rows, int kind, const QStringList &labels, TRpoint c)
{
    const double w = 20 * m_t, h = 2 * rows * m_t;
    const TRpoint a = c, b{c.x + w, c.y, 0}, d{c.x + w, c.y + h, 0}, e{c.x, c.y + h, 0};
    line(a, b, kLayerEdges);
    line(b, d, kLayerEdges);
    line(d, e, kLayerEdges);
    line(e, a, kLayerEdges);
    line({c.x + 4 * m_t, c.y, 0}, {c.x + 4 * m_t, c.y + h, 0}, kLayerTexts);
    // For kind 1 the row lines start at the divider, which leaves the first column in one piece
    // for the vertex label written upright in it.
    const double from = kind == 1 ? 4 * m_t : 0.0;
    for (int r = 1; r < rows; ++r)
        line({c.x + from, c.y + 2 * r * m_t, 0}, {c.x + w, c.y + 2 * r * m_t, 0}, kLayerTexts);
    // The first label goes in the bottom row, so labels[r] sits beside the value written at table
    // row r + 1. Labels beyond the number of rows are ignored.
    for (int r = 0; r < labels.size() && r < rows; ++r)
        text({c.x + 0.2 * m_t, c.y + 2 * r * m_t + 0.2 * m_t, 0}, labels[r], 1.5 * m_t, 0, kLayerTexts);
}

// Moves the cursor down by the table height plus one empty row and returns it as the new corner.
// The caller keeps the cursor, so successive calls stack the tables. With a text height of 1,
// three rows and an extent of 20, the offsets are -8 and -16; -24 passes the limit, so the third
// table starts a new column 22 to the right, at -8.
TRpoint TAxisDrawer::placeGroupedEntry(TRpoint origin, TRpoint &cursor, int rows, double height) const
{
    cursor.y -= (rows + 1) * 2 * m_t;
    if (cursor.y < origin.y - height) {
        cursor.x += 1.1 * 20 * m_t;
        // The limit is not tested again in the new column, so a table taller than the extent is
        // still placed, one per column.
        cursor.y = origin.y - (rows + 1) * 2 * m_t;
    }
    return cursor;
}

// Returns the head of the new group for the caller to keep and pass back as the old head next
// time. With fewer than two vertices or no CAD server nothing is deleted or drawn, and the old
// head stays valid.
std::int32_t TAxisDrawer::DrawAxis(std::int32_t oldHead, const TAxisDrawingOptions &optionsIn, const QString &axisName,
                                   int axisNumber, const std::function<const std::vector<TRpoint> &(TAxisExtents &)> &compute)
{
    const int V = m_table.VertexCount();
    if (V < 2 || !m_cad)
        return oldHead;
    TAxisDrawingOptions o = optionsIn;
    // The style is cleared on a local copy, which turns off the tables, dimensions and road edges;
    // the polygon and the vertex stakes are still drawn.
    if (o.batch)
        o.style = 0; // the axis line only
    const int E = ElementLayer(o);
    int32_t v = 0;
    bool suspended = false, groupOpen = false;
    std::int32_t head = 0;
    try {
        if (o.suspendUpdates) {
            check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
            suspended = true;
        }
        // Without an old group the server receives -1 instead of a head number.
        check(m_cad->Elimina_Gruppo_entita(oldHead > 0 ? oldHead : -1), "Elimina_Gruppo_entita");
        TAxisExtents x;
        // The callback fills the extents as well as returning the points, so it must run before
        // the table origin is computed. It is called inside the try, so the sheet updates resume
        // even if it throws. The points are held by reference and must outlive this function.
        const std::vector<TRpoint> &P = compute(x);
        // Points are addressed by vertex number, starting at 1. An index outside the list yields a
        // default point instead of reading past the end.
        auto pt = [&](int k) { return k >= 0 && k < static_cast<int>(P.size()) ? P[static_cast<std::size_t>(k)] : TRpoint{}; };
        const TRpoint origin{x.maxEast + o.tableOffset, x.maxNorth, 0};
        TRpoint cursor = origin;
        const double height = x.maxNorth - x.minNorth;

        check(m_cad->Nuovo_Blocco(QStringLiteral("POLIGONALE_TOPOG"), 0, E, 0, &head), "Nuovo_Blocco");
        // Set only after the block has been opened, so the handler below does not close a block
        // that never started.
        groupOpen = true;
        for (int i = 1; i <= V; ++i) {
            const TRpoint p = pt(i);
            if (i > 1)
                line(pt(i - 1), p, kLayerPolygon);
            const QString label = VertexLabel(m_table.Cell(vcVertice, i), i, axisNumber);
            drawStake(label, 2, p.x, p.y);
            if (o.style != 1)
                continue;
            TRpoint anchor = p;
            if (i > 1 && i < V) {
                TRpoint a = pt(i - 1), b = p, c = pt(i + 1);
                // The helper moves copies of the three points, and the shifted middle one becomes
                // the table corner. If it returns false, the table starts at the vertex itself, as
                // at the two ends of the axis.
                if (ShiftStraightsOutward(a, b, c, 20 * m_t, 20 * m_t))
                    anchor = b;
            }
            // Grouping overrides the position found above and stacks the tables beside the drawing
            // instead.
            if (o.groupedTables)
                anchor = placeGroupedEntry(origin, cursor, 3, height);
            drawTableBox(3, 1, {}, anchor);
            const TRpoint l1 = tableLinePosition(1, anchor);
            text({l1.x - m_t, l1.y, 0}, label, 1.5 * m_t, 90, kLayerTexts);
            text(l1, QStringLiteral("N= ") + foundation::FloatToText3(p.y), m_t, 0, kLayerTexts);
            text(tableLinePosition(2, anchor), QStringLiteral("E= ") + foundation::FloatToText3(p.x), m_t, 0, kLayerTexts);
            QString third;
            if (i == 1)
                third = QStringLiteral("Inizio");
            else if (i == V)
                third = QStringLiteral("Fine");
            else
                third = QStringLiteral("a = ") + foundation::FloatToText5(DeflectionGon(pt(i - 1), p, pt(i + 1))) +
                        QStringLiteral("c");
            text(tableLinePosition(3, anchor), third, m_t, 0, kLayerTexts);
        }
        // The curve tables start to the right of the last column of vertex tables: 25 text heights
        // from its left edge, which is 5 clear of a table 20 wide.
        TRpoint curveOrigin{cursor.x + 1.25 * 20 * m_t, origin.y, 0};
        TRpoint curveCursor = curveOrigin;

        // Carries the turn sign of the latest arc over to the clothoids after it; it is 1 until an
        // arc has been met.
        double side = 1.0;
        const int n = m_path.Count();
        for (int k = 0; k < n; ++k) {
            const TElemStradale *el = m_path.Element(k);
            if (k == 1)
                text(pt(1), QStringLiteral(" ") + axisName, m_t, 0, E);
            if (auto *s = dynamic_cast<const Trettifilo *>(el)) {
                line(s->StartPoint(), s->EndPoint(), E);
                if (o.style >= 2) {
                    const TRpoint nrm = s->LeftNormal();
                    // The left edge takes the negative distance and the right edge the positive
                    // one, the same convention as the clothoid edges below, so that the pieces
                    // join.
                    for (double d : {-m_path.LeftHalfWidth(), m_path.RightHalfWidth()}) {
                        TRpoint a = offsetAlong(s->StartPoint(), nrm, d), b = offsetAlong(s->EndPoint(), nrm, d);
                        // Where a neighbour is a straight too, the edges meet at their crossing.
                        auto meet = [&](int j, TRpoint &end, bool atStart) {
                            auto *o2 = j >= 0 && j < n ? dynamic_cast<const Trettifilo *>(m_path.Element(j)) : nullptr;
                            if (!o2)
                                return;
                            const TRpoint n2 = o2->LeftNormal();
                            TRpoint c = offsetAlong(o2->StartPoint(), n2, d), e2 = offsetAlong(o2->EndPoint(), n2, d);
                            // The intersection receives copies and returns the crossing in its
                            // second argument, so the edge changes only when a crossing exists.
                            // The first point is the far end of the current edge, which together
                            // with the end being moved fixes its line.
                            TRpoint s1 = atStart ? b : a, e1 = end;
                            if (LineIntersection(s1, e1, c, e2))
                                end = e1;
                        };
                        meet(k - 1, a, true);
                        // The start may already have moved here, but only along its own edge, so
                        // the line used for the second crossing is the same.
                        meet(k + 1, b, false);
                        line(a, b, kLayerEdges);
                    }
                } else if (o.style == 1) {
                    // A straight shorter than the text height has no room for two stakes and a
                    // dimension, so it gets a single stake at its midpoint.
                    if (s->Length() >= m_t) {
                        drawStake(QString(), 1, s->StartPoint().x, s->StartPoint().y);
                        drawStake(QString(), 1, s->EndPoint().x, s->EndPoint().y);
                        dimension(s->StartPoint(), s->EndPoint(), QStringLiteral(" L = "), 5 * m_t, kLayerTexts, 2);
                    } else {
                        drawStake(QString(), 1, (s->StartPoint().x + s->EndPoint().x) / 2,
                                  (s->StartPoint().y + s->EndPoint().y) / 2);
                    }
                }
            } else if (auto *a = dynamic_cast<const TArco *>(el)) {
                const TRpoint s = a->StartPoint(), m = a->VertexPoint(), e = a->EndPoint(), c = a->Centre();
                check(m_cad->traccia_Arco2D(s.x, s.y, 0, m.x, m.y, 0, e.x, e.y, 0, E, 0, &v), "traccia_Arco2D");
                if (o.construction && !o.batch)
                    check(m_cad->traccia_Cerchio2D(s.x, s.y, 0, m.x, m.y, 0, e.x, e.y, 0, kLayerCircles, 0, &v),
                          "traccia_Cerchio2D");
                if (o.style >= 2) {
                    // The centre lies on the left of a left turn and on the right of a right turn,
                    // so the offset signs swap with the turn. Widths of 3 on the left and 4 on the
                    // right give 3 and -4 for a left turn, and -3 and 4 for a right one.
                    const double sign = a->IsLeftTurn() ? 1.0 : -1.0;
                    for (double d : {sign * m_path.LeftHalfWidth(), -sign * m_path.RightHalfWidth()}) {
                        // Fresh copies on every pass, because the offset changes the points in
                        // place and the second edge must start from the axis again.
                        TRpoint p1 = s, p2 = m, p3 = e;
                        OffsetArcPoints(c, d, p1, p2, p3);
                        check(m_cad->traccia_Arco2D(p1.x, p1.y, 0, p2.x, p2.y, 0, p3.x, p3.y, 0, kLayerEdges, 0, &v),
                              "traccia_Arco2D");
                    }
                } else if (o.style == 1) {
                    // The table corner is placed halfway between the centre and the middle point
                    // of the arc, unless the tables are grouped.
                    TRpoint corner{(c.x + m.x) / 2, (c.y + m.y) / 2, 0};
                    if (o.groupedTables)
                        corner = placeGroupedEntry(curveOrigin, curveCursor, 8, height);
                    drawTableBox(8, 2,
                                 {QStringLiteral("Bs"), QStringLiteral("Tg"), QStringLiteral("Sv"), QStringLiteral("a"),
                                  QStringLiteral("R"), QStringLiteral("Nc"), QStringLiteral("Ec"), QStringLiteral("El")},
                                 corner);
                    // The order must match the labels passed just above, row by row from the
                    // bottom: Nc is the y of the centre and Ec its x. The eighth row is written
                    // separately because it is a larger heading on another layer.
                    const QString values[7] = {
                        foundation::FloatToText3(a->BisectorLength()), foundation::FloatToText3(a->TangentLength()),
                        foundation::FloatToText3(a->Length()),
                        foundation::FloatToText5(gon(std::fabs(a->Sweep()))) + QStringLiteral("c"),
                        foundation::FloatToText3(a->Radius()), foundation::FloatToText3(c.y), foundation::FloatToText3(c.x)};
                    for (int r = 0; r < 7; ++r)
                        text(tableLinePosition(r + 1, corner), values[r], m_t, 0, kLayerTexts);
                    const int vertexRow = a->VertexNumber();
                    text(tableLinePosition(8, corner),
                         QStringLiteral("CURVA") + QStringLiteral(":") +
                             VertexLabel(m_table.Cell(vcVertice, vertexRow), vertexRow, axisNumber).toUpper(),
                         1.5 * m_t, 0, kLayerPolygon);
                    drawStake(QString(), 1, s.x, s.y);
                    drawStake(QString(), 1, e.x, e.y);
                    line(c, s, kLayerRadii);
                    line(c, e, kLayerRadii);
                }
                side = DeflectionGon(s, m, e) < 0 ? -1.0 : 1.0;
            } else if (auto *cl = dynamic_cast<const Tclotoide *>(el)) {
                const double a0 = cl->StartAngle(), span = cl->AngleSpan();
                TRpoint prev = cl->WorldPoint(a0);
                for (int i = 1; i <= kClothoidPieces; ++i) {
                    // The steps are equal in angle, not in length. Each angle is computed from the
                    // start instead of being accumulated, so rounding does not build up: with a
                    // span of 0.2, piece 50 ends at a0 + 0.1 and piece 100 at a0 + 0.2.
                    const double tau = a0 + span * i / kClothoidPieces;
                    const TRpoint p = cl->WorldPoint(tau);
                    line(prev, p, E);
                    if (o.style >= 2) {
                        // Each edge piece uses the normals at both of its ends, so consecutive
                        // pieces share their end points and the edge has no gaps.
                        const TRpoint n0 = cl->NormalAt(a0 + span * (i - 1) / kClothoidPieces), n1 = cl->NormalAt(tau);
                        line(offsetAlong(prev, n0, -m_path.LeftHalfWidth()), offsetAlong(p, n1, -m_path.LeftHalfWidth()),
                             kLayerEdges);
                        line(offsetAlong(prev, n0, m_path.RightHalfWidth()), offsetAlong(p, n1, m_path.RightHalfWidth()),
                             kLayerEdges);
                    }
                    prev = p;
                }
                TRpoint tv;
                // The tangents are drawn only in the annotated style and only when the clothoid
                // has a tangents vertex; otherwise the point is left unused.
                if (o.style == 1 && cl->TangentsVertex(tv)) {
                    const TRpoint endPoint = cl->WorldPoint(cl->EndAngle()), startPoint = cl->WorldPoint(a0);
                    line(endPoint, tv, kLayerRadii);
                    // The sign puts the dimension on one side or the other, from the turn of the
                    // latest arc and that of the clothoid. With a text height of 2, a side of -1
                    // and a left turn, the offset is 5 * 2 * -1 * -1 = 10.
                    const double offK = 5 * m_t * side * (cl->IsLeftTurn() ? -1.0 : 1.0);
                    dimension(endPoint, tv, QStringLiteral(" Tk = "), offK, kLayerTexts, 2);
                    line(startPoint, tv, kLayerRadii);
                    dimension(startPoint, tv, QStringLiteral(" Tl = "), 5 * m_t, kLayerTexts, 2);
                    const TRpoint frameVertex = cl->FrameDirectionPoint();
                    dimension(frameVertex, tv, QStringLiteral("Tv= "), 5 * m_t, kLayerTexts, 2);
                    const QString label = QStringLiteral("A=") + foundation::FloatToText3(cl->Parameter()) +
                                          QStringLiteral(" a=") + foundation::FloatToText5(gon(std::fabs(span))) +
                                          QStringLiteral("c") + QStringLiteral(" Sv=") + foundation::FloatToText3(cl->Length()) +
                                          QStringLiteral(" dR=") + foundation::FloatToText3(cl->Shift());
                    int32_t vv = 0;
                    // Called directly because the helper always passes an empty text, while here
                    // the clothoid data stand in that place. The offset of 7 text heights keeps it
                    // clear of the Tv dimension at 5.
                    check(m_cad->traccia_quotatura(frameVertex.x, frameVertex.y, 0, tv.x, tv.y, 0, QString(), label, m_t, 1.0,
                                                   7 * m_t, false, 3, kLayerTexts, -2, 0, &vv),
                          "traccia_quotatura");
                }
            }
        }
        // Cleared before the call, so that if the check on closing raises, the handler does not
        // close the block a second time. The suspended flag follows the same rule.
        groupOpen = false;
        check(m_cad->Fine_Blocco(0, &v), "Fine_Blocco");
        if (suspended) {
            suspended = false;
            check(m_cad->Aggiorna_foglio(), "Aggiorna_foglio");
        }
    } catch (...) {
        // The drawing stops where the call failed, but the group is closed and the sheet
        // updated, so the CAD window stays usable; the status of these two is not checked, an
        // error being on its way already.
        int32_t ignored = 0;
        if (groupOpen)
            m_cad->Fine_Blocco(0, &ignored);
        if (suspended)
            m_cad->Aggiorna_foglio();
        throw;
    }
    // A head that is not positive is reported as 0, which the next call treats as no old group.
    return head > 0 ? head : 0;
}

} // namespace alignment
