// The DXF reader on meshes, ellipses and the coding of a file's texts: the cases a file of
// another program may hold beside what ezdxf writes (dxfdis_test.cpp compares those).
#include "drawing/core/dxfdis.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

using namespace drawing;
using testsupport::recordsOf;

namespace {


std::string meshLines(std::initializer_list<const char *> lines)
{
    std::string s;
    for (const char *l : lines) {
        s += l;
        s += '\n';
    }
    return s;
}

struct TMeshRead {
    TcadList list;
    TLayerTable layers{};
    QStringList names;
    int32_t count = 0;
};

std::unique_ptr<TMeshRead> readMeshText(const std::string &text)
{
    auto r = std::make_unique<TMeshRead>();
    TDxfReadArgs a;
    a.target = &r->list;
    a.layers = &r->layers;
    a.ownLayers = true;
    a.usedLayers = true;
    a.names = &r->names;
    r->count = ReadDxfData(text.data(), text.size(), a);
    return r;
}

const std::string kMeshEntities = meshLines({"0", "SECTION", "2", "ENTITIES"});
const std::string kMeshEnd = meshLines({"0", "ENDSEC", "0", "EOF"});

// The records between group heads and ends, by kind: "L" a line, "F" a face (with its edge
// flags), "(" a head with its name, ")" an end.
QString meshShape(const TcadList &list)
{
    QStringList out;
    for (const TEntityRecord &r : recordsOf(list)) {
        switch (r.absType()) {
        case etGroupHead: out << u'(' + r.groupName().trimmed(); break;
        case etGroupEnd: out << QStringLiteral(")"); break;
        case etLine: out << QStringLiteral("L"); break;
        case etShape: out << QStringLiteral("F%1").arg(r.flags(), 0, 16); break;
        default: out << QString::number(r.absType()); break;
        }
    }
    return out.join(u' ');
}

} // namespace

// Mended: a polyface mesh came in as a polyline through its vertices and through (0, 0, 0) once
// for every face record. Its faces now come in as 3D faces in a group of their own: a corner
// number that is negative hides the edge from that corner (for a triangle, the third hides the
// edge back to the first), two corners make an edge, and a face naming a vertex the mesh does
// not have is left out. A mesh whose SEQEND never comes is ended by the next entity.
TEST(DxfMeshes, PolyfaceFacesAreItsFacesWhateverTheirCorners)
{
    const std::string head = meshLines({"0", "POLYLINE", "8", "M", "66", "1", "70", "64", "71", "4", "72", "5"});
    std::string vertices;
    for (const char *xy : {"0 0", "10 0", "10 10", "0 10"}) {
        const QStringList p = QString::fromLatin1(xy).split(u' ');
        vertices += meshLines({"0", "VERTEX", "8", "M", "70", "192"});
        vertices += "10\n" + p[0].toStdString() + "\n20\n" + p[1].toStdString() + "\n30\n5\n";
    }
    auto face = [](std::initializer_list<const char *> corners) {
        std::string s = meshLines({"0", "VERTEX", "8", "M", "10", "0", "20", "0", "30", "0", "70", "128"});
        int code = 71;
        for (const char *c : corners)
            s += std::to_string(code++) + "\n" + c + "\n";
        return s;
    };
    const std::string faces = face({"1", "-2", "3", "4"}) + face({"1", "3", "-4"}) + face({"2", "4"}) +
                              face({"1", "2", "9"}) + face({"-1", "3"});
    const std::string line = meshLines({"0", "LINE", "8", "M", "10", "0", "20", "0", "11", "1", "21", "1"});

    for (const bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "with its SEQEND" : "without a SEQEND");
        const auto r = readMeshText(kMeshEntities + head + vertices + faces + (ended ? meshLines({"0", "SEQEND", "8", "M"}) : "") + line + kMeshEnd);
        // Quad with edge 2-3 hidden; triangle with 3-1 hidden; an edge; the face of a vertex 9
        // and the hidden edge are left out.
        EXPECT_EQ(meshShape(r->list), QStringLiteral("(MESH F1d F13 L ) L"));
        const std::vector<TEntityRecord> rec = recordsOf(r->list);
        ASSERT_EQ(rec.size(), 6u);
        for (const TEntityRecord &x : rec)
            EXPECT_EQ(r->names.value(x.layer()), QStringLiteral("M"));
        EXPECT_EQ(rec[1].p1().x, 0);
        EXPECT_EQ(rec[1].p2().x, 10);
        EXPECT_EQ(rec[1].p3().y, 10);
        EXPECT_EQ(rec[1].p4().x, 0);
        EXPECT_EQ(rec[1].p4().z, 5);
        EXPECT_EQ(rec[2].p3().x, rec[2].p4().x);
        EXPECT_EQ(rec[2].p3().y, rec[2].p4().y);
        EXPECT_EQ(rec[3].p1().x, 10);
        EXPECT_EQ(rec[3].p2().y, 10);
        // Nothing passes through the origin but the last line.
        for (std::size_t i = 0; i + 2 < rec.size(); ++i)
            if (rec[i].absType() == etShape)
                for (const TRpoint &p : {rec[i].p1(), rec[i].p2(), rec[i].p3(), rec[i].p4()})
                    EXPECT_EQ(p.z, 5);
        EXPECT_EQ(r->count, 2);
    }
}

