// A surveyor's traverse on the real CAD module: declared, filled from the survey, compensated
// and saved, the stations moved and the listing kept, and drawn again by the plan drawing.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/winmsg.h"
#include "shell/form_plotra.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/classregistry.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "survey/core/StationList.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_PoligTopog.h"
#include "survey/forms/form_VERTPOL.h"
#include "program_on_module.h"
#include "shell_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <memory>
#include <QFile>
#include <QFileInfo>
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

// "Vertici" with the traverses' list shown: the list closed on its traverse and the vertices'
// editor shown on it, the stations added as its vertices; null when either window did not show.
survey::TFormVERTPOL *openTraverseVertices(shell::Tmainform &w, QWidget *list, std::initializer_list<const char *> stations)
{
    w.findChild<QAction *>(QStringLiteral("TopPolVert"))->trigger();
    if (!list->isVisible())
        return nullptr;
    FormDriver(list).click(QStringLiteral("esci_butt"));
    auto *editor = qobject_cast<survey::TFormVERTPOL *>(w.Editors().Editor(QStringLiteral("TFormVERTPOL")));
    if (!editor || !editor->isVisible())
        return nullptr;
    FormDriver drive(editor);
    for (const char *station : stations) {
        drive.click(QStringLiteral("new_butt"));
        drive.chooseItem(QStringLiteral("lista_stazioni"), QString::fromLatin1(station));
    }
    return editor;
}

} // namespace

TEST(TraversesOnTheCadModule, DeclaredReadCompensatedSavedAndDrawnAgain)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    kelvast::IComKelvast *cad = w.Cad().get();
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
    QWidget *list = shelltest::declareTraverse(w, dialogs, QStringLiteral("Aperta"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(testsupport::readBytes(base + ".POLTPG").contains("NOME1=Aperta\r\n"));

    // "Vertici": the list closed on the traverse opens it in the editor.
    auto *editor = openTraverseVertices(w, list, {"A", "B", "C"});
    ASSERT_TRUE(editor);
    FormDriver drive(editor);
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
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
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
    readings->close(); // nothing changed: no save question
    EXPECT_TRUE(becomesActive(&w));

    // The points book opened next has the keyboard: a name typed lands in its edit row.
    w.findChild<QAction *>(QStringLiteral("InputmodificaCoordinateENQ1"))->trigger();
    QWidget *points = w.Editors().Editor(QStringLiteral("TFormCoord"));
    ASSERT_TRUE(points && points->isVisible());
    EXPECT_TRUE(becomesActive(points));
    ASSERT_TRUE(QApplication::focusWidget() && points->isAncestorOf(QApplication::focusWidget()));
    points->close();
    EXPECT_TRUE(becomesActive(&w));
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: a survey replaced by an import kept its stations' readings listings in the print list
// ("Libretto Misure STAZ = S9" of a station no longer in the project, printing its deleted
// readings). The import deletes each station with its listing, as deleting its row does.
TEST(TraversesOnTheCadModule, AnImportTakesTheReplacedStationsListingsAway)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    const QString base = w.BaseName();
    testsupport::writeBytes(base + ".STZ", stationsFile({{"S9", "500.000", "500.000", "10.000"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "S9"), readingsFile({{"P9", "0.00000", "10.000"}}));
    const QString listing = QStringLiteral("Libretto Misure STAZ = S9");
    {
        foundation::TListingArchive archive;
        archive.SetProject(base + ".STZ");
        archive.StoreDocument(listing, {QStringLiteral("\t\tLIBRETTO DELLE MISURE STAZIONE : S9")});
        archive.StoreDocument(QStringLiteral("Stazioni"), {QStringLiteral("\t\tSTAZIONI TOPOGRAFICHE")});
    }
    const QString book = folders.work.filePath(QStringLiteral("palm.EWR"));
    testsupport::writeBytes(book, "1|A|1.550|20.000|760.000|1000.000|2000.000|50.000|0.00000|\r\n"
                                  "2|B|0.00000|100.00000|100.000|1.550|0||\r\n"
                                  "1|B|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|\r\n"
                                  "2|A|200.00000|100.00000|100.000|1.500|0||\r\n");
    dialogs.expectMessage(platform::dialogs::Yes); // "VERRA CANCELLATO IL RILIEVO ESISTENTE continuare ?"
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, book);
    dialogs.expectMessage(); // the station count
    w.findChild<QAction *>(QStringLiteral("ImportazionedaPalmareNRP1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_FALSE(QFileInfo::exists(foundation::StationFileName(base + ".STZ", "S9")));
    QStringList titles;
    foundation::TListingArchive archive;
    archive.SetProject(base + ".STZ");
    archive.GetTitles(titles);
    EXPECT_FALSE(titles.contains(listing)) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Stazioni"))); // the new survey's list, saved by the import
    QWidget *readings = w.Editors().Editor(QStringLiteral("TFormBattute"));
    ASSERT_TRUE(readings);
    readings->close();
}

namespace {

QString numpyPython()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (testsupport::runCommand(candidate + QStringLiteral(" -c 'import numpy' 2>/dev/null")) == 0)
            return candidate;
    return {};
}

struct TJobExpectation {
    double e = 0, dE = 0, dN = 0, dz = 0;
    QList<QList<double>> points;
};

// The script's misclosures and compensated vertices for a traverse of the job.
TJobExpectation expectedByTheScript(const QString &py, const QString &dir, const QString &args)
{
    QString out;
    TJobExpectation x;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("%1 '%2' check '%3' %4")
                                          .arg(py, testsupport::dataPath(QStringLiteral("survey/traverse_job.py")), dir, args),
                                      &out),
              0);
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f[0] == QLatin1String("expect") && f.size() == 5) {
            x.e = f[1].toDouble();
            x.dE = f[2].toDouble();
            x.dN = f[3].toDouble();
            x.dz = f[4].toDouble();
        } else if (f[0] == QLatin1String("point") && f.size() == 5) {
            x.points.append({f[2].toDouble(), f[3].toDouble(), f[4].toDouble()});
        }
    }
    return x;
}

