// The points book against the real CAD server module: points entered by clicks in its drawing.
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastmodule.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/formE_N_Q.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using kelvast::IComKelvast;
using kelvast::THwnd;

namespace {

class FormCoordWithModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedConfig = qgetenv("TERRAVOX_CONFIG_DIR");
        qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
        ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(host.get()), false, &window), platform::S_OK);
        QWidget *cadWindow = platform::winmsg::widgetOf(window);
        ASSERT_NE(cadWindow, nullptr);
        ASSERT_EQ(cad->mostra(), platform::S_OK);
        ASSERT_EQ(cad->ModificaDimFormCad(0, 0, 900, 700), platform::S_OK);
        surface = cadWindow->findChild<QWidget *>(QStringLiteral("image1"));
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(cad->Zoom_finestra(-50, -50, 50, 50), platform::S_OK);
        form = std::make_unique<survey::TFormCoord>();
        form->AttachCad(cad.get());
        form->ResetForFile(dir.filePath(QStringLiteral("p.ENQ")), false);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        cad.reset();
        host.reset();
        if (savedConfig.isEmpty())
            qunsetenv("TERRAVOX_CONFIG_DIR");
        else
            qputenv("TERRAVOX_CONFIG_DIR", savedConfig);
    }

    void clickAt(double x, double y)
    {
        int32_t px = 0, py = 0;
        ASSERT_EQ(cad->TrasformaPW_Ps(x, y, 0, &px, &py), platform::S_OK);
        QTest::mouseMove(surface, QPoint(px, py));
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
    }
    // The name of the group a handle heads; empty for an entity that heads none.
    QString groupName(int32_t head)
    {
        QString name;
        if (platform::failed(cad->estrai_nome_gruppo_da_testa(head, &name)))
            return QStringLiteral("<failed>");
        return name;
    }

    QTemporaryDir dir, config;
    QByteArray savedConfig;
    platform::TComPtr<IComKelvast> cad;
    std::unique_ptr<QWidget> host;
    QWidget *surface = nullptr;
    std::unique_ptr<survey::TFormCoord> form;
};

TEST_F(FormCoordWithModule, ClickedPointsAreDrawnAsNodesThenAsFixedTexts)
{
    testsupport::FormDriver drive(form.get());
    form->findChild<QComboBox *>("Lista_viste")->setCurrentIndex(survey::lsNode);
    form->SetViewStyle(survey::lsNode, true);
    drive.click("new_butt");
    clickAt(10, 20);
    clickAt(-15, 5);
    ASSERT_EQ(cad->Enter_Sequenza_Input(), platform::S_OK);
    QCoreApplication::processEvents();
    survey::TPointBook &book = form->Book();
    ASSERT_EQ(book.PointCount(), 2);
    EXPECT_NEAR(book.GetPointRow(1).E, 10, 0.5);
    EXPECT_NEAR(book.GetPointRow(2).N, 5, 0.5);
    EXPECT_EQ(book.GetPointRow(2).name, "P2");
    EXPECT_EQ(form->InputMode(), 0);
    // Nodes are no groups; each row keeps the handle of its node.
    EXPECT_GT(book.Handle(1), 0);
    EXPECT_NE(groupName(book.Handle(1)), "PUNTO_TOPOG");

    // "Testo fisso" with a label style draws every point anew as a group of a node and its name.
    drive.click("butt_testo_fisso");
    EXPECT_NE(groupName(book.Handle(1)), "PUNTO_TOPOG"); // "Nodo" keeps its node
    drive.chooseItem("Lista_viste", "Nome");
    EXPECT_EQ(groupName(book.Handle(1)), "PUNTO_TOPOG");
    EXPECT_EQ(groupName(book.Handle(2)), "PUNTO_TOPOG");
    EXPECT_NE(book.Handle(1), book.Handle(2));
}


