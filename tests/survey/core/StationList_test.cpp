/*
 * Exercises the editable station list against real project files in a temporary folder: the
 * stations file, a readings file per station, the listing archive and the traverses file. The
 * recurring pattern is load, edit rows, compare the folder with a snapshot, save, then look at the
 * disk again. Renames and deletions are held in the list and carried out by the save, whereas
 * copied readings are written at once and withdrawn if the list is given up. Names are matched
 * without regard to case. Further tests cover damaged files, failed saves, the copy checks,
 * drawing and orientation.
 */
#include "survey/core/StationList.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "stations_fixture.h"
#include "support/core/RecordingKelvast.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

using namespace survey;
using foundation::StationFileName;
using TSt = TStationsProject::TSt;
using TRd = TStationsProject::TRd;

namespace {

// Inherits the temporary project, so the list and the helpers that write or read files share one
// stations path. Boxes raised by the list end up in errors.
struct TListFixture : TStationsProject {
    TStationList list;
    testsupport::TRecordingKelvast cad;

    TListFixture()
    {
        list.Host.error = [this](const QString &m) { errors << m; };
        list.ResetForFile(stz);
    }
    // Writes the file first and binds the list again before reading, so nothing pending from an
    // earlier load is carried into the new one.
    void load(const QList<TSt> &stations)
    {
        writeStations(stations);
        list.ResetForFile(stz);
        list.LoadStations();
    }
    // Opens an archive of its own on the project, so it sees what has been stored on disk. The
    // tests take an empty result to mean that the document does not exist.
    QStringList listing(const QString &title) const
    {
        foundation::TListingArchive archive;
        archive.SetProject(stz);
        archive.OpenArchive();
        return archive.ReadDocument(title);
    }
};

// A station row of the list: its number and name, the rest as a new row has it.
foundation::TSurveyStation station(int number, const char *name)
{
    foundation::TSurveyStation s;
    s.number = number;
    s.name = QString::fromLatin1(name);
    return s;
}

} // namespace

TEST(TStationList, SavesTenLinesPerStationAndTheListing)
{
    TListFixture f;
    f.load({{"S1", 1.55, 10, 20, 30, 12.5, "pilastro"}, {"S2", 1.6, -1, 2, 3, 399.99999, ""}});
    ASSERT_EQ(f.list.StationCount(), 2);
    EXPECT_EQ(f.list.GetStationRow(1).azimuth, 12.5);
    f.list.SaveStations();
    // The ten lines are number, name, instrument height, pressure, temperature, E, N, Q, azimuth
    // and comment. Five decimals for the azimuth keep 399.99999 from rounding up to a full circle,
    // and an empty comment still takes its line, or the following station would be read one line
    // off.
    EXPECT_EQ(f.lines(f.stz), (QStringList{"1", "S1", "1.550", "760.000", "20.000", "10.000", "20.000", "30.000",
                                           "12.50000", "pilastro", "2", "S2", "1.600", "760.000", "20.000", "-1.000",
                                           "2.000", "3.000", "399.99999", ""}));
    const QStringList doc = f.listing("Stazioni");
    // The archive gives the title first.
    ASSERT_EQ(doc.size(), 6) << doc.join('\n').toStdString();
    EXPECT_EQ(doc[1], "\t\tSTAZIONI TOPOGRAFICHE");
    EXPECT_EQ(doc[3], "NOME\t\tH. Strum.\tPress.\tTemp.\tE\tN\tQ\tAzimut\tCommento");
    EXPECT_EQ(doc[4], "S1\t\t1.550\t760.000\t20.000\t10.000\t20.000\t30.000\t12.50000\tpilastro");
}

