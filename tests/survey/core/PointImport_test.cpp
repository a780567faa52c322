#include "QtPrinters.h"
#include "survey/core/PointImport.h"

#include "drawing/core/cadMemlist.h"
#include "foundation/core/BigIni.h"
#include "survey/core/PointBook.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"

#include <QFile>
#include <limits>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <clocale>
#include <gtest/gtest.h>

using namespace survey;

namespace {

struct TImportFixture {
    QTemporaryDir dir;
    TPointBook book;
    testsupport::TRecordingKelvast cad;
    QStringList errors;
    TImportFixture()
    {
        foundation::TBigIniFile top(dir.filePath("I.TOP"));
        const QStringList names = {"NN", "ST", "PF", "VT", "2D", "X5", "FF"};
        top.WriteInteger("CODICI", "NUM@", static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i)
            top.WriteString("CODICI", "COD@" + QString::number(i), names[i]);
        top.UpdateFile();
        book.Host.error = [this](const QString &m) { errors << m; };
        book.ResetForFile(dir.filePath("I.ENQ"), false);
        book.AttachCad(&cad);
        book.SetLabelStyle(lsNode);
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        testsupport::writeBytes(path, bytes);
        return path;
    }
    QStringList rows() const
    {
        QStringList out;
        for (int r = 1; r <= book.PointCount(); ++r)
            out << book.Cell(r, colName) + " " + book.Cell(r, colE) + " " + book.Cell(r, colN) + " " + book.Cell(r, colQ);
        return out;
    }
};

QString python()
{
    return QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Runs a script with python3-ezdxf; the lines it prints, or a skip.
bool runEzdxf(const QString &dir, const QByteArray &script, QStringList &out)
{
    if (testsupport::runCommand(python() + " -c 'import ezdxf'") != 0)
        return false;
    const QString path = dir + "/s.py";
    testsupport::writeBytes(path, script);
    QString text;
    if (testsupport::runCommand(python() + " " + path, &text) != 0)
        return false;
    out = text.split('\n', Qt::SkipEmptyParts);
    return true;
}

} // namespace

TEST(PointImport, DelimitedTextOrdersCodesAndSecondImport)
{
    TImportFixture f;
    const QString txt = f.file("A.TXT", "P1 100 200 10 \"vecchio\" chiodo\n  \nbad 1 2\n103.5 200 11 P2 PF picchetto\n");
    EXPECT_EQ(ImportDelimitedText(f.book, txt, u' ', 0), 1); // second data line is E-first: its E is no number
    EXPECT_EQ(f.rows(), QStringList{"P1 100.000 200.000 10.000"});
    EXPECT_EQ(f.book.Cell(1, colDescription), "vecchio");
    EXPECT_EQ(ImportDelimitedText(f.book, txt, u' ', 3), 1);
    EXPECT_EQ(f.book.Cell(2, colName), "P2");
    EXPECT_EQ(f.book.Cell(2, colCode), "PF");
    EXPECT_EQ(f.book.Cell(2, colDescription), "picchetto");
    // The same file again adds nothing: every point clashes.
    EXPECT_EQ(ImportDelimitedText(f.book, txt, u' ', 0), 0);
    EXPECT_EQ(ImportDelimitedText(f.book, txt, u' ', 3), 0);
    EXPECT_EQ(f.book.PointCount(), 2);
    EXPECT_EQ(f.cad.Calls.last(), "Zoom_ex()");
    // Binary and empty files add nothing and do not fail.
    EXPECT_EQ(ImportDelimitedText(f.book, f.file("B.TXT", QByteArray("\x00\x01\xff\xfe;;\x00\n", 9)), u';', 0), 0);
    EXPECT_EQ(ImportDelimitedText(f.book, f.file("E.TXT", ""), u';', 0), 0);
    EXPECT_ANY_THROW(ImportDelimitedText(f.book, f.dir.filePath("MISSING.TXT"), u';', 0));
}

// The duplicate rules hold against the book and against the rows the same file added before
// (names without regard to case, positions within 0.005 m, codes 4 and 10 exempt from the
// position test), and every accepted point is drawn once, after the reading: the drawing a row
// had is replaced, a new row's is not first drawn and deleted again.
TEST(PointImport, DuplicatesWithinTheFileAndOneDrawingPerPoint)
{
    TImportFixture f;
    ASSERT_EQ(f.book.AddPoint("OLD", 0, true, "", 50, 50, 0), 1);
    const std::int32_t old = f.book.Handle(1);
    ASSERT_GT(old, 0);
    f.cad.Calls.clear();
    const QString csv = f.file("D.CSV", "A;10;10;1\n"
                                        "a;20;20;2\n"          // name of A, other case
                                        "B;10.003;10.001;3\n"  // 0.004 from A
                                        "C;10.003;10.003;4\n"  // 0.006 from A
                                        "old;60;60;5\n"        // name of the book's row
                                        "D;50.001;50.001;6\n"  // position of the book's row
                                        "E;10;10;7;2D\n"       // position of A, exempt code
                                        " A;30;30;8\n"          // a blank before the name: trimmed, clashes
                                        "F;70;70;9\n");
    EXPECT_EQ(ImportDelimitedText(f.book, csv, u';', 2), 4);
    EXPECT_EQ(f.rows(), (QStringList{"OLD 50.000 50.000 0.000", "A 10.000 10.000 1.000", "C 10.003 10.003 4.000",
                                     "E 10.000 10.000 7.000", "F 70.000 70.000 9.000"}));
    for (int r = 1; r <= f.book.PointCount(); ++r)
        EXPECT_EQ(f.book.Cell(r, colNumber), QString::number(r));
    EXPECT_EQ(f.cad.CountOf("traccia_Nodo"), 5);
    EXPECT_EQ(f.cad.CountOf("Elimina_Gruppo_entita"), 0);
    EXPECT_EQ(f.cad.CallsOf("Cancella_Gruppo_entita"), QStringList{"Cancella_Gruppo_entita(" + QString::number(old) + ")"});
    EXPECT_EQ(f.cad.CountOf("Purge"), 1);
    EXPECT_EQ(f.cad.CountOf("Non_aggiorna_foglio"), 1);
    EXPECT_EQ(f.cad.Calls.last(), "Zoom_ex()");
    QSet<std::int32_t> handles;
    for (int r = 1; r <= f.book.PointCount(); ++r)
        handles.insert(f.book.Handle(r));
    EXPECT_EQ(handles.size(), 5);
    EXPECT_FALSE(handles.contains(0));
    EXPECT_FALSE(f.book.DrawingAll());
    EXPECT_FALSE(f.book.DeferredDrawing());
}

// A big file's import shows one bar under "CARICAMENTO PUNTI": the file's reading fills its
// first quarter, the rows the rest, never going back; the bar ends with the import. A file that
// cannot be read ends it too.
TEST(PointImport, TheFilesReadingAndItsRowsRunOnOneBarThatEnds)
{
    TImportFixture f;
    const qint64 interval = TProgressPace::IntervalMs();
    TProgressPace::IntervalMs() = 0;
    const auto restore = qScopeGuard([&] { TProgressPace::IntervalMs() = interval; });
    struct TStep {
        QString text;
        qint64 position, maximum;
    };
    std::vector<TStep> steps;
    f.book.Host.working = [&](const QString &text, qint64 position, qint64 maximum) { steps.push_back({text, position, maximum}); };
    QByteArray csv;
    for (int i = 0; i < 3000; ++i)
        csv += "P" + QByteArray::number(i + 1) + ";" + QByteArray::number(1000 + (i % 60) * 5) + ".000;"
               + QByteArray::number(2000 + (i / 60) * 5) + ".000;100.000\r\n";
    ASSERT_EQ(ImportDelimitedText(f.book, f.file("G.CSV", csv), u';', 0), 3000);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().position, -1);
    qint64 last = 0;
    bool reading = false, rows = false, ended = false;
    for (const TStep &s : steps) {
        EXPECT_EQ(s.text, QStringLiteral("CARICAMENTO PUNTI"));
        if (s.position < 0) {
            ended = true;
            continue;
        }
        EXPECT_FALSE(ended) << "a step after the end";
        const qint64 permille = s.position * 1000 / s.maximum;
        EXPECT_GE(permille, last);
        EXPECT_LE(permille, 1000);
        last = permille;
        // The reading runs over the file's bytes (read, then split into lines) in the first
        // quarter; the rows over the rest.
        if (s.maximum == 8 * csv.size())
            reading = permille <= 250;
        else
            rows = rows || permille > 250;
    }
    EXPECT_TRUE(reading);
    EXPECT_TRUE(rows);
    EXPECT_GT(last, 990);

