// What a new project's first axis, boundary and traverse look like in the CAD window while their
// editor is open: the screen is read back, not the drawing's records.
#include "cadserver/api/IComKelvast.h"
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "platform/widgets/winmsg.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/formE_N_Q.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using testsupport::FormDriver;

namespace {

// The CAD window's drawing surface.
QWidget *firstDrawingSurface(shell::Tmainform &w)
{
    QWidget *cad = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    return cad ? cad->findChild<QWidget *>(QStringLiteral("image1")) : nullptr;
}

// What the screen shows of the drawing surface (the window's backing store, not a fresh
// rendering of the widget), once the pending events have run.
QImage shownOnScreen(QWidget *surface)
{
    QCoreApplication::processEvents();
    QWidget *window = surface->window();
    const QRect r(surface->mapTo(window, QPoint(0, 0)), surface->size());
    const qreal dpr = window->devicePixelRatio();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .copy(QRect(r.topLeft() * dpr, r.size() * dpr))
        .convertToFormat(QImage::Format_RGB32);
}

QRgb commonestColour(const QImage &shot)
{
    QHash<QRgb, int> count;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            ++count[shot.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// Whether something is drawn within 3 pixels of the world point's pixel.
bool drawnNear(const QImage &shot, kelvast::IComKelvast *cad, double x, double y)
{
    int32_t px = 0, py = 0;
    if (cad->TrasformaPW_Ps(x, y, 0, &px, &py) != platform::S_OK)
        return false;
    const QRgb background = commonestColour(shot);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QPoint p(px + dx, py + dy);
            if (shot.rect().contains(p) && shot.pixel(p) != background)
                return true;
        }
    return false;
}

// The points book of a new project filled from a text file and closed, its save question
// answered Sì.
void importPoints(shell::Tmainform &w, testsupport::ScriptedDialogs &dialogs, const QString &file)
{
    w.findChild<QAction *>(QStringLiteral("InputmodificaCoordinateENQ1"))->trigger();
    QWidget *book = w.Editors().Editor(QStringLiteral("TFormCoord"));
    ASSERT_TRUE(book && book->isVisible());
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, file);
    dialogs.expectForm(QStringLiteral("d_filtroTXT"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    FormDriver(book).click(QStringLiteral("import_butt"));
    dialogs.expectMessage(platform::dialogs::Yes);
    book->close();
    ASSERT_FALSE(book->isVisible());
}

// The prototypes the program ships, in the data folder as a new user has them (the layer pens
// of the shipped settings draw in colour on the white sheet).
::testing::AssertionResult shipPrototypes(const QTemporaryDir &data)
{
    const QString shipped = QStringLiteral(TVX_TESTS_DIR "/../data/terravox");
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    for (const char *ext : {".SIM", ".WCP", ".DIS", ".INI"}) {
        QFile::remove(data.filePath(exe + ext));
        if (!QFile::copy(shipped + ext, data.filePath(exe + ext)))
            return ::testing::AssertionFailure() << "cannot copy " << ext;
    }
    return ::testing::AssertionSuccess();
}

const char kPoints[] = "P1,1000,2000,100\r\nP2,1500,2000,100\r\nP3,1500,2250,100\r\nP4,1000,2250,100\r\n";
const std::pair<double, double> kPointsAt[] = {{1000, 2000}, {1500, 2000}, {1500, 2250}, {1000, 2250}};

} // namespace

// The road engineer's first job in a new project: Asse1 declared, then opened from "Sequenza
// vertici" and typed in. The drawing the command starts kept its prototype's view, far from the
// project: the points and the axis were drawn where the window did not look. With a points
// book the editor opens on the points; without one the axis is brought into view as it is typed.
TEST(FirstDrawingOnTheCadModule, TheFirstAxisOfANewProjectShowsWhileItIsTyped)
{
    for (const bool withPoints : {true, false}) {
        SCOPED_TRACE(withPoints ? "with the points book" : "without points");
        shelltest::TProgramOnModule program;
        auto &[folders, w, dialogs] = program;
        ASSERT_TRUE(shipPrototypes(folders.data));
        ASSERT_TRUE(program.Start("strada"));
        kelvast::IComKelvast *cad = w.Cad().get();
        QWidget *surface = firstDrawingSurface(w);
        ASSERT_NE(surface, nullptr);
        if (withPoints) {
            const QString points = folders.work.filePath(QStringLiteral("punti.txt"));
            testsupport::writeBytes(points, kPoints);
            importPoints(w, dialogs, points);
        }

        w.findChild<QAction *>(QStringLiteral("ElencoAssi"))->trigger();
        auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
        ASSERT_TRUE(list && list->isVisible());
        {
            FormDriver drive(list);
            drive.click(QStringLiteral("new_butt"));
            drive.chooseItem(QStringLiteral("lista_tipo_poligonali"), QStringLiteral("Tracciato stradale"));
            drive.click(QStringLiteral("RETURN_BUTT"));
            ASSERT_EQ(list->GetAxisRow(1).name, QStringLiteral("Asse1"));
            drive.click(QStringLiteral("esci_butt"));
        }

        w.findChild<QAction *>(QStringLiteral("Vertici1"))->trigger();
        ASSERT_TRUE(list->isVisible());
        {
            // Asse1 double-clicked: a click on its row, then the second press as a double click.
            FormDriver drive(list);
            drive.pickCell(QStringLiteral("gridPolig"), 1, 1);
            auto *grid = drive.find<QAbstractItemView>(QStringLiteral("gridPolig"));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->currentIndex()).center());
        }
        auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
        ASSERT_TRUE(vertices && vertices->isVisible());
        QImage shot = shownOnScreen(surface);
        if (withPoints)
            for (const auto &[x, y] : kPointsAt)
                EXPECT_TRUE(drawnNear(shot, cad, x, y)) << "point " << x << "," << y;

        // "Nuovo" and three vertices typed: the axis shows as it grows, leg after leg.
        FormDriver drive(vertices);
        drive.click(QStringLiteral("new_butt"));
        const struct {
            const char *typed;
            std::vector<std::pair<double, double>> shown; // the middle of each leg so far
        } steps[] = {
            {"=1040,2050,0", {}},
            {"=1220,2170,0", {{1130, 2110}}},
            {"=1440,2110,0", {{1130, 2110}, {1330, 2140}}},
        };
        for (const auto &step : steps) {
            drive.typeKeys(QString::fromLatin1(step.typed));
            drive.pressKey(Qt::Key_Return);
            shot = shownOnScreen(surface);
            for (const auto &[x, y] : step.shown)
                EXPECT_TRUE(drawnNear(shot, cad, x, y)) << step.typed << ": " << x << "," << y;
        }
        if (withPoints)
            for (const auto &[x, y] : kPointsAt)
                EXPECT_TRUE(drawnNear(shot, cad, x, y)) << "point " << x << "," << y;
        drive.click(QStringLiteral("new_butt")); // released: the adding ends
        EXPECT_EQ(vertices->Table().VertexCount(), 3);
    }
}

