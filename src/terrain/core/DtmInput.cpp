// The terrain model dialog's input: settings, points and constraints.
#include "terrain/core/DtmInput.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"
#include "terrain/core/ContourPorts.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace terrain {

using foundation::TBigIniFile;

namespace {

// Carries the terrain model's input from the project files into the engine: the settings of
// sections DTM and CURVE, the survey points, then the constraint lines. LoadDtmPoints reads the
// points file in records of seven lines and gives the engine those that pass the filter, under
// their row number in the file. LoadDtmConstraints turns points-book rows into model points
// through EngineIndex, so it needs the points loaded first; a row without a model point yields no
// edge. DtmFilterPolygon supplies a polygon in the form the points filter takes.
const QString kDtm = QStringLiteral("DTM");

QString trInput(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

// The model point of a points-book row, 0 when the row was not loaded.
int32_t modelPoint(const TDtm_Eng &engine, int row)
{
    // Rows count from 1. A row past the end of EngineIndex is answered like one left out, so
    // callers need only test for a value above 0.
    if (row < 1 || row >= static_cast<int>(engine.EngineIndex.size()))
        return 0;
    return engine.EngineIndex[static_cast<std::size_t>(row)];
}

} // namespace

// Only the last suffix is replaced: rilievo.v2.ARE gives rilievo.v2.TOP, and a path without a
// suffix just gets .TOP added.
QString SettingsFileOf(const QString &inputPath)
{
    const QFileInfo info(inputPath);
    const QString base = info.suffix().isEmpty() ? inputPath : inputPath.left(inputPath.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".TOP");
}

TDtmSettings ReadDtmSettings(const QString &topFile)
{
    TBigIniFile ini(topFile);
    // The initial value of each field serves as the fallback of its key, so a missing key leaves
    // the default in place.
    TDtmSettings s;
    auto text = [&](const char *key, const QString &fallback) { return ini.ReadString(kDtm, QString::fromLatin1(key), fallback); };
    auto integer = [&](const char *key, int fallback) { return ini.ReadInteger(kDtm, QString::fromLatin1(key), fallback); };
    auto boolean = [&](const char *key, bool fallback) { return ini.ReadBool(kDtm, QString::fromLatin1(key), fallback); };
    auto real = [&](const char *key, double fallback) { return ini.ReadFloat(kDtm, QString::fromLatin1(key), fallback); };
    s.radius = text("RAGGIO@", s.radius);
    s.angleTenths = integer("ANGOLO@", s.angleTenths);
    s.minElevation = text("QUOTAPMIN@", s.minElevation);
    s.maxElevation = text("QUOTAPMAX@", s.maxElevation);
    s.gridDx = text("DELTAX@", s.gridDx);
    s.gridDy = text("DELTAY@", s.gridDy);
    s.verticalScale = text("SCALAZ@", s.verticalScale);
    s.contourKind = integer("TIPOCURVE@", s.contourKind);
    s.automaticMinimum = boolean("FLAGQUOTAMINIMACURVE@", s.automaticMinimum);
    s.minimumContour = real("QUOTAMINIMACURVE@", s.minimumContour);
    s.draw3D = boolean("FLAGCURVE3D@", s.draw3D);
    s.sectionMethod = integer("FLAGCALCOLOSEZ@", s.sectionMethod);
    s.sectionTolerance = real("TOLLSEZPQ@", s.sectionTolerance);
    s.numberTriangles = boolean("NUMERAZIONETRIANGOLI@", s.numberTriangles);
    s.slopeMin = real("MAP_PENDMIN@", s.slopeMin);
    s.slopeMax = real("MAP_PENDMAX@", s.slopeMax);
    s.slopeLevels = integer("MAP_LIVELLIPEND@", s.slopeLevels);
    s.elevationMin = real("MAP_QUOTAMIN@", s.elevationMin);
    s.elevationMax = real("MAP_QUOTAMAX@", s.elevationMax);
    s.elevationLevels = integer("MAP_LIVELLIQUOTE@", s.elevationLevels);
    s.engine = integer("TIPOMOTOREDTM@", s.engine);
    return s;
}

void WriteDtmSettings(const QString &topFile, const TDtmSettings &s)
{
    TBigIniFile ini(topFile);
    // The file is written only when the section changes: a dialog closed with the settings as
    // they were writes nothing (and closes on a project that cannot be written).
    const QStringList *held = ini.SectionLines(kDtm);
    // A copy, because the section is about to be erased; one that is not there counts as empty.
    const QStringList before = held ? *held : QStringList();
    // Erasing first drops keys that are not written below and puts the rest in this fixed order.
    // The comparison at the end is line by line, so the same values in another order count as a
    // change.
    ini.EraseSection(kDtm);
    auto text = [&](const char *key, const QString &value) { ini.WriteString(kDtm, QString::fromLatin1(key), value); };
    auto integer = [&](const char *key, int value) { ini.WriteInteger(kDtm, QString::fromLatin1(key), value); };
    auto boolean = [&](const char *key, bool value) { ini.WriteBool(kDtm, QString::fromLatin1(key), value); };
    // Reals are kept with five or three fixed decimals, so finer digits do not survive a save, and
    // a difference too small to show in them does not count as a change.
    auto fixed = [&](const char *key, double value, int decimals) {
        ini.WriteFloatFixed(kDtm, QString::fromLatin1(key), value, decimals);
    };
    text("RAGGIO@", s.radius);
    integer("ANGOLO@", s.angleTenths);
    text("DELTAX@", s.gridDx);
    text("DELTAY@", s.gridDy);
    text("SCALAZ@", s.verticalScale);
    text("QUOTAPMIN@", s.minElevation);
    text("QUOTAPMAX@", s.maxElevation);
    integer("FLAGCALCOLOSEZ@", s.sectionMethod);
    fixed("TOLLSEZPQ@", s.sectionTolerance, 5);
    fixed("MAP_PENDMIN@", s.slopeMin, 5);
    fixed("MAP_PENDMAX@", s.slopeMax, 5);
    integer("MAP_LIVELLIPEND@", s.slopeLevels);
    fixed("MAP_QUOTAMIN@", s.elevationMin, 5);
    fixed("MAP_QUOTAMAX@", s.elevationMax, 5);
    integer("MAP_LIVELLIQUOTE@", s.elevationLevels);
    integer("TIPOCURVE@", s.contourKind);
    boolean("FLAGQUOTAMINIMACURVE@", s.automaticMinimum);
    fixed("QUOTAMINIMACURVE@", s.minimumContour, 3);
    boolean("FLAGCURVE3D@", s.draw3D);
    boolean("NUMERAZIONETRIANGOLI@", s.numberTriangles);
    integer("TIPOMOTOREDTM@", s.engine);
    held = ini.SectionLines(kDtm);
    if ((held ? *held : QStringList()) == before)
        ini.DiscardChanges();
    else
        ini.UpdateFile();
}

// Writes straight into the engine. Lengths, scale and volume step are read as text and converted
// by TextToFloat, fallbacks included, so 1.0 and 1000 stand in for a missing contour interval or
// scale.
void ReadContourSettings(const QString &topFile, TDtm_Eng &engine)
{
    TBigIniFile ini(topFile);
    const QString curve = QStringLiteral("CURVE");
    auto text = [&](const char *key, const char *fallback) {
        return foundation::TextToFloat(ini.ReadString(curve, QString::fromLatin1(key), QString::fromLatin1(fallback)));
    };
    engine.ContourTextHeight = text("DIMTESTO@", "2.0");
    engine.ContourInterval = text("ISOCURVE@", "1.0");
    engine.MainContourEvery = ini.ReadInteger(curve, QStringLiteral("CURVEPRINCIPALI@"), 5);
    engine.LabelDensity = ini.ReadInteger(curve, QStringLiteral("DENSITAQUOTA@"), 50);
    engine.DrawingScale = text("SCALA@", "1000");
    engine.VolumeStep = text("PASSOVOLUME@", "100");
}

std::vector<TRpoint> DtmFilterPolygon(const TDtm_Eng &engine, const IDtmBoundaryRows *boundary)
{
    std::vector<TRpoint> polygon;
    // Boundary rows take precedence even when they yield nothing; the engine's own boundary serves
    // only when the pointer is null. A vertex whose name is not in the points book is passed over
    // and its neighbours become adjacent.
    if (boundary) {
        for (int i = 1; i <= boundary->VertexCount(); ++i) {
            int row = 0;
            if (!boundary->VertexPointRow(i, row))
                continue;
            TRpoint p{};
            boundary->VertexPoint(i, p.x, p.y, p.z);
            polygon.push_back(p);
        }
    } else {
        for (int i = 0; i < engine.BoundaryCount; ++i)
            polygon.push_back(engine.Boundary[static_cast<std::size_t>(i)]);
    }
    // Fewer than three points enclose no area, and an empty polygon means no filter to
    // LoadDtmPoints. Four rows with two unknown names leave two points, so the survey is then not
    // tested against a boundary.
    if (polygon.size() < 3)
        polygon.clear();
    return polygon;
}

// The loaded flag turns true only after the last record. An unreadable file or too many points
// also set a message, but a stop by SkipSourceRow or AddSourcePoint sets neither, so callers must
// look at the flag and not at the message alone.
TDtmPointsRead LoadDtmPoints(TDtm_Eng &engine, const QString &pointsFile, const TDtmPointsFilter &filter)
{
    TDtmPointsRead read;
    engine.PointCount = 0;
    // The file's lines as views into one decoded text: a large points file is read without a
    // string per line. Lines end at CR LF, CR or LF, as the text reader splits them.
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(pointsFile, bytes, &failure)) {
        read.message = platform::describeFileFailure(failure);
        return read;
    }
    const QString text = platform::decode1252(bytes);
    bytes.clear();
    // The views point into text, which must therefore outlive them unchanged.
    std::vector<QStringView> lineViews;
    lineViews.reserve(static_cast<std::size_t>(text.size() / 8 + 1));
    {
        qsizetype start = 0;
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = text[i];
            if (c == u'\r' || c == u'\n') {
                lineViews.emplace_back(text.constData() + start, i - start);
                // CR LF ends one line. Counting the LF apart would add an empty line and shift the
                // seven-line records after it.
                if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < size)
            lineViews.emplace_back(text.constData() + start, size - start);
    }
    const std::vector<QStringView> *lines = &lineViews;
    // Text that is not a number reads as 0; it does not by itself reject the record.
    const auto number = [](QStringView v) {
        double x = 0.0;
        return foundation::TryTextToFloat(v, x) ? x : 0.0;
    };
    std::vector<TRpoint> polygon = filter.polygon;
    if (!polygon.empty())
        polygon.push_back(polygon.front());
    // The ring repeats its first point and n counts the vertices without the repeat: a square
    // gives five points and n 4, an empty polygon gives n -1 and no test below.
    const int n = static_cast<int>(polygon.size()) - 1;
    const std::span<const TRpoint> ring(polygon.data(), polygon.size());
    // A boundary of many vertices is asked once per point: through its index.
    std::optional<foundation::TPolygonIndex> inside;
    if (n >= 3)
        inside.emplace(ring, n);
    // Only whole records: one cut off by the end of the file is no point at 0,0,0.
    const int records = static_cast<int>(std::min<std::size_t>(lines->size() / 7, INT32_MAX - 1));
    read.records = records;
    engine.PrepareSourceRows(records);
    const int32_t room = engine.Capacity().points;
    for (int s = 1; s <= records; ++s) {
        // Record 3 starts at index 14: its coordinates stand at 16, 17 and 18 and its 2D mark at
        // 19.
        const int at = (s - 1) * 7;
        if (!engine.SkipSourceRow(s))
            return read;
        const bool flat = (*lines)[static_cast<std::size_t>(at + 5)].trimmed().compare(u"2D", Qt::CaseInsensitive) == 0;
        const TRpoint p{number((*lines)[static_cast<std::size_t>(at + 2)]), number((*lines)[static_cast<std::size_t>(at + 3)]),
                        number((*lines)[static_cast<std::size_t>(at + 4)])};
        if (flat || !AcceptsElevation(p.z, filter.lowest, filter.highest))
            continue;
        if (inside && !inside->InsideOrOn(p))
            continue;
        // Past the capacity the rest is only counted, for the message.
        if (++read.admitted > room)
            continue;
        // The row s counts rejected records too: with record 2 left out, record 3 still goes in as
        // row 3, the row the constraints ask for later.
        if (!engine.AddSourcePoint(s, p))
            return read;
    }
    if (read.admitted > room) {
        // A model of the first points would be a model of part of the survey: there is none.
        engine.PointCount = 0;
        // The points up to the limit were already added. Zeroing the index as well makes
        // modelPoint answer 0 for each row, so no constraint can attach to the dropped model.
        std::fill(engine.EngineIndex.begin(), engine.EngineIndex.end(), 0);
        read.tooMany = true;
        read.message = trInput("Capacità del modello superata: ") + trInput("il modello prende al massimo") + u' '
                       + QString::number(room) + u' ' + trInput("punti, il libretto dei punti ne contiene") + u' '
                       + QString::number(read.records);
        if (read.admitted < read.records)
            read.message += QStringLiteral(", ") + trInput("di cui") + u' ' + QString::number(read.admitted) + u' ' + trInput("ammessi al modello");
        read.message += QStringLiteral(".\n") + trInput("Il modello non è stato generato: restringere i limiti di quota o la frontiera.");
        return read;
    }
    read.loaded = true;
    return read;
}

