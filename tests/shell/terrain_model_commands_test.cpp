// The terrain model commands that work on stored models: volumes against another project, the
// 3D models list, sections, axis levels and profiles from a model.
#include "foundation/core/TOPOGTYPES.h"
#include "sections/forms/FormSEZ.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "terrain_project.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/forms/Dialogo_DTM.h"
#include "terrain/forms/FormModelli3D.h"
#include "terrain/forms/FormVertici_Modelli3D.h"
#include "alignment/forms/FormPolig.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTreeWidget>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;
using platform::dialogs::Kind;

namespace {

// Joins the text of the files lying directly in the folder, so a test can look for a heading
// without knowing which file holds it. Points books and stored models are left out, and so are
// subfolders: other projects kept under "altri" do not add their text.
QString archiveText(const QString &folder)
{
    QString all;
    // The suffixes are compared with case, so just the upper-case spellings used by these tests
    // are skipped.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
        if (!f.fileName().endsWith(QStringLiteral(".ENQ")) && !f.fileName().endsWith(QStringLiteral(".OBJDTM3D")))
            all += QString::fromLatin1(testsupport::readBytes(f.filePath()));
    return all;
}

} // namespace

using TerrainModelCommands = TModelProjectTest;

// Runs the volumes command twice with valid models and once with a project that must be refused.
// The answers are queued in the order in which the dialogs appear: the prompt, the file chooser,
// the confirmation form and the result.
TEST_F(TerrainModelCommands, VolumesAgainstAnotherProjectsModelAreShownAndListed)
{
    open("v");
    // The project's model is a flat 40 x 40 square at level 10, which gives the area of 1600 in
    // both results.
    storeSquareModel(base, 10);
    const QString higher = storeOtherProjectModel(fx.project("altri/alto"), 11);
    // 9.9921875 is 10 minus 1/128, a value that a double holds exactly. The fill is 1600 / 128 =
    // 12.5, so the text shows 12.500 with no rounding involved.
    const QString lower = storeOtherProjectModel(fx.project("altri/basso"), 9.9921875);

    struct Case {
        QString other;
        QString box;
    };
    // The other project 1 m higher: all cut, area x 1 m. 1/128 m lower: a fill of -12.5 shown as
    // 12.500.
    const Case cases[] = {{higher, QStringLiteral("Area=1600.000\r\nScavo=1600.000\r\nRiporto=0.000")},
                          {lower, QStringLiteral("Area=1600.000\r\nScavo=0.000\r\nRiporto=12.500")}};
    // The result depends on the sign of the other level minus the project's: +1 puts 1600 under
    // Scavo, -1/128 puts 12.5 under Riporto, and the opposite figure stays at 0.000.
    for (const Case &c : cases) {
        dialogs.expectMessage();
        dialogs.expectFile(c.other + ".TOP", 1);
        dialogs.expectForm(QStringLiteral("DialogoconfermaDTM"), [](QDialog &d) {
            testsupport::FormDriver drive(&d);
            EXPECT_EQ(drive.text(QStringLiteral("Edit_Progetto1")), QStringLiteral("Altro"));
            drive.click(QStringLiteral("Butt_applica"));
        });
        // This second message is the volumes box itself. Without it in the queue the command would
        // have no scripted answer for its last step.
        dialogs.expectMessage();
        item(w, "Volumi_da_DTM")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().first(), QStringLiteral("Apri il progetto dal cui DTM  calcolare le quote !"));
        // Just the end of the box is compared, so the text above the three figures may change
        // without breaking the test.
        EXPECT_TRUE(dialogs.messages().last().endsWith(c.box)) << dialogs.messages().last().toStdString();
    }
    EXPECT_EQ(dialogs.shown()[3].filter, QStringLiteral("N.R.P. files (*.TOP)|*.TOP"));
    // The archive is read after both passes. It has to hold both headings, one for the points and
    // one for the volume.
    const QString archive = archiveText(fx.project(""));
    EXPECT_TRUE(archive.contains(QStringLiteral("PUNTI DTM")));
    EXPECT_TRUE(archive.contains(QStringLiteral("VOLUME DTM")));

    // A project too old to hold a valid model: refused, nothing computed.
    testsupport::writeBytes(higher + ".TOP", "[GENERALE]\r\nVER@=3\r\n");
    dialogs.expectMessage();
    dialogs.expectFile(higher + ".TOP", 1);
    dialogs.expectMessage();
    const auto shown = dialogs.shown().size();
    item(w, "Volumi_da_DTM")->trigger();
    // Three dialogs: the prompt, the file chooser and the refusal. A fourth would mean that the
    // confirmation form was still offered.
    EXPECT_EQ(dialogs.shown().size(), shown + 3);
    EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("Progetto generato con una versione precedente")));
    dialogs.expectMessage(platform::dialogs::Yes);
}

