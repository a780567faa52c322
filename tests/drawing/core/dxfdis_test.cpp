#include "drawing/core/dxfdis.h"
#include "drawing/core/dxfdrvw.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/safefile.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>
#include <sys/resource.h>

using namespace drawing;
using testsupport::recordsOf;

namespace {

constexpr double kPi = std::numbers::pi;

// A DXF text from lines (group codes and values alternate), LF line ends.
std::string dxf(std::initializer_list<const char *> lines)
{
    std::string s;
    for (const char *l : lines) {
        s += l;
        s += '\n';
    }
    return s;
}

struct TRead {
    TcadList list;
    TLayerTable layers{};
    QStringList names;
    std::vector<int32_t> colours;
    double textHeight = 0;
    TDxfExtents extents{};
    QString font;
    int32_t count = 0;
};

std::unique_ptr<TRead> readText(const std::string &text, double scale = 1, bool ownLayers = true,
                                QString *incomplete = nullptr)
{
    auto r = std::make_unique<TRead>();
    TDxfReadArgs a;
    a.target = &r->list;
    a.layers = &r->layers;
    a.ownLayers = ownLayers;
    a.names = &r->names;
    a.colours = &r->colours;
    a.scale = scale;
    a.textHeight = &r->textHeight;
    a.extents = &r->extents;
    a.fontName = &r->font;
    a.incomplete = incomplete;
    r->count = ReadDxfData(text.data(), text.size(), a);
    return r;
}

void expectGroupsBalanced(const TcadList &l)
{
    int depth = 0;
    for (const TEntityRecord &r : recordsOf(l)) {
        if (r.absType() == etGroupHead)
            ++depth;
        if (r.absType() == etGroupEnd) {
            --depth;
            ASSERT_GE(depth, 0) << "group end without head";
        }
    }
    EXPECT_EQ(depth, 0) << "group head without end";
}

// --- the fixtures' expectations, written by ezdxf (tests/data/dxf/make_fixtures.py) -----------

struct TGeomLine {
    QString kind, layer, text;
    std::vector<double> v;
};

int numbersOf(const QString &kind)
{
    if (kind == u"LINE" || kind == u"ARC")
        return 6;
    if (kind == u"POINT" || kind == u"PLACE")
        return 3;
    if (kind == u"CIRCLE")
        return 4;
    if (kind == u"FACE")
        return 14;
    if (kind == u"TEXT")
        return 5;
    return 0;
}

TGeomLine parseGeom(const QString &line)
{
    TGeomLine g;
    QStringList t = line.split(u' ');
    g.kind = t.takeFirst();
    if (g.kind != u"PLACE")
        g.layer = t.takeFirst();
    const int n = numbersOf(g.kind);
    for (int i = 0; i < n && !t.isEmpty(); ++i)
        g.v.push_back(t.takeFirst().toDouble());
    g.text = t.join(u' ');
    return g;
}

int32_t layerIndex(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

// One record in the expectation's words; the layer as its index.
QString describe(const TEntityRecord &r)
{
    return testsupport::describeRecord(r, QString::number(r.layer()));
}

void compareWithExpectation(const TDXFList &list, const QString &expectedPath)
{
    QFile f(expectedPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << expectedPath.toStdString();
    QStringList expected;
    while (!f.atEnd()) {
        const QString l = QString::fromUtf8(f.readLine()).trimmed();
        if (!l.isEmpty())
            expected << l;
    }
    const std::vector<TEntityRecord> got = recordsOf(list);
    ASSERT_EQ(static_cast<qsizetype>(got.size()), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const TGeomLine want = parseGeom(expected[i]);
        const TGeomLine have = parseGeom(describe(got[static_cast<std::size_t>(i)]));
        SCOPED_TRACE(QStringLiteral("record %1: want \"%2\", have \"%3\"")
                         .arg(i)
                         .arg(expected[i], describe(got[static_cast<std::size_t>(i)]))
                         .toStdString());
        ASSERT_EQ(have.kind, want.kind);
        if (want.kind != u"PLACE") {
            EXPECT_EQ(have.layer.toInt(), layerIndex(list.LayerNames, want.layer));
        }
        ASSERT_EQ(have.v.size(), want.v.size());
        for (std::size_t k = 0; k < want.v.size(); ++k) {
            double d = std::fabs(have.v[k] - want.v[k]);
            const bool angle = (want.kind == u"ARC" && k == 4) || (want.kind == u"TEXT" && k == 4);
            if (angle)
                d = std::min(d, std::fabs(360 - d));
            EXPECT_LT(d, 1e-6) << "value " << k;
        }
        EXPECT_EQ(have.text, want.text);
    }
}

} // namespace

TEST(DxfReader, BuildsWhatEzdxfReadsFromFilesOfAnotherProgram)
{
    // r2018_meshes: texts and layer names in UTF-8, ellipses (whole, arcs, seen from below, in a
    // tilted plane), a polyface and a polygon mesh; r12_dos850: a text and a layer name in the
    // drawing's code page.
    for (const char *name : {"r12_entities", "r2000_entities", "r2018_meshes", "r12_dos850"}) {
        SCOPED_TRACE(name);
        QString font;
        TDXFList list(testsupport::dataPath(QStringLiteral("dxf/%1.dxf").arg(QLatin1String(name))), 1, nullptr, font);
        compareWithExpectation(list, testsupport::dataPath(QStringLiteral("dxf/%1.expected").arg(QLatin1String(name))));
        expectGroupsBalanced(list);
    }
}

TEST(DxfReader, TakesLayerNamesColoursAndFontFromTheFile)
{
    QString font;
    TDXFList list(testsupport::dataPath(QStringLiteral("dxf/r12_entities.dxf")), 1, nullptr, font);
    const int muri = layerIndex(list.LayerNames, QStringLiteral("MURI"));
    ASSERT_GT(muri, 0);
    EXPECT_EQ((*list.LayerTable)[muri].name(), QStringLiteral("MURI"));
    EXPECT_EQ((*list.LayerTable)[muri].penColour(), 0x0000FF); // red, colour 1
    const int assi = layerIndex(list.LayerNames, QStringLiteral("Assi"));
    EXPECT_EQ((*list.LayerTable)[assi].brushColour(), 0xFF0000); // blue, colour 5
    // Past the file's layers the fresh table's names stay.
    EXPECT_EQ((*list.LayerTable)[999].name(), QStringLiteral("999"));
    // ezdxf's STANDARD style names the font "txt", which the drawing shows as Courier New.
    EXPECT_EQ(font, QStringLiteral("COURIER NEW"));
}

// A file without a LAYER table names its layers only on its entities: those names are the list's
// layers in the order the entities first use them (their spelling aside), black, and the fresh
// table's names stay past them.
TEST(DxfReader, WithoutLayerTableTheLayersAreThoseTheEntitiesName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nolayers.dxf"));
    const std::string text = dxf({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "MURI", "10", "1", "20", "2", "11",
                                  "3", "21", "4", "0", "POINT", "8", "Assi", "10", "1", "20", "2", "0", "POINT", "8", "muri",
                                  "10", "5", "20", "6", "0", "ENDSEC", "0", "EOF"});
    testsupport::writeBytes(path, QByteArray::fromStdString(text));
    QString font;
    TDXFList list(path, 1, nullptr, font);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.LayerNames, (QStringList{QStringLiteral("MURI"), QStringLiteral("Assi")}));
    EXPECT_EQ(list.RecordAt(0)->layer(), 0);
    EXPECT_EQ(list.RecordAt(1)->layer(), 1);
    EXPECT_EQ(list.RecordAt(2)->layer(), 0);
    EXPECT_EQ((*list.LayerTable)[0].name(), QStringLiteral("MURI"));
    EXPECT_EQ((*list.LayerTable)[1].name(), QStringLiteral("Assi"));
    EXPECT_EQ((*list.LayerTable)[500].name(), QStringLiteral("500"));
    EXPECT_EQ((*list.LayerTable)[1].penColour(), 0);
    EXPECT_TRUE(font.isEmpty());
}

// An entity that names no layer lies on the file's layer "0", also where the layers are those the
// entities name: "0" is then a layer of its own, not the first one used. A light polyline whose
// layer comes after its first vertex is wholly on that layer, its head included.
TEST(DxfReader, AnEntityThatNamesNoLayerIsOnLayerZero)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unnamed.dxf"));
    const std::string text = dxf({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "A", "10", "1", "20", "2", "11", "3",
                                  "21", "4", "0", "CIRCLE", "10", "5", "20", "5", "40", "1", "0", "LWPOLYLINE", "90", "2",
                                  "10", "0", "20", "0", "8", "B", "10", "1", "20", "1", "0", "LWPOLYLINE", "90", "2", "10",
                                  "0", "20", "0", "10", "2", "20", "2", "0", "ENDSEC", "0", "EOF"});
    testsupport::writeBytes(path, QByteArray::fromStdString(text));
    QString font;
    TDXFList list(path, 1, nullptr, font);
    EXPECT_EQ(list.LayerNames, (QStringList{QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("B")}));
    ASSERT_GE(list.Count(), 4);
    EXPECT_EQ(list.RecordAt(0)->layer(), 0);
    EXPECT_EQ(list.RecordAt(1)->layer(), 1) << "the circle names no layer";
    QList<int> polylineLayers;
    for (int32_t i = 2; i <= list.LastIndex(); ++i)
        polylineLayers << list.RecordAt(i)->layer();
    const qsizetype firstOfSecond = polylineLayers.lastIndexOf(2) + 1;
    ASSERT_GT(firstOfSecond, 0) << "the first polyline is not on B";
    for (qsizetype i = 0; i < polylineLayers.size(); ++i)
        EXPECT_EQ(polylineLayers[i], i < firstOfSecond ? 2 : 1) << "record " << i + 2;
}

TEST(DxfReader, GivenLayerTableMapsNamesWithoutRegardToCase)
{
    TLayerTable table{};
    for (int i = 0; i < 1000; ++i)
        table[i].setName(QString::number(i));
    table[12].setName(QStringLiteral("Muri"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.dxf"));
    testsupport::writeBytes(path, QByteArray::fromStdString(dxf({"0", "SECTION", "2", "ENTITIES", "0", "POINT", "8",
                                                                  "MURI", "0", "POINT", "8", "ALTRO", "0", "EOF"})));
    QString font;
    TDXFList list(path, 1, &table, font);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.RecordAt(0)->layer(), 12);
    EXPECT_EQ(list.RecordAt(1)->layer(), 0);
    EXPECT_EQ((*list.LayerTable)[12].name(), QStringLiteral("Muri"));
}

TEST(DxfReader, ReadsTheOutsideSampleFilesWithSensibleCounts)
{
    // The ezdxf project's test files (MIT licence, ../shared/testdata/dxf/LICENSE.ezdxf).
    // Entities of the read kinds in model space and in named blocks, as ezdxf counts them, and
    // the records they make (polylines add their head and end, inserts of anonymous blocks add
    // nothing).
    struct Case {
        const char *file;
        int32_t entities;
        int32_t records;
    };
    const Case cases[] = {
        {"AC1003_LINE_Example.dxf", 22, 22},
        {"ASCII_R12.dxf", 3, 2},
        {"Leica_Disto_S910.dxf", 32, 32},
        {"POLI-ALL210_12.DXF", 31, 146},
        {"R12_with_trash_beyond_EOF.dxf", 1, 1},
        {"cc_dxflib.dxf", 1, 6},
        {"mtext_columns_R2018.dxf", 3, 3},
        {"small_r14.dxf", 0, 0}, // empty model space; ezdxf adds its own arrow blocks on load
    };
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = testsupport::readBytes(testsupport::sharedDataPath(QStringLiteral("dxf/") + QLatin1String(c.file)));
        ASSERT_FALSE(bytes.isEmpty());
        const auto r = readText(bytes.toStdString());
        EXPECT_EQ(r->count, c.entities);
        EXPECT_EQ(r->list.Count(), c.records);
        expectGroupsBalanced(r->list);
    }
}

