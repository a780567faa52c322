#include "cadserver/engine/Cadeng.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/FileProgress.h"
#include "drawing/core/dxfdis.h"
#include "drawing/core/dxfdrvw.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"
#include "support/engine/engineonimage.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <numbers>

using namespace kelvast;
using namespace drawing;
using testsupport::arcRecord;
using testsupport::lineRecord;

namespace {

constexpr double kPi = std::numbers::pi;

TEntityRecord faceRec(uint8_t flags, uint8_t fill)
{
    TEntityRecord r;
    r.setType(etShape);
    r.setFlags(flags);
    r.setFill(fill);
    r.setP1({0, 0, 0});
    r.setP2({1, 0, 0});
    r.setP3({1, 1, 0});
    r.setP4({0, 1, 0});
    r.setP4({0, 1, 0});
    r.setRadius(2);
    return r;
}

struct Surface : testsupport::EngineOnImage {
    Surface() : EngineOnImage({.width = 200, .height = 150}) {}
    TcadList &list() { return *engine.Entities; }
    void polyline(const std::vector<TEntityRecord> &members, int16_t flags = 0)
    {
        TGroupAttributes attributes{};
        attributes[0] = static_cast<uint8_t>(flags & 0xFF);
        engine.AddGroupHead(QStringLiteral("POLILINEA"), 0, true, attributes, 0);
        for (const TEntityRecord &m : members)
            add(m);
        engine.AddGroupEnd(true);
    }
};

QStringList fileLines(const QString &path)
{
    const QByteArray bytes = testsupport::readBytes(path);
    return QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
}

// The values of one group code within the nth entity of a kind (codes sit on even lines).
QStringList groupValues(const QStringList &lines, const QString &kind, const QString &code, int nth = 0)
{
    int seen = -1;
    for (int i = 1; i < lines.size(); i += 2) {
        if (lines[i - 1] != u"0" || lines[i] != kind || ++seen != nth)
            continue;
        QStringList out;
        for (int j = i + 1; j + 1 < lines.size() && lines[j] != u"0"; j += 2)
            if (lines[j] == code)
                out << lines[j + 1];
        return out;
    }
    return {};
}

// Every file the writer makes must load in ezdxf and pass its audit.
void expectEzdxfAccepts(const QString &path, QString *report = nullptr)
{
    QString out;
    const int rc = testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                               testsupport::dataPath(QStringLiteral("dxf/audit.py")) + u' ' + path,
                                           &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    if (report)
        *report = out;
}

// What ezdxf reads from a file, in the reader's terms (tests/data/dxf/dump_geometry.py).
QStringList ezdxfGeometry(const QString &path)
{
    QString out;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                          testsupport::dataPath(QStringLiteral("dxf/dump_geometry.py")) + u' ' + path,
                                      &out),
              0);
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// A drawing record in the same terms, its layer by name; "" for records that make no geometry.
QString describe(const TEntityRecord &r, const TLayerTable &layers)
{
    const QString d = testsupport::describeRecord(r, layers[r.usedLayer()].name());
    return d.startsWith(u"PLACE ") || d.startsWith(u"TYPE ") ? QString() : d;
}

// Same words, numbers within 1e-6 (angles modulo 360).
void expectSameGeometry(const QStringList &want, const QStringList &have)
{
    ASSERT_EQ(want.size(), have.size()) << want.join(u'\n').toStdString() << "\n--\n" << have.join(u'\n').toStdString();
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QStringList a = want[i].split(u' '), b = have[i].split(u' ');
        SCOPED_TRACE((want[i] + QStringLiteral(" | ") + have[i]).toStdString());
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype k = 0; k < a.size(); ++k) {
            bool na = false, nb = false;
            const double x = a[k].toDouble(&na), y = b[k].toDouble(&nb);
            if (na && nb) {
                double d = std::fabs(x - y);
                d = std::min(d, std::fabs(360 - d));
                EXPECT_LT(d, 1e-6) << k;
            } else {
                EXPECT_EQ(a[k], b[k]);
            }
        }
    }
}

QByteArray stlFile(const std::vector<std::array<float, 9>> &facets, uint32_t declared)
{
    QByteArray b(80, ' ');
    char count[4];
    qToLittleEndian<uint32_t>(declared, count);
    b.append(count, 4);
    for (const auto &f : facets) {
        char facet[50] = {};
        for (int k = 0; k < 9; ++k)
            qToLittleEndian<float>(f[static_cast<std::size_t>(k)], facet + 12 + 4 * k);
        b.append(facet, 50);
    }
    return b;
}

void writeText(const QString &path, const QStringList &lines)
{
    testsupport::writeBytes(path, lines.join(u'\n').toLatin1() + '\n');
}

} // namespace

TEST(CadengDxfWriter, EmptyDrawingHasLayerZeroNoEntityAndTheExtentsLine)
{
    QTemporaryDir dir;
    Surface s;
    s.engine.DrawingOrigin = {0, 0, 0};
    s.engine.DrawingSize = {100, 50};
    const QString path = dir.filePath(QStringLiteral("EMPTY.DXF"));
    s.engine.SaveDrawing(path, 0);
    const QStringList lines = fileLines(path);
    const int layerTable = static_cast<int>(lines.indexOf(QStringLiteral("LAYER")));
    ASSERT_GT(layerTable, 0);
    EXPECT_EQ(lines[layerTable + 2], QStringLiteral("1"));
    const int entities = static_cast<int>(lines.indexOf(QStringLiteral("ENTITIES")));
    EXPECT_EQ(lines.mid(entities + 1, 4), (QStringList{"0", "ENDSEC", "0", "EOF"}));
    const QString extents = lines.last();
    EXPECT_EQ(extents.size(), 113);
    EXPECT_EQ(extents, QStringLiteral("%1%2%3%4 %5%6%7%8")
                           .arg(QStringLiteral("0.00000"), 20)
                           .arg(QStringLiteral("100.00000"), 20)
                           .arg(QStringLiteral("50.00000"), 20)
                           .arg(QStringLiteral("0.00000"), 20)
                           .arg(QStringLiteral("0.00000"), 8)
                           .arg(QStringLiteral("100.000"), 8)
                           .arg(QStringLiteral("50.000"), 8)
                           .arg(QStringLiteral("0.00000"), 8));
    EXPECT_FALSE(testsupport::readBytes(path).endsWith('\n'));
    expectEzdxfAccepts(path);
    double x0, y0, w, h;
    EXPECT_TRUE(ReadDxfExtents(path, x0, y0, w, h));
    EXPECT_DOUBLE_EQ(w, 100);
    EXPECT_DOUBLE_EQ(h, 50);
}

