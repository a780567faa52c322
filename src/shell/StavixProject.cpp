/*
 * Reads the joints of a Stavix project, keeps the frame that ties its local axes to world
 * coordinates, draws the project in the CAD and writes terrain, slopes and boreholes for it in
 * local coordinates. The joint table is indexed by joint number, and the outline vertices kept in
 * the ini file refer to it by number. PlaceJoints must run after the joints are read and after
 * each change of frame, because drawing and the nearest-joint search use the world positions,
 * while the exports apply the frame's inverse. ExportStavixTerrain also turns the model it is
 * given into local coordinates.
 */
#include "shell/StavixProject.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ExchangeRecord.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/automation.h"
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "terrain/core/dtm_eng.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace shell {

using foundation::TRpoint;

namespace {

QString tx(const char *text)
{
    return platform::translatedText(QString::fromUtf8(text));
}

// An empty folder stays empty, so that adding a file name does not make a path at the root. Any
// other gets exactly the slash it lacks, and callers can append names directly.
QString withSlash(const QString &folder)
{
    QString f = folder.isEmpty() ? folder : platform::mapLegacyPath(folder);
    if (!f.isEmpty() && !f.endsWith(u'/'))
        f += u'/';
    return f;
}

// Failure leaves as EFOpenError with the described reason, so callers need no test for partly read
// bytes.
QByteArray readWhole(const QString &path)
{
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(path, bytes, &failure))
        throw foundation::EFOpenError(platform::describeFileFailure(failure));
    return bytes;
}

// The value is stored little-endian at an offset that need not be aligned, hence the copy through
// an integer. The caller must make sure that four bytes exist there.
float f32At(const QByteArray &bytes, int offset)
{
    std::uint32_t bits = qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
    float v = 0;
    std::memcpy(&v, &bits, 4);
    return v;
}

void cadCheck(std::int32_t status, const char *member)
{
    platform::OleCheck(status, QString::fromLatin1(member));
}

constexpr int kOriginLayer = 14;
constexpr int kAxesLayer = 13;
constexpr int kJointLayer = 3;
constexpr int kOutlineLayer = 21;
constexpr int kTextLayer = 1;
constexpr double kJointSize = -19.0;
// The highest STRAT file number that ExportStavixBoreholes looks for when it clears old files.
constexpr int kBoreholeFilesMax = 100;

} // namespace

