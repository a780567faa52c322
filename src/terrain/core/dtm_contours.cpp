// Contour lines of the triangulated model drawn through the CAD server.
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/core/largepages.h"
#include "terrain/core/CurveLivelloObj.h"
#include "terrain/core/dtm_internal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <limits>
#include <memory>

namespace terrain {

using namespace detail;

namespace {

QString prototypeOf(const TDtm_Eng &e)
{
    if (!e.PrototypeDrawing.isEmpty())
        return e.PrototypeDrawing;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".DIS");
}

} // namespace

namespace detail {
void newDrawing(TDtm_Eng &e)
{
    cadCheck(e.Cad->Nuovo_disegno(prototypeOf(e)), "Nuovo_disegno");
}

void saveCompanionDrawing(TDtm_Eng &e, const QString &suffix)
{
    const QString dxf = foundation::CompanionDxfName(e.Name, suffix);
    // The CAD module replaces the file itself: kept first in the product's action, so that a kill
    // while it writes leaves a journal that puts the drawing saved before back.
    if (platform::FileFailure failure; !platform::keepInOpenFileSet(dxf, &failure))
        throw foundation::EInOutError(platform::describeFileFailure(failure));
    try {
        cadCheck(e.Cad->Salva_disegno(dxf), "Salva_disegno");
    } catch (const platform::EOleSysError &err) {
        passOnUserCancel(err);
        // What was drawn is in no file: the plan goes back to what the files hold, this
        // product's drawing saved before or, with none, the points of the book on a new drawing
        // (never a blank plan), and the memo says the drawing was not saved. The failure itself
        // is told by the product's guard.
        const QString saved = platform::findFileCaseless(dxf);
        try {
            if (saved.isEmpty()) {
                cadCheck(e.Cad->Nuovo_disegno(prototypeOf(e)), "Nuovo_disegno");
                if (e.PointsEditor)
                    e.PointsEditor->DrawPointsAnew(true);
            } else {
                cadCheck(e.Cad->Apri_disegno(saved, prototypeOf(e)), "Apri_disegno");
            }
        } catch (const platform::EOleSysError &) {
            // A plan that cannot be brought back (the user kept it at the CAD window's question,
            // a saved drawing that cannot be read) stays as drawn; the memo still tells.
        }
        e.SetMemo(1, tr("Disegno non salvato: ") + QFileInfo(dxf).fileName());
        e.SetMemo(2, saved.isEmpty() ? tr("Nessun disegno salvato") : tr("Il disegno salvato resta com'era"));
        throw;
    }
    cadCheck(e.Cad->AggiungiInListaFilesDXF(dxf), "AggiungiInListaFilesDXF");
}
} // namespace detail

void TDtm_Eng::drawBoundary()
{
    int32_t h = 0;
    const double k = Draw3D;
    const auto side = [&](const TRpoint &a, const TRpoint &b, int32_t layer) {
        cadCheck(Cad->traccia_retta(a.x, a.y, a.z * k, b.x, b.y, b.z * k, layer, 0, &h), "traccia_retta");
    };
    for (int32_t i = 0; i + 1 <= BoundaryCount; ++i)
        side(Boundary[i], Boundary[i + 1], 29);
    for (int32_t hole = 1; hole <= HoleCount; ++hole) {
        int32_t first = 0, last = 0;
        HoleSlots(*this, hole, first, last);
        if (last - first + 1 < 4)
            continue;
        for (int32_t i = first; i < last; ++i)
            side(Boundary[i], Boundary[i + 1], 31);
    }
}

void TDtm_Eng::DrawContours(bool newDrawing, int kind, double minimumLevel, bool automaticMinimum)
{
    if (!(ContourInterval >= 1e-10) || !std::isfinite(ContourInterval))
        return;
    if (!Cad) {
        ShowError(tr("Server CAD non collegato"));
        return;
    }
    guardedProduct(*this, [&] { runContours(newDrawing, kind, minimumLevel, automaticMinimum); });
}

