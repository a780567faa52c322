// The "Stavix" menu on the real CAD module: boreholes in the points book, and the exchange that
// draws every linked structural project and opens it from the list; in the project's data window
// the frame, the building elevation and the outline picked on the drawing, the joints loaded into
// the points book, the boreholes and terrain exported; the project closed and reopened.
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "shell/FormDatiStavix.h"
#include "shell/FormStavix.h"
#include "shell/ProjectFiles.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/formE_N_Q.h"
#include "foundation/widgets/U_TRedit.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/widgets/winmsg.h"
#include "shell/form_plotra.h"
#include "terrain/core/dtm_eng.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QSpinBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QTableWidget>
#include <cmath>
#include <cstring>
#include <numbers>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The Python with ezdxf, which writes the structural program's folder; empty without it.
QString ezdxfPython()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (testsupport::runCommand(candidate + QStringLiteral(" -c 'import ezdxf' 2>/dev/null")) == 0)
            return candidate;
    return {};
}

// The terrain the structure stands on, stored by the terrain core beside the exchange file:
// z = 100 + 0.02 E + 0.01 N over 1000..1040, 2000..2040.
void storePlaneModel(const QString &exchangeFile)
{
    terrain::TDtm_Eng model;
    model.Name = exchangeFile;
    int row = 0;
    for (int i = 0; i <= 8; ++i)
        for (int k = 0; k <= 8; ++k) {
            const double e = 1000 + 5.0 * i, n = 2000 + 5.0 * k;
            ASSERT_TRUE(model.AddSourcePoint(++row, {e, n, 100 + 0.02 * e + 0.01 * n}));
        }
    for (const foundation::TRpoint &p : {foundation::TRpoint{999, 1999, 0}, foundation::TRpoint{1041, 1999, 0},
                                         foundation::TRpoint{1041, 2041, 0}, foundation::TRpoint{999, 2041, 0}})
        model.AddBoundaryPoint(p);
    model.CloseBoundary();
    model.TriangulateOwn();
    ASSERT_TRUE(model.SaveModel());
}

// The script's joint k in its local axes (a 4 x 3 grid, 4 m by 4.5 m, numbered row by row).
foundation::TRpoint scriptJoint(int k)
{
    return {4.0 * ((k - 1) % 4), 4.5 * ((k - 1) / 4), 0};
}

} // namespace

