// A surveyor's traverse on the real CAD module: declared, filled from the survey, compensated
// and saved, the stations moved and the listing kept, and drawn again by the plan drawing.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/classregistry.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "survey/core/StationList.h"
#include "survey/forms/form_PoligTopog.h"
#include "survey/forms/form_VERTPOL.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The entities of the groups of that name in the drawing.
int entitiesOfGroups(kelvast::IComKelvast *cad, const QString &name)
{
    EXPECT_EQ(cad->SelezionaBlocchiDaNome(name), platform::S_OK);
    int32_t count = 0;
    EXPECT_EQ(cad->ListaEntitaSelezionate(0, &count), platform::S_OK);
    cad->SvuotaSelezioneCorrente();
    return count;
}

QByteArray stationsFile(const QList<QStringList> &stations)
{
    QByteArray out;
    int n = 0;
    for (const QStringList &s : stations)
        for (const QString &c : QStringList{QString::number(++n), s[0], "1.500", "760.000", "20.000", s[1], s[2], s[3], "0.00000", ""})
            out += c.toLatin1() + "\r\n";
    return out;
}

QByteArray readingsFile(const QList<QStringList> &readings)
{
    QByteArray out;
    int n = 0;
    for (const QStringList &r : readings)
        for (const QString &c : QStringList{QString::number(++n), r[0], r[1], "100.00000", r[2], "1.500", "NN", ""})
            out += c.toLatin1() + "\r\n";
    return out;
}

// Whether the window becomes the one that receives the keys, events let through meanwhile.
bool becomesActive(QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
}

} // namespace

