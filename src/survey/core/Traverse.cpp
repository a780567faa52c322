// Survey traverse: vertex rows, computation and compensation, stations update, listing, file.
#include "survey/core/Traverse.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/automation.h"
#include "platform/core/folders.h"
#include "survey/core/StationList.h"

#include <QScopeGuard>

#include <cmath>
#include <numbers>

namespace survey {

using namespace foundation;

namespace {

QString trTraverse(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

double traverseRadOfGon(double gon)
{
    return gon * std::numbers::pi / 200.0;
}

// The value a 5-decimal cell gives back once written.
double traverseCell5(double value)
{
    return TextToFloat(FloatToText5(value));
}

const QString kTraverseTab = QStringLiteral("\t");

} // namespace

// The texts are both the column headings and the key names of the file: Save and Load build keys
// such as Vertice@3 from them. Changing or translating one leaves the cells of saved traverses
// unread, and the order has to follow the tvc column numbers used as index.
const std::array<QString, kTraverseColumns> &TraverseColumnHeaders()
{
    static const std::array<QString, kTraverseColumns> headers = {
        QStringLiteral("No"), QStringLiteral("Vertice"), QStringLiteral("Distanza Ind"),
        QStringLiteral("Lettura In"), QStringLiteral("Distanza Av"), QStringLiteral("Lettura Av"),
        QStringLiteral("Angolo Vertice"), QStringLiteral("Azimut"), QStringLiteral("Dislivello In"),
        QStringLiteral("Dislivello Av")};
    return headers;
}

TTraverse::TTraverse()
{
    start.pointName = QStringLiteral("OrigA");
    end.pointName = QStringLiteral("OrigB");
}

// --- rows --------------------------------------------------------------------------------

const QString &TTraverse::Cell(int row, int column) const
{
    static const QString none;
    if (row < 1 || row > VertexCount() || column < 0 || column >= kTraverseColumns)
        return none;
    return m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
}

void TTraverse::SetCell(int row, int column, const QString &text)
{
    if (row < 1 || row > VertexCount() || column < 0 || column >= kTraverseColumns)
        return;
    m_rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = text;
}

TVERTPOLIGGrid TTraverse::GetRow(int row) const
{
    TVERTPOLIGGrid r;
    if (row < 1 || row > VertexCount())
        return r;
    const TTraverseCells &c = m_rows[static_cast<std::size_t>(row - 1)];
    r.number = static_cast<std::int32_t>(TextToFloat(c[tvcNumber]));
    r.vertex = c[tvcVertex];
    r.backDistance = TextToFloat(c[tvcBackDistance]);
    r.backReading = TextToFloat(c[tvcBackReading]);
    r.forwardDistance = TextToFloat(c[tvcForwardDistance]);
    r.forwardReading = TextToFloat(c[tvcForwardReading]);
    r.vertexAngle = TextToFloat(c[tvcVertexAngle]);
    r.azimuth = TextToFloat(c[tvcAzimuth]);
    r.backDZ = TextToFloat(c[tvcBackDZ]);
    r.forwardDZ = TextToFloat(c[tvcForwardDZ]);
    return r;
}

void TTraverse::SetRow(int row, const TVERTPOLIGGrid &r)
{
    if (row < 1 || row > VertexCount())
        return;
    TTraverseCells &c = m_rows[static_cast<std::size_t>(row - 1)];
    c[tvcNumber] = QString::number(r.number);
    c[tvcVertex] = r.vertex;
    c[tvcBackDistance] = FloatToText3(r.backDistance);
    c[tvcBackReading] = FloatToText5(r.backReading);
    c[tvcForwardDistance] = FloatToText3(r.forwardDistance);
    c[tvcForwardReading] = FloatToText5(r.forwardReading);
    c[tvcVertexAngle] = FloatToText5(r.vertexAngle);
    c[tvcAzimuth] = FloatToText5(r.azimuth);
    c[tvcBackDZ] = FloatToText3(r.backDZ);
    c[tvcForwardDZ] = FloatToText3(r.forwardDZ);
}

// `after` 0 puts the row in front, and a value past the end appends: with 3 rows, 9 becomes 3 and
// the new row is number 4. The rows behind move down, so their numbers are rewritten; the computed
// results are not brought up to date here.
int TTraverse::InsertRowAfter(int after)
{
    after = std::clamp(after, 0, VertexCount());
    m_rows.insert(m_rows.begin() + after, TTraverseCells{});
    for (int r = after + 1; r <= VertexCount(); ++r)
        SetCell(r, tvcNumber, QString::number(r));
    return after + 1;
}

// Both ends are included: deleting 2 to 3 of 5 rows turns old row 4 into row 2. Computed points
// and legs keep their old size until the next computation, so ComputeVertexCoordinates and
// NearestVertex compare sizes with VertexCount first.
void TTraverse::DeleteRows(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, VertexCount());
    if (first > last)
        return;
    m_rows.erase(m_rows.begin() + (first - 1), m_rows.begin() + last);
    for (int r = first; r <= VertexCount(); ++r)
        SetCell(r, tvcNumber, QString::number(r));
}

void TTraverse::Clear()
{
    m_rows.clear();
    ClearComputed();
}

void TTraverse::ClearComputed()
{
    m_points.clear();
    m_legs.clear();
    m_azimuths.clear();
    m_vertexAngles.clear();
    m_heights.clear();
    m_state.clear();
    m_errorAng = m_errorLinear = m_errorQuota = 0.0;
    m_dE = m_dN = 0.0;
}

TTraversePoint TTraverse::Point(int i) const
{
    if (i < 1 || i > static_cast<int>(m_points.size()))
        return {};
    return m_points[static_cast<std::size_t>(i - 1)];
}

// --- computation ---------------------------------------------------------------------------

bool TTraverse::IsClosedTraverse() const
{
    const int n = VertexCount();
    if (n < 1)
        return false;
    // A traverse is closed when its last row repeats the name of the first, blanks at the ends
    // aside. A single row matches itself and counts as closed with no distinct vertex; the minimum
    // of three rows in PrepareTraverse keeps that case out of the computation.
    return Cell(1, tvcVertex).trimmed() == Cell(n, tvcVertex).trimmed();
}

int TTraverse::DistinctVertices() const
{
    return IsClosedTraverse() ? VertexCount() - 1 : VertexCount();
}

double TTraverse::CumulativeLength(int i) const
{
    double sum = 0.0;
    const int legs = static_cast<int>(m_legs.size());
    for (int j = 1; j <= i - 1 && j <= legs; ++j)
        sum += m_legs[static_cast<std::size_t>(j - 1)];
    return sum;
}

void TTraverse::computeOrientation(TTraverseEnd &e) const
{
    // The orientation is the azimuth of the zero of the circle: true azimuth to the orientation
    // point less the reading on it. Azimuth 30 with reading 350 gives -320, wrapped to 80.
    double o = AzimuthGon(e.E, e.N, e.orE, e.orN) - e.reading;
    // Noise around 0 becomes a plain 0 before the wrap, or -0.00001 would turn into 399.99999.
    if (std::fabs(o) <= 0.00001)
        o = 0.0;
    if (o <= -0.00001)
        o += 400.0;
    for (int k = 0; k < 2 && o > 400.0; ++k)
        o -= 400.0;
    e.azimuth = traverseCell5(o); // the orientation edit holds five decimals
}

bool TTraverse::PrepareTraverse()
{
    m_state = trTraverse("Numero Vertici inferiori a tre");
    const int n = VertexCount();
    if (n < 3)
        return false;
    const bool closed = IsClosedTraverse();

    // A. orientations from orientation points
    if (start.fromPoint)
        computeOrientation(start);
    if (!closed && end.fromPoint)
        computeOrientation(end);

    std::vector<TVERTPOLIGGrid> rows(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
        rows[static_cast<std::size_t>(i)] = GetRow(i);
    // A computed value goes into its cell as five-decimal text and is read back from there, as
    // the grid holds it.
    auto store5 = [this](int i, int column, double value) {
        const QString text = FloatToText5(value);
        m_rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(column)] = text;
        return TextToFloat(text);
    };

    // B. vertex angles
    for (int i = 1; i <= n; ++i) {
        TVERTPOLIGGrid &r = rows[static_cast<std::size_t>(i)];
        // An inner vertex turns from the back reading to the forward one: forward 50 and back 350
        // give -300, so 100. The first vertex of an open traverse gets no angle here, and step C
        // does not need one, as its first leg starts from the orientation.
        if (i > 1 && i < n) {
            double v = r.forwardReading - r.backReading;
            if (v < -0.00001)
                v += 400.0;
            r.vertexAngle = store5(i, tvcVertexAngle, v);
        }
        // In a closed traverse the first and last rows are the same station: row 1 holds its
        // forward reading and row n its back reading. The angle joining them goes into both rows,
        // though AngularMisclosure sums it once.
        if (closed && i == n) {
            double v = rows[1].forwardReading - r.backReading;
            if (v < -0.00001)
                v += 400.0;
            rows[1].vertexAngle = store5(1, tvcVertexAngle, v);
            r.vertexAngle = store5(i, tvcVertexAngle, v);
        }
    }

    // C. azimuth transmission
    m_azimuths.assign(static_cast<std::size_t>(n), 0.0);
    // The last vertex has no forward leg, so the loop below stops before it and its azimuth here
    // is what the cell held. For an open traverse AngularMisclosure replaces it with the closing
    // azimuth.
    for (int i = 1; i <= n; ++i)
        m_azimuths[static_cast<std::size_t>(i - 1)] = rows[static_cast<std::size_t>(i)].azimuth;
    double a = start.azimuth;
    for (int i = 1; i <= n - 1; ++i) {
        TVERTPOLIGGrid &r = rows[static_cast<std::size_t>(i)];
        double t = a + r.vertexAngle;
        if (t > 400.0)
            t -= 400.0;
        // The back direction of the previous leg is its azimuth plus 200, and adding the vertex
        // angle gives the next leg. With a = 50 and an angle of 180, t is 230 and becomes 30, the
        // same as 50 + 200 + 180 less 400.
        t = t >= 200.0 ? t - 200.0 : t + 200.0;
        if (i == 1) {
            // The first leg has no leg before it: its azimuth is the start orientation plus the
            // forward reading, replacing the value worked out above.
            t = a + r.forwardReading;
            if (t < 0.0)
                t += 400.0;
            if (t > 400.0)
                t -= 400.0;
        }
        r.azimuth = store5(i, tvcAzimuth, t);
        m_azimuths[static_cast<std::size_t>(i - 1)] = r.azimuth;
        // The next leg continues from the unrounded azimuth, so the five-decimal rounding of the
        // azimuth cells does not pile up along the traverse.
        a = t;
    }
    m_vertexAngles.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i <= n; ++i)
        m_vertexAngles[static_cast<std::size_t>(i - 1)] = rows[static_cast<std::size_t>(i)].vertexAngle;

