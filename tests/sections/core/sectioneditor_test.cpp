// The section editor's layers, their storage and the point rows.
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"
#include "sections_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using foundation::TlistSezione;
using foundation::TSectionPoint;
using foundation::TSectionRecord;
using namespace sections;
using sectionstest::TProject;

namespace {

TSectionRecord section(int code)
{
    TSectionRecord r;
    r.Number = 1;
    r.Code = code;
    r.Name = QStringLiteral("S") + QString::number(code);
    return r;
}

void bind(TSectionEditor &editor, const TProject &p, int ticked = 0, bool unattended = true)
{
    editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, ticked);
    editor.ResetForFile(p.sez, unattended, false);
    editor.SetSection(section(7));
    editor.LoadLayers();
}

void setRows(TSectionEditor &editor, std::initializer_list<std::pair<double, double>> points)
{
    editor.SetPointRowCount(static_cast<int>(points.size()));
    int r = 0;
    for (const auto &[x, z] : points) {
        ++r;
        editor.WritePointRow(r, r, QStringLiteral("P") + QString::number(r), x, z);
    }
}

std::vector<double> offsets(const TlistSezione &list)
{
    std::vector<double> out;
    for (int i = 1; i <= list.count(); ++i) {
        TSectionPoint p;
        list.GetItem(i, p);
        out.push_back(p.progressive);
    }
    return out;
}

} // namespace

// The command text read back must be the text saved, in the same binding and from the file: a
// stored value keeps its line breaks until the file is read again.
TEST(SectionLayers, CommandTextReadsBackTheSameInTheBindingAndFromTheFile)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p);
    const QString saved = QStringLiteral("LINEA 0 0 1 1\r\n[CERCHIO]\r\n\r\nTESTO A=B\r\n");
    const QString expected = QStringLiteral("LINEA 0 0 1 1\r\n [CERCHIO]\r\nTESTO A=B\r\n");
    editor.SaveLayer(saved);
    editor.SetSection(section(7));
    EXPECT_EQ(editor.LoadLayers(), expected);

    editor.ResetForFile(QString(), true, false);
    EXPECT_TRUE(p.sezBytes().contains("[COMANDICAD@7]\r\nCOMANDI=\r\nLINEA 0 0 1 1\r\n [CERCHIO]\r\n"));
    bind(editor, p);
    EXPECT_EQ(editor.LoadLayers(), expected);
    // No phantom section was opened by the command text.
    EXPECT_EQ(editor.Store()->SectionLineCount(QStringLiteral("CERCHIO")), 0);

    editor.SaveLayer(QString());
    EXPECT_EQ(editor.LoadLayers(), QString());
}

// Without a sections file yet, layer saves go into a store that is written when released.
TEST(SectionLayers, SavesIntoAnAbsentFileAreWrittenOnRelease)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p);
    ASSERT_NE(editor.Store(), nullptr);
    setRows(editor, {{-1, 5}, {1, 6}});
    editor.SaveLayer(QString());
    editor.ResetForFile(QString(), true, false);
    EXPECT_TRUE(p.sezBytes().contains("[TERRENO7]\r\nNUMERO=2\r\nNo@1=1\r\nPICCHETTO@1=P1\r\nPROG@1=-1.000\r\nQUOTA@1=5.000\r\n"));

    // A store with no section bound writes nothing at all.
    TProject q;
    TSectionEditor idle;
    idle.ResetForFile(q.sez, true, false);
    idle.SaveLayer(QStringLiteral("X"));
    idle.ResetForFile(QString(), true, false);
    EXPECT_FALSE(QFile::exists(q.sez));
}

TEST(SectionLayers, LoadingKeepsVerticalStepsAndReloadsTheChosenLayer)
{
    TProject p;
    testsupport::writeBytes(p.sez, "[PROGETTO7]\r\nNUMERO=3\r\nPICCHETTO@1=A\r\nPROG@1=5.000\r\nQUOTA@1=1\r\n"
                                   "PICCHETTO@2=B\r\nPROG@2=5.0004\r\nQUOTA@2=2\r\nPICCHETTO@3=C\r\nPROG@3=x\r\nQUOTA@3=y\r\n"
                                   "[TERRENO7]\r\nNUMERO=1\r\nNo@1=1\r\nPICCHETTO@1=G\r\nPROG@1=0.000\r\nQUOTA@1=9.000\r\n");
    TSectionEditor editor;
    bind(editor, p);
    // A point whose numbers are no numbers is left out and named (it once read 0); the step at
    // 5 keeps both points.
    EXPECT_EQ(offsets(*editor.LayerList(1)), (std::vector<double>{5.0, 5.00001}));
    EXPECT_TRUE(editor.LoadDamageMessage().endsWith("[PROGETTO7] PROG@3=x\r\n[PROGETTO7] QUOTA@3=y"));
    EXPECT_EQ(editor.PointCount(), 1);
    EXPECT_EQ(editor.PointCell(1, 1), QStringLiteral("G"));

    // Changing the layer reloads everything from the store: unsaved rows are gone.
    setRows(editor, {{0, 1}, {1, 1}});
    editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 1);
    editor.LoadLayers();
    EXPECT_EQ(editor.PointCount(), 3);
    EXPECT_EQ(editor.PointCell(2, 2), QStringLiteral("5.0004"));
    EXPECT_EQ(offsets(*editor.LayerList(0)), (std::vector<double>{0.0}));
}