// Mended: a polygon mesh came in as one polyline through its M x N vertices. It comes in as its
// (M - 1) x (N - 1) faces, one row and one column more where it is closed that way; a mesh with
// fewer vertices than it declares gives no face.
TEST(DxfMeshes, PolygonMeshIsItsGridOfFaces)
{
    auto mesh = [](const char *flags, int m, int n, int given) {
        std::string s = meshLines({"0", "POLYLINE", "8", "G", "66", "1", "70"}) + flags + "\n71\n" + std::to_string(m) + "\n72\n" +
                        std::to_string(n) + "\n";
        for (int k = 0; k < given; ++k)
            s += meshLines({"0", "VERTEX", "8", "G", "70", "64"}) + "10\n" + std::to_string(k / n) + "\n20\n" +
                 std::to_string(k % n) + "\n30\n" + std::to_string(k) + "\n";
        return s + meshLines({"0", "SEQEND"});
    };
    struct Case {
        const char *flags;
        int m, n, given;
        int faces;
    } cases[] = {{"16", 3, 4, 12, 6}, {"17", 3, 4, 12, 9}, {"48", 3, 4, 12, 8}, {"49", 3, 4, 12, 12}, {"16", 3, 4, 11, 0}, {"16", 1, 4, 4, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " " + std::to_string(c.m) + "x" + std::to_string(c.n));
        const auto r = readMeshText(kMeshEntities + mesh(c.flags, c.m, c.n, c.given) + kMeshEnd);
        int faces = 0, lines = 0;
        for (const TEntityRecord &x : recordsOf(r->list)) {
            faces += x.absType() == etShape;
            lines += x.absType() == etLine;
        }
        EXPECT_EQ(faces, c.faces);
        EXPECT_EQ(lines, 0);
    }
    // The first face of the open 3 x 4 mesh: vertices (0,0), (1,0), (1,1), (0,1) of the grid,
    // each at its own level.
    const auto r = readMeshText(kMeshEntities + mesh("16", 3, 4, 12) + kMeshEnd);
    const TEntityRecord *f = r->list.RecordAt(1);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->absType(), etShape);
    EXPECT_EQ(f->p1().z, 0);
    EXPECT_EQ(f->p2().z, 4);
    EXPECT_EQ(f->p3().z, 5);
    EXPECT_EQ(f->p4().z, 1);
}