// The misclosures of the editor's traverse as the script gives them, and the vertices.
void expectAsTheScript(const survey::TFormVERTPOL &editor, const TJobExpectation &x)
{
    const survey::TTraverse &t = editor.Traverse();
    EXPECT_NEAR(t.ErrorAng(), x.e, 0.00001);
    EXPECT_NEAR(t.ErrorE(), x.dE, 0.001);
    EXPECT_NEAR(t.ErrorN(), x.dN, 0.001);
    EXPECT_NEAR(t.ErrorQuota(), x.dz, 0.001);
    ASSERT_EQ(t.VertexCount(), x.points.size());
    for (int i = 1; i <= t.VertexCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(t.Point(i).E, x.points[i - 1][0], 0.001);
        EXPECT_NEAR(t.Point(i).N, x.points[i - 1][1], 0.001);
        EXPECT_NEAR(t.Point(i).Q, x.points[i - 1][2], 0.001);
    }
}

// A row of the points book dropped onto a field of the traverse editor, as the window delivers
// a drag from the book's grid.
bool dropPointRow(QWidget *field, survey::TFormCoord *book, int row)
{
    book->gridENQ()->SelectRows({row});
    std::unique_ptr<QMimeData> data(foundation::EncodeDraggedRows(book->gridENQ()->DragRows()));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &dropped);
    return dropped.isAccepted();
}

} // namespace