TEST(TStationList, EmptyFileGivesAnEmptyListAndAStationFileTakesAllItsRows)
{
    TListFixture f;
    f.load({});
    EXPECT_EQ(f.list.StationCount(), 0);
    // The heading row counts, so an empty list has one row and stations start at row 1.
    EXPECT_EQ(f.list.RowCount(), 1);
    // With no station to choose, the answer is -1 and not a row.
    EXPECT_EQ(f.list.NearestStation(0, 0), -1);

    // Far past the rows a fixed grid would take: the list is sized to the file.
    QList<TSt> many;
    for (int i = 0; i < 30000; ++i)
        many.append(TSt{"S" + QString::number(i), 1.5, double(i), 0, 0, 0, ""});
    f.load(many);
    EXPECT_EQ(f.list.StationCount(), 30000);
    // Looked up in lower case on purpose. The name was appended at index 29999, which is row 30000
    // because of the heading.
    EXPECT_EQ(f.list.RowOfStation("s29999"), 30000);
}

TEST(TStationList, NonIntegerNumberStopsTheLoadKeepingTheStationsBefore)
{
    TListFixture f;
    QByteArray bytes = TStationsProject::stzOf({{"S1"}, {"S2"}});
    bytes.replace("2\r\nS2", "2x\r\nS2");
    testsupport::writeBytes(f.stz, bytes);
    try {
        f.list.LoadStations();
        // Reached when no exception came; it ends the test there.
        FAIL() << "no error";
    } catch (const foundation::ETerravox &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("2x"));
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("11"));
    }
    // S1 was complete before the bad line and stays in the list.
    EXPECT_EQ(f.list.StationCount(), 1);
}

TEST(TStationList, ReadingsFilesAreNamedWithoutSeparatorsAndFoundWhateverTheCase)
{
    TListFixture f;
    // The separators would otherwise split the name into folders: "/" becomes "}" and "\" becomes
    // "{", which also keeps the two apart.
    EXPECT_EQ(QFileInfo(f.list.ReadingsFile("A/B\\C")).fileName(), "RIL.^STAZ##A}B{C");
    testsupport::writeBytes(f.path("RIL.^STAZ##s1"), "1\r\n");
    // The file on disk is spelled s1. Asking for S1 must return that existing spelling, or a
    // second readings file would appear for the same station.
    EXPECT_EQ(QFileInfo(f.list.ReadingsFile("S1")).fileName(), "RIL.^STAZ##s1");
}