TEST(DxfReader, NumberCleaning)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.5E3", true, 1500},   {"1.5e3", true, 1500}, // a lower-case exponent is an exponent
        {"  -2.25  ", true, -2.25}, {"+7", true, 7},       {"12abc", true, 12},
        {"1,5", true, 15},       {"", false, 0},        {"abc", false, 0},
        {"1-2", false, 0},       {".5", true, 0.5},     {"1e999", false, 0},
        {"inf", false, 0},       {"nan", false, 0},
    };
    for (const Case &c : cases) {
        double v = -99;
        EXPECT_EQ(DxfCleanNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(DxfGroupCodeOf("10"), 10);
    EXPECT_EQ(DxfGroupCodeOf("  10"), 10);
    EXPECT_EQ(DxfGroupCodeOf("10.5"), 10); // halves to even
    EXPECT_EQ(DxfGroupCodeOf("11.5"), 12);
    EXPECT_EQ(DxfGroupCodeOf("X"), -1);
    EXPECT_EQ(DxfGroupCodeOf(""), -1);
    EXPECT_EQ(DxfGroupCodeOf("99999999999"), -1);
}

TEST(DxfReader, ValuesWithLowerCaseExponentReadAsWritten)
{
    const auto r = readText(dxf({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1.5e3", "20", "2.5E-1", "11",
                                 "1e1", "0", "EOF"}));
    ASSERT_EQ(r->list.Count(), 1);
    EXPECT_DOUBLE_EQ(r->list.RecordAt(0)->p1().x, 1500);
    EXPECT_DOUBLE_EQ(r->list.RecordAt(0)->p1().y, 0.25);
    EXPECT_DOUBLE_EQ(r->list.RecordAt(0)->p2().x, 10);
}

// Coordinates in the spellings files use read to the very double the general parse gives,
// bit for bit: near the limits of the short way (2^53, 19 digits, 22 decimals), past them,
// with blanks, signs and a lone point.
TEST(DxfReader, NumbersReadToTheSameDoubleAsTheGeneralParse)
{
    std::vector<std::string> texts = {"0",
                                      "-0.0",
                                      ".5",
                                      "-.5",
                                      "5.",
                                      "  12.500000  ",
                                      "\t-3.25",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "900719925474099.3",
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "0.0000000000000000000001",
                                      "0.00000000000000000000001",
                                      "1.0000000000000000000001",
                                      "0.1",
                                      "0.3",
                                      "2.675",
                                      "4503599627370495.5",
                                      "4503599627370497.5",
                                      "1e5",
                                      "2.5E-3"};
    std::mt19937_64 random(36);
    std::uniform_real_distribution<double> spread(-1e7, 1e7);
    for (int i = 0; i < 300; ++i) {
        const double v = i % 3 == 0 ? spread(random) : spread(random) * 1e-6;
        // Written whatever the locale, as the writer and other programs write them.
        const std::pair<std::chars_format, int> forms[] = {{std::chars_format::fixed, 6},
                                                           {std::chars_format::fixed, 9},
                                                           {std::chars_format::general, 17},
                                                           {std::chars_format::fixed, 3}};
        for (const auto &[format, precision] : forms) {
            char buf[64];
            const auto end = std::to_chars(buf, buf + sizeof buf, v, format, precision).ptr;
            texts.emplace_back(buf, end);
        }
        texts.push_back("   " + texts.back());
    }
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (const std::string &t : texts)
        text += "0\nPOINT\n10\n" + t + "\n";
    text += "0\nENDSEC\n0\nEOF\n";
    const auto r = readText(text);
    ASSERT_EQ(r->list.Count(), static_cast<int32_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string_view t = texts[i];
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
            t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        double expected = 0;
        const auto parsed = std::from_chars(t.data(), t.data() + t.size(), expected);
        ASSERT_EQ(parsed.ptr, t.data() + t.size()) << texts[i];
        const double got = r->list.RecordAt(static_cast<int32_t>(i))->p1().x;
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << texts[i] << " read as " << got;
    }
}

TEST(DxfReader, KeywordsActOnlyAsEntityNames)
{
    // An unread entity on a layer named LINE, a text reading TEXT and a style named LINE: none
    // of their values may start an entity.
    const auto r = readText(dxf({"0", "SECTION", "2", "ENTITIES", "0", "ELLIPSE", "8", "LINE", "10", "5", "20", "5",
                                 "0", "HATCH", "8", "TEXT", "2", "CIRCLE", "0", "ATTDEF", "1", "ARC", "2", "POLYLINE",
                                 "0", "ENDBLK", "0", "LINE", "8", "0", "10", "1", "11", "2", "0", "ENDSEC", "0", "EOF"}));
    // A stray ENDBLK among the entities neither ends a group nor hides what follows.
    ASSERT_EQ(r->list.Count(), 1);
    EXPECT_EQ(r->list.RecordAt(0)->type(), etLine);
    EXPECT_EQ(r->count, 1);
}

TEST(DxfReader, EntityKindsAndTheirRecords)
{
    const auto r = readText(dxf({"0", "SECTION", "2", "ENTITIES",
                                 // ARC 350 to 10: start 350°, sweep 20°.
                                 "0", "ARC", "10", "0", "20", "0", "40", "2", "50", "350", "51", "10",
                                 // POINT with its elevation.
                                 "0", "POINT", "10", "1", "20", "2", "38", "9",
                                 // SOLID without its second corner is no solid.
                                 "0", "SOLID", "10", "1", "20", "1",
                                 // TEXT: the diameter sign, cut to 80 characters.
                                 "0", "TEXT", "1", "%%C 12 %%c", "40", "2", "50", "45",
                                 // MTEXT without text adds nothing.
                                 "0", "MTEXT", "40", "3", "0", "ENDSEC", "0", "EOF"}));
    ASSERT_EQ(r->list.Count(), 3);
    const TEntityRecord *arc = r->list.RecordAt(0);
    EXPECT_EQ(arc->flags(), kShapeArc);
    EXPECT_NEAR(arc->startAngle(), 350 * kPi / 180, 1e-12);
    EXPECT_NEAR(arc->sweep(), 20 * kPi / 180, 1e-12);
    EXPECT_NEAR(arc->p3().x, 2 * std::cos(10 * kPi / 180), 1e-12);
    const TEntityRecord *node = r->list.RecordAt(1);
    EXPECT_EQ(node->type(), etNode);
    EXPECT_DOUBLE_EQ(node->p1().z, 9);
    EXPECT_EQ(node->int32At(TEntityRecord::kOffNodeNumber), -1);
    EXPECT_DOUBLE_EQ(node->nodeSize(), 1);
    const TEntityRecord *text = r->list.RecordAt(2);
    EXPECT_EQ(text->text(), QString(QChar(0xD8)) + QStringLiteral(" 12 ") + QChar(0xD8));
    EXPECT_DOUBLE_EQ(text->textAngle(), 45);
    EXPECT_EQ(r->count, 5);
}

TEST(DxfReader, ReadingScaleScalesLengthsNotAnglesOrInsertFactors)
{
    // A block line (1000,0)-(2000,0) inserted at (1000,0) with factor 2 at reading scale 0.001:
    // the contents are read scaled once, the factor stays 2.
    const auto r = readText(dxf({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "10", "0", "20", "0", "0",
                                 "LINE", "10", "1000", "20", "0", "11", "2000", "21", "0", "0", "ENDBLK", "0", "ENDSEC",
                                 "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", "B", "10", "1000", "20", "0",
                                 "41", "2", "42", "2", "43", "2", "0", "ARC", "10", "1000", "20", "0", "40", "500",
                                 "50", "90", "51", "180", "0", "ENDSEC", "0", "EOF"}),
                            0.001);
    const auto rec = recordsOf(r->list);
    ASSERT_EQ(rec.size(), 5u); // head, placement, line, end, arc
    EXPECT_EQ(rec[0].type(), etGroupHead);
    EXPECT_EQ(rec[0].groupName(), QStringLiteral("B"));
    EXPECT_EQ(rec[1].type(), etPlacement);
    EXPECT_NEAR(rec[2].p1().x, 3, 1e-12);
    EXPECT_NEAR(rec[2].p2().x, 5, 1e-12);
    EXPECT_EQ(rec[3].type(), etGroupEnd);
    EXPECT_NEAR(rec[4].radius(), 0.5, 1e-12);
    EXPECT_NEAR(rec[4].startAngle(), kPi / 2, 1e-12);
    EXPECT_NEAR(rec[4].sweep(), kPi / 2, 1e-12);

    // Mended: a length the reading scale carried past the largest real reached the record as
    // an infinity; it reads as 0, like an unreadable number.
    const auto big = readText(dxf({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1e308", "20", "5",
                                   "11", "-1.5E308", "21", "6", "0", "ENDSEC", "0", "EOF"}),
                              1000);
    const auto line = recordsOf(big->list);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].p1().x, 0);
    EXPECT_EQ(line[0].p1().y, 5000);
    EXPECT_EQ(line[0].p2().x, 0);
}

TEST(DxfReader, TwoVertexLwPolylineKeepsItsBulgeAndCloses)
{
    // A half circle from (0,0) to (2,0) and, closed, the straight way back.
    const auto r = readText(dxf({"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "70", "1", "10", "0", "20", "0",
                                 "42", "1", "10", "2", "20", "0", "0", "ENDSEC", "0", "EOF"}));
    const auto rec = recordsOf(r->list);
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[1].type(), etShape);
    EXPECT_EQ(rec[1].flags(), kShapeArc);
    EXPECT_NEAR(rec[1].sweep(), kPi, 1e-12);
    EXPECT_NEAR(rec[1].radius(), 1, 1e-12);
    EXPECT_EQ(rec[2].type(), etLine);
    EXPECT_DOUBLE_EQ(rec[2].p1().x, 2);
    EXPECT_DOUBLE_EQ(rec[2].p2().x, 0);
}