// Points drawn with the shipped symbols are taken where they stand by the clicks of the
// "Distanza" tool (the node snap it runs finds them), and the result reaches the command line.
TEST_F(FormCoordWithModule, DistanceToolTakesClicksOnPointsDrawnWithSymbols)
{
    const QString shipped = QStringLiteral(TVX_TESTS_DIR "/../data/terravox");
    ASSERT_EQ(cad->apri_file_simboli(shipped + QStringLiteral(".SIM")), platform::S_OK);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_TESTS_DIR "/data/shell/new_project.TOP"), dir.filePath(QStringLiteral("p.TOP"))));
    QFile enq(dir.filePath(QStringLiteral("p.ENQ")));
    ASSERT_TRUE(enq.open(QIODevice::WriteOnly));
    enq.write("1\r\nP1\r\n10.000\r\n20.000\r\n100.000\r\nPG\r\nmuro\r\n"
              "2\r\nP2\r\n-15.000\r\n5.000\r\n101.000\r\nPG\r\nmuro\r\n");
    enq.close();
    form->ResetForFile(dir.filePath(QStringLiteral("p.ENQ")), false);
    form->LoadPointBook(true);
    ASSERT_EQ(cad->Zoom_finestra(-50, -50, 50, 50), platform::S_OK);
    survey::TPointBook &book = form->Book();
    ASSERT_EQ(book.PointCount(), 2);
    ASSERT_EQ(groupName(book.Handle(1)), "PUNTO_TOPOG");

    testsupport::FormDriver(form.get()).click("butt_Iddistanza");
    clickAt(10.6, 19.5);
    clickAt(-14.5, 5.4);
    QCoreApplication::processEvents();
    auto *line = surface->window()->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(line, nullptr);
    QStringList history;
    for (int i = 0; i < line->count(); ++i)
        history << line->itemText(i);
    EXPECT_TRUE(history.filter(QStringLiteral("P1-->P2 Do:29.155")).size() == 1) << history.join(u'|').toStdString();
    EXPECT_TRUE(history.filter(QStringLiteral("Nessun punto di aggancio")).isEmpty());
}

