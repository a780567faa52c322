// The structural projects list: its section of the ".TOP_VXK" file and the window driven through
// its widgets on the recording CAD server.
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "shell/FormStavix.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Written by hand: two projects, the second without its description cell.
const QByteArray kTwoProjects = "[PROGETTISTAVIX]\r\nNUM@=2\r\nUCODICE=5\r\nNo@1=1\r\nPROGETTO@1=/data/Edifici/A/\r\n"
                                "TIPO@1=STAVIX\r\nDESCRIZIONE@1=Scuola\r\nIDCODICE@1=2\r\nNo@2=2\r\nPROGETTO@2=/data/Edifici/B/\r\n"
                                "TIPO@2=STAVIX\r\nIDCODICE@2=5\r\n[DATIVXK_NRP@@@2]\r\nNUM@=0\r\n";

// Opens the projects list on a temporary file and drives it with keys, clicks and scripted
// dialogs, either from nothing or from a hand-written list. A test typically adds or edits a row,
// confirms it with Return, and then checks the grid, the saved file or the recorded CAD calls. The
// server is declared before the window that points to it and so outlives it.
struct TListFixture {
    ScriptedDialogs unexpected;
    QTemporaryDir dir;
    QString vxk;
    TRecordingKelvast cad;
    TFormStavix form;
    std::unique_ptr<FormDriver> drive;

    // With no bytes the file is not created at all, so the window starts on a missing file and not
    // on an empty one. The rows are loaded last, once the server, the file name and the driver are
    // in place.
    explicit TListFixture(const QByteArray &bytes = QByteArray())
    {
        vxk = dir.filePath(QStringLiteral("PRJ.TOP_VXK"));
        if (!bytes.isEmpty())
            testsupport::writeBytes(vxk, bytes);
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.ResetForFile(vxk);
        drive = std::make_unique<FormDriver>(&form);
        form.LoadProjects(true);
    }
    // Creates the folder as well as naming it, because the window refuses a project whose folder
    // does not exist. The trailing slash matches the form in which the window shows and saves
    // folders.
    QString folder(const QString &name) const
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name) + u'/';
    }
    // Joins the four columns of a row with colons, for example "1:/x/A/:STAVIX:Scuola", so that
    // one comparison covers the whole list. The header in row 0 is left out.
    QStringList rows() const
    {
        QStringList out;
        const foundation::TStringGrid *g = form.Grid();
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(0, r) + u':' + g->Cells(1, r) + u':' + g->Cells(2, r) + u':' + g->Cells(3, r);
        return out;
    }
    // Insert on the grid, the open dialog answered with a JOINT.dat of that folder, or cancelled.
    void addProject(ScriptedDialogs &dialogs, const QString &jointsFolder)
    {
        // Insert adds after the current row, so the last one is picked to put the new project at
        // the end. With only the header there is no row to pick, and a click on the grid takes its
        // place.
        if (form.Grid()->RowCount() > 1)
            drive->pickCell(QStringLiteral("gridPolig"), 1, form.Grid()->RowCount() - 1);
        else
            drive->click(QStringLiteral("gridPolig"));
        // Queued before the key, because Insert opens the file dialog before it returns.
        dialogs.expectFile(jointsFolder.isEmpty() ? QString() : jointsFolder + QStringLiteral("JOINT.dat"), 1);
        drive->pressKey(Qt::Key_Insert);
    }
};

} // namespace

TEST(TStavixProjects, AHandWrittenListSavesBackTheSameKeysAndValues)
{
    QTemporaryDir dir;
    const QString vxk = dir.filePath(QStringLiteral("PRJ.TOP_VXK"));
    testsupport::writeBytes(vxk, kTwoProjects);
    TStavixProjects list;
    list.Load(vxk);
    ASSERT_EQ(list.Count(), 2);
    // A missing cell reads "0".
    EXPECT_EQ(list.Cell(3, 2), QStringLiteral("0"));
    // The code comes from IDCODICE and is independent of the row number: row 1 has code 2 and row
    // 2 has code 5.
    EXPECT_EQ(list.GetProjectRow(1).code, 2);
    EXPECT_EQ(list.GetProjectRow(2).folder, QStringLiteral("/data/Edifici/B/"));
    // Row 3 is past the end. It comes back as a row with type -1 and number 0, so a caller can
    // recognise it without checking the count first.
    EXPECT_EQ(list.GetProjectRow(3).type, -1);
    EXPECT_EQ(list.GetProjectRow(3).number, 0);
    // Saving goes over the file just read, which also holds a DATIVXK_NRP section that is not part
    // of the list. The comparison below requires that section to survive.
    list.Save(vxk);
    // Trims the carriage returns and drops blank lines, so spacing does not count. The order of
    // sections and keys still does.
    auto lines = [](const QByteArray &bytes) {
        QList<QByteArray> out = bytes.split('\n');
        for (QByteArray &l : out)
            l = l.trimmed();
        out.removeAll(QByteArray());
        return out;
    };
    // The one accepted difference is the missing description, read as "0" and now written out as
    // such. It goes just before IDCODICE, where row 1 has its own.
    const QByteArray expected = QByteArray(kTwoProjects).replace("IDCODICE@2=5\r\n", "DESCRIZIONE@2=0\r\nIDCODICE@2=5\r\n");
    EXPECT_EQ(lines(testsupport::readBytes(vxk)), lines(expected));
}

