#include "survey/core/PointTools.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/automation.h"
#include "survey/core/PointBook.h"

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

std::vector<int> RowsInPolygon(const TPointBook &book, const std::vector<TRpoint> &polygon)
{
    std::vector<int> rows;
    const int edges = static_cast<int>(polygon.size()) - 1;
    if (edges < 3)
        return rows;
    const double tol = kBoundaryTolerance;
    double xmin = polygon[0].x, xmax = xmin, ymin = polygon[0].y, ymax = ymin;
    for (const TRpoint &p : polygon) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const int bands = std::max(1, std::min(edges, 1 << 20));
    const double height = (ymax - ymin) / bands;
    auto bandOf = [&](double y) {
        if (!(height > 0))
            return 0;
        return static_cast<int>(std::clamp(std::floor((y - ymin) / height), 0.0, static_cast<double>(bands - 1)));
    };
    // Edges by band, as one array with the start of each band.
    std::vector<int> start(static_cast<std::size_t>(bands) + 1, 0);
    for (int i = 0; i < edges; ++i) {
        const double y0 = std::min(polygon[i].y, polygon[i + 1].y) - tol;
        const double y1 = std::max(polygon[i].y, polygon[i + 1].y) + tol;
        for (int b = bandOf(y0), e = bandOf(y1); b <= e; ++b)
            ++start[static_cast<std::size_t>(b) + 1];
    }
    for (int b = 0; b < bands; ++b)
        start[static_cast<std::size_t>(b) + 1] += start[static_cast<std::size_t>(b)];
    std::vector<int> members(static_cast<std::size_t>(start.back()));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < edges; ++i) {
        const double y0 = std::min(polygon[i].y, polygon[i + 1].y) - tol;
        const double y1 = std::max(polygon[i].y, polygon[i + 1].y) + tol;
        for (int b = bandOf(y0), e = bandOf(y1); b <= e; ++b)
            members[static_cast<std::size_t>(fill[static_cast<std::size_t>(b)]++)] = i;
    }
    for (int r = 1; r <= book.PointCount(); ++r) {
        double px = 0, py = 0, pz = 0;
        book.GetPointENQ(r, px, py, pz);
        if (px < xmin - tol || px > xmax + tol || py < ymin - tol || py > ymax + tol)
            continue;
        const int b = bandOf(py);
        bool inside = false;
        bool onEdge = false;
        for (int k = start[static_cast<std::size_t>(b)]; k < start[static_cast<std::size_t>(b) + 1] && !onEdge; ++k) {
            const TRpoint &a = polygon[static_cast<std::size_t>(members[static_cast<std::size_t>(k)])];
            const TRpoint &c = polygon[static_cast<std::size_t>(members[static_cast<std::size_t>(k)]) + 1];
            if (segmentDistance(px, py, a, c) <= tol) {
                onEdge = true;
                break;
            }
            if ((a.y > py) != (c.y > py)) {
                const double x = a.x + (py - a.y) * (c.x - a.x) / (c.y - a.y);
                if (px < x)
                    inside = !inside;
            }
        }
        if (onEdge || inside)
            rows.push_back(r);
    }
    return rows;
}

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

std::vector<int> PolygonPickEnded(TPointBook &book, int k)
{
    kelvast::IComKelvast *cad = book.GetCad();
    if (!cad || k < 1)
        return {};
    std::int32_t h = -1;
    if (k >= 2) {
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
    const double gon = AzimuthGon(p1.x, p1.y, p3.x, p3.y) - AzimuthGon(p1.x, p1.y, p2.x, p2.y);
    if (std::fabs(gon) < 1e-7)
        return false;
    const double a = gon * M_PI / 200.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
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

void AssignPlaneHeights(TPointBook &book, const std::vector<int> &rows, double A, double B, double D)
{
    for (int r : rows) {
        const TRpoint p = rowPoint(book, r);
        book.SetPointENQ(r, {0, QString(), p.x, p.y, -(D + A * p.x + B * p.y), -1, QString()});
    }
    if (book.Host.processMessages)
        book.Host.processMessages();
}

void ApplyProperties(TPointBook &book, const std::vector<int> &rows, const TPointProperties &properties)
{
    for (int r : rows) {
        if (r < 1 || r > book.PointCount())
            continue;
        TSurveyPoint p = book.GetPointRow(r);
        if (properties.assignElevation)
            p.Q = properties.elevation;
        if (properties.assignCode)
            p.code = properties.code;
        book.WriteRecord(r, p);
        const TSurveyPoint again = book.GetPointRow(r);
        if (properties.hide) {
            book.DrawPoint(again, book.Handle(r), true);
            book.SetHandle(r, 0);
        } else {
            book.SetHandle(r, book.DrawPoint(again, book.Handle(r), false));
        }
    }
    if (book.Host.processMessages)
        book.Host.processMessages();
}

void DeleteRowsByName(TPointBook &book, const QStringList &names)
{
    for (const QString &name : names) {
        const int r = book.RowOfPointName(name);
        if (r >= 1) {
            book.SetCurrentRow(r);
            book.DeleteRows(r, r);
        }
    }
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
    const TRpoint X{x, y, a1.z + t * (b1.z - a1.z)};
    message += QStringLiteral(" E=") + num3(X.x) + QStringLiteral(" N=") + num3(X.y) + QStringLiteral(" Q=") + num3(X.z)
               + QStringLiteral("      -");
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
    const std::vector<TRpoint> ring = {p1, p2, p3, p1};
    double a = 0, b = 0, c = 0, d = 0;
    if (!PolygonPlane(ring, 3, a, b, c, d) || std::fabs(c) < 1e-10)
        return false;
    plane.A = a / c;
    plane.B = b / c;
    plane.D = d / c;
    plane.slope = std::hypot(plane.A, plane.B);
    double az = 200.0 - std::atan2(-plane.A, plane.B) * 200.0 / M_PI;
    if (az < -1e-6)
        az += 400.0;
    if (az > 399.99999)
        az -= 400.0;
    plane.azimuth = az;
    return true;
}

void PlaneWithSlope(TRpoint p1, TRpoint p2, double slope, TPlane &plane)
{
    plane.azimuth = AzimuthGon(p1.x, p1.y, p2.x, p2.y);
    const double a = plane.azimuth * M_PI / 200.0;
    plane.slope = slope;
    plane.A = -slope * std::sin(a);
    plane.B = -slope * std::cos(a);
    plane.D = -(plane.A * p1.x + plane.B * p1.y + p1.z);
}

} // namespace survey