TEST(TStationList, InsertedRowsAreUnconfirmedUntilNamed)
{
    TListFixture f;
    f.load({{"A"}, {"B"}, {"C"}});
    f.list.SetCurrentRow(2);
    // The new row goes below the current one, so C moves from row 3 to row 4 and is renumbered.
    const int r = f.list.InsertRowAfterCurrent();
    EXPECT_EQ(r, 3);
    // The proposed name comes from the row: 3 gives S300. The row itself holds a single blank
    // until a name is confirmed.
    EXPECT_EQ(TStationList::NewStationDefaults(r).name, "S300");
    EXPECT_EQ(f.list.Cell(3, scName), " ");
    EXPECT_EQ(f.list.Cell(4, scNumber), "4");
    EXPECT_EQ(f.list.Cell(4, scName), "C");
    f.list.SaveStations();
    // The save drops the unconfirmed row, after which C is back at row 3 with number 3.
    EXPECT_EQ(f.list.Names(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(f.list.Cell(3, scNumber), "3");
}

TEST(TStationList, NameChecks)
{
    TListFixture f;
    f.load({{"S1"}, {"S2"}});
    struct Case {
        // The name to test, the row to leave out of the comparison, and the expected result: 1 for
        // a blank name, 2 for one already taken, 0 for a usable one. "s2" clashes when row 1 is
        // skipped, while "S2" passes when its own row 2 is skipped.
        const char *name;
        int skip;
        int result;
    } cases[] = {{"", 1, 1}, {"   ", 1, 1}, {"s2", 1, 2}, {"S2", 2, 0}, {"s1", 1, 0}, {"S3", 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(f.list.CheckName(c.name, c.skip), c.result) << c.name;
    // A change of case alone is not a rename; such an edit goes through FollowCaseOfName instead.
    EXPECT_FALSE(f.list.IsRename(1, "s1"));
    EXPECT_TRUE(f.list.IsRename(1, "S9"));
}

TEST(TStationList, RenameCarriesTheReadingsOfEveryStationAndMovesTheFileWithTheSave)
{
    TListFixture f;
    f.load({{"S1"}, {"S2"}, {"S3"}});
    f.writeReadings("S1", {{"S2", 10, 100, 50}, {"P7", 20, 100, 30}});
    // Written as "s1" to show that references are matched without regard to case: after the rename
    // this reading names P1.
    f.writeReadings("S2", {{"s1", 10, 100, 50}, {"P8", 20, 100, 30}});
    f.writeReadings("S3", {{"S1", 10, 100, 50}, {"S2", 20, 100, 30}});
    // A file of the project's name the program does not own: the books are rewritten each in
    // one step, never through a file of a name of their own after the old book was removed.
    testsupport::writeBytes(f.path("RIL.~TMP"), "mio");
    // Names and contents of the files in the folder, so a later comparison notices a changed byte
    // as well as a file added or removed.
    const QMap<QString, QByteArray> before = testsupport::folderFiles(f.dir.path());
    // Returns the name in the form to store, here in capitals. The call records the move of the
    // readings; the row is changed separately by SetStationRow, and both are needed before the
    // save.
    EXPECT_EQ(f.list.RenameStation("S1", "p1"), "P1");
    f.list.SetStationRow(1, station(1, "P1"));
    // Nothing on disk moves before the save.
    EXPECT_TRUE(testsupport::folderFiles(f.dir.path()) == before);
    EXPECT_TRUE(f.list.Modified());
    ASSERT_TRUE(f.list.SaveStations());
    EXPECT_EQ(f.readingNames("S2"), (QStringList{"P1", "P8"}));
    EXPECT_EQ(f.readingNames("S3"), (QStringList{"P1", "S2"}));
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "S1")));
    EXPECT_EQ(f.readingNames("P1"), (QStringList{"S2", "P7"}));
    EXPECT_EQ(testsupport::readBytes(f.path("RIL.~TMP")), QByteArray("mio"));
    // With the move carried out, nothing is left pending.
    EXPECT_FALSE(f.list.Modified());
}

// What else keys a station's name: its readings' listing follows a rename and goes with a delete;
// the traverses whose vertex it is take the new name and keep the vertex when it is deleted.
TEST(TStationList, RenameCarriesItsListingAndTheTraversesVerticesThroughTheRegister)
{
    TListFixture f;
    f.load({{"A"}, {"B"}, {"C"}});
    f.writeReadings("B", {{"A", 10, 100, 50}});
    // The second vertex is a lower-case b, which must still be recognised as station B and be
    // rewritten as D. The neighbours A and C show that other vertices are left alone.
    testsupport::writeBytes(f.path("RIL.POLTPG"), "[POLIGONALI]\r\nNUM@=1\r\nNOME1=T1\r\n[VERTICI@T1]\r\nNUMERO=3\r\n"
                                                  "Vertice@1=A\r\nVertice@2=b\r\nVertice@3=C\r\n");
    {
        // The archive lives in its own block, so it is gone before the list's save works on the
        // same one.
        foundation::TListingArchive archive;
        archive.SetProject(f.stz);
        archive.StoreDocument("Libretto Misure STAZ = B", {"letture di B"});
    }
    f.list.RenameStation("B", "D");
    f.list.SetStationRow(2, station(2, "D"));
    ASSERT_TRUE(f.list.SaveStations());
    EXPECT_TRUE(f.listing("Libretto Misure STAZ = B").isEmpty());
    EXPECT_TRUE(f.listing("Libretto Misure STAZ = D").contains("letture di B"));
    const QByteArray traverses = testsupport::readBytes(f.path("RIL.POLTPG"));
    EXPECT_TRUE(traverses.contains("Vertice@2=D\r\n")) << traverses.toStdString();
    EXPECT_TRUE(traverses.contains("Vertice@1=A\r\n")) << traverses.toStdString();

    // Row 2 is D by now. Deleting it removes its listing and its readings file, but the traverse
    // keeps the vertex D.
    f.list.DeleteRows(2, 2);
    ASSERT_TRUE(f.list.SaveStations());
    EXPECT_TRUE(f.listing("Libretto Misure STAZ = D").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "D")));
    EXPECT_TRUE(testsupport::readBytes(f.path("RIL.POLTPG")).contains("Vertice@2=D\r\n"));
}

