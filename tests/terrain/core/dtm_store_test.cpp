#include "dtm_fixture.h"
#include "support/core/testsupport.h"
#include "terrain/core/LandXML.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

using namespace dtmfixture;

namespace {

// The unit square model of 4 points, 2 triangles and a 4-vertex boundary.
void squareModel(TTestEngine &t, const QString &name)
{
    t->Name = name;
    t.add(0, 0, 1);
    t.add(1, 0, 2);
    t.add(1, 1, 3);
    t.add(0, 1, 4);
    t.boundary({{-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0}});
    t->TriangulateOwn();
    ASSERT_EQ(t->Valid, 1);
}

QByteArray i32(int32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

} // namespace

TEST(TerrainModelStore, SquareModelIs298BytesFieldByField)
{
    QTemporaryDir dir;
    TTestEngine t;
    squareModel(t, dir.filePath(QStringLiteral("prj.ENQ")));
    ASSERT_TRUE(t->SaveModel());
    const QByteArray b = testsupport::readBytes(dir.filePath(QStringLiteral("prj.OBJDTM3D")));
    ASSERT_EQ(b.size(), 298);
    EXPECT_EQ(b.left(4), i32(2));
    EXPECT_EQ(b.mid(4, 12), i32(1) + i32(2) + i32(4));
    EXPECT_EQ(b.mid(28, 6), QByteArray("\x01\x00\x01\x00\x01\x01", 6));
    EXPECT_EQ(b.mid(34, 4), i32(4));
    EXPECT_EQ(b.mid(158, 4), i32(4)); // point count after 5 boundary slots
    double x = 0;
    std::memcpy(&x, b.constData() + 162 + 24 + 16, 8); // elevation of point 2
    EXPECT_EQ(qFromLittleEndian(x), 2.0);
    EXPECT_EQ(b.mid(258, 4), i32(1)); // SourceNumber of point 1
}

TEST(TerrainModelStore, WholeLoadGivesBackEveryField)
{
    QTemporaryDir dir;
    TTestEngine t;
    t->Name = dir.filePath(QStringLiteral("m.ENQ"));
    t.grid(6, 6, 2, [](double x, double y) { return 0.1 * x * y + 1.0 / 3.0; });
    t.boundary({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    t.hole({{3, 3, 0}, {5, 3, 0}, {4, 5, 0}});
    t.hole({{6.5, 6.5, 0}, {7.5, 6.5, 0}, {7.5, 7.5, 0}, {6.5, 7.5, 0}});
    t->AddEdge(1, 8);
    t->TriangulateOwn();
    ASSERT_TRUE(t->SaveModel());
    const QByteArray first = testsupport::readBytes(t->ModelFileName());

    TTestEngine u;
    u->Name = t->Name;
    ASSERT_TRUE(u->LoadModel(0));
    EXPECT_EQ(u->Valid, 1);
    EXPECT_EQ(u->TriangleCount, t->TriangleCount);
    EXPECT_EQ(u->HoleCount, 2);
    EXPECT_EQ(u->HoleEnds[2], t->HoleEnds[2]);
    EXPECT_EQ(u->EdgeCount, 1);
    EXPECT_EQ(std::memcmp(&u->Points[1], &t->Points[1], sizeof(TRpoint) * 36), 0);
    // Written again it is the same file, bit for bit.
    u->Name = dir.filePath(QStringLiteral("again.ENQ"));
    ASSERT_TRUE(u->SaveModel());
    EXPECT_EQ(testsupport::readBytes(u->ModelFileName()), first);

    // Triangles only: the engine's points, holes and edges stay.
    TTestEngine v;
    v->Name = t->Name;
    v.add(100, 100);
    ASSERT_TRUE(v->LoadModel(1));
    EXPECT_EQ(v->Valid, 1);
    EXPECT_EQ(v->TriangleCount, t->TriangleCount);
    EXPECT_EQ(v->BoundaryCount, 4);
    EXPECT_EQ(v->HoleCount, 0);
    EXPECT_EQ(v->PointCount, 1);
}

// A stored triangulation reused with other points would join the wrong points: after the
// points are read again the triangles stay only when they are the same points.
TEST(TerrainModelStore, TrianglesOnlyLoadIsCheckedAgainstThePointsReadAgain)
{
    QTemporaryDir dir;
    TTestEngine t;
    squareModel(t, dir.filePath(QStringLiteral("prj.ENQ")));
    ASSERT_TRUE(t->SaveModel());
    struct Case {
        const char *name;
        std::vector<TRpoint> pts;
        bool kept;
    } cases[] = {
        {"same points", {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}}, true},
        {"an elevation edited", {{0, 0, 1}, {1, 0, 2}, {1, 1, 9}, {0, 1, 4}}, true},
        {"a point moved", {{0, 0, 1}, {1, 0, 2}, {1, 2, 3}, {0, 1, 4}}, false},
        {"a point fewer", {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}, false},
    };
    for (const Case &c : cases) {
        TTestEngine u;
        u->Name = t->Name;
        ASSERT_TRUE(u->LoadModel(1));
        for (const TRpoint &p : c.pts)
            u.add(p.x, p.y, p.z);
        EXPECT_EQ(u->ConfirmStoredTriangles(), c.kept) << c.name;
        EXPECT_EQ(u->Valid, c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(u->TriangleCount, c.kept ? 2 : 0) << c.name;
    }
}

TEST(TerrainModelStore, DamagedFilesAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    TTestEngine t;
    squareModel(t, dir.filePath(QStringLiteral("prj.ENQ")));
    ASSERT_TRUE(t->SaveModel());
    const QByteArray good = testsupport::readBytes(t->ModelFileName());
    auto withReal = [&](int at, double v) {
        QByteArray b = good;
        const double le = qToLittleEndian(v);
        std::memcpy(b.data() + at, &le, 8);
        return b;
    };
    const QByteArray fuzzed =
        testsupport::readBytes(QStringLiteral(TVX_TESTS_DIR "/../fuzz/seeds/dtmstore/boundary_count_int32_max.OBJDTM3D"));
    ASSERT_EQ(fuzzed.size(), 25);
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(200)},
        {"triangle count past the file", i32(1000) + good.mid(4)},
        {"negative triangle count", i32(-1) + good.mid(4)},
        {"triangle count past the capacity", i32(524287) + good.mid(4)},
        {"corner 0", good.left(4) + i32(0) + good.mid(8)},
        {"corner past the points", good.left(4) + i32(5) + good.mid(8)},
        {"boundary count past the file", good.left(34) + i32(100000) + good.mid(38)},
        {"trailing bytes", good + QByteArray(3, 'x')},
        // Mended: non-finite coordinates loaded as a valid model.
        {"NaN elevation of a point", withReal(162 + 24 + 16, std::nan(""))},
        {"infinite east of a point", withReal(162, std::numeric_limits<double>::infinity())},
        {"NaN in the boundary", withReal(38, std::nan(""))},
        // Mended: a boundary count of 2147483647 overflowed the count of its slots (found by
        // fuzzing; the input is kept among the fuzzer's seeds).
        {"boundary count at the int32 limit", fuzzed},
        {"boundary count at the capacity", good.left(34) + i32(262144) + good.mid(38)},
    };
    for (const Case &c : cases) {
        testsupport::writeBytes(t->ModelFileName(), c.bytes);
        TTestEngine u;
        u->Name = t->Name;
        EXPECT_FALSE(u->LoadModel(0)) << c.name;
        EXPECT_EQ(u->Valid, 0) << c.name;
        EXPECT_EQ(u->TriangleCount, 0) << c.name;
        EXPECT_EQ(u.errors.size(), 1) << c.name;
    }
    QFile::remove(t->ModelFileName());
    TTestEngine u;
    u->Name = t->Name;
    EXPECT_FALSE(u->LoadModel(0));
    EXPECT_TRUE(u.errors.isEmpty());
}

// A save that cannot be finished (here a file-size limit) says why and leaves the model and its
// LandXML as the last save left them (a model file that was written is put back, since its
// LandXML was not), with no temporary file beside them.
TEST(TerrainModelStore, AFailedSaveKeepsTheFileOfTheLastSave)
{
    QTemporaryDir dir;
    TTestEngine t;
    t->Name = dir.filePath(QStringLiteral("m.ENQ"));
    t.grid(20, 20, 1, [](double x, double y) { return x * y; });
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_TRUE(t->SaveModel());
    const QString xmlName = dir.filePath(QStringLiteral("m.xml"));
    const QByteArray model = testsupport::readBytes(t->ModelFileName()), xml = testsupport::readBytes(xmlName);
    ASSERT_GT(xml.size(), model.size() + 4096);
    t->Points[1].z = 99;
    for (const bool modelFits : {false, true}) {
        const auto message = testsupport::runInChild(
            [&] { return t->SaveModel() ? QByteArray("saved") : t.errors.join(u'\n').toUtf8(); },
            {modelFits ? model.size() + 2048 : 4096, false});
        ASSERT_TRUE(message) << modelFits;
        EXPECT_TRUE(QString::fromUtf8(*message).startsWith(QStringLiteral("Impossibile scrivere il file ")))
            << message->toStdString();
        EXPECT_EQ(testsupport::readBytes(xmlName), xml) << modelFits;
        // The model and its LandXML are one save: a model file that did fit is put back too.
        EXPECT_EQ(testsupport::readBytes(t->ModelFileName()), model) << modelFits;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("m.OBJDTM3D"), QStringLiteral("m.xml")}));
    }
}