TEST(CadengDxfWriter, LinesLayersFacesAndTheirExactLines)
{
    QTemporaryDir dir;
    Surface s;
    s.add(lineRecord({0, 0, 0}, {1.5, -2, 0}, 12));
    s.add(faceRec(0x1F, 0));                        // 3D face, all edges shown
    s.add(faceRec(0x10 | 0x0B, 0));                 // edge p3-p4 hidden
    s.add(faceRec(0x10 | 0x0B | kShapeCircle, 2));  // solid and circle
    const QString path = dir.filePath(QStringLiteral("A.DXF"));
    s.engine.SaveDrawing(path, 0);
    const QStringList lines = fileLines(path);
    EXPECT_EQ(groupValues(lines, QStringLiteral("LINE"), QStringLiteral("10")), QStringList{"    0.000000"});
    QStringList values;
    for (const char *c : {"10", "20", "30", "11", "21", "31"})
        values << groupValues(lines, QStringLiteral("LINE"), QString::fromLatin1(c));
    EXPECT_EQ(values, (QStringList{"    0.000000", "    0.000000", "    0.000000", "    1.500000", "   -2.000000",
                                   "    0.000000"}));
    // Layers 0..12, each with the colour number of its own pen: red, green, yellow, cyan, blue,
    // magenta, light green, then red.
    const int table = static_cast<int>(lines.indexOf(QStringLiteral("LAYER")));
    EXPECT_EQ(lines[table + 2], QStringLiteral("13"));
    QStringList colours;
    for (int i = table; i < lines.size() && lines[i] != u"ENDTAB"; ++i)
        if (lines[i] == u"62")
            colours << lines[i + 1];
    EXPECT_EQ(colours.join(u','), QStringLiteral("1,3,2,4,5,6,91,1,1,1,1,1,1"));
    EXPECT_TRUE(groupValues(lines, QStringLiteral("3DFACE"), QStringLiteral("70"), 0).isEmpty());
    EXPECT_EQ(groupValues(lines, QStringLiteral("3DFACE"), QStringLiteral("70"), 1), QStringList{"4"});
    EXPECT_TRUE(groupValues(lines, QStringLiteral("SOLID"), QStringLiteral("70")).isEmpty());
    EXPECT_EQ(lines.count(QStringLiteral("CIRCLE")), 1);
    // The solid's corners go c1, c2, c4, c3.
    EXPECT_EQ(groupValues(lines, QStringLiteral("SOLID"), QStringLiteral("12")), QStringList{"    0.000000"});
    EXPECT_EQ(groupValues(lines, QStringLiteral("SOLID"), QStringLiteral("13")), QStringList{"    1.000000"});
    EXPECT_TRUE(lines.contains(QStringLiteral("COURIER NEW.TTF")));
    expectEzdxfAccepts(path);
}

TEST(CadengDxfWriter, PolylineVerticesCarryBulgesAlongTheChain)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "arc stored against the chain" : "arc along the chain");
        QTemporaryDir dir;
        Surface s;
        // (0,0) -> (10,0), a quarter arc about (10,5) to (15,5), then up to (15,10).
        TEntityRecord arc = arcRecord({10, 5, 0}, 5, 3 * kPi / 2, kPi / 2);
        std::vector<TEntityRecord> members{lineRecord({0, 0, 0}, {10, 0, 0}), arc, lineRecord({15, 5, 0}, {15, 10, 0})};
        if (reversed) {
            // The same segments walked the other way: the arc now runs clockwise along it.
            members = {lineRecord({15, 10, 0}, {15, 5, 0}), arc, lineRecord({10, 0, 0}, {0, 0, 0})};
        }
        s.polyline(members);
        const QString path = dir.filePath(QStringLiteral("P.DXF"));
        s.engine.SaveDrawing(path, 0);
        const QStringList lines = fileLines(path);
        EXPECT_EQ(lines.count(QStringLiteral("POLYLINE")), 1);
        EXPECT_EQ(lines.count(QStringLiteral("VERTEX")), 4);
        EXPECT_EQ(lines.count(QStringLiteral("SEQEND")), 1);
        const QStringList bulge = groupValues(lines, QStringLiteral("VERTEX"), QStringLiteral("42"), 1);
        ASSERT_EQ(bulge.size(), 1);
        const double b = bulge[0].trimmed().toDouble();
        EXPECT_NEAR(b, reversed ? -std::tan(kPi / 8) : std::tan(kPi / 8), 1e-9);
        EXPECT_EQ(bulge[0].size(), 12);
        // The arc's vertex is where the chain enters it.
        EXPECT_EQ(groupValues(lines, QStringLiteral("VERTEX"), QStringLiteral("10"), 1),
                  QStringList{reversed ? "   15.000000" : "   10.000000"});
        // The closing vertex is the last line's end.
        EXPECT_EQ(groupValues(lines, QStringLiteral("VERTEX"), QStringLiteral("20"), 3),
                  QStringList{reversed ? "    0.000000" : "   10.000000"});
        QString report;
        expectEzdxfAccepts(path, &report);
        EXPECT_TRUE(report.contains(QStringLiteral("POLYLINE=1"))) << report.toStdString();

        // Read back, the polyline gives the same three segments.
        Surface back;
        back.engine.OpenDrawing(path, QString(), 0);
        std::vector<TEntityRecord> segs;
        for (int32_t i = 0; i <= back.list().LastIndex(); ++i) {
            const TEntityRecord *r = back.list().RecordAt(i);
            if (r && (r->type() == etLine || r->type() == etShape))
                segs.push_back(*r);
        }
        ASSERT_EQ(segs.size(), 3u);
        EXPECT_EQ(segs[1].flags(), kShapeArc);
        EXPECT_NEAR(segs[1].p4().x, 10, 1e-6);
        EXPECT_NEAR(segs[1].p4().y, 5, 1e-6);
        EXPECT_NEAR(segs[1].sweep(), kPi / 2, 1e-6);
    }
}

TEST(CadengDxfWriter, FirstArcOfThePolylineFollowsTheChainPastThePlacement)
{
    // The engine's polylines have a placement record after their head: the first arc is still
    // turned to meet the segment after it. A quarter arc from (15,5) back to (10,0), then a line on.
    QTemporaryDir dir;
    Surface s;
    s.polyline({arcRecord({10, 5, 0}, 5, 3 * kPi / 2, kPi / 2), lineRecord({10, 0, 0}, {0, 0, 0})});
    const QString path = dir.filePath(QStringLiteral("F.DXF"));
    s.engine.SaveDrawing(path, 0);
    const QStringList lines = fileLines(path);
    EXPECT_EQ(groupValues(lines, QStringLiteral("VERTEX"), QStringLiteral("10"), 0), QStringList{"   15.000000"});
    const QStringList bulge = groupValues(lines, QStringLiteral("VERTEX"), QStringLiteral("42"), 0);
    ASSERT_EQ(bulge.size(), 1);
    EXPECT_NEAR(bulge[0].toDouble(), -std::tan(kPi / 8), 1e-9);
    expectEzdxfAccepts(path);
}