TEST(TStationList, ChangeOfCaseAloneGivesTheFileTheStoredNameWithTheSave)
{
    TListFixture f;
    f.load({{"S1"}});
    f.writeReadings("S1", {{"P1", 10, 100, 50}});
    // The spelling change is recorded here and reaches the file name with the save. Until then the
    // old spelling stays on disk.
    f.list.FollowCaseOfName("S1", "s1");
    f.list.SetStationRow(1, station(1, "s1"));
    EXPECT_TRUE(QFileInfo::exists(f.path("RIL.^STAZ##S1")));
    ASSERT_TRUE(f.list.SaveStations());
    EXPECT_TRUE(QFileInfo::exists(f.path("RIL.^STAZ##s1")));
    // This holds only on a file system that tells upper from lower case; elsewhere the old
    // spelling would still find the file.
    EXPECT_FALSE(QFileInfo::exists(f.path("RIL.^STAZ##S1")));
}

TEST(TStationList, DeletingRemovesFilesAndListingsWithTheSaveAndRenumbers)
{
    TListFixture f;
    f.load({{"S1"}, {"S2"}, {"S3"}});
    f.writeReadings("S2", {{"P1", 10, 100, 50}});
    {
        foundation::TListingArchive archive;
        archive.SetProject(f.stz);
        archive.OpenArchive();
        archive.StoreDocument("Libretto Misure STAZ = S2", {"x"});
        archive.CloseArchive();
    }
    // First and last row, both included, so this removes S2 alone; the later call with 1 and 2
    // removes the two stations that remain.
    f.list.DeleteRows(2, 2);
    EXPECT_EQ(f.list.Names(), (QStringList{"S1", "S3"}));
    // Numbers follow the rows: S3 moves up and becomes station 2.
    EXPECT_EQ(f.list.Cell(2, scNumber), "2");
    // The readings stay until the list is saved: given up, the station comes back with them.
    EXPECT_TRUE(QFileInfo::exists(StationFileName(f.stz, "S2")));
    ASSERT_TRUE(f.list.SaveStations());
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "S2")));
    EXPECT_TRUE(f.listing("Libretto Misure STAZ = S2").isEmpty());
    f.list.DeleteRows(1, 2);
    EXPECT_EQ(f.list.RowCount(), 1);
    // Deleting the last stations leaves the heading row in place.
    EXPECT_EQ(f.list.Cell(0, scName), "NOME");
}