TEST(TraversesOnTheCadModule, DeclaredReadCompensatedSavedAndDrawnAgain)
{
    testsupport::TProgramFolders folders;
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.resize(1200, 800);
    w.show();
    w.FirstIdle();
    ASSERT_TRUE(w.Cad());
    kelvast::IComKelvast *cad = w.Cad().get();
    ScriptedDialogs dialogs;
    dialogs.expectFile(platform::dialogs::Kind::SaveFile, folders.work.filePath(QStringLiteral("rilievo")));
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
    ASSERT_TRUE(w.ProjectOpen());
    const QString base = w.BaseName();
    // The survey: A at (1000, 2000, 50) and C at (1100, 2100, 50) known, B unknown; every station
    // oriented to 0, so its readings are the directions. The leg B-C is measured 0.030 m long.
    testsupport::writeBytes(base + ".STZ", stationsFile({{"A", "1000.000", "2000.000", "50.000"},
                                                         {"B", "0.000", "0.000", "0.000"},
                                                         {"C", "1100.000", "2100.000", "50.000"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "A"), readingsFile({{"B", "0.00000", "100.000"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "B"),
                            readingsFile({{"A", "200.00000", "100.000"}, {"C", "100.00000", "100.030"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "C"), readingsFile({{"B", "300.00000", "100.030"}}));

    // "Dichiarazione": one traverse, saved on closing.
    w.findChild<QAction *>(QStringLiteral("DefTopPol"))->trigger();
    auto *list = qobject_cast<survey::TFormPoligTopog *>(w.Editors().Editor(QStringLiteral("TFormPoligTopog")));
    ASSERT_TRUE(list && list->isVisible());
    {
        FormDriver drive(list);
        drive.click(QStringLiteral("new_butt"));
        drive.setText(QStringLiteral("Edit_Nome"), QStringLiteral("Aperta"));
        drive.pressKey(Qt::Key_Return);
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click(QStringLiteral("esci_butt"));
    }
    ASSERT_TRUE(testsupport::readBytes(base + ".POLTPG").contains("NOME1=Aperta\r\n"));

    // "Vertici": the list closed on the traverse opens it in the editor.
    w.findChild<QAction *>(QStringLiteral("TopPolVert"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("esci_butt"));
    auto *editor = qobject_cast<survey::TFormVERTPOL *>(w.Editors().Editor(QStringLiteral("TFormVERTPOL")));
    ASSERT_TRUE(editor && editor->isVisible());
    FormDriver drive(editor);
    for (const char *station : {"A", "B", "C"}) {
        drive.click(QStringLiteral("new_butt"));
        drive.chooseItem(QStringLiteral("lista_stazioni"), QString::fromLatin1(station));
    }
    ASSERT_EQ(editor->Traverse().VertexCount(), 3);
    EXPECT_EQ(editor->Traverse().Cell(3, survey::tvcVertex), QStringLiteral("C"));
    drive.click(QStringLiteral("butt_Leggi_dati"));
    drive.click(QStringLiteral("butt_esegui_calcoli"));
    drive.tickItem(QStringLiteral("Lista_Compensazioni"), 0);
    drive.tickItem(QStringLiteral("Lista_Compensazioni"), 1);
    drive.click(QStringLiteral("butt_esegui_calcoli"));
    // By hand: B lies at (1000, 2100); C computed at (1100.030, 2100), 0.030 east of its mark.
    EXPECT_EQ(drive.text(QStringLiteral("edit_ErrorLinear")), QStringLiteral("0.030"));
    EXPECT_EQ(drive.text(QStringLiteral("edit_ErrorAng")), QStringLiteral("0.00000"));
    // One group: two legs and three vertex symbols.
    EXPECT_EQ(entitiesOfGroups(cad, QStringLiteral("POLIGONALE_TOPOGRAFICA")), 5);

    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(editor->isVisible());
    survey::TStationList stations;
    stations.ResetForFile(base + ".STZ");
    stations.LoadStations();
    foundation::TSurveyStation b;
    ASSERT_TRUE(stations.GetStationByName(QStringLiteral("B"), b));
    EXPECT_NEAR(b.E, 1000.0 - 0.015, 0.0005); // half the linear correction at half the length
    EXPECT_NEAR(b.N, 2100.0, 0.0005);
    EXPECT_NEAR(b.Q, 50.0, 0.0005);
    foundation::TListingArchive archive;
    archive.SetProject(base + ".POLTPG");
    archive.OpenArchive();
    EXPECT_FALSE(archive.ReadDocument(QStringLiteral("CALCOLI POLIGONALE :Aperta")).isEmpty());

    // "Disegno planimetrico" with the traverses entry draws it again.
    QListWidget *choices = w.DrawingsList()->Choices();
    for (int i = 0; i < choices->count(); ++i)
        choices->item(i)->setCheckState(i == 5 ? Qt::Checked : Qt::Unchecked);
    w.DrawingsList()->DrawUnattended();
    EXPECT_EQ(entitiesOfGroups(cad, QStringLiteral("POLIGONALE_TOPOGRAFICA")), 5);
    dialogs.expectMessage(platform::dialogs::Yes);
}

// After a handheld field book is imported, each editor opened takes the keyboard, and one
// closed hands it back to the main window: typing never goes nowhere.
TEST(TraversesOnTheCadModule, WindowsAfterTheHandheldImportTakeTheKeyboard)
{
    testsupport::TProgramFolders folders;
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.resize(1200, 800);
    w.show();
    w.FirstIdle();
    ASSERT_TRUE(w.Cad());
    ScriptedDialogs dialogs;
    dialogs.expectFile(platform::dialogs::Kind::SaveFile, folders.work.filePath(QStringLiteral("rilievo")));
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
    ASSERT_TRUE(w.ProjectOpen());
    const QString book = folders.work.filePath(QStringLiteral("palm.EWR"));
    testsupport::writeBytes(book, "1|A|1.550|20.000|760.000|1000.000|2000.000|50.000|0.00000|\r\n"
                                  "2|B|0.00000|100.00000|100.000|1.550|0||\r\n"
                                  "1|B|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|\r\n"
                                  "2|A|200.00000|100.00000|100.000|1.500|0||\r\n");
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, book);
    dialogs.expectMessage(); // the station count
    w.findChild<QAction *>(QStringLiteral("ImportazionedaPalmareNRP1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    QWidget *readings = w.Editors().Editor(QStringLiteral("TFormBattute"));
    ASSERT_TRUE(readings->isVisible());
    EXPECT_TRUE(becomesActive(readings));
    dialogs.expectMessage(platform::dialogs::No);
    readings->close();
    EXPECT_TRUE(becomesActive(&w));

    // The points book opened next has the keyboard: a name typed lands in its edit row.
    w.findChild<QAction *>(QStringLiteral("InputmodificaCoordinateENQ1"))->trigger();
    QWidget *points = w.Editors().Editor(QStringLiteral("TFormCoord"));
    ASSERT_TRUE(points && points->isVisible());
    EXPECT_TRUE(becomesActive(points));
    ASSERT_TRUE(QApplication::focusWidget() && points->isAncestorOf(QApplication::focusWidget()));
    dialogs.expectMessage(platform::dialogs::No);
    points->close();
    EXPECT_TRUE(becomesActive(&w));
    dialogs.expectMessage(platform::dialogs::Yes);
}