// Mended: an ELLIPSE was dropped without a word. It comes in as a polyline of segments at six
// degrees of its parameter: closed when whole (equal parameters, or a whole turn), an arc from
// the start to the end parameter across 0 when the end is the smaller; one without a major axis
// or with no ratio is no ellipse and gives nothing. In a block it is placed with the block.
TEST(DxfMeshes, EllipsesAreTheirSegments)
{
    auto ellipse = [](const char *ratio, const char *t0, const char *t1, const char *mx = "4") {
        return meshLines({"0", "ELLIPSE", "8", "E", "10", "1", "20", "2", "30", "3", "11", mx, "21", "0", "31", "0", "40", ratio, "41",
                    t0, "42", t1});
    };
    struct Case {
        std::string text;
        int segments;
        bool closed;
    } cases[] = {
        {ellipse("0.5", "0", "6.283185307179586"), 61, true},
        {ellipse("0.5", "1", "1"), 61, true},
        {ellipse("0.5", "0", "1.5707963267948966"), 16, false},
        {ellipse("0.5", "6", "0.5"), 8, false},
        {ellipse("0", "0", "1"), 0, false},
        {ellipse("0.5", "0", "1", "0"), 0, false},
    };
    for (const Case &c : cases) {
        const auto r = readMeshText(kMeshEntities + c.text + kMeshEnd);
        const std::vector<TEntityRecord> rec = recordsOf(r->list);
        SCOPED_TRACE(c.segments);
        EXPECT_EQ(r->count, c.segments > 0 ? 1 : 0);
        if (c.segments == 0) {
            EXPECT_TRUE(rec.empty());
            continue;
        }
        ASSERT_EQ(rec.size(), static_cast<std::size_t>(c.segments) + 2);
        EXPECT_EQ(rec.front().groupName().trimmed(), QStringLiteral("POLILINEA"));
        EXPECT_EQ(rec.front().int16At(TEntityRecord::kOffGroupAttributes), c.closed ? 1 : 0);
        for (std::size_t i = 1; i + 1 < rec.size(); ++i) {
            ASSERT_EQ(rec[i].absType(), etLine);
            const TRpoint p = rec[i].p1();
            EXPECT_NEAR(std::pow((p.x - 1) / 4, 2) + std::pow((p.y - 2) / 2, 2), 1, 1e-12);
            EXPECT_EQ(p.z, 3);
            if (i > 1)
                EXPECT_EQ(p.x, rec[i - 1].p2().x);
        }
        if (c.closed) {
            EXPECT_EQ(rec[1].p1().x, rec[rec.size() - 2].p2().x);
            EXPECT_EQ(rec[1].p1().y, rec[rec.size() - 2].p2().y);
        }
    }
    // From 6 to 0.5 across 0: it starts at the parameter 6 and ends at 0.5.
    const auto r = readMeshText(kMeshEntities + ellipse("0.5", "6", "0.5") + kMeshEnd);
    EXPECT_NEAR(r->list.RecordAt(1)->p1().x, 1 + 4 * std::cos(6.0), 1e-12);
    EXPECT_NEAR(r->list.RecordAt(1)->p1().y, 2 + 2 * std::sin(6.0), 1e-12);
    EXPECT_NEAR(r->list.RecordAt(8)->p2().y, 2 + 2 * std::sin(0.5), 1e-12);

    // In a block inserted twice as large and turned by 90 degrees.
    const std::string block = meshLines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "B", "70", "0", "10", "0",
                                   "20", "0", "30", "0"}) +
                              ellipse("0.5", "0", "6.283185307179586") + meshLines({"0", "ENDBLK", "0", "ENDSEC"});
    const auto b = readMeshText(block + kMeshEntities +
                            meshLines({"0", "INSERT", "8", "0", "2", "B", "10", "0", "20", "0", "41", "2", "42", "2", "50", "90"}) + kMeshEnd);
    int lines = 0;
    for (const TEntityRecord &x : recordsOf(b->list))
        if (x.absType() == etLine) {
            ++lines;
            const TRpoint p = x.p1();
            // Centre (1, 2) turned to (-2, 1), doubled to (-4, 2); the major axis along y.
            EXPECT_NEAR(std::pow((p.y - 2) / 8, 2) + std::pow((p.x + 4) / 4, 2), 1, 1e-9);
        }
    EXPECT_EQ(lines, 61);
}