    // D. leg lengths and height differences
    m_legs.assign(static_cast<std::size_t>(n - 1), 0.0);
    m_heights.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 2; i <= n; ++i) {
        const TVERTPOLIGGrid &p = rows[static_cast<std::size_t>(i - 1)];
        const TVERTPOLIGGrid &c = rows[static_cast<std::size_t>(i)];
        double &d = m_legs[static_cast<std::size_t>(i - 2)];
        double &h = m_heights[static_cast<std::size_t>(i - 1)];
        // A back distance above 0.01 counts as a measurement from the other end, and both are
        // averaged. The two height differences have opposite signs, hence the subtraction: 1.20
        // forward and -1.18 back give 1.19.
        if (c.backDistance > 0.01) {
            d = (c.backDistance + p.forwardDistance) / 2.0;
            h = (p.forwardDZ - c.backDZ) / 2.0;
        } else {
            d = p.forwardDistance;
            h = p.forwardDZ;
        }
    }

    if (!ComputeVertexCoordinates(0.0, 0.0, 0.0, 0.0))
        return false;
    m_state = closed ? trTraverse("Poligonale chiusa") : trTraverse("Poligonale aperta");
    return true;
}

// Walks the legs from the start point, turning them by their share of e, then takes the coordinate
// misclosures off in proportion to the distance covered. It starts afresh from legs and azimuths,
// so calling it again with other corrections does not add to the earlier ones. A false return
// leaves the earlier points as they were.
bool TTraverse::ComputeVertexCoordinates(double e, double dE, double dN, double dz)
{
    const int n = VertexCount();
    if (n < 3 || static_cast<int>(m_legs.size()) != n - 1 || static_cast<int>(m_azimuths.size()) != n)
        return false;
    // The angular share is per vertex after the first: an open traverse of 5 vertices divides e by
    // 4, while a closed one of 5 rows has 4 distinct vertices and divides by 3.
    // StoreStationsFromTraverse uses the same divisor and has to stay in step.
    const int k = DistinctVertices() - 1;
    if (k < 1)
        return false;
    const double eps = e / k;
    const double L = CumulativeLength(n);
    if (L < 0.01)
        return false;
    dE /= L;
    dN /= L;
    dz /= L;

    std::vector<TTraversePoint> P(static_cast<std::size_t>(n));
    P[0] = {start.E, start.N, start.Q};
    for (int i = 2; i <= n; ++i) {
        double t = m_azimuths[static_cast<std::size_t>(i - 2)];
        // The correction grows along the traverse: the first leg gets none, the second one share,
        // the third two. With eps 0.001, the leg into vertex 4 is turned back by 0.002.
        if (i > 2)
            t -= (i - 2) * eps;
        const double d = m_legs[static_cast<std::size_t>(i - 2)];
        const TTraversePoint &q = P[static_cast<std::size_t>(i - 2)];
        const double rad = traverseRadOfGon(t);
        P[static_cast<std::size_t>(i - 1)] = {q.E + d * std::sin(rad), q.N + d * std::cos(rad),
                                              q.Q + m_heights[static_cast<std::size_t>(i - 1)]};
    }
    // Vertex 1 stays fixed and the last one takes the full correction: with 0.04 over 400 of
    // length, a vertex at 100 moves by 0.01.
    double along = 0.0;
    for (int i = 2; i <= n; ++i) {
        along += m_legs[static_cast<std::size_t>(i - 2)];
        TTraversePoint &p = P[static_cast<std::size_t>(i - 1)];
        p.E -= along * dE;
        p.N -= along * dN;
        p.Q -= along * dz;
    }
    m_points = std::move(P);
    return true;
}

