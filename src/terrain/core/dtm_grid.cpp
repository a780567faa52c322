// The model sampled on a rectangular grid (".grd" values, ".GR1" flags), contour segments cut
// from that grid and the grid drawn as 3D faces. The drawings read the files two rows at a time.
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/safefile.h"
#include "terrain/core/dtm_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>

namespace terrain {

using namespace detail;

namespace {

// Nodes a grid row may hold: the drawings keep two rows of this size.
constexpr long long kGridRowNodes = 262144;

QString rowTooLong()
{
    return tr("Griglia troppo estesa: più di 262144 nodi per riga");
}

// The file itself or, the file system being case-sensitive here, the one entry of its folder
// whose name differs only in case (".GR1" written, ".gr1" asked for).
QString findCaseless(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    const QString wanted = info.fileName();
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

void appendDouble(QByteArray &bytes, double v)
{
    char b[8];
    qToLittleEndian(v, b);
    bytes.append(b, 8);
}

// The grid files opened for reading, their header checked against their sizes.
class TGridReader
{
public:
    double zmin = 0, zmax = 0, x0 = 0, y0 = 0, dx = 0, dy = 0;
    int32_t nx = 0, ny = 0;
    std::vector<double> values[2];
    std::vector<uint8_t> flags[2];

    // False with the reason for the memo.
    bool open(const QString &grdName, QString &reason)
    {
        const QString grd = findCaseless(grdName);
        const QString gr1 = findCaseless(replaceExtension(grdName, QStringLiteral(".gr1")));
        if (grd.isEmpty() || gr1.isEmpty()) {
            reason = tr("Griglia non generata");
            return false;
        }
        m_grd.setFileName(grd);
        m_gr1.setFileName(gr1);
        if (!m_grd.open(QIODevice::ReadOnly) || !m_gr1.open(QIODevice::ReadOnly)) {
            reason = tr("Griglia non generata");
            return false;
        }
        reason = tr("Griglia corrotta");
        double head[8];
        if (m_grd.read(reinterpret_cast<char *>(head), sizeof head) != sizeof head)
            return false;
        for (double &v : head) {
            v = qFromLittleEndian(v);
            if (!std::isfinite(v))
                return false;
        }
        zmin = head[0];
        zmax = head[1];
        x0 = head[2];
        y0 = head[3];
        dx = head[4];
        dy = head[5];
        // Counts far outside what a file can hold are damage, not grids.
        if (std::fabs(head[6]) > 1e12 || std::fabs(head[7]) > 1e12)
            return false;
        const long long cx = roundEven(head[6]), cy = roundEven(head[7]);
        if (cx * cy <= 0 || cx < 1 || cy < 1)
            return false;
        if (cx + 1 > kGridRowNodes) {
            reason = rowTooLong();
            return false;
        }
        const long long nodes = (cx + 1) * (cy + 1);
        if (m_grd.size() != 8 * (8 + nodes) || m_gr1.size() != nodes)
            return false;
        nx = static_cast<int32_t>(cx);
        ny = static_cast<int32_t>(cy);
        for (int k = 0; k < 2; ++k) {
            values[k].resize(static_cast<size_t>(nx) + 1);
            flags[k].resize(static_cast<size_t>(nx) + 1);
        }
        return true;
    }

    // Reads the next row of the files into buffer k.
    bool readRow(int k)
    {
        const qint64 n = static_cast<qint64>(nx) + 1;
        if (m_grd.read(reinterpret_cast<char *>(values[k].data()), 8 * n) != 8 * n
            || m_gr1.read(reinterpret_cast<char *>(flags[k].data()), n) != n)
            return false;
        for (double &v : values[k])
            v = qFromLittleEndian(v);
        return true;
    }

    TRpoint node(int k, int32_t c, int32_t r) const
    {
        return TRpoint{x0 + c * dx, y0 + r * dy, values[k][static_cast<size_t>(c)]};
    }

private:
    QFile m_grd, m_gr1;
};

} // namespace

void TDtm_Eng::BuildGrid()
{
    const auto refuse = [&](const QString &reason) {
        SetMemo(1, tr("Errore"));
        SetMemo(2, reason);
        ShowError(reason);
    };
    if (!HasTriangles()) {
        refuse(tr("DTM non generato: il modello non ha triangoli."));
        return;
    }
    Name = replaceExtension(Name, QStringLiteral(".grd"));
    const double dx = GridStepX, dy = GridStepY;
    if (!(dx > 0 && dy > 0 && std::isfinite(dx) && std::isfinite(dy))) {
        refuse(tr("Passo della griglia non valido"));
        return;
    }
    ComputeNormals();
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY, zmin = INFINITY, zmax = -INFINITY;
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        if (!CornersValid(t))
            continue;
        for (const int32_t p : {Triangles[t].a, Triangles[t].b, Triangles[t].c}) {
            const TRpoint &q = Points[p];
            xmin = std::min(xmin, q.x);
            xmax = std::max(xmax, q.x);
            ymin = std::min(ymin, q.y);
            ymax = std::max(ymax, q.y);
            zmin = std::min(zmin, q.z);
            zmax = std::max(zmax, q.z);
        }
    }
    if (!(xmin <= xmax)) {
        refuse(tr("Nessun triangolo nel modello"));
        return;
    }
    const double noData = zmin - (zmax - zmin) * 0.01;
    const double fx = (xmax - xmin) / dx + 0.5, fy = (ymax - ymin) / dy + 0.5;
    if (!(fx < 2.0 * kGridRowNodes) || !(fy < 2e9) || roundEven(fx) + 1 > kGridRowNodes) {
        refuse(rowTooLong());
        return;
    }
    const long long nx = roundEven(fx), ny = roundEven(fy);

