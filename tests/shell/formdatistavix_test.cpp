// The data window of a structural project, driven through its widgets on the recording CAD
// server: the outline through the joints, the reference system picked on the drawing, saving
// and the export.
#include "foundation/core/BigIni.h"
#include "foundation/widgets/StringGrid.h"
#include "list_windows.h"
#include "platform/widgets/dialogs.h"
#include "shell/FormDatiStavix.h"
#include "shell/FormStavix.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/core/dtm_eng.h"

#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Puts a small four-joint building on disk, opens it as project 1 of a projects list, and then
// drives the data window through its widgets. The tests press keys, click buttons and send mouse
// points to the recording server, then read the result back from the grid, the recorded calls or
// the files written in the structure's folder. Members are destroyed in reverse order, so the
// driver goes first, then the data window, then the list and the server it points to, and the
// temporary folder after them.
struct TDataFixture {
    ScriptedDialogs unexpected;
    QTemporaryDir dir;
    QString vxk, structure;
    TRecordingKelvast cad;
    TFormStavix list;
    TFormDatiStavix form;
    std::unique_ptr<FormDriver> drive;

    // The order matters. The files are on disk before either window reads them, both windows get
    // their CAD server before they get the file, and the list is loaded before its first row is
    // handed to OpenProject.
    TDataFixture()
    {
        structure = dir.filePath(QStringLiteral("Scuola")) + u'/';
        QDir().mkpath(structure);
        testsupport::writeBytes(structure + QStringLiteral("JOINT.dat"),
                                shelltest::listwindows::jointRecord(0, 0, 1) + shelltest::listwindows::jointRecord(10, 0, 2) + shelltest::listwindows::jointRecord(10, 8, 3) + shelltest::listwindows::jointRecord(0, 8, 4));
        // The joint count is stored as a 32-bit float, not an integer. Its bits are copied into an
        // integer so that the byte order can be fixed: 4.0 is 0x40800000, written as 00 00 80 40.
        float four = 4.0f;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &four, 4);
        QByteArray count(4, '\0');
        qToLittleEndian(bits, count.data());
        testsupport::writeBytes(structure + QStringLiteral("file3d.dat"), count);
        vxk = dir.filePath(QStringLiteral("PRJ.TOP_VXK"));
        // The row number and the identity code differ on purpose: row 1 has code 3, and its data
        // sit in the section ending in 3. The origin is 1000, 2000, 100 and the X axis point is
        // 1010, 2000, so the axis points east and the local joint (10, 8) falls at world 1010,
        // 2008.
        testsupport::writeBytes(vxk, QStringLiteral("[PROGETTISTAVIX]\r\nNUM@=1\r\nUCODICE=3\r\nNo@1=1\r\nPROGETTO@1=%1\r\nTIPO@1=STAVIX\r\n"
                                                    "DESCRIZIONE@1=Scuola\r\nIDCODICE@1=3\r\n[DATIVXK_NRP@@@3]\r\nNUM@=2\r\nEo@=1000.0000\r\n"
                                                    "No@=2000.0000\r\nQo@=100.0000\r\nEx@=1010.0000\r\nNx@=2000.0000\r\nQUOTAED@=99.5000\r\n"
                                                    "VERTICE1=1\r\nVERTICE2=2\r\n")
                                         .arg(structure)
                                         .toLatin1());
        testsupport::AttachChannel(cad);
        cad.RealDecimals = 3;
        list.AttachCad(&cad);
        form.AttachCad(&cad);
        list.ResetForFile(vxk);
        list.LoadProjects(false);
        form.ResetForFile(vxk, false, &list, nullptr);
        form.OpenProject(list.GetProjectRow(1));
        drive = std::make_unique<FormDriver>(&form);
    }
    // Reads the outline from column 1 of the grid. Row 0 is the header, so the rows start at 1,
    // and a row still being entered is included.
    QStringList vertices() const
    {
        QStringList out;
        for (int r = 1; r < form.Grid()->RowCount(); ++r)
            out << form.Grid()->Cells(1, r);
        return out;
    }
};

} // namespace

TEST(TFormDatiStavix, OpeningDrawsTheProjectAndReportsItsGroupToTheList)
{
    TDataFixture f;
    EXPECT_EQ(f.vertices(), QStringList({"1", "2"}));
    EXPECT_EQ(f.drive->text(QStringLiteral("LabelProgetto")), QStringLiteral("PROGETTO : ") + f.structure);
    EXPECT_EQ(f.form.Joints().highest(), 4);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")), QStringList({"Nuovo_Blocco(\"DATISTAVIX_TOPOG\", 0, 0, 0)"}));
    // One node is drawn for each of the four joints in JOINT.dat, not just for the two that the
    // outline uses.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("traccia_Nodo")), 4);
    EXPECT_GT(f.form.DrawnGroup(), 0);
    // The window was given a pointer to the list, and through it the drawn group reaches the
    // project's row. Asking the list again is needed, because the row passed to OpenProject was
    // read before the drawing existed.
    EXPECT_EQ(f.list.GetProjectRow(1).group, f.form.DrawnGroup());
}

