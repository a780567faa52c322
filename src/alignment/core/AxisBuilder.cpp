/*
 * Chains the elements of an axis side by side, each starting where the one before ended.
 * ComputePath fetches the vertex points, checks the flex and continuity transitions and runs
 * BuildElements. Where such transitions exist, flexPass and continuityPass solve them from the
 * arcs of that first build, and BuildElements runs again with the solutions. The passes hand their
 * results over through moved points in m_points, records in m_transitions and parameters written
 * to the table. These arrays are indexed by vertex row from 1, and m_arcs points into the path, so
 * its entries last only until the next build.
 */
#include "alignment/core/AxisBuilder.h"

#include "alignment/core/curve_stradali.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"

#include <cmath>
#include <numbers>

namespace alignment {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Elements are laid out in plan, so the height is dropped before a point enters the geometry.
TRpoint flat(TRpoint p)
{
    return {p.x, p.y, 0.0};
}

// Plan distance: two points that differ only in height are 0 apart.
double dist(TRpoint a, TRpoint b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

QString tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Counter-clockwise start angle and positive sweep of the arc travelled from s to e.
void arcAngles(TRpoint c, TRpoint s, TRpoint e, bool leftTurn, double &startAngle, double &sweep)
{
    const double as = std::atan2(s.y - c.y, s.x - c.x);
    const double ae = std::atan2(e.y - c.y, e.x - c.x);
    // The angles are kept counter-clockwise for both turns, so a right turn is described from its
    // end: travelled from 90° to 0° it gets start angle 0° and sweep 90°.
    startAngle = leftTurn ? as : ae;
    sweep = leftTurn ? ae - as : as - ae;
    // Brings the difference of two atan2 results into [0, 2π). A left turn from 170° to -170°
    // first gives -340°, then 20°. Coincident ends give 0, not a full circle.
    while (sweep < 0.0)
        sweep += kTwoPi;
    while (sweep >= kTwoPi)
        sweep -= kTwoPi;
}

TRpoint onCircle(TRpoint c, double R, double angle)
{
    return {c.x + R * std::cos(angle), c.y + R * std::sin(angle), 0.0};
}

} // namespace

bool ArcThroughEnds(TRpoint centre, TRpoint start, TRpoint end, bool leftTurn, TRpoint &middle, double &startAngle,
                    double &sweep)
{
    middle = {};
    startAngle = sweep = 0.0;
    // The radius comes from the start point alone; the end only supplies a direction from the
    // centre.
    const double R = dist(centre, start);
    if (dist(start, end) < 0.1 || R < 1.0)
        return false;
    arcAngles(centre, start, end, leftTurn, startAngle, sweep);
    middle = onCircle(centre, R, startAngle + sweep / 2.0);
    return true;
}

TAxisBuilder::TAxisBuilder(TVertexTable &table, TPercors &path, const TAxisBuildServices &services)
    : m_table(table), m_path(path), m_services(services)
{
}

TArco *TAxisBuilder::ArcOfRow(int row) const
{
    return row >= 0 && row < static_cast<int>(m_arcs.size()) ? m_arcs[static_cast<std::size_t>(row)] : nullptr;
}

// Rows outside the table answer the origin, so neighbours such as P(k - 1) can be asked for
// without a range check.
TRpoint TAxisBuilder::P(int k) const
{
    return k >= 0 && k < static_cast<int>(m_points.size()) ? m_points[static_cast<std::size_t>(k)] : TRpoint{};
}

void TAxisBuilder::say(const QString &text, bool onlyOnScreen) const
{
    if (m_services.message)
        m_services.message(text, onlyOnScreen);
}

bool TAxisBuilder::ComputePath(const TVertexAxisAttributes &attributes, std::int32_t axisKind, TAxisExtents &extents)
{
    const int V = m_table.VertexCount();
    if (V < 1)
        return true;
    // 1. the vertex points, from the names (the grid's names never change here)
    m_points.assign(static_cast<std::size_t>(V + 1), TRpoint{});
    // Points are looked up again by name on every computation, so vertices moved by an earlier
    // flex solution do not carry over. The extents take these points, before flexPass moves any of
    // them.
    for (int k = 1; k <= V; ++k) {
        const TRpoint p = m_services.pointOfName ? m_services.pointOfName(m_table.Cell(vcVertice, k)) : TRpoint{};
        m_points[static_cast<std::size_t>(k)] = p;
        extents.maxEast = std::max(extents.maxEast, p.x);
        extents.minEast = std::min(extents.minEast, p.x);
        extents.maxNorth = std::max(extents.maxNorth, p.y);
        extents.minNorth = std::min(extents.minNorth, p.y);
    }
    // 2. the transition table, one entry a row, and no arc registered yet
    m_transitions.assign(static_cast<std::size_t>(V + 2), TTransition{});
    m_arcs.assign(static_cast<std::size_t>(V + 2), nullptr);

    // 3. pre-pass: flex and continuity transitions are checked, the clothoids they replace cleared
    bool secondPass = false;
    // Neutral values for one side of a vertex: parameter 0 means no clothoid, since the build asks
    // for more than 1, and the form exponent falls back to 1.
    auto clearExit = [](TVertexRecord &r) {
        r.clotoideDx = 0.0;
        r.scostamentoDx = 0.0;
        r.fattFormaDx = 1.0;
    };
    auto clearEntry = [](TVertexRecord &r) {
        r.clotoideSx = 0.0;
        r.scostamentoSx = 0.0;
        r.fattFormaSx = 1.0;
    };
    auto pairText = [](int k) {
        return tr("Vertici") + QStringLiteral(" : ") + QString::number(k) + QStringLiteral("-") + QString::number(k + 1);
    };
    // A flex joins the arcs at k and k+1, and both must be interior vertices, hence k from 2 to
    // V-2. With four vertices the only candidate is the pair 2-3.
    if (V >= 4) {
        for (int k = 2; k <= V - 2; ++k) {
            TVertexRecord rk = m_table.GetVertexRow(k);
            if (rk.tipoClotoideDx == 1) {
                secondPass = true;
                clearExit(rk);
                m_table.SetVertexRow(k, rk);
                // A flex links opposite bends, so the same turning sense at both vertices refuses
                // the whole computation before the path is touched.
                if (TurnsLeft(P(k - 1), P(k), P(k + 1)) == TurnsLeft(P(k), P(k + 1), P(k + 2))) {
                    say(tr("Clotoide di flesso definito su due curve equiverse.") + QStringLiteral("\r\n") + pairText(k), true);
                    return false;
                }
                TVertexRecord r1 = m_table.GetVertexRow(k + 1);
                clearEntry(r1);
                m_table.SetVertexRow(k + 1, r1);
            } else if (rk.tipoClotoideDx == 2) {
                secondPass = true;
                clearExit(rk);
                m_table.SetVertexRow(k, rk);
                // The second arc is at vertex k+2: it must be an interior vertex.
                if (k + 3 > V || TurnsLeft(P(k - 1), P(k), P(k + 1)) != TurnsLeft(P(k + 1), P(k + 2), P(k + 3))) {
                    say(tr("Clotoide di continuità definita su due curve non equiverse") + QStringLiteral("\r\n") + pairText(k),
                        true);
                    return false;
                }
                TVertexRecord r1 = m_table.GetVertexRow(k + 1);
                // Flag 1 marks the vertex between the two arcs. BuildElements then lays no
                // straight on either side of it, leaving that stretch to the continuity clothoid.
                r1.flagTipoVertice = 1;
                m_table.SetVertexRow(k + 1, r1);
                TVertexRecord r2 = m_table.GetVertexRow(k + 2);
                clearEntry(r2);
                m_table.SetVertexRow(k + 2, r2);
            }
        }
    }
    // 4. first build
    BuildElements(attributes);
    // 5. flex and continuity solutions from the arcs of the first build
    if (secondPass && V >= 4) {
        // The arcs read here belong to the first build and stay alive until the second one clears
        // the path. Going upwards, a pass at k+1 sees the point already moved by a flex at k, but
        // still the arcs of the first build.
        for (int k = 2; k <= V - 2; ++k) {
            const int kind = m_table.GetVertexRow(k).tipoClotoideDx;
            if (kind == 1)
                flexPass(k);
            else if (kind == 2)
                continuityPass(k);
        }
        // 6. second build
        BuildElements(attributes);
    }
    // 7.
    m_path.Configure(axisKind, attributes.values.asino, attributes.LeftHalfWidth(), attributes.RightHalfWidth());
    return true;
}

// Solves the clothoid pair between the opposite arcs at k and k+1, stores it as the exit of k and
// the entry of k+1, and moves both vertices onto the common tangent. The second build then treats
// the two sides as ordinary clothoids.
void TAxisBuilder::flexPass(int k)
{
    const QString error = tr("Errore nella generazione dei flessi clotoidici");
    TArco *a1 = ArcOfRow(k);
    TArco *a2 = ArcOfRow(k + 1);
    // An arc is missing when the first build found no room for the fillet or the radius was not
    // above 1; without both circles there is nothing to solve.
    if (!a1 || !a2)
        throw foundation::ETerravox(error);
    double A = 0.0, dR1 = 0.0, dR2 = 0.0;
    TRpoint t1, t2;
    if (!FlexClothoid(a1->Centre(), a1->Radius(), a2->Centre(), a2->Radius(), a1->IsLeftTurn(), A, dR1, dR2, t1, t2))
        throw foundation::ETerravox(error);
    TVertexRecord rk = m_table.GetVertexRow(k);
    TVertexRecord r1 = m_table.GetVertexRow(k + 1);
    rk.clotoideDx = A;
    rk.scostamentoDx = dR1;
    r1.scostamentoSx = dR2;
    // Both branches of the flex share one parameter and one exponent, while each arc keeps its own
    // shift.
    r1.clotoideSx = rk.clotoideDx;
    r1.fattFormaSx = rk.fattFormaDx;
    // The common tangent replaces the straight between the two vertices.
    TRpoint newK = P(k), tangentEnd = t2;
    // The new vertex k is where its incoming side meets the line t1-t2; it is read back from newK,
    // which goes in as the old vertex.
    if (!LineIntersection(P(k - 1), newK, t1, tangentEnd))
        throw foundation::ETerravox(error);
    TRpoint newK1 = P(k + 1);
    // Set again so that the second intersection starts from the same tangent whatever the first
    // call left in the variable.
    tangentEnd = t2;
    if (!LineIntersection(P(k + 2), newK1, t1, tangentEnd))
        throw foundation::ETerravox(error);
    // Only the plan position moves; the height of each vertex is kept.
    m_points[static_cast<std::size_t>(k)] = {newK.x, newK.y, P(k).z};
    m_points[static_cast<std::size_t>(k + 1)] = {newK1.x, newK1.y, P(k + 1).z};
    m_table.SetVertexRow(k, rk);
    m_table.SetVertexRow(k + 1, r1);
}

// Solves the clothoid between the arcs at k and k+2, which turn the same way, and records it in
// the transition of row k for the second build. Unlike flexPass it moves no vertex, and a failed
// solution gives a message instead of an exception.
void TAxisBuilder::continuityPass(int k)
{
    const QString error = tr("Errore nella generazione della clotoide di continuita");
    TArco *a1 = ArcOfRow(k);
    TArco *a2 = ArcOfRow(k + 2);
    if (!a1 || !a2)
        throw foundation::ETerravox(error);
    TRpoint c1 = a1->Centre(), c2 = a2->Centre();
    double R1 = a1->Radius(), R2 = a2->Radius();
    // One circle lies inside the other only if the centres are no further apart than the
    // difference of the radii. With radii 300 and 200 and centres 120 apart, 100 < 120 brings the
    // message; the computation still goes on.
    if (std::fabs(R1 - R2) < dist(c1, c2))
        say(tr("Clotoide di continuità definita su due cerchi intersecantesi") + QStringLiteral("\r\n") + tr("Vertici") +
            QStringLiteral(" : ") + QString::number(k) + QStringLiteral("-") + QString::number(k + 1));
    bool order = true;
    // The solver is given the larger circle first. With 200 at k and 500 at k+2 the pair is
    // swapped, R1 becomes 500 and order turns false.
    if (R1 < R2) {
        std::swap(c1, c2);
        std::swap(R1, R2);
        order = false;
    }
    const bool left = a1->IsLeftTurn();
    // Travelled from the smaller circle to the larger one the clothoid runs against its frame,
    // so it bends the other way from the frame's straight.
    const bool bendsLeft = order ? left : !left;
    double A = 0.0;
    TRpoint origin, direction, b1, b2;
    if (!ContinuityClothoid(c1, R1, c2, R2, bendsLeft, A, origin, direction, b1, b2)) {
        say(error);
        return;
    }
    // Written as a negation so that a NaN parameter leaves here too. The transition then keeps
    // kind 0.
    if (!(A > 1.0))
        return;
    TTransition &t = m_transitions[static_cast<std::size_t>(k)];
    t.kind = 2;
    t.parameter = A;
    t.firstRadius = R1;
    t.secondRadius = R2;
    t.origin = origin;
    t.directionPoint = direction;
    // Undoes the swap: arcSide1 always lies on the arc of k and arcSide2 on that of k+2, whichever
    // is larger. The radii stay in solver order, with firstRadius the larger.
    t.arcSide1 = order ? b1 : b2;
    t.arcSide2 = order ? b2 : b1;
    t.order = order;
    // The build makes the continuity clothoid only where vertex k's exit parameter is set: it
    // holds the solved parameter (vertex k+2's entry stays cleared, its arc starts on the
    // clothoid).
    TVertexRecord rk = m_table.GetVertexRow(k);
    rk.clotoideDx = A;
    m_table.SetVertexRow(k, rk);
    m_table.SetVertexRow(k + 2, m_table.GetVertexRow(k + 2));
    if (m_services.constructionLine) {
        m_services.constructionLine(origin, direction);
        m_services.constructionLine(t.arcSide1, t.arcSide2);
    }
}

// Step k lays the side from vertex k to k+1 and the curve at k+1, so the last step has only a
// straight. cur is the end of the axis so far and progressive its length so far, handed to each
// new element as its start.
void TAxisBuilder::BuildElements(const TVertexAxisAttributes &attributes)
{
    m_path.Clear();
    // The arcs belong to the path just cleared, so the old pointers must not outlive it.
    std::fill(m_arcs.begin(), m_arcs.end(), nullptr);
    const int V = m_table.VertexCount();
    double progressive = 0.0;
    bool noElement = true;
    TRpoint cur;
    const double vmax = attributes.values.vMax;

    for (int k = 1; k <= V - 1; ++k) {
        const TRpoint Pa = flat(P(k)), Pb = flat(P(k + 1));
        const bool hasDirection = dist(Pa, Pb) > 0.001;
        // Coincident vertices give no direction: they are reported, and no curve is tried at the
        // far one.
        if (!hasDirection)
            say(tr("Rettifilo") + QStringLiteral(" ") + QString::number(k) + QStringLiteral("-") + QString::number(k + 1) +
                QStringLiteral(" ") + tr("Lunghezza nulla"));
        TRpoint Pc;
        bool curvePossible = false;
        if (k + 1 < V) {
            Pc = flat(P(k + 2));
            curvePossible = hasDirection;
        }
        // Until a first element exists the axis has no end to continue from, so it starts at the
        // vertex of the current side.
        if (noElement)
            cur = Pa;
        const TVertexRecord rec = m_table.GetVertexRow(k + 1);
        const TVertexRecord recK = m_table.GetVertexRow(k);
        const double R = rec.raggio;
        // The shifts are those of the parameters at this radius: a shift stored with another
        // radius (or rounded in the table) would move the arc off the clothoids' ends.
        const double Asx = rec.clotoideSx, nsx = rec.fattFormaSx;
        const double ssx = Asx > 1.0 ? ClothoidShift(nsx, Asx, R) : rec.scostamentoSx;
        double Adx = rec.clotoideDx;
        const double ndx = rec.fattFormaDx;
        double sdx = Adx > 1.0 ? ClothoidShift(ndx, Adx, R) : rec.scostamentoDx;
        // The exit of a continuity vertex is laid in step 17 from its transition. Zeroing the
        // local copies keeps an ordinary exit clothoid from being built as well, while
        // rec.clotoideDx still enables step 17.
        if (rec.tipoClotoideDx == 2)
            Adx = sdx = 0.0;
        const QString curveText = tr("Curva") + QStringLiteral(" ") + QString::number(k + 1) + QStringLiteral(" ");
        const bool left = TurnsLeft(Pa, Pb, Pc);

        // V_ is where the straight must stop and W where the exit clothoid ends. Without a curve
        // both stay on the vertex, so the straight runs right up to it.
        TRpoint V_ = Pb, W = Pb;
        TRpoint T1, M, T2, C;
        double startAngle = 0.0, sweep = 0.0;
        bool curve = false, entry = false, exit = false;

        if (curvePossible && R > 1.0) {
            TFillet first;
            if (!m_services.fillet(Pa, Pb, Pc, R, first) || !first.exists) {
                say(curveText + tr("Raggio eccessivo"));
            } else {
                curve = true;
                bool wantEntry = Asx > 1.0, wantExit = Adx > 1.0;
                // A clothoid dropped below is planned again as if it had never been wanted, so
                // the straights still reach the arc.
                for (;;) {
                    // Each try starts again from the plain fillet, because the steps below
                    // overwrite the tangent points, centre and angles. Every retry drops at least
                    // one clothoid, so there are at most three passes.
                    T1 = flat(first.t1);
                    T2 = flat(first.t2);
                    C = flat(first.centre);
                    arcAngles(C, T1, T2, left, startAngle, sweep);
                    M = onCircle(C, R, startAngle + sweep / 2.0);
                    V_ = T1;
                    W = Pb;
                    entry = wantEntry;
                    exit = wantExit;
                    if (!entry && !exit)
                        break;
                    const double f0 = sweep;
                    // f is the turning left for the circular arc: the full deflection less the
                    // angle each clothoid uses. With 0.30 rad available and clothoids taking 0.18
                    // and 0.15, f is -0.03 and both are dropped.
                    double f = f0;
                    TRpoint p1 = Pa, v = Pb, p2 = Pc;
                    // The arc has to move inwards to make room for the clothoids, so the fillet is
                    // asked for again between the shifted sides. A side without a clothoid has
                    // shift 0.
                    ShiftStraightsInward(p1, v, p2, entry ? std::fabs(ssx) : 0.0, exit ? std::fabs(sdx) : 0.0);
                    TFillet shifted;
                    if (!m_services.fillet(p1, v, p2, R, shifted) || !shifted.exists) {
                        wantEntry = wantExit = false;
                        continue;
                    }
                    T1 = flat(shifted.t1);
                    T2 = flat(shifted.t2);
                    C = flat(shifted.centre);
                    arcAngles(C, T1, T2, left, startAngle, sweep);
                    M = onCircle(C, R, startAngle + sweep / 2.0);
                    // entry placement: runs with the entry side's values also for an exit alone
                    if (!PlaceClothoidStart(entry ? nsx : 1.0, entry ? Asx : 0.0, R, T1, cur, V_)) {
                        if (entry) {
                            say(curveText + tr("Parametro Clotoide di ingresso errato"));
                            wantEntry = false;
                            continue;
                        }
                    } else if (entry) {
                        f -= ClothoidAngleAtRadius(nsx, Asx, R);
                    }
                    // Takes the clothoid's share off the start of the arc. For the exit, further
                    // down, T2 and T1 change places so that the cut is made at the other end.
                    if (entry && !ShortenArcByClothoid(nsx, Asx, R, C, startAngle, sweep, T1, M, T2)) {
                        wantEntry = false;
                        continue;
                    }
                    if (exit) {
                        if (!PlaceClothoidStart(ndx, Adx, R, T2, Pc, W)) {
                            say(curveText + tr("Parametro Clotoide di Uscita errato"));
                            wantExit = false;
                            continue;
                        }
                        f -= ClothoidAngleAtRadius(ndx, Adx, R);
                    }
                    if (f < 0.0) {
                        say(curveText + tr("Sviluppo delle Clotoidi eccessivo"));
                        wantEntry = wantExit = false;
                        continue;
                    }
                    if (exit && !ShortenArcByClothoid(ndx, Adx, R, C, startAngle, sweep, T2, M, T1)) {
                        wantExit = false;
                        continue;
                    }
                    break;
                }
            }
        }

        // The curve starts ahead of where the axis already is and ends before the next vertex:
        // one that would start behind the end of the element before, or run past the next
        // vertex, does not fit its sides and is not drawn.
        const TRpoint curveEnd = exit ? W : T2;
        // The dot product measures how far V_ lies ahead of cur along the side, scaled by its
        // length. On a side of 100 with cur at 60 and V_ at 55 it is -500, below the limit of
        // -0.05, so the curve starts behind. The limit allows 0.0005 of overlap.
        const bool startsBehind =
            !noElement && ((V_.x - cur.x) * (Pb.x - Pa.x) + (V_.y - cur.y) * (Pb.y - Pa.y)) < -0.0005 * dist(Pa, Pb);
        const bool endsBeyond = ((Pc.x - curveEnd.x) * (Pc.x - Pb.x) + (Pc.y - curveEnd.y) * (Pc.y - Pb.y)) < -0.0005 * dist(Pb, Pc);
        // Flex and continuity transitions place their arcs themselves.
        const bool plain = rec.tipoClotoideDx == 0 && recK.tipoClotoideDx == 0 && rec.flagTipoVertice == 0
                           && recK.flagTipoVertice == 0 && m_transitions[static_cast<std::size_t>(k + 1)].kind == 0
                           && m_transitions[static_cast<std::size_t>(k)].kind == 0
                           && (k + 2 > V || m_table.GetVertexRow(k + 2).flagTipoVertice == 0);
        // A curve that does not fit is dropped with its clothoids and V_ returns to the vertex, so
        // the straight below still joins the sides at a corner.
        if (curve && plain && (startsBehind || endsBeyond)) {
            say(curveText + tr("Raggio eccessivo"));
            curve = entry = exit = false;
            V_ = W = Pb;
        }
        // 13. straight
        if (recK.flagTipoVertice != 1 && rec.flagTipoVertice != 1 && dist(cur, V_) > 0.0005) {
            auto *s = new Trettifilo(cur.x, cur.y, V_.x, V_.y, progressive, vmax, rec.pendenza, rec.pendenza, rec.allargamento);
            m_path.Add(s);
            progressive += s->Length();
            cur = V_;
            noElement = false;
        }
        // 14. entry clothoid
        if (entry) {
            auto *c = new Tclotoide(left, true, cur.x, cur.y, Pb.x, Pb.y, R, -1.0, Asx, progressive, ssx, rec.velocita,
                                    rec.pendenza, rec.pendCurva, rec.allargamento, nsx);
            m_path.Add(c);
            progressive += c->Length();
            cur = T1;
            noElement = false;
        }
        // 15. arc
        if (curve) {
            // An arc joined to a continuity clothoid must end exactly at the contact point, so its
            // end is replaced and its middle and angles recomputed. The transition at k+1 sets the
            // end and the one at k-1 the start; an arc between two of them gets both. In the first
            // build no transition is set yet.
            const TTransition &ahead = m_transitions[static_cast<std::size_t>(k + 1)];
            if (ahead.kind == 2) {
                T2 = ahead.arcSide1;
                ArcThroughEnds(C, T1, T2, left, M, startAngle, sweep);
            }
            if (k > 2 && m_transitions[static_cast<std::size_t>(k - 1)].kind == 2) {
                T1 = m_transitions[static_cast<std::size_t>(k - 1)].arcSide2;
                ArcThroughEnds(C, T1, T2, left, M, startAngle, sweep);
            }
            auto *a = new TArco(k + 1, T1.x, T1.y, M.x, M.y, T2.x, T2.y, C.x, C.y, R, startAngle, sweep, progressive,
                                rec.velocita, rec.allargamento, rec.pendCurva, rec.pendCurva);
            m_path.Add(a);
            progressive += a->Length();
            cur = T2;
            noElement = false;
            m_arcs[static_cast<std::size_t>(k + 1)] = a;
        }
        // 16. exit clothoid
        if (exit) {
            // The exit clothoid is described backwards, from its far end W towards the vertex,
            // hence the turn taken over Pc, Pb, Pa. The axis itself continues from W.
            auto *c = new Tclotoide(TurnsLeft(Pc, Pb, Pa), false, W.x, W.y, Pb.x, Pb.y, R, -1.0, Adx, progressive, sdx,
                                    rec.velocita, rec.pendenza, rec.pendCurva, rec.allargamento, ndx);
            m_path.Add(c);
            progressive += c->Length();
            cur = W;
            noElement = false;
        }
        // 17. continuity clothoid to the arc of the vertex after next
        const TTransition &t = m_transitions[static_cast<std::size_t>(k + 1)];
        if (curve && rec.clotoideDx > 1.0 && rec.tipoClotoideDx == 2 && t.kind == 2) {
            // Here both ends have a finite radius, the smaller passed first, where the ordinary
            // clothoids pass R and -1.0.
            auto *c = new Tclotoide(left, t.order, t.origin.x, t.origin.y, t.directionPoint.x, t.directionPoint.y,
                                    t.secondRadius, t.firstRadius, t.parameter, progressive, rec.scostamentoDx,
                                    rec.velocita, rec.pendenza, rec.pendCurva, rec.allargamento, rec.fattFormaDx);
            m_path.Add(c);
            progressive += c->Length();
            // The end is taken from the clothoid itself, so the chain continues from the element
            // as built.
            const TRpoint end = c->WorldPoint(c->StartAngle() + c->AngleSpan());
            cur = flat(end);
            noElement = false;
        }
    }
}

} // namespace alignment