// Entry k - 1 of the result holds joint k; numbers without a usable record stay as entries
// numbered 0. Missing files and bad records are reported in problem, while a file that exists and
// cannot be read throws.
TStavixJoints ReadStavixJoints(const QString &folder)
{
    TStavixJoints out;
    const QString base = withSlash(folder);
    const QString jointFile = platform::findFileCaseless(base + QStringLiteral("JOINT.dat"));
    const QString countFile = platform::findFileCaseless(base + QStringLiteral("file3d.dat"));
    if (jointFile.isEmpty() || countFile.isEmpty()) {
        out.problem = folder + QStringLiteral("  ") + tx("Il progetto non esiste!");
        return out;
    }
    out.found = true;
    const QByteArray joints = readWhole(jointFile);
    const QByteArray counts = readWhole(countFile);
    // Whole records in the file; a cut-off tail is not counted here.
    const qint64 present = joints.size() / kJointRecordSize;
    qint64 n = present;
    bool whole = counts.size() >= 4;
    if (whole) {
        // file3d.dat starts with the number of joints, stored as a float. With 12 records present,
        // a declared 10 uses the first 10, while a declared 15 cannot be right: all 12 are read
        // and the problem is reported.
        const float declared = f32At(counts, 0);
        // NaN or infinity becomes -1 and so fails the range test below.
        const double rounded = std::isfinite(declared) ? foundation::RoundHalfEven(declared) : -1.0;
        whole = rounded >= 0 && rounded <= static_cast<double>(present);
        if (whole)
            n = static_cast<qint64>(rounded);
    }
    if (!whole)
        out.problem = jointFile + QStringLiteral("  ") + tx("File dei fili fissi incompleto: letti") + u' ' + QString::number(present) +
                      u' ' + tx("fili");
    // Bytes after the last whole record get a slot of their own in the account, so that they are
    // reported too.
    const bool leftOver = joints.size() % kJointRecordSize != 0;
    // One slot for each record in the file. Before Close each is marked once: read, left out with
    // a reason, or unused.
    out.records.Reset(present + (leftOver ? 1 : 0));
    if (leftOver)
        out.records.LeftOut(present, QStringLiteral("record incompleto alla fine del file"));
    // Records past the declared count are not joints of the structure.
    for (qint64 i = n; i < present; ++i)
        out.records.Unused(i, QStringLiteral("record oltre il numero di nodi dichiarato"));
    // A first pass finds the highest number, so the table is sized once and the records may come
    // in any order. The number is a 16-bit integer at byte 28, which keeps the table to 32767
    // entries at most.
    int highest = 0;
    for (qint64 i = 0; i < n; ++i)
        highest = std::max<int>(highest, qFromLittleEndian<std::int16_t>(joints.constData() + i * kJointRecordSize + 28));
    out.at.resize(static_cast<std::size_t>(highest));
    for (qint64 i = 0; i < n; ++i) {
        const char *r = joints.constData() + i * kJointRecordSize;
        const int k = qFromLittleEndian<std::int16_t>(r + 28);
        // Zero or a negative number has no place in a table indexed by k - 1.
        if (k <= 0) {
            out.records.LeftOut(i, QStringLiteral("numero di nodo non valido"));
            continue;
        }
        const float x = f32At(joints, static_cast<int>(i * kJointRecordSize));
        const float y = f32At(joints, static_cast<int>(i * kJointRecordSize + 4));
        // Such a value would pass into the world position and from there into the distances and
        // the drawing.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            out.records.LeftOut(i, QStringLiteral("numeri non leggibili"));
            continue;
        }
        TStavixJoint &j = out.at[static_cast<std::size_t>(k - 1)];
        // The first record with a number wins; later ones are reported and not used.
        if (j.number != 0) {
            out.records.LeftOut(i, QStringLiteral("numero di nodo ripetuto"));
            continue;
        }
        j.number = k;
        j.local = {x, y, 0.0};
        // World equals local until PlaceJoints applies a frame.
        j.world = j.local;
        // SlopeX and SlopeY get their values later, in ExportStavixTerrain, and only for the
        // outline's joints.
        j.record = {true, 0.0f, 0.0f};
        out.records.Read(i);
    }
    out.records.Close();
    if (out.records.LeftOutCount() > 0) {
        const QStringList named = out.records.LeftOutText([](const QString &t) { return tx(t.toUtf8().constData()); }, 30,
                                                          QStringLiteral("Record"));
        // Added on a new line, so an earlier message about the count is kept.
        out.problem += (out.problem.isEmpty() ? QString() : QStringLiteral("\n")) + jointFile + QStringLiteral("  ")
                       + tx("Record del file dei nodi non letti") + QStringLiteral(": ") + QString::number(out.records.LeftOutCount())
                       + u'\n' + named.join(u'\n');
    }
    return out;
}

// The local x axis runs from the origin (EO, NO) towards (Ex, Nx), and r11 and r21 are the cosine
// and sine of its direction. An origin at 100, 200 and a second point at 103, 204 give d = 5, r11
// = 0.6 and r21 = 0.8. The scale is 1, so lengths are the same in both systems.
foundation::TMatriceRotoTrasla TStavixFrame::Matrix() const
{
    foundation::TMatriceRotoTrasla m;
    m.Eo = EO;
    m.No = NO;
    m.Dz = QO;
    m.S = 1.0;
    const double d = std::hypot(Ex - EO, Nx - NO);
    // Two points this close give no dependable direction, and coinciding ones would divide by
    // zero; the matrix then keeps the rotation it was created with.
    if (d > 0.1) {
        m.r11 = (Ex - EO) / d;
        m.r21 = (Nx - NO) / d;
    }
    return m;
}

// In radians, counterclockwise from the world's x axis: 0.6 and 0.8 give about 0.927.
double TStavixFrame::Angle() const
{
    const foundation::TMatriceRotoTrasla m = Matrix();
    return std::atan2(m.r21, m.r11);
}

// Always starts from the local position, so it can be repeated with another frame without adding
// up the moves.
void PlaceJoints(TStavixJoints &joints, const TStavixFrame &frame)
{
    const foundation::TMatriceRotoTrasla m = frame.Matrix();
    for (TStavixJoint &j : joints.at)
        j.world = foundation::ApplyRotoTranslation(j.local, m);
}