TEST(DxfReader, ClosedPolylineEndsWithAStraightClosingLine)
{
    const auto r = readText(dxf({"0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "66", "1", "70", "1", "0", "VERTEX",
                                 "10", "0", "20", "0", "0", "VERTEX", "10", "4", "20", "0", "0", "VERTEX", "10", "4",
                                 "20", "3", "0", "SEQEND", "0", "ENDSEC", "0", "EOF"}));
    const auto rec = recordsOf(r->list);
    ASSERT_EQ(rec.size(), 5u);
    EXPECT_EQ(rec[0].int16At(TEntityRecord::kOffGroupAttributes), 1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(rec[i].type(), etLine) << i;
    EXPECT_DOUBLE_EQ(rec[3].p1().y, 3);
    EXPECT_DOUBLE_EQ(rec[3].p2().x, 0);
    EXPECT_EQ(rec[4].type(), etGroupEnd);
}

TEST(DxfReader, AttributesOfAnInsertAddNoStrayGroupEnd)
{
    const auto r = readText(dxf({"0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "70", "1", "0", "VERTEX", "10", "0",
                                 "0", "VERTEX", "10", "1", "0", "SEQEND", "0", "INSERT", "2", "NONE", "66", "1", "0",
                                 "ATTRIB", "1", "x", "0", "SEQEND", "0", "ENDSEC", "0", "EOF"}));
    expectGroupsBalanced(r->list);
    EXPECT_EQ(r->list.Count(), 4); // head, line, closing line, end
}

TEST(DxfReader, NegativeBulgeStoresTheArcCounterClockwiseFromItsEnd)
{
    TEntityRecord rec;
    SegmentFromBulge(rec, {0, 0, 1}, {2, 0, 2}, -1);
    EXPECT_EQ(rec.flags(), kShapeArc);
    EXPECT_DOUBLE_EQ(rec.p1().x, 2); // starts at Q
    EXPECT_DOUBLE_EQ(rec.p1().z, 2);
    EXPECT_DOUBLE_EQ(rec.p3().x, 0);
    EXPECT_DOUBLE_EQ(rec.p3().z, 1);
    EXPECT_NEAR(rec.p2().y, 1, 1e-12); // clockwise from P to Q bulges to the left
    EXPECT_NEAR(rec.startAngle(), 0, 1e-12);
    EXPECT_NEAR(rec.sweep(), kPi, 1e-12);
    TEntityRecord line;
    SegmentFromBulge(line, {0, 0, 0}, {1, 1, 0}, 5e-8);
    EXPECT_EQ(line.type(), etLine);
}

TEST(DxfReader, BlocksAreExpandedAtTheirInserts)
{
    // Base (10,0,0) at (100,0,0), rotation 90: (10,0)-(20,0) goes to (100,0)-(100,10).
    const auto r = readText(dxf({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "*U12", "0", "LINE", "11", "1", "0",
                                 "ENDBLK", "0", "BLOCK", "2", "B", "10", "10", "20", "0", "30", "0", "0", "LINE", "10",
                                 "10", "20", "0", "11", "20", "21", "0", "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION",
                                 "2", "ENTITIES", "0", "INSERT", "2", "*U12", "0", "INSERT", "8", "0", "2", "b", "10",
                                 "100", "20", "0", "30", "0", "50", "90", "0", "ENDSEC", "0", "EOF"}));
    const auto rec = recordsOf(r->list);
    ASSERT_EQ(rec.size(), 4u);
    // The placement's axes end one unit from the placed base point, turned with the block.
    EXPECT_NEAR(rec[1].p1().x, 100, 1e-9);
    EXPECT_NEAR(rec[1].p2().x, 100, 1e-9);
    EXPECT_NEAR(rec[1].p2().y, 1, 1e-9);
    EXPECT_NEAR(rec[1].p3().x, 99, 1e-9);
    EXPECT_NEAR(rec[1].p4().z, 1, 1e-9);
    EXPECT_NEAR(rec[2].p1().x, 100, 1e-9);
    EXPECT_NEAR(rec[2].p1().y, 0, 1e-9);
    EXPECT_NEAR(rec[2].p2().x, 100, 1e-9);
    EXPECT_NEAR(rec[2].p2().y, 10, 1e-9);
    // The line inside block B and the two inserts.
    EXPECT_EQ(r->count, 3);
}

TEST(DxfReader, ExtentsLine)
{
    struct Case {
        QString line;
        bool ok;
        double x0, y0, w, h;
    };
    const QString wide = QStringLiteral("%1%2%3%4").arg(QStringLiteral("0.00000"), 20).arg(QStringLiteral("100.00000"), 20)
                             .arg(QStringLiteral("50.00000"), 20).arg(QStringLiteral("0.00000"), 20) +
                         QStringLiteral("  0.00000 100.000  50.000 0.00000");
    const Case cases[] = {
        {wide, true, 0, 0, 100, 50},
        {wide.left(80), true, 0, 0, 100, 50},
        {QStringLiteral("    -1.5    10.5     4.0    -2.0"), true, -1.5, -2, 12, 6},
        {QStringLiteral("    -1.5    10.5     4.0    -2.0 "), true, -1.5, -2, 12, 6},
        {QStringLiteral("short"), false, 0, 0, 0, 0},
        {QStringLiteral("    -1.5    10.5     4.0    -2.x"), false, 0, 0, 0, 0},
        {QStringLiteral("    -1.5    10.5     4.0    -2.0  "), false, 0, 0, 0, 0}, // 34: fields of 20
    };
    for (const Case &c : cases) {
        double x0 = 9, y0 = 9, w = 9, h = 9;
        EXPECT_EQ(ParseDxfExtentsLine(c.line, x0, y0, w, h), c.ok) << c.line.toStdString();
        if (c.ok) {
            EXPECT_DOUBLE_EQ(x0, c.x0);
            EXPECT_DOUBLE_EQ(y0, c.y0);
            EXPECT_DOUBLE_EQ(w, c.w);
            EXPECT_DOUBLE_EQ(h, c.h);
        }
    }
    // Through a file: the extension is made ".DXF", the last line parsed.
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath(QStringLiteral("E.DXF")),
                            QByteArray::fromStdString(dxf({"0", "EOF"})) + wide.toLatin1());
    double x0, y0, w, h;
    EXPECT_TRUE(ReadDxfExtents(dir.filePath(QStringLiteral("E.dis")), x0, y0, w, h));
    EXPECT_DOUBLE_EQ(w, 100);
    EXPECT_FALSE(ReadDxfExtents(dir.filePath(QStringLiteral("missing.dxf")), x0, y0, w, h));
    const auto r = readText(dxf({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}) + wide.toStdString());
    EXPECT_DOUBLE_EQ(r->extents[2], 100);
    EXPECT_DOUBLE_EQ(r->extents[3], 50);
}

TEST(DxfReader, BadInputEndsOrSkipsButNeverBreaks)
{
    const QByteArray good = testsupport::readBytes(testsupport::dataPath(QStringLiteral("dxf/r12_entities.dxf")));
    ASSERT_FALSE(good.isEmpty());
    // Every cut of the file reads without harm, and groups stay paired.
    for (qsizetype n = 0; n < good.size(); n += 37) {
        const auto r = readText(good.left(n).toStdString());
        expectGroupsBalanced(r->list);
    }
    const std::string longLine(5000, '7');
    const auto r = readText(dxf({"0", "SECTION", "2", "CLASSES", "0", "CLASS", "1", "LINE", "0", "ENDSEC", "0",
                                 "SECTION", "2", "ENTITIES", "0", "UNKNOWN", "8", "LINE", "0", "LINE", "10",
                                 longLine.c_str(), "20", "abc", "0", "POLYLINE", "0", "VERTEX", "10", "1", "0", "LINE",
                                 "XX", "1", "0", "LINE"}));
    // The unknown section's keyword-like values start nothing; the 255-character cut leaves a
    // number; "abc" reads 0; the POLYLINE left open is closed; the code "XX" ends the reading.
    const auto rec = recordsOf(r->list);
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_DOUBLE_EQ(rec[0].p1().x, std::stod(std::string(255, '7')));
    EXPECT_DOUBLE_EQ(rec[0].p1().y, 0);
    EXPECT_EQ(rec[1].type(), etGroupHead);
    EXPECT_EQ(rec[2].type(), etGroupEnd);
}

TEST(DxfReader, GroupCodeLinesReadTheSameInEverySpelling)
{
    // The x of a LINE under its code spelled in many ways, with LF and CR LF line ends: blanks
    // go, stray characters among digits are dropped, a code line with no number ends the
    // reading (nothing drawn), one past 255 characters is cut there.
    const struct {
        std::string code;
        double x;
        std::size_t records;
    } cases[] = {
        {"10", 5, 1},
        {"  10", 5, 1},
        {"\t10", 5, 1},
        {"10 ", 5, 1},
        {"010", 5, 1},
        {"000000010", 5, 1},
        {"0000000010", 5, 1},
        {"10.0", 5, 1},
        {"11", 0, 1},
        {std::string(253, ' ') + "10", 5, 1},
        {std::string(254, ' ') + "10", 0, 1},
        {"1 0", 5, 1},
        {"X", 0, 0},
        {"", 0, 0},
    };
    for (const char *end : {"\n", "\r\n"}) {
        for (const auto &c : cases) {
            std::string text;
            for (const std::string &l : {std::string("0"), std::string("SECTION"), std::string("2"),
                                         std::string("ENTITIES"), std::string("0"), std::string("LINE"), c.code,
                                         std::string("5"), std::string("20"), std::string("2"), std::string("0"),
                                         std::string("ENDSEC"), std::string("0"), std::string("EOF")})
                text += l + end;
            const auto r = readText(text);
            const auto rec = recordsOf(r->list);
            SCOPED_TRACE(testing::Message() << '"' << c.code << "\" " << (end[0] == '\r' ? "CR LF" : "LF"));
            ASSERT_EQ(rec.size(), c.records);
            if (c.records > 0) {
                EXPECT_EQ(rec[0].p1().x, c.x);
                EXPECT_EQ(rec[0].p1().y, 2);
            }
        }
    }
}