// A point name typed at the "Distanza" tool's prompt is refused on the CAD command line (the CAD
// window takes coordinates only), the tool keeps waiting, and typed coordinates are taken as
// picks snapped to the book's points.
TEST_F(FormCoordWithModule, DistanceToolRefusesTypedNamesAndTakesTypedCoordinates)
{
    QFile enq(dir.filePath(QStringLiteral("p.ENQ")));
    ASSERT_TRUE(enq.open(QIODevice::WriteOnly));
    enq.write("1\r\nP1\r\n10.000\r\n20.000\r\n100.000\r\nPG\r\nmuro\r\n"
              "2\r\nP2\r\n-15.000\r\n5.000\r\n101.000\r\nPG\r\nmuro\r\n");
    enq.close();
    form->ResetForFile(dir.filePath(QStringLiteral("p.ENQ")), false);
    form->LoadPointBook(true);
    ASSERT_EQ(form->Book().PointCount(), 2);
    auto *line = surface->window()->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(line, nullptr);
    auto typeLine = [&](const QString &text) {
        line->lineEdit()->setFocus();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    auto history = [&] {
        QStringList items;
        for (int i = 0; i < line->count(); ++i)
            items << line->itemText(i);
        return items;
    };

    testsupport::FormDriver(form.get()).click("butt_Iddistanza");
    ASSERT_TRUE(line->currentText().startsWith(QStringLiteral("Punto iniziale"))) << line->currentText().toStdString();
    typeLine(QStringLiteral("P1"));
    // The refusal stays on the line, before the same prompt.
    EXPECT_TRUE(line->currentText().startsWith(QStringLiteral("Coordinate non valide (P1) - ")) &&
                line->currentText().contains(QStringLiteral(" - Punto iniziale")))
        << line->currentText().toStdString();
    typeLine(QStringLiteral("10.2,19.9"));
    typeLine(QStringLiteral("-15,5.1"));
    EXPECT_EQ(history().filter(QStringLiteral("P1-->P2 Do:29.155")).size(), 1) << history().join(u'|').toStdString();
}

// The cross the book puts on its current point in the CAD window: there while the book listens
// to the window ("Input da Cad" pressed), also after an Esc in the window ended a point entry,
// and gone with the book.
TEST_F(FormCoordWithModule, TheSelectionCrossFollowsTheCadButtonAndGoesWithTheBook)
{
    testsupport::ScriptedDialogs dialogs;
    auto *cross = host->findChild<QWidget *>(QStringLiteral("DrawCursore"));
    auto *line = host->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_TRUE(cross && line);
    testsupport::FormDriver drive(form.get());
    ASSERT_TRUE(drive.find<QToolButton>("cad_butt")->isChecked());
    EXPECT_TRUE(cross->isVisible());

    drive.click("new_butt");
    clickAt(10, 20);
    testsupport::FormDriver(host.get()).click(QStringLiteral("Edit_INPUT"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(line->currentText().startsWith(QStringLiteral("Abort"))) << line->currentText().toStdString();
    EXPECT_TRUE(drive.find<QToolButton>("cad_butt")->isChecked());
    EXPECT_TRUE(cross->isVisible());

    dialogs.expectMessage(platform::dialogs::No);
    drive.click("esci_butt");
    ASSERT_FALSE(form->isVisible());
    EXPECT_FALSE(cross->isVisible());
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: a save of the book that stopped after the drawing was written (killed, or a file of the
// book refused) left the drawing of the new points beside the old book, and the project showed
// points its book did not hold. The drawing now takes its place with the book's files, or not at
// all: stopped between the two, both stay as they were, and the next save writes both.
TEST_F(FormCoordWithModule, ABookSaveStoppedAfterTheDrawingLeavesTheDrawingOfTheBooksPoints)
{
    testsupport::ScriptedDialogs dialogs;
    testsupport::FormDriver drive(form.get());
    const QString enq = dir.filePath(QStringLiteral("p.ENQ"));
    const QString dxf = dir.filePath(QStringLiteral("p##Pianoquotato.DXF"));
    const QString idx = dir.filePath(QStringLiteral("p.IDX"));
    auto enterPoint = [&](double x, double y) {
        drive.click("new_butt");
        clickAt(x, y);
        ASSERT_EQ(cad->Enter_Sequenza_Input(), platform::S_OK);
        QCoreApplication::processEvents();
    };
    auto closeSaving = [&] {
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click("esci_butt");
        ASSERT_FALSE(form->isVisible());
    };
    // As "Input/modifica" opens it: a new drawing, the book loaded and drawn.
    auto reopen = [&] {
        ASSERT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
        form->ResetForFile(enq, false);
        form->LoadPointBook(true);
        form->show();
        QCoreApplication::processEvents();
    };
    // The names of the points the drawing holds (its label texts) and those of the book.
    auto pointsInDrawing = [&] {
        const QByteArray text = testsupport::readBytes(dxf);
        QStringList names;
        for (int i = 1; i <= 9; ++i) {
            const QByteArray name = "P" + QByteArray::number(i);
            if (text.contains("\n" + name + "\r") || text.contains("\n" + name + "\n"))
                names << QString::fromLatin1(name);
        }
        return names;
    };
    auto pointsInBook = [&] {
        QStringList names;
        for (int r = 1; r <= form->Book().PointCount(); ++r)
            names << form->Book().GetPointRow(r).name;
        names.sort();
        return names;
    };

    enterPoint(10, 20);
    enterPoint(-15, 5);
    closeSaving();
    reopen();
    const QStringList two = pointsInBook();
    ASSERT_EQ(two.size(), 2);
    ASSERT_EQ(pointsInDrawing(), two);
    form->close();
    const QByteArray drawingOfTwo = testsupport::readBytes(dxf);

    // The third point, and a book whose index file cannot be written (a folder has its name):
    // the save stops after the drawing was made.
    reopen();
    enterPoint(30, -10);
    ASSERT_EQ(form->Book().PointCount(), 3);
    ASSERT_TRUE(QFile::remove(idx) && QDir().mkdir(idx));
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectMessage(); // the error that names the file
    drive.click("esci_butt");
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("p.IDX"))) << dialogs.messages().last().toStdString();
    EXPECT_EQ(testsupport::readBytes(dxf), drawingOfTwo);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".*tvx*")}, QDir::Files | QDir::Hidden), QStringList());
    form->ResetForFile(QString(), false);
    reopen();
    EXPECT_EQ(pointsInBook(), two);
    EXPECT_EQ(pointsInDrawing(), two);

    // Once the book can be written, both are the new ones.
    ASSERT_TRUE(QDir().rmdir(idx));
    enterPoint(30, -10);
    closeSaving();
    reopen();
    EXPECT_EQ(pointsInBook().size(), 3);
    EXPECT_EQ(pointsInDrawing(), pointsInBook());
    EXPECT_TRUE(dialogs.allUsed());
}

} // namespace