// The other project's points book holds more points than a model takes: its refusal is the
// last word, and no volumes are shown or listed.
TEST_F(TerrainModelCommands, VolumesAgainstABookPastTheModelsCapacityAreRefused)
{
    open("v");
    storeSquareModel(w.BaseName(), 10);
    QDir(fx.project("")).mkpath(QStringLiteral("altri"));
    const QString big = fx.project("altri/grande");
    storeSquareModel(big, 11);
    testsupport::writeBytes(big + ".TOP", "[GENERALE]\r\nVER@=26\r\nRIGA1@=Grande\r\n");
    // One more than the limit, taken from the capacity type itself so that the test follows the
    // limit if it changes.
    const int records = terrain::TDtmCapacity().points + 1;
    QByteArray enq = testsupport::readBytes(big + ".ENQ");
    // The reserve is a rough size per record that spares repeated copying while the text grows; a
    // longer text would still fit. The cast widens the product before the multiplication.
    enq.reserve(static_cast<qsizetype>(records) * 48);
    // The square model already wrote 25 points, so numbering goes on from 26. Remainder and
    // quotient by 1000 place the points on a 2 m grid with no two alike and away from the square:
    // record 26 falls at (1052, 1000), record 2345 at (1690, 1004).
    for (int r = 26; r <= records; ++r)
        enq += QByteArray::number(r) + "\r\nP" + QByteArray::number(r) + "\r\n" + QByteArray::number(1000 + 2 * (r % 1000)) + ".000\r\n"
               + QByteArray::number(1000 + 2 * (r / 1000)) + ".000\r\n11.000\r\n\r\n\r\n";
    testsupport::writeBytes(big + ".ENQ", enq);

    dialogs.expectMessage();
    dialogs.expectFile(big + ".TOP", 1);
    dialogs.expectForm(QStringLiteral("DialogoconfermaDTM"),
                       [](QDialog &d) { testsupport::FormDriver(&d).click(QStringLiteral("Butt_applica")); });
    dialogs.expectMessage();
    // Taken after the answers are queued but before the trigger: the list counts dialogs that were
    // shown, not those expected. The four are the prompt, the file chooser, the confirmation and
    // the refusal.
    const auto before = dialogs.shown().size();
    item(w, "Volumi_da_DTM")->trigger();
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.shown().size(), before + 4);
    // The first figure is the limit and the second the size of the book, one point more.
    EXPECT_EQ(dialogs.messages().last(),
              QStringLiteral("Capacità del modello superata: il modello prende al massimo %1 punti, il libretto dei punti ne contiene "
                             "%2.\nIl modello non è stato generato: restringere i limiti di quota o la frontiera.")
                  .arg(records - 1)
                  .arg(records));
    // The command stopped before listing anything, so neither heading may appear, not even the one
    // for the points.
    const QString archive = archiveText(fx.project(""));
    EXPECT_FALSE(archive.contains(QStringLiteral("PUNTI DTM")));
    EXPECT_FALSE(archive.contains(QStringLiteral("VOLUME DTM")));
}