TEST(StructuralCommands, BoreholesThenTheExchangeDrawsAndOpensEachProject)
{
    const QString py = ezdxfPython();
    if (py.isEmpty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("rilievo"));

    // "Sondaggi": the points book with the borehole prefix and counter.
    w.findChild<QAction *>(QStringLiteral("InserSondaggi"))->trigger();
    auto *book = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
    ASSERT_TRUE(book && book->isVisible());
    // With the book open, a click on the "Stavix" title still lands on the menu bar and opens
    // the menu (the book once covered the bar).
    {
        QMenuBar *bar = w.menuBar();
        auto *stavix = w.findChild<QMenu *>(QStringLiteral("Stavix1"));
        ASSERT_TRUE(stavix && stavix->isEnabled());
        const QPoint title = bar->mapToGlobal(bar->actionGeometry(stavix->menuAction()).center());
        QWidget *hit = QApplication::widgetAt(title);
        ASSERT_EQ(hit, bar) << (hit ? hit->window()->objectName().toStdString() : std::string("nothing"));
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(title));
        EXPECT_TRUE(QTest::qWaitFor([stavix] { return stavix->isVisible(); }, 1000));
        stavix->hide();
    }
    FormDriver bookDrive(book);
    EXPECT_EQ(bookDrive.text(QStringLiteral("edit_prefisso")), QStringLiteral("S-"));
    EXPECT_EQ(bookDrive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 1);
    // Three boreholes clicked on the drawing around the building's place.
    kelvast::IComKelvast *cad = w.Cad().get();
    auto entityCount = [cad] {
        int32_t h = 0;
        int i = 0;
        while (cad->Da_Indice_A_Mem(i, &h) == platform::S_OK && i < 100000)
            ++i;
        return i;
    };
    QWidget *surface = platform::winmsg::widgetOf(w.CadHost()->CadWindow())->findChild<QWidget *>(QStringLiteral("image1"));
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(cad->Zoom_finestra(995, 1995, 1045, 2045), platform::S_OK);
    auto clickAt = [&](double x, double y) {
        int32_t px = 0, py = 0;
        ASSERT_EQ(cad->TrasformaPW_Ps(x, y, 0, &px, &py), platform::S_OK);
        ASSERT_TRUE(surface->rect().contains(QPoint(px, py))) << px << "," << py;
        QTest::mouseMove(surface, QPoint(px, py));
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
        QCoreApplication::processEvents();
    };
    bookDrive.click(QStringLiteral("new_butt"));
    clickAt(1005, 2005);
    clickAt(1030, 2010);
    clickAt(1015, 2035);
    ASSERT_EQ(cad->Enter_Sequenza_Input(), platform::S_OK);
    QCoreApplication::processEvents();
    ASSERT_EQ(book->PointCount(), 3);
    EXPECT_EQ(book->InputMode(), 0);
    const std::int32_t boreholeCode = book->GetPointRow(1).code;
    EXPECT_EQ(book->GetPointRow(1).name, QStringLiteral("S-1"));
    EXPECT_EQ(book->GetPointRow(3).name, QStringLiteral("S-3"));
    dialogs.expectMessage(platform::dialogs::Yes);
    bookDrive.click(QStringLiteral("esci_butt"));
    ASSERT_FALSE(book->isVisible());

    // One linked structure: the structural program's folder (12 joints, the 3D drawing) from
    // the script, its outline through the four corner joints.
    const QString structure = folders.work.filePath(QStringLiteral("Edificio")) + u'/';
    storePlaneModel(w.BaseName() + QStringLiteral(".TOP_VXK"));
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("%1 '%2' '%3'").arg(py, testsupport::dataPath(QStringLiteral("sibling_files/make_structure.py")), structure)), 0);
    // A second structure, already placed and outlined, away from the first.
    const QString shed = folders.work.filePath(QStringLiteral("Capannone")) + u'/';
    ASSERT_TRUE(QDir().mkpath(shed));
    for (const char *file : {"JOINT.dat", "file3d.dat", "spaz3ds.dxf"})
        ASSERT_TRUE(QFile::copy(structure + QString::fromLatin1(file), shed + QString::fromLatin1(file)));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".TOP_VXK"),
                            QStringLiteral("[PROGETTISTAVIX]\r\nNUM@=2\r\nUCODICE=2\r\nNo@1=1\r\nPROGETTO@1=%1\r\nTIPO@1=STAVIX\r\n"
                                           "DESCRIZIONE@1=Magazzino\r\nIDCODICE@1=1\r\nNo@2=2\r\nPROGETTO@2=%2\r\nTIPO@2=STAVIX\r\n"
                                           "DESCRIZIONE@2=Capannone\r\nIDCODICE@2=2\r\n[DATIVXK_NRP@@@1]\r\nNUM@=0\r\nEo@=100\r\n"
                                           "No@=200\r\nEx@=110\r\nNx@=200\r\n[DATIVXK_NRP@@@2]\r\nNUM@=4\r\nEo@=1030\r\nNo@=2030\r\n"
                                           "Ex@=1040\r\nNx@=2030\r\nVERTICE1=1\r\nVERTICE2=4\r\nVERTICE3=12\r\nVERTICE4=9\r\n")
                                .arg(structure, shed)
                                .toLatin1());
    w.findChild<QAction *>(QStringLiteral("InportadaStavix1"))->trigger();
    auto *list = qobject_cast<TFormStavix *>(w.Editors().Editor(QStringLiteral("TFormStavix")));
    auto *data = qobject_cast<TFormDatiStavix *>(w.Editors().Editor(QStringLiteral("TFormDatiStavix")));
    ASSERT_TRUE(list && data);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isEnabled());
    const std::int32_t group = list->GetProjectRow(1).group;
    EXPECT_GT(group, 0);
    // A pick on the drawing selects the project's row (code 41 through the real channel is the
    // list's own test); the row opens the data window on the project.
    FormDriver listDrive(list);
    listDrive.pickCell(QStringLiteral("gridPolig"), 1, 1);
    listDrive.click(QStringLiteral("butt_FormVerticiArea"));
    EXPECT_TRUE(data->isVisible());
    EXPECT_EQ(data->Joints().highest(), 12);
    EXPECT_TRUE(data->Data().vertices.isEmpty());
    FormDriver dataDrive(data);
    auto value = [&](const char *name) { return dataDrive.find<foundation::TRedit>(QString::fromLatin1(name))->Getvalore(); };

    // Origin and X axis picked on the drawing: the axis at 30 degrees from the origin.
    ASSERT_EQ(cad->Zoom_finestra(995, 1995, 1045, 2045), platform::S_OK);
    const double rad = std::numbers::pi / 6;
    dataDrive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Origine e quote"));
    dataDrive.click(QStringLiteral("pickSistemaRif"));
    clickAt(1012, 2015);
    clickAt(1012 + 10 * std::cos(rad), 2015 + 10 * std::sin(rad));
    const double EO = value("EO"), NO = value("NO"), QO = value("QO");
    EXPECT_NEAR(EO, 1012, 0.2);
    EXPECT_NEAR(NO, 2015, 0.2);
    EXPECT_NEAR(value("Ex"), 1012 + 10 * std::cos(rad), 0.2);
    EXPECT_NEAR(value("Nx"), 2015 + 10 * std::sin(rad), 0.2);
    const double angle = std::atan2(value("Nx") - NO, value("Ex") - EO);
    // The building elevation: a typed value replaced by the picked point's.
    dataDrive.setText(QStringLiteral("editQuotaEd"), QStringLiteral("555"));
    dataDrive.click(QStringLiteral("pickQuotaEdificio"));
    clickAt(1020, 2020);
    double pickedX = 0, pickedY = 0, pz = 0;
    ASSERT_EQ(cad->Get_Punto(1, &pickedX, &pickedY, &pz), platform::S_OK);
    const double building = value("editQuotaEd");
    EXPECT_EQ(building, pz);
    EXPECT_NE(building, 555.0);

    // Where the script's joint stands on the survey with the picked frame.
    auto jointAt = [&](int k) {
        const foundation::TRpoint l = scriptJoint(k);
        return foundation::TRpoint{EO + l.x * std::cos(angle) - l.y * std::sin(angle), NO + l.x * std::sin(angle) + l.y * std::cos(angle), 0};
    };
    // The outline clicked through the corner joints, a little off each: the nearest joint is taken.
    dataDrive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Contorno edificio"));
    dataDrive.click(QStringLiteral("new_butt"));
    for (int k : {1, 4, 12, 9})
        clickAt(jointAt(k).x + 0.3, jointAt(k).y - 0.2);
    ASSERT_EQ(cad->Enter_Sequenza_Input(), platform::S_OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(data->Data().vertices, (QStringList{"1", "4", "12", "9"}));

    // The joints into the points book, at the building elevation.
    dataDrive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Origine e quote"));
    dataDrive.click(QStringLiteral("ButtFiliToENQ"));
    ASSERT_EQ(book->PointCount(), 3 + 12);
    for (int k = 1; k <= 12; ++k) {
        const auto p = book->GetPointRow(3 + k);
        EXPECT_EQ(p.name, QStringLiteral("1_FF%1").arg(k));
        EXPECT_NEAR(p.E, jointAt(k).x, 1e-3) << k;
        EXPECT_NEAR(p.N, jointAt(k).y, 1e-3) << k;
        EXPECT_EQ(p.Q, building) << k;
        EXPECT_NE(p.code, boreholeCode) << k;
    }

    // SONDAGGI and TERRENO 3D PENDENZE, the two ticked at the start.
    dataDrive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Esporta"));
    auto *exports = dataDrive.find<QListWidget>(QStringLiteral("ListaEsporta"));
    EXPECT_EQ(exports->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(exports->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(exports->item(2)->checkState(), Qt::Unchecked);
    dataDrive.click(QStringLiteral("ButtEsporta"));
    // The boreholes in the building's axes, depth downwards from the origin's elevation.
    const QByteArray strat = testsupport::readBytes(structure + QStringLiteral("STRATGEN.dat"));
    ASSERT_EQ(strat.size(), 3 * 38);
    for (int i = 0; i < 3; ++i) {
        const auto p = book->GetPointRow(i + 1);
        const double dx = p.E - EO, dy = p.N - NO;
        float f[3];
        std::memcpy(f, strat.constData() + i * 38 + 2, sizeof f);
        EXPECT_EQ(strat[i * 38], 1);
        EXPECT_NEAR(f[0], dx * std::cos(angle) + dy * std::sin(angle), 1e-3) << i;
        EXPECT_NEAR(f[1], -dx * std::sin(angle) + dy * std::cos(angle), 1e-3) << i;
        EXPECT_NEAR(f[2], -(p.Q - QO), 1e-3) << i;
    }
    // The terrain, the slopes at the joints and the outline's edges, checked by the reader that
    // knows the layouts against the plane the model was made from.
    testsupport::writeBytes(structure + QStringLiteral("scenario.txt"),
                            QStringLiteral("frame %1 %2 %3 %4\nbuilding %5\nplane 100 0.02 0.01\noutline 1 4 12 9\n")
                                .arg(EO, 0, 'g', 17)
                                .arg(NO, 0, 'g', 17)
                                .arg(QO, 0, 'g', 17)
                                .arg(angle * 180 / std::numbers::pi, 0, 'g', 17)
                                .arg(building, 0, 'g', 17)
                                .toLatin1());
    QString slopeFaults;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("%1 -c \"import sys; sys.path.insert(0, '%2'); import check_slopes; "
                                                     "f = check_slopes.check('%3'); print(*f, sep=chr(10)); sys.exit(1 if f else 0)\"")
                                          .arg(py, QStringLiteral(TVX_TESTS_DIR "/sibling_files"), structure),
                                      &slopeFaults),
              0)
        << slopeFaults.toStdString();

    // Closed, saving.
    dataDrive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Contorno edificio"));
    dialogs.expectMessage(platform::dialogs::Yes);
    dataDrive.click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(data->isVisible());
    listDrive.click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(list->isVisible());

    // "Disegno 3D completo" without the terrain drawing: the box is ticked and says so; the list
    // ends hidden and unbound.
    dialogs.expectMessage();
    w.findChild<QAction *>(QStringLiteral("DisegnaTutto3D"))->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Generare prima il disegno del DTM a triangoli !"));
    const int withoutTriangles = entityCount();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(list->FileName().isEmpty());

    // Closed and reopened: the exchange draws the building again from what was saved, and its
    // row opens on the picked frame, elevation and clicked outline.
    const QString top = w.BaseName() + QStringLiteral(".TOP");
    dialogs.expectMessage(platform::dialogs::Yes);
    w.findChild<QAction *>(QStringLiteral("chiudi"))->trigger();
    ASSERT_FALSE(w.ProjectOpen());
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, top);
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("Apri2"))->trigger();
    ASSERT_TRUE(w.ProjectOpen());
    w.findChild<QAction *>(QStringLiteral("InportadaStavix1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    EXPECT_GT(list->GetProjectRow(1).group, 0);
    EXPECT_GT(list->GetProjectRow(2).group, 0);
    // A click on the second building's outline selects its row.
    auto *rows = listDrive.find<QTableWidget>(QStringLiteral("gridPolig"));
    listDrive.pickCell(QStringLiteral("gridPolig"), 1, 1);
    ASSERT_EQ(rows->currentRow(), 0);
    ASSERT_EQ(cad->Zoom_finestra(995, 1995, 1045, 2045), platform::S_OK);
    clickAt(1034, 2030);
    EXPECT_EQ(rows->currentRow(), 1);
    listDrive.pickCell(QStringLiteral("gridPolig"), 1, 1);
    listDrive.click(QStringLiteral("butt_FormVerticiArea"));
    ASSERT_TRUE(data->isVisible());
    EXPECT_EQ(data->Data().vertices, (QStringList{"1", "4", "12", "9"}));
    EXPECT_NEAR(value("EO"), EO, 1e-4);
    EXPECT_NEAR(value("NO"), NO, 1e-4);
    EXPECT_NEAR(std::atan2(value("Nx") - NO, value("Ex") - EO), angle, 1e-6);
    EXPECT_NEAR(value("editQuotaEd"), building, 1e-4);
    // Nothing changed: closed without a question.
    dataDrive.click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(dialogs.allUsed());
    listDrive.click(QStringLiteral("esci_butt"));

    // The terrain's triangles from the model dialog, made from the points book and drawn; then "Disegno 3D completo" inserts
    // each structure's 3D drawing as one group, with the triangles, in a new drawing.
    dialogs.expectForm(QStringLiteral("Dialogo_DTM"), [](QDialog &d) {
        FormDriver drive(&d);
        drive.click(QStringLiteral("Triangolaz_butt"));
        drive.click(QStringLiteral("Creadisegno3D"));
        drive.click(QStringLiteral("Butt_esci"));
    });
    w.findChild<QAction *>(QStringLiteral("GenerailModello1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    const QString triangles = w.BaseName() + QStringLiteral("##Triangoli3D.DXF");
    ASSERT_TRUE(QFile::exists(triangles));
    // What the triangles and one structure's drawing make alone, on an empty drawing.
    const QString prototype = ProgramFile(QStringLiteral(".DIS"));
    ASSERT_EQ(cad->Nuovo_disegno(prototype), platform::S_OK);
    const int prototypeEntities = entityCount();
    ASSERT_EQ(cad->AggiungiDXFDWGSoloEntita(triangles), platform::S_OK);
    const int triangleEntities = entityCount() - prototypeEntities;
    ASSERT_GT(triangleEntities, 0);
    ASSERT_EQ(cad->Nuovo_disegno(prototype), platform::S_OK);
    std::int32_t alone = -1;
    ASSERT_EQ(cad->GruppoDaDXF(structure + QStringLiteral("spaz3ds.dxf"), 0, 0, 0, 0, 0.01, 0.01, 0.01, &alone), platform::S_OK);
    ASSERT_GT(alone, 0); // the first group of an empty drawing is placed and named too
    const int structureEntities = entityCount() - prototypeEntities;
    ASSERT_GT(structureEntities, 0);
    // What the points book draws alone: the full drawing loads and draws the book first.
    ASSERT_EQ(cad->Nuovo_disegno(prototype), platform::S_OK);
    book->ResetForFile(w.BaseName() + QStringLiteral(".ENQ"), true);
    book->LoadPointBook(true);
    const int bookEntities = entityCount() - prototypeEntities;
    ASSERT_GT(bookEntities, 0);
    const qsizetype messagesBefore = dialogs.messages().size();
    w.findChild<QAction *>(QStringLiteral("DisegnaTutto3D"))->trigger();
    EXPECT_EQ(dialogs.messages().size(), messagesBefore);
    // The full drawing holds, over the prototype, the points book's drawing, each structure's 3D
    // drawing once (no 2D outline) and the triangles once; the earlier run without the triangles
    // drew the same less the triangles.
    EXPECT_EQ(withoutTriangles, prototypeEntities + bookEntities + 2 * structureEntities)
        << prototypeEntities << " + " << bookEntities << " + 2 x " << structureEntities;
    EXPECT_EQ(entityCount(), withoutTriangles + triangleEntities) << withoutTriangles << " + " << triangleEntities;
    // The first structure's group stands on its frame at the building elevation.
    std::int32_t picked = 0;
    EXPECT_EQ(cad->seleziona_Gruppo_vicino(jointAt(6).x, jointAt(6).y, building, QString(), &picked), platform::S_OK);
    EXPECT_GT(picked, 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(list->FileName().isEmpty());
    EXPECT_TRUE(dialogs.allUsed());
}

// The structural data folder named among the outside programs reaches the CAD window of a fresh
// project: a line drawn there is exported to the folder from the "VXK" tab.
TEST(StructuralCommands, TheDataFolderOfTheSettingsTakesAnExportFromAFreshProject)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    const QString data = folders.work.filePath(QStringLiteral("strutture"));
    testsupport::writeBytes(folders.config.filePath(QStringLiteral("Kelvast.ini")),
                            "[PROGRAMMI_ESTERNI]\r\nCartellaDatiStrutturale=" + data.toUtf8() + "\r\n");
    ASSERT_TRUE(program.Start("ponte"));
    QWidget *cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    ASSERT_NE(cadWindow, nullptr);
    auto *commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(commandLine, nullptr);
    shell::Tmainform &mainWindow = program.w;
    auto type = [&](const QString &text) {
        QLineEdit *edit = commandLine->lineEdit();
        FormDriver activate(&mainWindow);
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(focus, Qt::Key_Return);
    };
    for (const char *line : {"LINE", "10,20", "40,60", ""})
        type(QString::fromLatin1(line));

    // The "VXK" tab's structure export, as a user clicks it.
    auto *tabs = cadWindow->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"));
    ASSERT_NE(tabs, nullptr);
    FormDriver(cadWindow).chooseTab(QStringLiteral("Pag_Toolbar"), QStringLiteral("VXK"));
    // The CAD module asks through its own dialog seam, which a client cannot script: its
    // message is read off the screen and confirmed.
    QStringList said;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&said] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            said << box->text();
            box->accept();
        }
    });
    user.start(20);
    FormDriver(cadWindow).click(QStringLiteral("VXKexpDXF3d"));
    user.stop();
    EXPECT_EQ(said, QStringList{QStringLiteral("Esportazione di tutto il disegno effettuata")});
    const QByteArray dxf = testsupport::readBytes(data + QStringLiteral("/SPAZ3D.DXF"));
    EXPECT_TRUE(dxf.contains("LINE")) << dxf.left(200).toStdString();
}