TEST(DxfReader, InsertsThatWouldMultiplyBeyondTheLimitAreRefused)
{
    // Each block holds ten inserts of the one before: 10^7 records from a few lines.
    std::string text = dxf({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B0", "0", "LINE", "0", "ENDBLK"});
    for (int b = 1; b <= 7; ++b) {
        text += dxf({"0", "BLOCK", "2"}) + "B" + std::to_string(b) + "\n";
        for (int k = 0; k < 10; ++k)
            text += "0\nINSERT\n2\nB" + std::to_string(b - 1) + "\n";
        text += dxf({"0", "ENDBLK"});
    }
    text += dxf({"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", "B7", "0", "EOF"});
    const int64_t old = DxfReaderRecordLimit();
    SetDxfReaderRecordLimit(100000);
    EXPECT_THROW(readText(text), EDrawingFile);
    SetDxfReaderRecordLimit(old);
}

// A file large enough for the reader to take its records' memory ready-made and to fill the
// file in beside the reading gives the very records the same text gives from memory, and a
// read stopped by the record limit half-way keeps what it read and leaves nothing running.
TEST(DxfReader, LargeFileReadsAsItsTextAndStopsCleanlyAtTheLimit)
{
    constexpr int kLines = 90000; // over 4 MiB: read with the threads that help a large file
    std::string text = dxf({"0", "SECTION", "2", "ENTITIES"});
    for (int i = 0; i < kLines; ++i)
        text += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + ".25\n20\n-" + std::to_string(i) + "\n11\n" +
                std::to_string(i + 1) + "\n21\n0.5\n";
    text += dxf({"0", "ENDSEC", "0", "EOF"});
    ASSERT_GT(text.size(), std::size_t(4) << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LINEE.DXF"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    const auto fromMemory = readText(text);
    ASSERT_EQ(fromMemory->list.Count(), kLines);
    auto readFile = [&](TcadList &list) {
        TDxfReadArgs a;
        a.target = &list;
        return ReadDxf(path, a);
    };
    TcadList whole;
    EXPECT_EQ(readFile(whole), kLines);
    EXPECT_TRUE(recordsOf(whole) == recordsOf(fromMemory->list));

    const int64_t old = DxfReaderRecordLimit();
    SetDxfReaderRecordLimit(45000);
    TcadList stopped;
    EXPECT_THROW(readFile(stopped), EDrawingFile);
    SetDxfReaderRecordLimit(old);
    ASSERT_EQ(stopped.Count(), 45000);
    EXPECT_EQ(stopped.RecordAt(44999)->p1().x, 44999.25);
    EXPECT_EQ(stopped.RecordAt(44999)->p2().x, 45000);
}

// A large file is read a piece at a time, its pairs made on threads beside the reading or on
// the reading's own. Read in pieces of a few bytes (the threads' stretches then a few lines
// each), so that lines and pairs break across the pieces and the stretches everywhere, each
// text gives what it gives from memory: the
// records bit for bit, the names, colours, text height, extents, font, count and the note on
// a file cut short; a read error or the record limit aside, nothing tells the two apart.
TEST(DxfReader, FileReadInPiecesGivesWhatItsTextGives)
{
    const QByteArray sample = testsupport::readBytes(testsupport::dataPath(QStringLiteral("dxf/r12_entities.dxf")));
    ASSERT_FALSE(sample.isEmpty());
    const std::string r12 = sample.toStdString();
    auto crLf = [](std::string t) {
        std::string out;
        for (char c : t)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    // Layers taking turns (their names kept across pieces), odd spellings of codes and numbers.
    std::string layered = dxf({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "0", "LAYER", "2", "PRIMO",
                               "62", "3", "0", "LAYER", "2", "SECONDO", "62", "5", "0", "ENDTAB", "0", "ENDSEC", "0",
                               "SECTION", "2", "ENTITIES"});
    for (int i = 0; i < 40; ++i)
        layered += "0\nLINE\n  8\n" + std::string(i % 3 == 0 ? "PRIMO" : i % 3 == 1 ? "secondo" : "ALTRO") +
                   "\n 10\n  " + std::to_string(i) + ".125 \n20\n-1e" + std::to_string(i % 5) + "\n30\n+" +
                   std::to_string(i) + "\n11\n123456789012345678901\n 21\n\t.5\n31\n1,5\n";
    layered += dxf({"0", "ENDSEC", "0", "EOF", "1.0 2.0 3.0 4.0"});
    const std::string longLine(600 << 10, '7'); // longer than the reader's buffer
    const std::string odd = dxf({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "A", "10", longLine.c_str(), "20",
                                 "abc", "0", "POLYLINE", "0", "VERTEX", "10", "1", "0", "LINE", "XX", "1", "0", "LINE"});
    std::string macintosh = r12;
    std::replace(macintosh.begin(), macintosh.end(), '\n', '\r');
    const struct {
        const char *name;
        std::string text;
        std::size_t smallestPiece = 1; // the long line re-read byte by byte would take seconds
    } cases[] = {
        {"R12 sample", r12},
        {"R12 sample, CR LF", crLf(r12)},
        {"R12 sample, lone CR", macintosh},
        {"R12 sample cut short", r12.substr(0, r12.size() * 2 / 3)},
        {"R12 sample cut in a CR LF", crLf(r12).substr(0, crLf(r12).find("\r\n", 3000) + 1)},
        {"layers taking turns", layered},
        {"layers taking turns, CR LF", crLf(layered)},
        {"a long line, a bad value and a bad code", odd, 64},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PEZZI.DXF"));
    for (const auto &c : cases) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.text.data(), static_cast<qint64>(c.text.size()));
        }
        QString memoryNote;
        const auto fromMemory = readText(c.text, 1, true, &memoryNote);
        for (const int threads : {-1, 1, 3})
        for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(64), std::size_t(4099),
                                        std::size_t(0)}) {
            if (piece != 0 && piece < c.smallestPiece)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece << ", threads " << threads);
            DxfSetReadPiecesForTests(1, piece);
            DxfSetReadThreadsForTests(threads);
            TRead r;
            QString note;
            TDxfReadArgs a;
            a.target = &r.list;
            a.layers = &r.layers;
            a.ownLayers = true;
            a.names = &r.names;
            a.colours = &r.colours;
            a.textHeight = &r.textHeight;
            a.extents = &r.extents;
            a.fontName = &r.font;
            a.incomplete = &note;
            r.count = ReadDxf(path, a);
            DxfSetReadPiecesForTests(0, 0);
            DxfSetReadThreadsForTests(0);
            EXPECT_EQ(r.count, fromMemory->count);
            EXPECT_TRUE(recordsOf(r.list) == recordsOf(fromMemory->list));
            EXPECT_EQ(r.names, fromMemory->names);
            EXPECT_EQ(r.colours, fromMemory->colours);
            EXPECT_EQ(r.textHeight, fromMemory->textHeight);
            EXPECT_EQ(r.extents, fromMemory->extents);
            EXPECT_EQ(r.font, fromMemory->font);
            EXPECT_EQ(note, memoryNote.isEmpty() ? QString() : memoryNote + QStringLiteral(" : ") + path);
        }
    }
    EXPECT_FALSE(recordsOf(readText(layered)->list).empty());
}

// A disk that fails part-way through a large file: the reading says so and keeps the records
// of what came before, which are those the text gives up to there; nothing after the failure
// comes in, and no thread is left reading.
TEST(DxfReader, ReadErrorPartWayRaisesAndKeepsWhatCameBefore)
{
    std::string text = dxf({"0", "SECTION", "2", "ENTITIES"});
    for (int i = 0; i < 3000; ++i)
        text += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + ".5\n 20\n1.25\n 11\n" + std::to_string(i + 1) +
                "\n 21\n2\n";
    text += dxf({"0", "ENDSEC", "0", "EOF"});
    const auto whole = readText(text);
    const std::vector<TEntityRecord> all = recordsOf(whole->list);
    ASSERT_EQ(all.size(), 3000u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GUASTO.DXF"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    const std::size_t failFrom = text.size() / 2;
    for (const int threads : {-1, 1, 3}) {
        for (const std::size_t piece : {std::size_t(64), std::size_t(4099)}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece << ", threads " << threads);
            DxfSetReadPiecesForTests(1, piece);
            DxfSetReadThreadsForTests(threads);
            DxfSetReadFailureForTests(failFrom);
            TcadList list;
            TDxfReadArgs a;
            a.target = &list;
            QString message;
            try {
                ReadDxf(path, a);
            } catch (const EDrawingFile &e) {
                message = e.message();
            }
            DxfSetReadFailureForTests(SIZE_MAX);
            DxfSetReadThreadsForTests(0);
            DxfSetReadPiecesForTests(0, 0);
            EXPECT_EQ(message, QStringLiteral("Impossibile leggere il file %1 %2").arg(path, QString::fromLocal8Bit(std::strerror(EIO))));
            const std::vector<TEntityRecord> kept = recordsOf(list);
            EXPECT_GT(kept.size(), 1000u);
            ASSERT_LT(kept.size(), 1600u); // the lines past half the file were never read
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
        }
    }
}

TEST(DxfReader, UnequalInsertFactorsMakeTheEllipsesEzdxfMakes)
{
    // A block circle of r 0.5 and a quarter arc, inserted with factors (2, 3), the same turned
    // by 30 degrees, mirrored and stretched (-2, 3), and with equal factors (2, 2).
    std::string text = dxf({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "0", "LAYER", "2", "CERCHI",
                            "70", "0", "62", "1", "6", "CONTINUOUS", "0", "LAYER", "2", "ARCHI", "70", "0", "62", "3",
                            "6", "CONTINUOUS", "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "BLOCKS", "0",
                            "BLOCK", "8", "0", "2", "E", "70", "0", "10", "0", "20", "0", "30", "0", "3", "E", "0",
                            "CIRCLE", "8", "CERCHI", "10", "1", "20", "0.5", "30", "0", "40", "0.5", "0", "ARC", "8",
                            "ARCHI", "10", "0", "20", "0", "30", "0", "40", "0.5", "50", "30", "51", "120", "0",
                            "ENDBLK", "8", "0", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
    for (const char *factors : {"10 0 2 3 0", "0 10 2 3 30", "0 0 -2 3 0", "0 0 2 2 0"}) {
        const QStringList f = QString::fromLatin1(factors).split(u' ');
        text += dxf({"0", "INSERT", "8", "0", "2", "E"});
        const char *codes[] = {"10", "20", "41", "42", "50"};
        for (int i = 0; i < 5; ++i)
            text += std::string(codes[i]) + "\n" + f[i].toStdString() + "\n";
    }
    text += dxf({"0", "ENDSEC", "0", "EOF"});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ellipses.dxf"));
    const QString judge = dir.filePath(QStringLiteral("judge.py"));
    testsupport::writeBytes(path, QByteArray::fromStdString(text));
    testsupport::writeBytes(judge, QByteArrayLiteral(
        "import sys\nimport ezdxf\n"
        "for n, ins in enumerate(ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT')):\n"
        "    for e in ins.virtual_entities():\n"
        "        t = e.dxftype()\n"
        "        if t == 'ELLIPSE':\n"
        "            c, m, s, f = e.dxf.center, e.dxf.major_axis, e.start_point, e.end_point\n"
        "            full = abs(e.dxf.end_param - e.dxf.start_param - 6.283185307179586) < 1e-9\n"
        "            print(n, t, e.dxf.layer, c.x, c.y, m.x, m.y, e.dxf.ratio, s.x, s.y, f.x, f.y, int(full))\n"
        "        else:\n"
        "            print(n, t, e.dxf.layer, e.dxf.center.x, e.dxf.center.y, e.dxf.radius)\n"));
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 %1 %2").arg(judge, path), &out), 0) << out.toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8) << out.toStdString();

    const auto r = readText(text);
    expectGroupsBalanced(r->list);
    // The records of each insert's group.
    std::vector<std::vector<TEntityRecord>> groups;
    for (const TEntityRecord &rec : recordsOf(r->list)) {
        if (rec.absType() == etGroupHead)
            groups.emplace_back();
        else if (rec.absType() != etGroupEnd && rec.absType() != etPlacement && !groups.empty())
            groups.back().push_back(rec);
    }
    ASSERT_EQ(groups.size(), 4u);

    auto near = [](const TRpoint &a, double x, double y) { return std::hypot(a.x - x, a.y - y) < 1e-9; };
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList t = line.split(u' ');
        std::vector<double> v;
        for (qsizetype i = 3; i < t.size(); ++i)
            v.push_back(t[i].toDouble());
        std::vector<TEntityRecord> mine;
        for (const TEntityRecord &rec : groups[static_cast<std::size_t>(t[0].toInt())])
            if (rec.layer() == layerIndex(r->names, t[2]))
                mine.push_back(rec);
        ASSERT_FALSE(mine.empty());
        if (t[1] != u"ELLIPSE") {
            // Equal factors keep the circle and the arc, each one record.
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].flags(), t[1] == u"CIRCLE" ? kShapeCircle : kShapeArc);
            EXPECT_TRUE(near(mine[0].p4(), v[0], v[1]));
            EXPECT_NEAR(mine[0].radius(), v[2], 1e-9);
            continue;
        }
        const double cx = v[0], cy = v[1], mx = v[2], my = v[3];
        const double a = std::hypot(mx, my), b = a * v[4];
        // A chain of segments, every vertex on ezdxf's ellipse.
        double area = 0;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            ASSERT_EQ(mine[i].type(), etLine);
            if (i > 0) {
                EXPECT_TRUE(near(mine[i].p1(), mine[i - 1].p2().x, mine[i - 1].p2().y));
            }
            for (const TRpoint &p : {mine[i].p1(), mine[i].p2()}) {
                const double u = ((p.x - cx) * mx + (p.y - cy) * my) / (a * a);
                const double w = (-(p.x - cx) * my + (p.y - cy) * mx) / (a * b);
                EXPECT_NEAR(u * u + w * w, 1, 1e-9);
            }
            area += (mine[i].p1().x - cx) * (mine[i].p2().y - cy) - (mine[i].p2().x - cx) * (mine[i].p1().y - cy);
        }
        const TRpoint first = mine.front().p1(), last = mine.back().p2();
        if (v[9] == 1) {
            // Once round in steps of at most six degrees, enclosing the ellipse's area.
            EXPECT_EQ(mine.size(), 61u);
            EXPECT_TRUE(near(first, last.x, last.y));
            const double ratio = std::fabs(area / 2) / (kPi * a * b);
            EXPECT_GT(ratio, 0.998);
            EXPECT_LE(ratio, 1.0);
        } else {
            EXPECT_EQ(mine.size(), 16u);
            const bool forward = near(first, v[5], v[6]) && near(last, v[7], v[8]);
            const bool backward = near(first, v[7], v[8]) && near(last, v[5], v[6]);
            EXPECT_TRUE(forward || backward);
        }
    }
}

