// The items of a road template at a section, the quantities file and its exports.
#include "sections/core/QuantityBill.h"

#include "platform/core/fileset.h"
#include "sections/core/DerivedRecord.h"
#include "sections_fixture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>

using namespace sections;

namespace {

// Shared baseline that each test alters. In the pairs, index 0 is the left side and index 1 the
// right. The edges at -9 and 8.5 give the 17.5 m width seen in the improvement items.
TQuantityInputs roadInputs()
{
    TQuantityInputs in;
    in.codes = DefaultQuantityCodes();
    in.halfWidth = {5.0, 5.0};
    in.sidewalk = {1.5, 0.0};
    in.median = 0.5;
    in.sidewalkGutter = 0.25;
    in.gutter = {true, true}; // the right one has no sidewalk: no gutter
    in.wearing = 0.04;
    in.binder = 0.06;
    in.base = 0.1;
    in.cemented = 0.2;
    in.subbase = 0.3;
    in.sectionKind = 1;
    in.edgeOffset = {-9.0, 8.5};
    return in;
}

// Only the stem height varies, so a height in a formula tells which of two walls was counted.
TQuantityWall wall(double h)
{
    TQuantityWall g;
    g.stemHeight = h;
    g.depth = 1.0;
    g.leanConcrete = 0.1;
    g.drainWidth = 0.5;
    g.stemTop = 0.3;
    g.stemBase = 0.6;
    g.footingWidth = 2.5;
    g.footingHeight = 0.8;
    g.backFace = 3.2;
    return g;
}

} // namespace

// Thicknesses appear in centimetres, hence the factor 100: 0.04 m over 7.75 m gives 4.00 * 7.75 =
// 31. The improvement is billed twice, as excavation in item 6 and as laid material in item 9,
// each 17.5 * 0.5 = 8.75.
TEST(QuantityFormulas, PavingCoursesAndImprovementUnderFill)
{
    TQuantityInputs in = roadInputs();
    in.fillImprovement = 0.5;
    const TQuantityItems items = QuantityFormulas(in);
    ASSERT_EQ(items.size(), 22u);
    // w = 10 - 1.5 - 0.5 - 0.25 = 7.75
    const struct {
        int item;
        const char *code;
        double quantity;
        const char *formula;
    } cases[] = {
        {1, "Bitume0001", 0.04 * 100 * 7.75, "( 4.00 * 7.75 )"},
        {2, "Bitume0002", 0.06 * 100 * 7.75, "( 6.00 * 7.75 )"},
        {4, "Misto0001", 0.2 * 7.75, "( 0.20 * 7.75 )"},
        {5, "Fondaz0001", 0.3 * 7.75, "( 0.30 * 7.75 )"},
        {6, "Scavo0001", 17.5 * 0.5, "0 + ( 17.50 * 0.50 )"},
        {9, "Fondaz0002", 17.5 * 0.5, "( 17.50 * 0.50 )"},
        {7, "Rilev0001", 0, ""},
        {8, "Dreno0001", 0, "0"},
        {14, "Cunetta0001", 0, "0"},
        {16, "Marciap0001", 1, "1"},
        {17, "ScavoFondaz1", 0, ""},
        {18, "Impalcato1", 0, "0"},
        {21, "Gabbionata001", 0, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(items[static_cast<std::size_t>(c.item)].code, c.code);
        EXPECT_NEAR(items[static_cast<std::size_t>(c.item)].quantity, c.quantity, 1e-9);
        EXPECT_EQ(items[static_cast<std::size_t>(c.item)].formula, c.formula);
    }
    // Cubic metres: no factor 100.
    in.unitSquareMetreCm = false;
    EXPECT_EQ(QuantityFormulas(in)[1].formula, "( 0.04 * 7.75 )");
}

// The same inputs are changed step by step, so each stage inherits what the earlier ones set.
TEST(QuantityFormulas, ViaductTunnelAndCounts)
{
    TQuantityInputs in = roadInputs();
    in.sectionKind = 5;
    TQuantityItems items = QuantityFormulas(in);
    // On the viaduct the courses below the wearing one drop to zero, while the deck in item 18
    // takes the full 5 + 5 = 10 m, sidewalks included.
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(items[static_cast<std::size_t>(i)].quantity, 0.0);
        EXPECT_EQ(items[static_cast<std::size_t>(i)].formula, "0");
    }
    EXPECT_EQ(items[1].formula, "( 4.00 * 7.75 )");
    EXPECT_EQ(items[18].formula, "10.00");
    EXPECT_EQ(items[18].quantity, 10.0);

    in.sectionKind = 6;
    items = QuantityFormulas(in);
    EXPECT_EQ(items[19].formula, "1");
    EXPECT_EQ(items[18].formula, "0");

    // Cut left, fill right with its ditch and guard rail; two sidewalks.
    in.sectionKind = 3;
    in.ditchOnFill = {true, true};
    in.guardRail = {true, true};
    in.guardRailWidth = {0.5, 0.5};
    in.sidewalk = {1.5, 1.0};
    items = QuantityFormulas(in);
    // The cut side counts one ditch and the fill side adds its own. The guard rail is set on both
    // sides but counts once, on the fill.
    EXPECT_EQ(items[14].formula, "2");
    EXPECT_EQ(items[15].formula, "1");
    EXPECT_EQ(items[16].formula, "2");
}