// What ezdxf reads from each POLYLINE of a file (tests/data/dxf/polyline_levels.py): "3D" or
// "2D", "closed" or "open", the vertex count and each vertex's level.
QStringList ezdxfPolylineLevels(const QString &path)
{
    QString out;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                          testsupport::dataPath(QStringLiteral("dxf/polyline_levels.py")) + u' ' + path,
                                      &out),
              0)
        << out.toStdString();
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// Mended: a polyline whose head says 2D (as the reader keeps a 2D or light polyline of a file)
// but whose vertices stand at several levels (a tilted plane) was written as a 2D POLYLINE with
// a level on each VERTEX and without the closed flag, which other programs read flat and open.
// Such a chain is now a 3D polyline (70 = 8 on the head, 32 on every vertex), closed (70 = 9,
// the repeated vertex left out) when it ends where it starts; polylines at one level are written
// as they were.
TEST(CadengDxfWriter, APolylineOffOneLevelIsWrittenIn3DWithItsClosure)
{
    const TRpoint a{0, 0, 0.506}, b{10, 0, 2}, c{10, 10, 5.001}, d{0, 10, 3.5};
    auto flatSquare = [](double z) {
        return std::vector<TEntityRecord>{lineRecord({0, 0, z}, {10, 0, z}), lineRecord({10, 0, z}, {10, 10, z}),
                                          lineRecord({10, 10, z}, {0, 10, z}), lineRecord({0, 10, z}, {0, 0, z})};
    };
    struct TCase {
        const char *name;
        int16_t head;                        // the head's flags, as read or made
        std::vector<TEntityRecord> members;  // in chain order
        const char *headFlags;               // "70" of the POLYLINE, "" for none
        QStringList vertexFlags;             // "70" of each VERTEX
        QString ezdxf;                       // what ezdxf reads
    };
    const TCase cases[] = {
        {"tilted square, closed 2D polyline of a file", 1,
         {lineRecord(a, b), lineRecord(b, c), lineRecord(c, d), lineRecord(d, a)}, "9", {"32", "32", "32", "32"},
         "3D closed 4 0.506 2.000 5.001 3.500"},
        {"tilted chain, open", 0,
         {lineRecord({0, 0, 1}, {10, 0, 2}), lineRecord({10, 0, 2}, {10, 10, 3}), lineRecord({10, 10, 3}, {0, 10, 4})}, "8",
         {"32", "32", "32", "32"}, "3D open 4 1.000 2.000 3.000 4.000"},
        {"3D head, an arc, rising at the end", 8,
         {lineRecord({0, 0, 0}, {10, 0, 0}), arcRecord({10, 5, 0}, 5, 3 * kPi / 2, kPi / 2), lineRecord({15, 5, 0}, {15, 10, 2})},
         "8", {"32", "32", "32", "32"}, "3D open 4 0.000 0.000 0.000 2.000"},
        {"flat closed 2D square, its level on the head", 1, flatSquare(2.5), "0", {"0", "0", "0", "0", "0"},
         "2D open 5 2.500 2.500 2.500 2.500 2.500"},
        {"flat 2D square at level 0, as before", 1, flatSquare(0), "", {"0", "0", "0", "0", "0"},
         "2D open 5 0.000 0.000 0.000 0.000 0.000"},
        {"flat closed 3D square, as before", 8, flatSquare(2.5), "8", {"32", "32", "32", "32", "32"},
         "3D open 5 2.500 2.500 2.500 2.500 2.500"},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.name);
        QTemporaryDir dir;
        Surface s;
        s.polyline(t.members, t.head);
        const QString path = dir.filePath(QStringLiteral("T.DXF"));
        s.engine.SaveDrawing(path, 0);
        const QStringList lines = fileLines(path);
        EXPECT_EQ(groupValues(lines, QStringLiteral("POLYLINE"), QStringLiteral("70")),
                  *t.headFlags ? QStringList{QString::fromLatin1(t.headFlags)} : QStringList());
        ASSERT_EQ(lines.count(QStringLiteral("VERTEX")), t.vertexFlags.size());
        for (qsizetype v = 0; v < t.vertexFlags.size(); ++v) {
            EXPECT_EQ(groupValues(lines, QStringLiteral("VERTEX"), QStringLiteral("70"), static_cast<int>(v)), QStringList{t.vertexFlags[v]}) << v;
            // Every vertex carries its own level.
            const TRpoint p = v < static_cast<qsizetype>(t.members.size()) ? t.members[static_cast<size_t>(v)].p1() : t.members.back().p2();
            EXPECT_NEAR(groupValues(lines, QStringLiteral("VERTEX"), QStringLiteral("30"), static_cast<int>(v)).value(0).toDouble(), p.z, 1e-9) << v;
        }
        expectEzdxfAccepts(path);
        if (!t.ezdxf.isEmpty())
            EXPECT_EQ(ezdxfPolylineLevels(path), QStringList{t.ezdxf});

        // Read back, the program has the same segments at the same levels, the closing one too.
        Surface back;
        back.engine.OpenDrawing(path, QString(), 0);
        std::vector<TEntityRecord> segments;
        for (int32_t i = 0; i <= back.list().LastIndex(); ++i) {
            const TEntityRecord *r = back.list().RecordAt(i);
            if (r && (r->type() == etLine || r->type() == etShape))
                segments.push_back(*r);
        }
        ASSERT_EQ(segments.size(), t.members.size());
        for (size_t k = 0; k < segments.size(); ++k) {
            const TEntityRecord &want = t.members[k], &got = segments[k];
            ASSERT_EQ(got.type(), want.type()) << k;
            const bool arc = want.type() == etShape;
            testsupport::expectPoint(got.p1(), want.p1().x, want.p1().y, want.p1().z, 1e-6);
            const TRpoint end = arc ? want.p3() : want.p2();
            testsupport::expectPoint(arc ? got.p3() : got.p2(), end.x, end.y, end.z, 1e-6);
        }
    }
}

// The polylines of a tilted plane (a 2D polyline file, closed ones and arcs among them) opened
// and saved again: another program reads every vertex at the level and every polyline with the
// closure it had in the file opened.
TEST(CadengDxfWriter, TiltedPolylinesOfAFileKeepTheirLevelsAndClosureWhenSavedAgain)
{
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    const QString source = testsupport::sharedDataPath(QStringLiteral("dxf/POLI-ALL210_12.DXF"));
    QTemporaryDir dir;
    Surface s;
    s.engine.OpenDrawing(source, QString(), 0);
    const QString saved = dir.filePath(QStringLiteral("SALVATO.DXF"));
    s.engine.SaveDrawing(saved, 0);
    const QStringList before = ezdxfPolylineLevels(source), after = ezdxfPolylineLevels(saved);
    ASSERT_EQ(before.size(), 30);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        SCOPED_TRACE((before[k] + QStringLiteral(" | ") + after[k]).toStdString());
        const QStringList was = before[k].split(u' '), is = after[k].split(u' ');
        EXPECT_EQ(is[0], QStringLiteral("3D"));
        ASSERT_EQ(is.size(), was.size());
        for (qsizetype f = 1; f < was.size(); ++f) {
            if (f < 3)
                EXPECT_EQ(is[f], was[f]); // closure and vertex count
            else
                EXPECT_NEAR(is[f].toDouble(), was[f].toDouble(), 0.0011);
        }
    }
}

namespace {

// A text with a line break on layer 2, which is given a name DXF does not allow.
TEntityRecord awkwardText(Surface &s)
{
    (*s.engine.Layers)[2].setName(QStringLiteral("A/B:C*"));
    TEntityRecord text;
    text.setType(etText);
    text.setLayer(2);
    text.setText(QStringLiteral("riga uno\r\nriga due"));
    text.setTextHeight(1);
    return text;
}

} // namespace