// A station deleted, or renamed, then a station given its old name: the new one starts without
// the readings, which go (or follow the rename) with the save; the stations read again before a
// save hold the files as they were.
TEST(TStationList, AStationGivenADeletedOrRenamedOnesNameStartsWithoutItsReadings)
{
    TListFixture f;
    f.load({{"A"}, {"B"}, {"C"}});
    f.writeReadings("A", {{"P1", 10, 100, 50}});
    f.writeReadings("B", {{"P2", 10, 100, 50}});
    f.writeReadings("C", {{"B", 10, 100, 50}});
    const QMap<QString, QByteArray> before = testsupport::folderFiles(f.dir.path());
    f.list.DeleteRows(1, 1);                        // A gone
    f.list.SetCurrentRow(f.list.StationCount());
    // After A's deletion the rows are B and C, so the new A becomes row 3. It shares its name with
    // a readings file still on disk that belongs to the deleted station.
    f.list.SetStationRow(f.list.InsertRowAfterCurrent(), station(3, "A")); // a new A
    f.list.RenameStation("B", "D");                 // B's readings to D
    f.list.SetStationRow(1, station(1, "D"));
    f.list.SetCurrentRow(f.list.StationCount());
    // The old name B is free again once the rename is recorded. The final order is D, C, A, B.
    f.list.SetStationRow(f.list.InsertRowAfterCurrent(), station(4, "B")); // a new B
    EXPECT_TRUE(testsupport::folderFiles(f.dir.path()) == before);
    // Read again (No to the save question): the files as they were, the moves forgotten.
    f.list.LoadStations();
    EXPECT_FALSE(f.list.Modified());
    f.list.DeleteRows(1, 1);
    f.list.SetCurrentRow(f.list.StationCount());
    f.list.SetStationRow(f.list.InsertRowAfterCurrent(), station(3, "A"));
    f.list.RenameStation("B", "D");
    f.list.SetStationRow(1, station(1, "D"));
    f.list.SetCurrentRow(f.list.StationCount());
    f.list.SetStationRow(f.list.InsertRowAfterCurrent(), station(4, "B"));
    ASSERT_TRUE(f.list.SaveStations());
    EXPECT_EQ(f.list.Names(), (QStringList{"D", "C", "A", "B"}));
    // Neither new station has a file: the old A's was deleted and the old B's moved to D.
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "A")));
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "B")));
    EXPECT_EQ(f.readingNames("D"), (QStringList{"P2"}));
    // C had sighted the old B, so its reading follows to D and does not attach to the new B.
    EXPECT_EQ(f.readingNames("C"), (QStringList{"D"}));
}

// A save that fails (a read-only project, a full disk) leaves the stations file and every
// readings file as they were; the next save carries the deletion and the rename whole.
TEST(TStationList, AFailedSaveLeavesTheStationsAndTheirReadingsFilesAsTheyWere)
{
    for (auto way : {testsupport::UnwritableFolder::Way::ReadOnly, testsupport::UnwritableFolder::Way::FullDisk}) {
        // A fresh project for each way of failing, so the second round does not start from files
        // the first one saved.
        TListFixture f;
        f.load({{"A"}, {"B"}, {"C"}});
        f.writeReadings("A", {{"P1", 10, 100, 50}});
        f.writeReadings("B", {{"P2", 10, 100, 50}});
        f.writeReadings("C", {{"B", 10, 100, 50}});
        f.list.DeleteRows(1, 1);
        f.list.RenameStation("B", "D");
        f.list.SetStationRow(1, station(1, "D"));
        const QMap<QString, QByteArray> before = testsupport::folderFiles(f.dir.path());
        {
            // The folder is locked only inside this block; it has to be writable again for the
            // retry below.
            testsupport::UnwritableFolder locked(f.dir.path(), way);
            // Locking may have no effect, for instance for a process run as root, which can write
            // into read-only folders. The skip leaves the whole test, not just this round.
            if (!locked.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            EXPECT_THROW(f.list.SaveStations(), foundation::EInOutError);
        }
        EXPECT_TRUE(testsupport::folderFiles(f.dir.path()) == before) << "the files changed";
        // The failed save must keep the list marked as modified and its pending moves in memory,
        // because the retry relies on them.
        EXPECT_TRUE(f.list.Modified());
        ASSERT_TRUE(f.list.SaveStations());
        EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "A")));
        EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "B")));
        EXPECT_EQ(f.readingNames("D"), (QStringList{"P2"}));
        EXPECT_EQ(f.readingNames("C"), (QStringList{"D"}));
    }
}

TEST(TStationList, UpgradeSkipsStationsWithoutAnOldFile)
{
    TListFixture f;
    // Only the stations file is written; the list is bound to it by the fixture but not loaded
    // before the upgrade.
    f.writeStations({{"S1"}, {"S2"}, {"S3"}});
    // The old form of the name is the project name followed by the bare station name. S2 gets no
    // such file, and the upgrade must pass over it and still reach S3.
    testsupport::writeBytes(f.path("RIL.S1"), "1\r\nA\r\n0\r\n100\r\n5\r\n0\r\n\r\n\r\n");
    testsupport::writeBytes(f.path("RIL.S3"), "1\r\nC\r\n0\r\n100\r\n5\r\n0\r\n\r\n\r\n");
    f.list.UpgradeReadingFileNames();
    EXPECT_EQ(f.readingNames("S1"), QStringList{"A"});
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "S2")));
    EXPECT_EQ(f.readingNames("S3"), QStringList{"C"});
}

