// The sections list: rows as texts, the list sections of the file, codes and links.
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"
#include "sections/core/SectionsStore.h"
#include "sections_fixture.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"

#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <QFile>
#include <gtest/gtest.h>

using foundation::TSectionRecord;
using namespace sections;
using sectionstest::TProject;

namespace {

TSectionRecord trace(const QString &name, double e1, double n1, double e2, double n2, double origin = 0.0)
{
    TSectionRecord r;
    r.Name = name;
    r.E1 = e1;
    r.N1 = n1;
    r.E2 = e2;
    r.N2 = n2;
    r.Origin = origin;
    r.TemplateFamily = QStringLiteral("0");
    return r;
}

// A list bound to the project with `n` sections S1..Sn, traces one above the other.
void fill(TSectionsList &list, const TProject &p, int n)
{
    list.ResetForFile(p.sez, false);
    list.LoadSections();
    for (int i = 1; i <= n; ++i) {
        list.AppendSection();
        list.SetSectionRow(i, trace(QStringLiteral("S%1").arg(i), 0, 10.0 * i, 20, 10.0 * i, 10));
    }
}

} // namespace

TEST(SectionsFile, NewProjectFileHoldsOnlyTheGeneralSection)
{
    TProject p;
    TSectionsList list;
    list.ResetForFile(p.sez, false);
    list.SaveSections();
    EXPECT_EQ(p.sezBytes(), QByteArray("[GENERALI]\r\nNUMERO=0\r\nUCODICE=0\r\n\r\n"));
}

// Sections saved through the list and the editor, one of them deleted: the file is compared
// with one written out by hand (Windows-1252, CR LF, keys in their order, no "SEZIONE3" left
// by the shorter save, the deleted code purged, the command text's "[" line led by a blank).
TEST(SectionsFile, ListAndEditorSaveTheHandCheckedFile)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 3);
    TSectionRecord s1 = list.GetSectionRow(1);
    s1.Comment = QStringLiteral("bordo è");
    s1.Levels[0] = 100.5;
    s1.LevelFlags = 1;
    list.SetSectionRow(1, s1);
    TSectionRecord s3 = list.GetSectionRow(3);
    s3.Axis = QStringLiteral("A1");
    s3.Progressive = 25.5;
    list.SetSectionRow(3, s3);
    list.SaveSections();

    TSectionEditor editor;
    editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 0);
    for (int row : {2, 3}) {
        editor.ResetForFile(p.sez, true, false);
        editor.SetSection(list.GetSectionRow(row));
        editor.LoadLayers();
        editor.SetPointRowCount(2);
        editor.WritePointRow(1, 1, QStringLiteral("P1"), -10, 100.2);
        editor.WritePointRow(2, 2, QStringLiteral("P2"), 10.004, 99.8);
        editor.SaveLayer(QStringLiteral("LINEA 0 0 1 1\r\n\r\n[BLOCCO]\r\nFINE"));
    }
    editor.ResetForFile(QString(), true, false);

    list.DeleteRows(2, 2, true);
    list.SaveSections();

    QFile expected(testsupport::dataPath(QStringLiteral("sections/PRJ.SEZ")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.sezBytes(), expected.readAll());
}

TEST(SectionsRows, RowsKeepTextsAndReadThemBack)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 1);
    TSectionRecord r = list.GetSectionRow(1);
    r.E1 = 2.6754;
    r.Name = QString(300, u'x');
    list.SetSectionRow(1, r);
    EXPECT_EQ(list.Cell(kColE1, 1), QStringLiteral("2.675"));
    EXPECT_EQ(list.GetSectionRow(1).Name.size(), 255);

    struct Case {
        int column;
        const char *text;
        double real;
        int integer;
    } cases[] = {
        {kColN1, "12.5", 12.5, 13},   {kColN1, "1,5", 0.0, 0},   {kColN1, "abc", 0.0, 0},
        {kColN1, " 3", 3.0, 3},       {kColN1, "-2.5", -2.5, -3}, {kColN1, "1e40", 1e40, 2147483647},
    };
    for (const Case &c : cases) {
        list.SetCell(c.column, 1, QString::fromLatin1(c.text));
        EXPECT_EQ(list.GetSectionRow(1).N1, c.real) << c.text;
        list.SetCell(kColTemplateNumber, 1, QString::fromLatin1(c.text));
        EXPECT_EQ(list.GetSectionRow(1).TemplateNumber, c.integer) << c.text;
    }
    EXPECT_EQ(list.GetSectionRow(0).Number, 0);
    EXPECT_EQ(list.GetSectionRow(2).Number, 0);
    EXPECT_EQ(list.RowOfCode(99), -1);
}