TEST(CadengDxfWriter, AwkwardDrawingsStillMakeFilesOtherProgramsRead)
{
    // A polyline holding a text and a circle, one nested in another, one never ended; layer
    // names DXF does not allow; a text with line breaks; a coordinate that is not a number.
    QTemporaryDir dir;
    Surface s;
    const TEntityRecord text = awkwardText(s);
    TEntityRecord circle = faceRec(kShapeCircle, 0);
    s.polyline({lineRecord({0, 0, 0}, {1, 0, 0}), text, lineRecord({1, 0, 0}, {2, 0, 0}), circle});
    s.engine.AddGroupHead(QStringLiteral("POLILINEA"), 0, true, TGroupAttributes{}, 0);
    s.add(lineRecord({0, 5, 0}, {1, 5, 0}, 2));
    s.engine.AddGroupHead(QStringLiteral("POLILINEA"), 0, true, TGroupAttributes{}, 0);
    s.add(arcRecord({0, 0, 0}, 1, 0, 1));
    s.engine.AddGroupEnd(true);
    s.add(lineRecord({std::nan(""), 0, 0}, {1, 1, 1}));
    s.engine.AddGroupHead(QStringLiteral("POLILINEA"), 0, true, TGroupAttributes{}, 0);
    s.add(lineRecord({7, 7, 0}, {8, 8, 0}));
    const QString path = dir.filePath(QStringLiteral("W.DXF"));
    s.engine.SaveDrawing(path, 0);
    QString report;
    expectEzdxfAccepts(path, &report);
    const QStringList lines = fileLines(path);
    EXPECT_EQ(lines.count(QStringLiteral("POLYLINE")), lines.count(QStringLiteral("SEQEND")));
    EXPECT_TRUE(lines.contains(QStringLiteral("A_B_C_")));
    EXPECT_TRUE(lines.contains(QStringLiteral("riga uno  riga due")));
    Surface back;
    back.engine.OpenDrawing(path, QString(), 1);
    int depth = 0;
    for (int32_t i = 0; i <= back.list().LastIndex(); ++i) {
        const int t = back.list().RecordAt(i)->absType();
        depth += t == etGroupHead ? 1 : t == etGroupEnd ? -1 : 0;
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

// A drawing of every kind saved with its entities' text made on threads, one entity a batch,
// is the file saved on one thread, byte for byte: the polylines' chains, the layers and the
// sections between the entities come out in their places.
TEST(CadengDxfWriter, ThreadsSaveTheSameFileAsOne)
{
    QTemporaryDir dir;
    Surface s;
    const TEntityRecord text = awkwardText(s);
    for (int i = 0; i < 40; ++i) {
        const double x = i * 3.25;
        s.add(lineRecord({x, 0, 0}, {x + 1.5, -2, 0}, i % 13));
        s.add(faceRec(i % 2 ? 0x1F : 0x10 | 0x0B | kShapeCircle, i % 3));
        s.polyline({lineRecord({x, 0, 0}, {x + 1, 0, 0}), arcRecord({x + 1, 5, 0}, 5, 3 * kPi / 2, kPi / 2),
                    lineRecord({x + 6, 5, 0}, {x + 6, 10, 0}), text});
        s.add(arcRecord({x, 1, 0}, 1, 0, 1));
        s.add(text);
    }
    s.engine.AddGroupHead(QStringLiteral("POLILINEA"), 0, true, TGroupAttributes{}, 0);
    s.add(lineRecord({7, 7, 0}, {8, 8, 0}));
    const QString one = dir.filePath(QStringLiteral("ONE.DXF"));
    DxfSetWriteThreadsForTests(-1);
    s.engine.SaveDrawing(one, 0);
    for (int threads : {1, 3}) {
        const QString many = dir.filePath(QStringLiteral("MANY%1.DXF").arg(threads));
        DxfSetWriteThreadsForTests(threads, 1);
        s.engine.SaveDrawing(many, 0);
        DxfSetWriteThreadsForTests(0);
        EXPECT_TRUE(testsupport::readBytes(many) == testsupport::readBytes(one)) << threads;
    }
    EXPECT_GT(fileLines(one).count(QStringLiteral("VERTEX")), 100);
}

TEST(CadengDxfWriter, EzdxfReadsTheGeometryThatWasWritten)
{
    QTemporaryDir dir;
    Surface s;
    (*s.engine.Layers)[1].setName(QStringLiteral("MURI"));
    s.add(lineRecord({1, 2, 3}, {4, 5, 6}, 1));
    s.add(arcRecord({0, 0, 1}, 2, 5.5, 1.25));
    TEntityRecord circle = faceRec(kShapeCircle, 0);
    circle.setP4({7, 8, 9});
    s.add(circle);
    s.add(faceRec(0x10 | 0x0D, 0));
    s.add(faceRec(0x1F, 2));
    TEntityRecord text;
    text.setType(etText);
    text.setLayer(1);
    text.setP1({1, 1, 0});
    text.setText(QStringLiteral("Quota 12"));
    text.setTextHeight(2.5);
    text.setTextAngle(30);
    s.add(text);
    TEntityRecord node;
    node.setType(etNode);
    node.setP1({3, 3, 3});
    s.add(node);
    s.polyline({lineRecord({0, 0, 0}, {10, 0, 0}), arcRecord({10, 5, 0}, 5, 3 * kPi / 2, kPi / 2),
                lineRecord({15, 5, 0}, {15, 10, 0})});
    s.polyline({lineRecord({0, 0, 0}, {1, 2, 3}), lineRecord({1, 2, 3}, {4, 5, 6})}, 8);
    const QString path = dir.filePath(QStringLiteral("G.DXF"));
    s.engine.SaveDrawing(path, 0);
    QStringList ours;
    for (int32_t i = 0; i <= s.list().LastIndex(); ++i) {
        const QString d = describe(*s.list().RecordAt(i), *s.engine.Layers);
        if (!d.isEmpty())
            ours << d;
    }
    expectSameGeometry(ezdxfGeometry(path), ours);
}

TEST(CadengDxfWriter, RoundTripThroughTheReaderKeepsEveryKind)
{
    QTemporaryDir dir;
    Surface s;
    s.engine.LayerIndexByName(QStringLiteral("0"));
    (*s.engine.Layers)[3].setName(QStringLiteral("MURI"));
    s.add(lineRecord({1, 2, 3}, {4, 5, 6}, 3));
    s.add(arcRecord({0, 0, 1}, 2, 0.5, 2, 3));
    TEntityRecord circle = faceRec(kShapeCircle, 0);
    circle.setP4({7, 8, 9});
    s.add(circle);
    TEntityRecord text;
    text.setType(etText);
    text.setP1({1, 1, 0});
    text.setText(QStringLiteral("Quota ") + QChar(0xD8) + QStringLiteral(" 12"));
    text.setTextHeight(2.5);
    text.setTextAngle(30);
    s.add(text);
    TEntityRecord node;
    node.setType(etNode);
    node.setP1({3, 3, 3});
    s.add(node);
    TEntityRecord hidden = lineRecord({0, 0, 0}, {1, 1, 1});
    hidden.setType(-etLine);
    s.add(hidden);
    const QString path = dir.filePath(QStringLiteral("R.DXF"));
    s.engine.SaveDrawing(path, 0);
    expectEzdxfAccepts(path);

    Surface back;
    back.engine.OpenDrawing(path, QString(), 1);
    std::vector<TEntityRecord> got;
    for (int32_t i = 1; i <= back.list().LastIndex(); ++i)
        got.push_back(*back.list().RecordAt(i));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].type(), etLine);
    EXPECT_EQ((*back.engine.Layers)[got[0].layer()].name(), QStringLiteral("MURI"));
    EXPECT_NEAR(got[0].p2().z, 6, 1e-9);
    EXPECT_EQ(got[1].flags(), kShapeArc);
    EXPECT_NEAR(got[1].startAngle(), 0.5, 1e-6);
    EXPECT_NEAR(got[1].sweep(), 2, 1e-6);
    EXPECT_EQ(got[2].flags(), kShapeCircle);
    EXPECT_NEAR(got[2].p4().z, 9, 1e-9);
    EXPECT_NEAR(got[2].radius(), 2, 1e-9);
    EXPECT_EQ(got[3].text(), text.text());
    EXPECT_NEAR(got[3].textAngle(), 30, 1e-9);
    EXPECT_EQ(got[4].type(), etNode);
    EXPECT_EQ(got[5].type(), etLine);
    EXPECT_EQ(back.engine.DefaultFont.faceName(), QStringLiteral("COURIER NEW"));
}