TEST(TStationList, DeleteAllStationsRemovesEveryFile)
{
    TListFixture f;
    f.writeStations({{"S1"}, {"S2"}});
    f.writeReadings("S1", {{"A", 1, 100, 5}});
    f.list.DeleteAllStations();
    EXPECT_FALSE(QFileInfo::exists(f.stz));
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "S1")));
    // The list lets go of the file name too, so it no longer refers to the file just removed.
    EXPECT_TRUE(f.list.FileName().isEmpty());
}

TEST(TStationList, NearestStationPrefersTheLowerRowOnTies)
{
    TListFixture f;
    // A and B both lie 10 from the origin, so row 1 wins the tie. From (90, 0) the distances are
    // 80, 100 and 10, which gives C.
    f.load({{"A", 1.5, 10, 0}, {"B", 1.5, -10, 0}, {"C", 1.5, 100, 0}});
    EXPECT_EQ(f.list.NearestStation(0, 0), 1);
    EXPECT_EQ(f.list.NearestStation(90, 0), 3);
}

TEST(TStationList, AddedStationFromAPointAndTheNameClash)
{
    TListFixture f;
    f.load({{"S1"}});
    foundation::TSurveyPoint p{7, "P5", 1, 2, 3, 0, "spigolo"};
    // The point's position and comment go into the new row, whose number is returned. The
    // instrument height has no source in a point and takes the value 1.5.
    EXPECT_EQ(f.list.AddStationFromPoint(p), 2);
    const auto s = f.list.GetStationRow(2);
    EXPECT_EQ(s.instrumentHeight, 1.5);
    EXPECT_EQ(s.comment, "spigolo");
    EXPECT_EQ(s.Q, 3);
    p.name = "p5";
    // "p5" equals the P5 just added apart from case, so no row is added, -1 is returned and one
    // error is shown.
    EXPECT_EQ(f.list.AddStationFromPoint(p), -1);
    EXPECT_EQ(f.errors, QStringList{"Esiste gia una stazione con questo nome"});
}

TEST(TStationList, DrawsTheStationWithItsNorthArrow)
{
    TListFixture f;
    f.list.AttachCad(&f.cad);
    TSurveyStation s;
    s.name = "S1";
    s.E = 100;
    s.N = 200;
    s.Q = 10;
    // Angles run 400 to the circle, so 100 is a quarter turn clockwise from north. The arrow runs
    // 20 units east, from (100, 200) to (120, 200), and its symbol is turned by -1.570796327,
    // minus half of pi.
    s.azimuth = 100;
    EXPECT_GT(f.list.DrawStation(s, 0, false), 0);
    EXPECT_EQ(f.cad.Calls,
              (QStringList{"Elimina_Gruppo_entita(-1)", "Nuovo_Blocco(\"STAZIONE_TOPOG\", 0, 18, 0)",
                           "traccia_retta(100, 200, 10, 120, 200, 10, 18, 0)",
                           "Traccia_simbolo_danome(\"NORD\", 18, \"\", \"\", \"\", 120, 200, 10, 2, 2, 1, -1.570796327, 0)",
                           "Traccia_simbolo_danome(\"STAZIONE\", 18, \"\", \"NOME\", \"S1\", 100, 200, 10, 2, 2, 1, 0, 0)",
                           "Fine_Blocco(0)"}));
}