// The rows in the grid are the layer they were loaded for: a menu ticked on another layer
// meanwhile neither saves them there nor draws them as that layer; the next load takes it.
TEST(SectionLayers, RowsAreSavedUnderTheLayerTheyWereLoadedForWhateverTheMenuSaysSince)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p, 0);
    setRows(editor, {{-5, 1}, {5, 2}});
    editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 1);
    EXPECT_EQ(editor.CurrentLayerName(), QStringLiteral("TERRENO"));
    EXPECT_EQ(editor.LayerList(0)->count(), 2);
    editor.SaveLayer(QString());
    editor.CloseStore();
    const QByteArray bytes = testsupport::readBytes(p.sez);
    EXPECT_TRUE(bytes.contains("[TERRENO7]\r\nNUMERO=2\r\n")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("[PROGETTO7]")) << bytes.constData();

    // Bound again: the layer the menu ticks now is the one loaded.
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(section(7));
    editor.LoadLayers();
    EXPECT_EQ(editor.CurrentLayerName(), QStringLiteral("PROGETTO"));
    EXPECT_EQ(editor.PointCount(), 0);
    EXPECT_EQ(editor.LayerList(0)->count(), 2);
}

TEST(SectionLayers, ACountBeyondTheSectionIsCutToIt)
{
    TProject p;
    testsupport::writeBytes(p.sez, "[TERRENO7]\r\nNUMERO=2000000000\r\nPROG@1=1\r\n[PROGETTO7]\r\nNUMERO=1999999999\r\n");
    TSectionEditor editor;
    bind(editor, p);
    EXPECT_LE(editor.PointCount(), 2);
    EXPECT_LE(editor.LayerList(1)->count(), 1);
}

TEST(SectionPoints, OffsetsOutOfOrderAreRefusedUnlessUnattended)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p, 0, false);
    setRows(editor, {{-5, 1}, {0, 1}, {5, 1}});
    struct Case {
        int row;
        double offset;
        TWriteResult result;
    } cases[] = {
        {2, -5.0001, TWriteResult::Written},   {2, 5.00009, TWriteResult::Written},
        {2, -5.0002, TWriteResult::OutOfOrder}, {2, 5.0002, TWriteResult::OutOfOrder},
        {1, -1e9, TWriteResult::Written},       {3, 1e9, TWriteResult::Written},
        {0, 0.0, TWriteResult::Ignored},        {4, 0.0, TWriteResult::Ignored},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editor.WritePointRow(c.row, c.row, QStringLiteral("X"), c.offset, 0), c.result) << c.row << " " << c.offset;
    EXPECT_EQ(WrongOffsetMessage(), QStringLiteral("Valore errato della progressiva"));
    editor.SetUnattended(true);
    EXPECT_EQ(editor.WritePointRow(2, 2, QStringLiteral("X"), 1e6, 0), TWriteResult::Written);
}

TEST(SectionPoints, GridFromListRowsAndSuggestions)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p);
    TlistSezione list;
    for (double x : {2.346, -1.0}) {
        TSectionPoint pt;
        pt.progressive = x;
        pt.elevation = 3;
        list.AddItem(pt);
    }
    editor.FillGridFromList(list);
    EXPECT_EQ(editor.PointCell(2, 2), QStringLiteral("2.350"));
    EXPECT_EQ(editor.PointCell(2, 1), QStringLiteral("-1.000"));

    const int blank = editor.InsertBlankRow(2);
    EXPECT_EQ(blank, 3);
    TPointSuggestion s = editor.SuggestNewPoint(3, QStringLiteral("P"), 4);
    EXPECT_EQ(s.name, QStringLiteral("P4"));
    EXPECT_DOUBLE_EQ(s.offset, 12.35);
    EXPECT_DOUBLE_EQ(s.level, 3.0);
    editor.InsertBlankRow(1);
    s = editor.SuggestNewPoint(2, QStringLiteral("P"), 5);
    EXPECT_DOUBLE_EQ(s.offset, (-1.0 + 2.35) / 2);
    editor.RemoveBlankRows();
    EXPECT_EQ(editor.PointCount(), 2);
    EXPECT_EQ(editor.PointCell(0, 2), QStringLiteral("2"));

    editor.SetPointRowCount(0);
    editor.InsertBlankRow(0);
    s = editor.SuggestNewPoint(1, QStringLiteral("P"), 1);
    EXPECT_EQ(s.offset, 0.0);
    EXPECT_EQ(s.level, 0.0);

    EXPECT_EQ(TSectionEditor::LayerCadLayer(1), 34);
    EXPECT_EQ(TSectionEditor::LayerCadLayer(9), 42);
    EXPECT_EQ(TSectionEditor::LayerCadLayer(10), 34);
}