// A run that made no model stores nothing: the last good model and its LandXML stay byte for
// byte, for either engine, and the quick look at the file still finds its triangles.
TEST(TerrainModelStore, AFailedTriangulationIsNeverSaved)
{
    for (const int engine : {0, 1}) {
        QTemporaryDir dir;
        TTestEngine t;
        t->Name = dir.filePath(QStringLiteral("m.ENQ"));
        t.grid(5, 5, 1, [](double x, double y) { return x + y; });
        t->SetEngine(engine);
        t->Triangulate();
        ASSERT_TRUE(t->SaveModel()) << engine;
        const QString xmlName = dir.filePath(QStringLiteral("m.xml"));
        const QByteArray model = testsupport::readBytes(t->ModelFileName()), xml = testsupport::readBytes(xmlName);
        EXPECT_TRUE(terrain::ModelFileHasTriangles(t->Name));
        // Two points left: no triangulation.
        t->PointCount = 2;
        t->Triangulate();
        ASSERT_FALSE(t->HasTriangles()) << engine;
        t.errors.clear();
        EXPECT_FALSE(t->SaveModel()) << engine;
        EXPECT_EQ(t.errors, QStringList{QStringLiteral("Modello non salvato: il modello non ha triangoli. I file del modello restano com'erano.")});
        EXPECT_EQ(testsupport::readBytes(t->ModelFileName()), model) << engine;
        EXPECT_EQ(testsupport::readBytes(xmlName), xml) << engine;
        EXPECT_TRUE(terrain::ModelFileHasTriangles(t->Name));
    }
    // A missing file, a short one and one of no triangles hold no model.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("e.ENQ")), file = dir.filePath(QStringLiteral("e.OBJDTM3D"));
    EXPECT_FALSE(terrain::ModelFileHasTriangles(name));
    for (const QByteArray &bytes : {i32(1).left(3), i32(0) + i32(0), i32(-5)}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_FALSE(terrain::ModelFileHasTriangles(name)) << bytes.toHex().toStdString();
    }
}