TEST(SectionsFile, DeletingPurgesEveryPartOfTheCodeAndCodesAreNeverReused)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 8);
    list.SaveSections();
    {
        auto store = TSectionsStore::Acquire(p.sez);
        for (const char *section : {"TERRENO5", "PROGETTO5", "COMANDICAD@5", "DATITAGLIOSEZ@5", "EX_STRADALE_@5",
                                    "STRUTTURA_MURO_@5", "TERRENO6"})
            store->Ini().WriteString(QString::fromLatin1(section), QStringLiteral("NUMERO"), QStringLiteral("0"));
        store->Flush();
    }
    list.DeleteRows(5, 7, true);
    ASSERT_EQ(list.DeletedCodes(), (std::vector<std::int32_t>{5, 6, 7}));
    list.SaveSections();

    const QByteArray file = p.sezBytes();
    for (const char *gone : {"[TERRENO5]", "[PROGETTO5]", "[COMANDICAD@5]", "[DATITAGLIOSEZ@5]", "[EX_STRADALE_@5]",
                             "[STRUTTURA_MURO_@5]", "[TERRENO6]"})
        EXPECT_FALSE(file.contains(gone)) << gone;
    // The longer earlier save leaves no group beyond the count.
    EXPECT_TRUE(file.contains("[SEZIONE5]"));
    for (const char *gone : {"[SEZIONE6]", "[SEZIONE7]", "[SEZIONE8]"})
        EXPECT_FALSE(file.contains(gone)) << gone;

    TSectionsList again;
    again.ResetForFile(p.sez, false);
    again.LoadSections();
    ASSERT_EQ(again.SectionCount(), 5);
    EXPECT_EQ(again.CodeOfRow(5), 8);
    EXPECT_EQ(again.RowOfCode(8), 5);
    EXPECT_EQ(again.CodeOfRow(again.InsertBlankRow(5)), 9);
}

TEST(SectionsFile, CodesOfSectionsSavedOnlyByTheEditorAreNotGivenAgain)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 1);
    list.SaveSections();
    // A new section whose layer the editor saved, while the list itself was never saved.
    list.AppendSection();
    TSectionEditor editor;
    editor.SetLayerMenu({QStringLiteral("TERRENO")}, 0);
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(list.GetSectionRow(2));
    editor.SetPointRowCount(1);
    editor.WritePointRow(1, 1, QStringLiteral("P"), 0, 1);
    editor.SaveLayer(QString());
    editor.ResetForFile(QString(), true, false);

    TSectionsList again;
    again.ResetForFile(p.sez, false);
    again.LoadSections();
    EXPECT_EQ(again.LastCode(), 2);
    EXPECT_EQ(again.CodeOfRow(again.InsertBlankRow(1)), 3);
}

TEST(SectionsFile, ACountBeyondWhatTheFileHoldsIsCutWithAMessage)
{
    TProject p;
    testsupport::writeBytes(p.sez, "[GENERALI]\r\nNUMERO=2000000000\r\nUCODICE=1\r\n[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=A\r\nE1=x\r\n");
    TSectionsList list;
    list.ResetForFile(p.sez, true);
    const QString warning = list.LoadSections();
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_LE(list.SectionCount(), 2);
    EXPECT_EQ(list.GetSectionRow(1).Name, QStringLiteral("A"));
    EXPECT_EQ(list.GetSectionRow(1).E1, 0.0);
}

// The list and the editor share one copy of the file: a list save while the editor is bound
// reaches the file at once and is not undone when the editor lets go.
TEST(SectionsStore, ListSaveWhileTheEditorIsBoundSurvivesTheEditorsRelease)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 3);
    list.SaveSections();

    TSectionEditor editor;
    editor.SetLayerMenu({QStringLiteral("TERRENO")}, 0);
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(list.GetSectionRow(1));
    editor.SetPointRowCount(1);
    editor.WritePointRow(1, 1, QStringLiteral("P"), 0, 1);
    editor.SaveLayer(QString());

    list.DeleteRows(3, 3, true);
    list.SaveSections();
    EXPECT_TRUE(p.sezBytes().contains("NUMERO=2\r\n"));

    editor.ResetForFile(QString(), true, false);
    const QByteArray file = p.sezBytes();
    EXPECT_TRUE(file.contains("[GENERALI]\r\nNUMERO=2\r\n"));
    EXPECT_TRUE(file.contains("[TERRENO1]"));
}