TEST(QuantityFormulas, WallsWithGabionsOnOneSide)
{
    TQuantityInputs in = roadInputs();
    in.sectionKind = 4; // cut both sides
    in.wall = {true, true};
    in.walls = {wall(3.0), wall(2.0)};
    in.cutGabions = {true, false};
    in.gabionCourses = {3.0, 0.0};
    in.gabionSlopeHeight = {4.5, 0.0};
    in.refillArea = {0.0, 1.25};
    const TQuantityItems items = QuantityFormulas(in);
    // The left side has gabions, so its wall gives only the leading "0" and the 2.00 of the right
    // wall appears. The footing's 0.70 is its 0.8 height less 0.1 of lean concrete.
    EXPECT_EQ(items[8].formula, "0 + ( 0.50 * 2.00 )");
    EXPECT_EQ(items[10].formula, "0 + ( 2.50 * 0.70 )");
    EXPECT_EQ(items[11].formula, "0 + ( ( 0.60 + 0.30 )/2* 2.00 )");
    EXPECT_NEAR(items[11].quantity, 0.9, 1e-12);
    EXPECT_EQ(items[12].formula, "0 + ( 2.50 * 0.10 )");
    EXPECT_EQ(items[13].formula, "0 + ( 2* 0.70 + 2.00 + 3.20 )");
    EXPECT_NEAR(items[13].quantity, 6.6, 1e-12);
    // Foundation excavation counts both walls.
    EXPECT_EQ(items[17].formula, "( 2.50 * 1.80 ) + ( 2.50 * 1.80 )");
    EXPECT_EQ(items[20].formula, "1.25");
    // 3 courses of 1.5 m: 3 * 1.5 * 1.5 * 4 / 2 = 13.5.
    EXPECT_EQ(items[21].formula, "13.50");
    EXPECT_NEAR(items[21].quantity, 13.5, 1e-12);

    // Gabions on the right alone: the term follows the starting "0".
    in.cutGabions = {false, true};
    in.gabionCourses = {0.0, 2.0};
    in.gabionSlopeHeight = {0.0, 2.0};
    EXPECT_EQ(QuantityFormulas(in)[21].formula, "0 + 3.00");
}