TEST(DxfReader, AFileCutShortKeepsWhatIsWholeAndSaysHowMuch)
{
    const std::string line1 = dxf({"0", "LINE", "10", "1", "20", "2", "11", "3", "21", "4"});
    const std::string head = dxf({"0", "SECTION", "2", "ENTITIES"}) + line1;
    struct Case {
        std::string text;
        int records;
        QString note;
    };
    const Case cases[] = {
        {head + dxf({"0", "ENDSEC", "0", "EOF"}), 1, QString()},
        {head + dxf({"0", "ENDSEC"}), 1,
         QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette 16 righe e 1 entità")},
        // The second line ends before its end point: it is not kept, nor counted.
        {head + dxf({"0", "LINE", "10", "5", "20"}), 1,
         QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette 19 righe e 1 entità")},
        {head + dxf({"0", "ENDSEC", "XX", "1", "0", "EOF"}), 1,
         QStringLiteral("Il file DXF è interrotto alla riga 17, che non è un codice di gruppo: lette 1 entità, il resto è ignorato")},
        {std::string(), 0, QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette 0 righe e 0 entità")},
        {"questo non è un DXF\n\x01\xff\n", 0,
         QStringLiteral("Il file DXF è interrotto alla riga 1, che non è un codice di gruppo: lette 0 entità, il resto è ignorato")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString note = QStringLiteral("stale");
        const auto r = readText(c.text, 1, true, &note);
        EXPECT_EQ(r->list.Count(), c.records);
        EXPECT_EQ(note.toStdString(), c.note.toStdString());
        if (c.records == 1) {
            EXPECT_DOUBLE_EQ(r->list.RecordAt(0)->p2().y, 4);
        }
    }
    // A list read from such a file warns with the same words and the file's name.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.dxf"));
    testsupport::writeBytes(path, QByteArray::fromStdString(head + dxf({"0", "ENDSEC"})));
    QString font, warned;
    TDXFList list(path, 1, nullptr, font, [&](const QString &m) { warned = m; });
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(warned.toStdString(),
              (QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette 16 righe e 1 entità : ") + path).toStdString());
}

TEST(DxfReader, NestedBlocksAreRefusedBeforeTheyAreMade)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#else
    // Forty blocks, each inserting the one before twice: 2^40 records from 3 KB. Counted before
    // anything is expanded, the insert is refused at the reader's limit within a small memory cap
    // (made one by one, the records would need gigabytes).
    std::string text = dxf({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B0", "0", "LINE", "11", "1", "0", "ENDBLK"});
    for (int b = 1; b <= 40; ++b) {
        text += "0\nBLOCK\n2\nB" + std::to_string(b) + "\n";
        for (int k = 0; k < 2; ++k)
            text += "0\nINSERT\n2\nB" + std::to_string(b - 1) + "\n10\n" + std::to_string(k) + "\n";
        text += dxf({"0", "ENDBLK"});
    }
    text += dxf({"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "LINE", "11", "1", "0", "INSERT", "2", "B40",
                 "0", "ENDSEC", "0", "EOF"});
    ASSERT_LT(text.size(), 4096u);
    ASSERT_EQ(DxfReaderRecordLimit(), 20'000'000);
    EXPECT_EXIT(
        {
            rlimit cap{};
            getrlimit(RLIMIT_AS, &cap);
            QFile statm(QStringLiteral("/proc/self/statm"));
            statm.open(QIODevice::ReadOnly);
            const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() * 4096;
            cap.rlim_cur = used + (rlim_t{256} << 20);
            setrlimit(RLIMIT_AS, &cap);
            try {
                const auto r = readText(text);
                std::_Exit(1);
            } catch (const EDrawingFile &) {
                std::_Exit(0);
            } catch (...) {
                std::_Exit(2);
            }
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST(DxfReader, MissingFileRaises)
{
    TcadList list;
    TLayerTable layers{};
    TDxfReadArgs a;
    a.target = &list;
    a.layers = &layers;
    EXPECT_THROW(ReadDxf(QStringLiteral("/nonexistent/x.dxf"), a), EDrawingFile);
    QString font;
    QString warned;
    TDXFList dl(QStringLiteral("/nonexistent/x.dxf"), 1, nullptr, font, [&](const QString &m) { warned = m; });
    EXPECT_EQ(warned, QStringLiteral("ERROR READER DXF FILE "));
    EXPECT_EQ(dl.Count(), 0);
}

TEST(DxfReader, AciColours)
{
    EXPECT_EQ(TDXFList::AciToColor(1), 0x0000FF);
    EXPECT_EQ(TDXFList::AciToColor(2), 0x00FFFF);
    EXPECT_EQ(TDXFList::AciToColor(3), 0x00FF00);
    EXPECT_EQ(TDXFList::AciToColor(4), 0xFFFF00);
    EXPECT_EQ(TDXFList::AciToColor(5), 0xFF0000);
    EXPECT_EQ(TDXFList::AciToColor(6), 0xFF00FF);
    EXPECT_EQ(TDXFList::AciToColor(7), 0);
    EXPECT_EQ(TDXFList::AciToColor(8), 0x808080);
    EXPECT_EQ(TDXFList::AciToColor(9), 0xC0C0C0);
    EXPECT_EQ(TDXFList::AciToColor(-1), 0);
}

TEST(DxfWriter, ColourNumbersOfLayerColours)
{
    // Windows RGB values: red in the low byte.
    const struct {
        int32_t rgb;
        int32_t number;
    } cases[] = {
        {0x0000FF, 1}, {0x00FFFF, 2}, {0x00FF00, 3}, {0xFFFF00, 4}, {0xFF0000, 5}, {0xFF00FF, 6},
        {0x000000, 7}, {0xFFFFFF, 7}, {0x808080, 8}, {0xC0C0C0, 9},
        {0x80FF80, 91},  // light green: 127, 255, 127 in the table
        {0x007FFF, 30},  // orange
        {0x0000A5, 12},  // dark red
        {0x333333, 250}, // dark grey, not black
        {0x7F0000, 174}, // navy
    };
    for (const auto &c : cases)
        EXPECT_EQ(DxfColourNumber(c.rgb), c.number) << std::hex << c.rgb;
    // The reader's own colours come back as they were written.
    for (int32_t n : {1, 2, 3, 4, 5, 6, 8, 9})
        EXPECT_EQ(DxfColourNumber(TDXFList::AciToColor(n)), n);
}

// Every colour number reads as the writer's table has it, so what the writer writes a colour as
// comes back as that colour; 7 is black, numbers outside the table (0 by block, 256 by layer, a
// layer turned off) are black here.
TEST(DxfReader, ColourNumbersReadAsTheWritersTable)
{
    const struct {
        int32_t number;
        int32_t rgb;
    } cases[] = {
        {30, 0x007FFF},  // orange
        {94, 0x007F00},  // dark green
        {140, 0xFFBF00}, // sky blue
        {174, 0x7F0000}, // navy
        {11, 0x7F7FFF},  // pale red
        {250, 0x333333}, // dark grey
        {255, 0xFFFFFF},
        {7, 0},          {0, 0}, {256, 0}, {-30, 0}, {1000, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDXFList::AciToColor(c.number), c.rgb) << c.number;
    for (int32_t n = 1; n < 255; ++n) {
        if (n == 7)
            continue;
        const int32_t rgb = TDXFList::AciToColor(n);
        EXPECT_NE(rgb, 0) << n;
        EXPECT_EQ(TDXFList::AciToColor(DxfColourNumber(rgb)), rgb) << n;
    }
}

// A file's own layers, read into a table of their own, take its colours: another program's
// (ezdxf's, tests/data/dxf/coloured_layers.py) as ezdxf shows them, a layer turned off
// included; 0 (by block), 256 (by layer) and a colour that is no number leave the layer black.
TEST(DxfReader, TheFilesLayersTakeTheirColoursAsAnotherProgramShowsThem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("colori.dxf"));
    const QString script = QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/coloured_layers.py"));
    QString out;
    ASSERT_EQ(testsupport::runCommand(script + QStringLiteral(" write ") + file, &out), 0) << out.toStdString();
    ASSERT_EQ(testsupport::runCommand(script + QStringLiteral(" read ") + file, &out), 0) << out.toStdString();
    QString font;
    TDXFList list(file, 1, nullptr, font);
    int seen = 0;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        const qsizetype at = list.LayerNames.indexOf(f[0]);
        ASSERT_GE(at, 0) << line.toStdString();
        const int32_t rgb = f[2].toInt() | (f[3].toInt() << 8) | (f[4].toInt() << 16);
        EXPECT_EQ((*list.LayerTable)[static_cast<int>(at)].penColour(), rgb) << line.toStdString();
        EXPECT_EQ((*list.LayerTable)[static_cast<int>(at)].brushColour(), rgb) << line.toStdString();
        ++seen;
    }
    EXPECT_EQ(seen, 5);

    const QString odd = dir.filePath(QStringLiteral("strani.dxf"));
    testsupport::writeBytes(odd, "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                                 "0\nLAYER\n2\nBLOCCO\n62\n0\n0\nLAYER\n2\nDALAYER\n62\n256\n"
                                 "0\nLAYER\n2\nSTRANO\n62\nrosso\n0\nLAYER\n2\nSPENTO\n62\n-140\n"
                                 "0\nENDTAB\n0\nENDSEC\n0\nEOF\n");
    TDXFList other(odd, 1, nullptr, font);
    ASSERT_EQ(other.LayerNames, (QStringList{"BLOCCO", "DALAYER", "STRANO", "SPENTO"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*other.LayerTable)[i].penColour(), 0) << i;
    EXPECT_EQ((*other.LayerTable)[3].penColour(), 0xFFBF00);
}

// The texts a multi-line text makes are the lines ezdxf's plain_text() shows: line breaks
// break, format codes go (tests/data/dxf/mtext_plain.py).
TEST(DxfReader, MultiLineTextsReadAsEzdxfShowsThem)
{
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("codes.dxf"));
    testsupport::writeBytes(
        own, QByteArray::fromStdString(dxf(
                 {"0", "SECTION", "2", "ENTITIES",
                  "0", "MTEXT", "100", "AcDbEntity", "8", "0", "100", "AcDbMText", "10", "1", "20", "2", "40", "2.5",
                  "3", "{\\fArial|b1|i0;\\C1;Quota} \\Pdiametro %%c 20\\P\\A1;\\H0.7x;tratto \\S1/2;",
                  "1", " m\\Nfine\\P\\P  \\\\x\\{y\\} \\Lsottolineato\\l 50%%d^I",
                  "0", "MTEXT", "100", "AcDbEntity", "8", "0", "100", "AcDbMText", "10", "5", "20", "6", "40", "1",
                  "50", "90",
                  "1", "senza codici\\Pseconda riga",
                  "0", "ENDSEC", "0", "EOF"})));
    QStringList files{own};
    if (!testsupport::sharedDataPath(QString()).isEmpty())
        files << testsupport::sharedDataPath(QStringLiteral("dxf/mtext_columns_R2018.dxf"));
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QString expected;
        ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                              testsupport::dataPath(QStringLiteral("dxf/mtext_plain.py")) + u' ' + file,
                                          &expected),
                  0);
        QString font;
        TDXFList list(file, 1, nullptr, font);
        QStringList texts;
        for (int32_t i = 0; i < list.Count(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etText)
                texts << r->text();
        EXPECT_EQ(texts, expected.split(u'\n', Qt::SkipEmptyParts));
    }
    // Lines below one another, the way the text turns.
    QString font;
    TDXFList list(own, 1, nullptr, font);
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.RecordAt(1)->p1().y, 2 - 1.3 * 2.5);
    EXPECT_NEAR(list.RecordAt(5)->p1().x, 5 + 1.3, 1e-12);
}

// Pairs that belong to something else carry the entity's own codes with other meanings: the
// columns of a multi-line text (embedded object 101, or 75 and the heights in 50), an
// application's group (102 "{NAME" .. "}"), extended data (1001 on). The entity keeps its own.
TEST(DxfReader, GroupsOfOtherMeaningsLeaveTheEntityItsOwnValues)
{
    struct Case {
        const char *what;
        std::vector<const char *> entity;
        double x, y, size, angle;
    };
    const Case cases[] = {
        {"columns as an embedded object",
         {"0", "MTEXT", "100", "AcDbMText", "10", "5", "20", "6", "30", "0", "40", "2.5", "41", "20", "46", "30", "71",
          "1", "1", "testo", "101", "Embedded Object", "70", "1", "10", "1.0", "20", "0.0", "30", "0.0", "11",
          "5", "21", "6", "31", "0", "40", "20.0", "41", "30", "42", "62", "43", "30", "71", "2", "72", "3", "44",
          "20", "45", "1", "73", "0", "74", "0", "46", "20", "46", "30", "46", "0", "50", "77"},
         5, 6, 2.5, 0},
        {"columns in groups of the text",
         {"0", "MTEXT", "10", "5", "20", "6", "40", "2.5", "50", "30", "1", "testo", "75", "2", "76", "2", "78", "0",
          "79", "0", "48", "20", "49", "1", "50", "2", "50", "12", "50", "8"},
         5, 6, 2.5, 30},
        {"direction of the x axis in place of the rotation",
         {"0", "MTEXT", "10", "5", "20", "6", "40", "2.5", "1", "testo", "11", "0", "21", "1", "31", "0"}, 5, 6, 2.5, 90},
        {"direction of the x axis beside a rotation",
         {"0", "MTEXT", "10", "5", "20", "6", "40", "2.5", "50", "10", "1", "testo", "11", "-1", "21", "0"}, 5, 6, 2.5,
         180},
        {"reactors, an application's group and extended data",
         {"0", "TEXT", "5", "2A", "102", "{ACAD_REACTORS", "330", "1F", "102", "}", "102", "{ACAD_XDICTIONARY", "360",
          "2B", "102", "}", "100", "AcDbText", "10", "5", "20", "6", "40", "2.5", "1", "testo", "50", "30", "102",
          "{MIAAPP", "10", "99", "20", "99", "40", "99", "50", "99", "1", "altro", "102", "}", "1001", "MIAAPP", "1000",
          "x", "1010", "99", "1020", "99", "1040", "99"},
         5, 6, 2.5, 30},
        {"a circle's application group",
         {"0", "CIRCLE", "8", "0", "10", "5", "20", "6", "40", "2.5", "102", "{MIAAPP", "10", "99", "40", "99", "102",
          "}", "62", "1"},
         5, 6, 2.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = dxf({"0", "SECTION", "2", "ENTITIES"});
        for (const char *l : c.entity)
            text += std::string(l) + '\n';
        text += dxf({"0", "ENDSEC", "0", "EOF"});
        const auto r = readText(text);
        ASSERT_EQ(r->count, 1);
        ASSERT_GE(r->list.Count(), 1);
        const TEntityRecord *e = r->list.RecordAt(0);
        if (e->type() == etText) {
            EXPECT_EQ(e->text(), QStringLiteral("testo"));
            EXPECT_DOUBLE_EQ(e->p1().x, c.x);
            EXPECT_DOUBLE_EQ(e->p1().y, c.y);
            EXPECT_DOUBLE_EQ(e->textHeight(), c.size);
            EXPECT_NEAR(e->textAngle(), c.angle, 1e-12);
        } else {
            ASSERT_EQ(e->type(), etShape);
            EXPECT_DOUBLE_EQ(e->p4().x, c.x);
            EXPECT_DOUBLE_EQ(e->p4().y, c.y);
            EXPECT_DOUBLE_EQ(e->radius(), c.size);
        }
    }
}

// The three texts of a file with columns (from the ezdxf project) stand where ezdxf puts
// them, at their own height, read from memory and from the file.
TEST(DxfReader, TextsWithColumnsStandWhereTheFileHasThem)
{
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    const QString file = testsupport::sharedDataPath(QStringLiteral("dxf/mtext_columns_R2018.dxf"));
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/texts.py")) +
                                          u' ' + file,
                                      &out),
              0);
    QStringList where;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        where << line.section(u' ', 0, 1);
    ASSERT_EQ(where, (QStringList{"0.0000 0.0000", "67.0000 0.0000", "134.0000 0.0000"}));
    const auto check = [&](const TcadList &list) {
        QStringList have;
        for (const TEntityRecord &r : recordsOf(list)) {
            ASSERT_EQ(r.type(), etText);
            EXPECT_DOUBLE_EQ(r.textHeight(), 1);
            EXPECT_DOUBLE_EQ(r.textAngle(), 0);
            have << QStringLiteral("%1 %2").arg(r.p1().x, 0, 'f', 4).arg(r.p1().y, 0, 'f', 4);
        }
        EXPECT_EQ(have, where);
    };
    check(readText(testsupport::readBytes(file).toStdString())->list);
    QString font;
    TDXFList list(file, 1, nullptr, font);
    check(list);
}

namespace {

// ezdxf's world positions of a file's entities (tests/data/dxf/world_points.py): kind, point
// and, for texts and inserts, the plan direction of the rotation.
struct TWorldPoint {
    QString kind;
    TRpoint p;
    double angle = -1;
};

std::vector<TWorldPoint> ezdxfWorldPoints(const QString &file)
{
    QString out;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                          testsupport::dataPath(QStringLiteral("dxf/world_points.py")) + u' ' + file,
                                      &out),
              0)
        << out.toStdString();
    std::vector<TWorldPoint> points;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        TWorldPoint w{f[0], {f[1].toDouble(), f[2].toDouble(), f[3].toDouble()}};
        if (f.size() > 4)
            w.angle = f[4].toDouble();
        points.push_back(w);
    }
    return points;
}

// What is wrong with the records beside ezdxf's positions, empty when nothing: every point of
// ezdxf is a point of a record (an end, a centre, a corner, an insertion point), every end of a
// line or arc, corner and insertion point is one of ezdxf's, and the texts turn as ezdxf's.
QString worldMismatch(const TcadList &list, const std::vector<TWorldPoint> &expected)
{
    std::vector<TRpoint> all, ends;
    std::vector<double> angles;
    for (const TEntityRecord &r : recordsOf(list)) {
        if (r.type() == etLine) {
            ends.insert(ends.end(), {r.p1(), r.p2()});
        } else if (r.type() == etText) {
            ends.push_back(r.p1());
            angles.push_back(std::fmod(std::fmod(r.textAngle(), 360) + 360, 360));
        } else if (r.type() == etShape && (r.flags() & kShapeArc)) {
            ends.insert(ends.end(), {r.p1(), r.p3()});
            all.push_back(r.p4());
        } else if (r.type() == etShape && (r.flags() & kShapeCircle)) {
            all.push_back(r.p4());
        } else if (r.type() == etShape) {
            ends.insert(ends.end(), {r.p1(), r.p2(), r.p3(), r.p4()});
        }
    }
    all.insert(all.end(), ends.begin(), ends.end());
    const auto near = [](const TRpoint &a, const TRpoint &b) {
        return std::fabs(a.x - b.x) < 1e-5 && std::fabs(a.y - b.y) < 1e-5 && std::fabs(a.z - b.z) < 1e-5;
    };
    const auto text = [](const TRpoint &p) { return QStringLiteral("(%1, %2, %3)").arg(p.x).arg(p.y).arg(p.z); };
    QString wrong;
    std::vector<double> expectedAngles;
    for (const TWorldPoint &w : expected) {
        if (w.kind == QLatin1String("TEXT"))
            expectedAngles.push_back(w.angle);
        if (w.kind == QLatin1String("INSERT"))
            continue;
        if (std::none_of(all.begin(), all.end(), [&](const TRpoint &p) { return near(p, w.p); }))
            wrong += QStringLiteral("ezdxf's %1 %2 is no point of the records; ").arg(w.kind, text(w.p));
    }
    for (const TRpoint &p : ends)
        if (std::none_of(expected.begin(), expected.end(), [&](const TWorldPoint &w) { return near(p, w.p); }))
            wrong += QStringLiteral("the records' %1 is none of ezdxf's; ").arg(text(p));
    if (angles.size() != expectedAngles.size())
        wrong += QStringLiteral("%1 texts, ezdxf %2; ").arg(angles.size()).arg(expectedAngles.size());
    for (std::size_t i = 0; i < std::min(angles.size(), expectedAngles.size()); ++i)
        if (std::fabs(std::remainder(angles[i] - expectedAngles[i], 360)) > 1e-6)
            wrong += QStringLiteral("text turned %1, ezdxf %2; ").arg(angles[i]).arg(expectedAngles[i]);
    return wrong;
}

} // namespace

// Circles, arcs, texts, inserts, solids and 2D polylines give their points in their own plane
// (210/220/230): the records stand where ezdxf puts them in the world. A plane seen from below
// (0, 0, -1), as CAD programs write mirrored entities, mirrors them exactly.
TEST(DxfReader, EntitiesInTheirOwnPlanesStandWhereEzdxfPutsThem)
{
    const char *down[] = {"210", "0", "220", "0", "230", "-1"};
    const char *tilted[] = {"210", "0.0207461631753607", "220", "0.3239633267477399", "230", "0.9458421430852181"};
    struct Case {
        const char *what;
        std::vector<const char *> entity;
        const char *const *plane;
        std::function<void(const TcadList &, const std::vector<TWorldPoint> &)> check;
        // A tilted arc keeps its radius in plan, so its ends are not ezdxf's: `check` says
        // where they are.
        bool centreOnly = false;
    };
    const auto shape = [](const TcadList &l, int32_t i) { return *l.RecordAt(i); };
    const Case cases[] = {
        {"mirrored arc",
         {"0", "ARC", "8", "0", "10", "5", "20", "2", "30", "1", "40", "3", "50", "30", "51", "100"},
         down,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) {
             const TEntityRecord r = shape(l, 0);
             EXPECT_EQ(r.p4().x, -5);
             EXPECT_EQ(r.p4().y, 2);
             EXPECT_EQ(r.p4().z, -1);
             EXPECT_DOUBLE_EQ(r.startAngle(), 80 * kPi / 180);
             EXPECT_DOUBLE_EQ(r.sweep(), 70 * kPi / 180);
         }},
        {"mirrored arc across east",
         {"0", "ARC", "8", "0", "10", "5", "20", "2", "40", "3", "50", "350", "51", "10"},
         down,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) {
             EXPECT_DOUBLE_EQ(shape(l, 0).startAngle(), 170 * kPi / 180);
             EXPECT_NEAR(shape(l, 0).sweep(), 20 * kPi / 180, 1e-14);
         }},
        {"mirrored whole arc",
         {"0", "ARC", "8", "0", "10", "5", "20", "2", "40", "3", "50", "0", "51", "360"},
         down,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) {
             EXPECT_DOUBLE_EQ(shape(l, 0).startAngle(), kPi);
             EXPECT_DOUBLE_EQ(shape(l, 0).sweep(), 2 * kPi);
         }},
        {"mirrored circle", {"0", "CIRCLE", "8", "0", "10", "5", "20", "2", "40", "3"}, down, nullptr},
        {"tilted circle (its plan shape stays a circle)",
         {"0", "CIRCLE", "8", "0", "10", "5", "20", "2", "30", "1", "40", "3"},
         tilted,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) { EXPECT_EQ(shape(l, 0).radius(), 3); }},
        {"tilted arc (its ends in their plan directions)",
         {"0", "ARC", "8", "0", "10", "5", "20", "2", "30", "1", "40", "3", "50", "30", "51", "300"},
         tilted,
         [&](const TcadList &l, const std::vector<TWorldPoint> &w) {
             // ezdxf's centre, start and end.
             ASSERT_EQ(w.size(), 3u);
             const TEntityRecord r = shape(l, 0);
             const TRpoint c = r.p4();
             EXPECT_NEAR(c.x, w[0].p.x, 1e-6);
             EXPECT_NEAR(c.y, w[0].p.y, 1e-6);
             EXPECT_NEAR(c.z, w[0].p.z, 1e-6);
             const auto direction = [&](const TRpoint &p) {
                 const double a = std::atan2(p.y - c.y, p.x - c.x);
                 return a < 0 ? a + 2 * kPi : a;
             };
             EXPECT_NEAR(r.startAngle(), direction(w[1].p), 1e-6);
             EXPECT_NEAR(std::fmod(r.startAngle() + r.sweep(), 2 * kPi), direction(w[2].p), 1e-6);
             EXPECT_EQ(r.radius(), 3);
         },
         true},
        {"mirrored light polyline with a bulge",
         {"0", "LWPOLYLINE", "100", "AcDbEntity", "8", "0", "100", "AcDbPolyline", "90", "3", "70", "1", "38", "2", "10", "0", "20", "0", "42", "1", "10", "4",
          "20", "0", "10", "4", "20", "3"},
         down,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) {
             // The half circle below its chord in its plane stays below it, mirrored.
             const TEntityRecord r = shape(l, 1);
             ASSERT_EQ(r.type(), etShape);
             EXPECT_NEAR(r.p2().x, -2, 1e-12);
             EXPECT_NEAR(r.p2().y, -2, 1e-12);
             EXPECT_DOUBLE_EQ(r.sweep(), kPi);
         }},
        {"mirrored 2D polyline with a bulge",
         {"0", "POLYLINE", "8", "0", "66", "1", "10", "0", "20", "0", "30", "2", "70", "0", "210", "0", "220", "0",
          "230", "-1", "0", "VERTEX", "8", "0", "10", "0", "20", "0", "42", "1", "0", "VERTEX", "8", "0", "10", "4",
          "20", "0", "0", "SEQEND", "8", "0"},
         nullptr,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) {
             const TEntityRecord r = shape(l, 1);
             ASSERT_EQ(r.type(), etShape);
             EXPECT_NEAR(r.p2().x, -2, 1e-12);
             EXPECT_NEAR(r.p2().y, -2, 1e-12);
             EXPECT_NEAR(r.p2().z, -2, 1e-12);
         }},
        {"mirrored text",
         {"0", "TEXT", "8", "0", "10", "5", "20", "6", "30", "0", "40", "2.5", "1", "testo", "50", "30"},
         down,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) {
             EXPECT_EQ(shape(l, 0).p1().x, -5);
             EXPECT_EQ(shape(l, 0).textAngle(), 150);
         }},
        {"tilted text", {"0", "TEXT", "8", "0", "10", "5", "20", "6", "30", "1", "40", "2.5", "1", "testo", "50", "30"}, tilted, nullptr},
        {"mirrored solid",
         {"0", "SOLID", "8", "0", "10", "1", "20", "1", "30", "0", "11", "3", "21", "1", "31", "0", "12", "1", "22", "2",
          "32", "0", "13", "3", "23", "2", "33", "0"},
         down,
         nullptr},
        {"mirrored insert, turned",
         {"0", "INSERT", "8", "0", "2", "B", "10", "100", "20", "0", "30", "0", "50", "90"},
         down,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) {
             EXPECT_EQ(l.RecordAt(0)->type(), etGroupHead);
             const TEntityRecord r = shape(l, 2);
             ASSERT_EQ(r.type(), etLine);
             EXPECT_NEAR(r.p2().x, -95, 1e-9);
             EXPECT_NEAR(r.p2().y, 20, 1e-9);
         }},
        {"line and 3D face stay in the world",
         {"0", "LINE", "8", "0", "10", "1", "20", "2", "30", "3", "11", "4", "21", "5", "31", "6", "210", "0", "220", "0",
          "230", "-1", "0", "3DFACE", "8", "0", "10", "0", "20", "0", "30", "0", "11", "1", "21", "0", "31", "0", "12",
          "1", "22", "1", "32", "0", "13", "0", "23", "1", "33", "0", "210", "0", "220", "0", "230", "-1"},
         nullptr,
         [&](const TcadList &l, const std::vector<TWorldPoint> &) { EXPECT_EQ(shape(l, 0).p2().x, 4); }},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A header of a version that has light polylines, for ezdxf.
        std::string text = dxf({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "0", "ENDSEC",
                                "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "B", "70", "0", "10", "0",
                                "20", "0", "30", "0", "0", "LINE", "8", "0", "10", "10", "20", "0", "30", "0", "11",
                                "20", "21", "5", "31", "0", "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2",
                                "ENTITIES"});
        // The plane's groups close the entity.
        std::vector<const char *> lines = c.entity;
        if (c.plane)
            lines.insert(lines.end(), c.plane, c.plane + 6);
        for (const char *l : lines)
            text += std::string(l) + '\n';
        text += dxf({"0", "ENDSEC", "0", "EOF"});
        const QString file = dir.filePath(QStringLiteral("caso.dxf"));
        testsupport::writeBytes(file, QByteArray::fromStdString(text));
        const auto r = readText(text);
        const std::vector<TWorldPoint> world = ezdxfWorldPoints(file);
        if (!c.centreOnly)
            EXPECT_EQ(worldMismatch(r->list, world).toStdString(), "");
        if (c.check)
            c.check(r->list, world);
    }
}