TEST(TFormDatiStavix, VerticesMustNameAJointOnceAndArePickedOnTheDrawing)
{
    TDataFixture f;
    ScriptedDialogs dialogs;
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    // Calls recorded while the window opened are dropped, so the one point input counted below was
    // started by the Insert key.
    f.cad.Calls.clear();
    f.drive->pressKey(Qt::Key_Insert);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("1"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).size(), 1);
    // value(0) gives an empty string when nothing was recorded, so a missing call fails the check
    // instead of reading past the end of the list.
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).value(0).contains(QStringLiteral(", 1, 1, 10000000, 40, ")))
        << f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).value(0).toStdString();
    // The answer is queued before the keys are sent, because the message comes up while Return is
    // still being handled.
    dialogs.expectMessage();
    f.drive->typeKeys(QStringLiteral("7"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vertice inesistente"));
    dialogs.expectMessage();
    // Joint 2 exists but row 2 already uses it, so this passes the existence check and is stopped
    // by the duplicate check. Neither refusal ends the entry: the click below still fills the same
    // new row.
    f.drive->setText(QStringLiteral("Edit_VERTICE"), QStringLiteral("2"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Esiste gia un Vertice con lo stesso nome"));
    // A click near joint 3 (world 1010, 2008) gives the vertex; the next one is started at once.
    f.cad.PressMouse(1009.6, 2008.2, 0);
    EXPECT_EQ(f.vertices(), QStringList({"1", "2", "3", " "}));
    // The input ended: the new row not confirmed is swept, and the panel shows a row that is
    // still there.
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(f.vertices(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("3/3"));
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("3"));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TFormDatiStavix, TheReferenceSystemIsPickedAndSavedOnClosing)
{
    TDataFixture f;
    ScriptedDialogs dialogs;
    f.drive->chooseTab(QStringLiteral("Pagine"), QStringLiteral("Origine e quote"));
    f.drive->click(QStringLiteral("pickSistemaRif"));
    f.cad.PressMouse(500.25, 600.5, 90.125);
    // Both points have easting 500.25, so the direction from the first to the second is (0, 100),
    // due north. The first point becomes the origin and the second the X axis point.
    f.cad.PressMouse(500.25, 700.5, 91);
    EXPECT_EQ(f.drive->text(QStringLiteral("EO")), QStringLiteral("500.250"));
    EXPECT_EQ(f.drive->text(QStringLiteral("QO")), QStringLiteral("90.125"));
    EXPECT_EQ(f.drive->text(QStringLiteral("Nx")), QStringLiteral("700.500"));
    // The X axis now points north: joint 2 (10, 0) lies 10 m north of the origin.
    f.cad.Calls.clear();
    f.drive->chooseTab(QStringLiteral("Pagine"), QStringLiteral("Contorno edificio"));
    f.drive->click(QStringLiteral("ridis_butt"));
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("traccia_Nodo(500.250, 610.500, 0.000, 2, -19.000, 3, 0)"))) << f.cad.Calls.join(u'\n').toStdString();
    // The question pushed away (Esc, the box's close) keeps the window with what was picked.
    dialogs.expectDismissed();
    f.form.close();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?"));
    EXPECT_TRUE(f.form.isVisible());
    EXPECT_EQ(f.drive->text(QStringLiteral("EO")), QStringLiteral("500.250"));
    // Yes both saves and lets the window close, whereas the dismissed question above left it open
    // with its values unsaved.
    dialogs.expectMessage(platform::dialogs::Yes);
    f.form.close();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?"));
    EXPECT_FALSE(f.form.isVisible());
    // A new reader is opened on the file, so these checks see what was written and not what the
    // window holds. The file keeps four decimals where the boxes show three.
    foundation::TBigIniFile ini(f.vxk);
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATIVXK_NRP@@@3"), QStringLiteral("Eo@"), QString()), QStringLiteral("500.2500"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATIVXK_NRP@@@3"), QStringLiteral("Nx@"), QString()), QStringLiteral("700.5000"));
    // The outline was not touched in this test, and it must come through the save of the reference
    // system unchanged.
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATIVXK_NRP@@@3"), QStringLiteral("VERTICE2"), QString()), QStringLiteral("2"));
}