TEST(TQuantitiesFile, SectionsByFirstLineWithRawLines)
{
    sectionstest::TProject project;
    TQuantitiesFile file;
    file.SetProjectFile(project.dir.filePath("PRJ.POL"));
    EXPECT_EQ(file.FileName(), project.dir.filePath("PRJ.COMPUTI"));
    file.ClearFile();
    ASSERT_TRUE(file.OpenFile());
    file.AddQuantityLine("Scavo0001", "Tratto S1-S2 ( 12.00 * 20.00 ) = 240.00");
    // The trailing blank is trimmed from the code, so the section is found later as "Bitume0001".
    file.AddQuantityLine("Bitume0001 ", "( 4.00 * 7.75 ) = 31.00");
    file.AddQuantityLine("Scavo0001", "Tratto S2-S3 = 10.00");
    // A blank code or a blank text adds nothing, so Cls0001 gets no section either.
    file.AddQuantityLine("  ", "ignored");
    file.AddQuantityLine("Cls0001", "   ");
    // Sections keep the order in which their codes first appeared, and the third line joins the
    // existing Scavo0001 instead of opening a second one.
    EXPECT_EQ(file.SectionNames(), (QStringList{"Scavo0001", "Bitume0001"}));
    EXPECT_EQ(file.QuantityLines("Scavo0001"), "Tratto S1-S2 ( 12.00 * 20.00 ) = 240.00\r\nTratto S2-S3 = 10.00\r\n");
    EXPECT_EQ(file.QuantityLines("Assente"), "");
    ASSERT_TRUE(file.CloseFile());
    EXPECT_EQ(testsupport::readBytes(file.FileName()),
              QByteArray("[Scavo0001]\r\nQUANTITA=\r\nTratto S1-S2 ( 12.00 * 20.00 ) = 240.00\r\nTratto S2-S3 = 10.00\r\n\r\n"
                         "[Bitume0001]\r\nQUANTITA=\r\n( 4.00 * 7.75 ) = 31.00\r\n\r\n"));

    // Read back, a line adds to its code's section; the texts shown and exported.
    ASSERT_TRUE(file.OpenFile());
    file.AddQuantityLine("Bitume0001", "seconda");
    // SectionLines keeps the "QUANTITA=" header line, which QuantityLines and the exports leave
    // out.
    EXPECT_EQ(file.SectionLines("Bitume0001"), (QStringList{"QUANTITA=", "( 4.00 * 7.75 ) = 31.00", "seconda"}));
    EXPECT_EQ(file.SelectedText({"Bitume0001"}), "Codice : Bitume0001\r\nQUANTITA=\r\n( 4.00 * 7.75 ) = 31.00\r\nseconda\r\n");
    EXPECT_EQ(ExportLines(file, "13/12/26"),
              (QStringList{". Scavo0001 1 1 13/12/26", "Tratto S1-S2 ( 12.00 * 20.00 ) = 240.00", "Tratto S2-S3 = 10.00", "",
                           ". Bitume0001 1 1 13/12/26", "( 4.00 * 7.75 ) = 31.00", "seconda", ""}));
    EXPECT_EQ(ImportFileLines(file, "13/12/26").first(), ".|Scavo0001|1|1|13/12/26");
    QString error;
    ASSERT_TRUE(WriteQuantityExports(file, project.dir.filePath("PRJ.POL"), "A.1", "13/12/26", &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(project.dir.filePath("Exp_c.txt")));
    // The axis name is cut at its dot, so "A.1" gives a file named with "A" alone.
    EXPECT_TRUE(testsupport::readBytes(project.dir.filePath("PRJ##A.IMPORTLBK")).startsWith(".|Scavo0001|1|1|13/12/26\r\n"));

    // A missing file opens empty.
    file.ClearFile();
    ASSERT_TRUE(file.OpenFile());
    EXPECT_TRUE(file.SectionNames().isEmpty());
    EXPECT_TRUE(file.CloseFile());
    // Closing with no sections creates no file.
    EXPECT_FALSE(QFile::exists(file.FileName()));
}

// Mended: a run that keeps no quantities (a volumes run that stopped, which clears the earlier
// run's files, or one that made none) removed the quantities file beside the file set, so the
// action given up (a failure after it, a kill before its end) put back the record, the export
// and the import file of the earlier run, but not its quantities.
TEST(TQuantitiesFile, ARunKeepingNoQuantitiesGivenUpPutsTheEarlierQuantitiesBack)
{
    sectionstest::TProject project;
    const QString pol = project.dir.filePath("PRJ.POL");
    TQuantitiesFile earlier;
    earlier.SetProjectFile(pol);
    ASSERT_TRUE(earlier.OpenFile());
    earlier.AddQuantityLine("Scavo0001", "Tratto S1-S2 = 240.00");
    QString error;
    ASSERT_TRUE(WriteQuantityFamily(earlier, pol, "A", ExportLines(earlier, "13/12/26"), ImportFileLines(earlier, "13/12/26"),
                                    {{TDerivedRecord::QuantitiesRecordFile(earlier.FileName()), {"record"}}}, &error))
        << error.toStdString();
    // A snapshot of names and contents of the whole folder, so a file left over after the roll
    // back fails the test as well as a missing one.
    const QMap<QString, QByteArray> before = testsupport::folderFiles(project.dir.path());
    ASSERT_TRUE(before.contains("PRJ.COMPUTI"));
    // Both ways of ending without quantities: clearing the family outright, and writing it from a
    // quantities object that never received a line.
    const std::function<bool()> runs[] = {
        [&] { return ClearQuantityFamily(pol, "A", &error); },
        [&] {
            TQuantitiesFile none;
            none.SetProjectFile(pol);
            return WriteQuantityFamily(none, pol, "A", {"export"}, {"import"}, {}, &error);
        },
    };
    for (const auto &run : runs) {
        platform::FileSet action;
        {
            // The scope makes the run's file changes belong to the action; it closes before the
            // roll back below.
            const platform::FileSetScope writing(action);
            ASSERT_TRUE(run()) << error.toStdString();
        }
        // Shows that the run really removed the file, so finding it again afterwards is the work
        // of the roll back.
        EXPECT_FALSE(QFile::exists(earlier.FileName()));
        action.rollBack();
        // The restored folder is also the starting point of the second run.
        EXPECT_EQ(testsupport::folderFiles(project.dir.path()), before);
    }
}
