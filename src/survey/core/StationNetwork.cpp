/*
 * Turns the stations list and its readings into coordinates and drawings: it fills the points
 * book, solves station positions by spreading out from an origin, and draws the survey and its
 * links through the CAD interface. The routines share one readings book that holds a single
 * station's readings at a time, so each loads a station, works on its rows and then moves to the
 * next, replacing whatever the caller had loaded. Solved coordinates go back into the stations
 * list, which the points book computation then reads, while the link drawing takes its positions
 * from the points book. Rows count from 1 in the lists and in the tables built here.
 */
#include "survey/core/StationNetwork.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/math_topo.h"
#include "platform/core/automation.h"
#include "survey/core/PointBook.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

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

// Host callbacks are optional, and calling an empty std::function throws, so this helper and the
// two below test for one before calling it.
void say(const TNetworkHost &host, const QString &text)
{
    if (host.status)
        host.status(text);
}

void pump(const TNetworkHost &host)
{
    if (host.processMessages)
        host.processMessages();
}

void bar(const TNetworkHost &host, int position, int maximum)
{
    if (host.progress)
        host.progress(position, maximum);
}

// Makes a station active and loads its readings, the book emptied first.
void loadStation(TReadingBook &readings, const TSurveyStation &station)
{
    readings.ClearReadings();
    readings.SetActiveStation(station);
    // LoadReadings takes no station, so it depends on the active station set just above; swapping
    // the two would load for the station of the previous call.
    readings.LoadReadings();
}

// One ordered pair of the network: the reading of station r that reads station i.
struct TLink {
    // Row of the reading in station r's readings, from 1; it finds the same reading again once
    // that station is reloaded.
    int row = 0;
    double Hz = 0.0;
    // In gon, where 100 is horizontal; the formulas turn it into radians by pi / 200.
    double zenith = 0.0;
    double slopeDistance = 0.0;
    // Height of station i above station r, with the instrument and prism heights already taken in.
    double dH = 0.0;
};

} // namespace

// Works in one pass over the stations, filling the book as each station's readings are loaded.
// Fitting and drawing wait until the last point is in, because both act on the book as a whole.
void ComputePointBook(TStationList &stations, TReadingBook &readings, TPointBook &book,
                      const TPointBookSteps &steps, const TNetworkHost &host)
{
    if (steps.clear)
        steps.clear();
    else
        book.ClearPointBook(true);
    // Stations and readings holding a value that is no number (read so from a damaged file)
    // give no point: they are named once at the end, never put at 0.
    QStringList refused;
    // The bar runs in thousandths over the stations and, within each, over its readings, at a
    // bounded rate: a station of a million readings moves it as a hundred small ones do.
    const QString text = tr("CALCOLO COORDINATE");
    const int stationCount = stations.StationCount();
    TProgressPace pace;
    const auto step = [&](int r, int k, int count) {
        if (!pace.due())
            return;
        // Finished stations plus the share of the current one. With 4 stations, reading 5 of 10 at
        // station 3 gives (2 + 0.5) / 4 = 0.625, shown as 625 of 1000. The tests against 0 and 1
        // keep both divisions defined.
        const double done = (r - 1 + (count > 0 ? static_cast<double>(k) / count : 0.0)) / std::max(stationCount, 1);
        if (host.status)
            host.status(text);
        bar(host, static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000), 1000);
    };
    say(host, text);
    bar(host, 0, 1000);
    for (int r = 1; r <= stationCount; ++r) {
        const TSurveyStation station = stations.GetStationRow(r);
        // The test comes before loading, so a refused station contributes neither its own point
        // nor the targets of its readings.
        if (!StationIsUsable(station)) {
            refused << tr("stazione") + QStringLiteral(" ") + station.name;
            continue;
        }
        loadStation(readings, station);
        book.SetOrAveragePoint(station.name, kCodeStation, station.comment, station.E, station.N, station.Q);
        for (int k = 1; k <= readings.ReadingCount(); ++k) {
            step(r, k, readings.ReadingCount());
            const TSurveyReading reading = readings.GetReadingRow(k);
            // A reading of a station adds no point: the station keeps the list's coordinates.
            if (stations.RowOfStation(reading.pointName) >= 1)
                continue;
            // Tested after the station check, so a damaged reading aimed at a station is passed
            // over without being named in the error.
            if (!ReadingIsUsable(reading)) {
                refused << station.name + QStringLiteral(" > ") + reading.pointName;
                continue;
            }
            const TRpoint p = readings.TargetOf(reading);
            book.SetOrAveragePoint(reading.pointName, reading.code, reading.description, p.x, p.y, p.z);
        }
    }
    readings.ClearReadings();
    // The paced steps may skip the last reading, so the bar is brought to its end here.
    bar(host, 1000, 1000);
    // Called before the error box and the fit, so the computation's progress has ended when either
    // one appears.
    if (steps.computed)
        steps.computed();
    if (!refused.isEmpty() && host.error) {
        QString message = tr("Valori non numerici: punti non calcolati") + QStringLiteral(" : ") + QString::number(refused.size());
        // At most twelve entries are listed, but the count above is the full one: with 20 refused
        // the box says 20 and names the first 12.
        for (int i = 0; i < std::min<int>(12, refused.size()); ++i)
            message += QStringLiteral("\r\n") + refused[i];
        host.error(message);
    }
    if (steps.rotoTranslate)
        steps.rotoTranslate();
    book.SetCurrentRow(1);
    if (steps.draw)
        steps.draw();
    else
        book.DrawPoints(true);
    pump(host);
}