    // The two files are one family, put in place together (and kept in the action's file set):
    // a failure or a kill leaves both grids old or both new. The header's first two values, the
    // levels' range, are known only at the end: the rows go to a scratch file beside the grid,
    // copied after the header once they are all computed.
    platform::StagedFile rows(Name), grd(Name), gr1(replaceExtension(Name, QStringLiteral(".GR1")));
    const auto failed = [&](const platform::StagedFile &f) {
        refuse(platform::describeFileFailure(f.failure()));
    };
    for (platform::StagedFile *f : {&rows, &grd, &gr1})
        if (!f->open()) {
            failed(*f);
            return;
        }
    QByteArray bytes;
    SetMemo(1, QStringLiteral("Generazione griglia"));
    QByteArray flagRow;
    for (long long r = 0; r <= ny; ++r) {
        ProcessMessages();
        SetMemo(2, QStringLiteral("Riga : ") + QString::number(r) + u'/' + QString::number(ny));
        bytes.clear();
        flagRow.clear();
        for (long long c = 0; c <= nx; ++c) {
            TRpoint p{xmin + static_cast<double>(c) * dx, ymin + static_cast<double>(r) * dy, 0};
            const bool on = SmoothElevationAt(p);
            const double z = on ? p.z : noData;
            zmin = std::min(zmin, z);
            zmax = std::max(zmax, z);
            appendDouble(bytes, z);
            flagRow.append(on ? char(1) : char(0));
        }
        if (!rows.write(bytes)) {
            failed(rows);
            return;
        }
        if (!gr1.write(flagRow)) {
            failed(gr1);
            return;
        }
    }
    if (!rows.finish()) {
        failed(rows);
        return;
    }
    bytes.clear();
    for (const double v : {zmin, zmax, xmin, ymin, dx, dy, static_cast<double>(nx), static_cast<double>(ny)})
        appendDouble(bytes, v);
    if (!grd.write(bytes)) {
        failed(grd);
        return;
    }
    QFile scratch(rows.temporaryPath());
    if (!scratch.open(QIODevice::ReadOnly)) {
        refuse(platform::describeFileFailure(platform::readFailure(scratch.fileName(), EIO)));
        return;
    }
    for (;;) {
        const QByteArray piece = scratch.read(qint64{1} << 20);
        if (piece.isEmpty())
            break;
        if (!grd.write(piece)) {
            failed(grd);
            return;
        }
    }
    if (scratch.error() != QFileDevice::NoError) {
        refuse(platform::describeFileFailure(platform::readFailure(scratch.fileName(), EIO)));
        return;
    }
    scratch.close();
    rows.cancel();
    platform::FileFailure failure;
    if (!grd.finish() || !gr1.finish() || !platform::commitStagedFiles({&grd, &gr1}, &failure)) {
        const platform::StagedFile &f = grd.failure().error != 0 ? grd : gr1;
        refuse(platform::describeFileFailure(f.failure().error != 0 ? f.failure() : failure));
        return;
    }
    MemoDone();
}

namespace {

bool gridFailure(TDtm_Eng &e, const QString &reason)
{
    e.SetMemo(1, tr("Errore"));
    e.SetMemo(2, reason);
    return false;
}

// A grid file that ends before its rows do.
struct TGridCut {
};

// Runs a grid drawing: a failed CAD call or a cut file ends it with the reason in the memo,
// where the dialog reads it.
template <class F>
bool gridProduct(TDtm_Eng &e, F &&body)
{
    try {
        body();
        return true;
    } catch (const platform::EOleSysError &err) {
        passOnUserCancel(err);
        return gridFailure(e, err.message());
    } catch (const TGridCut &) {
        return gridFailure(e, tr("Griglia corrotta"));
    }
}

// Where a level crosses the edges of one grid triangle, in corner order, each place once (a
// corner on the level is where two edges cross it). A flat triangle crosses no level: the
// level lies on it, and no line of it is a contour, as in the model's own contours.
int cutGridTriangle(const TRpoint P[3], double level, TRpoint out[3])
{
    if ((std::fabs(P[1].z - P[0].z) + std::fabs(P[2].z - P[1].z) + std::fabs(P[0].z - P[2].z)) / 3 <= 1e-10)
        return 0;
    int n = 0;
    for (int j = 0; j < 3; ++j) {
        const TRpoint &p = P[j], &q = P[(j + 1) % 3];
        double t = -1;
        if (std::fabs(p.z - q.z) > 1e-10)
            t = (level - p.z) / (q.z - p.z);
        else if (std::fabs(p.z - level) <= 1e-10)
            t = 0;
        if (!(t >= -1e-10 && t <= 1.0000000001))
            continue;
        const TRpoint x{(1 - t) * p.x + t * q.x, (1 - t) * p.y + t * q.y, level};
        bool again = false;
        for (int k = 0; k < n; ++k)
            again = again || (std::fabs(x.x - out[k].x) <= 1e-10 && std::fabs(x.y - out[k].y) <= 1e-10);
        if (!again)
            out[n++] = x;
    }
    return n;
}

} // namespace

bool TDtm_Eng::DrawSmoothContours(bool newDrawing, int kind, double minimumLevel, bool automaticMinimum)
{
    // The drawing is always a new one made of segments.
    (void)newDrawing;
    (void)kind;
    // The drawing reads the grid alone, but only after a model: without one it says so.
    if (Valid == 0)
        return gridFailure(*this, tr("DTM non generato: il modello non ha triangoli."));
    if (!Cad) {
        ShowError(tr("Server CAD non collegato"));
        return false;
    }
    Name = replaceExtension(Name, QStringLiteral(".grd"));
    TGridReader grid;
    QString reason;
    if (!grid.open(Name, reason))
        return gridFailure(*this, reason);
    const double interval = ContourInterval;
    if (!(interval >= 1e-10) || !std::isfinite(interval))
        return gridFailure(*this, tr("Equidistanza delle curve non valida"));
    const double zmax = grid.zmax + interval, zmin = grid.zmin - interval;
    const double scale = DrawingScale / 100;
    int d = 101 - LabelDensity;
    if (d < 1 || d > 100)
        d = 100;
    const long long band = std::max(1LL, static_cast<long long>(d) * grid.ny * 10 / 100);
    const double frac = interval - std::trunc(interval);
    int p = 0;
    if (frac > 1e-10)
        p = -static_cast<int>(roundEven(std::log(frac) / std::log(10.0)));
    const double unit = std::pow(10.0, -p);
    double start = std::trunc(zmin / unit) * unit;
    double end = std::trunc(zmax / unit) * unit;
    if (!automaticMinimum) {
        start = minimumLevel;
        if (end - minimumLevel < 1e-10)
            end = minimumLevel + 1;
    }
    const double levels = (end - start) / interval;
    if (!std::isfinite(levels) || levels + 1 > static_cast<double>(kMaxContourLevels))
        return gridFailure(*this, tr("Troppi livelli di curve"));
    const long long n = roundEven(levels);
    const long long every = roundEven(MainContourEvery);
    const auto isMain = [&](long long k) { return every != 0 && k % every == 0; };

    return gridProduct(*this, [&] {
        detail::newDrawing(*this);
        cadCheck(Cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        SetMemo(1, QStringLiteral("Creazione file disegno Curve di livello"));
        std::vector<uint8_t> labelable(static_cast<size_t>(std::max(0LL, n + 1)), 0);
        int32_t h = 0;
        int64_t drawn = 0; // contour lines given to the drawing
        double lowest = INFINITY, highest = -INFINITY; // of the nodes on the model
        if (!grid.readRow(0))
            throw TGridCut{};
        for (int32_t r = 0; r < grid.ny; ++r) {
            const int lo = r % 2, hi = 1 - lo;
            if (!grid.readRow(hi))
                throw TGridCut{};
            SetMemo(2, QStringLiteral("Riga : ") + QString::number(r) + u'/' + QString::number(grid.ny - 1));
            ProcessMessages();
            if (r % band == 0)
                for (long long k = 0; k <= n; ++k)
                    labelable[static_cast<size_t>(k)] = isMain(k);
            for (int32_t c = 0; c < grid.nx; ++c) {
                const size_t c0 = static_cast<size_t>(c), c1 = c0 + 1;
                if (!(grid.flags[lo][c0] == 1 && grid.flags[lo][c1] == 1 && grid.flags[hi][c1] == 1 && grid.flags[hi][c0] == 1))
                    continue;
                const TRpoint A = grid.node(lo, c, r), B = grid.node(lo, c + 1, r), C = grid.node(hi, c + 1, r + 1),
                              D = grid.node(hi, c, r + 1);
                for (const TRpoint *q : {&A, &B, &C, &D})
                    if (std::isfinite(q->z)) {
                        lowest = std::min(lowest, q->z);
                        highest = std::max(highest, q->z);
                    }
                const TRpoint tris[2][3] = {{A, B, C}, {C, D, A}};
                for (const auto &P : tris) {
                    // Levels outside the triangle's span cross nothing: only those near it are cut.
                    const double tlo = std::min({P[0].z, P[1].z, P[2].z}), thi = std::max({P[0].z, P[1].z, P[2].z});
                    if (!std::isfinite(tlo) || !std::isfinite(thi))
                        continue;
                    const double k0d = std::max(0.0, std::floor((tlo - start) / interval) - 1);
                    const double k1d = std::min(static_cast<double>(n), std::ceil((thi - start) / interval) + 1);
                    if (!(k0d <= k1d))
                        continue;
                    for (long long k = static_cast<long long>(k0d); k <= static_cast<long long>(k1d); ++k) {
                        const double level = start + static_cast<double>(k) * interval;
                        TRpoint x[3];
                        const int cuts = cutGridTriangle(P, level, x);
                        if (cuts < 2)
                            continue;
                        // A triangle not flat meets a level at two places at most.
                        const int32_t layer = isMain(k) ? 11 : 10;
                        cadCheck(Cad->traccia_retta(x[0].x, x[0].y, level, x[1].x, x[1].y, level, layer, 0, &h), "traccia_retta");
                        ++drawn;
                        if (labelable[static_cast<size_t>(k)]) {
                            cadCheck(Cad->traccia_Testo(x[0].x, x[0].y, level, foundation::FloatToTextN(p + 2, level),
                                                        ContourTextHeight * scale, 0, false, 11, 0, &h),
                                     "traccia_Testo");
                            labelable[static_cast<size_t>(k)] = 0;
                        }
                    }
                }
            }
        }
        cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
        if (PointsEditor) {
            PointsEditor->SetTextHeight(ContourTextHeight * scale);
            PointsEditor->DrawPointsAnew(true);
        }
        // No level crosses the grid (a model all at one level, one too small for a cell of
        // the grid, levels chosen beside it): said, as the model's own contours say it, and no
        // edge of the grid is drawn as a contour. The last contours' drawing stays as it was.
        if (drawn > 0)
            saveCompanionDrawing(*this, QStringLiteral("CurveSmussate"));
        if (drawn == 0) {
            QString why;
            if (!(lowest <= highest))
                why = tr("nessuna cella della griglia è tutta sul modello");
            else if (highest - lowest <= 1e-10)
                why = tr("il modello è tutto alla quota ") + foundation::FloatToText3(lowest);
            else
                why = tr("nessun livello da ") + foundation::FloatToText3(start) + tr(" a ")
                    + foundation::FloatToText3(start + static_cast<double>(n) * interval) + tr(" incontra la griglia (quote da ")
                    + foundation::FloatToText3(lowest) + tr(" a ") + foundation::FloatToText3(highest) + QStringLiteral(")");
            tellNoContours(*this, why);
            return;
        }
        MemoDone();
    });
}

bool TDtm_Eng::DrawGridMesh()
{
    // The drawing reads the grid alone, but only after a model: without one it says so.
    if (Valid == 0)
        return gridFailure(*this, tr("DTM non generato: il modello non ha triangoli."));
    if (!Cad) {
        ShowError(tr("Server CAD non collegato"));
        return false;
    }
    Name = replaceExtension(Name, QStringLiteral(".grd"));
    TGridReader grid;
    QString reason;
    if (!grid.open(Name, reason))
        return gridFailure(*this, reason);
    const double k = VerticalScale;
    return gridProduct(*this, [&] {
        detail::newDrawing(*this);
        cadCheck(Cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        SetMemo(1, QStringLiteral("Generazione disegno 3D"));
        int32_t h = 0;
        if (!grid.readRow(0))
            throw TGridCut{};
        for (int32_t r = 0; r < grid.ny; ++r) {
            const int lo = r % 2, hi = 1 - lo;
            if (!grid.readRow(hi))
                throw TGridCut{};
            SetMemo(2, QStringLiteral("Riga : ") + QString::number(r) + u'/' + QString::number(grid.ny - 1));
            ProcessMessages();
            for (int32_t c = 0; c < grid.nx; ++c) {
                const TRpoint a = grid.node(lo, c, r), b = grid.node(lo, c + 1, r), cc = grid.node(hi, c + 1, r + 1),
                              d = grid.node(hi, c, r + 1);
                cadCheck(Cad->traccia_3D_QUAD(a.x, a.y, a.z * k, b.x, b.y, b.z * k, cc.x, cc.y, cc.z * k, d.x, d.y, d.z * k, false,
                                              28, 0, &h),
                         "traccia_3D_QUAD");
            }
        }
        saveCompanionDrawing(*this, QStringLiteral("Mesh3D"));
        cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
        MemoDone();
    });
}

} // namespace terrain