void LoadDtmConstraints(TDtm_Eng &engine, const IDtmEdgeRows *edges, const IDtmBoundaryRows *boundary, IContoursList *contours,
                        IContourVertices *vertices, foundation::IPointsBook *book, const QString &contoursFile,
                        const TDtmErrorSink &error)
{
    // Comes before the null test, so a call without edge or boundary rows still clears the old
    // constraints. Either one missing also leaves out the contours.
    engine.ClearConstraints();
    if (!edges || !boundary)
        return;
    auto say = [&](const QString &text) {
        if (error)
            error(text);
    };

    // Constrained edges whose points were filtered out are dropped without a word.
    for (int i = 1; i <= edges->EdgeCount(); ++i) {
        int a = 0, b = 0;
        if (!edges->EdgePointRows(i, a, b))
            continue;
        const int32_t ka = modelPoint(engine, a), kb = modelPoint(engine, b);
        if (ka > 0 && kb > 0)
            engine.AddEdge(ka, kb);
    }

    // The boundary, closed back to its first vertex; one vertex left out by the filter drops it whole.
    const int n = boundary->VertexCount();
    if (n >= 3) {
        int32_t previous = 0;
        // One step more than n returns to vertex 1, adding an edge but no second boundary point.
        // With n 4 and vertex 3 not in the points book, the boundary takes 1, 2, 4 and the edges
        // are 1-2 and 4-1: the gap resets previous, so 2 and 4 are not joined.
        for (int i = 1; i <= n + 1; ++i) {
            const int v = i <= n ? i : 1;
            int row = 0;
            if (!boundary->VertexPointRow(v, row)) {
                previous = 0;
                continue;
            }
            const int32_t k = modelPoint(engine, row);
            if (k < 1) {
                say(trInput("Vertice della frontiera non ammesso") + QStringLiteral(": ") + QString::number(v));
                engine.BoundaryCount = 0;
                break;
            }
            if (i <= n)
                engine.AddBoundaryPoint(engine.Points[static_cast<std::size_t>(k)]);
            if (previous > 0)
                engine.AddEdge(previous, k);
            previous = k;
        }
        engine.CloseBoundary();
    }

    if (!contours || !vertices)
        return;
    // Walks contour r's vertices (m, or m + 1 back to the first when closed); each model point
    // goes to take; the first vertex not in the model ends the contour with its message.
    auto walk = [&](int r, bool closed, const char *what, const std::function<void(int32_t)> &take) {
        const int m = vertices->VertexCount();
        const int steps = closed ? m + 1 : m;
        int32_t previous = 0;
        for (int j = 1; j <= steps; ++j) {
            const int v = j <= m ? j : 1;
            int row = 0;
            // An unknown name and a point left out by the filter both end in 0 here and both are
            // reported, whereas the boundary above passes over unknown names.
            const int32_t k = vertices->VertexPointRow(v, row) ? modelPoint(engine, row) : 0;
            if (k < 1) {
                say(trInput(what) + QStringLiteral(" : < ") + contours->GetContourRow(r).name + QStringLiteral(" >  ")
                    + trInput("non ammesso") + QStringLiteral(" n° : ") + QString::number(v));
                return;
            }
            take(k);
            if (previous > 0)
                engine.AddEdge(previous, k);
            previous = k;
        }
    };
    auto bind = [&](int r) {
        // The editor holds one contour at a time, so bind must run for a row before its vertices
        // are counted or walked. The contour is set before the load, which reads the current one.
        vertices->ResetForFile(contoursFile, nullptr, book);
        vertices->SetContour(contours->GetContourRow(r));
        vertices->LoadContourVertices(false);
    };
    for (int r = 1; r <= contours->ContourCount(); ++r) {
        bind(r);
        // Discontinuities matter for their edges alone, so take does nothing; two vertices already
        // make one edge.
        if (vertices->VertexCount() >= 2 && contours->IsDtmEdge(r))
            walk(r, vertices->IsClosedContour(), "Vertice della  discontinuità", [](int32_t) {});
    }
    for (int r = 1; r <= contours->ContourCount(); ++r) {
        bind(r);
        // BeginHole stands last so that it runs only for a hole row with three vertices or more.
        // The walk is closed without asking IsClosedContour, and a hole of three vertices found in
        // the model passes four points to AddHolePoint, the first one again at the end.
        if (vertices->VertexCount() >= 3 && contours->IsDtmHole(r) && engine.BeginHole())
            walk(r, true, "Vertice del foro", [&](int32_t k) { engine.AddHolePoint(engine.Points[static_cast<std::size_t>(k)]); });
    }
}

} // namespace terrain