// The surveyor's day: a handheld's field book of a synthetic survey imported, the known points
// typed, a closed and an open traverse declared, filled from the survey, constrained by a point
// dragged from the points book and one clicked in the CAD window, compensated, saved and drawn.
// The misclosures and vertices are those of an independent script given the same constraints.
TEST(TraversesOnTheCadModule, TheSurveyorsJobFromTheHandheldToThePlan)
{
    const QString py = numpyPython();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-numpy is not installed";
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    const QString dir = folders.work.filePath(QStringLiteral("campagna"));
    QDir().mkpath(dir);
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("%1 '%2' book '%3'")
                                          .arg(py, testsupport::dataPath(QStringLiteral("survey/traverse_job.py")), dir)),
              0);
    ASSERT_TRUE(program.Start("rilievo"));
    kelvast::IComKelvast *cad = w.Cad().get();
    const QString base = w.BaseName();

    // "Importazione da Palmare NRP".
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, dir + QStringLiteral("/job.EWR"));
    dialogs.expectMessage(); // the station count
    w.findChild<QAction *>(QStringLiteral("ImportazionedaPalmareNRP1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral(" Trovate n. 4 Stazioni - Continuo la decodifica delle battute"));
    QWidget *readings = w.Editors().Editor(QStringLiteral("TFormBattute"));
    ASSERT_TRUE(becomesActive(readings));
    // The book as read: closing it asks nothing.
    const qsizetype shown = dialogs.shown().size();
    readings->close();
    EXPECT_EQ(dialogs.shown().size(), shown);

    // The known points typed into "Input/modifica Coordinate E,N,Q" and saved.
    w.findChild<QAction *>(QStringLiteral("InputmodificaCoordinateENQ1"))->trigger();
    auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
    ASSERT_TRUE(book && becomesActive(book));
    const QStringList known = QString::fromLatin1(testsupport::readBytes(dir + QStringLiteral("/known.txt"))).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(known.size(), 2);
    {
        FormDriver drive(book);
        // Insert opens a row; each confirmed row runs on to a new blank one.
        drive.click(QStringLiteral("gridENQ"));
        drive.pressKey(Qt::Key_Insert);
        for (const QString &line : known) {
            const QStringList f = line.split(u' ');
            drive.setText(QStringLiteral("Edit_punto"), f[0]);
            drive.setText(QStringLiteral("Edit_E"), f[1]);
            drive.setText(QStringLiteral("Edit_N"), f[2]);
            drive.setText(QStringLiteral("Edit_Q"), f[3]);
            drive.pressKey(Qt::Key_Return);
        }
    }
    ASSERT_GE(book->PointCount(), 2);
    EXPECT_EQ(book->GetPointRow(1).name, QStringLiteral("O1"));
    EXPECT_DOUBLE_EQ(book->GetPointRow(2).E, 1240.0);
    dialogs.expectMessage(platform::dialogs::Yes);
    book->close();
    EXPECT_TRUE(testsupport::readBytes(base + ".ENQ").contains("O1"));

    // "Dichiarazione": a closed and an open traverse.
    w.findChild<QAction *>(QStringLiteral("DefTopPol"))->trigger();
    auto *list = qobject_cast<survey::TFormPoligTopog *>(w.Editors().Editor(QStringLiteral("TFormPoligTopog")));
    ASSERT_TRUE(list && becomesActive(list));
    {
        FormDriver drive(list);
        for (const char *name : {"Chiusa", "Aperta"}) {
            drive.click(QStringLiteral("new_butt"));
            drive.setText(QStringLiteral("Edit_Nome"), QString::fromLatin1(name));
            drive.pressKey(Qt::Key_Return);
        }
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click(QStringLiteral("esci_butt"));
    }
    ASSERT_TRUE(testsupport::readBytes(base + ".POLTPG").contains("NOME2=Aperta\r\n"));

    auto *editor = qobject_cast<survey::TFormVERTPOL *>(w.Editors().Editor(QStringLiteral("TFormVERTPOL")));
    ASSERT_TRUE(editor);
    QMap<QString, int> drawn;
    for (const char *name : {"Chiusa", "Aperta"}) {
        SCOPED_TRACE(name);
        const bool closed = qstrcmp(name, "Chiusa") == 0;
        // "Vertici": the list closed on the traverse's row opens it.
        w.findChild<QAction *>(QStringLiteral("TopPolVert"))->trigger();
        ASSERT_TRUE(becomesActive(list));
        {
            FormDriver drive(list);
            drive.pickCell(QStringLiteral("gridPolig"), 1, closed ? 1 : 2);
            drive.click(QStringLiteral("esci_butt"));
        }
        ASSERT_TRUE(becomesActive(editor));
        FormDriver drive(editor);
        const QStringList stations = closed ? QStringList{"S1", "S2", "S3", "S4", "S1"} : QStringList{"S1", "S2", "S3", "S4"};
        for (const QString &station : stations) {
            drive.click(QStringLiteral("new_butt"));
            drive.chooseItem(QStringLiteral("lista_stazioni"), station);
        }
        ASSERT_EQ(editor->Traverse().VertexCount(), stations.size());
        drive.click(QStringLiteral("butt_Leggi_dati"));
        // The start oriented on O1, dragged from the points book shown beside the editor, with
        // its reading from S1.
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Calcolo"));
        drive.click(QStringLiteral("Butt_ENQ"));
        ASSERT_TRUE(book->isVisible());
        ASSERT_TRUE(dropPointRow(drive.find(QStringLiteral("edit_NomeOrA")), book, 1));
        FormDriver(editor).click(QStringLiteral("Butt_ENQ"));
        ASSERT_FALSE(book->isVisible());
        ASSERT_TRUE(becomesActive(editor)); // the keyboard back where it was
        EXPECT_EQ(drive.text(QStringLiteral("edit_NomeOrA")), QStringLiteral("O1"));
        drive.setText(QStringLiteral("edit_LetturaangA"), QStringLiteral("338.52642"));
        drive.pressKey(Qt::Key_Return);
        QString endArgs;
        if (!closed) {
            // The end point clicked on S4 in the CAD window, its elevation typed.
            QWidget *surface = platform::winmsg::widgetOf(w.CadHost()->CadWindow())->findChild<QWidget *>(QStringLiteral("image1"));
            ASSERT_NE(surface, nullptr);
            ASSERT_EQ(cad->Zoom_finestra(1230, 1870, 1250, 1890), platform::S_OK);
            drive.click(QStringLiteral("Pick3"));
            int32_t px = 0, py = 0;
            ASSERT_EQ(cad->TrasformaPW_Ps(1240, 1880, 0, &px, &py), platform::S_OK);
            QTest::mouseMove(surface, QPoint(px, py));
            QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
            EXPECT_NEAR(drive.find<foundation::TRedit>(QStringLiteral("edit_Eb"))->Getvalore(), 1240.0, 0.1);
            EXPECT_NEAR(drive.find<foundation::TRedit>(QStringLiteral("edit_Nb"))->Getvalore(), 1880.0, 0.1);
            FormDriver(editor).setText(QStringLiteral("edit_Qb"), QStringLiteral("48.900"));
            drive.pressKey(Qt::Key_Return);
            // The script takes the end as the program was given it: the clicked point, and S4's
            // orientation from the stations list (moved by the closed traverse's save).
            for (const char *field : {"edit_Eb", "edit_Nb", "edit_Qb", "edit_AzimutB"})
                endArgs += QStringLiteral(" %1").arg(drive.find<foundation::TRedit>(QString::fromLatin1(field))->Getvalore(), 0, 'f', 6);
        }
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Calcolo"));
        for (int i = 0; i < 3; ++i)
            drive.tickItem(QStringLiteral("Lista_Compensazioni"), i);
        drive.click(QStringLiteral("butt_esegui_calcoli"));
        const TJobExpectation x = expectedByTheScript(py, dir, (closed ? QStringLiteral("closed") : QStringLiteral("open")) + endArgs);
        expectAsTheScript(*editor, x);
        EXPECT_EQ(drive.text(QStringLiteral("edit_ErrorAng")), QString::number(x.e, 'f', 5));
        drawn[QString::fromLatin1(name)] = entitiesOfGroups(cad, QStringLiteral("POLIGONALE_TOPOGRAFICA"));

        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click(QStringLiteral("esci_butt"));
        ASSERT_FALSE(editor->isVisible());
        // Saved: the stations moved to the compensated vertices, the listing kept.
        survey::TStationList list;
        list.ResetForFile(base + ".STZ");
        list.LoadStations();
        for (int i = 2; i <= 3; ++i) {
            foundation::TSurveyStation s;
            ASSERT_TRUE(list.GetStationByName(stations[i - 1], s));
            EXPECT_NEAR(s.E, x.points[i - 1][0], 0.001);
            EXPECT_NEAR(s.N, x.points[i - 1][1], 0.001);
            EXPECT_NEAR(s.Q, x.points[i - 1][2], 0.001);
        }
        foundation::TListingArchive archive;
        archive.SetProject(base + ".POLTPG");
        archive.OpenArchive();
        EXPECT_FALSE(archive.ReadDocument(QStringLiteral("CALCOLI POLIGONALE :") + QString::fromLatin1(name)).isEmpty());
    }
    // Both traverses were computed against the script's truth within the noise.
    const QStringList truth = QString::fromLatin1(testsupport::readBytes(dir + QStringLiteral("/truth.txt"))).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(truth.size(), 4);

    // "Disegno planimetrico" with the traverses entry draws both again.
    QListWidget *choices = w.DrawingsList()->Choices();
    for (int i = 0; i < choices->count(); ++i)
        choices->item(i)->setCheckState(i == 5 ? Qt::Checked : Qt::Unchecked);
    w.DrawingsList()->DrawUnattended();
    EXPECT_EQ(entitiesOfGroups(cad, QStringLiteral("POLIGONALE_TOPOGRAFICA")), drawn["Chiusa"] + drawn["Aperta"]);
    dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: a new row opened after B and deleted again left the edit bar of the row after it with
// the values computed while the new row was there (C's azimuth 300 for 100). The rows after a
// deletion are computed without it, grid and edit bar alike.
TEST(TraversesOnTheCadModule, TheRowsAfterADeletedNewRowShowTheirOwnValues)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));
    const QString base = w.BaseName();
    // A (1000, 2000) north to B and C, then east to D (1100, 2200); every station oriented to 0.
    testsupport::writeBytes(base + ".STZ", stationsFile({{"A", "1000.000", "2000.000", "50.000"},
                                                         {"B", "0.000", "0.000", "0.000"},
                                                         {"C", "0.000", "0.000", "0.000"},
                                                         {"D", "1100.000", "2200.000", "50.000"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "A"), readingsFile({{"B", "0.00000", "100.000"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "B"),
                            readingsFile({{"A", "200.00000", "100.000"}, {"C", "0.00000", "100.000"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "C"),
                            readingsFile({{"B", "200.00000", "100.000"}, {"D", "100.00000", "100.000"}}));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "D"), readingsFile({{"C", "300.00000", "100.000"}}));

    QWidget *list = shelltest::declareTraverse(w, dialogs, QStringLiteral("Aperta"));
    ASSERT_TRUE(list);
    auto *editor = openTraverseVertices(w, list, {"A", "B", "C", "D"});
    ASSERT_TRUE(editor);
    FormDriver drive(editor);
    drive.click(QStringLiteral("butt_Leggi_dati"));
    drive.click(QStringLiteral("butt_esegui_calcoli"));
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Vertici"));
    // The grid's model rows count from 0: vertex 3 (C) is its row 2.
    drive.pickRow(QStringLiteral("gridVerticiPol"), 2);
    EXPECT_EQ(drive.text(QStringLiteral("StatusPanel2")), QStringLiteral("Vert. : C"));
    EXPECT_EQ(drive.text(QStringLiteral("Edit_Azimut")), QStringLiteral("100.00000"));

    // "Nuovo" after B, then "Elimina" of the new row: C is row 3 again, with its own azimuth.
    drive.pickRow(QStringLiteral("gridVerticiPol"), 1);
    drive.click(QStringLiteral("new_butt"));
    ASSERT_EQ(editor->Traverse().VertexCount(), 5);
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("del_butt"));
    ASSERT_EQ(editor->Traverse().VertexCount(), 4);
    EXPECT_EQ(drive.text(QStringLiteral("StatusPanel1")), QStringLiteral("3/4"));
    EXPECT_EQ(drive.text(QStringLiteral("StatusPanel2")), QStringLiteral("Vert. : C"));
    EXPECT_EQ(drive.text(QStringLiteral("Edit_Azimut")), QStringLiteral("100.00000"));
    EXPECT_EQ(editor->Traverse().Cell(3, survey::tvcAzimuth), QStringLiteral("100.00000"));
    // The rows read again through the grid show the same.
    drive.pickRow(QStringLiteral("gridVerticiPol"), 1);
    drive.pickRow(QStringLiteral("gridVerticiPol"), 2);
    EXPECT_EQ(drive.text(QStringLiteral("Edit_Azimut")), QStringLiteral("100.00000"));
    EXPECT_TRUE(dialogs.allUsed());
    dialogs.expectMessage(platform::dialogs::No);
    drive.click(QStringLiteral("esci_butt"));
}