bool TDtm_Eng::runContours(bool newDrawing, int kind, double minimumLevel, bool automaticMinimum)
{
    const double scale = DrawingScale / 100;
    if (newDrawing)
        detail::newDrawing(*this);
    cadCheck(Cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    const double interval = ContourInterval;
    const double frac = interval - std::trunc(interval);
    int decimals = 0;
    if (std::fabs(frac) > 1e-10)
        decimals = 1 - static_cast<int>(roundEven(std::log(std::fabs(frac)) / std::log(10.0)));

    double zmin = INFINITY, zmax = -INFINITY;
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        if (!CornersValid(t))
            continue;
        for (int32_t p : {Triangles[t].a, Triangles[t].b, Triangles[t].c}) {
            zmin = std::min(zmin, Points[p].z);
            zmax = std::max(zmax, Points[p].z);
        }
    }
    if (!(zmin <= zmax)) {
        zmin = zmax = 0;
    }
    const double unit = std::pow(10.0, decimals);
    double start = std::trunc(zmin * unit) / unit - 3 * interval;
    double end = zmax + 3 * interval;
    if (!automaticMinimum) {
        start = minimumLevel;
        if (end - start < 1e-10)
            end = minimumLevel + 1;
    }
    // A level count no drawing could hold (a tiny interval, a far minimum) is refused before
    // anything is laid out for it.
    const double levelCount = (end - start) / interval;
    if (!std::isfinite(levelCount) || levelCount + 1 > static_cast<double>(kMaxContourLevels)) {
        cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
        ShowError(tr("Troppi livelli di curve"));
        return false;
    }
    const long long n = roundEven(levelCount);
    SetMemo(1, QStringLiteral("Curve di livello: n° ") + QString::number(n) + QStringLiteral(" livelli"));
    const long long every = roundEven(MainContourEvery);

    // Triangles by the levels they can reach, each list in triangle order: counted first, then
    // laid out in one array (level k's triangles from levelStart[k] to levelStart[k + 1]). A
    // triangle is listed at the levels within a margin of its elevations (far wider than the
    // cut's tolerances), so every triangle that gives a level a chord is listed there; flat
    // triangles, which give none, are not listed.
    const size_t levels = static_cast<size_t>(std::max(0LL, n + 1));
    const auto levelAt = [&](long long k) { return start + k * interval; }; // as the drawing loop
    const auto levelRange = [&](int32_t t, long long &k0, long long &k1) {
        const double a = Points[Triangles[t].a].z, b = Points[Triangles[t].b].z, c = Points[Triangles[t].c].z;
        k0 = 0;
        k1 = -1;
        if ((std::fabs(b - a) + std::fabs(c - b) + std::fabs(a - c)) / 3 <= 1e-10)
            return;
        const double lo = std::min({a, b, c}), hi = std::max({a, b, c});
        const double margin = 1e-8 * (1 + std::fabs(lo) + std::fabs(hi) + (hi - lo));
        const double from = lo - margin, to = hi + margin;
        const double f0 = std::floor((from - start) / interval), f1 = std::ceil((to - start) / interval);
        if (!(f0 <= static_cast<double>(n) && f1 >= 0))
            return;
        k0 = std::max(0LL, static_cast<long long>(f0) - 1);
        k1 = std::min(n, static_cast<long long>(f1) + 1);
        while (k0 <= k1 && levelAt(k0) < from)
            ++k0;
        while (k1 >= k0 && levelAt(k1) > to)
            --k1;
    };
    // Each triangle's range of levels is worked out once (the pass over the corners is the
    // costly part) and kept, as level numbers, for the second pass that lays the lists out.
    std::vector<size_t> levelStart(levels + 1, 0);
    const size_t triangles = static_cast<size_t>(std::max(TriangleCount, 0));
    const auto ranges = std::make_unique_for_overwrite<int32_t[]>(2 * triangles + 2);
    platform::AdviseLargePages(ranges.get(), sizeof(int32_t) * 2 * triangles);
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        long long k0 = 0, k1 = -1;
        if (n >= 0 && CornersValid(t))
            levelRange(t, k0, k1);
        // 0 <= k0 and k1 <= n < levels, which an int32 holds (the level lists have one
        // entry each); an empty range stays empty.
        ranges[2 * static_cast<size_t>(t - 1)] = static_cast<int32_t>(k0);
        ranges[2 * static_cast<size_t>(t - 1) + 1] = static_cast<int32_t>(k1);
        for (long long k = k0; k <= k1; ++k)
            ++levelStart[static_cast<size_t>(k) + 1];
    }
    for (size_t k = 1; k <= levels; ++k)
        levelStart[k] += levelStart[k - 1];
    const auto byLevel = std::make_unique_for_overwrite<int32_t[]>(std::max<size_t>(1, levelStart[levels]));
    platform::AdviseLargePages(byLevel.get(), sizeof(int32_t) * levelStart[levels]);
    {
        std::vector<size_t> fill(levelStart.begin(), levelStart.end() - 1);
        for (int32_t t = 1; t <= TriangleCount; ++t) {
            const int32_t k0 = ranges[2 * static_cast<size_t>(t - 1)], k1 = ranges[2 * static_cast<size_t>(t - 1) + 1];
            for (int32_t k = k0; k <= k1; ++k)
                byLevel[fill[static_cast<size_t>(k)]++] = t;
        }
    }

    int32_t h = 0;
    int64_t drawn = 0; // chords and lines given to the drawing
    constexpr size_t kCutLookahead = 8;
    TListCorde chords(start);
    chords.ReservePoints(PointCount);
    for (long long k = 0; k <= n; ++k) {
        const double level = levelAt(k);
        const bool main = every != 0 && k % every == 0;
        const int32_t layer = main ? 11 : 10;
        SetMemo(2, QString::number(k));
        ProcessMessages();
        chords.Reset(level);
        // A level's triangles lie all over the model: their records and corners are asked for
        // a few triangles ahead (the records first, the corners once the record is in), so
        // the memory waits of several triangles overlap.
        const size_t levelEnd = levelStart[static_cast<size_t>(k) + 1];
        for (size_t i = levelStart[static_cast<size_t>(k)]; i < levelEnd; ++i) {
            if (i + 2 * kCutLookahead < levelEnd)
                __builtin_prefetch(&Triangles[byLevel[i + 2 * kCutLookahead]]);
            if (i + kCutLookahead < levelEnd) {
                const TTinTriangle &ahead = Triangles[byLevel[i + kCutLookahead]];
                __builtin_prefetch(&Points[ahead.a]);
                __builtin_prefetch(&Points[ahead.b]);
                __builtin_prefetch(&Points[ahead.c]);
            }
            const int32_t t = byLevel[i];
            const TTinTriangle &tr = Triangles[t];
            const TRpoint &pa = Points[tr.a], &pb = Points[tr.b], &pc = Points[tr.c];
            const double x[4] = {pa.x, pb.x, pc.x, pa.x}, y[4] = {pa.y, pb.y, pc.y, pa.y}, z[4] = {pa.z, pb.z, pc.z, pa.z};
            const int32_t pts[4] = {tr.a, tr.b, tr.c, tr.a};
            chords.CutTriangle(x, y, z, pts);
        }
        const double dz = level * Draw3D;
        if (kind == 0) {
            for (const TContourChord &c : chords.AllChords()) {
                cadCheck(Cad->traccia_retta(c.v[0].x, c.v[0].y, dz, c.v[1].x, c.v[1].y, dz, layer, 0, &h), "traccia_retta");
                ++drawn;
            }
            continue;
        }
        const QString label = main ? QStringLiteral(" ") + foundation::FloatToTextN(decimals, level) : QString();
        while (auto line = chords.NextLine()) {
            for (int32_t i = 1; i <= line->Count(); ++i) {
                const TRpoint p = line->Point(i);
                cadCheck(Cad->set_punto(p.x, p.y, dz, i), "set_punto");
            }
            cadCheck(Cad->traccia_Spline_Fitting(kind == 1 ? 0 : 1, line->Closed(), line->Count(), kind == 1 ? 1 : 0,
                                                 ContourTextHeight * scale, layer, label, ContourTextHeight * scale, true, 0, &h),
                     "traccia_Spline_Fitting");
            ++drawn;
        }
    }
    drawBoundary();
    cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
    if (newDrawing) {
        if (PointsEditor) {
            PointsEditor->SetTextHeight(ContourTextHeight * scale);
            PointsEditor->DrawPointsAnew(false);
        }
        cadCheck(Cad->Zoom_ex(), "Zoom_ex");
        // A run that draws no contour keeps the last contours' drawing, as a failed
        // triangulation keeps the last model.
        if (drawn > 0)
            saveCompanionDrawing(*this, QStringLiteral("Curvelivello"));
    } else {
        cadCheck(Cad->Zoom_ex(), "Zoom_ex");
    }
    // No level crosses the model (one at a single level, or levels chosen beside it): said, as
    // an empty drawing alone would leave the user guessing.
    if (drawn == 0) {
        const QString why = zmax - zmin <= 1e-10
            ? tr("il modello è tutto alla quota ") + foundation::FloatToText3(zmin)
            : tr("nessun livello da ") + foundation::FloatToText3(levelAt(0)) + tr(" a ") + foundation::FloatToText3(levelAt(n))
                + tr(" incontra il modello (quote da ") + foundation::FloatToText3(zmin) + tr(" a ") + foundation::FloatToText3(zmax)
                + QStringLiteral(")");
        tellNoContours(*this, why);
        return true;
    }
    MemoDone();
    return true;
}

} // namespace terrain