bool TTraverse::AngularMisclosure(double &e)
{
    e = 0.0;
    if (!PrepareTraverse())
        return false;
    const int n = VertexCount();
    const bool closed = IsClosedTraverse();
    if (!closed) {
        const TTraversePoint &last = m_points[static_cast<std::size_t>(n - 1)];
        const TTraversePoint &prev = m_points[static_cast<std::size_t>(n - 2)];
        // The azimuth is taken from the last point back to the one before it, so that it can be
        // compared with the back reading turned by the given end orientation.
        const QString text = FloatToText5(AzimuthGon(last.E, last.N, prev.E, prev.N));
        SetCell(n, tvcAzimuth, text);
        m_azimuths[static_cast<std::size_t>(n - 1)] = TextToFloat(text);
    }
    if (compensation.angular) {
        if (closed) {
            double s = 0.0;
            for (int i = 1; i <= n - 1; ++i)
                s += m_vertexAngles[static_cast<std::size_t>(i - 1)];
            // The angles of a closed figure add up to a multiple of 200 gons, measured inside or
            // outside, so the distance to the nearest multiple is the error: a sum of 400.012
            // gives 0.012. The sum stops at n - 1 because row n repeats the angle of row 1.
            e = s - 200.0 * std::nearbyint(s / 200.0);
        } else {
            double c = end.azimuth + TextToFloat(Cell(n, tvcBackReading));
            for (int k = 0; k < 2 && c > 400.0; ++k)
                c -= 400.0;
            // Positive when the computed azimuth is the larger. Computed 399.998 against 0.003 is
            // 399.995 here and -0.005 after the remainder.
            e = m_azimuths[static_cast<std::size_t>(n - 1)] - c;
            // Two azimuths on either side of north differ by about 400: the misclosure is the
            // turn between them, not that difference.
            e = std::remainder(e, 400.0);
            // For a half turn the remainder can be -200 as well as 200; moving -200 keeps the
            // result above -200 and up to 200.
            if (e <= -200.0)
                e += 400.0;
        }
    }
    m_state = closed ? trTraverse("Poligonale chiusa") : trTraverse("Poligonale aperta");
    return true;
}