TEST(TStavixProjects, IdentityCodesAreNeverGivenTwice)
{
    TStavixProjects list;
    // Inserting after the current count appends, and this also works on the empty list, where the
    // count is 0.
    for (int i = 0; i < 3; ++i)
        list.InsertAfter(list.Count());
    EXPECT_EQ(list.Code(3), 3);
    // Row 3, which had the highest code, is removed. Taking the highest remaining code plus one
    // would give 3 again, so the expected 4 shows that the last code given is remembered apart
    // from the rows.
    list.DeleteRows(3, 1);
    EXPECT_EQ(list.Code(list.InsertAfter(2)), 4);
    // Folders collide whatever their case, with or without the trailing separator.
    TStavixProjectRow row = list.GetProjectRow(1);
    row.folder = QStringLiteral("/Edifici/A/");
    list.SetProjectRow(1, row);
    // The second argument is the row to leave out of the search. Row 1 holds the folder, so it is
    // taken as seen from row 2 but free for row 1 itself.
    EXPECT_TRUE(list.FolderTaken(QStringLiteral("/edifici/a"), 2));
    EXPECT_FALSE(list.FolderTaken(QStringLiteral("/edifici/a"), 1));
    // Backslashes become slashes and the final separator is added, while the letters keep their
    // case.
    EXPECT_EQ(TStavixProjects::FolderOf(QStringLiteral("\\Edifici\\A")), QStringLiteral("/Edifici/A/"));
}

TEST(TFormStavix, ANewProjectTakesTheFolderOfItsJointsFileAndIsSavedOnConfirmation)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    const QString a = f.folder(QStringLiteral("Edifici/Scuola"));
    f.addProject(dialogs, a);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_Nome")), a);
    EXPECT_EQ(f.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
    f.drive->setText(QStringLiteral("Edit_commento"), QStringLiteral("Scuola media"));
    f.drive->pressKey(Qt::Key_Return);
    // The folder keeps its spelling.
    EXPECT_EQ(f.rows(), QStringList({QStringLiteral("1:") + a + QStringLiteral(":STAVIX:Scuola media")}));
    // Nothing but Return was pressed, so finding the keys in the file shows that confirming a row
    // also saves it.
    const QString saved = QString::fromLatin1(testsupport::readBytes(f.vxk));
    EXPECT_TRUE(saved.contains(QStringLiteral("PROGETTO@1=") + a)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("UCODICE=1"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("IDCODICE@1=1"))) << saved.toStdString();

    // The chooser closed: the new row is given up, the row it was opened after shown again.
    f.addProject(dialogs, QString());
    EXPECT_EQ(f.rows(), QStringList({QStringLiteral("1:") + a + QStringLiteral(":STAVIX:Scuola media")}));
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_Nome")), a);
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("1/1"));

    // The same folder in other letters, then a folder that does not exist, typed over the one chosen.
    f.addProject(dialogs, f.folder(QStringLiteral("Edifici/Palestra")));
    dialogs.expectMessage();
    // The whole path is put in capitals and its final slash removed. Where case matters that
    // folder does not exist, and this is the message expected even though folders collide whatever
    // their case, so existence is checked before duplicates.
    f.drive->setText(QStringLiteral("Edit_Nome"), a.toUpper().chopped(1));
    f.drive->pressKey(Qt::Key_Return);
    if (QFileInfo(a.toUpper()).isDir()) { // a file system without case
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Esiste gia il Progetto"));
    } else {
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Progetto non esistente"));
    }
    dialogs.expectMessage();
    f.drive->setText(QStringLiteral("Edit_Nome"), f.dir.filePath(QStringLiteral("nessuno")));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Progetto non esistente"));
    dialogs.expectMessage();
    // The first project's folder without its final slash exists and is still recognised as taken.
    // Each refusal leaves the new row open, so the three attempts need no further Insert.
    f.drive->setText(QStringLiteral("Edit_Nome"), a.chopped(1));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Esiste gia il Progetto"));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TFormStavix, DeletedRowsLoseTheirDrawingAndTheirCodesAreNotGivenAgain)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    for (const char *name : {"A", "B", "C"}) {
        f.addProject(dialogs, f.folder(QString::fromLatin1(name)));
        f.drive->pressKey(Qt::Key_Return);
    }
    // Links row 3 to a made-up group, as if its project had been drawn, so that the deletion has a
    // drawing to remove.
    f.form.SetRowGroup(3, 77);
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 3);
    dialogs.expectMessage(platform::dialogs::Yes);
    f.cad.Calls.clear();
    f.drive->pressKey(Qt::Key_Delete);
    // The question gives the first and last row of the range, which are both 3 because a single
    // row is selected.
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 3 ; 3?  "));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")), QStringList({QStringLiteral("Elimina_Gruppo_entita(77)")}));
    f.addProject(dialogs, f.folder(QStringLiteral("D")));
    // Projects A, B and C took codes 1 to 3. D fills the row left by C but gets code 4, so it
    // cannot pick up data stored under the old code.
    EXPECT_EQ(f.form.List().Code(3), 4);
}