// Runs in two phases. The first loads each station once and records which other stations it reads;
// the second walks outwards from the origin breadth first, giving a position to each neighbour
// linked in both directions. The origin keeps its own coordinates and orientation, and everything
// else follows from them.
TNetworkResult SolveStationNetwork(TStationList &stations, TReadingBook &readings, int origin,
                                   const TNetworkHost &host)
{
    TNetworkResult result;
    const int n = stations.StationCount();
    // Rows start at 1, so 0 or -1 for "no row" ends here, with ran still false and the list
    // neither changed nor saved.
    if (origin < 1 || origin > n) {
        if (host.error)
            host.error(tr("-ERRORE - STAZIONE ORIGINE INESISTENTE"));
        result.message = tr("-ERRORE - STAZIONE ORIGINE INESISTENTE");
        return result;
    }
    result.ran = true;

    // The tables are sized to the list: the links of each station are kept by the other
    // station's row, so a pair is found without a scan of the book.
    std::vector<std::unordered_map<int, TLink>> links(static_cast<std::size_t>(n) + 1);
    // Indexed by row, so slot 0 stays unused. A row is marked when its turn in the frontier comes,
    // not when it first gets coordinates.
    std::vector<char> solved(static_cast<std::size_t>(n) + 1, 0);
    // Passes count from 0, so -1 means the row has not been queued yet.
    std::vector<int> queuedInPass(static_cast<std::size_t>(n) + 1, -1);

    say(host, tr("RICERCA COLLEGAMENTI"));
    for (int r = 1; r <= n; ++r) {
        bar(host, r, n);
        const TSurveyStation station = stations.GetStationRow(r);
        // A station or reading holding a value that is no number links nothing.
        if (!StationIsUsable(station))
            continue;
        loadStation(readings, station);
        auto &own = links[static_cast<std::size_t>(r)];
        for (int k = 1; k <= readings.ReadingCount(); ++k) {
            const int i = stations.RowOfStation(readings.Cell(k, rcName));
            // The first usable reading of a station stands for the link and later ones are
            // ignored. An unusable one is not stored, so a later good reading of the same station
            // can still take its place.
            if (i < 1 || i == r || own.count(i))
                continue;
            const TSurveyReading reading = readings.GetReadingRow(k);
            if (!ReadingIsUsable(reading))
                continue;
            TLink link;
            // The solving phase reloads this station and fetches the reading by this number, so
            // the order of its readings must not change between the two phases.
            link.row = k;
            link.Hz = reading.horizontalReading;
            link.zenith = reading.zenith;
            link.slopeDistance = reading.slopeDistance;
            // Slope distance times the cosine of the zenith angle, moved from instrument and prism
            // down to the ground points. For 100 at zenith 50 gon, instrument 1.5 and prism 1.3,
            // it is 70.711 + 1.5 - 1.3 = 70.911.
            link.dH = reading.slopeDistance * std::cos(reading.zenith * std::numbers::pi / 200.0)
                      + station.instrumentHeight - reading.prismHeight;
            own.emplace(i, link);
        }
    }

    say(host, tr("RISOLUZIONE"));
    std::vector<int> frontier{origin};
    std::vector<int> next;
    // Each pass handles the stations reached in the one before. It ends when a pass reaches
    // nothing new, or after 600 passes.
    for (int pass = 0; pass < 600 && !frontier.empty(); ++pass) {
        next.clear();
        for (const int m : frontier) {
            say(host, tr("RISOLUZIONE") + QStringLiteral(" :") + QString::number(m));
            pump(host);
            // Read from the list at its turn, since an earlier step may have just written the
            // coordinates the next positions start from.
            const TSurveyStation from = stations.GetStationRow(m);
            // The book must hold this station's readings again, because the forward links give
            // only row numbers within it.
            loadStation(readings, from);
            solved[static_cast<std::size_t>(m)] = 1;
            const auto &forwardLinks = links[static_cast<std::size_t>(m)];
            for (int i = 1; i <= n; ++i) {
                // Stations already handled are left alone, which protects the origin and keeps a
                // loop of links from going round for ever.
                if (solved[static_cast<std::size_t>(i)])
                    continue;
                const auto forward = forwardLinks.find(i);
                if (forward == forwardLinks.end())
                    continue;
                const auto &backLinks = links[static_cast<std::size_t>(i)];
                const auto back = backLinks.find(m);
                // A link read from one side only is not used: the step needs the reading back from
                // i to m as well.
                if (back == backLinks.end())
                    continue;
                const TLink &b = back->second;
                TStationReading step;
                BuildStationReading(from, readings.GetReadingRow(forward->second.row), step);
                int flag = 0;
                double difference = 0.0;
                TStationReading out;
                // The sine turns the back reading's slope distance into a horizontal one: 100 at
                // zenith 50 gon gives 70.711. The two height differences have opposite directions,
                // b.dH from i to m and the forward one from m to i.
                NextStationFromReading(step, flag, difference,
                                       b.slopeDistance * std::sin(b.zenith * std::numbers::pi / 200.0), b.Hz, b.dH,
                                       forward->second.dH, out);
                // A step without horizontal length gives no position: the station stays as it
                // was, not queued, and so is named among the unlinked ones unless another
                // neighbour reaches it.
                if (flag != 0)
                    continue;
                // The row is read back first so that only position, elevation and azimuth change;
                // name, heights and comment stay as they are.
                TSurveyStation target = stations.GetStationRow(i);
                target.E = out.stationE;
                target.N = out.stationN;
                target.Q = out.stationElevation;
                target.azimuth = out.orientation;
                stations.SetStationRow(i, target);
                // Two stations of one pass may both reach i. Each writes its coordinates, so the
                // later one stands, but i is queued only once.
                if (queuedInPass[static_cast<std::size_t>(i)] != pass) {
                    queuedInPass[static_cast<std::size_t>(i)] = pass;
                    next.push_back(i);
                }
            }
        }
        frontier.swap(next);
    }
    readings.ClearReadings();

    // Unsolved rows keep the coordinates they had, unless the pass limit stopped the walk just
    // after they were given new ones.
    for (int r = 1; r <= n; ++r)
        if (!solved[static_cast<std::size_t>(r)])
            result.unlinked << stations.Cell(r, scName);
    result.message = tr("Calcolo eseguito");
    if (result.unlinked.isEmpty()) {
        result.message += QStringLiteral(" ") + tr("Tutte le stazioni sono collegate");
    } else {
        result.message += QStringLiteral(" ") + tr("Stazioni non collegate") + QStringLiteral(" = ");
        for (const QString &name : result.unlinked)
            result.message += QStringLiteral(" ") + name;
    }
    stations.SaveStations();
    if (host.information)
        host.information(result.message);
    return result;
}