// Mended: texts and layer names of a file of 2007 or later (UTF-8) came in garbled ("CittÃ  12Â°").
// They are read in UTF-8 from $ACADVER AC1021 on, in the drawing's code page ($DWGCODEPAGE)
// before it, and in Windows-1252 when the header names neither; a 2007 file whose bytes are no
// UTF-8 (a writer that still writes its code page) is read in its code page.
TEST(DxfMeshes, TextsAreReadInTheCodingTheFileNames)
{
    const std::string utf8 = "Citt\xC3\xA0 12\xC2\xB0", layerUtf8 = "Scarpata_\xC3\xA8";
    const std::string cp1252 = "Citt\xE0 12\xB0", layer1252 = "Scarpata_\xE8";
    const std::string cp850 = "Citt\x85 12\xF8", layer850 = "Scarpata_\x8A";
    auto file = [](const std::string &version, const std::string &page, const std::string &text, const std::string &layer) {
        std::string s = meshLines({"0", "SECTION", "2", "HEADER"});
        if (!version.empty())
            s += "9\n$ACADVER\n1\n" + version + "\n";
        if (!page.empty())
            s += "9\n$DWGCODEPAGE\n3\n" + page + "\n";
        // A style table after the header: its font name (group 3) is no code page.
        s += meshLines({"0", "ENDSEC", "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "STYLE", "70", "1", "0", "STYLE", "2",
                        "STANDARD", "70", "0", "3", "txt", "0", "ENDTAB", "0", "ENDSEC"}) +
             kMeshEntities;
        s += "0\nTEXT\n8\n" + layer + "\n10\n0\n20\n0\n40\n1\n1\n" + text + "\n";
        s += "0\nMTEXT\n8\n" + layer + "\n10\n0\n20\n0\n40\n1\n3\n" + text.substr(0, 5) + "\n1\n" + text.substr(5) + "\n";
        return s + kMeshEnd;
    };
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"2007, UTF-8", file("AC1021", "ANSI_1252", utf8, layerUtf8)},
        {"2018, UTF-8, no code page", file("AC1032", "", utf8, layerUtf8)},
        {"2000, its code page 1252", file("AC1015", "ANSI_1252", cp1252, layer1252)},
        {"R12, its code page DOS 850", file("AC1009", "DOS850", cp850, layer850)},
        {"no header", file("", "", cp1252, layer1252)},
        {"2007 in its code page", file("AC1021", "ANSI_1252", cp1252, layer1252)},
        {"unknown code page", file("AC1009", "ANSI_99999", cp1252, layer1252)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readMeshText(c.text);
        const std::vector<TEntityRecord> rec = recordsOf(r->list);
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(rec[0].text(), QStringLiteral("Città 12°"));
        EXPECT_EQ(rec[1].text(), QStringLiteral("Città 12°")) << "the pieces of a multi-line text";
        EXPECT_EQ(r->names.value(rec[0].layer()), QStringLiteral("Scarpata_è"));
        EXPECT_EQ(r->layers[rec[0].layer()].name(), QStringLiteral("Scarpata_è"));

        // Read into a drawing's table, the file's layer takes a free layer with its name.
        TLayerTable table{};
        for (int i = 0; i < 1000; ++i)
            table[i].setName(QString::number(i));
        TcadList list;
        TDxfReadArgs a;
        a.target = &list;
        a.layers = &table;
        a.newLayers = true;
        ReadDxfData(c.text.data(), c.text.size(), a);
        const std::vector<TEntityRecord> into = recordsOf(list);
        ASSERT_EQ(into.size(), 2u);
        EXPECT_EQ(into[0].text(), QStringLiteral("Città 12°"));
        EXPECT_EQ(table[into[0].layer()].name(), QStringLiteral("Scarpata_è"));
    }
}

// Mended: read into a drawing's table (the CAD window's "Importa DXF" and "Inserisci DXF"), an
// entity that names no layer went on the table's first layer, whatever its name. It goes on the
// table's "0"; a table without one gives a free layer that name, as any new name of the file.
TEST(DxfMeshes, AnEntityNamingNoLayerIsOnTheDrawingsLayerZero)
{
    const std::string text = kMeshEntities +
                             meshLines({"0", "LINE", "8", "MURI", "10", "0", "20", "0", "11", "1", "21", "0", "0", "LINE", "10",
                                        "0", "20", "1", "11", "1", "21", "1", "0", "TEXT", "10", "0", "20", "0", "40", "1", "1",
                                        "Quota"}) +
                             kMeshEnd;
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the table names 0" : "the table lacks 0");
        TLayerTable table{};
        for (int i = 0; i < 1000; ++i)
            table[i].setName(QString::number(i));
        table[0].setName(QStringLiteral("MURI"));
        if (named)
            table[5].setName(QStringLiteral("0"));
        TcadList list;
        TDxfReadArgs a;
        a.target = &list;
        a.layers = &table;
        a.newLayers = true;
        ReadDxfData(text.data(), text.size(), a);
        const std::vector<TEntityRecord> rec = recordsOf(list);
        ASSERT_EQ(rec.size(), 3u);
        EXPECT_EQ(table[rec[0].layer()].name(), QStringLiteral("MURI"));
        EXPECT_EQ(table[rec[1].layer()].name(), QStringLiteral("0"));
        EXPECT_EQ(table[rec[2].layer()].name(), QStringLiteral("0"));
        EXPECT_EQ(rec[1].layer(), named ? 5 : 998);
    }
}