TEST(SectionsStore, NewBookEmptiesTheFileAndTheEditorsCopy)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 2);
    list.SaveSections();
    TSectionEditor editor;
    editor.SetLayerMenu({QStringLiteral("TERRENO")}, 0);
    editor.ResetForFile(p.sez, true, false);

    list.NewBook();
    EXPECT_EQ(list.SectionCount(), 0);
    EXPECT_EQ(p.sezBytes(), QByteArray());
    EXPECT_EQ(editor.Store()->Ini().ReadInteger(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), -1), -1);
    editor.ResetForFile(QString(), true, false);
    EXPECT_EQ(p.sezBytes(), QByteArray());
}

TEST(SectionsRows, LevelsOriginsAndDirections)
{
    TProject p("[SEZIONE]\r\nFLAGORIENTSEZ@=1\r\n[PLANIMETRIE]\r\nDIMTESTO@=0.3\r\nSCALA@=500\r\n");
    TSectionsList list;
    fill(list, p, 2);
    EXPECT_DOUBLE_EQ(list.PlanTextSize(), 1.5);
    list.SetSectionLevel(1, 1, true, 7.0);
    list.SetSectionLevel(1, 1, false, 12.5);
    EXPECT_EQ(list.Cell(kColLevel0 + 1, 1), QStringLiteral("12.500"));
    EXPECT_EQ(list.Cell(kColLevelFlags, 1), QStringLiteral("0"));
    list.SetSectionLevel(3, 1, true, 1.0);
    EXPECT_EQ(list.GetSectionRow(1).LevelFlags, 8);
    EXPECT_EQ(list.RowProfilePoint(3, 1).elevation, 1.0);
    EXPECT_EQ(list.RowProfilePoint(3, 1).flag, 1);
    EXPECT_EQ(list.RowProfilePoint(0, 1).flag, 0);

    // Trace (0,10)-(20,10), origin 10 along it; oriented sections look left of the trace.
    const TOriginAndDirection od = list.SectionOriginAndDirection(1);
    EXPECT_DOUBLE_EQ(od.e, 10.0);
    EXPECT_DOUBLE_EQ(od.n, 10.0);
    EXPECT_NEAR(od.azimuthGon, 0.0, 1e-9);

    list.SetSectionRow(2, trace(QStringLiteral("D"), 5, 5, 5, 5, 3));
    EXPECT_DOUBLE_EQ(list.SectionOrigin(2).x, 5.0);
    EXPECT_DOUBLE_EQ(list.SectionOrigin(2).y, 5.0);
    EXPECT_EQ(list.SectionOriginAndDirection(2).azimuthGon, 0.0);
    EXPECT_EQ(list.SectionOriginAndDirection(2).e, 0.0);
}

TEST(SectionsLinks, LinkAndUnlink)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 4);
    list.LinkChildSections(1, 1, 2);
    EXPECT_EQ(list.GetSectionRow(1).RightChildCode, 0);
    EXPECT_EQ(list.GetSectionRow(2).ParentCode, 0);

    list.LinkChildSections(1, 2, 0);
    EXPECT_EQ(list.GetSectionRow(1).LeftChildCode, 2);
    EXPECT_EQ(list.GetSectionRow(1).RightChildCode, 0);
    EXPECT_EQ(list.GetSectionRow(2).ParentCode, 1);
    list.LinkChildSections(1, 2, 3);
    const TRelatedRows rows = list.RelatedSectionRows(1);
    EXPECT_TRUE(rows.found);
    EXPECT_EQ(rows.leftRow, 2);
    EXPECT_EQ(rows.rightRow, 3);
    EXPECT_EQ(list.RelatedSectionLabels(2).parent, QStringLiteral(" ID:S1 Pr. 0.000"));

    // Links follow codes, not rows: a row inserted above keeps them.
    list.InsertBlankRow(0);
    list.RemoveBlankRows();
    list.DeleteRows(4, 4, true); // S4 unrelated
    list.UnlinkSection(1);
    for (int row = 1; row <= 3; ++row) {
        const TSectionRecord r = list.GetSectionRow(row);
        EXPECT_EQ(r.LeftChildCode + r.RightChildCode + r.ParentCode, 0) << row;
    }
}

