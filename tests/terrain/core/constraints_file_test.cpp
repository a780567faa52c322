/*
 * Checks the two sections of a .VIN file, the constrained edges and the outer boundary, along with
 * the rules for adding to each. The file tests write raw bytes, load or save through the lists,
 * and compare bytes again, because both sections share one file and saving one must keep the
 * other. The rule tests work in memory with a small lookup that turns a point name into its row.
 * Duplicates are judged without regard to case and, for edges, to direction.
 */
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "support/core/testsupport.h"
#include "terrain/core/ConstraintsFile.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unistd.h>

using terrain::TBoundaryVertices;
using terrain::TConstrainedEdges;
using terrain::TConstrainedEdgeRow;

namespace {

// A points book of a few names, looked up without regard to case as the book does.
terrain::TPointRowLookup book(const QStringList &names)
{
    // The names are captured by value, so the lookup outlives the list it was made from. Rows
    // count from 1 and -1 means not found.
    return [names](const QString &name) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i + 1;
        return -1;
    };
}

} // namespace

TEST(ConstrainedEdgesFile, SaveAppendsOneBlockAfterTheRestAndDropsTheOldOne)
{
    QTemporaryDir dir;
    const QString vin = dir.filePath(QStringLiteral("prj.VIN"));
    // The old edges sit before the boundary; the new block goes after it. "è" is one byte.
    testsupport::writeBytes(vin, "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=X\r\nVERTICEf1=Y\r\n\r\n"
                                 "[FRONTIERA_EXT_DTM]\r\nNUM@=1\r\nVERTICE1=A\r\n\r\n");
    TConstrainedEdges edges;
    edges.AddEdge(QStringLiteral("P\u00e81"), QStringLiteral("P2"));
    edges.AddEdge(QStringLiteral("P2"), QStringLiteral("P3"));
    edges.SaveEdges(vin);
    // The byte \xe8 ends its own literal because a hex escape takes in as many hex digits as
    // follow, and the "1" of the name would become part of it.
    EXPECT_EQ(testsupport::readBytes(vin), QByteArray("[FRONTIERA_EXT_DTM]\r\nNUM@=1\r\nVERTICE1=A\r\n\r\n"
                                                      "[VINCOLI SPIGOLI]\r\nNUM@=2\r\n"
                                                      "VERTICEi1=P\xe8"
                                                      "1\r\nVERTICEf1=P2\r\nVERTICEi2=P2\r\nVERTICEf2=P3\r\n"));

    TConstrainedEdges back;
    EXPECT_TRUE(back.LoadEdges(vin).isEmpty());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetEdgeRow(1).start, QStringLiteral("P\u00e81"));
    EXPECT_EQ(back.GetEdgeRow(2).end, QStringLiteral("P3"));

    // An empty list leaves no section; the boundary stays.
    TConstrainedEdges().SaveEdges(vin);
    // Saving an empty list removes the old section whole, rather than writing one with NUM@=0.
    EXPECT_EQ(testsupport::readBytes(vin), QByteArray("[FRONTIERA_EXT_DTM]\r\nNUM@=1\r\nVERTICE1=A\r\n\r\n"));
}