// A file of 30 polylines in a tilted plane: their vertices stand where ezdxf puts them, read
// from memory and through TDXFList.
TEST(DxfReader, PolylinesOfATiltedPlaneStandWhereEzdxfPutsThem)
{
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    const QString file = testsupport::sharedDataPath(QStringLiteral("dxf/POLI-ALL210_12.DXF"));
    const std::vector<TWorldPoint> expected = ezdxfWorldPoints(file);
    ASSERT_EQ(std::count_if(expected.begin(), expected.end(), [](const TWorldPoint &w) { return w.kind == "POLYLINE"; }), 101);
    EXPECT_NEAR(expected[0].p.x, 6.652632, 1e-6);
    EXPECT_NEAR(expected[0].p.y, 5.999684, 1e-6);
    EXPECT_EQ(worldMismatch(readText(testsupport::readBytes(file).toStdString())->list, expected).toStdString(), "");
    QString font;
    TDXFList list(file, 1, nullptr, font);
    EXPECT_EQ(worldMismatch(list, expected).toStdString(), "");
}

// Every outside sample file beside ezdxf (its recovering reader for the files it refuses as
// they stand): each line, circle, arc, text, point and 3D face of model space outside
// polylines and inserts is a record of the same kind, place, size and layer. Layer names that
// differ are the table's: a name missing from the file's LAYER table gives layer 0, and the
// reader leaves the \U+ escapes of a name as written.
TEST(DxfReader, OutsideSampleFilesAgreeWithEzdxfEntityByEntity)
{
    struct Case {
        const char *file;
        std::vector<std::pair<const char *, const char *>> layers; // ezdxf's name, the reader's
    };
    const Case cases[] = {
        {"AC1003_LINE_Example.dxf", {}},
        {"ASCII_R12.dxf", {{"ΛΑΓΕΡÄÜÖ", "\\U+039B\\U+0391\\U+0393\\U+0395\\U+03A1ÄÜÖ"}}},
        {"Leica_Disto_S910.dxf", {}},
        {"POLI-ALL210_12.DXF", {}},
        {"R12_with_trash_beyond_EOF.dxf", {{"Layer_is_a_required_tag", ""}}},
        {"cc_dxflib.dxf", {}},
        {"mtext_columns_R2018.dxf", {}},
        {"small_r14.dxf", {}},
    };
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    if (testsupport::runCommand(QStringLiteral("/usr/bin/python3 -c \"import ezdxf\"")) != 0)
        GTEST_SKIP() << "ezdxf not installed";
    QTemporaryDir dir;
    const QString judge = dir.filePath(QStringLiteral("judge.py"));
    // "== file", then per entity: kind, layer name as UTF-8 hex, points, sizes (4 decimals).
    testsupport::writeBytes(judge, QByteArrayLiteral(
        "import sys, math\nimport ezdxf\nfrom ezdxf import recover\nfrom ezdxf.math import Vec3\n"
        "def f(v): return '%.4f' % (round(v, 4) + 0.0)\n"
        "def p(v): return ' '.join(f(c) for c in (v.x, v.y, v.z))\n"
        "for name in sys.argv[1:]:\n"
        "    print('==', name.split('/')[-1])\n"
        "    try:\n"
        "        doc = ezdxf.readfile(name)\n"
        "    except Exception:\n"
        "        doc = recover.readfile(name)[0]\n"
        "    for e in doc.modelspace():\n"
        "        k, L = e.dxftype(), e.dxf.layer.encode().hex()\n"
        "        if k == 'LINE': print(k, L, p(e.dxf.start), p(e.dxf.end))\n"
        "        elif k in ('CIRCLE', 'ARC'): print(k, L, p(e.ocs().to_wcs(e.dxf.center)), f(e.dxf.radius))\n"
        "        elif k == 'TEXT':\n"
        "            o = e.ocs(); d = o.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))\n"
        "            print(k, L, p(o.to_wcs(e.dxf.insert)), f(e.dxf.height), f(math.degrees(math.atan2(d.y, d.x)) % 360))\n"
        "        elif k == 'POINT': print(k, L, p(e.dxf.location))\n"
        "        elif k == '3DFACE': print(k, L, ' '.join(p(Vec3(e.dxf.get('vtx%d' % i))) for i in range(4)))\n"));
    QString command = QStringLiteral("/usr/bin/python3 ") + judge;
    for (const Case &c : cases)
        command += u' ' + testsupport::sharedDataPath(QStringLiteral("dxf/") + QLatin1String(c.file));
    QString out;
    ASSERT_EQ(testsupport::runCommand(command, &out), 0) << out.toStdString();
    QHash<QString, QStringList> expected;
    QString current;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("== "))) {
            current = line.mid(3);
            continue;
        }
        QStringList f = line.split(u' ');
        f[1] = QString::fromUtf8(QByteArray::fromHex(f[1].toLatin1()));
        expected[current] << f.join(u' ');
    }
    const auto n = [](double v) { return QString::number(std::fabs(v) < 5e-5 ? 0.0 : v, 'f', 4); };
    const auto p = [&](const TRpoint &q) { return n(q.x) + u' ' + n(q.y) + u' ' + n(q.z); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList want = expected.value(QLatin1String(c.file));
        for (QString &w : want)
            for (const auto &[ez, ours] : c.layers)
                w.replace(u' ' + QString::fromUtf8(ez) + u' ', u' ' + QString::fromUtf8(ours) + u' ');
        const auto r = readText(testsupport::readBytes(testsupport::sharedDataPath(QStringLiteral("dxf/") + QLatin1String(c.file))).toStdString());
        QStringList got;
        int depth = 0;
        for (const TEntityRecord &e : recordsOf(r->list)) {
            depth += e.absType() == etGroupHead ? 1 : e.absType() == etGroupEnd ? -1 : 0;
            if (depth > 0 || e.absType() == etGroupEnd)
                continue;
            const QString layer = r->layers[e.usedLayer()].name();
            if (e.type() == etLine)
                got << QStringLiteral("LINE %1 %2 %3").arg(layer, p(e.p1()), p(e.p2()));
            else if (e.type() == etShape && (e.flags() & (kShapeCircle | kShapeArc)))
                got << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String((e.flags() & kShapeArc) ? "ARC" : "CIRCLE"), layer, p(e.p4()), n(e.radius()));
            else if (e.type() == etText)
                got << QStringLiteral("TEXT %1 %2 %3 %4").arg(layer, p(e.p1()), n(e.textHeight()), n(std::fmod(std::fmod(e.textAngle(), 360) + 360, 360)));
            else if (e.type() == etNode)
                got << QStringLiteral("POINT %1 %2").arg(layer, p(e.p1()));
            else if (e.type() == etShape && e.fill() == 0)
                got << QStringLiteral("3DFACE %1 %2 %3 %4 %5").arg(layer, p(e.p1()), p(e.p2()), p(e.p3()), p(e.p4()));
            else
                got << QStringLiteral("other %1").arg(e.type());
        }
        // Multi-line texts are the lines they show (their own test); ezdxf lists none of them here.
        if (QLatin1String(c.file) == QLatin1String("mtext_columns_R2018.dxf"))
            got.removeIf([](const QString &g) { return g.startsWith(QLatin1String("TEXT")); });
        EXPECT_EQ(got.join(u'\n').toStdString(), want.join(u'\n').toStdString());
    }
}