// "Frontiera  DTM" opens on the plan of the points; each vertex typed redraws the boundary with
// the sheet's updates suspended. The first polygon replaced no group, and nothing made the
// window show what the suspended drawing had put on its surface.
TEST(FirstDrawingOnTheCadModule, TheFirstBoundaryOfANewProjectShowsWhileItIsTyped)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(shipPrototypes(folders.data));
    ASSERT_TRUE(program.Start("dtm"));
    kelvast::IComKelvast *cad = w.Cad().get();
    QWidget *surface = firstDrawingSurface(w);
    ASSERT_NE(surface, nullptr);
    const QString points = folders.work.filePath(QStringLiteral("punti.txt"));
    testsupport::writeBytes(points, kPoints);
    importPoints(w, dialogs, points);

    w.findChild<QAction *>(QStringLiteral("FrontieraDTM1"))->trigger();
    QWidget *boundary = w.Editors().Editor(QStringLiteral("TFormLimitDTM"));
    ASSERT_TRUE(boundary && boundary->isVisible());
    FormDriver drive(boundary);
    drive.click(QStringLiteral("new_butt"));
    const struct {
        const char *typed;
        std::vector<std::pair<double, double>> shown; // the middle of each side so far
    } steps[] = {
        {"P1", {}},
        {"P2", {{1250, 2000}}},
        {"P3", {{1250, 2000}, {1500, 2125}, {1250, 2125}}},
    };
    for (const auto &step : steps) {
        drive.typeKeys(QString::fromLatin1(step.typed));
        drive.pressKey(Qt::Key_Return);
        const QImage shot = shownOnScreen(surface);
        for (const auto &[x, y] : step.shown)
            EXPECT_TRUE(drawnNear(shot, cad, x, y)) << step.typed << ": " << x << "," << y;
    }
}