TEST(LandXml, NumbersAreFixedWithFourDecimalsAndTwelveDigits)
{
    EXPECT_EQ(terrain::TLAndXML::Number(2000.25), "2000.2500");
    EXPECT_EQ(terrain::TLAndXML::Number(-0.00004), "0.0000");
    EXPECT_EQ(terrain::TLAndXML::Number(4012345.67891), "4012345.6789");
    EXPECT_EQ(terrain::TLAndXML::Number(123456789.123456), "123456789.1230");
    EXPECT_EQ(terrain::TLAndXML::Escape(QStringLiteral("a<b & \"c\"")), "a&lt;b &amp; &quot;c&quot;");
}

// The point and face lines are written straight into the file's bytes: each number reads as
// Number gives it (rounding half away from zero, no "-0.0000", twelve digits from 1e8 up, the
// words of a value that is no number).
TEST(LandXml, PointAndFaceLinesHoldTheNumbersAsNumberWritesThem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("n.xml"));
    const double values[] = {2000.25,       -0.00004,      -0.00005,          0.00005,      4012345.67891, -4012345.67895,
                             99999999.99995, 100000000.0,   123456789.123456, -1e15,        0.0,           -0.0,
                             1e-300,         12.34565,      std::nan(""),      INFINITY,     -INFINITY,     7.00004999};
    QStringList expected;
    {
        terrain::TLAndXML x(file);
        x.BeginPoints();
        int id = 0;
        for (double v : values) {
            const terrain::TRpoint p{v, -v, v / 3};
            x.AddPoint(p);
            expected << QStringLiteral("<P id=\"%1\">").arg(++id) + terrain::TLAndXML::Number(p.y) + u' '
                            + terrain::TLAndXML::Number(p.x) + u' ' + terrain::TLAndXML::Number(p.z) + QStringLiteral("</P>");
        }
        x.EndPoints();
        x.BeginFaces();
        x.AddFace(1, 262143, 2147483647);
        x.AddFace(-1, 0, 10);
        x.EndFaces();
        expected << QStringLiteral("</Pnts>") << QStringLiteral("<Faces>") << QStringLiteral("<F>1 262143 2147483647</F>")
                 << QStringLiteral("<F>-1 0 10</F>") << QStringLiteral("</Faces>");
        ASSERT_TRUE(x.Finish());
    }
    QStringList lines = QString::fromUtf8(testsupport::readBytes(file)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines.first(), QStringLiteral("<Pnts>"));
    EXPECT_EQ(lines.mid(1, expected.size()), expected);
}