void DrawSurveyScheme(TStationList &stations, TReadingBook &readings, const TNetworkHost &host, bool saveDrawing)
{
    say(host, tr("TRACCIAMENTO RILIEVO"));
    const int n = stations.StationCount();
    for (int r = 1; r <= n; ++r) {
        bar(host, r, n);
        const TSurveyStation station = stations.GetStationRow(r);
        readings.SetActiveStation(station);
        // Inactive stations carry a negated number, so they are skipped along with their readings.
        if (station.number <= 0)
            continue;
        say(host, tr("STAZIONE") + QStringLiteral(" :") + station.name);
        loadStation(readings, station);
        readings.RedrawAllReadings(false, false);
        stations.DrawStationByName(station.name, 0);
        readings.ClearReadings();
    }
    // Without a CAD attached to the readings book there is no drawing to save, even when saving is
    // asked for.
    if (kelvast::IComKelvast *cad = readings.Cad(); cad && saveDrawing) {
        const QString dxf = CompanionDxfName(stations.FileName(), QStringLiteral("Rilievo"));
        // The file is saved before its name joins the list, so the list is not given a drawing
        // whose save has yet to run.
        cadCheck(cad->Salva_disegno(dxf), "Salva_disegno");
        cadCheck(cad->AggiungiInListaFilesDXF(dxf), "AggiungiInListaFilesDXF");
    }
}