// A closed polyline on a layer goes through a file whole: its SEQEND stands on the polyline's
// layer, and read back every side, the closing one too, and the group's end are on it. A file
// that puts the SEQEND elsewhere (on layer 0, as this program's files did) gives the same.
TEST(CadengDxfWriter, AClosedPolylineOnALayerKeepsEverySideOnItThroughAFile)
{
    QTemporaryDir dir;
    Surface s;
    (*s.engine.Layers)[3].setName(QStringLiteral("MURI"));
    const TRpoint a{0, 0, 0.5}, b{10, 0, 2}, c{10, 10, 5}, d{0, 10, 3.5};
    TGroupAttributes closed{};
    closed[0] = 1;
    s.engine.AddGroupHead(QStringLiteral("POLILINEA"), 0, true, closed, 3);
    for (const auto &[p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, d}, std::pair{d, a}})
        s.add(lineRecord(p, q, 3));
    s.engine.AddGroupEnd(true);
    const QString written = dir.filePath(QStringLiteral("CHIUSA.DXF"));
    s.engine.SaveDrawing(written, 0);
    const QStringList lines = fileLines(written);
    EXPECT_EQ(groupValues(lines, QStringLiteral("POLYLINE"), QStringLiteral("70")), QStringList{"9"});
    EXPECT_EQ(groupValues(lines, QStringLiteral("SEQEND"), QStringLiteral("8")), QStringList{"MURI"});
    expectEzdxfAccepts(written);

    // Another program's file: a closed 2D polyline on MURI whose SEQEND stands on layer 0.
    const QString other = dir.filePath(QStringLiteral("ALTRO.DXF"));
    writeText(other, {"0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "8", "MURI", "66", "1", "70", "1",
                      "0", "VERTEX", "8", "MURI", "10", "0", "20", "0", "0", "VERTEX", "8", "MURI", "10", "10",
                      "20", "0", "0", "VERTEX", "8", "MURI", "10", "10", "20", "10", "0", "SEQEND", "8", "0",
                      "0", "ENDSEC", "0", "EOF"});
    for (const auto &[file, sides] : {std::pair{written, 4}, std::pair{other, 3}}) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        Surface back;
        back.engine.OpenDrawing(file, QString(), 0);
        int segments = 0;
        QStringList layers;
        for (int32_t i = 0; i <= back.list().LastIndex(); ++i) {
            const TEntityRecord *r = back.list().RecordAt(i);
            if (!r || (r->type() != etLine && r->type() != etGroupHead && r->type() != etGroupEnd))
                continue;
            segments += r->type() == etLine;
            layers << (*back.engine.Layers)[r->layer()].name();
        }
        EXPECT_EQ(segments, sides);
        EXPECT_EQ(layers, QStringList(sides + 2, QStringLiteral("MURI")));
    }
}

TEST(CadengDxfWriter, SelectionAndFreeEntityExports)
{
    QTemporaryDir dir;
    Surface s;
    s.add(lineRecord({10, 10, 0}, {11, 10, 0}));
    s.add(lineRecord({20, 20, 0}, {21, 20, 0}));
    // A locked group is left out of the free entities.
    s.engine.AddGroupHead(QStringLiteral("BLOCCATO"), -5, true, TGroupAttributes{}, 0);
    s.add(lineRecord({30, 30, 0}, {31, 30, 0}));
    s.engine.AddGroupEnd(true);

    const QString none = dir.filePath(QStringLiteral("NONE.DXF"));
    s.engine.EmptySelection();
    s.engine.ExportSelectionDxf(none, {0, 0, 0});
    EXPECT_FALSE(QFile::exists(none));

    s.engine.Selection[0] = 1;
    s.engine.Selection[1] = 2;
    const QString sel = dir.filePath(QStringLiteral("SEL.DXF"));
    s.engine.ExportSelectionDxf(sel, {20, 20, 0});
    QStringList lines = fileLines(sel);
    EXPECT_EQ(lines.count(QStringLiteral("LINE")), 1);
    EXPECT_EQ(groupValues(lines, QStringLiteral("LINE"), QStringLiteral("11")), QStringList{"    1.000000"});
    EXPECT_EQ(lines.last(), QString()); // no extents line
    expectEzdxfAccepts(sel);

    const QString free = dir.filePath(QStringLiteral("FREE.DXF"));
    s.engine.ExportFreeEntitiesDxf(free, true);
    lines = fileLines(free);
    EXPECT_EQ(lines.count(QStringLiteral("LINE")), 2);
    EXPECT_FALSE(lines.last().isEmpty());
    expectEzdxfAccepts(free);
}

TEST(CadengDxfImport, InsertedDxfIsOneGroupThatHidesAndShowsAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pianta.dxf"));
    writeText(path, {"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "10", "0", "20", "0", "30", "1", "10", "5", "20",
                     "0", "10", "5", "20", "5", "0", "LINE", "10", "0", "11", "1", "31", "3", "0", "ENDSEC", "0", "EOF"});
    Surface s;
    s.engine.DefaultZ = 5;
    const int32_t before = s.list().Count();
    const int32_t head = s.engine.InsertDxfFile(path);
    ASSERT_EQ(head, before);
    const TEntityRecord *h = s.list().RecordAt(head);
    EXPECT_EQ(h->groupName(), dir.filePath(QStringLiteral("Pianta")));
    ASSERT_EQ(s.engine.DxfFileList.size(), 1);
    // Listed under its real name; the same name in another case is the same file.
    EXPECT_EQ(s.engine.DxfFileList[0].name, path);
    s.engine.RegisterDxfFile(path.toUpper(), head);
    ASSERT_EQ(s.engine.DxfFileList.size(), 1);
    EXPECT_EQ(s.list().IndexOfHandle(s.engine.DxfFileList[0].handle), head);
    // head, placement, polyline head (now deleted), 2 segments, polyline end (deleted), line, end
    ASSERT_EQ(s.list().Count(), before + 8);
    EXPECT_EQ(s.list().RecordAt(head + 2)->type(), etDeleted);
    EXPECT_EQ(s.list().RecordAt(head + 5)->type(), etDeleted);
    EXPECT_EQ(s.list().RecordAt(head + 7)->type(), etGroupEnd);
    for (int32_t i = head + 3; i <= head + 6; ++i) {
        const TEntityRecord *r = s.list().RecordAt(i);
        if (r->type() == etLine) {
            EXPECT_DOUBLE_EQ(r->p1().z, 5);
            EXPECT_DOUBLE_EQ(r->p2().z, 5);
        }
    }
    s.engine.ToggleDxfFile(path, false);
    EXPECT_EQ(s.list().Count(), before);
    EXPECT_EQ(s.engine.DxfFileList[0].handle, -1);
    s.engine.ToggleDxfFile(path, true);
    EXPECT_EQ(s.list().Count(), before + 8);
    EXPECT_EQ(s.list().IndexOfHandle(s.engine.DxfFileList[0].handle), before);

    // Hiding a file never shown only lists it.
    s.engine.ToggleDxfFile(dir.filePath(QStringLiteral("altro.dxf")), false);
    EXPECT_EQ(s.engine.DxfFileList.size(), 2);
    EXPECT_EQ(s.engine.DxfFileList[1].handle, -1);
    EXPECT_EQ(s.list().Count(), before + 8);
    s.engine.RegisterDxfFileEx(path, -1, 0.001);
    EXPECT_DOUBLE_EQ(s.engine.DxfFileScale(path), 0.001);
    s.engine.ClearDxfFileList();
    EXPECT_TRUE(s.engine.DxfFileList.isEmpty());
    EXPECT_DOUBLE_EQ(s.engine.DxfFileScale(path), 1);
}

