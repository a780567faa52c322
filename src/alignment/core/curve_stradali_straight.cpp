// Straights: turns between them, their crossings and offsets, and the straight element.
#include "alignment/core/curve_stradali_p.h"

#include "drawing/core/NRPTraduci.h"

namespace alignment {

// ============================================================================================
// Turn, deflection and lines
// ============================================================================================

double DeflectionAngle(TRpoint a, TRpoint b, TRpoint c)
{
    // Two atan2 results differ by less than a full turn either way or by exactly one, so a single
    // correction brings the angle back within half a turn. From heading 170 to -170 degrees the
    // raw -340 becomes +20, a left turn.
    double d = std::atan2(c.y - b.y, c.x - b.x) - std::atan2(b.y - a.y, b.x - a.x);
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    return d;
}

// Three points in line count as a left turn.
bool TurnsLeft(TRpoint a, TRpoint b, TRpoint c)
{
    return DeflectionAngle(a, b, c) >= 0.0;
}

// The sign is reversed against DeflectionAngle: a right turn is positive, and a quarter turn left
// gives -100.
double DeflectionGon(TRpoint a, TRpoint b, TRpoint c)
{
    return -DeflectionAngle(a, b, c) / kPi * 200.0;
}

// Treats both pairs as endless lines. On success p2 and p4 are both overwritten with the crossing,
// so callers pass copies of points they still need; on failure they stay as they were. The height
// comes from the first line alone.
bool LineIntersection(TRpoint p1, TRpoint &p2, TRpoint p3, TRpoint &p4)
{
    const double d1x = p2.x - p1.x, d1y = p2.y - p1.y, d1z = p2.z - p1.z;
    const double d2x = p4.x - p3.x, d2y = p4.y - p3.y;
    const double m = d1x * d2y - d2x * d1y;
    // The negated test also turns away NaN coordinates, along with parallel lines.
    if (!(std::fabs(m) >= 1e-20))
        return false;
    // For (0,0)-(1,0) and (5,-1)-(5,1), m = 2 and t = 10 / 2 = 5, so the lines meet at (5,0), well
    // past p2.
    const double t = ((p4.x - p1.x) * d2y - d2x * (p4.y - p1.y)) / m;
    const TRpoint i{p1.x + t * d1x, p1.y + t * d1y, p1.z + t * d1z};
    if (!std::isfinite(i.x) || !std::isfinite(i.y))
        return false;
    p2 = i;
    p4 = i;
    return true;
}

// Draws a line through p along the normal of ab and crosses it with ab. The foot may fall beyond a
// or b, and p keeps its height because both ends of the drawn line share it.
bool PerpendicularFoot(TRpoint a, TRpoint b, TRpoint &p)
{
    const double len = planLength(b.x - a.x, b.y - a.y);
    if (!(len >= 1e-6))
        return false;
    const double nx = -(b.y - a.y) / len;
    const double ny = (b.x - a.x) / len;
    TRpoint q{p.x + 10.0 * nx, p.y + 10.0 * ny, p.z};
    // A copy, since LineIntersection overwrites its fourth argument.
    TRpoint bb = b;
    if (!LineIntersection(p, q, a, bb))
        return false;
    p = q;
    return true;
}

// Positive o moves the segment to the left of the direction p to q. A segment shorter than 1 has
// no reliable direction and is left where it is.
void OffsetSegment(TRpoint &p, TRpoint &q, double o)
{
    const double len = planLength(q.x - p.x, q.y - p.y);
    if (!(len >= 1.0))
        return;
    const double nx = -(q.y - p.y) / len;
    const double ny = (q.x - p.x) / len;
    p.x += o * nx;
    p.y += o * ny;
    q.x += o * nx;
    q.y += o * ny;
}

// Moves each straight sideways by its own offset and puts v where they meet. With p1 (0,0), v
// (100,0), p2 (100,100) and both offsets 10, the lines become y = 10 and x = 90, so v goes to
// (90,10).
bool ShiftLinesAndIntersect(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2)
{
    // Each straight needs its own copy of the vertex, because the two offsets move it in different
    // directions.
    TRpoint v1 = v;
    TRpoint v2 = v;
    OffsetSegment(p1, v1, o1);
    OffsetSegment(v2, p2, o2);
    if (!LineIntersection(p1, v1, p2, v2))
        return false;
    v = v1;
    // The straights become long enough to hold whatever is fitted at the moved vertex.
    const auto pushAway = [&v](TRpoint &p) {
        const double d = planLength(p.x - v.x, p.y - v.y);
        // Below 3 mm the direction away from the vertex is lost in the division, so the point
        // stays put.
        if (d > 0.003) {
            p.x += 10000.0 * (p.x - v.x) / d;
            p.y += 10000.0 * (p.y - v.y) / d;
        }
    };
    pushAway(p1);
    pushAway(p2);
    return true;
}

// The inside of a left turn lies to the left, where offsets are positive. The signs given by the
// caller are dropped; only the turn decides the side.
bool ShiftStraightsInward(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2)
{
    if (DeflectionAngle(p1, v, p2) >= 0.0)
        return ShiftLinesAndIntersect(p1, v, p2, std::fabs(o1), std::fabs(o2));
    return ShiftLinesAndIntersect(p1, v, p2, -std::fabs(o1), -std::fabs(o2));
}

bool ShiftStraightsOutward(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2)
{
    if (DeflectionAngle(p1, v, p2) > 0.0)
        return ShiftLinesAndIntersect(p1, v, p2, -std::fabs(o1), -std::fabs(o2));
    return ShiftLinesAndIntersect(p1, v, p2, std::fabs(o1), std::fabs(o2));
}

// ============================================================================================
// The straight element
// ============================================================================================

Trettifilo::Trettifilo(double x1, double y1, double x2, double y2, double startProgressive,
                       double speed, double startCrossfallPercent, double endCrossfallPercent,
                       double wideningCoefficient)
    : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2), m_startProgressive(startProgressive), m_speed(speed),
      m_startCrossfall(startCrossfallPercent), m_endCrossfall(endCrossfallPercent),
      m_widening(wideningCoefficient)
{
}