// Computed last point less the known one: the first point for a closed traverse, the given end for
// an open one. The figures come from m_points as they stand, so ComputeVertexCoordinates must have
// run with the angular correction before. Without linear compensation both stay 0.
void TTraverse::LinearMisclosure(double &dE, double &dN)
{
    dE = dN = 0.0;
    const bool closed = IsClosedTraverse();
    m_state = closed ? trTraverse("Poligonale chiusa") : trTraverse("Poligonale aperta");
    if (!compensation.linear || m_points.empty())
        return;
    const TTraversePoint &last = m_points.back();
    dE = last.E - (closed ? m_points.front().E : end.E);
    dN = last.N - (closed ? m_points.front().N : end.N);
}

double TTraverse::ElevationMisclosure()
{
    const bool closed = IsClosedTraverse();
    m_state = closed ? trTraverse("Poligonale chiusa") : trTraverse("Poligonale aperta");
    if (!compensation.elevation || m_points.empty())
        return 0.0;
    return m_points.back().Q - (closed ? m_points.front().Q : end.Q);
}

// The corrections build on one another. AngularMisclosure prepares the data and finds e, a pass
// with e alone gives the points from which the coordinate misclosures are measured, and a last
// pass applies everything together.
bool TTraverse::ComputeTraverse()
{
    m_errorAng = m_errorLinear = m_errorQuota = 0.0;
    m_dE = m_dN = 0.0;
    double e = 0.0;
    if (!AngularMisclosure(e))
        return false;
    // Skipping this pass would measure dE and dN on the traverse before its angular correction,
    // and the last point would then miss its target after the final pass.
    ComputeVertexCoordinates(e, 0.0, 0.0, 0.0);
    LinearMisclosure(m_dE, m_dN);
    const double dz = ElevationMisclosure();
    ComputeVertexCoordinates(e, m_dE, m_dN, dz);
    // The error fields show these; what is read back from them later is the rounded text.
    m_errorAng = traverseCell5(e);
    m_errorLinear = TextToFloat(FloatToText3(std::sqrt(m_dE * m_dE + m_dN * m_dN)));
    m_errorQuota = TextToFloat(FloatToText3(dz));
    return true;
}

// --- results -------------------------------------------------------------------------------

void TTraverse::StoreStationsFromTraverse(TStationList &stations, double e) const
{
    const int n = VertexCount();
    const int m = DistinctVertices();
    if (n < 3 || m < 2 || static_cast<int>(m_points.size()) != n)
        return;
    // The row azimuths are those before compensation, so the angular share is taken off here, with
    // the divisor of ComputeVertexCoordinates. At the last vertex of an open traverse of 5 that is
    // 4 x e / 4, the whole of e.
    const double eps = e / (m - 1);
    for (int i = 1; i <= m; ++i) {
        const TVERTPOLIGGrid r = GetRow(i);
        double t = r.azimuth;
        if (i > 1)
            t -= (i - 1) * eps;
        const int at = stations.RowOfStation(r.vertex);
        if (at < 1)
            continue;
        // The record is read, changed in position and orientation and written back, so its other
        // fields, such as the instrument height, are kept.
        TSurveyStation s = stations.GetStationRow(at);
        // Orientation is azimuth less reading. The last vertex of an open traverse has no forward
        // leg and its azimuth looks back, so the back reading is used there.
        double o = i < n ? t - r.forwardReading : t - r.backReading;
        for (int k = 0; k < 2 && o > 400.0; ++k)
            o -= 400.0;
        if (o < 0.0)
            o += 400.0;
        const TTraversePoint &p = m_points[static_cast<std::size_t>(i - 1)];
        s.E = p.E;
        s.N = p.N;
        s.Q = p.Q;
        s.azimuth = o;
        stations.SetStationRow(at, s);
    }
}