TEST(SectionsPlane, NearestSectionsAndAxes)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 3);
    TSectionRecord r = list.GetSectionRow(1);
    r.Axis = QStringLiteral("a1");
    list.SetSectionRow(1, r);
    r = list.GetSectionRow(2);
    r.Axis = QStringLiteral(" B ");
    list.SetSectionRow(2, r);
    // Origins at (10, 10), (10, 20), (10, 30).
    EXPECT_EQ(list.NearestSectionRow(0, 11), 1);
    EXPECT_EQ(list.NearestSectionRow(10, 15), 1); // a tie goes to the first row
    EXPECT_EQ(list.NearestSectionOfOtherAxis(QStringLiteral("A1"), 10, 10), 2);
    EXPECT_EQ(list.NearestSectionOfOtherAxis(QStringLiteral("B"), 10, 30), 1);
    std::vector<int> rows;
    list.RowsOfOtherAxes(QString(), rows);
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    // Row 2's origin lies ahead of row 1's only along a trace running towards it.
    list.SetSectionRow(1, trace(QStringLiteral("V"), 10, 0, 10, 40, 10));
    EXPECT_FALSE(list.IsOnStartSide(1, 3));
    EXPECT_TRUE(list.IsOnStartSide(3, 1)); // S1's origin lies square to S3's trace
    EXPECT_FALSE(list.IsOnStartSide(3, 9));
    TSectionsList empty;
    EXPECT_EQ(empty.NearestSectionRow(0, 0), -1);
}

TEST(SectionsEditing, CopiesGoLeftOfTheTraceWithNewCodesAndNames)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 1);
    list.SetSectionRow(1, trace(QStringLiteral("S1"), 0, 0, 10, 0));
    int counter = 7;
    int last = 0;
    ASSERT_TRUE(list.CopySection(1, 5.0, 2, QStringLiteral("C"), counter, &last));
    EXPECT_EQ(last, 3);
    EXPECT_EQ(counter, 9);
    const TSectionRecord c1 = list.GetSectionRow(2);
    const TSectionRecord c2 = list.GetSectionRow(3);
    EXPECT_EQ(c1.Name, QStringLiteral("C7"));
    EXPECT_EQ(c2.Name, QStringLiteral("C8"));
    EXPECT_DOUBLE_EQ(c1.N1, 5.0);
    EXPECT_DOUBLE_EQ(c2.N2, 10.0);
    EXPECT_DOUBLE_EQ(c2.E2, 10.0);
    EXPECT_EQ(c1.Code, 2);
    EXPECT_EQ(c2.Code, 3);

    list.SetSectionRow(1, trace(QStringLiteral("S1"), 1, 1, 1, 1));
    EXPECT_FALSE(list.CopySection(1, 5.0, 2, QStringLiteral("C"), counter));
    EXPECT_EQ(list.SectionCount(), 3);
}

// The free name follows the names as rows are written, renamed, deleted and swept (the look-up
// is an index kept beside the rows), blanks and case aside, up to the last number allowed.
TEST(SectionsEditing, TheFreeNameFollowsTheNamesAsTheRowsChange)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 3); // S1 S2 S3
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 1, 1000000), 4);
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral(" s"), 2, 1000000), 4);
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 2, 3), -1);
    list.SetCell(kColName, 2, QStringLiteral(" s4 ")); // S1 s4 S3
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 1, 1000000), 2);
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 3, 1000000), 5);
    list.SetSectionRow(1, trace(QStringLiteral("S2"), 0, 10, 20, 10)); // S2 s4 S3
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 1, 1000000), 1);
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 2, 1000000), 5);
    list.DeleteRows(2, 2, false); // S2 S3
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 2, 1000000), 4);
    // A row without its trace, named, goes with the blank rows.
    const int blank = list.InsertBlankRow(2);
    list.SetCell(kColName, blank, QStringLiteral("S4"));
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 4, 1000000), 5);
    list.RemoveBlankRows();
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 4, 1000000), 4);
    // Two rows of one name (an old file): the name is free only once both are gone.
    list.SetCell(kColName, 2, QStringLiteral("S2"));
    list.SetCell(kColName, 1, QStringLiteral("S9"));
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 2, 1000000), 3);
    list.SetCell(kColName, 2, QStringLiteral("S8"));
    EXPECT_EQ(list.FreeNameCounter(QStringLiteral("S"), 2, 1000000), 2);
}