TEST(ConstrainedEdgesFile, EmptyListLeavesAFileWithoutTheSectionUntouched)
{
    QTemporaryDir dir;
    const QString vin = dir.filePath(QStringLiteral("prj.VIN"));
    // The junk line and the bare LF endings would hardly survive a parse and rewrite, so equal
    // bytes show that the file was left alone.
    const QByteArray odd("junk before\n[FRONTIERA_EXT_DTM]\nNUM@=0\n");
    testsupport::writeBytes(vin, odd);
    TConstrainedEdges().SaveEdges(vin);
    EXPECT_EQ(testsupport::readBytes(vin), odd);
    // With nothing to save, a missing file is not created either.
    TConstrainedEdges().SaveEdges(dir.filePath(QStringLiteral("none.VIN")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.VIN"))));
}

TEST(ConstrainedEdgesFile, ReadsRowsByPositionAndOnlyTheCompleteOnes)
{
    struct Case {
        const char *section;
        int rows;
        bool message;
        const char *firstStart;
    };
    // Lines after the count are taken in pairs, start then end, whatever their keys say, so the
    // first case starts with B. In the second, three lines make one full edge and half of another:
    // one row and a message. A negative or unreadable count gives no rows and no message, even
    // with lines below it.
    const Case cases[] = {
        {"NUM@=2\r\nVERTICEf1=B\r\nVERTICEi1=A\r\nX=C\r\nY=D\r\n", 2, false, "B"}, // keys not looked at
        {"NUM@=3\r\nVERTICEi1=A\r\nVERTICEf1=B\r\nVERTICEi2=C\r\n", 1, true, "A"}, // count beyond the lines
        {"NUM@=-4\r\n", 0, false, ""},
        {"NUM@=zz\r\nVERTICEi1=A\r\nVERTICEf1=B\r\n", 0, false, ""},
    };
    QTemporaryDir dir;
    const QString vin = dir.filePath(QStringLiteral("prj.VIN"));
    for (const Case &c : cases) {
        testsupport::writeBytes(vin, QByteArray("[VINCOLI SPIGOLI]\r\n") + c.section);
        TConstrainedEdges edges;
        const QString message = edges.LoadEdges(vin);
        EXPECT_EQ(edges.Count(), c.rows) << c.section;
        EXPECT_EQ(!message.isEmpty(), c.message) << c.section;
        if (c.rows > 0)
            EXPECT_EQ(edges.GetEdgeRow(1).start, QString::fromLatin1(c.firstStart)) << c.section;
    }
}

TEST(ConstrainedEdgesFile, AFolderThatCannotBeWrittenLeavesTheFileAsItWas)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString vin = dir.filePath(QStringLiteral("prj.VIN"));
    const QByteArray before("[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=X\r\nVERTICEf1=Y\r\n");
    testsupport::writeBytes(vin, before);
    // Write permission is taken from the folder, not from the file. Saving is still expected to
    // throw, and the old content must remain whole.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Declared after the temporary folder, so it runs before the folder's destructor, which needs
    // write permission to remove the contents.
    testsupport::ScopeGuard restore([&] { QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    TConstrainedEdges edges;
    edges.AddEdge(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_THROW(edges.SaveEdges(vin), foundation::EInOutError);
    TBoundaryVertices boundary;
    boundary.AddVertex(QStringLiteral("A"));
    EXPECT_THROW(boundary.SaveBoundary(vin), foundation::EInOutError);
    EXPECT_EQ(testsupport::readBytes(vin), before);
}

TEST(ConstrainedEdges, AddEdgeRefusesOnlyEqualEndsAndChecksNothingElse)
{
    TConstrainedEdges edges;
    // The ends are equal once blanks are trimmed and case is ignored. The edge is dropped silently
    // and uses up no number, so the next one is number 1.
    edges.AddEdge(QStringLiteral(" p1"), QStringLiteral("P1 "));
    EXPECT_EQ(edges.Count(), 0);
    edges.AddEdge(QStringLiteral("P1"), QStringLiteral("P2"));
    ASSERT_EQ(edges.Count(), 1);
    EXPECT_EQ(edges.GetEdgeRow(1).number, 1);
}

TEST(ConstrainedEdges, CheckEdgeAnswersAndTheFieldToFocus)
{
    TConstrainedEdges edges;
    edges.AddEdge(QStringLiteral("A"), QStringLiteral("B"));
    edges.AddEdge(QStringLiteral("B"), QStringLiteral("C"));
    const auto rowOf = book({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    struct Case {
        const char *start, *end;
        int exclude, code, field;
    };
    // The third value is a row to leave out of the duplicate search, 0 for none; the last is the
    // field at fault, 1 for the start, 2 for the end, 0 when the edge is fine. "b"-"a" matches row
    // 1 reversed and is refused, but passes when row 1 itself is left out, as when that row is
    // being edited.
    const Case cases[] = {
        {"Z", "A", 0, terrain::checkNoVertex, 1}, {"A", "Z", 0, terrain::checkNoVertex, 2},
        {"No", "A", 0, terrain::checkNoVertex, 1}, // the heading is no point
        {"d", "D", 0, terrain::checkSameEnds, 2},   {"b", "a", 0, terrain::checkExists, 1},
        {"A", "b", 0, terrain::checkExists, 1},    {"b", "a", 1, terrain::checkOk, 0},
        {"A", "D", 0, terrain::checkOk, 0},
    };
    for (const Case &c : cases) {
        // Starts at a value no case expects, so an answer that leaves the field unset fails too.
        int field = -1;
        EXPECT_EQ(edges.CheckEdge({0, c.start, c.end}, c.exclude, rowOf, &field), c.code) << c.start << "-" << c.end;
        EXPECT_EQ(field, c.field) << c.start << "-" << c.end;
    }
    EXPECT_EQ(terrain::EdgeCheckMessage(terrain::checkExists), QStringLiteral("Spigolo esistente"));
    EXPECT_EQ(terrain::EdgeCheckMessage(terrain::checkSameEnds), QStringLiteral("Vertice iniziale e finale coincidente"));
}

TEST(ConstrainedEdges, PlusChainsJoinOnlyConsecutiveFlaggedPoints)
{
    // Rows 5, 6, 7 flagged, 8 not; 9 and 10 flagged again: a new chain.
    const QMap<int, QString> descriptions{{5, "+muro"}, {6, "a+"}, {7, "+"}, {8, "muro"}, {9, "+"}, {10, "+"}};
    // The plus may stand anywhere in the description. Rows 1 to 4 are not in the map and give an
    // empty text, which counts as not flagged. Row 8 breaks the chain, so 7 and 9 are not joined.
    const auto edges = terrain::PlusChainEdges(10, [&](int r) { return descriptions.value(r); });
    const std::vector<std::pair<int, int>> expected{{5, 6}, {6, 7}, {9, 10}};
    EXPECT_EQ(edges, expected);
}

TEST(ConstrainedEdges, BatchAppendAnswersAsTheCheckOneEdgeAtATime)
{
    // Random edges over a few names in either case, one of them missing from the book, added to
    // rows that already hold some edges: the batch and the edge-by-edge check keep the same rows.
    const auto rowOf = book({"A", "B", "C", "D", "E"});
    const QStringList pool{"A", "b", "C", "d", "e", "a", "B", "X"};
    // The fixed seed makes the same library draw the same edges on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pool.size()) - 1);
    std::vector<TConstrainedEdgeRow> batch;
    for (int i = 0; i < 400; ++i)
        batch.push_back({0, pool[pick(rng)], pool[pick(rng)]});
    TConstrainedEdges hashed, scanned;
    for (TConstrainedEdges *e : {&hashed, &scanned}) {
        e->AddEdge(QStringLiteral("a"), QStringLiteral("B"));
        // The blank row must be passed over by both ways of checking and still keep its place in
        // the listing.
        e->SetEdgeRow(e->Rows().Append(), {0, QStringLiteral(" "), QString()}); // a blank row
    }
    // Edges accepted earlier in the batch must count as existing for the later ones, just as the
    // loop below adds each accepted edge before checking the next.
    const std::vector<int> codes = hashed.AppendCheckedEdges(batch, rowOf);
    ASSERT_EQ(codes.size(), batch.size());
    std::map<int, int> seen;
    for (size_t i = 0; i < batch.size(); ++i) {
        const int code = scanned.CheckEdge(batch[i], 0, rowOf);
        EXPECT_EQ(codes[i], code) << i << " " << batch[i].start.toStdString() << "-" << batch[i].end.toStdString();
        ++seen[code];
        if (code == terrain::checkOk)
            scanned.SetEdgeRow(scanned.Rows().Append(), batch[i]);
    }
    EXPECT_EQ(hashed.Listing(), scanned.Listing());
    // Four codes: fine, missing vertex, same ends and existing. Five names allow ten undirected
    // edges and A-B is there already, so at most nine of the 400 can be accepted.
    EXPECT_EQ(seen.size(), 4U); // every answer met
    // Without a lookup no name can be found, so the missing vertex answer comes first even for
    // equal ends.
    EXPECT_TRUE(TConstrainedEdges().AppendCheckedEdges(batch, nullptr) == std::vector<int>(batch.size(), terrain::checkNoVertex));
}

TEST(ConstrainedEdges, ListingHasTheHeaderAndOneLineARow)
{
    TConstrainedEdges edges;
    edges.AddEdge(QStringLiteral("A"), QStringLiteral("B"));
    // The listing closes with an empty line.
    EXPECT_EQ(edges.Listing(), (QStringList{QStringLiteral("SPIGOLO\t\tVERTICEi\t\tVERTICEf"), QStringLiteral("1\t\tA\t\tB"), QString()}));
}

TEST(BoundaryFile, SavesThroughTheStoreAndKeepsTheEdges)
{
    QTemporaryDir dir;
    const QString vin = dir.filePath(QStringLiteral("prj.VIN"));
    TConstrainedEdges edges;
    edges.AddEdge(QStringLiteral("A"), QStringLiteral("B"));
    edges.SaveEdges(vin);
    TBoundaryVertices boundary;
    for (const char *n : {"P1", "P2", "P3"})
        boundary.AddVertex(QString::fromLatin1(n));
    boundary.SaveBoundary(vin);
    // The edges were saved without a blank line at the end; writing the boundary after them puts
    // one between the sections.
    EXPECT_EQ(testsupport::readBytes(vin), QByteArray("[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=A\r\nVERTICEf1=B\r\n\r\n"
                                                      "[FRONTIERA_EXT_DTM]\r\nNUM@=3\r\nVERTICE1=P1\r\nVERTICE2=P2\r\nVERTICE3=P3\r\n\r\n"));
    TBoundaryVertices back;
    EXPECT_TRUE(back.LoadBoundary(vin).isEmpty());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Name(3), QStringLiteral("P3"));
    // The edges read back after the boundary was written.
    TConstrainedEdges edgesBack;
    edgesBack.LoadEdges(vin);
    EXPECT_EQ(edgesBack.Count(), 1);
}

TEST(BoundaryFile, ACountBeyondTheKeysReadsWhatIsThereAndSaysSo)
{
    QTemporaryDir dir;
    const QString vin = dir.filePath(QStringLiteral("prj.VIN"));
    // The count promises nine vertices and two keys exist: both are kept and the returned message
    // reports the shortfall.
    testsupport::writeBytes(vin, "[FRONTIERA_EXT_DTM]\r\nNUM@=9\r\nVERTICE1=A\r\nVERTICE2=B\r\n");
    TBoundaryVertices boundary;
    EXPECT_FALSE(boundary.LoadBoundary(vin).isEmpty());
    EXPECT_EQ(boundary.Count(), 2);
}

TEST(BoundaryVertices, CheckRefusesMissingPointsAndRepeatsInAnyCase)
{
    TBoundaryVertices boundary;
    boundary.AddVertex(QStringLiteral("P7"));
    const auto rowOf = book({QStringLiteral("P7"), QStringLiteral("P8")});
    EXPECT_EQ(boundary.CheckVertex(QStringLiteral("p7"), 0, rowOf), terrain::checkExists);
    // Leaving out row 1 lets a vertex keep its own name, here in another case, without counting as
    // a repeat of itself.
    EXPECT_EQ(boundary.CheckVertex(QStringLiteral("p7"), 1, rowOf), terrain::checkOk);
    EXPECT_EQ(boundary.CheckVertex(QStringLiteral("P9"), 0, rowOf), terrain::checkNoVertex);
    EXPECT_EQ(terrain::VertexCheckMessage(terrain::checkExists), QStringLiteral("Esiste gia un Vertice con lo stesso nome"));
}

TEST(BoundaryVertices, TextSizeFollowsTheDrawingSettings)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("prj.TOP"));
    // The file does not exist yet, so this is the size used without settings.
    EXPECT_DOUBLE_EQ(terrain::BoundaryTextSize(top), 4.0);
    testsupport::writeBytes(top, "[PLANIMETRIE]\r\nSCALA@=500\r\nDIMTESTO@=0.3\r\n");
    EXPECT_DOUBLE_EQ(terrain::BoundaryTextSize(top), 3.0);
}