// The writer's numbers are the exact values rounded with ties away from zero, right-aligned
// in 12 characters: the same text the general formatting makes, over every magnitude, exact
// ties, negative zero and the limits of the short way.
TEST(DxfWriter, NumbersAreTheExactValuesRoundedAsEveryFileOfTheProgram)
{
    auto expected = [](double v, int decimals) {
        std::string s;
        foundation::AppendFixedText(s, v, decimals);
        if (s.size() < 12)
            s.insert(0, 12 - s.size(), ' ');
        return s;
    };
    std::vector<double> values{0.0, -0.0, 1.0, -1.0, 0.5, 1e-7, -1e-7, 4e9, -4e9, 3.99999999e9, 4e6, 3.999999e6,
                               5e15, 1e300, -1e-300, 2.5e-7, 0.0000005, 1234567.8912345, 4999999.9999995};
    for (int k = -300; k <= 300; ++k)
        values.push_back(k / 128.0 + k * 1000); // exact ties at the 7th decimal
    for (int k = -300; k <= 300; ++k)
        values.push_back(k / 1024.0 / 1024.0);  // ties at the 10th decimal
    std::mt19937_64 rng(99);
    for (int i = 0; i < 20000; ++i) {
        const double mant = std::uniform_real_distribution<double>(-1, 1)(rng);
        values.push_back(std::ldexp(mant, static_cast<int>(rng() % 80) - 40));
    }
    for (double v : values)
        for (int decimals : {6, 9}) {
            const QByteArray got = DxfFormatReal(v, decimals);
            ASSERT_EQ(got.toStdString(), expected(v, decimals)) << v << " with " << decimals;
        }
}