double TTraverse::PlanLength() const
{
    double sum = 0.0;
    if (m_points.size() < 3)
        return 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i)
        sum += std::hypot(m_points[i].E - m_points[i - 1].E, m_points[i].N - m_points[i - 1].N);
    return sum;
}

// The title is the key under which SaveTraverse stores the listing and by which the survey's name
// register finds it. A changed text or another translation no longer meets the listings stored
// before.
QString TTraverse::ListingTitle(const QString &name)
{
    return trTraverse("CALCOLI POLIGONALE") + QStringLiteral(" :") + name;
}

QString TTraverse::ListingHeading(const QString &name)
{
    return kTraverseTab + kTraverseTab + trTraverse("DATI CALCOLO DELLA POLIGONALE") + QStringLiteral(" : ") + name;
}

// Prints the last computation without running one, so ComputeTraverse has to come first, as it
// does in SaveTraverse. Without it Point would give 0 for the coordinates.
QStringList TTraverse::ListingLines(const QString &name) const
{
    const QString blank = QStringLiteral(" ");
    const bool closed = IsClosedTraverse();
    const bool anyCompensation = compensation.angular || compensation.linear || compensation.elevation;
    const int n = VertexCount();
    const auto &headers = TraverseColumnHeaders();
    QStringList out;
    out << blank << blank;
    out << ListingHeading(name);
    out << blank << blank;
    out << QStringLiteral("TIPO POLIGONALE : ") + (closed ? trTraverse("CHIUSA") : trTraverse("APERTA"));
    out << blank;
    QString comp = trTraverse("COMPENSAZIONI") + QStringLiteral(": ");
    if (!anyCompensation) {
        comp = trTraverse("COMPENSAZIONI: Nessuna");
    } else {
        if (compensation.angular)
            comp += QStringLiteral(" - ") + trTraverse("Angolare");
        if (compensation.linear)
            comp += QStringLiteral(" - ") + trTraverse("Lineare");
        if (compensation.elevation)
            comp += QStringLiteral(" - ") + trTraverse("Altimetrica");
    }
    out << comp << blank;
    out << trTraverse("DATI VERTICI") << QString() << QString();
    auto gridLine = [&](auto cellOf) {
        // The vertex is followed by two tabs, the one here and the one before the next cell.
        // Headings and rows share this layout and so stay in the same columns; the number column
        // is left out.
        QString line = cellOf(tvcVertex) + kTraverseTab;
        for (int c = tvcBackDistance; c < kTraverseColumns; ++c)
            line += kTraverseTab + cellOf(c);
        return line;
    };
    out << gridLine([&](int c) { return headers[static_cast<std::size_t>(c)]; });
    for (int i = 1; i <= n; ++i)
        out << gridLine([&](int c) { return Cell(i, c); });
    out << blank << blank << blank;
    out << kTraverseTab + kTraverseTab + trTraverse("RISULTATI DI CALCOLO DELLA POLIGONALE") << blank;
    out << trTraverse("Orientamento e vincoli");
    out << QStringList{trTraverse("VERTICE"), trTraverse("Est"), trTraverse("Nord"), trTraverse("Quota"),
                       trTraverse("Azimut"), trTraverse("Or.Est"), trTraverse("Or.Nord")}
               .join(kTraverseTab);
    auto endLine = [&](const QString &vertex, const TTraverseEnd &e) {
        QString line = QStringList{vertex, FloatToText3(e.E), FloatToText3(e.N), FloatToText3(e.Q),
                                   FloatToText5(e.azimuth)}
                           .join(kTraverseTab);
        if (e.fromPoint)
            line += kTraverseTab + FloatToText3(e.orE) + kTraverseTab + FloatToText3(e.orN);
        return line;
    };
    out << endLine(Cell(1, tvcVertex), start);
    if (!closed && anyCompensation)
        out << endLine(Cell(n, tvcVertex), end);
    out << blank;
    if (anyCompensation) {
        out << trTraverse("Errori compensati");
        out << trTraverse("Angolare") + kTraverseTab + trTraverse("Lineare") + kTraverseTab + trTraverse("Altimetrico");
        out << FloatToText5(m_errorAng) + kTraverseTab + FloatToText3(m_errorLinear) + kTraverseTab + FloatToText3(m_errorQuota);
    }
    out << blank;
    out << trTraverse("Lunghezza complessiva") + QStringLiteral(" ")
               + (anyCompensation ? trTraverse("compensata") : trTraverse("calcolata")) + QStringLiteral(" : ")
               + FloatToText3(PlanLength());
    out << blank;
    out << trTraverse("Coordinate Vertici") + QStringLiteral(" ")
               + (anyCompensation ? trTraverse("compensate") : trTraverse("calcolate"));
    out << QStringLiteral("VERTICE\tEst\tNord\t") + trTraverse("Quota");
    for (int i = 1; i <= n; ++i) {
        const TTraversePoint p = Point(i);
        out << Cell(i, tvcVertex) + kTraverseTab + FloatToText3(p.E) + kTraverseTab + FloatToText3(p.N) + kTraverseTab + FloatToText3(p.Q);
    }
    return out;
}