TEST(TFormDatiStavix, ExportWithoutATerrainModelSaysSoAndWritesTheBoreholes)
{
    TDataFixture f;
    ScriptedDialogs dialogs;
    f.drive->chooseTab(QStringLiteral("Pagine"), QStringLiteral("Esporta"));
    // The export list is left with its initial ticks. The missing model is reported but does not
    // stop the export, so STRATGEN.dat is still written while no point file is created.
    dialogs.expectMessage();
    f.drive->click(QStringLiteral("ButtEsporta"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("DTM non generato !"));
    EXPECT_TRUE(QFileInfo::exists(f.structure + QStringLiteral("STRATGEN.dat")));
    EXPECT_FALSE(QFileInfo::exists(f.structure + QStringLiteral("PUNTINRP.dat")));
    // Deleting works even though PUNTINRP.dat was absent just before. The check is on zero length
    // for the four model files, not on their absence.
    f.drive->click(QStringLiteral("buttCancellaDTM"));
    for (const char *name : {"PUNTINRP.dat", "MESHNRP.dat", "PUNTINRP1.dat", "MESHNRP1.dat"})
        EXPECT_EQ(testsupport::readBytes(f.structure + QString::fromLatin1(name)).size(), 0) << name;
}

TEST(TFormDatiStavix, TheStructures3DDrawingIsPlacedOnTheReferenceSystem)
{
    TDataFixture f;
    // Without the drawing nothing is inserted.
    f.cad.Calls.clear();
    EXPECT_FALSE(f.form.DrawStructure3D(true));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("GruppoDaDXF")), 0);
    // The X axis of the fixture points east, then north-west.
    testsupport::writeBytes(f.structure + QStringLiteral("SPAZ3DS.DXF"), "0\nEOF\n");
    EXPECT_TRUE(f.form.DrawStructure3D(false));
    const QStringList calls = f.cad.CallsOf(QStringLiteral("GruppoDaDXF"));
    // Stops the test here if the count is wrong, since calls[0] is read next.
    ASSERT_EQ(calls.size(), 1);
    // The height is 99.5 from QUOTAED@, not the origin's 100 from Qo@. The angle is 0 because the
    // X axis points east, and the scale is one hundredth on the three axes.
    EXPECT_TRUE(calls[0].endsWith(QStringLiteral("SPAZ3DS.DXF\", 1000.000, 2000.000, 99.500, 0.000, 0.010, 0.010, 0.010)"))) << calls[0].toStdString();
    // Not kept: exploded at once.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Esplodi_Gruppo_entita")), 1);
}

TEST(TFormDatiStavix, AStored3DModelGoesToTheSecondModelFilesInLocalAxes)
{
    TDataFixture f;
    ScriptedDialogs dialogs;
    // A stored model of two triangles, 100 m east of the origin.
    {
        // The model lives in its own block and is gone before the export starts, so the exported
        // points have to come from the saved files.
        terrain::TDtm_Eng model;
        model.Name = f.dir.filePath(QStringLiteral("ALTRO.TOP"));
        const foundation::TRpoint pts[] = {{1100, 2000, 50}, {1110, 2000, 51}, {1110, 2010, 52}, {1100, 2010, 53}};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(model.AddSourcePoint(i + 1, pts[i]));
        // The boundary runs 1 m outside the points on each side, from 1099 to 1111 and from 1999
        // to 2011, so the four points lie inside it. It is closed before the triangulation.
        for (const foundation::TRpoint &p : {foundation::TRpoint{1099, 1999, 0}, foundation::TRpoint{1111, 1999, 0},
                                             foundation::TRpoint{1111, 2011, 0}, foundation::TRpoint{1099, 2011, 0}})
            model.AddBoundaryPoint(p);
        model.CloseBoundary();
        model.TriangulateOwn();
        ASSERT_TRUE(model.SaveModel());
    }
    f.drive->chooseTab(QStringLiteral("Pagine"), QStringLiteral("Esporta"));
    // The three ticks are set explicitly, so the test does not depend on the list's initial state.
    // With the first two off, PUNTINRP.dat and PARAMGEOTEC.dat must stay absent.
    f.drive->tickItem(QStringLiteral("ListaEsporta"), 0, false);
    f.drive->tickItem(QStringLiteral("ListaEsporta"), 1, false);
    f.drive->tickItem(QStringLiteral("ListaEsporta"), 2, true);
    dialogs.expectFile(f.dir.filePath(QStringLiteral("ALTRO.OBJDTM3D")), 1);
    f.drive->click(QStringLiteral("ButtEsporta"));
    const QByteArray points = testsupport::readBytes(f.structure + QStringLiteral("PUNTINRP1.dat"));
    // A point record is 26 bytes: 2 bytes, then three 8-byte doubles at offsets 2, 10 and 18. The
    // assertion also protects the raw reads below from a short file.
    ASSERT_EQ(points.size(), 4 * 26);
    double x = 0, z = 0;
    // Copied with memcpy because a double at offset 2 is not aligned. The first point has easting
    // 1100, which less the origin's 1000 gives 100.
    std::memcpy(&x, points.constData() + 2, 8);
    std::memcpy(&z, points.constData() + 18, 8);
    EXPECT_DOUBLE_EQ(qFromLittleEndian(x), 100.0);
    EXPECT_DOUBLE_EQ(qFromLittleEndian(z), -50.0); // 50 below the origin's 100
    // Four points in a square give two triangles of 14 bytes each, 28 bytes in all.
    EXPECT_EQ(testsupport::readBytes(f.structure + QStringLiteral("MESHNRP1.dat")).size(), 2 * 14);
    EXPECT_FALSE(QFileInfo::exists(f.structure + QStringLiteral("PUNTINRP.dat")));
    EXPECT_FALSE(QFileInfo::exists(f.structure + QStringLiteral("PARAMGEOTEC.dat")));
    EXPECT_TRUE(dialogs.allUsed());
}