TEST(TStationList, ReadsTheGpsFrame)
{
    TListFixture f;
    // Put in place before load(), which is when the list is bound again and read.
    f.setTop("GPS", "ISGPS@", "1");
    f.setTop("GPS", "X0@", "4500000.12345");
    f.setTop("GPS", "Riga1@", "1|S1|");
    f.load({{"S1"}});
    EXPECT_TRUE(f.list.Gps().on);
    EXPECT_DOUBLE_EQ(f.list.Gps().X0, 4500000.12345);
    EXPECT_EQ(f.list.Gps().stationRow, "1|S1|");
}

TEST(TStationList, CopyChoiceChecksInTheirOrder)
{
    TListFixture f;
    f.load({{"S1"}});
    using I = TStationList::TCopyItem;
    const QString again = "\nModificare il nome della destinazione !";
    struct Case {
        // Each item holds whether it is selected, its new name and its name in the source.
        QList<I> items;
        QString message;
    } cases[] = {
        {{{false, "A", "A"}}, "Nessuna stazione selezionata\nSelezionare almeno una stazione da copiare !"},
        {{{true, "s1", "A"}, {true, "B", "B"}}, "Esiste nel progetto una stazione con il nome : s1" + again},
        {{{true, "X", "A"}, {true, "x", "B"}}, "Nome delle stazioni destinazioni ripetuto: X" + again},
        {{{true, "b", "A"}, {false, "B", "B"}}, "Nome delle stazioni destinazioni duplicato: b" + again},
        {{{true, "A1", "A"}, {true, "B1", "B"}}, ""},
    };
    // The cases follow the order of the checks: nothing selected, a name already in the project, a
    // name repeated among the selected, and one equal to that of an unselected item. An empty
    // message means the copy may go ahead.
    for (const Case &c : cases)
        EXPECT_EQ(f.list.CheckCopyChoice(c.items), c.message);
}

TEST(TStationList, CopiedStationsTakeTheirNewNamesInEachOthersReadings)
{
    TListFixture f;
    f.load({{"S1"}});
    TStationsProject other;
    other.writeStations({{"A", 1.6, 1, 2, 3, 4, "ca"}, {"B"}, {"C"}});
    // "b" refers to a station copied as B1 and is renamed with it, while X is not a copied station
    // and keeps its name.
    other.writeReadings("A", {{"b", 0, 100, 10}, {"X", 0, 100, 10}});
    // C has no readings file: it is copied without readings.
    TStationList source;
    source.ResetForFile(other.stz);
    source.LoadStations();
    f.list.CopyStations(source, {{true, "A1", "A"}, {true, "B1", "B"}, {true, "C1", "C"}});
    EXPECT_EQ(f.list.Names(), (QStringList{"S1", "A1", "B1", "C1"}));
    EXPECT_EQ(f.list.GetStationRow(2).instrumentHeight, 1.6);
    EXPECT_EQ(f.list.Cell(2, scNumber), "2");
    // Already on disk although the list has not been saved, because copying writes the readings
    // straight away.
    EXPECT_EQ(f.readingNames("A1"), (QStringList{"B1", "X"}));
    EXPECT_FALSE(QFileInfo::exists(StationFileName(f.stz, "C1")));
    EXPECT_TRUE(f.list.Modified());
    // Saved, the copied readings stay with the list.
    ASSERT_TRUE(f.list.SaveStations());
    f.list.ResetForFile(f.stz);
    f.list.LoadStations();
    EXPECT_EQ(f.list.Names(), (QStringList{"S1", "A1", "B1", "C1"}));
    EXPECT_EQ(f.readingNames("A1"), (QStringList{"B1", "X"}));
}