namespace {

struct TLeftOutRead {
    TcadList list;
    TLayerTable layers{};
    QStringList names;
    QString leftOut;
    int32_t count = 0;
};

std::unique_ptr<TLeftOutRead> readLeftOut(const QString &file, const std::string &text = {})
{
    auto r = std::make_unique<TLeftOutRead>();
    TDxfReadArgs a;
    a.target = &r->list;
    a.layers = &r->layers;
    a.ownLayers = true;
    a.usedLayers = true;
    a.names = &r->names;
    a.leftOut = &r->leftOut;
    r->count = file.isEmpty() ? ReadDxfData(text.data(), text.size(), a) : ReadDxf(file, a);
    return r;
}

// The kinds the message names, with their counts ("HATCH 1, DIMENSION 1"); "" when none.
QString leftOutKinds(const QString &message)
{
    const qsizetype colon = message.indexOf(QStringLiteral("disegna: "));
    if (colon < 0)
        return message;
    QString kinds = message.mid(colon + 9);
    return kinds.left(kinds.indexOf(QStringLiteral(" : ")));
}

} // namespace

// Mended: a drawing of the 2018 format with a MESH, a HATCH and a DIMENSION came in as its LINE
// alone, without a word. The mesh's faces come in as 3D faces in a group of their own (a face of
// more than four corners as a fan of triangles whose inner edges are hidden; its edge and crease
// lists are not taken for faces), and one message names the hatch and the dimension left out.
// The dimension's block, defined and never inserted, is no entity of the drawing.
TEST(DxfMeshes, MeshOfTheLaterFormatsIsItsFacesAndWhatIsLeftOutIsNamed)
{
    const QString file = testsupport::dataPath(QStringLiteral("dxf/r2018_left_out.dxf"));
    const auto r = readLeftOut(file);
    EXPECT_EQ(meshShape(r->list), QStringLiteral("L (MESH F1f F1f F13 F12 F1e )"));
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(leftOutKinds(r->leftOut), QStringLiteral("HATCH 1, DIMENSION 1"));
    EXPECT_TRUE(r->leftOut.endsWith(file)) << r->leftOut.toStdString();
    const std::vector<TEntityRecord> rec = recordsOf(r->list);
    ASSERT_EQ(rec.size(), 8u);
    for (std::size_t i = 1; i < rec.size(); ++i)
        EXPECT_EQ(r->names.value(rec[i].layer()), QStringLiteral("TERRENO"));
    // The quad in the order of its corners, each at its own level; the triangle's fourth corner
    // is its third; the pentagon's first triangle from its first corner.
    EXPECT_EQ(rec[2].p1().x, 20);
    EXPECT_EQ(rec[2].p2().z, 2);
    EXPECT_EQ(rec[2].p3().y, 10);
    EXPECT_EQ(rec[2].p4().z, 4);
    EXPECT_EQ(rec[3].p3().y, 18);
    EXPECT_EQ(rec[3].p4().z, 5);
    EXPECT_EQ(rec[4].p1().x, 30);
    EXPECT_EQ(rec[4].p2().x, 40);
    EXPECT_EQ(rec[4].p3().x, 45);
    EXPECT_EQ(rec[6].p3().x, 30);
    EXPECT_EQ(rec[6].p3().y, 10);
}