void DrawStationLinks(TStationList &stations, TReadingBook &readings, const TPointBook &book,
                      const TNetworkHost &host)
{
    kelvast::IComKelvast *cad = readings.Cad();
    if (!cad)
        return;
    // Positions come from the points book, not from the stations list, so the book has to be
    // filled before the links are drawn.
    auto pointOf = [&book](const QString &name) {
        TRpoint p{0, 0, 0};
        book.GetPointENQ(book.RowOfPointName(name), p.x, p.y, p.z);
        return p;
    };
    const int n = stations.StationCount();
    // Counts fiducial readings over all stations, not distinct points: the chain runs on from one
    // station's last fiducial to the next station's first.
    int fiducials = 0;
    TRpoint first{0, 0, 0};
    TRpoint previous{0, 0, 0};
    std::int32_t ignored = -1;
    for (int i = 1; i <= n; ++i) {
        const TSurveyStation station = stations.GetStationRow(i);
        const TRpoint s = pointOf(station.name);
        loadStation(readings, station);
        for (int k = 1; k <= readings.ReadingCount(); ++k) {
            const TSurveyReading reading = readings.GetReadingRow(k);
            // A point coded as a station also counts when its name begins with PF in either case,
            // so "pf12" joins the chain.
            const bool fiducial = reading.code == kCodeFiducial
                                  || (reading.code == kCodeStation
                                      && reading.pointName.toUpper().startsWith(QStringLiteral("PF")));
            if (!fiducial)
                continue;
            ++fiducials;
            const TRpoint p = pointOf(reading.pointName);
            if (fiducials == 1)
                first = p;
            else
                cadCheck(cad->traccia_retta(previous.x, previous.y, 0, p.x, p.y, 0, 3, 0, &ignored), "traccia_retta");
            previous = p;
        }
        // Each pair once, from the station that comes first in the list.
        for (int j = i + 1; j <= n; ++j) {
            const QString other = stations.Cell(j, scName);
            // The book still holds station i's readings here, so this asks whether i reads the
            // later station.
            if (readings.RowOfPoint(other) < 1)
                continue;
            const TRpoint t = pointOf(other);
            cadCheck(cad->traccia_retta(s.x, s.y, s.z, t.x, t.y, t.z, 19, 0, &ignored), "traccia_retta");
        }
        pump(host);
    }
    readings.ClearReadings();
    // Closes the chain into a ring. Points A, B, C have A-B and B-C drawn and get A-C here; with
    // only two, the closing line would retrace the one already there.
    if (fiducials > 2)
        cadCheck(cad->traccia_retta(first.x, first.y, 0, previous.x, previous.y, 0, 3, 0, &ignored), "traccia_retta");
    cadCheck(cad->Zoom_ex(), "Zoom_ex");
}

} // namespace survey