double Trettifilo::Length() const
{
    return planLength(m_x2 - m_x1, m_y2 - m_y1);
}

// A straight of 1 mm or less has no direction and yields the zero vector, which LeftNormal passes
// on.
TRpoint Trettifilo::Direction() const
{
    const double L = Length();
    if (!(L > 0.001))
        return {};
    return plan((m_x2 - m_x1) / L, (m_y2 - m_y1) / L);
}

TRpoint Trettifilo::LeftNormal() const
{
    const TRpoint u = Direction();
    return plan(-u.y, u.x);
}

// The answer -1 means outside the element. Past the end the 5 mm margin applies, so the abscissa
// can slightly exceed Length().
double Trettifilo::LocalAbscissa(double s) const
{
    if (!withinElement(s, m_startProgressive, Length()))
        return -1.0;
    return s - m_startProgressive;
}

// Accepts 1 mm beyond either end, extrapolating along the line. That is tighter than
// LocalAbscissa: a progressive 3 mm past the end has an abscissa but no point here.
bool Trettifilo::PointAt(double s, TRpoint &normal, TRpoint &point) const
{
    normal = {};
    point = {};
    const double L = Length();
    if (!(L > 0.001))
        return false;
    if (!(s >= m_startProgressive - 0.001 && s <= m_startProgressive + L + 0.001))
        return false;
    const TRpoint u = Direction();
    const double d = s - m_startProgressive;
    point = plan(m_x1 + d * u.x, m_y1 + d * u.y);
    normal = plan(-u.y, u.x);
    return true;
}

// Returns the plan distance to the foot, or -1 when there is none on the straight; the outputs are
// then untouched. TPercors relies on the negative value to pass over the element.
double Trettifilo::Project(double x, double y, double &footX, double &footY,
                           double &progressive) const
{
    double t = 0.0;
    TRpoint foot;
    const TRpoint a = plan(m_x1, m_y1), b = plan(m_x2, m_y2), p = plan(x, y);
    if (!foundation::PerpendicularFootPlan(a, b, p, t, foot))
        return -1.0;
    if (!(t > -0.0001 && t < 1.0001))
        return -1.0;
    footX = foot.x;
    footY = foot.y;
    progressive = m_startProgressive + Distance2D(a, foot);
    return Distance2D(p, foot);
}

double Trettifilo::CurvatureAt(double) const
{
    return 0.0;
}

// Crossfalls are held in percent and handed out as fractions, the form CrossfallRotationOk
// expects.
double Trettifilo::StartCrossfall() const
{
    return m_startCrossfall / 100.0;
}

double Trettifilo::EndCrossfall() const
{
    return m_startCrossfall / 100.0;
}

double Trettifilo::WideningAt(double) const
{
    return 0.0;
}

double Trettifilo::SpeedAt(double) const
{
    return m_speed;
}

// The step is ignored, since two ends describe a straight fully. A straight too short for PointAt
// leaves the list empty and returns 0.
int Trettifilo::Sample(TarraYpuntoPercorso3D &samples, double) const
{
    samples.clear();
    TRpoint normal, point;
    if (PointAt(StartProgressive(), normal, point))
        samples.push_back({StartProgressive(), point.x, point.y, point.z});
    if (PointAt(EndProgressive(), normal, point))
        samples.push_back({EndProgressive(), point.x, point.y, point.z});
    return static_cast<int>(samples.size());
}

QString Trettifilo::ShortLabel() const
{
    return QStringLiteral("L=") + FloatToText3(Length());
}

QString Trettifilo::Report() const
{
    return drawing::TranslateText(QStringLiteral("RETTIFILO")) + kCrLf +
           pointText(QStringLiteral("Pi"), m_x1, m_y1) + kCrLf +
           pointText(QStringLiteral("Pf"), m_x2, m_y2) + kCrLf +
           progressivesLine(StartProgressive(), EndProgressive()) + kCrLf +
           drawing::TranslateText(QStringLiteral("Lunghezza")) + QStringLiteral("=") +
           FloatToText3(Length());
}

} // namespace alignment