TEST(SectionsEditing, BlankRowsAreDroppedBeforeSaving)
{
    TProject p;
    TSectionsList list;
    fill(list, p, 2);
    const int row = list.InsertBlankRow(1);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(list.IsBlankRow(2));
    EXPECT_EQ(list.Cell(kColNo, 3), QStringLiteral("3"));
    list.SaveSections();
    EXPECT_EQ(list.SectionCount(), 2);
    EXPECT_EQ(list.Cell(kColName, 2), QStringLiteral("S2"));
    EXPECT_EQ(list.LastCode(), 3);
}

// A failed save of the sections file is raised to every holder that flushes, also with nothing
// changed since: a second holder's flush that did nothing was taken for a save, and the sections
// were lost without a word. The saves stop at their first failure, so it is told once.
TEST(SectionsFile, AFailedSaveIsRaisedToEveryFlush)
{
    TProject p;
    auto list = TSectionsStore::Acquire(p.sez);
    auto editor = TSectionsStore::Acquire(p.sez);
    ASSERT_EQ(list.get(), editor.get());
    list->Ini().WriteString(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), QStringLiteral("0"));
    QFile::remove(p.sez);
    ASSERT_TRUE(QDir().mkdir(p.sez)); // a folder where the file was: no write can succeed
    EXPECT_THROW(list->Flush(), foundation::EInOutError);
    EXPECT_THROW(editor->Flush(), foundation::EInOutError);
    editor->Ini().WriteString(QStringLiteral("GENERALI"), QStringLiteral("UCODICE"), QStringLiteral("3"));
    EXPECT_THROW(editor->Flush(), foundation::EInOutError);
    ASSERT_TRUE(QDir().rmdir(p.sez));
    EXPECT_NO_THROW(list->Flush());
    EXPECT_TRUE(QFile::exists(p.sez));
}