TEST(CadengDxfImport, ADxfCutShortIsInsertedInPartAndThenReported)
{
    // The same polyline and line, the file ending inside a second line.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tronco.dxf"));
    writeText(path, {"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "10", "0", "20", "0", "30", "1", "10", "5", "20",
                     "0", "10", "5", "20", "5", "0", "LINE", "10", "0", "11", "1", "31", "3", "0", "LINE", "10", "7"});
    Surface s;
    s.engine.DefaultZ = 5;
    const int32_t before = s.list().Count();
    try {
        s.engine.InsertDxfFile(path);
        ADD_FAILURE() << "a file cut short passed as whole";
    } catch (const EDrawingFile &e) {
        EXPECT_EQ(e.message().toStdString(),
                  (QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette 32 righe e 2 entità : ") + path).toStdString());
    }
    // The whole part is made as from a whole file: grouped, inner groups dissolved, listed.
    ASSERT_EQ(s.list().Count(), before + 8);
    EXPECT_EQ(s.list().RecordAt(before + 2)->type(), etDeleted);
    EXPECT_EQ(s.list().RecordAt(before + 5)->type(), etDeleted);
    EXPECT_EQ(s.list().RecordAt(before + 6)->type(), etLine);
    EXPECT_DOUBLE_EQ(s.list().RecordAt(before + 6)->p2().z, 5);
    EXPECT_EQ(s.list().RecordAt(before + 7)->type(), etGroupEnd);
    ASSERT_EQ(s.engine.DxfFileList.size(), 1);
    EXPECT_EQ(s.list().IndexOfHandle(s.engine.DxfFileList[0].handle), before);
}

// A file whose multi-line texts carry their columns as embedded objects (from the ezdxf
// project): opened, imported or appended, each text stands where the file puts it, at its own
// height, not at the columns' values.
TEST(CadengDxfImport, TextsWithColumnsStandWhereTheFileHasThem)
{
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    const QString file = testsupport::sharedDataPath(QStringLiteral("dxf/mtext_columns_R2018.dxf"));
    const std::vector<std::pair<const char *, std::function<void(Tcadeng &)>>> ways = {
        {"open", [&](Tcadeng &e) { e.OpenDrawing(file, QString(), 1); }},
        {"import", [&](Tcadeng &e) { e.InsertDxfFile(file); }},
        {"append", [&](Tcadeng &e) { e.AppendDxfEntities(file, true, 0); }},
        {"background", [&](Tcadeng &e) { ASSERT_TRUE(e.LoadDxfBackground(file)); }},
    };
    for (const auto &[what, read] : ways) {
        SCOPED_TRACE(what);
        Surface s;
        const int32_t before = s.list().Count();
        read(s.engine);
        const TcadList &list = s.engine.DxfBackground ? *s.engine.DxfBackground : s.list();
        QStringList where;
        for (int32_t i = s.engine.DxfBackground ? 0 : before; i <= list.LastIndex(); ++i) {
            const TEntityRecord *r = list.RecordAt(i);
            if (!r || r->type() != etText)
                continue;
            EXPECT_DOUBLE_EQ(r->textHeight(), 1);
            where << QStringLiteral("%1 %2").arg(r->p1().x).arg(r->p1().y);
        }
        EXPECT_EQ(where, (QStringList{"0 0", "67 0", "134 0"}));
    }
}

TEST(CadengDxfImport, BinaryStlBecomesAGroupOfFaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pezzo.stl"));
    testsupport::writeBytes(path, stlFile({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 1, 0, 1, 1.5f}}, 2));
    Surface s;
    const int32_t before = s.list().Count();
    EXPECT_EQ(s.engine.InsertDxfFile(path), -1);
    ASSERT_EQ(s.list().Count(), before + 5);
    EXPECT_EQ(s.list().RecordAt(before)->groupName(), dir.filePath(QStringLiteral("Pezzo")));
    EXPECT_EQ(s.list().RecordAt(before + 1)->type(), etPlacement);
    const TEntityRecord *f = s.list().RecordAt(before + 3);
    EXPECT_EQ(f->flags(), 0x27);
    EXPECT_DOUBLE_EQ(f->p4().x, f->p1().x);
    EXPECT_DOUBLE_EQ(f->p4().z, f->p1().z);
    EXPECT_FLOAT_EQ(static_cast<float>(f->p3().z), 1.5f);
    EXPECT_EQ(s.list().RecordAt(before + 4)->type(), etGroupEnd);
    ASSERT_EQ(s.engine.DxfFileList.size(), 1);
    EXPECT_EQ(s.list().IndexOfHandle(s.engine.DxfFileList[0].handle), before);
    EXPECT_TRUE(s.messages.isEmpty());
}

TEST(CadengDxfImport, StlWithShortOrLyingCount)
{
    QTemporaryDir dir;
    Surface s;
    // A count larger than the facets present: the complete facets, and the user is told.
    const QString lying = dir.filePath(QStringLiteral("L.STL"));
    QByteArray bytes = stlFile({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, 1, 0}}, 0xFFFFFFFFu);
    bytes.chop(7);
    testsupport::writeBytes(lying, bytes);
    const int32_t before = s.list().Count();
    EXPECT_GE(s.engine.InsertStlFile(lying), 0);
    EXPECT_EQ(s.list().Count(), before + 4);
    ASSERT_EQ(s.messages.size(), 1);
    EXPECT_TRUE(s.messages[0].contains(QStringLiteral("1 su 4294967295"))) << s.messages[0].toStdString();
    // Shorter than header and count: an error, nothing added.
    const QString shortFile = dir.filePath(QStringLiteral("S.STL"));
    testsupport::writeBytes(shortFile, QByteArray(50, 'x'));
    EXPECT_THROW(s.engine.InsertStlFile(shortFile), EDrawingFile);
    EXPECT_EQ(s.list().Count(), before + 4);
    EXPECT_EQ(s.engine.InsertStlFile(dir.filePath(QStringLiteral("missing.stl"))), -1);
    EXPECT_EQ(s.engine.InsertStlFile(lying + QStringLiteral(".txt")), -1);

    // Mended: corners that are no numbers reached the drawing; such a facet is left out and
    // the user is told.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const QString bad = dir.filePath(QStringLiteral("N.STL"));
    testsupport::writeBytes(bad, stlFile({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, nan, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, inf, 0, 0, 1, 0}}, 3));
    const int32_t start = s.list().Count();
    s.messages.clear();
    EXPECT_EQ(s.engine.InsertStlFile(bad), start);
    ASSERT_EQ(s.list().Count(), start + 4);
    EXPECT_TRUE(std::isfinite(s.list().RecordAt(start + 2)->p2().x));
    ASSERT_EQ(s.messages.size(), 1);
    EXPECT_TRUE(s.messages[0].contains(QStringLiteral(" 2 "))) << s.messages[0].toStdString();
}

TEST(CadengDxfImport, OutsideStlFiles)
{
    // The numpy-stl project's test meshes (BSD-3-Clause, ../shared/testdata/stl/LICENSE.numpy-stl).
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    struct Case {
        const char *file;
        int32_t facets;
    };
    for (const Case &c : {Case{"Cube.stl", 12}, Case{"HalfDonut.stl", 288}, Case{"Moon.stl", 116},
                          Case{"Star.stl", 68}, Case{"StarWithEmptyHeader.stl", 68}}) {
        SCOPED_TRACE(c.file);
        Surface s;
        const int32_t before = s.list().Count();
        const int32_t head = s.engine.InsertStlFile(testsupport::sharedDataPath(QStringLiteral("stl/") + QLatin1String(c.file)));
        EXPECT_EQ(head, before);
        EXPECT_EQ(s.list().Count(), before + c.facets + 3);
        EXPECT_TRUE(s.messages.isEmpty());
    }
}

TEST(CadengDxfImport, UndoRemovesAnAppendedDxf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("A.DXF"));
    writeText(path, {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1", "11", "2", "30", "7", "0", "CIRCLE", "40",
                     "1", "0", "ENDSEC", "0", "EOF"});
    Surface s;
    s.add(lineRecord({0, 0, 0}, {1, 0, 0}));
    const int32_t before = s.list().Count();
    s.engine.AppendDxfEntities(path, true, 3);
    ASSERT_EQ(s.list().Count(), before + 2);
    EXPECT_DOUBLE_EQ(s.list().RecordAt(before)->p1().z, 3);
    s.engine.Undo();
    int32_t live = 0;
    for (int32_t i = 0; i <= s.list().LastIndex(); ++i)
        if (s.list().RecordAt(i) && s.list().RecordAt(i)->type() != etDeleted)
            ++live;
    EXPECT_EQ(live, before);
}

TEST(CadengDxfImport, DisEntitiesAreTurnedIntoTheView)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("B.DIS"));
    {
        Surface w;
        w.add(lineRecord({1, 0, 0}, {2, 0, 0}));
        w.engine.SaveDrawing(path, 0);
    }
    Surface s;
    // A view turned a quarter about z: world x becomes view y.
    s.engine.ViewMatrix = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    const int32_t before = s.list().Count();
    s.engine.AppendDisEntities(path, true, 4);
    ASSERT_EQ(s.list().Count(), before + 2); // the file's header and its line
    const TEntityRecord *l = s.list().RecordAt(before + 1);
    EXPECT_NEAR(l->p1().x, 0, 1e-12);
    EXPECT_NEAR(l->p1().y, 1, 1e-12);
    EXPECT_DOUBLE_EQ(l->p1().z, 4);
}