TEST(SectionPoints, NearestRowFirstWinsTies)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p);
    EXPECT_EQ(editor.NearestPointRow(0, 0), -1);
    setRows(editor, {{-1, 0}, {1, 0}, {4, 3}});
    EXPECT_EQ(editor.NearestPointRow(0, 0), 1);
    EXPECT_EQ(editor.NearestPointRow(3, 4), 3);
}

TEST(SectionPartials, PagesFromPointsAndPointsFromPages)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p);
    TSectionRecord s = section(7);
    s.Levels[0] = 100.0;
    editor.SetSection(s);
    setRows(editor, {{-5, 99}, {-2, 101}, {-0.0005, 100}, {0, 100.5}, {3, 98}});
    const TPartialGrids g = editor.FillPartialGrids();
    ASSERT_EQ(g.left.size(), 2u);
    EXPECT_DOUBLE_EQ(g.left[0].partial, 2.0);
    EXPECT_DOUBLE_EQ(g.left[0].difference, 1.0);
    EXPECT_DOUBLE_EQ(g.left[1].partial, 3.0);
    // The point at -0.0005, too close to the origin for a left partial, is the first on the
    // right: no point is on neither page.
    ASSERT_EQ(g.right.size(), 3u);
    // (the row holds the offset to the millimetre: -0.001)
    EXPECT_NEAR(g.right[0].partial, -0.001, 1e-9);
    EXPECT_NEAR(g.right[1].partial, 0.001, 1e-9);
    EXPECT_DOUBLE_EQ(g.right[2].partial, 3.0);
    EXPECT_DOUBLE_EQ(g.right[2].difference, -2.0);
    EXPECT_EQ(g.left[0].name, QStringLiteral("P2"));
    EXPECT_EQ(g.right[2].name, QStringLiteral("P5"));

    // Rebuilt: the points keep their stake names; a row added on a page is named by its number.
    TPartialGrids edited = g;
    edited.left[1].partial = 4.0;
    edited.right.push_back(TPartialRow{2.0, 0.0, QString()});
    EXPECT_TRUE(editor.PointsFromPartialGrids(edited));
    ASSERT_EQ(editor.PointCount(), 6);
    const char *expected[][3] = {{"P1", "-6.000", "99.000"}, {"P2", "-2.000", "101.000"}, {"P3", nullptr, "100.000"},
                                 {"P4", "0.000", "100.500"}, {"P5", "3.000", "98.000"},   {"6", "5.000", "100.000"}};
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 3; ++c)
            if (expected[r - 1][c - 1])
                EXPECT_EQ(editor.PointCell(c, r), QString::fromLatin1(expected[r - 1][c - 1])) << r << c;

    setRows(editor, {{1, 1}});
    EXPECT_TRUE(editor.FillPartialGrids().left.empty());
    EXPECT_TRUE(editor.FillPartialGrids().right.empty());
}

// Mended: a section's points holding "nan", "inf" or "1e999" read as 0, and a count beyond the
// rows a cut file still holds gave rows of 0, all without a word. Such points are left out of
// their layer (in the current layer's grid the text stays for the user to mend), only the rows
// that are there are read, and one message names the file and the values.
TEST(SectionLayers, WildNumbersAndCutRowsOfADamagedFileAreNamedNotZero)
{
    TProject p;
    testsupport::writeBytes(p.sez, "[GENERALI]\r\nNUMERO=1\r\n[SEZIONE1]\r\nCODICE=7\r\n"
                                   "[PROGETTO7]\r\nNUMERO=3\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=0\r\nQUOTA@1=10\r\n"
                                   "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=nan\r\nQUOTA@2=11\r\n"
                                   "No@3=3\r\nPICCHETTO@3=C\r\nPROG@3=5\r\nQUOTA@3=1e999\r\n"
                                   "[TERRENO7]\r\nNUMERO=99\r\nNo@1=1\r\nPICCHETTO@1=D\r\nPROG@1=0\r\nQUOTA@1=100\r\n"
                                   "No@2=2\r\nPICCHETTO@2=E\r\nPROG@2=inf\r\nQUOTA@2=101\r\n");
    TSectionEditor editor;
    bind(editor, p);
    ASSERT_EQ(editor.LayerCount(), 2);
    EXPECT_EQ(offsets(*editor.LayerList(1)), std::vector<double>{0});
    ASSERT_EQ(editor.PointCount(), 2);
    EXPECT_EQ(editor.PointCell(2, 2), "inf");
    editor.RebuildCurrentList();
    EXPECT_EQ(offsets(*editor.LayerList(0)), std::vector<double>{0});
    EXPECT_EQ(editor.LoadDamageMessage().split("\r\n"),
              QStringList({"Il file " + p.sez + " è danneggiato: valori non validi ignorati", "[PROGETTO7] PROG@2=nan",
                           "[PROGETTO7] QUOTA@3=1e999", "[TERRENO7] NUMERO=99", "[TERRENO7] PROG@2=inf"}));
}