// Mended: elevation limits set in the model's dialog after its model was stored leave points of
// which no model was made; the volumes named the stored model file (32 triangles) as the model
// without triangles. The message now names what has none: the points those limits leave.
TEST_F(TerrainModelCommands, VolumesFromPointsTheLimitsLeaveWithoutAModelSaySo)
{
    open("v");
    storeSquareModel(base, 10, 0.1); // levels 10 (E 0) to 14 (E 40)
    // Kept as bytes, so that even a rewrite with other contents of the same length would be
    // noticed.
    const QByteArray stored = testsupport::readBytes(base + ".OBJDTM3D");
    const QString other = storeOtherProjectModel(fx.project("altri/alto"), 11);

    // "Gestione Modello numerico": from 13.5 m up only the five points at E 40 are left, in line.
    dialogs.expectForm(QStringLiteral("Dialogo_DTM"), [&](QDialog &d) {
        testsupport::FormDriver drive(&d);
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
        // The rows at E 0, 10, 20, 30 and 40 have levels 10, 11, 12, 13 and 14, so a minimum of
        // 13.5 keeps just the last row. Its five points share one E and cannot form a triangle.
        drive.setText(QStringLiteral("Edit_quotamin"), QStringLiteral("13.5"));
        // Queued inside the handler because the message is raised by the next click, while the
        // form is still open.
        dialogs.expectMessage();
        drive.click(QStringLiteral("Triangolaz_butt"));
        drive.click(QStringLiteral("Butt_esci"));
    });
    item(w, "GenerailModello1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("i punti del modello sono tutti allineati")))
        << dialogs.messages().last().toStdString();
    ASSERT_EQ(testsupport::readBytes(base + ".OBJDTM3D"), stored); // the stored model stays

    dialogs.expectMessage();
    dialogs.expectFile(other + ".TOP", 1);
    dialogs.expectForm(QStringLiteral("DialogoconfermaDTM"),
                       [](QDialog &d) { testsupport::FormDriver(&d).click(QStringLiteral("Butt_applica")); });
    dialogs.expectMessage();
    // The limits were not touched after the dialog closed. The 5 in the message below is the row
    // at E 40, not the 25 points of the stored model.
    item(w, "Volumi_da_DTM")->trigger();
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(),
              QStringLiteral("DTM non generato: i punti lasciati dai limiti di quota e dalla frontiera ora impostati (5) non hanno "
                             "triangoli.\nIl modello salvato (%1) è di altri punti: generare il DTM con questi limiti o cambiarli.")
                  .arg(base + ".OBJDTM3D"));
    EXPECT_FALSE(archiveText(fx.project("")).contains(QStringLiteral("VOLUME DTM")));
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Checks the refusal without points, then the drawing of two models from their file, and last the
// passage from the list to the vertices editor.
TEST_F(TerrainModelCommands, TheModelsListDrawsEveryModelAndOpensTheChosenOne)
{
    testsupport::AttachChannel(fx.cad);
    open("m");
    dialogs.expectMessage();
    item(w, "Modelli3DDTM")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Genera prima il libretto dei punti !"));

    // One point is enough for the command to go on, and it also supplies the first vertex of M1,
    // which is given by name.
    testsupport::writeBytes(base + ".ENQ", "1\r\nA\r\n0.000\r\n0.000\r\n10.000\r\n\r\n\r\n");
    // A vertex is either a point's name or coordinates led by an equals sign. The first sign in
    // "VERTICE2==10,0,10" ends the key and the second belongs to the value, read as E, N and
    // level.
    testsupport::writeBytes(base + ".MODELLI3D",
                            "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=M1\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=uno\r\n"
                            "No@2=2\r\nNOME@2=M2\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=due\r\n\r\n"
                            "[M1]\r\nNUM@=3\r\nVERTICE1=A\r\nVERTICE2==10,0,10\r\nVERTICE3==10,10,10\r\n\r\n"
                            "[M2]\r\nNUM@=3\r\nVERTICE1==50,0,1\r\nVERTICE2==60,0,1\r\nVERTICE3==60,10,1\r\n");
    fx.cad.Calls.clear();
    item(w, "Modelli3DDTM")->trigger();
    auto *list = qobject_cast<terrain::TFormModelli3D *>(w.Editors().Editor(QStringLiteral("TFormModelli3D")));
    auto *vertices = qobject_cast<terrain::TFormVertici_Modelli3D *>(w.Editors().Editor(QStringLiteral("TFormVertici_Modelli3D")));
    ASSERT_TRUE(list && vertices);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(w.DrawingsList()->Choices()->item(1)->checkState(), Qt::Checked);
    // Both models drawn after the plan, the view zoomed once, for the last.
    const QStringList blocks = fx.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).filter(QStringLiteral("MODELLI3D_TOPOG"));
    EXPECT_EQ(blocks.size(), 2);
    // The search for zooms starts at the first model block, so those made while drawing the plan
    // are not counted.
    const qsizetype first = fx.cad.Calls.indexOf(blocks.value(0));
    EXPECT_EQ(fx.cad.Calls.mid(first).filter(QStringLiteral("Zoom_ex")).size(), 1);
    // Each row keeps the number of its own drawing group. The numbers are above zero and grow in
    // the order of the rows, so the two models do not share a group.
    EXPECT_GT(list->GetModelRow(1).group, 0);
    EXPECT_GT(list->GetModelRow(2).group, list->GetModelRow(1).group);
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("traccia_Testo")).size(), 2);

    testsupport::FormDriver drive(list);
    // Column 1, row 2. The vertices button works on the picked row, which is why the title below
    // names M2.
    drive.pickCell(QStringLiteral("gridPolig"), 1, 2);
    drive.click(QStringLiteral("butt_FormVerticiArea"));
    EXPECT_TRUE(vertices->isVisible());
    EXPECT_EQ(vertices->windowTitle(), QStringLiteral("Area : M2"));
    EXPECT_EQ(vertices->Vertices().Count(), 3);
    dialogs.expectMessage(platform::dialogs::No);
    vertices->close();
    list->close();
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: the 3D model editor opened another model with the memo of the volume measured for the
// first and its shift in Z, also after the project was opened again, and "Trasla" moved the
// other model by that figure. Each model opens with its own result or none.
TEST_F(TerrainModelCommands, EachModelInTheEditorShowsItsOwnVolumeOrNone)
{
    open("r");
    storeSquareModel(base, 10, 0.1); // E 0-40, N 0-40
    testsupport::writeBytes(base + ".MODELLI3D",
                            "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=M1\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=uno\r\n"
                            "No@2=2\r\nNOME@2=M2\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=due\r\n\r\n"
                            "[M1]\r\nNUM@=4\r\nVERTICE1==12,12,20\r\nVERTICE2==28,12,20\r\nVERTICE3==28,28,20\r\nVERTICE4==12,28,20\r\n\r\n"
                            "[M2]\r\nNUM@=4\r\nVERTICE1==12,12,5\r\nVERTICE2==28,12,5\r\nVERTICE3==28,28,5\r\nVERTICE4==12,28,5\r\n");
    auto *list = qobject_cast<terrain::TFormModelli3D *>(w.Editors().Editor(QStringLiteral("TFormModelli3D")));
    auto *vertices = qobject_cast<terrain::TFormVertici_Modelli3D *>(w.Editors().Editor(QStringLiteral("TFormVertici_Modelli3D")));
    ASSERT_TRUE(list && vertices);
    // Triggers the command only while the list is hidden, so that a switch between models happens
    // in the list already open. A failed ASSERT in here leaves the lambda, not the test.
    const auto editModel = [&](int row) {
        if (!list->isVisible())
            item(w, "Modelli3DDTM")->trigger();
        testsupport::FormDriver drive(list);
        drive.pickCell(QStringLiteral("gridPolig"), 1, row);
        drive.click(QStringLiteral("butt_FormVerticiArea"));
        ASSERT_TRUE(vertices->isVisible());
    };
    // With no result the three memo lines hold just their own numbers, "1", "2" and "3", and the
    // shift reads 0.000. The title is checked first, since the rest means nothing if the editor
    // still shows M1.
    const auto expectNoResult = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(vertices->windowTitle(), QStringLiteral("Area : M2"));
        for (int line = 1; line <= 3; ++line)
            EXPECT_EQ(vertices->MemoLine(line), QString::number(line));
        EXPECT_EQ(testsupport::FormDriver(vertices).text(QStringLiteral("TraslaDz")), QStringLiteral("0.000"));
    };

    // M1 built, then measured against the project's model: 8 m above it on average.
    editModel(1);
    // M1 is built before it is measured. Without slopes it keeps its 16 x 16 outline, hence the
    // area of 256. The ground averages 12 over E 12 to 28, as 10 + 0.1 x 20, so M1 at level 20
    // needs a shift of -8.
    testsupport::FormDriver(vertices).chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    testsupport::FormDriver(vertices).click(QStringLiteral("Butt_Calcola_scarpe"));
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    testsupport::FormDriver(vertices).click(QStringLiteral("ButtCalcoloVolume"));
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_EQ(vertices->MemoLine(1), QStringLiteral("Area=256.000"));
    ASSERT_EQ(testsupport::FormDriver(vertices).text(QStringLiteral("TraslaDz")), QStringLiteral("-8.000"));

    // M2 chosen in the list: none of M1's result, and "Trasla" leaves M2 where it is.
    editModel(2);
    expectNoResult("another model");
    // With a shift of 0.000 the four vertices stay at 5. Had the -8 of M1 been kept, they would go
    // down to -3.
    testsupport::FormDriver(vertices).click(QStringLiteral("butt_traslaDz"));
    for (int i = 1; i <= 4; ++i) {
        double e = 0, n = 0, q = 0;
        vertices->VertexPoint(i, e, n, q);
        EXPECT_EQ(q, 5) << i;
    }
    // The shift button was pressed, so the editor asks about saving; allUsed() below confirms that
    // the question came.
    dialogs.expectMessage(platform::dialogs::No);
    vertices->close();
    list->close();
    ASSERT_TRUE(dialogs.allUsed());

    // The project opened again: M2 still opens without a result.
    editModel(1);
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    testsupport::FormDriver(vertices).click(QStringLiteral("ButtCalcoloVolume"));
    vertices->close();
    list->close();
    dialogs.expectMessage(platform::dialogs::Yes); // the project open is left
    // Opening asks in this order: whether to leave the current project, which file to open, then
    // the preferences. The answers have to be queued the same way.
    dialogs.expectFile(Kind::OpenFile, base + ".TOP");
    expectPreferences(dialogs);
    item(w, "Apri2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    editModel(2);
    expectNoResult("the project opened again");
    vertices->close();
    list->close();
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: a new "Genera" cleared the volume memo but kept "Trasla dZ" of the model as it was
// measured, and "Trasla" moved the rebuilt model by that figure. The build clears the shift with
// the memo: M1, 8 m above the project's model, measured, moved down by its shift and built
// again, is not moved a second time.
TEST_F(TerrainModelCommands, ANewBuildClearsTheShiftMeasuredBeforeIt)
{
    open("r");
    storeSquareModel(base, 10, 0.1); // E 0-40, N 0-40
    testsupport::writeBytes(base + ".MODELLI3D",
                            "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M1\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=uno\r\n\r\n"
                            "[M1]\r\nNUM@=4\r\nVERTICE1==12,12,20\r\nVERTICE2==28,12,20\r\nVERTICE3==28,28,20\r\nVERTICE4==12,28,20\r\n");
    item(w, "Modelli3DDTM")->trigger();
    auto *list = qobject_cast<terrain::TFormModelli3D *>(w.Editors().Editor(QStringLiteral("TFormModelli3D")));
    auto *vertices = qobject_cast<terrain::TFormVertici_Modelli3D *>(w.Editors().Editor(QStringLiteral("TFormVertici_Modelli3D")));
    ASSERT_TRUE(list && vertices);
    testsupport::FormDriver(list).pickCell(QStringLiteral("gridPolig"), 1, 1);
    testsupport::FormDriver(list).click(QStringLiteral("butt_FormVerticiArea"));
    ASSERT_TRUE(vertices->isVisible());
    testsupport::FormDriver drive(vertices);
    // Reads the levels of the four vertices afresh at each call, so the same lambda serves before
    // and after a move.
    const auto levels = [&] {
        QList<double> out;
        for (int i = 1; i <= 4; ++i) {
            double e = 0, n = 0, q = 0;
            vertices->VertexPoint(i, e, n, q);
            out << q;
        }
        return out;
    };
    drive.chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    drive.click(QStringLiteral("Butt_Calcola_scarpe"));
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    drive.click(QStringLiteral("ButtCalcoloVolume"));
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_EQ(drive.text(QStringLiteral("TraslaDz")), QStringLiteral("-8.000"));
    // The first move is a real one: 20 - 8 = 12.
    drive.click(QStringLiteral("butt_traslaDz"));
    ASSERT_EQ(levels(), QList<double>({12, 12, 12, 12}));

    drive.click(QStringLiteral("Butt_Calcola_scarpe"));
    // The build may write text of its own in the memo, so the lines are not compared with an empty
    // state; they just must not begin with one of the three volume headings.
    for (int line = 1; line <= 3; ++line)
        EXPECT_FALSE(vertices->MemoLine(line).startsWith(QStringLiteral("Area")) || vertices->MemoLine(line).startsWith(QStringLiteral("Scavo"))
                     || vertices->MemoLine(line).startsWith(QStringLiteral("Riporto")))
            << vertices->MemoLine(line).toStdString();
    EXPECT_EQ(drive.text(QStringLiteral("TraslaDz")), QStringLiteral("0.000"));
    // Pressed with the shift at 0.000, so the levels stay at 12. A shift of -8 left from before
    // the build would bring them to 4.
    drive.click(QStringLiteral("butt_traslaDz"));
    EXPECT_EQ(levels(), QList<double>({12, 12, 12, 12}));
    // Measured again, the rebuilt model lies on the project's.
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    drive.click(QStringLiteral("ButtCalcoloVolume"));
    ASSERT_TRUE(dialogs.allUsed());
    // Compared as a number, so "0.000" and "-0.000" both pass. Zero means that cut and fill
    // balance, not that the surfaces coincide: the ground under M1 runs from 11.2 to 12.8 while M1
    // is flat at 12.
    EXPECT_EQ(std::abs(drive.text(QStringLiteral("TraslaDz")).toDouble()), 0.0);
    dialogs.expectMessage(platform::dialogs::No);
    vertices->close();
    list->close();
    ASSERT_TRUE(dialogs.allUsed());
}

namespace {

// The value of a key in a section of a sectioned text.
QString keyOf(const QString &text, const QString &section, const QString &key)
{
    const qsizetype at = text.indexOf(QStringLiteral("[") + section + QStringLiteral("]"));
    const qsizetype end = text.indexOf(QStringLiteral("\r\n["), at + 1);
    // The equals sign is part of the match, so a longer key that merely begins the same way is not
    // taken.
    for (const QString &line : text.mid(at, end < 0 ? -1 : end - at).split(QStringLiteral("\r\n")))
        if (line.startsWith(key + QStringLiteral("=")))
            return line.mid(key.size() + 1);
    return QString();
}

} // namespace

// Two commands write different keys of the same file: the first the ground level QUOTA_T, the
// second the layer's level QUOTA_P. After each one the section that was not ticked must keep its
// 0.000.
TEST_F(TerrainModelCommands, SectionsAndAxisLevelsFromAStoredModelFillOnlyTheChosenSections)
{
    open("s");
    storeSquareModel(base, 10, 0.1); // z = 10 + 0.1 E: 12 at the sections' origins
    dialogs.expectMessage();
    item(w, "CalcoladaDTM1")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Genera prima le sezioni !"));

    testsupport::writeBytes(base + ".SEZ", twoSections());
    // Cancelled at the model: nothing is read or computed.
    dialogs.expectMessage();
    // An empty answer stands for a cancelled file chooser. The file is then compared whole, so
    // even a rewrite that changed only its layout would fail.
    dialogs.expect(Kind::OpenFile, {});
    item(w, "CalcoladaDTM1")->trigger();
    EXPECT_EQ(QString::fromLatin1(testsupport::readBytes(base + ".SEZ")), QString::fromLatin1(twoSections()));

    // Ticks the first section and confirms. The list counts from 0, so item 0 is SEZIONE1.
    auto chooseFirst = [](QDialog &d) {
        testsupport::FormDriver form(&d);
        form.tickItem(QStringLiteral("Lista_sezione"), 0);
        form.click(QStringLiteral("BitBtn1"));
    };
    dialogs.expectMessage();
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), chooseFirst);
    item(w, "CalcoladaDTM1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    // The section form was the last dialog shown, which makes the file chooser the one before it.
    EXPECT_EQ(dialogs.shown()[dialogs.shown().size() - 2].filter, QStringLiteral("Modelli 3D (*.OBJDTM3D)|*.OBJDTM3D"));
    QString sez = QString::fromLatin1(testsupport::readBytes(base + ".SEZ"));
    // The origin lies at E 20, where the slope gives 10 + 0.1 x 20 = 12. The second section was
    // not ticked and keeps 0.000.
    EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE1"), QStringLiteral("QUOTA_T")), QStringLiteral("12.000"));
    EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE2"), QStringLiteral("QUOTA_T")), QStringLiteral("0.000"));
    auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    EXPECT_TRUE(list->List().SectionsFile().isEmpty()); // unbound afterwards

    // "Quote da DTM" on the second section: the working layer's level at the origin, the ground
    // left alone.
    w.SelectLayer(1);
    ASSERT_EQ(w.CurrentLayerIndex(), 1);
    dialogs.expectMessage();
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        testsupport::FormDriver form(&d);
        form.tickItem(QStringLiteral("Lista_sezione"), 1);
        form.click(QStringLiteral("BitBtn1"));
    });
    item(w, "DaDTM1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    sez = QString::fromLatin1(testsupport::readBytes(base + ".SEZ"));
    // The ground level of the ticked section is still 0.000 although its QUOTA_P is now 12.000, so
    // the command does not touch both keys.
    EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE2"), QStringLiteral("QUOTA_T")), QStringLiteral("0.000"));
    EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE2"), QStringLiteral("QUOTA_P")), QStringLiteral("12.000"));
    EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE1"), QStringLiteral("QUOTA_P")), QStringLiteral("0.000"));
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Goes through a refusal without axes, a dialog closed without running, and a full run. The middle
// step comes before the full one so that the absence of the profile file can be checked.
TEST_F(TerrainModelCommands, TheProfileOfAnAxisOnAStoredModelIsWrittenForTheProfileDrawing)
{
    open("p");
    storeSquareModel(base, 10, 0.1);
    fx.cad.Calls.clear();
    dialogs.expectMessage();
    item(w, "GeneraPolilineaDTM")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Definisci prima gli Assi !"));
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Nuovo_disegno")), 0); // refused: the drawing stays

    // The axis runs along N 20 from E 2 to E 38, inside the 40 x 40 square, and is 36 m long.
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n"
                                           "[A1]\r\nNUM@=2\r\nVERTICE1==2,20\r\nVERTICE2==38,20\r\n");
    auto *axes = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    // The name is built from the axes file, the axis and the current layer, so it is asked for
    // instead of being written out here.
    const QString profile = foundation::ProfileFromDtmFileName(base + ".POL", QStringLiteral("A1"), w.CurrentLayerName());
    // The profile dialog closed: the axes list is let go and nothing is written.
    dialogs.expectMessage();
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    dialogs.expectForm(QStringLiteral("DialogoProfdaDTM"), [](QDialog &d) { testsupport::FormDriver(&d).click(QStringLiteral("Butt_chiudi")); });
    item(w, "GeneraPolilineaDTM")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    // The axes editor outlives the command, so its file name must be empty again even when the
    // dialog was closed without a result.
    EXPECT_TRUE(axes->FileName().isEmpty());
    EXPECT_FALSE(QFile::exists(profile));

    dialogs.expectMessage();
    dialogs.expectFile(base + ".OBJDTM3D", 1);
    dialogs.expectForm(QStringLiteral("DialogoProfdaDTM"), [](QDialog &d) {
        testsupport::FormDriver drive(&d);
        EXPECT_EQ(drive.find<QListWidget>(QStringLiteral("ListaAssi"))->item(0)->text(), QStringLiteral("A1"));
        drive.click(QStringLiteral("Butt_esegui"));
    });
    item(w, "GeneraPolilineaDTM")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_TRUE(QFile::exists(profile));
    // A straight grade: its ends, from 10.2 at E 2 to 13.8 at E 38.
    const QByteArray bytes = testsupport::readBytes(profile);
    // Guards the reads below: a count of four bytes and at least two pairs, the start and the end
    // of the axis.
    ASSERT_GE(bytes.size(), 4 + 2 * 16);
    // The doubles start at byte 4 and are not aligned to eight bytes, so they are copied out
    // rather than read through a cast pointer.
    const auto real = [&](int at) {
        double v;
        std::memcpy(&v, bytes.constData() + at, 8);
        return v;
    };
    int32_t n;
    std::memcpy(&n, bytes.constData(), 4);
    // The count n is followed by n pairs of distance and level, 16 bytes each. With n = 2 the file
    // has 36 bytes.
    EXPECT_EQ(bytes.size(), 4 + n * 16);
    EXPECT_NEAR(real(4), 0.0, 1e-9);
    EXPECT_NEAR(real(12), 10.2, 1e-6);
    // The last pair begins 16 x (n - 1) bytes after the first, so the check holds for two points
    // or more. Its distance is measured along the axis: 38 - 2 = 36.
    EXPECT_NEAR(real(4 + 16 * (n - 1)), 36.0, 1e-6);
    EXPECT_NEAR(real(12 + 16 * (n - 1)), 13.8, 1e-6);
    EXPECT_TRUE(axes->FileName().isEmpty());
    dialogs.expectMessage(platform::dialogs::Yes);
}
