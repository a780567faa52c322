// The model handed to the triangulation library and its result taken back.
#include "foundation/core/mie_routine.h"
#include "platform/core/largepages.h"
#include "terrain/core/dtm_internal.h"
#include "terrain/core/triangulation/triangulation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace terrain {

using namespace detail;
namespace tri = triangulation;

// Hands the model to the triangulation library and takes its triangles back. Points are checked
// and copied to flat arrays, constrained edges are filtered into segments, and each hole gets a
// seed point just off one of its sides. The library counts from 0 and the engine from 1, so
// numbers shift by one on the way in and out. With a boundary, triangles outside it are dropped
// and the rest renumbered. Valid is cleared first and set again only after triangles have been
// taken; each earlier return shows an error and calls TrianglesChanged.
bool TDtm_Eng::holeInteriorPoint(int k, double &x, double &y) const
{
    int32_t first = 0, last = 0;
    HoleSlots(*this, k, first, last);
    const int32_t n = last - first + 1;
    if (n < 2)
        return false;
    const std::span<const TRpoint> hole(Boundary.data() + first, static_cast<size_t>(n));
    // Sides are tried in order, and the first one that has a length and a midpoint inside the
    // boundary supplies the point.
    for (int32_t i = first; i < last; ++i) {
        const TRpoint &a = Boundary[i], &b = Boundary[i + 1];
        // Coincident ends give no direction to take a normal from.
        if (foundation::Distance3D(a, b) < 1e-10)
            continue;
        const TRpoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        // Without a boundary every midpoint counts as inside, so a hole still gets its point.
        if (BoundaryCount >= 3 && !foundation::PointInPolygon(boundarySpan(*this), BoundaryCount, mid))
            continue;
        TRpoint nv;
        foundation::PlanNormalVector(a, b, nv);
        // The point sits 0.05 normals off the side's midpoint: from (10, 0) with normal (0, 1) it
        // is (10, 0.05), or (10, -0.05) when the first falls outside the hole. Under four slots
        // the test is skipped and the first offset stands.
        TRpoint p{mid.x + 0.05 * nv.x, mid.y + 0.05 * nv.y, 0};
        if (n >= 4 && !foundation::PointInPolygon(hole, n - 1, p))
            p = TRpoint{mid.x - 0.05 * nv.x, mid.y - 0.05 * nv.y, 0};
        x = p.x;
        y = p.y;
        return true;
    }
    // x and y are left as they were, and the caller gives up the triangulation.
    return false;
}

namespace {

// What the user reads when the library refuses the model: the library's own words are for its
// developers, so each result is said here, in the program's words, with what to do about it.
QString libraryRefusal(int32_t result, bool withHoles)
{
    switch (result) {
    case tri::kTriCrossing:
        return tr("Triangolazione non eseguita: due linee di rottura si incrociano. "
                            "Correggerle in modo che si tocchino solo negli estremi.");
    case tri::kTriOpenHole:
        return tr("Triangolazione non eseguita: un foro non è chiuso da linee di rottura o cade fuori dai "
                            "punti del modello. Chiudere il contorno del foro con linee di rottura o toglierlo.");
    // One result covers two causes, told apart by whether any hole seeds were sent with the
    // points.
    case tri::kTriNoTriangle:
        return withHoles ? tr("Triangolazione non eseguita: tutti i triangoli cadono dentro i fori. "
                                        "Controllare i contorni dei fori.")
                         : tr("Triangolazione non eseguita: i punti del modello sono tutti allineati e non "
                                        "formano alcun triangolo. Aggiungere punti fuori dall'allineamento.");
    default:
        return tr("Triangolazione non riuscita: memoria insufficiente o errore della libreria di "
                            "triangolazione. Ridurre il numero dei punti o usare il motore STANDARD.");
    }
}

} // namespace