// The first traverse: its vertices chosen among the stations of the field book, then read from
// the survey, which brings it into view; a reading typed afterwards that takes the traverse
// beyond what the window shows brings it into view again.
TEST(FirstDrawingOnTheCadModule, TheFirstTraverseOfANewProjectShowsAsItIsBuilt)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(shipPrototypes(folders.data));
    ASSERT_TRUE(program.Start("rilievo"));
    kelvast::IComKelvast *cad = w.Cad().get();
    QWidget *surface = firstDrawingSurface(w);
    ASSERT_NE(surface, nullptr);
    // The field book: A known at (1000, 2000); B 100 m north of A, C 100 m east of B.
    const QString book = folders.work.filePath(QStringLiteral("palm.EWR"));
    testsupport::writeBytes(book, "1|A|1.550|20.000|760.000|1000.000|2000.000|50.000|0.00000|\r\n"
                                  "2|B|0.00000|100.00000|100.000|1.550|0||\r\n"
                                  "1|B|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|\r\n"
                                  "2|A|200.00000|100.00000|100.000|1.500|0||\r\n"
                                  "2|C|100.00000|100.00000|100.000|1.500|0||\r\n"
                                  "1|C|1.500|20.000|760.000|0.000|0.000|0.000|0.00000|\r\n"
                                  "2|B|300.00000|100.00000|100.000|1.500|0||\r\n");
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(platform::dialogs::Kind::OpenFile, book);
    dialogs.expectMessage(); // the station count
    w.findChild<QAction *>(QStringLiteral("ImportazionedaPalmareNRP1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    // The readings book was not changed by hand: closing it asks nothing.
    w.Editors().Editor(QStringLiteral("TFormBattute"))->close();

    w.findChild<QAction *>(QStringLiteral("DefTopPol"))->trigger();
    QWidget *list = w.Editors().Editor(QStringLiteral("TFormPoligTopog"));
    ASSERT_TRUE(list && list->isVisible());
    {
        FormDriver drive(list);
        drive.click(QStringLiteral("new_butt"));
        drive.pressKey(Qt::Key_Return);
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click(QStringLiteral("esci_butt"));
    }
    w.findChild<QAction *>(QStringLiteral("TopPolVert"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("esci_butt"));
    QWidget *editor = w.Editors().Editor(QStringLiteral("TFormVERTPOL"));
    ASSERT_TRUE(editor && editor->isVisible());
    FormDriver drive(editor);
    for (const char *station : {"A", "B", "C"}) {
        drive.click(QStringLiteral("new_butt"));
        drive.chooseItem(QStringLiteral("lista_stazioni"), QString::fromLatin1(station));
    }
    drive.click(QStringLiteral("butt_Leggi_dati"));
    QImage shot = shownOnScreen(surface);
    for (const auto &[x, y] : {std::pair{1000.0, 2050.0}, {1050.0, 2100.0}})
        EXPECT_TRUE(drawnNear(shot, cad, x, y)) << x << "," << y;

    // The leg B-C read 300 m forward (100 m back): C, 200 m east of B, goes beyond what the
    // window showed, and is shown.
    drive.pickCell(QStringLiteral("gridVerticiPol"), 1, 2);
    drive.setText(QStringLiteral("Edit_Dist_A"), QStringLiteral("300"));
    drive.pressKey(Qt::Key_Return);
    shot = shownOnScreen(surface);
    for (const auto &[x, y] : {std::pair{1000.0, 2050.0}, {1100.0, 2100.0}, {1190.0, 2100.0}})
        EXPECT_TRUE(drawnNear(shot, cad, x, y)) << x << "," << y;
}

// A command refused for a file the project lacks says so and leaves the CAD window as it was:
// the points drawn (their file gone since) still show, nothing of them was replaced by an empty
// drawing.
TEST(FirstDrawingOnTheCadModule, ARefusedCommandLeavesTheDrawingAsItWas)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(shipPrototypes(folders.data));
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    QWidget *surface = firstDrawingSurface(w);
    ASSERT_NE(surface, nullptr);
    const QString points = folders.work.filePath(QStringLiteral("punti.txt"));
    testsupport::writeBytes(points, kPoints);
    importPoints(w, dialogs, points);
    // The book saved, then its file gone (a No would have drawn the points given up away).
    ASSERT_TRUE(QFile::remove(w.BaseName() + QStringLiteral(".ENQ")));
    // "Livellette" refuses the ground layer first: another layer is chosen.
    w.LayerBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.LayerBox(), Qt::Key_Down);
    ASSERT_NE(w.LayerBox()->currentIndex(), 0);
    const QImage before = shownOnScreen(surface);
    ASSERT_TRUE(drawnNear(before, cad, 1000, 2000));

    const struct {
        const char *item;
        const char *message;
    } refused[] = {
        {"Vertici1", "Definisci prima gli Assi !"},
        {"Livellette1", "Definisci prima le poligonali !"},
        {"menuPoligSezioni", "Definisci prima le poligonali !"},
        {"Disegnaprofilo1", "Definisci prima le poligonali !"},
        {"Modello3DAssi1", "Definisci prima le poligonali !"},
        {"GeneraPolilineaDTM", "Definisci prima gli Assi !"},
        {"MenuSquadri1", "Genera prima il libretto dei punti !"},
        {"Vertici2", "Genera prima il libretto dei punti !"},
        {"Intersezioneinavanti1", "Genera prima il libretto dei punti !"},
        {"IntersezioneSNELLIUS", "Genera prima il libretto dei punti !"},
        {"InteresezioneHansen1", "Genera prima il libretto dei punti !"},
    };
    for (const auto &command : refused) {
        SCOPED_TRACE(command.item);
        dialogs.expectMessage();
        w.findChild<QAction *>(QString::fromLatin1(command.item))->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().last(), QString::fromLatin1(command.message));
        EXPECT_TRUE(shownOnScreen(surface) == before);
    }
}