TEST(CadengDxfImport, StructuralLayersSortTheFilesLayers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("S.DXF"));
    writeText(path, {"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "0", "LAYER", "2", "MURI", "0", "LAYER",
                     "2", "import_pil", "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "LINE", "8",
                     "MURI", "11", "1", "0", "LINE", "8", "IMPORT_PIL", "11", "2", "0", "ENDSEC", "0", "EOF"});
    for (bool withLdxf : {true, false}) {
        Surface s;
        (*s.engine.Layers)[40].setName(QStringLiteral("IMPORT_PIL"));
        if (withLdxf)
            (*s.engine.Layers)[41].setName(QStringLiteral("ldxf"));
        const int32_t before = s.list().Count();
        s.engine.AppendDxfStructuralLayers(path, false, 0);
        ASSERT_EQ(s.list().Count(), before + 2);
        EXPECT_EQ(s.list().RecordAt(before)->layer(), withLdxf ? 41 : 0);
        EXPECT_EQ(s.list().RecordAt(before + 1)->layer(), 40);
        s.engine.Undo(); // the only level: undone and purged
        EXPECT_EQ(s.list().Count(), before);
    }
}

TEST(CadengDxfImport, MoreRecordsThanASelectionHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.DXF"));
    const int n = Tcadeng::kSelectionSize + 1000;
    QByteArray text = "0\nSECTION\n2\nENTITIES\n";
    text.reserve(n * 40);
    for (int i = 0; i < n; ++i)
        text += "0\nLINE\n10\n" + QByteArray::number(i) + "\n11\n1\n31\n2\n";
    text += "0\nENDSEC\n0\nEOF\n";
    testsupport::writeBytes(path, text);
    Surface s;
    s.engine.DefaultZ = 9;
    const int32_t head = s.engine.InsertDxfFile(path);
    ASSERT_GE(head, 0);
    ASSERT_EQ(s.list().Count(), head + 2 + n + 1);
    const TEntityRecord *last = s.list().RecordAt(head + 1 + n);
    EXPECT_EQ(last->type(), etLine);
    EXPECT_DOUBLE_EQ(last->p1().x, n - 1);
    EXPECT_DOUBLE_EQ(last->p2().z, 9);
    EXPECT_EQ(s.list().RecordAt(head + 2 + n)->type(), etGroupEnd);
}

TEST(CadengClient, ViewChangesAreReportedToTheClientSlot)
{
    Surface s;
    std::vector<int32_t> codes;
    const testsupport::Restore callbacks(drawing::ClientCallbacks()); // the slot captures `codes`
    drawing::ClientCallbacks().OnClientViewChanged = [&](int32_t code) { codes.push_back(code); };
    s.engine.FitScale();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 2);
    s.engine.SetViewDirection(IdentityMatrix3(), false, 10, 0, 0, false);
    EXPECT_EQ(codes.back(), 3);
    codes.clear();
    s.engine.PanStep({0, 0, 0}, {1, 1, 0}, 1); // before the second point nothing moves
    EXPECT_TRUE(codes.empty());
    s.engine.PanStep({0, 0, 0}, {1, 1, 0}, 2);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 1);
    drawing::ClientCallbacks().ClearAll();
    codes.clear();
    s.engine.FitScale();
    EXPECT_TRUE(codes.empty());
}

// Mended: a text STL was read as binary ("facce lette 50 su 1886351212 dichiarate", 50 faces of
// garbage). It is refused with a message that says why; a binary file whose header happens to
// start with "solid", as some exporters write it, is still read.
TEST(CadengDxfImport, TextStlIsRefusedAndSolidHeadersStillRead)
{
    QTemporaryDir dir;
    Surface s;
    const QString text = dir.filePath(QStringLiteral("T.STL"));
    QByteArray ascii = "solid pezzo\n";
    for (int i = 0; i < 30; ++i)
        ascii += "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n      vertex 0 1 0\n"
                 "    endloop\n  endfacet\n";
    ascii += "endsolid pezzo\n";
    testsupport::writeBytes(text, ascii);
    const int32_t before = s.list().Count();
    try {
        s.engine.InsertStlFile(text);
        ADD_FAILURE() << "no error";
    } catch (const EDrawingFile &e) {
        EXPECT_EQ(e.message(), "Il file STL " + text + " è in formato testo (ASCII): si leggono solo i file STL binari");
    }
    // A text file shorter than a binary header is named for what it is too.
    testsupport::writeBytes(text, "solid x\nendsolid x\n");
    EXPECT_THROW(s.engine.InsertStlFile(text), EDrawingFile);
    EXPECT_EQ(s.list().Count(), before);
    EXPECT_TRUE(s.engine.DxfFileList.isEmpty());

    QByteArray binary = stlFile({{0, 0, 0, 1, 0, 0, 0, 1, 0}}, 1);
    binary.replace(0, 12, "solid pezzo ");
    const QString solid = dir.filePath(QStringLiteral("B.STL"));
    testsupport::writeBytes(solid, binary);
    EXPECT_EQ(s.engine.InsertStlFile(solid), before);
    EXPECT_EQ(s.list().Count(), before + 4); // head, placement, the face, end
    EXPECT_TRUE(s.messages.isEmpty());
}

// Mended: merging a file that is no drawing added nothing and reported nothing.
TEST(CadengDxfImport, MergingAFileThatIsNoDrawingIsReported)
{
    QTemporaryDir dir;
    Surface s;
    const QString notes = dir.filePath(QStringLiteral("NOTE.DIS"));
    testsupport::writeBytes(notes, QByteArray(300, 'A'));
    const int32_t before = s.list().Count();
    try {
        s.engine.AppendDisEntities(notes, false, 0);
        ADD_FAILURE() << "no error";
    } catch (const EDrawingFile &e) {
        EXPECT_EQ(e.message(), "Il file di disegno non può essere letto: " + notes);
    }
    EXPECT_EQ(s.list().Count(), before);
}

namespace {

// A plan with three layers of its own, coloured red, green and blue, and one entity on "0".
void writeLayeredPlan(const QString &path)
{
    writeText(path, {"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "3",
                     "0", "LAYER", "2", "MURI", "70", "0", "62", "1", "6", "CONTINUOUS",
                     "0", "LAYER", "2", "TESTI", "70", "0", "62", "3", "6", "CONTINUOUS",
                     "0", "LAYER", "2", "ARCHI", "70", "0", "62", "-5", "6", "CONTINUOUS",
                     "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES",
                     "0", "LINE", "8", "MURI", "10", "0", "20", "0", "11", "10", "21", "0",
                     "0", "LINE", "8", "muri", "10", "10", "20", "0", "11", "10", "21", "10",
                     "0", "TEXT", "8", "TESTI", "10", "1", "20", "1", "40", "0.5", "1", "Cucina",
                     "0", "CIRCLE", "8", "ARCHI", "10", "5", "20", "5", "40", "2",
                     "0", "LINE", "8", "0", "10", "0", "20", "10", "11", "10", "21", "10",
                     "0", "ENDSEC", "0", "EOF"});
}

} // namespace

