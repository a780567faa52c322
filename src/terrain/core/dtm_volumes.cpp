// Cut and fill between the design model and another model of the same area: every design
// triangle meshed into small prisms whose tops follow the difference of the two surfaces, each
// prism split where the difference changes sign.
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_internal.h"
#include "terrain/core/mesh_triangoli.h"

#include <algorithm>
#include <array>

namespace terrain {

using namespace detail;

namespace {

int signWithin(double d)
{
    return std::fabs(d) <= 0.001 ? 0 : (d > 0 ? 1 : -1);
}

double planArea(const TRpoint &a, const TRpoint &b, const TRpoint &c)
{
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

double spaceArea(const TRpoint &a, const TRpoint &b, const TRpoint &c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
}

// The corner (0..2) the zero line of the difference cuts off, or -1 when it does not cross.
int isolatedCorner(double d1, double d2, double d3)
{
    const int s1 = signWithin(d1), s2 = signWithin(d2), s3 = signWithin(d3);
    if (s1 * s2 < 0 && s1 * s3 <= 0)
        return 0;
    if (s1 * s2 < 0 && s2 * s3 <= 0)
        return 1;
    if (s2 * s3 < 0 && s1 * s3 <= 0)
        return 2;
    if (s1 * s3 < 0 && s2 == 0)
        return 0;
    return -1;
}

int32_t volumeLayer(double zSum)
{
    return zSum > 0.1 ? 25 : (zSum < -0.1 ? 26 : 22);
}

struct TVolumeSums {
    double cut = 0, fill = 0;
    void add(double v)
    {
        if (v > 0)
            cut += v;
        else if (v < 0)
            fill += v;
    }
};

// One prism: its corners in plan with the differences as z.
void measurePrism(TDtm_Eng &e, const TRpoint P[3], bool draw, TVolumeSums &sums)
{
    const double area = planArea(P[0], P[1], P[2]);
    const double V = area * (P[0].z + P[1].z + P[2].z) / 3;
    const int k = isolatedCorner(P[0].z, P[1].z, P[2].z);
    int32_t h = 0;
    if (k < 0) {
        sums.add(V);
        if (draw)
            cadCheck(e.Cad->traccia_3D_TRIA(P[0].x, P[0].y, P[0].z, P[1].x, P[1].y, P[1].z, P[2].x, P[2].y, P[2].z, true,
                                            volumeLayer(P[0].z + P[1].z + P[2].z), 0, &h),
                     "traccia_3D_TRIA");
        return;
    }
    const TRpoint &K = P[k], &M1 = P[(k + 1) % 3], &M2 = P[(k + 2) % 3];
    const auto cutToward = [&](const TRpoint &M) {
        const double t = -K.z / (M.z - K.z);
        return TRpoint{K.x + t * (M.x - K.x), K.y + t * (M.y - K.y), 0};
    };
    const TRpoint C1 = cutToward(M1), C2 = cutToward(M2);
    const double Vc = planArea(K, C1, C2) * K.z / 3;
    sums.add(Vc);
    sums.add(V - Vc);
    if (draw) {
        cadCheck(e.Cad->traccia_3D_TRIA(K.x, K.y, K.z, C1.x, C1.y, 0, C2.x, C2.y, 0, true, volumeLayer(K.z), 0, &h),
                 "traccia_3D_TRIA");
        cadCheck(e.Cad->traccia_3D_QUAD(C1.x, C1.y, 0, M1.x, M1.y, M1.z, M2.x, M2.y, M2.z, C2.x, C2.y, 0, true,
                                        volumeLayer(M1.z + M2.z), 0, &h),
                 "traccia_3D_QUAD");
    }
}

// A convex plan ring; z carries whatever the caller keeps there.
using TRing = std::vector<TRpoint>;

double ringArea(const TRing &ring)
{
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const TRpoint &p = ring[i], &q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
}

TRpoint ringCentroid(const TRing &ring)
{
    double a = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const TRpoint &p = ring[i], &q = ring[(i + 1) % ring.size()];
        const double w = p.x * q.y - q.x * p.y;
        a += w;
        cx += (p.x + q.x) * w;
        cy += (p.y + q.y) * w;
    }
    if (std::fabs(a) < 1e-300) {
        TRpoint m{};
        for (const TRpoint &p : ring) {
            m.x += p.x / static_cast<double>(ring.size());
            m.y += p.y / static_cast<double>(ring.size());
        }
        return m;
    }
    return TRpoint{cx / (3 * a), cy / (3 * a), 0};
}

// The part of a convex ring where a x + b y + c >= 0.
TRing keepSide(const TRing &ring, double a, double b, double c)
{
    TRing out;
    for (size_t i = 0; i < ring.size(); ++i) {
        const TRpoint &p = ring[i], &q = ring[(i + 1) % ring.size()];
        const double fp = a * p.x + b * p.y + c, fq = a * q.x + b * q.y + c;
        if (fp >= 0)
            out.push_back(p);
        if ((fp >= 0) != (fq >= 0)) {
            const double t = fp / (fp - fq);
            out.push_back(TRpoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
        }
    }
    return out;
}

// z = px x + py y + p0.
struct TPlane {
    double px = 0, py = 0, p0 = 0;
    double at(double x, double y) const { return px * x + py * y + p0; }
};

// The plane through a triangle, as ElevationAt takes it; false when it stands upright.
bool planeThrough(const TRpoint &a, const TRpoint &b, const TRpoint &c, TPlane &plane)
{
    double nx, ny, nz;
    newellNormal(a, b, c, nx, ny, nz);
    if (std::fabs(nz) < 1e-10)
        return false;
    plane = TPlane{-nx / nz, -ny / nz, (nx * b.x + ny * b.y + nz * b.z) / nz};
    return true;
}

// The part of the design prism P (plan corners, design elevations as z) that lies on the other
// model, measured exactly: the prism cut by each of the other model's triangles over it, both
// surfaces plane on each piece, each piece split where their difference changes sign. Adds the
// volumes to sums (when given), the design elevation times the area to zArea, draws each piece
// (when asked) and answers the plan area measured.
double measureOnOther(TDtm_Eng &e, TDtm_Eng &other, const TRpoint P[3], TVolumeSums *sums, double &zArea, bool draw)
{
    TPlane design;
    if (!planeThrough(P[0], P[1], P[2], design))
        return 0;
    const double x0 = std::min({P[0].x, P[1].x, P[2].x}), x1 = std::max({P[0].x, P[1].x, P[2].x});
    const double y0 = std::min({P[0].y, P[1].y, P[2].y}), y1 = std::max({P[0].y, P[1].y, P[2].y});
    double measured = 0;
    for (const int32_t t : other.TrianglesInBox(x0, y0, x1, y1)) {
        if (!other.CornersValid(t))
            continue;
        const TTinTriangle &tr = other.Triangles[t];
        const TRpoint &a = other.Points[tr.a], &b = other.Points[tr.b], &c = other.Points[tr.c];
        TPlane theirs;
        const double turn = cross(b.x - a.x, b.y - a.y, c.x - b.x, c.y - b.y);
        if (std::fabs(turn) <= 1e-10 || !planeThrough(a, b, c, theirs))
            continue;
        const double sense = turn > 0 ? 1 : -1;
        TRing ring{P[0], P[1], P[2]};
        const TRpoint *corners[3] = {&a, &b, &c};
        for (int k = 0; k < 3 && ring.size() >= 3; ++k) {
            const TRpoint &p = *corners[k], &q = *corners[(k + 1) % 3];
            const double ex = q.x - p.x, ey = q.y - p.y;
            ring = keepSide(ring, -sense * ey, sense * ex, sense * (ey * p.x - ex * p.y));
        }
        if (ring.size() < 3)
            continue;
        const double area = ringArea(ring);
        if (!(area > 1e-12))
            continue;
        measured += area;
        const TRpoint centre = ringCentroid(ring);
        zArea += area * design.at(centre.x, centre.y);
        const TPlane d{theirs.px - design.px, theirs.py - design.py, theirs.p0 - design.p0};
        for (const double side : {1.0, -1.0}) {
            TRing part = keepSide(ring, side * d.px, side * d.py, side * d.p0);
            if (part.size() < 3)
                continue;
            const double partArea = ringArea(part);
            const TRpoint m = ringCentroid(part);
            if (sums)
                sums->add(partArea * d.at(m.x, m.y));
            if (!draw)
                continue;
            // The piece as a fan, the difference as z.
            for (TRpoint &v : part)
                v.z = d.at(v.x, v.y);
            for (size_t i = 1; i + 1 < part.size(); ++i) {
                const TRpoint &u = part[0], &v = part[i], &w = part[i + 1];
                int32_t h = 0;
                cadCheck(e.Cad->traccia_3D_TRIA(u.x, u.y, u.z, v.x, v.y, v.z, w.x, w.y, w.z, true, volumeLayer(u.z + v.z + w.z), 0, &h),
                         "traccia_3D_TRIA");
            }
        }
    }
    return measured;
}

// Node (i, j) of the mesh in a list of its nodes, row by row as the mesh keeps its values.
size_t nodeIndex(const TMeshTriangolo &mesh, int32_t i, int32_t j)
{
    return static_cast<size_t>(i) * (static_cast<size_t>(mesh.nJ) + 1) + static_cast<size_t>(j);
}

// The differences at the mesh nodes (0 off the other model) and which nodes lie on it.
void differencesOnOther(TDtm_Eng &other, TMeshTriangolo &mesh, std::vector<uint8_t> &on)
{
    on.assign((static_cast<size_t>(mesh.nI) + 1) * (static_cast<size_t>(mesh.nJ) + 1), 0);
    for (int32_t i = 0; i <= mesh.nI; ++i)
        for (int32_t j = 0; j <= mesh.nJ; ++j) {
            const TRpoint node = mesh.Node(i, j);
            TRpoint q = node;
            const bool hit = other.ElevationAt(q);
            mesh.Value(i, j) = hit ? q.z - node.z : 0;
            on[nodeIndex(mesh, i, j)] = hit ? 1 : 0;
        }
}

// One prism of the mesh: the nodes (i, j) of its corners, their plan points with the design
// elevations, and whether all three lie on the other model.
struct TMeshPrism {
    std::array<std::pair<int32_t, int32_t>, 3> n;
    TRpoint node[3];
    bool on;
};

// Every prism of the mesh, nodeOn telling which nodes lie on the other model; in the last
// column the second half collapses onto the third corner and is left out.
template <class F>
void forEachPrism(const TMeshTriangolo &mesh, const std::vector<uint8_t> &nodeOn, F &&visit)
{
    const auto prism = [&](std::array<std::pair<int32_t, int32_t>, 3> n) {
        TMeshPrism p{n, {}, true};
        for (size_t k = 0; k < 3; ++k) {
            p.node[k] = mesh.Node(n[k].first, n[k].second);
            p.on = p.on && nodeOn[nodeIndex(mesh, n[k].first, n[k].second)];
        }
        visit(p);
    };
    for (int32_t i = 0; i < mesh.nI; ++i)
        for (int32_t j = 0; j < mesh.nJ; ++j) {
            prism({{{i, j}, {i + 1, j}, {i + 1, j + 1}}});
            if (j == mesh.nJ - 1)
                continue;
            prism({{{i + 1, j + 1}, {i, j + 1}, {i, j}}});
        }
}

QString signedText(const QString &prefix, double v)
{
    // The "+" goes by the text: a value that rounds to zero is written unsigned.
    const QString text = foundation::FloatToText3(v);
    return prefix + (text.startsWith(u'-') ? QString() : QStringLiteral("+")) + text;
}

} // namespace

TModelCoverage TDtm_Eng::VolumeCoverage(TDtm_Eng &other)
{
    TModelCoverage c;
    c.work = TModelCoverage::TWork::Area;
    c.name = ModelFileName();
    for (int32_t i = 1; i <= PointCount; ++i) {
        ++c.points;
        TRpoint q = Points[i];
        if (!other.ElevationAt(q))
            ++c.pointsOutside;
    }
    if (Valid != 1)
        return c;
    double on = 0, off = 0, zArea = 0;
    TMeshTriangolo mesh;
    std::vector<uint8_t> nodeOn;
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        if (!CornersValid(t))
            continue;
        const TTinTriangle &tri = Triangles[t];
        if (!mesh.Init(Points[tri.a], Points[tri.b], VolumeStep, Points[tri.c]))
            continue; // the volumes refuse the step themselves
        differencesOnOther(other, mesh, nodeOn);
        forEachPrism(mesh, nodeOn, [&](const TMeshPrism &p) {
            const double area = planArea(p.node[0], p.node[1], p.node[2]);
            if (p.on) {
                on += area;
                return;
            }
            const double part = measureOnOther(*this, other, p.node, nullptr, zArea, false);
            on += part;
            off += std::max(0.0, area - part);
        });
    }
    c.total = on + off;
    c.outside = on < 1e-6 ? c.total : (off < 1e-6 ? 0 : off);
    return c;
}

bool TDtm_Eng::ComputeVolumes(TDtm_Eng *other, int32_t drawMode, QStringList &listing, double &area, double &cut, double &fill,
                              double &meanDifference, double *outsideArea)
{
    area = cut = fill = meanDifference = 0;
    if (outsideArea)
        *outsideArea = 0;
    if (!other || other->Valid != 1)
        return false;
    const bool draw = drawMode >= 0;
    if (draw && !Cad) {
        ShowError(tr("Server CAD non collegato"));
        return false;
    }
    // A point off the other model keeps its own level and gets no label.
    std::vector<uint8_t> pointOn(static_cast<size_t>(std::max(PointCount, 0)) + 1, 0);
    for (int32_t i = 1; i <= PointCount; ++i) {
        TRpoint q = Points[i];
        pointOn[static_cast<size_t>(i)] = other->ElevationAt(q) ? 1 : 0;
        OtherLevels[i] = pointOn[static_cast<size_t>(i)] ? q.z : Points[i].z;
    }
    try {
        if (draw) {
            detail::newDrawing(*this);
            cadCheck(Cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        }
        const double scale = DrawingScale / 100;
        SetMemo(1, QStringLiteral("CALCOLO VOLUMI"));
        ProcessMessages();
        listing << QStringLiteral("\t\t\tCALCOLO VOLUMI PER INTERSEZIONE di DTM") << QString()
                << QString::fromUtf8("Triangolo\tVert1\tVert2\tVert3\tQ.µ Prog.\tQ.µ Terr.\tArea(mq)\tScavo (mc)\tRiporto (mc)\tArea3D(mq)");
        if (Valid != 1) {
            // Sheet updates were stopped for the drawing: let the server draw again.
            if (draw)
                cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
            return false;
        }
        double area3D = 0, outside = 0;
        TMeshTriangolo mesh;
        std::vector<uint8_t> nodeOn;
        const auto name = [&](int32_t p) {
            return PointsEditor ? PointsEditor->PointName(SourceNumber[p]) : QString::number(SourceNumber[p]);
        };
        for (int32_t t = 1; t <= TriangleCount; ++t) {
            SetMemo(2, QStringLiteral("Triangolo n° ") + QString::number(t));
            if (t % 100 == 0)
                ProcessMessages();
            if (!CornersValid(t))
                continue;
            const TTinTriangle &tri = Triangles[t];
            const TRpoint &a = Points[tri.a], &b = Points[tri.b], &c = Points[tri.c];
            const double a3 = spaceArea(a, b, c), a2 = planArea(a, b, c);
            if (!mesh.Init(a, b, VolumeStep, c)) {
                ShowError(tr("Passo del calcolo volumi non valido per il triangolo n° ") + QString::number(t));
                if (draw)
                    cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
                MemoDone();
                return false;
            }
            differencesOnOther(*other, mesh, nodeOn);
            // Prisms whose corners all lie on the other model go by the differences at their
            // corners; any other is measured on the other model's triangles, exactly, for the
            // part that lies on them.
            TVolumeSums sums;
            double measured = 0, zArea = 0;
            bool whole = true;
            forEachPrism(mesh, nodeOn, [&](const TMeshPrism &p) {
                if (p.on) {
                    // The prism of the differences at its corners.
                    TRpoint P[3];
                    for (size_t k = 0; k < 3; ++k)
                        P[k] = TRpoint{p.node[k].x, p.node[k].y, mesh.Value(p.n[k].first, p.n[k].second)};
                    measurePrism(*this, P, draw, sums);
                    const double prism = planArea(P[0], P[1], P[2]);
                    measured += prism;
                    zArea += prism * (p.node[0].z + p.node[1].z + p.node[2].z) / 3;
                    return;
                }
                whole = false;
                const double part = measureOnOther(*this, *other, p.node, &sums, zArea, draw);
                measured += part;
                outside += std::max(0.0, planArea(p.node[0], p.node[1], p.node[2]) - part);
            });
            // A triangle wholly off the other model is not listed: nothing of it was measured.
            if (!whole && !(measured > 1e-12))
                continue;
            const double on = whole ? a2 : measured;
            const double mean = whole ? (a.z + b.z + c.z) / 3 : zArea / measured;
            cut += sums.cut;
            fill += sums.fill;
            area += on;
            const double on3D = whole || !(a2 > 0) ? a3 : a3 * (on / a2);
            area3D += on3D;
            const double terrain = on > 1e-10 ? mean + (std::fabs(sums.cut) - std::fabs(sums.fill)) / on : mean;
            listing << QString::number(t) + u'\t' + name(tri.a) + u'\t' + name(tri.b) + u'\t' + name(tri.c) + u'\t'
                           + foundation::FloatToText3(mean) + u'\t' + foundation::FloatToText3(terrain) + u'\t'
                           + foundation::FloatToText3(on) + u'\t' + foundation::FloatToText3(sums.cut) + u'\t'
                           + foundation::FloatToText3(std::fabs(sums.fill)) + u'\t' + foundation::FloatToText3(on3D);
        }
        if (outsideArea)
            *outsideArea = outside < 1e-6 ? 0 : outside;
        // Nothing of this model lies on the other: nothing was measured.
        if (!(area > 1e-12) && TriangleCount > 0) {
            if (draw)
                cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
            MemoDone();
            return false;
        }
        listing << QString()
                << QStringLiteral("TOTALI\t\t\t\t\t\t") + foundation::FloatToText3(area) + u'\t' + foundation::FloatToText3(cut) + u'\t'
                       + foundation::FloatToText3(std::fabs(fill)) + u'\t' + foundation::FloatToText3(area3D);
        meanDifference = area > 0.001 ? (std::fabs(cut) - std::fabs(fill)) / area : 0;
        listing << QStringLiteral("DIFFERENZA DI QUOTA MEDIA DI COMPENSO :") + foundation::FloatToText3(meanDifference);
        if (outside >= 1e-6)
            listing << QStringLiteral("AREA FUORI DAL MODELLO DI CONFRONTO :") + foundation::FloatToText3(outside);
        if (draw) {
            int32_t h = 0;
            for (int32_t i = 1; i <= PointCount; ++i) {
                if (!pointOn[static_cast<size_t>(i)])
                    continue;
                const double own = Points[i].z, theirs = OtherLevels[i];
                double value = 0;
                QString label;
                switch (drawMode) {
                case 0:
                case 1:
                case 2:
                    value = drawMode == 0 ? own - theirs : (drawMode == 1 ? own : theirs);
                    label = signedText(QStringLiteral(" "), value);
                    break;
                default:
                    value = theirs;
                    label = signedText(QStringLiteral("Qp="), own) + signedText(QStringLiteral(" Qt="), theirs);
                    break;
                }
                cadCheck(Cad->Traccia_simbolo_danome(QStringLiteral("PICCHETTO"), 16, QStringLiteral("ANONIMO"), QStringLiteral("nome"),
                                                     label, Points[i].x, Points[i].y, value, ContourTextHeight * scale,
                                                     ContourTextHeight * scale, 1, 0, 0, &h),
                         "Traccia_simbolo_danome");
            }
            cadCheck(Cad->Zoom_ex(), "Zoom_ex");
            cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
        }
    } catch (const platform::EOleSysError &err) {
        passOnUserCancel(err);
        ShowError(err.message());
        MemoDone();
        return false;
    }
    MemoDone();
    return true;
}

} // namespace terrain