// Mended: garbage and UTF-16 sections files opened as empty lists with no word, and "nan" or a
// 16 MiB text in a cell loaded silently. The warning names the file and what was read.
TEST(SectionsFile, DamagedFilesSayWhatWasReadAndAreMarked)
{
    TProject p;
    QByteArray utf16;
    for (char c : QByteArray("[GENERALI]\r\nNUMERO=1\r\n[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=S1\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const QByteArray longText(1024 * 1024, 'x');
    struct Case {
        QByteArray bytes;
        int rows;
        QStringList lines; // of the warning after its first line
    } cases[] = {
        {"\x89PNG\r\n\x1a\n garbage", 0, {}},
        {utf16, 0, {}},
        {"[GENERALI]\r\nNUMERO=1\r\n[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=" + longText + "\r\nE1=nan\r\nN1=1e999\r\nQUOTA_3=inf\r\n",
         1,
         {"[SEZIONE1] E1=nan", "[SEZIONE1] N1=1e999", "[SEZIONE1] QUOTA_3=inf", "testi troppo lunghi accorciati : 1"}},
    };
    for (const Case &c : cases) {
        testsupport::writeBytes(p.sez, c.bytes);
        TSectionsList list;
        list.ResetForFile(p.sez, false);
        const QString warning = list.LoadSections();
        EXPECT_EQ(list.SectionCount(), c.rows);
        QStringList lines = warning.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeFirst(), "Il file " + p.sez + " è danneggiato: lette " + QString::number(c.rows) + " sezioni");
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(list.LoadedDamaged());
        if (c.rows == 1) {
            EXPECT_EQ(list.Cell(kColName, 1).size(), kSectionCellRoom);
            EXPECT_EQ(list.Cell(kColE1, 1), "nan");
        }
        list.ResetForFile(QString(), false);
    }
}

// The close question's test: a save would write something other than the file holds. A new row
// given up (swept blank) is none; an edited cell, a row made and a deletion waiting for the purge
// are, and a save or a load makes the list as the file again.
TEST(SectionsFile, ModifiedWhenASaveWouldWriteSomethingNew)
{
    TProject p;
    TSectionsList saved;
    fill(saved, p, 3);
    saved.SaveSections();
    EXPECT_FALSE(saved.Modified());
    const struct {
        const char *name;
        std::function<void(TSectionsList &)> change;
        bool modified;
    } cases[] = {
        {"nothing", [](TSectionsList &) {}, false},
        {"blank row", [](TSectionsList &l) { l.InsertBlankRow(1); }, false},
        {"blank row swept", [](TSectionsList &l) { l.InsertBlankRow(1); l.RemoveBlankRows(); }, false},
        {"cell", [](TSectionsList &l) { l.SetCell(kColComment, 2, QStringLiteral("nota")); }, true},
        {"level", [](TSectionsList &l) { l.SetSectionLevel(1, 3, true, 12.5); }, true},
        {"new row", [](TSectionsList &l) { l.SetSectionRow(l.InsertBlankRow(3), trace(QStringLiteral("S9"), 0, 90, 20, 90)); }, true},
        {"deleted row", [](TSectionsList &l) { l.DeleteRows(2, 2, true); }, true},
        {"new row deleted", [](TSectionsList &l) { l.DeleteRows(l.InsertBlankRow(3), 4, true); }, true},
        {"new row taken back", [](TSectionsList &l) { l.SetSectionRow(l.InsertBlankRow(1), trace(QStringLiteral("S9"), 0, 90, 20, 90)); l.TakeBackRow(2); }, false},
        {"saved row taken back", [](TSectionsList &l) { l.TakeBackRow(2); }, true},
        // The section editor wrote a layer of the new section: the layer waits for the purge.
        {"new row with a layer in the file, deleted",
         [](TSectionsList &l) {
             l.SetSectionRow(l.InsertBlankRow(1), trace(QStringLiteral("S9"), 0, 90, 20, 90));
             l.Store()->Ini().WriteString(QStringLiteral("TERRENO%1").arg(l.CodeOfRow(2)), QStringLiteral("NUMERO"), QStringLiteral("0"));
             l.TakeBackRow(2);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSectionsList list;
        list.ResetForFile(p.sez, false);
        list.LoadSections();
        const std::int32_t lastCode = list.LastCode();
        c.change(list);
        EXPECT_EQ(list.Modified(), c.modified);
        if (QByteArray(c.name).endsWith("taken back")) // the code given back only where none bore it
            EXPECT_EQ(list.LastCode(), lastCode);
        if (c.modified) {
            list.SaveSections();
            EXPECT_FALSE(list.Modified());
            saved.ResetForFile(p.sez, false);
            saved.LoadSections();
            EXPECT_FALSE(saved.Modified());
        }
    }
}

// Mended: a save shorter than the one before left the old "[SEZIONEn]" groups past "NUMERO",
// with codes that rows before them bear again. Whatever rows go (one in the middle, the last,
// several, all, in two saves), the file holds the groups 1..NUMERO and no other, each code once,
// and reads back as the rows that stay.
TEST(SectionsFile, EverySaveLeavesNoGroupBeyondItsCount)
{
    const struct {
        const char *name;
        std::vector<std::pair<int, int>> deletions; // each deleted and saved in turn
        QStringList left;
    } cases[] = {
        {"a middle row", {{2, 2}}, {"S1", "S3", "S4", "S5"}},
        {"the last row", {{5, 5}}, {"S1", "S2", "S3", "S4"}},
        {"several rows", {{2, 4}}, {"S1", "S5"}},
        {"every row", {{1, 5}}, {}},
        {"two saves", {{1, 1}, {3, 4}}, {"S2", "S3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TProject p;
        {
            TSectionsList list;
            fill(list, p, 5);
            list.SaveSections();
        }
        for (const auto &[first, last] : c.deletions) {
            TSectionsList list;
            list.ResetForFile(p.sez, false);
            list.LoadSections();
            list.DeleteRows(first, last, true);
            list.SaveSections();
        }
        const QString file = QString::fromLatin1(p.sezBytes());
        const QRegularExpression count(QStringLiteral("\\[GENERALI\\]\r\nNUMERO=(\\d+)\r\n"));
        const QRegularExpressionMatch n = count.match(file);
        ASSERT_TRUE(n.hasMatch()) << file.toStdString();
        EXPECT_EQ(n.captured(1).toInt(), c.left.size());
        QStringList groups, codes;
        const QRegularExpression group(QStringLiteral("\\[SEZIONE(\\d+)\\]\r\nCODICE=(\\d+)\r\n"));
        for (auto it = group.globalMatch(file); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            groups << m.captured(1);
            codes << m.captured(2);
        }
        QStringList expected;
        for (int i = 1; i <= c.left.size(); ++i)
            expected << QString::number(i);
        EXPECT_EQ(groups, expected) << file.toStdString();
        EXPECT_EQ(codes.removeDuplicates(), 0) << codes.join(u' ').toStdString();
        TSectionsList again;
        again.ResetForFile(p.sez, false);
        again.LoadSections();
        QStringList names;
        for (int r = 1; r <= again.SectionCount(); ++r)
            names << again.GetSectionRow(r).Name;
        EXPECT_EQ(names, c.left);
    }
}