// Reading and writing both take the name from here, so they cannot drift apart. Code 7 gives
// "DATIVXK_NRP@@@7"; changing the text would orphan the sections already saved.
QString StavixDataSection(std::int32_t code)
{
    return QStringLiteral("DATIVXK_NRP@@@") + QString::number(code);
}

// Each number is read with a default of 0. A frame of zeros has its second point on the origin,
// which Matrix treats as having no direction.
TStavixProjectData ReadStavixData(foundation::TBigIniFile &ini, std::int32_t code)
{
    const QString s = StavixDataSection(code);
    TStavixProjectData d;
    d.frame.EO = ini.ReadFloat(s, QStringLiteral("Eo@"), 0);
    d.frame.NO = ini.ReadFloat(s, QStringLiteral("No@"), 0);
    d.frame.QO = ini.ReadFloat(s, QStringLiteral("Qo@"), 0);
    d.frame.Ex = ini.ReadFloat(s, QStringLiteral("Ex@"), 0);
    d.frame.Nx = ini.ReadFloat(s, QStringLiteral("Nx@"), 0);
    d.buildingElevation = ini.ReadFloat(s, QStringLiteral("QUOTAED@"), 0);
    const int n = ini.ReadCount(s);
    // Keys count from 1. A missing one gives an empty entry, which keeps its place in the list and
    // which VertexJoint answers with null.
    for (int i = 1; i <= n; ++i)
        d.vertices << ini.ReadString(s, QStringLiteral("VERTICE") + QString::number(i), QString());
    return d;
}

void WriteStavixData(foundation::TBigIniFile &ini, std::int32_t code, const TStavixProjectData &data)
{
    const QString s = StavixDataSection(code);
    QStringList vertices;
    // Blank vertices are dropped and the rest numbered without gaps: "12", "", "15" are saved as
    // VERTICE1=12 and VERTICE2=15 with NUM@ 2.
    for (const QString &v : data.vertices)
        if (!v.trimmed().isEmpty())
            vertices << v.trimmed();
    // Without this, a shorter list would leave the higher VERTICE keys of the previous one in the
    // section.
    ini.EraseSection(s);
    ini.WriteInteger(s, QStringLiteral("NUM@"), static_cast<std::int32_t>(vertices.size()));
    // Four fixed decimals: coordinates come back rounded to 0.0001.
    ini.WriteFloatFixed(s, QStringLiteral("Eo@"), data.frame.EO, 4);
    ini.WriteFloatFixed(s, QStringLiteral("No@"), data.frame.NO, 4);
    ini.WriteFloatFixed(s, QStringLiteral("Qo@"), data.frame.QO, 4);
    ini.WriteFloatFixed(s, QStringLiteral("Ex@"), data.frame.Ex, 4);
    ini.WriteFloatFixed(s, QStringLiteral("Nx@"), data.frame.Nx, 4);
    ini.WriteFloatFixed(s, QStringLiteral("QUOTAED@"), data.buildingElevation, 4);
    for (int i = 0; i < vertices.size(); ++i)
        ini.WriteString(s, QStringLiteral("VERTICE") + QString::number(i + 1), vertices[i]);
}

// Null when the text is no number or names no joint that was read. The pointer leads into
// joints.at and holds only as long as that vector is not resized.
const TStavixJoint *VertexJoint(const TStavixJoints &joints, const QString &vertex)
{
    bool ok = false;
    const double v = vertex.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return nullptr;
    // Kept as a double until the range is checked, so a huge number such as 1e30 is refused before
    // the conversion to an index.
    const double k = foundation::RoundHalfEven(v);
    if (k < 1 || k > joints.highest())
        return nullptr;
    const TStavixJoint &j = joints.at[static_cast<std::size_t>(k - 1)];
    return j.number > 0 ? &j : nullptr;
}

// Compares plan distances in world coordinates. The result is a joint number, or 0 when the table
// has no joint. At equal distances the lower number wins, since the table is in number order and
// the comparison is strict.
int NearestJoint(const TStavixJoints &joints, double x, double y)
{
    int best = 0;
    double bestDistance = 0;
    for (const TStavixJoint &j : joints.at) {
        if (j.number <= 0)
            continue;
        const double d = std::hypot(j.world.x - x, j.world.y - y);
        if (best == 0 || d < bestDistance) {
            best = j.number;
            bestDistance = d;
        }
    }
    return best;
}