// --- file ----------------------------------------------------------------------------------

void TTraverse::Load(TBigIniFile &file, const QString &name)
{
    const QString sec = SectionName(name);
    Clear();
    compensation.angular = file.ReadBool(sec, QStringLiteral("CheckCompAng"), false);
    compensation.linear = file.ReadBool(sec, QStringLiteral("CheckCompLin"), false);
    compensation.elevation = file.ReadBool(sec, QStringLiteral("CheckCompQuota"), false);
    auto readEnd = [&](TTraverseEnd &e, const QString &s, const QString &defaultName) {
        e.E = file.ReadFloat(sec, QStringLiteral("E") + s, 0.0);
        e.N = file.ReadFloat(sec, QStringLiteral("N") + s, 0.0);
        e.Q = file.ReadFloat(sec, QStringLiteral("Q") + s, 0.0);
        // The suffix a or b is upper case in the NomeOr and CheckOr keys and lower case in the
        // others, as writeEnd in Save writes them: NomeOrA beside AZa.
        e.pointName = file.ReadString(sec, QStringLiteral("NomeOr") + s.toUpper(), defaultName);
        e.azimuth = file.ReadFloat(sec, QStringLiteral("AZ") + s, 0.0);
        e.fromPoint = file.ReadBool(sec, QStringLiteral("CheckOr") + s.toUpper(), false);
        e.orE = file.ReadFloat(sec, QStringLiteral("OrE") + s, 0.0);
        e.orN = file.ReadFloat(sec, QStringLiteral("OrN") + s, 0.0);
        e.reading = file.ReadFloat(sec, QStringLiteral("AngoloMiraZ") + s, 0.0);
    };
    readEnd(start, QStringLiteral("a"), QStringLiteral("OrigA"));
    readEnd(end, QStringLiteral("b"), QStringLiteral("OrigB"));
    // Every row has its ten cell keys: a count beyond what the section holds is damage.
    const int n = std::max(0, file.ReadCount(sec, QStringLiteral("NUMERO")));
    const auto &headers = TraverseColumnHeaders();
    // The rows must exist first, because SetCell ignores a row beyond VertexCount.
    m_rows.resize(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r)
        for (int c = 0; c < kTraverseColumns; ++c)
            SetCell(r, c, file.ReadString(sec, headers[static_cast<std::size_t>(c)] + QStringLiteral("@") + QString::number(r),
                                          QStringLiteral("0")));
}

void TTraverse::Save(TBigIniFile &file, const QString &name) const
{
    const QString sec = SectionName(name);
    // Without the erase, a traverse that got shorter would leave the cells of its removed rows in
    // the section.
    file.EraseSection(sec);
    file.WriteBool(sec, QStringLiteral("CheckCompAng"), compensation.angular);
    file.WriteBool(sec, QStringLiteral("CheckCompLin"), compensation.linear);
    file.WriteBool(sec, QStringLiteral("CheckCompQuota"), compensation.elevation);
    auto writeEnd = [&](const TTraverseEnd &e, const QString &s) {
        file.WriteFloat(sec, QStringLiteral("E") + s, e.E);
        file.WriteFloat(sec, QStringLiteral("N") + s, e.N);
        file.WriteFloat(sec, QStringLiteral("Q") + s, e.Q);
        file.WriteString(sec, QStringLiteral("NomeOr") + s.toUpper(), e.pointName);
        file.WriteFloat(sec, QStringLiteral("AZ") + s, e.azimuth);
        file.WriteBool(sec, QStringLiteral("CheckOr") + s.toUpper(), e.fromPoint);
        file.WriteFloat(sec, QStringLiteral("OrE") + s, e.orE);
        file.WriteFloat(sec, QStringLiteral("OrN") + s, e.orN);
        file.WriteFloat(sec, QStringLiteral("AngoloMiraZ") + s, e.reading);
    };
    writeEnd(start, QStringLiteral("a"));
    writeEnd(end, QStringLiteral("b"));
    file.WriteInteger(sec, QStringLiteral("NUMERO"), VertexCount());
    const auto &headers = TraverseColumnHeaders();
    for (int r = 1; r <= VertexCount(); ++r)
        for (int c = 0; c < kTraverseColumns; ++c)
            file.WriteString(sec, headers[static_cast<std::size_t>(c)] + QStringLiteral("@") + QString::number(r), Cell(r, c));
}