TEST(TFormStavix, APickSelectsTheProjectDrawnThereAndAConfirmationKeepsThatLink)
{
    TListFixture f(kTwoProjects);
    ScriptedDialogs dialogs;
    f.form.SetRowGroup(2, 41);
    // The server will report group 41, which was just linked to row 2. Row 1 is selected before
    // the click, so the "2/2" below can only be the result of the pick.
    f.cad.NearestGroup = 41;
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    f.cad.Calls.clear();
    f.cad.PressMouse(10, 20, 0);
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("2/2"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("set_pos_Cursor_w")), 1);
    // Selecting a row by hand does not send the cursor anywhere.
    f.cad.Calls.clear();
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 2);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("set_pos_Cursor_w")), 0);
    // A confirmed row keeps its drawing's group.
    const QString b = f.folder(QStringLiteral("B"));
    // The folder is replaced by one that exists on disk, since confirming checks for it. The group
    // has to survive although the rest of the row is rewritten.
    f.drive->setText(QStringLiteral("Edit_Nome"), b);
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.form.GetProjectRow(2).group, 41);
    EXPECT_EQ(f.form.GetProjectRow(2).folder, b);
}

TEST(TFormStavix, AnEmptyListIgnoresDeleteAndProperties)
{
    TListFixture f;
    int opened = 0;
    // Counts the openings and reports success, so a call made by mistake would show up in the
    // count.
    f.form.SetOnProjectChosen([&](const TStavixProjectRow &) { return ++opened > 0; });
    // Cell (0, 0) belongs to the header, the one row of an empty list. Neither button may treat it
    // as a project.
    f.drive->pickCell(QStringLiteral("gridPolig"), 0, 0);
    f.drive->click(QStringLiteral("del_butt"));
    f.drive->click(QStringLiteral("butt_FormVerticiArea"));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(f.form.Grid()->RowCount(), 1);
}

TEST(TFormStavix, TheTerrainDrawingIsShownOnlyWhenItExists)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    dialogs.expectMessage();
    f.drive->tick(QStringLiteral("CheckVisDTM"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Generare prima il disegno del DTM a triangoli !"));
    // After the refusal the box stays enabled, so the user can try again once the drawing has been
    // generated.
    EXPECT_TRUE(f.form.CheckVisDTM()->isEnabled());
    // Unticked explicitly so that the second attempt starts from a known state.
    f.drive->tick(QStringLiteral("CheckVisDTM"), false);
    // The drawing is looked for beside the project file under its base name: PRJ.TOP_VXK leads to
    // PRJ##Triangoli3D.DXF.
    testsupport::writeBytes(f.dir.filePath(QStringLiteral("PRJ##Triangoli3D.DXF")), "0\nEOF\n");
    f.cad.Calls.clear();
    f.drive->tick(QStringLiteral("CheckVisDTM"));
    EXPECT_FALSE(f.form.CheckVisDTM()->isEnabled());
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("AggiungiDXFDWGSoloEntita")), 1);
    // The first 14 characters cover the call's name and the first digit of its argument, so
    // whatever follows is left unchecked.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Setta_Z_snap")).value(0).left(14), QStringLiteral("Setta_Z_snap(2"));
}