// The defaults give a unit of 1000 / 100 = 10 and a text height of 10 * 0.2 = 2. With SCALA@ 500
// the unit is 5 and the height 1. If the file is not found, the scale keeps its initial values.
TStavixDrawingScale ReadStavixDrawingScale(const QString &topFile)
{
    TStavixDrawingScale scale;
    const QString found = platform::findFileCaseless(topFile);
    if (found.isEmpty())
        return scale;
    foundation::TBigIniFile ini(found);
    const QString s = QStringLiteral("PLANIMETRIE");
    scale.unit = ini.ReadFloat(s, QStringLiteral("SCALA@"), 1000.0) / 100.0;
    scale.textHeight = scale.unit * ini.ReadFloat(s, QStringLiteral("DIMTESTO@"), 0.2);
    return scale;
}

// Erases the previous group, then draws the project as one new block. Returns the value
// Nuovo_Blocco stored in head, or -1 when asked only to erase.
std::int32_t DrawStavixProject(kelvast::IComKelvast &cad, const TStavixJoints &joints, const TStavixProjectData &data,
                               std::int32_t type, const QString &description, const TStavixDrawingScale &scale,
                               std::int32_t previous, bool eraseOnly)
{
    // Done before anything is drawn, so a redraw does not leave the old figure under the new one.
    // A previous of 0 or less is passed as -1.
    cadCheck(cad.Elimina_Gruppo_entita(previous > 0 ? previous : -1), "Elimina_Gruppo_entita");
    if (eraseOnly)
        return -1;
    const foundation::TMatriceRotoTrasla m = data.frame.Matrix();
    const double u = scale.unit, h = scale.textHeight;
    // From local to world, with the elevation flattened to 0 because the drawing is a plan.
    auto world = [&](double x, double y) {
        TRpoint p = foundation::ApplyRotoTranslation({x, y, 0}, m);
        p.z = 0;
        return p;
    };
    std::int32_t head = 0, v = 0;
    cadCheck(cad.Nuovo_Blocco(QStringLiteral("DATISTAVIX_TOPOG"), 0, 0, 0, &head), "Nuovo_Blocco");
    auto line = [&](const TRpoint &a, const TRpoint &b, int layer) {
        cadCheck(cad.traccia_retta(a.x, a.y, 0, b.x, b.y, 0, layer, 0, &v), "traccia_retta");
    };
    // The origin and the ends of the two axes, each 5 units long: 50 in the drawing when the unit
    // is 10.
    const TRpoint o = world(0, 0), x = world(5 * u, 0), y = world(0, 5 * u);
    cadCheck(cad.Traccia_simbolo_danome(QStringLiteral("PICCHETTO"), kOriginLayer, QString(), QStringLiteral("nome"), QStringLiteral("Or"),
                                             o.x, o.y, 0, h, h, 1, 0, 0, &v),
             "Traccia_simbolo_danome");
    line(o, x, kAxesLayer);
    line(o, y, kAxesLayer);
    // Arrowheads: two strokes run from each axis end to points half a unit back and half a unit to
    // either side.
    line(x, world(4.5 * u, -0.5 * u), kAxesLayer);
    line(x, world(4.5 * u, 0.5 * u), kAxesLayer);
    line(y, world(-0.5 * u, 4.5 * u), kAxesLayer);
    line(y, world(0.5 * u, 4.5 * u), kAxesLayer);
    // Other types get the origin and axes alone.
    if (type == 0) {
        double sx = 0, sy = 0;
        for (const TStavixJoint &j : joints.at) {
            // A number no joint bears sits at the origin, numbered 0 (not shown).
            const TRpoint p = j.number > 0 ? TRpoint{j.world.x, j.world.y, 0} : world(0, 0);
            cadCheck(cad.traccia_Nodo(p.x, p.y, 0, j.number, kJointSize, kJointLayer, 0, &v), "traccia_Nodo");
            // The sums cover the whole table, unused numbers included, which matches the division
            // by highest() for the description's position.
            sx += p.x;
            sy += p.y;
        }
        const int n = static_cast<int>(data.vertices.size());
        // The modulo joins the last vertex to the first and closes the outline.
        for (int i = 0; i < n; ++i) {
            const TStavixJoint *a = VertexJoint(joints, data.vertices[i]);
            const TStavixJoint *b = VertexJoint(joints, data.vertices[(i + 1) % n]);
            line(a ? TRpoint{a->world.x, a->world.y, 0} : TRpoint{}, b ? TRpoint{b->world.x, b->world.y, 0} : TRpoint{}, kOutlineLayer);
        }
        // Without joints there is no mean position, and the division would be by zero.
        if (joints.highest() > 0)
            cadCheck(cad.traccia_Testo(sx / joints.highest(), sy / joints.highest(), 0, description, h, 0, true, kTextLayer, 0, &v),
                     "traccia_Testo");
    }
    std::int32_t closed = 0;
    cadCheck(cad.Fine_Blocco(0, &closed), "Fine_Blocco");
    return head;
}