// Computes, updates the stations, writes the rows and archives the listing, in that order. The
// rows are written even when they cannot be computed; false then means that stations and listing
// were left alone, not that the save failed.
bool TTraverse::SaveTraverse(TBigIniFile &file, const QString &name, TStationList *stations,
                             const std::function<void()> &saveStations)
{
    // The results are those of the rows being saved, not of the last computation that worked:
    // rows deleted since then must not move the stations.
    const bool computed = ComputeTraverse() && DistinctVertices() >= 2;
    if (computed && stations) {
        StoreStationsFromTraverse(*stations, m_errorAng);
        if (saveStations)
            saveStations();
        else
            stations->SaveStations();
    }
    Save(file, name);
    file.UpdateFile();
    if (!computed)
        return false;
    TListingArchive archive;
    archive.SetProject(file.FileName());
    archive.OpenArchive();
    archive.StoreDocument(ListingTitle(name), ListingLines(name));
    archive.CloseArchive();
    return true;
}

// --- drawing -------------------------------------------------------------------------------

TTraverseDrawSettings ReadTraverseDrawSettings(const QString &traversesFile)
{
    TTraverseDrawSettings s;
    if (traversesFile.isEmpty())
        return s;
    TBigIniFile top(platform::changeFileExt(traversesFile, QStringLiteral(".TOP")));
    s.stationLayer = top.ReadInteger(QStringLiteral("CODICI"), QStringLiteral("LAY@1"), 0);
    s.vertexLayer = top.ReadInteger(QStringLiteral("CODICI"), QStringLiteral("LAY@3"), 0);
    const QString plan = QStringLiteral("PLANIMETRIE");
    // Scale times text size over 100: the defaults 1000 and 0.2 give a symbol scale of 2.
    s.symbolScale = TextToFloat(top.ReadString(plan, QStringLiteral("SCALA@"), QStringLiteral("1000")))
                    * TextToFloat(top.ReadString(plan, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2"))) / 100.0;
    return s;
}

// Redraws the traverse as one block and returns its number, to be passed as `previous` next time
// so that the old block is erased. When the rows cannot be computed the drawing is not touched and
// `previous` comes back unchanged; after erasing alone the result is 0.
std::int32_t TTraverse::DrawTraverse(kelvast::IComKelvast &cad, const TTraverseDrawSettings &settings,
                                     const TMatriceRotoTrasla &roto, std::int32_t previous, bool live, bool eraseOnly)
{
    if (!ComputeTraverse())
        return previous;
    auto check = [](std::int32_t status, const char *what) { platform::OleCheck(status, QString::fromLatin1(what)); };
    bool suspended = false;
    if (!live) {
        check(cad.Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        suspended = true;
    }
    // A call that fails leaves no sheet frozen.
    auto resumeOnError = qScopeGuard([&] {
        if (suspended)
            cad.Aggiorna_foglio();
    });
    auto resume = [&] {
        if (suspended) {
            // Cleared before the call, so that the scope guard does not ask for the update a
            // second time if the check leaves the function.
            suspended = false;
            check(cad.Aggiorna_foglio(), "Aggiorna_foglio");
        }
    };
    check(cad.Elimina_Gruppo_entita(previous > 0 ? previous : -1), "Elimina_Gruppo_entita");
    if (eraseOnly) {
        resume();
        return 0;
    }
    auto at = [&](double E, double N, double Q) { return ApplyRotoTranslation(TRpoint{E, N, Q}, roto); };
    std::int32_t head = 0, ignored = 0;
    check(cad.Nuovo_Blocco(QStringLiteral("POLIGONALE_TOPOGRAFICA"), 0, 0, 0, &head), "Nuovo_Blocco");
    const int n = VertexCount();
    for (int i = 1; i <= n - 1; ++i) {
        const TTraversePoint a = Point(i), b = Point(i + 1);
        const TRpoint p = at(a.E, a.N, a.Q), q = at(b.E, b.N, b.Q);
        check(cad.traccia_retta(p.x, p.y, p.z, q.x, q.y, q.z, 16, 0, &ignored), "traccia_retta");
    }
    const int m = DistinctVertices();
    const bool closed = IsClosedTraverse();
    const double sc = settings.symbolScale;
    for (int i = 1; i <= m; ++i) {
        // The start, and the end of an open traverse, get the vertex symbol and layer, the rest
        // those of a station. Running to m keeps the repeated last row of a closed traverse from
        // getting a second symbol.
        const bool end = i == 1 || (!closed && i == m);
        const TTraversePoint v = Point(i);
        const TRpoint p = at(v.E, v.N, v.Q);
        check(cad.Traccia_simbolo_danome(end ? QStringLiteral("VERTICE") : QStringLiteral("STAZIONE"),
                                         end ? settings.vertexLayer : settings.stationLayer, QString(), QStringLiteral("NOME"),
                                         Cell(i, tvcVertex), p.x, p.y, p.z, sc, sc, 1, 0, 0, &ignored),
              "Traccia_simbolo_danome");
    }
    auto orientationLine = [&](const TRpoint &from, const TTraverseEnd &e) {
        const TRpoint to = at(e.orE, e.orN, 0.0);
        check(cad.traccia_retta(from.x, from.y, from.z, to.x, to.y, to.z, 12, 0, &ignored), "traccia_retta");
        check(cad.Traccia_simbolo_danome(QStringLiteral("VERTICE"), settings.vertexLayer, QString(), QStringLiteral("NOME"),
                                         e.pointName, to.x, to.y, to.z, sc, sc, 1, 0, 0, &ignored),
              "Traccia_simbolo_danome");
    };
    if (start.fromPoint)
        orientationLine(at(start.E, start.N, 0.0), start);
    if (!closed && end.fromPoint) {
        const TTraversePoint v = Point(m);
        orientationLine(at(v.E, v.N, v.Q), end);
    }
    check(cad.Fine_Blocco(0, &ignored), "Fine_Blocco");
    resume();
    return head > 0 ? head : 0;
}

// --- reading from the survey -----------------------------------------------------------------

bool TTraverse::ReadTraverseFromSurvey(const TStationList &stations, const TReadingsOf &readingsOf, QStringList &missing)
{
    missing.clear();
    // The orientations now come from the stations. Left on, fromPoint would make PrepareTraverse
    // compute them again from the orientation point and overwrite them.
    start.fromPoint = false;
    end.fromPoint = false;
    const int n = VertexCount();
    if (n < 3) {
        m_state = trTraverse("Numero Vertici inferiori a tre") + QStringLiteral(" ");
        return false;
    }
    TSurveyStation s;
    if (stations.GetStationByName(Cell(1, tvcVertex), s)) {
        start.E = s.E;
        start.N = s.N;
        start.Q = s.Q;
        start.azimuth = s.azimuth;
    }
    if (stations.GetStationByName(Cell(n, tvcVertex), s)) {
        end.E = s.E;
        end.N = s.N;
        end.Q = s.Q;
        end.azimuth = s.azimuth;
    }
    auto findReading = [](const QList<TSurveyReading> &readings, const QString &target, TSurveyReading &out) {
        for (const TSurveyReading &r : readings)
            if (r.pointName.compare(target, Qt::CaseInsensitive) == 0) {
                out = r;
                return true;
            }
        return false;
    };
    for (int i = 1; i <= n; ++i) {
        TVERTPOLIGGrid row = GetRow(i);
        row.number = i;
        row.backDistance = row.backReading = row.forwardDistance = row.forwardReading = 0.0;
        row.vertexAngle = row.azimuth = row.backDZ = row.forwardDZ = 0.0;
        // A vertex that is no station has no readings of its own.
        TSurveyStation station;
        QList<TSurveyReading> readings;
        if (stations.GetStationByName(row.vertex, station)) {
            if (readingsOf)
                readings = readingsOf(station);
        } else if (!missing.contains(row.vertex)) {
            // A missing vertex is listed once and the measurements in its row are set to zero; the
            // method still returns true, so the caller has to look at `missing`.
            missing << row.vertex;
        }
        TSurveyReading r;
        // Uses the r that findReading has just filled, so it must follow a successful search. The
        // height difference is between ground points: slope 50, zenith 100, prism 1.60 and
        // instrument 1.50 give a distance of 50 and -1.60 + 1.50 = -0.10.
        auto measure = [&](double &distance, double &reading, double &dz) {
            const double z = traverseRadOfGon(r.zenith);
            distance = std::sin(z) * r.slopeDistance;
            reading = r.horizontalReading;
            dz = std::cos(z) * r.slopeDistance - r.prismHeight + station.instrumentHeight;
        };
        // Row 1 gets no back reading and row n no forward one, in a closed traverse too;
        // PrepareTraverse joins the two halves.
        if (i > 1 && findReading(readings, Cell(i - 1, tvcVertex), r))
            measure(row.backDistance, row.backReading, row.backDZ);
        if (i < n && findReading(readings, Cell(i + 1, tvcVertex), r))
            measure(row.forwardDistance, row.forwardReading, row.forwardDZ);
        SetRow(i, row);
    }
    return true;
}

int TTraverse::NearestVertex(double x, double y) const
{
    const int n = VertexCount();
    if (n < 1 || static_cast<int>(m_points.size()) != n)
        return 0;
    int best = 0;
    double bestSum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const TTraversePoint &p = m_points[static_cast<std::size_t>(i - 1)];
        // The measure is the sum of the two offsets, not the straight distance: offsets 3 and 4
        // count 7 and lose to 0 and 6. On a tie the lower vertex number stays, as the comparison
        // is strict.
        const double sum = std::fabs(x - p.E) + std::fabs(y - p.N);
        if (best == 0 || sum < bestSum) {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

} // namespace survey