namespace {

// The header, a table of three layers ("STRATO 0" to "STRATO 2") and the start of the entities.
void writeHeadOfThreeLayers(TDxfFile &f)
{
    DxfWriteHeader(f);
    DxfBeginTables(f);
    DxfBeginLayerTable(f, 3);
    for (int i = 0; i < 3; ++i)
        DxfWriteLayer(f, QStringLiteral("STRATO %1").arg(i), i + 1);
    DxfEndTable(f);
    DxfEndSection(f);
    DxfBeginEntities(f);
}

} // namespace

// A large export goes to its staged file a few megabytes at a time: the file holds exactly the
// text the same writes make in memory, nothing is left beside it, and a folder that cannot take
// the file is told at the end of file with the target untouched.
TEST(DxfWriter, LargeFileIsWrittenInPiecesWithTheSameText)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("GRANDE.DXF"));
    auto writeAll = [](TDxfFile &f) {
        writeHeadOfThreeLayers(f);
        for (int i = 0; i < 60000; ++i) {
            const QString layer = QStringLiteral("STRATO %1").arg(i % 3);
            const double x = i * 0.37, y = -i * 1.1;
            switch (i % 6) {
            case 0: DxfWriteArc(f, layer, x, y, 0, 2.5, 10, 200); break;
            case 1: DxfWriteCircle(f, layer, x, y, 1, 1e300); break;
            case 2: DxfWriteText(f, layer, QString(i % 300, QChar(u'a')) + QStringLiteral("\nb"), x, y, 0, 2, 30); break;
            case 3: DxfWriteFace(f, layer, {{{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x, y, 0}}}, 5, false); break;
            case 4: DxfWriteVertex(f, layer, 0, 0.25, x, y, std::nan("")); break;
            default: DxfWriteLine(f, layer, x, y, 0, x + 10.5, y - 3.25, 1.5); break;
            }
        }
        DxfEndEntities(f);
    };
    TDxfFile memory;
    DxfOpenWrite(memory, QString());
    writeAll(memory);
    ASSERT_GT(memory.text.size(), std::size_t(3) << 21); // more than one piece
    TDxfFile file;
    DxfOpenWrite(file, name);
    writeAll(file);
    DxfWriteEof(file, QStringLiteral("ESTENSIONI"));
    QFile written(name);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().toStdString() == memory.text + "EOF\r\nESTENSIONI");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    TDxfFile refused;
    const QString missing = dir.filePath(QStringLiteral("MANCA/X.DXF"));
    DxfOpenWrite(refused, missing);
    writeAll(refused);
    EXPECT_THROW(DxfWriteEof(refused, QString()), EDrawingFile);
    EXPECT_FALSE(QFile::exists(missing));
}

namespace {

// Every kind of entity with awkward values (numbers past the short way, not a number, texts
// with line breaks, more layer names than the writer keeps at once), and plain text between
// entities, as a file's writer receives them.
void writeEveryKind(TDxfFile &f, int count)
{
    writeHeadOfThreeLayers(f);
    for (int i = 0; i < count; ++i) {
        const QString layer = i % 7 == 6 ? QStringLiteral("L<%1>").arg(i) : QStringLiteral("STRATO %1").arg(i % 3);
        const double x = i * 0.37, y = -i * 1.1;
        switch (i % 12) {
        case 0: DxfWriteArc(f, layer, x, y, 0, 2.5, 10, 200); break;
        case 1: DxfWriteCircle(f, layer, x, y, 1, 1e300); break;
        case 2: DxfWriteText(f, layer, QString(i % 300, QChar(u'a')) + QStringLiteral("\nb"), x, y, 0, 2, 30); break;
        case 3: DxfWriteFace(f, layer, {{{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x, y, 0}}}, 5, false); break;
        case 4: DxfWriteFace(f, layer, {{{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x + 1, y + 1, 0}}}, 0, true); break;
        case 5: DxfWritePolylineHead(f, i % 24 == 5 ? 8 : 0, layer); break;
        case 6: DxfWriteVertex(f, layer, 32, 0.25, x, y, std::nan("")); break;
        case 7: DxfWriteSeqEnd(f, layer); break;
        case 8: DxfWritePoint(f, layer, -x * 1e9, y, 4e9); break;
        case 9:
            // Text that is no entity, between entities.
            DxfEndSection(f);
            DxfBeginEntities(f);
            break;
        default: DxfWriteLine(f, layer, x, y, 0, x + 10.5, y - 3.25, 1.5); break;
        }
    }
    DxfEndEntities(f);
}

// The file a save is to replace, and the check that a failed save left it alone in its folder,
// as it was.
bool writeOldFile(const QString &name)
{
    QFile old(name);
    return old.open(QIODevice::WriteOnly) && old.write("VECCHIO") == 7;
}

void expectOldFileAlone(const QString &folder, const QString &name)
{
    QFile old(name);
    EXPECT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("VECCHIO"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(name).fileName()});
}

// The writer's threads as a test wants them, back to the usual after.
struct TWriteThreads {
    TWriteThreads(int threads, std::size_t batchBytes) { DxfSetWriteThreadsForTests(threads, batchBytes); }
    ~TWriteThreads() { DxfSetWriteThreadsForTests(0); }
};

} // namespace

// The text made on several threads is the text made on one, byte for byte, however finely the
// entities are cut into batches (one entity a batch included), and nothing is left beside the
// file.
TEST(DxfWriter, ThreadsWriteTheSameBytesAsOne)
{
    QTemporaryDir dir;
    TDxfFile memory;
    DxfOpenWrite(memory, QString());
    writeEveryKind(memory, 30000);
    const std::string expected = memory.text + "EOF\r\nESTENSIONI";
    const struct {
        int threads;
        std::size_t batchBytes;
    } cases[] = {{1, 1}, {3, 1}, {3, 300}, {4, 5000}, {2, 0}, {0, 0}};
    for (const auto &c : cases) {
        const TWriteThreads threads(c.threads, c.batchBytes);
        const QString name = dir.filePath(QStringLiteral("T%1-%2.DXF").arg(c.threads).arg(c.batchBytes));
        TDxfFile file;
        DxfOpenWrite(file, name);
        writeEveryKind(file, 30000);
        DxfWriteEof(file, QStringLiteral("ESTENSIONI"));
        QFile written(name);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().toStdString() == expected) << c.threads << " threads, batches of " << c.batchBytes;
    }
    platform::waitForReplacedFiles();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), std::size(cases));
}

// With threads making the text, a disk that fills up is told at the end of file with its own
// reason, a folder that refuses the file too, and a file given up half-way (its writer
// destroyed while threads still write) leaves the old file alone.
TEST(DxfWriter, ThreadsStoppedHalfWayLeaveTheOldFile)
{
    const TWriteThreads threads(3, 4096);
    testsupport::SmallDisk disk(5 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const QString name = disk.path() + QStringLiteral("/PIENO.DXF");
    ASSERT_TRUE(writeOldFile(name));
    auto leftAsItWas = [&] { expectOldFileAlone(disk.path(), name); };

    TDxfFile full;
    DxfOpenWrite(full, name);
    writeEveryKind(full, 100000); // about 12 MB
    try {
        DxfWriteEof(full, QString());
        ADD_FAILURE() << "a full disk was not told";
    } catch (const EDrawingFile &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere il file %1: spazio esaurito sul disco").arg(name));
    }
    leftAsItWas();

    const QString missing = disk.path() + QStringLiteral("/MANCA/X.DXF");
    TDxfFile refused;
    DxfOpenWrite(refused, missing);
    writeEveryKind(refused, 20000);
    try {
        DxfWriteEof(refused, QString());
        ADD_FAILURE() << "a missing folder was not told";
    } catch (const EDrawingFile &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere il file %1: la cartella %2 non lo permette "
                                              "(file o cartella inesistente)")
                                   .arg(missing, disk.path() + QStringLiteral("/MANCA")));
    }
    leftAsItWas();

    for (int count : {200, 20000, 30000}) {
        auto abandoned = std::make_unique<TDxfFile>();
        DxfOpenWrite(*abandoned, name);
        writeEveryKind(*abandoned, count);
        abandoned.reset();
        leftAsItWas();
    }
}

// The pieces of a large export are written while the next ones are made: a disk that fills up
// half-way is still told at the end of file with the disk's own reason, and an export given up
// half-way (an error while the records are written) leaves only the old file, whichever piece
// was being written when it stopped.
TEST(DxfWriter, LargeFileStoppedHalfWayLeavesTheOldFile)
{
    testsupport::SmallDisk disk(5 << 20);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const QString name = disk.path() + QStringLiteral("/PIENO.DXF");
    ASSERT_TRUE(writeOldFile(name));
    auto writeLines = [](TDxfFile &f, int count) {
        DxfBeginEntities(f);
        for (int i = 0; i < count; ++i)
            DxfWriteLine(f, QStringLiteral("0"), i * 0.5, i * 1.5, 0, i + 10.0, i - 3.0, 1.0);
    };
    auto leftAsItWas = [&] { expectOldFileAlone(disk.path(), name); };

    TDxfFile full;
    DxfOpenWrite(full, name);
    writeLines(full, 100000); // about 12 MB, in pieces of 2
    try {
        DxfWriteEof(full, QString());
        ADD_FAILURE() << "a full disk was not told";
    } catch (const EDrawingFile &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere il file %1: spazio esaurito sul disco").arg(name));
    }
    leftAsItWas();

    for (int count : {20000, 30000, 40000}) {
        auto abandoned = std::make_unique<TDxfFile>();
        DxfOpenWrite(*abandoned, name);
        writeLines(*abandoned, count);
        abandoned.reset();
        leftAsItWas();
    }
}