// Mended: the readings of stations copied from another project were written at once, so a list
// given up ("No" on closing reads it again or lets it go) kept readings files of stations never
// filed.
TEST(TStationList, CopiedStationsGivenUpLeaveNoReadings)
{
    TListFixture f;
    f.load({{"S1"}});
    TStationsProject other;
    other.writeStations({{"A"}, {"B"}});
    other.writeReadings("A", {{"B", 0, 100, 10}});
    other.writeReadings("B", {{"A", 0, 100, 10}});
    TStationList source;
    source.ResetForFile(other.stz);
    source.LoadStations();
    const QMap<QString, QByteArray> before = testsupport::folderFiles(f.dir.path());
    enum class GivenUp { ReadAgain, BoundElsewhere, Destroyed };
    for (const GivenUp way : {GivenUp::ReadAgain, GivenUp::BoundElsewhere, GivenUp::Destroyed}) {
        // Held by pointer so that one of the three ways can destroy the list. The fixture's own
        // list takes no part in this.
        auto list = std::make_unique<TStationList>();
        list->ResetForFile(f.stz);
        list->LoadStations();
        list->CopyStations(source, {{true, "A1", "A"}, {true, "B1", "B"}});
        // Proves that the readings were really written; otherwise the comparison at the end of the
        // round would pass without anything having been withdrawn.
        EXPECT_EQ(f.readingNames("A1"), QStringList{"B1"});
        if (way == GivenUp::ReadAgain)
            list->LoadStations();
        else if (way == GivenUp::BoundElsewhere)
            list->ResetForFile(QString());
        else
            list.reset();
        EXPECT_EQ(testsupport::folderFiles(f.dir.path()), before) << static_cast<int>(way);
    }
}

TEST(TStationList, OrientationOnAFarPoint)
{
    // The bearing to the far point less the reading, brought into 0 to 400. From (100, 100) to
    // (200, 100) the bearing is 100, so a reading of 350 gives -250, which becomes 150.
    EXPECT_NEAR(OrientationOnFarPoint(100, 100, 200, 100, 350), 150, 1e-9);
    EXPECT_NEAR(OrientationOnFarPoint(100, 100, 200, 100, 50), 50, 1e-9);
    EXPECT_NEAR(OrientationOnFarPoint(0, 0, 0, 10, 0), 0, 1e-9);
}

// Mended: "nan", "inf" and "1e999" in the stations file read as 0 and a truncated file loaded in
// part, both without a word, and the next save wrote the partial list over the file.
TEST(TStationList, DamagedFilesAreToldAndNotSavedOverWithoutAYes)
{
    TListFixture f;
    QByteArray bytes = TStationsProject::stzOf({{"S1", 1.5, 10, 20, 30}, {"S2", 1.5, 1, 2, 3}});
    bytes.replace("10.000", "nan").replace("3.000", "1e999");
    // The last station ends with an azimuth line and an empty comment line. Four bytes are two
    // line ends, so the comment is lost but the station still counts among the two read.
    bytes.chop(4); // cut inside the last station
    testsupport::writeBytes(f.stz, bytes);
    f.list.LoadStations();
    ASSERT_EQ(f.list.StationCount(), 2);
    // The cell keeps the text from the file, so the user can see what was wrong.
    EXPECT_EQ(f.list.Cell(1, scE), "nan");
    ASSERT_EQ(f.errors.size(), 1);
    const QStringList lines = f.errors[0].split("\r\n");
    EXPECT_EQ(lines[0], "Il file " + f.stz + " è danneggiato: lette 2 stazioni");
    EXPECT_EQ(lines[1], "file troncato: l'ultima stazione è incompleta");
    // Line numbers count through the file: E is the sixth line of a station, and the Q of the
    // second station is 10 + 8 = 18.
    EXPECT_EQ(lines[2], "riga 6 (E) = nan");
    EXPECT_EQ(lines[3], "riga 18 (Q) = 1e999");
    bool answer = false;
    // Captures answer by reference, so changing the variable below changes the reply without
    // setting the callback again.
    f.list.Host.askYesNo = [&](const QString &) { return answer; };
    // The answer "no" makes the save return false and leaves the damaged file byte for byte as it
    // was.
    EXPECT_FALSE(f.list.SaveStations());
    EXPECT_EQ(testsupport::readBytes(f.stz), bytes);
    answer = true;
    EXPECT_TRUE(f.list.SaveStations());
    EXPECT_NE(testsupport::readBytes(f.stz), bytes);
}