// A layer's rows are read in one pass over its section: a hand-edited file (keys in another
// case and order, a key repeated, a row number with a leading zero, a row beyond the count, a
// missing cell) reads as the store reads each key on its own.
TEST(SectionLayers, HandEditedRowsReadAsTheStoreReadsEachKey)
{
    TProject p;
    testsupport::writeBytes(p.sez, "[TERRENO7]\r\nNUMERO=4\r\nquota@2=12\r\nNo@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-3\r\nQUOTA@1=10\r\n"
                                   "prog@1=99\r\nPROG@02=7\r\nPicchetto@2=B\r\nPROG@2=2\r\nPROG@3=4\r\nQUOTA@3=13\r\n"
                                   "PROG@5=8\r\nQUOTA@5=15\r\nNo@2\r\n"
                                   "[PROGETTO7]\r\nNUMERO=3\r\nPICCHETTO@3=Z\r\nPROG@3=6\r\nQUOTA@3=3\r\n"
                                   "PROG@1=1\r\nQUOTA@1=1\r\nPiCcHeTtO@1=X\r\nPICCHETTO@1=Y\r\n");
    TSectionEditor editor;
    bind(editor, p);
    ASSERT_EQ(editor.PointCount(), 3); // row 4 has no line: cut off; row 5 is beyond the count
    foundation::TBigIniFile ini(p.sez);
    for (int r = 1; r <= 3; ++r)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(editor.PointCell(j, r), ini.ReadString("TERRENO7", PointHeaderTexts()[j] + "@" + QString::number(r), "0"))
                << r << ' ' << j;
    EXPECT_EQ(editor.PointCell(2, 1), "-3");
    EXPECT_EQ(editor.PointCell(2, 2), "2");
    EXPECT_EQ(editor.PointCell(3, 2), "12");
    EXPECT_EQ(editor.PointCell(1, 3), "0");

    // Row 2 has no line of its own: a point at 0 without a name, as a key read alone gives.
    TlistSezione *project = editor.LayerList(1);
    ASSERT_EQ(project->count(), 3);
    QStringList names;
    for (int i = 1; i <= project->count(); ++i) {
        TSectionPoint point;
        project->GetItem(i, point);
        names << point.name;
    }
    EXPECT_EQ(names, (QStringList{"", "X", "Z"}));
    EXPECT_EQ(offsets(*project), (std::vector<double>{0, 1, 6}));
}

// A file that cannot be written (a folder stands where it was): the save that must know raises
// and leaves the layer counted as changed; letting go of the file, which scope guards do, never
// raises (a raise there ended the program) and does not tell the same failure again; a change
// made since and never saved is told once, through the write-failure handler.
TEST(SectionLayers, LettingGoOfAFileThatCannotBeWrittenNeverRaises)
{
    TProject p;
    TSectionEditor editor;
    bind(editor, p, 0);
    setRows(editor, {{-5, 1}, {5, 2}});
    const QByteArray before = testsupport::readBytes(p.sez);
    QFile::remove(p.sez);
    ASSERT_TRUE(QDir().mkdir(p.sez));
    QStringList told;
    foundation::TBigIniFile::SetWriteFailureHandler([&](const QString &message) { told << message; });
    EXPECT_THROW(editor.SaveLayer(QString(), true), foundation::EInOutError);
    EXPECT_TRUE(editor.ChangedSinceLoad(QString()));
    EXPECT_NO_THROW(editor.ResetForFile(QString(), true, false));
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();

    ASSERT_TRUE(QDir().rmdir(p.sez));
    testsupport::writeBytes(p.sez, before);
    bind(editor, p, 0);
    setRows(editor, {{-4, 1}, {4, 2}});
    editor.SaveLayer(QString());
    QFile::remove(p.sez);
    ASSERT_TRUE(QDir().mkdir(p.sez));
    EXPECT_NO_THROW(editor.ResetForFile(QString(), true, false));
    foundation::TBigIniFile::SetWriteFailureHandler(nullptr);
    EXPECT_EQ(told.size(), 1);
    QDir().rmdir(p.sez);
}
