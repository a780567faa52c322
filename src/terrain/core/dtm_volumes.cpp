// Cut and fill between the design model and another model of the same area: every design
// triangle meshed into small prisms whose tops follow the difference of the two surfaces, each
// prism split where the difference changes sign.
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_internal.h"
#include "terrain/core/mesh_triangoli.h"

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

QString signedText(const QString &prefix, double v)
{
    // The "+" goes by the text: a value that rounds to zero is written unsigned.
    const QString text = foundation::FloatToText3(v);
    return prefix + (text.startsWith(u'-') ? QString() : QStringLiteral("+")) + text;
}

} // namespace

bool TDtm_Eng::ComputeVolumes(TDtm_Eng *other, int32_t drawMode, QStringList &listing, double &area, double &cut, double &fill,
                              double &meanDifference)
{
    area = cut = fill = meanDifference = 0;
    if (!other || other->Valid != 1)
        return false;
    const bool draw = drawMode >= 0;
    if (draw && !Cad) {
        ShowError(tr("Server CAD non collegato"));
        return false;
    }
    for (int32_t i = 1; i <= PointCount; ++i) {
        TRpoint q = Points[i];
        OtherLevels[i] = other->ElevationAt(q) ? q.z : Points[i].z;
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
        double area3D = 0;
        TMeshTriangolo mesh;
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
            const double mean = (a.z + b.z + c.z) / 3;
            const double a3 = spaceArea(a, b, c), a2 = planArea(a, b, c);
            area3D += a3;
            area += a2;
            if (!mesh.Init(a, b, VolumeStep, c)) {
                ShowError(tr("Passo del calcolo volumi non valido per il triangolo n° ") + QString::number(t));
                if (draw)
                    cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
                MemoDone();
                return false;
            }
            for (int32_t i = 0; i <= mesh.nI; ++i)
                for (int32_t j = 0; j <= mesh.nJ; ++j) {
                    const TRpoint node = mesh.Node(i, j);
                    TRpoint q = node;
                    mesh.Value(i, j) = other->ElevationAt(q) ? q.z - node.z : 0;
                }
            TVolumeSums sums;
            const auto corner = [&](int32_t i, int32_t j) {
                const TRpoint n = mesh.Node(i, j);
                return TRpoint{n.x, n.y, mesh.Value(i, j)};
            };
            for (int32_t i = 0; i < mesh.nI; ++i)
                for (int32_t j = 0; j < mesh.nJ; ++j) {
                    const TRpoint first[3] = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)};
                    measurePrism(*this, first, draw, sums);
                    // In the last column the second half collapses onto the third corner.
                    if (j == mesh.nJ - 1)
                        continue;
                    const TRpoint second[3] = {corner(i + 1, j + 1), corner(i, j + 1), corner(i, j)};
                    measurePrism(*this, second, draw, sums);
                }
            cut += sums.cut;
            fill += sums.fill;
            const double terrain = a2 > 1e-10 ? mean + (std::fabs(sums.cut) - std::fabs(sums.fill)) / a2 : mean;
            listing << QString::number(t) + u'\t' + name(tri.a) + u'\t' + name(tri.b) + u'\t' + name(tri.c) + u'\t'
                           + foundation::FloatToText3(mean) + u'\t' + foundation::FloatToText3(terrain) + u'\t'
                           + foundation::FloatToText3(a2) + u'\t' + foundation::FloatToText3(sums.cut) + u'\t'
                           + foundation::FloatToText3(std::fabs(sums.fill)) + u'\t' + foundation::FloatToText3(a3);
        }
        listing << QString()
                << QStringLiteral("TOTALI\t\t\t\t\t\t") + foundation::FloatToText3(area) + u'\t' + foundation::FloatToText3(cut) + u'\t'
                       + foundation::FloatToText3(std::fabs(fill)) + u'\t' + foundation::FloatToText3(area3D);
        meanDifference = area > 0.001 ? (std::fabs(cut) - std::fabs(fill)) / area : 0;
        listing << QStringLiteral("DIFFERENZA DI QUOTA MEDIA DI COMPENSO :") + foundation::FloatToText3(meanDifference);
        if (draw) {
            int32_t h = 0;
            for (int32_t i = 1; i <= PointCount; ++i) {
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