TEST(CadengDxfImport, TheFilesLayersTakeFreeLayersWithTheirNamesAndColours)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("Pianta.dxf"));
    writeLayeredPlan(plan);
    Surface s;
    // A drawing that already uses layer 998 (unnamed) and names 997: neither is free.
    s.add(lineRecord({0, 0, 0}, {1, 1, 0}, 998));
    (*s.engine.Layers)[997].setName(QStringLiteral("STRADE"));
    s.engine.OpenDrawing(plan, QString(), 0);
    const TLayerTable &t = *s.engine.Layers;
    EXPECT_EQ(t[996].name(), QStringLiteral("MURI"));
    EXPECT_EQ(t[995].name(), QStringLiteral("TESTI"));
    EXPECT_EQ(t[994].name(), QStringLiteral("ARCHI"));
    EXPECT_EQ(t[997].name(), QStringLiteral("STRADE"));
    EXPECT_EQ(t[996].penColour(), TDXFList::AciToColor(1));
    EXPECT_EQ(t[995].penColour(), TDXFList::AciToColor(3));
    EXPECT_EQ(t[994].penColour(), TDXFList::AciToColor(5)); // a layer turned off keeps its colour
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join(u'\n').toStdString();
    // Saved again as DXF, ezdxf finds each layer with its colour and its entities.
    const QString out = dir.filePath(QStringLiteral("Copia.dxf"));
    s.engine.SaveDrawing(out, 0);
    QString report;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                          testsupport::dataPath(QStringLiteral("dxf/layer_colours.py")) + u' ' + out,
                                      &report),
              0)
        << report.toStdString();
    EXPECT_EQ(report.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"0 1 1", "998 1 1", "ARCHI 5 1", "MURI 1 2", "TESTI 3 1"}));
}

// Both reads into the drawing's table: "Apri" (the file's own layers in the slots, in order) and
// an insert (the file's new names on free layers). Each layer the file colours takes the
// writer's colour of that number, a layer turned off too; 0 (by block) and 256 (by layer) leave
// the slot's colour, and so does a number the slot's own colour is written as.
TEST(CadengDxfImport, TheFilesLayerColoursReachTheDrawingsLayers)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("Colori.dxf"));
    const char *const names[] = {"0", "ARANCIO", "VERDE", "BLOCCO", "DALAYER", "ROSSO", "NERO"};
    const char *const colours[] = {"7", "30", "-94", "0", "256", "1", "7"};
    QStringList text{"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "7"};
    for (int i = 0; i < 7; ++i)
        text << "0" << "LAYER" << "2" << names[i] << "70" << "0" << "62" << colours[i] << "6" << "CONTINUOUS";
    text << "0" << "ENDTAB" << "0" << "ENDSEC" << "0" << "SECTION" << "2" << "ENTITIES";
    for (int i = 1; i < 7; ++i)
        text << "0" << "LINE" << "8" << names[i] << "10" << "0" << "20" << QString::number(i) << "11" << "10" << "21"
             << QString::number(i);
    text << "0" << "ENDSEC" << "0" << "EOF";
    writeText(plan, text);

    constexpr int32_t kCyan = 0xFFFF00, kNearRed = 0x0000F0;
    const struct {
        const char *way;
        uint8_t ownLayers;
        int32_t expected[7];
    } ways[] = {
        {"Apri", 1, {0, 0x007FFF, 0x007F00, kCyan, kCyan, kNearRed, 0}},
        {"insert", 0, {kCyan, 0x007FFF, 0x007F00, kCyan, kCyan, kNearRed, 0}},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        Surface s;
        TLayerTable &t = *s.engine.Layers;
        for (int i = 0; i < 1000; ++i) {
            t[i].setPenColour(kCyan);
            t[i].setBrushColour(kCyan);
        }
        // The slots ROSSO lands on: its own colour near red, written as red.
        for (int i : {5, 994})
            t[i].setPenColour(kNearRed);
        s.engine.OpenDrawing(plan, QString(), w.ownLayers);
        for (int k = 0; k < 7; ++k) {
            int at = -1;
            for (int i = 0; i < 1000 && at < 0; ++i)
                if (t[i].name() == QLatin1String(names[k]))
                    at = i;
            ASSERT_GE(at, 0) << names[k];
            if (w.ownLayers)
                EXPECT_EQ(at, k) << names[k];
            EXPECT_EQ(t[at].penColour(), w.expected[k]) << names[k];
            if (w.expected[k] != kCyan && w.expected[k] != kNearRed)
                EXPECT_EQ(t[at].brushColour(), w.expected[k]) << names[k];
        }
    }
}

TEST(CadengDxfImport, WithNoFreeLayerTheEntitiesGoToLayerZeroAndTheUserIsTold)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("Pianta.dxf"));
    writeLayeredPlan(plan);
    Surface s;
    // Every layer but 996 carries a name: MURI takes it, TESTI and ARCHI find none.
    for (int i = 1; i < 999; ++i)
        if (i != 996)
            (*s.engine.Layers)[i].setName(QStringLiteral("L%1").arg(i));
    s.engine.OpenDrawing(plan, QString(), 0);
    EXPECT_EQ((*s.engine.Layers)[996].name(), QStringLiteral("MURI"));
    std::map<int, int> perLayer;
    for (int32_t i = 0; i <= s.list().LastIndex(); ++i)
        if (const TEntityRecord *r = s.list().RecordAt(i); r && r->type() != etDeleted)
            ++perLayer[r->layer()];
    EXPECT_EQ(perLayer[996], 2);
    EXPECT_EQ(s.messages,
              QStringList{QStringLiteral("Nessun layer libero per alcuni layer del file DXF: 2 entità sono state poste sul layer 0")});
}

// The drawing's files, saved and opened as .DIS and DXF (the DXF read from memory, in pieces and
// with its pairs made ahead), tell their phase and how far they are: from 0 to their total,
// never back and never past it, and on to near the end.
TEST(CadengFileProgress, SavesAndOpensOfDisAndDxfTellHowFarTheyAre)
{
    struct THeard {
        QString phase;
        int64_t done, total;
    };
    const qint64 interval = TFileProgress::IntervalMs();
    TFileProgress::IntervalMs() = 0;
    const auto restore = qScopeGuard([&] {
        TFileProgress::IntervalMs() = interval;
        DxfSetReadPiecesForTests(0, 0);
        DxfSetReadThreadsForTests(0);
    });
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("PUNTI.DIS")), dxf = dir.filePath(QStringLiteral("PUNTI.DXF"));
    Surface s;
    for (int i = 0; i < 12000; ++i)
        s.add(lineRecord({double(i), 0, 0}, {double(i), 1, 0}));
    std::vector<THeard> heard;
    auto listen = [&](Tcadeng &engine) {
        heard.clear();
        engine.FileProgress = [&](const QString &phase, int64_t done, int64_t total) { heard.push_back({phase, done, total}); };
    };
    auto check = [&](const QString &phase, int64_t total) {
        ASSERT_FALSE(heard.empty());
        int64_t last = 0;
        for (const THeard &h : heard) {
            EXPECT_EQ(h.phase, phase);
            EXPECT_EQ(h.total, total);
            EXPECT_GE(h.done, last);
            EXPECT_LE(h.done, total);
            last = h.done;
        }
        EXPECT_GE(last, total / 2);
    };
    const QString saving = QStringLiteral("Salvataggio del disegno"), opening = QStringLiteral("Apertura del  disegno");

    listen(s.engine);
    s.engine.SaveDrawing(dis, 0);
    check(saving, s.engine.Entities->Count());
    listen(s.engine);
    s.engine.SaveDrawing(dxf, 0);
    check(saving, s.engine.Entities->LastIndex() + 1);

    Surface back;
    listen(back.engine);
    back.engine.OpenDrawing(dis, QString(), 1);
    check(opening, s.engine.Entities->Count());
    const struct {
        const char *name;
        std::size_t pieces; // 0: the file read as it is mapped
        int threads;
    } reads[] = {{"in memory", 0, 0}, {"in pieces", 4099, -1}, {"pairs made ahead", 4099, 2}};
    for (const auto &r : reads) {
        SCOPED_TRACE(r.name);
        DxfSetReadPiecesForTests(r.pieces == 0 ? 0 : 1, r.pieces);
        DxfSetReadThreadsForTests(r.threads);
        Surface other;
        listen(other.engine);
        other.engine.OpenDrawing(dxf, QString(), 1);
        check(opening, QFileInfo(dxf).size());
        EXPECT_GT(other.count(), 12000);
    }
}