// The boreholes arrive in world coordinates and are written in the project's local ones.
void ExportStavixBoreholes(const QString &folder, const TStavixProjectData &data, const std::vector<TRpoint> &boreholes)
{
    const QString base = withSlash(folder);
    const foundation::TMatriceRotoTrasla m = data.frame.Matrix();
    foundation::TTormex tormex;
    tormex.SetWorkFolder(base);
    // The depth is the origin's elevation less the building's: 105.0 and 102.0 give 3.0.
    tormex.SetDepth(static_cast<float>(data.frame.QO - data.buildingElevation));
    tormex.OpenBoreholes();
    for (const TRpoint &p : boreholes) {
        const TRpoint l = foundation::InverseRotoTranslation(p, m);
        tormex.WriteBorehole(l.x, l.y, l.z);
    }
    tormex.CloseBoreholes();
    // Clears what an earlier export with more boreholes left behind: with 3 boreholes now,
    // STRAT4.dat to STRAT100.dat are removed where they exist. A file that cannot be removed stops
    // the export with EInOutError.
    for (int k = static_cast<int>(boreholes.size()) + 1; k <= kBoreholeFilesMax; ++k) {
        const QString old = platform::findFileCaseless(base + QStringLiteral("STRAT") + QString::number(k) + QStringLiteral(".dat"));
        platform::FileFailure failure;
        if (!old.isEmpty() && !platform::removeFile(old, &failure))
            throw foundation::EInOutError(platform::describeFileFailure(failure));
    }
}