// What a read leaves out is counted by kind wherever the drawing holds it (its entities and its
// block definitions), never what is no entity (tables, objects, classes), the pieces of what is
// read, an attribute definition or a viewport. A damaged face list keeps the faces before the
// damage; a face naming a vertex the mesh lacks is left out. Files of other programs that hold
// only kinds the reader draws tell nothing.
TEST(DxfMeshes, EveryKindLeftOutIsNamedWithItsCount)
{
    const auto mesh = [](const char *items) {
        return meshLines({"0", "MESH", "8", "M", "100", "AcDbSubDMesh", "71", "2", "72", "0", "91", "0", "92", "3", "10", "0", "20",
                          "0", "30", "1", "10", "5", "20", "0", "30", "2", "10", "0", "20", "5", "30", "3"}) +
               items;
    };
    const std::string block = meshLines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "70", "0", "10", "0", "20", "0", "0",
                                         "HATCH", "8", "0", "0", "ATTDEF", "8", "0", "0", "ENDBLK", "0", "ENDSEC"});
    const std::string insert = meshLines({"0", "INSERT", "8", "0", "2", "B", "66", "1", "10", "0", "20", "0", "0", "ATTRIB", "8", "0",
                                          "0", "ATTRIB", "8", "0", "0", "SEQEND"});
    const std::string objects = meshLines({"0", "SECTION", "2", "OBJECTS", "0", "DICTIONARY", "0", "XRECORD", "0", "ENDSEC"});
    const std::string endSection = meshLines({"0", "ENDSEC"}), eof = meshLines({"0", "EOF"});
    std::string many;
    for (int k = 0; k < 34; ++k)
        many += meshLines({"0"}) + "KIND" + std::to_string(k) + "\n";
    struct Case {
        const char *name;
        std::string text;
        const char *kinds;
        const char *shape;
    } cases[] = {
        {"in a block and after an insert", block + kMeshEntities + insert + endSection + objects + eof, "HATCH 1, ATTRIB 2", ""},
        {"viewport and table entries",
         kMeshEntities + meshLines({"0", "VIEWPORT", "0", "HATCH", "0", "HATCH"}) + endSection +
             meshLines({"0", "SECTION", "2", "TABLES", "0", "LAYER", "2", "X", "0", "ENDSEC"}) + eof,
         "HATCH 2", ""},
        {"beyond the kinds kept apart", kMeshEntities + many + kMeshEnd, nullptr, ""},
        {"face list cut short", kMeshEntities + mesh("93\n9\n90\n3\n90\n0\n90\n1\n90\n2\n90\n4\n90\n0\n") + kMeshEnd, "", "(MESH F1f )"},
        {"face of a vertex it lacks", kMeshEntities + mesh("93\n8\n90\n3\n90\n0\n90\n1\n90\n5\n90\n2\n90\n0\n90\n2\n") + kMeshEnd, "",
         "(MESH L )"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = readLeftOut(QString(), c.text);
        if (c.kinds) {
            EXPECT_EQ(leftOutKinds(r->leftOut), QString::fromUtf8(c.kinds));
        } else {
            EXPECT_TRUE(r->leftOut.contains(QStringLiteral("KIND0 1, KIND1 1"))) << r->leftOut.toStdString();
            EXPECT_TRUE(r->leftOut.contains(QStringLiteral("KIND31 1, altri tipi 2"))) << r->leftOut.toStdString();
        }
        if (*c.shape)
            EXPECT_EQ(meshShape(r->list), QString::fromUtf8(c.shape));
    }

    // Files of other programs (the ezdxf project's, MIT licence, ../shared/testdata/dxf/LICENSE.ezdxf)
    // and this system's fixtures: only the XLINE of one is a kind the reader does not draw.
    struct File {
        QString path;
        const char *kinds;
    };
    std::vector<File> files = {{testsupport::dataPath(QStringLiteral("dxf/r2000_entities.dxf")), "XLINE 1"},
                               {testsupport::dataPath(QStringLiteral("dxf/r2018_meshes.dxf")), ""},
                               {testsupport::dataPath(QStringLiteral("dxf/levels_r2018.dxf")), ""}};
    if (!testsupport::sharedDataPath(QString()).isEmpty())
        for (const char *name : {"AC1003_LINE_Example.dxf", "ASCII_R12.dxf", "Leica_Disto_S910.dxf", "POLI-ALL210_12.DXF",
                                 "cc_dxflib.dxf", "mtext_columns_R2018.dxf", "small_r14.dxf"})
            files.push_back({testsupport::sharedDataPath(QStringLiteral("dxf/") + QLatin1String(name)), ""});
    for (const File &f : files) {
        SCOPED_TRACE(f.path.toStdString());
        EXPECT_EQ(leftOutKinds(readLeftOut(f.path)->leftOut), QString::fromUtf8(f.kinds));
    }
}