// Every file the engine writes validates against the published schema, whatever the locale,
// with an accented, escaped name intact.
TEST(LandXml, WrittenFileValidatesAgainstTheSchema)
{
    const QString xsd = testsupport::sharedDataPath(QStringLiteral("landxml/LandXML-1.1.xsd"));
    if (xsd.isEmpty() || !testsupport::haveProgram(QStringLiteral("xmllint")))
        GTEST_SKIP() << "schema or xmllint missing";
    QTemporaryDir dir;
    struct TBook : terrain::IDtmPointsBook {
        QString PointName(int32_t row) const override { return QStringLiteral("Città <%1> & più").arg(row); }
        void SetTextHeight(double) override {}
        void DrawPointsAnew(bool) override {}
    } book;
    for (const bool withBook : {false, true}) {
        TTestEngine t;
        t->Name = dir.filePath(QStringLiteral("Perù & co.ENQ"));
        t.add(1000.5, 2000.25, 10);
        t.add(1010, 2000, 11);
        t.add(1000, 2012, 12);
        t.add(1011, 2013, 13);
        if (withBook)
            t->PointsEditor = &book;
        t->TriangulateOwn();
        t->Triangles[3] = {1, 2, 9}; // a triangle naming a point that is not there is left out
        ++t->TriangleCount;
        ASSERT_TRUE(t->SaveModel());
        const QString xml = dir.filePath(QStringLiteral("Perù & co.xml"));
        QString out;
        EXPECT_EQ(testsupport::runCommand(QStringLiteral("xmllint --noout --schema '%1' '%2' 2>&1").arg(xsd, xml), &out), 0)
            << out.toStdString();
        const QString text = QString::fromUtf8(testsupport::readBytes(xml));
        EXPECT_TRUE(text.contains(QStringLiteral("<P id=\"1\">2000.2500 1000.5000 10.0000</P>\r\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("<P id=\"4\">")));
        EXPECT_EQ(text.count(QStringLiteral("<F>")), 2);
        EXPECT_TRUE(text.contains(QStringLiteral("<Project name=\"Perù &amp; co\" />")));
        EXPECT_TRUE(text.contains(withBook ? QStringLiteral("name=\"Assi punto:Città &lt;1&gt; &amp; più\"")
                                           : QStringLiteral("name=\"Assi punto:1\"")));
        // Alignment length: the two lines, 10.5 along x and 12.75 along y.
        EXPECT_TRUE(text.contains(QStringLiteral("length=\"23.2500\" staStart=\"0\"")));
        EXPECT_TRUE(text.contains(QStringLiteral("<Line length=\"10.5000\">")));
        EXPECT_FALSE(text.contains(QStringLiteral("=\"\" staStart")));
        for (const char *empty : {"dir=", "manufacturerURL=\"\"", "createdByEmail=\"\""})
            EXPECT_FALSE(text.contains(QString::fromLatin1(empty))) << empty;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("date=\"\\d{4}-\\d\\d-\\d\\d\" time=\"\\d\\d:\\d\\d:\\d\\d\"")).match(text).hasMatch());
    }
}