// Changes its arguments: the model's points end up in local coordinates and the outline's joints
// receive their slopes. Returns the vertices that name no joint, for the caller to report.
QStringList ExportStavixTerrain(const QString &folder, const TStavixProjectData &data, TStavixJoints &joints, terrain::TDtm_Eng &model)
{
    // Checked before any file is opened, so a missing terrain model leaves an earlier export
    // untouched.
    if (model.TriangleCount <= 0)
        throw foundation::ETerravox(tx("DTM non generato !"));
    const QString base = withSlash(folder);
    const foundation::TMatriceRotoTrasla m = data.frame.Matrix();
    const float depth = static_cast<float>(data.frame.QO - data.buildingElevation);
    foundation::TTormex tormex;
    tormex.SetWorkFolder(base);
    tormex.SetDepth(depth);
    tormex.OpenPoints();
    // Points and triangles are numbered from 1 in the model; entry 0 is not used here.
    for (int p = 1; p <= model.PointCount; ++p) {
        // Stored back into the model and not just written, because the slopes below are queried at
        // the joints' local positions.
        model.Points[static_cast<std::size_t>(p)] = foundation::InverseRotoTranslation(model.Points[static_cast<std::size_t>(p)], m);
        const TRpoint &l = model.Points[static_cast<std::size_t>(p)];
        tormex.WritePoint(l.x, l.y, l.z);
    }
    tormex.ClosePoints();
    // The query index holds the world points until told.
    model.TrianglesChanged();
    tormex.OpenMesh();
    for (int t = 1; t <= model.TriangleCount; ++t) {
        // The corner numbers go out unchanged, so they fit the points file only because the points
        // were written in model order without gaps.
        const auto &tr = model.Triangles[static_cast<std::size_t>(t)];
        tormex.WriteTriangle(tr.a, tr.b, tr.c);
    }
    tormex.CloseMesh();

    QStringList unknown;
    std::vector<const TStavixJoint *> outline;
    for (const QString &v : data.vertices) {
        const TStavixJoint *j = VertexJoint(joints, v);
        // An unknown vertex is left out, and its neighbours in the outline become joined directly.
        if (!j) {
            unknown << v;
            continue;
        }
        outline.push_back(j);
        // VertexJoint gives a const pointer, so the entry is taken again by index to be changed.
        // The pointers in outline lead to the same entries and will see the slopes.
        TStavixJoint &joint = joints.at[static_cast<std::size_t>(j->number - 1)];
        const TRpoint n = model.NormalAt(joint.local);
        // A normal with almost no z belongs to a vertical face, whose slope cannot be expressed;
        // the joint keeps the slopes it had.
        if (std::fabs(n.z) > 1e-10) {
            // On a plane with normal n the rise along x is -n.x / n.z. It is stored in percent
            // with two decimals: a normal of (-0.1, 0, 1) gives 0.1 * 10000 = 1000, then 10.00.
            joint.record.SlopeX = static_cast<float>(foundation::RoundHalfEven(-n.x / n.z * 10000.0) / 100.0);
            joint.record.SlopeY = static_cast<float>(foundation::RoundHalfEven(-n.y / n.z * 10000.0) / 100.0);
        }
    }
    if (joints.highest() == 0)
        return unknown;
    tormex.SetDepth(depth);
    tormex.OpenJoints();
    // A record goes out for every number up to the highest, empty where no joint was read, so that
    // the record's position keeps telling the joint's number.
    for (const TStavixJoint &j : joints.at)
        tormex.WriteJoint(j.number > 0 ? j.record : foundation::TGeotecJoint{});
    tormex.CloseJoints();
    tormex.OpenEdges();
    const int n = static_cast<int>(outline.size());
    // An edge needs two joints. With fewer, the edges file is opened and closed without any.
    if (n >= 2) {
        std::vector<TRpoint> polygon;
        for (const TStavixJoint *j : outline)
            polygon.push_back({j->local.x, j->local.y, 0});
        // The ring is closed by repeating the first point, while n still counts the distinct ones.
        polygon.push_back(polygon.front());
        // The sign for the direction in which the outline was listed. Listing it the other way
        // round reverses the edges' normals, and this factor cancels that in the transverse slope.
        const double o = foundation::IsPolygonCounterClockwise(polygon, n) ? 1.0 : -1.0;
        for (int i = 0; i < n; ++i) {
            const TStavixJoint &a = *outline[static_cast<std::size_t>(i)];
            const TStavixJoint &b = *outline[static_cast<std::size_t>((i + 1) % n)];
            // The edge's slope is the mean of its two ends: 10 and 6 percent give 8.
            const double sx = (static_cast<double>(a.record.SlopeX) + b.record.SlopeX) / 2.0;
            const double sy = (static_cast<double>(a.record.SlopeY) + b.record.SlopeY) / 2.0;
            TRpoint t, nn;
            foundation::UnitVector3D({a.local.x, a.local.y, 0}, {b.local.x, b.local.y, 0}, t);
            foundation::PlanNormalVector({a.local.x, a.local.y, 0}, {b.local.x, b.local.y, 0}, nn);
            // The mean slope is projected on the edge's direction and on its plan normal. An edge
            // along x with slopes 8 and 0 has 8 along it and 0 across.
            tormex.WriteEdge(static_cast<std::int16_t>(a.number), static_cast<std::int16_t>(b.number), sx * t.x + sy * t.y,
                             (sx * nn.x + sy * nn.y) * (-o));
        }
    }
    tormex.CloseEdges();
    return unknown;
}

// Writes points and triangles alone, without joints or edges. The model must still be in world
// coordinates: one that ExportStavixTerrain has already converted would have the frame removed
// twice.
void ExportStavixModel3D(const QString &folder, const TStavixProjectData &data, terrain::TDtm_Eng &model)
{
    if (model.TriangleCount <= 0)
        throw foundation::ETerravox(tx("DTM non generato !"));
    const foundation::TMatriceRotoTrasla m = data.frame.Matrix();
    foundation::TTormex tormex(true);
    tormex.SetWorkFolder(withSlash(folder));
    tormex.OpenPoints();
    for (int p = 1; p <= model.PointCount; ++p) {
        // Converted into a copy, so the caller's model stays as it was.
        const TRpoint l = foundation::InverseRotoTranslation(model.Points[static_cast<std::size_t>(p)], m);
        tormex.WritePoint(l.x, l.y, l.z);
    }
    tormex.OpenMesh();
    for (int t = 1; t <= model.TriangleCount; ++t) {
        const auto &tr = model.Triangles[static_cast<std::size_t>(t)];
        tormex.WriteTriangle(tr.a, tr.b, tr.c);
    }
    tormex.ClosePoints();
    tormex.CloseMesh();
}

} // namespace shell