    steps.clear();
    EXPECT_THROW(ImportDelimitedText(f.book, f.dir.path(), u';', 0), std::exception);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().position, -1);
}

TEST(PointImport, CsvReadsTheLocaleDecimalComma)
{
    TImportFixture f;
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    QLocale::setDefault(QLocale(QLocale::Italian));
    const int added = ImportDelimitedText(f.book, f.file("C.CSV", "P1; 100,5 ;200;10\n"), u';', 0);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(f.rows(), QStringList{"P1 100.500 200.000 10.000"});
}

TEST(PointImport, SeparatorGuessFromTheMiddleLine)
{
    struct Case {
        QStringList lines;
        QChar sep;
    } cases[] = {
        {{"a", "1\t2;3", "c"}, u'\t'}, {{"a", "1;2,3", "c"}, u';'}, {{"a", "1,2|3", "c"}, u','},
        {{"a", "1|2 3", "c"}, u'|'},   {{"a", "1 2", "c"}, u' '},    {{"a", "123", "c"}, QChar()},
        {{"1;2", "3;4"}, QChar()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GuessSeparator(c.lines, "F.TXT"), c.sep) << c.lines.join('/').toStdString();
    EXPECT_EQ(GuessSeparator({"a", "1;2", "b"}, "F"), QChar());
}

TEST(PointImport, CooTakesItsFieldsAndStationCode)
{
    TImportFixture f;
    const QString coo = f.file("L.COO", "S1 100.0 x 200.0 y 5.0 z w 1 staz\nP2 110 x 210 y 6\nP3 1 2 3\n");
    EXPECT_EQ(ImportCoo(f.book, coo), 2);
    EXPECT_EQ(f.book.Cell(1, colCode), "ST");
    EXPECT_EQ(f.book.Cell(1, colDescription), "staz");
    EXPECT_EQ(f.book.Cell(2, colCode), "NN");
}

// The unit digit of the GSI words was once ignored: feet and tenths of a millimetre read wrong.
TEST(PointImport, GsiHonoursTheUnitDigit)
{
    struct Case {
        const char *word;
        double metres;
    } cases[] = {
        {"81..00+00000812", 0.812}, {"81..10+00000812", 0.812}, {"81..06+00008120", 0.812},
        {"81..01+00001000", 0.3048}, {"81..07+00010000", 0.3048}, {"81..08+00081200", 0.812},
        {"81....+00000812", 0.812}, {"82..00-00001500", -1.5}, {"83..00+0000xx12", 0.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(GsiLength(c.word), c.metres, 1e-12) << c.word;
    TImportFixture f;
    const QString gsi = f.file("G.GSI", "*110012+00000P12 81..00+00000812 82..00+00000345 83..00+00000120\n"
                                        "110013+00000P13 21.322+00000000\n"
                                        "110014+00000P14 81..01+00010000 82..06+00010000 83..00+00000000\n");
    EXPECT_EQ(ImportGsi(f.book, gsi), 2);
    EXPECT_EQ(f.rows(), (QStringList{"P12 0.812 0.345 0.120", "P14 3.048 1.000 0.000"}));
    EXPECT_EQ(f.book.Cell(1, colCode), "ST");
    EXPECT_EQ(f.book.Cell(2, colCode), "NN");
}

TEST(PointImport, GsiRecorderSampleAgreesWithAnIndependentReading)
{
    const QString sample = testsupport::sharedDataPath("recorders/leica_gsi/leica_gsi8_ertola.gsi");
    if (sample.isEmpty() || !QFile::exists(sample))
        GTEST_SKIP() << "outside test material missing";
    TImportFixture f;
    const int added = ImportGsi(f.book, sample);
    // Every line with words 81 to 83 in millimetres, first of equal names or positions kept.
    QFile in(sample);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QStringList expected;
    QSet<QString> names;
    std::vector<std::pair<double, double>> kept;
    QString name;
    for (const QByteArray &raw : in.readAll().split('\n')) {
        double e = 0, n = 0, q = 0;
        int found = 0;
        for (const QByteArray &w : raw.simplified().split(' ')) {
            const QByteArray word = w.startsWith('*') ? w.mid(1) : w;
            if (word.startsWith("11")) {
                QByteArray value = word.mid(7);
                while (value.startsWith('0'))
                    value.remove(0, 1);
                name = QString::fromLatin1(value.trimmed());
            }
            const double v = word.mid(6).toDouble() / 1000.0;
            if (word.startsWith("81")) { e = v; found |= 1; }
            if (word.startsWith("82")) { n = v; found |= 2; }
            if (word.startsWith("83")) { q = v; found |= 4; }
        }
        if (found != 7 || names.contains(name.toUpper()))
            continue;
        bool clash = false;
        for (const auto &k : kept)
            clash = clash || std::fabs(k.first - e) + std::fabs(k.second - n) < 0.005;
        if (clash)
            continue;
        names.insert(name.toUpper());
        kept.emplace_back(e, n);
        expected << name + " " + QString::number(e, 'f', 3) + " " + QString::number(n, 'f', 3) + " " + QString::number(q, 'f', 3);
    }
    EXPECT_GT(added, 100);
    EXPECT_EQ(f.rows(), expected);
}

TEST(PointImport, FixedWiresAreLittleEndianTenByteRecords)
{
    TImportFixture f;
    QByteArray data;
    auto record = [&](float e, float n, qint16 flag) {
        char b[10];
        qToLittleEndian(e, b);
        qToLittleEndian(n, b + 4);
        qToLittleEndian(flag, b + 8);
        data.append(b, 10);
    };
    record(10.5f, 20.25f, 1);
    record(30, 40, 0); // not a point
    record(50, 60, 1);
    record(std::numeric_limits<float>::quiet_NaN(), 60, 1); // no place: left out
    data.append("xyz"); // a part record is not read
    TImportLeftOut leftOut;
    EXPECT_EQ(ImportFixedWires(f.book, f.file("FILI.DAT", data), &leftOut), 2);
    EXPECT_EQ(leftOut.For(UnreadableLineText), (std::vector<int>{4, 5}));
    EXPECT_EQ(leftOut.lines.UnusedKinds().count("filo non attivo"), 1u);
    EXPECT_TRUE(leftOut.lines.AddsUp());
    EXPECT_EQ(f.rows(), (QStringList{"FF1 10.500 20.250 0.000", "FF3 50.000 60.000 0.000"}));
    EXPECT_EQ(f.book.Cell(1, colCode), "FF");
    EXPECT_EQ(f.book.Cell(1, colDescription), "Filo fisso");
}

TEST(PointImport, DxfPointsTextsAndLinesOfTheLeicaSample)
{
    const QString sample = testsupport::sharedDataPath("dxf/Leica_Disto_S910.dxf");
    if (sample.isEmpty() || !QFile::exists(sample))
        GTEST_SKIP() << "outside test material missing";
    TImportFixture f;
    QStringList expected;
    if (!runEzdxf(f.dir.path(),
                  "import ezdxf\nd = ezdxf.readfile('" + sample.toUtf8() + "')\nmsp = d.modelspace()\n"
                  "for e in msp.query('TEXT'): print('T %s %.3f %.3f %.3f' % ((e.dxf.text.strip()[:80],) + tuple(e.dxf.insert)))\n"
                  "for e in msp.query('POINT'): print('P %.3f %.3f %.3f' % tuple(e.dxf.location))\n"
                  "for e in msp.query('LINE'): print('L %.3f %.3f %.3f %.3f %.3f %.3f' % (tuple(e.dxf.start) + tuple(e.dxf.end)))\n",
                  expected))
        GTEST_SKIP() << "python3-ezdxf missing";
    TDxfFilter filter;
    filter.LoadDxf(sample);
    EXPECT_TRUE(filter.LayerNames().contains("LEICA_DISTO_POINT_ENTITY"));
    // Texts as names (strict): every text whose position and name are new.
    EXPECT_GT(ImportDxf(f.book, filter, {3, 0, false}), 0);
    QStringList texts;
    for (const QString &l : expected)
        if (l.startsWith("T "))
            texts << l.mid(2);
    QStringList got;
    for (int r = 1; r <= f.book.PointCount(); ++r)
        got << f.book.Cell(r, colName) + " " + f.book.Cell(r, colE) + " " + f.book.Cell(r, colN) + " " + f.book.Cell(r, colQ);
    for (const QString &g : got)
        EXPECT_TRUE(texts.contains(g)) << g.toStdString();
    // POINT entities at the texts' positions clash on position and add nothing.
    EXPECT_EQ(ImportDxf(f.book, filter, {1, 0, false}), 0);
    // Lines with edges: every end point is either a book point or a new one.
    TImportFixture g;
    const int lines = ImportDxf(g.book, filter, {0, 1, true});
    EXPECT_GT(lines, 0);
    foundation::TBigIniFile vin(g.dir.filePath("I.VIN"));
    EXPECT_GT(vin.ReadInteger("VINCOLI SPIGOLI", "NUM@", 0), 0);
    // Vertices that fall on a point already in the book take its name: no empty rows, no boxes.
    EXPECT_TRUE(g.errors.isEmpty());
    for (int r = 1; r <= g.book.PointCount(); ++r) {
        const QString e = g.book.Cell(r, colE), n = g.book.Cell(r, colN);
        bool found = false;
        for (const QString &l : expected)
            if (l.startsWith("L ")) {
                const QStringList v = l.split(' ');
                found = found || (v[1] == e && v[2] == n) || (v[4] == e && v[5] == n);
            }
        EXPECT_TRUE(found) << e.toStdString() << " " << n.toStdString();
    }
}

TEST(PointImport, DxfPolylineStepFaceAndBlocksOnFrozenAndOffLayers)
{
    TImportFixture f;
    const QString made = f.dir.filePath("made.dxf");
    QStringList ignored;
    if (!runEzdxf(f.dir.path(),
                  "import ezdxf\nd = ezdxf.new('R12')\n"
                  "d.layers.new('FROZEN').freeze()\nd.layers.new('OFF').off()\nd.layers.new('KEEP')\n"
                  "b = d.blocks.new(name='ALBERO')\nb.add_line((0,0),(1,0))\nb.add_line((0,0),(0,1))\n"
                  "m = d.modelspace()\n"
                  "m.add_polyline2d([(i, 0) for i in range(101)], dxfattribs={'layer': 'FROZEN'})\n"
                  "m.add_polyline2d([(0, 10), (3, 10), (3, 13)], dxfattribs={'layer': 'KEEP'})\n"
                  "m.add_3dface([(0,50,1),(10,50,2),(0,60,3),(0,60,3)], dxfattribs={'layer': 'OFF'})\n"
                  "m.add_blockref('ALBERO', (200, 200, 5), dxfattribs={'layer': 'KEEP'})\n"
                  "m.add_blockref('ALBERO', (300, 300, 6), dxfattribs={'layer': 'OFF'})\n"
                  "d.saveas('" + made.toUtf8() + "')\n",
                  ignored))
        GTEST_SKIP() << "python3-ezdxf missing";
    TDxfFilter filter;
    filter.LoadDxf(made);
    const int frozen = filter.LayerNames().indexOf("FROZEN");
    const int off = filter.LayerNames().indexOf("OFF");
    ASSERT_GE(frozen, 0);
    ASSERT_GE(off, 0);
    // Every layer starts ticked, frozen and off ones too.
    EXPECT_TRUE(filter.LayerActive(frozen) && filter.LayerActive(off));

    // 100 segments of 1 m at step 50: start, 50 m, 100 m. The short polyline: its start and,
    // by the end rule, its last point (more than 1 m from the start).
    filter.Step = 50;
    EXPECT_EQ(filter.NextDiscretizedPolyline(), 3);
    EXPECT_EQ(filter.PolylineVertex(2).x, 50);
    EXPECT_EQ(filter.PolylineVertex(3).x, 100);
    EXPECT_EQ(filter.NextDiscretizedPolyline(), 2);
    EXPECT_EQ(filter.PolylineVertex(2).y, 13);
    EXPECT_EQ(filter.NextDiscretizedPolyline(), -1);
    EXPECT_EQ(filter.PolylineVertex(0).x, 0);

    // An unticked layer drops its polyline; edges follow each polyline without joining them.
    filter.SetLayerActive(frozen, false);
    EXPECT_EQ(ImportDxf(f.book, filter, {0, 2, true}), 2);
    foundation::TBigIniFile vin(f.dir.filePath("I.VIN"));
    EXPECT_EQ(vin.ReadInteger("VINCOLI SPIGOLI", "NUM@", 0), 1);
    EXPECT_EQ(vin.ReadString("VINCOLI SPIGOLI", "VERTICEi1", ""), f.book.Cell(1, colName));
    EXPECT_EQ(vin.ReadString("VINCOLI SPIGOLI", "VERTICEf1", ""), f.book.Cell(2, colName));

    // The face gives three vertices joined in a ring.
    TImportFixture g;
    EXPECT_EQ(ImportDxf(g.book, filter, {0, 3, true}), 3);
    EXPECT_EQ(g.rows().mid(0, 3), (QStringList{"P1 0.000 50.000 1.000", "P2 10.000 50.000 2.000", "P3 0.000 60.000 3.000"}));
    foundation::TBigIniFile vin2(g.dir.filePath("I.VIN"));
    EXPECT_EQ(vin2.ReadInteger("VINCOLI SPIGOLI", "NUM@", 0), 3);

    // Blocks by name, on ticked layers only.
    TImportFixture h;
    filter.BlockName = "  albero ";
    EXPECT_EQ(ImportDxf(h.book, filter, {0, 4, false}), 2);
    filter.SetLayerActive(off, false);
    TImportFixture k;
    EXPECT_EQ(ImportDxf(k.book, filter, {0, 4, false}), 1);
    EXPECT_EQ(k.rows(), QStringList{"P1 200.000 200.000 5.000"});
}

TEST(PointImport, DxfSamplesWithPolylinesFaceAndAnonymousInsert)
{
    const QString poly = testsupport::sharedDataPath("dxf/POLI-ALL210_12.DXF");
    const QString r12 = testsupport::sharedDataPath("dxf/ASCII_R12.dxf");
    if (poly.isEmpty() || !QFile::exists(poly) || !QFile::exists(r12))
        GTEST_SKIP() << "outside test material missing";
    TImportFixture f;
    QStringList expected;
    // The step rule walks over the straight segments (arcs are not lines) of each polyline, in
    // plan: the vertices of these polylines lie in a tilted plane and are placed in the world.
    if (!runEzdxf(f.dir.path(),
                  "import ezdxf, math\nfrom ezdxf.math import Vec3\nd = ezdxf.readfile('" + poly.toUtf8() + "')\n"
                  "for p in d.modelspace().query('POLYLINE'):\n"
                  "  o = p.ocs(); z = p.dxf.elevation.z\n"
                  "  v = [o.to_wcs(Vec3(x.dxf.location.x, x.dxf.location.y, z)) for x in p.vertices]\n"
                  "  bl = [x.dxf.bulge for x in p.vertices]\n"
                  "  pairs = [(i, i+1) for i in range(len(v)-1)] + ([(len(v)-1, 0)] if p.is_closed else [])\n"
                  "  segs = [(v[i], v[j]) for i, j in pairs if bl[i] == 0]\n"
                  "  out = []; run = 0; at = 0\n"
                  "  for a, b in segs:\n"
                  "    if not out: out.append(a)\n"
                  "    run += math.hypot(b[0]-a[0], b[1]-a[1])\n"
                  "    if run - at >= 5 and len(out) < 998: out.append(b); at = run\n"
                  "  if segs and out and math.hypot(segs[-1][1][0]-out[-1][0], segs[-1][1][1]-out[-1][1]) > 1: out.append(segs[-1][1])\n"
                  "  print(len(out), ' '.join('%.3f,%.3f' % (q[0], q[1]) for q in out))\n"
                  "print('FACE', len(d.modelspace().query('3DFACE')))\n",
                  expected))
        GTEST_SKIP() << "python3-ezdxf missing";
    TDxfFilter filter;
    filter.LoadDxf(poly);
    filter.Step = 5;
    QStringList got;
    for (int n = filter.NextDiscretizedPolyline(); n >= 0; n = filter.NextDiscretizedPolyline()) {
        QStringList v;
        for (int i = 1; i <= n; ++i)
            v << QString::number(filter.PolylineVertex(i).x, 'f', 3) + "," + QString::number(filter.PolylineVertex(i).y, 'f', 3);
        got << (QString::number(n) + " " + v.join(' ')).trimmed();
    }
    QStringList wanted = expected.mid(0, expected.size() - 1);
    for (QString &w : wanted)
        w = w.trimmed();
    EXPECT_EQ(got, wanted);
    EXPECT_EQ(expected.last(), "FACE 1");
    EXPECT_EQ(ImportDxf(f.book, filter, {0, 3, false}), 3);

    // The only insert of this file is of an anonymous block, which the reader leaves out.
    TDxfFilter anonymous;
    anonymous.LoadDxf(r12);
    anonymous.BlockName = "*U1";
    foundation::TRpoint p;
    EXPECT_FALSE(anonymous.NextBlockInsertion(p));
}

TEST(PointImport, UnreadableDxfLeavesNoEntities)
{
    TImportFixture f;
    QStringList warnings;
    TDxfFilter filter;
    filter.LoadDxf(f.file("BAD.DXF", QByteArray("\x00\x01garbage\n\xff", 11)), [&](const QString &w) { warnings << w; });
    EXPECT_EQ(ImportDxf(f.book, filter, {1, 1, true}), 0);
    TDxfFilter missing;
    missing.LoadDxf(f.dir.filePath("NONE.DXF"), [&](const QString &w) { warnings << w; });
    EXPECT_EQ(missing.EntityCount(), 0);
    EXPECT_FALSE(warnings.isEmpty());
}

// A face corner on the plan place of an earlier point is no point of its own: the face is
// named among the entities left out, with the corner and the point it fell on; every other
// entity is read or of a kind not asked for.
TEST(PointImport, DxfFaceCornerOnAnEarlierPointIsNamed)
{
    TImportFixture f;
    const QByteArray dxf = "0\nSECTION\n2\nENTITIES\n"
                           "0\nPOINT\n8\n0\n10\n5.0\n20\n5.0\n30\n1.0\n"
                           "0\nTEXT\n8\n0\n10\n50.0\n20\n50.0\n30\n0.0\n40\n1.0\n1\nnota\n"
                           "0\n3DFACE\n8\n0\n10\n0.0\n20\n0.0\n30\n1.0\n11\n10.0\n21\n0.0\n31\n2.0\n"
                           "12\n5.0\n22\n5.0\n32\n9.0\n13\n5.0\n23\n5.0\n33\n9.0\n"
                           "0\nENDSEC\n0\nEOF\n";
    TDxfFilter filter;
    filter.LoadDxf(f.file("FACE.DXF", dxf));
    ASSERT_GE(filter.EntityCount(), 3);
    foundation::TLineAccount entities;
    EXPECT_EQ(ImportDxf(f.book, filter, {1, 3, false}, &entities), 3);
    EXPECT_EQ(entities.Lines(), filter.EntityCount());
    EXPECT_TRUE(entities.AddsUp());
    EXPECT_EQ(entities.UnexaminedCount(), 0);
    const auto left = entities.LeftOutLines();
    ASSERT_EQ(left.size(), 1u);
    drawing::TEntityRecord record;
    EXPECT_EQ(filter.GetEntity(static_cast<int>(left[0].line) - 1, record), drawing::etShape);
    EXPECT_EQ(left[0].reason, "vertice 3: Punto già presente nel libretto nella stessa posizione: " + f.book.Cell(1, colName));
    EXPECT_EQ(entities.ReadCount(), 1); // the point
    EXPECT_EQ(entities.UnusedKinds().count("testo non richiesto"), 1u);
}

// A GSI line with some coordinates but not all three is named among the lines left out; a line
// without coordinates is no point record, and every line has its verdict.
TEST(PointImport, GsiLineWithPartOfItsCoordinatesIsNamed)
{
    TImportFixture f;
    const QString file = f.file("PUNTI.GSI", "110001+00000P01 81..00+00100000 82..00+00200000 83..00+00010000\r\n"
                                             "110002+00000P02 81..00+00110000 82..00+00200000\r\n"
                                             "410001+00000001 42....+000000S1\r\n");
    TImportLeftOut leftOut;
    EXPECT_EQ(ImportGsi(f.book, file, &leftOut), 1);
    EXPECT_EQ(leftOut.For(IncompleteCoordinatesText), std::vector<int>{2});
    EXPECT_EQ(leftOut.lines.UnexaminedCount(), 0);
    EXPECT_TRUE(leftOut.lines.AddsUp());
    EXPECT_EQ(leftOut.lines.UnusedKinds().count("riga senza coordinate"), 1u);
}