void TDtm_Eng::TriangulateLibrary()
{
    // Cleared before the checks, so a refused run does not leave the old triangulation marked
    // valid.
    Valid = 0;
    SetMemo(1, tr("Triangolazione in progress"));
    const int32_t n = PointCount;
    // Refused before the library sees them, so that the message can name the point.
    if (n < 3) {
        ShowError(tr("Triangolazione non eseguita: servono almeno tre punti non allineati, il modello ne ha ") +
                  QString::number(std::max(n, 0)) +
                  tr(". Controllare il file dei punti, i limiti di quota e la frontiera."));
        TrianglesChanged();
        return;
    }
    // Only x and y are tested here; z merely travels along as an attribute.
    for (int32_t i = 1; i <= n; ++i)
        if (!std::isfinite(Points[i].x) || !std::isfinite(Points[i].y)) {
            // The message names the point by its SourceNumber entry when that is above 0,
            // otherwise by its place in the model: point 7 with SourceNumber[7] = 12 is reported
            // as 12.
            const int32_t row = static_cast<size_t>(i) < SourceNumber.size() && SourceNumber[i] > 0 ? SourceNumber[i] : i;
            ShowError(tr("Triangolazione non eseguita: il punto n° ") + QString::number(row) +
                      tr(" ha coordinate non valide. Correggerlo nel file dei punti."));
            TrianglesChanged();
            return;
        }

    // Filled in full below: no zeroing first, and large pages where the system has them.
    const auto xy = std::make_unique_for_overwrite<double[]>(2 * static_cast<size_t>(n));
    const auto z = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(n));
    const auto numbers = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(n));
    platform::AdviseLargePages(xy.get(), 2 * sizeof(double) * static_cast<size_t>(n));
    platform::AdviseLargePages(z.get(), sizeof(double) * static_cast<size_t>(n));
    platform::AdviseLargePages(numbers.get(), sizeof(int32_t) * static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        // Point 3 goes to xy[4] and xy[5], z[2] and numbers[2], the last still holding 3.
        xy[2 * static_cast<size_t>(i - 1)] = Points[i].x;
        xy[2 * static_cast<size_t>(i - 1) + 1] = Points[i].y;
        z[static_cast<size_t>(i - 1)] = Points[i].z;
        numbers[static_cast<size_t>(i - 1)] = i;
    }

    // Constrained edges outside the boundary or inside a hole are set aside.
    std::vector<int32_t> segments, segmentNumbers;
    // Built once because every edge is tested against it. Left empty, it means no boundary, and no
    // edge is refused on that account.
    std::optional<foundation::TPolygonIndex> boundaryIndex;
    if (BoundaryCount >= 3)
        boundaryIndex.emplace(boundarySpan(*this), BoundaryCount);
    for (int32_t i = 1; i <= EdgeCount; ++i) {
        TDtmEdge &ed = Edges[i];
        if (ed.a < 1 || ed.b < 1 || ed.a > n || ed.b > n) {
            // Zero is no point number, so it marks the edge as set aside in the model itself. If
            // the library then refuses, the mark stays and the next run skips the edge at the test
            // above.
            ed.a = 0;
            continue;
        }
        const TRpoint &a = Points[ed.a], &b = Points[ed.b];
        const TRpoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
        // The midpoint speaks for the whole edge. Points on the boundary count as inside, so edges
        // running along it are kept.
        if (boundaryIndex && !boundaryIndex->InsideOrOn(mid)) {
            ed.a = 0;
            continue;
        }
        bool inHole = false;
        for (int k = 1; k <= HoleCount && !inHole; ++k) {
            int32_t first = 0, last = 0;
            HoleSlots(*this, k, first, last);
            const int32_t hn = last - first + 1;
            if (hn < 4)
                continue;
            const std::span<const TRpoint> hole(Boundary.data() + first, static_cast<size_t>(hn));
            // Edges along a hole's outline are needed as segments, since the library answers
            // kTriOpenHole for a hole they do not close.
            inHole = foundation::PointInPolygonClear(hole, hn - 1, mid, 0.01);
        }
        if (inHole) {
            ed.a = 0;
            continue;
        }
        // Taken before the two ends are pushed, so it is the segment's own place from 0: at the
        // third kept edge segments holds 4 numbers and the marker is 2.
        segmentNumbers.push_back(static_cast<int32_t>(segments.size() / 2));
        segments.push_back(ed.a - 1);
        segments.push_back(ed.b - 1);
    }

    std::vector<double> holes;
    for (int k = 1; k <= HoleCount; ++k) {
        int32_t first = 0, last = 0;
        HoleSlots(*this, k, first, last);
        // The same limit as in the edge filter: a hole with fewer than four slots neither removes
        // edges nor sends a seed.
        if (last - first + 1 < 4)
            continue;
        double hx = 0, hy = 0;
        if (!holeInteriorPoint(k, hx, hy)) {
            ShowError(tr("Foro senza un punto interno: triangolazione non eseguita, foro n° ") + QString::number(k));
            TrianglesChanged();
            return;
        }
        holes.push_back(hx);
        holes.push_back(hy);
    }

    // The input only borrows the arrays and vectors above, so they must stay alive and unchanged
    // until the call returns. The two outputs are released at the end.
    tri::TTriangulationIO in, out, vor;
    in.numberofpoints = n;
    in.numberofpointattributes = 1;
    in.pointlist = xy.get();
    in.pointattributelist = z.get();
    in.pointmarkerlist = numbers.get();
    in.numberofsegments = static_cast<int32_t>(segmentNumbers.size());
    in.segmentlist = segments.data();
    in.segmentmarkerlist = segmentNumbers.data();
    in.numberofholes = static_cast<int32_t>(holes.size() / 2);
    in.holelist = holes.data();

    tri::_openiobuffer(80, 80);
    tri::_cleariobuffer();
    // A named copy, because constData points into it for the length of the call.
    const QByteArray switches = Switches.toLatin1();
    const int32_t r = tri::_triangulate(switches.constData(), &in, &out, &vor);
    bool taken = false;
    QString problem;
    if (r == tri::kTriOk) {
        // Checked before the model is written to: three corners a triangle, room for all the
        // triangles, and the same points as were sent. A failure here leaves the model's points
        // and edges as they were.
        if (out.numberofcorners != 3 || out.numberoftriangles > m_capacity.triangles || out.numberofpoints != n) {
            problem = tr("Capacità del modello superata: ") + tr("triangoli");
        } else {
            // Points keep the input order; elevations come back as the attribute.
            for (int32_t i = 0; i < out.numberofpoints; ++i)
                Points[i + 1] = TRpoint{out.pointlist[2 * i], out.pointlist[2 * i + 1],
                                        out.pointattributelist ? out.pointattributelist[i] : Points[i + 1].z};
            PointCount = out.numberofpoints;
            // The edge table is rebuilt from the segments the library returned, which replace the
            // ones sent.
            EdgeCount = 0;
            for (int32_t s = 0; s < out.numberofsegments && EdgeCount < m_capacity.edges; ++s)
                Edges[++EdgeCount] = TDtmEdge{out.segmentlist[2 * s] + 1, out.segmentlist[2 * s + 1] + 1};
            edgesReplaced();
            // With a boundary, triangles whose centroid lies outside it are left out, as the
            // own engine never builds them; an edge whose neighbour went is a boundary edge.
            // Without one every triangle stays under its own number.
            std::vector<int32_t> number;
            int32_t kept = out.numberoftriangles;
            if (BoundaryCount >= 3) {
                // -1 stands for a dropped triangle. If the second and fourth of five lie outside,
                // the table reads 1, -1, 2, -1, 3.
                number.assign(static_cast<size_t>(out.numberoftriangles), -1);
                kept = 0;
                const foundation::TPolygonIndex boundaryIndex(boundarySpan(*this), BoundaryCount);
                for (int32_t t = 0; t < out.numberoftriangles; ++t) {
                    const int32_t *c = out.trianglelist + 3 * t;
                    const TRpoint &a = Points[c[0] + 1], &b = Points[c[1] + 1], &cc = Points[c[2] + 1];
                    const TRpoint g{(a.x + b.x + cc.x) / 3.0, (a.y + b.y + cc.y) / 3.0, 0};
                    if (boundaryIndex.Inside(g))
                        number[static_cast<size_t>(t)] = ++kept;
                }
            }
            const auto numberOf = [&](int32_t t) { return number.empty() ? t + 1 : number[static_cast<size_t>(t)]; };
            // A side is open when it has no neighbour or when its neighbour was dropped. This is
            // why all triangles are numbered before the loop below: a neighbour may come later in
            // the list.
            const auto open = [&](int32_t neighbour) { return neighbour < 0 || numberOf(neighbour) < 0 ? 1 : 0; };
            TriangleCount = kept;
            for (int32_t t = 0; t < out.numberoftriangles; ++t) {
                const int32_t k = numberOf(t);
                if (k < 0)
                    continue;
                const int32_t *c = out.trianglelist + 3 * t;
                const int32_t *nb = out.neighborlist + 3 * t;
                Triangles[k] = TTinTriangle{c[0] + 1, c[1] + 1, c[2] + 1};
                uint8_t *flags = &EdgeFlag(k, 0);
                // Neighbour i sets flag (i + 1) % 3: the list names a side by the corner opposite
                // it, so nb[0] lies across b-c, while the flags go by the corner where the side
                // starts.
                flags[1] = static_cast<uint8_t>(open(nb[0]));
                flags[2] = static_cast<uint8_t>(open(nb[1]));
                flags[0] = static_cast<uint8_t>(open(nb[2]));
            }
            // A boundary that encloses no centroid ends here, after the points and edges have
            // already been replaced.
            taken = TriangleCount > 0;
            if (!taken)
                problem = tr("Nessun triangolo all'interno della frontiera. Controllare che la frontiera racchiuda i "
                             "punti del modello.");
        }
    } else {
        problem = libraryRefusal(r, !holes.empty());
    }
    // Reached on success and on refusal alike. By now the points, edges and triangles have been
    // copied out of the library's lists.
    tri::_freetriangleio(&out);
    tri::_freetriangleio(&vor);
    tri::_freeiobuffer();
    TrianglesChanged();
    if (!taken) {
        ShowError(problem);
        return;
    }
    Valid = 1;
    MemoDone();
}

} // namespace terrain
