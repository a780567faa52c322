// The window's file commands: save and open through the file dialogs, the confirmations, a
// missing file, a DWG with no converter, and what a cancelled dialog leaves.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/D_stampa.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/RedrawProgress.h"
#include "cadserver/window/d_form_messaggi.h"
#include "drawing/core/FileProgress.h"
#include "support/core/qtprinters.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kelvast;
using namespace drawing;
namespace dialogs = platform::dialogs;

namespace {

class CadFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PrintCommandPrompt();
    }
    void TearDown() override { form.reset(); }

    static QWidget *focused() { return QApplication::focusWidget(); }
    static void typeLine(const QString &text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    int lines() const
    {
        int n = 0;
        const TcadList *list = form->Engine().Entities.get();
        if (!list)
            return 0;
        for (int32_t i = 0; i <= list->LastIndex(); ++i)
            if (const TEntityRecord *r = list->RecordAt(i); r && r->type() == etLine)
                ++n;
        return n;
    }
    void drawTwoLines()
    {
        typeLine(QStringLiteral("line"));
        typeLine(QStringLiteral("0,0"));
        typeLine(QStringLiteral("10,0"));
        typeLine(QStringLiteral("10,5"));
        QTest::keyClick(focused(), Qt::Key_Return);
        ASSERT_EQ(lines(), 2);
    }
    static dialogs::Answer chosen(const QString &path)
    {
        dialogs::Answer a;
        a.accepted = true;
        a.text = path;
        return a;
    }
    static dialogs::Answer button(int b)
    {
        dialogs::Answer a;
        a.accepted = true;
        a.button = b;
        return a;
    }
    // A button of the "File" tab clicked.
    void pressFileButton(const char *name)
    {
        form->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"))->setCurrentIndex(0);
        auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // "Apri un disegno" over a drawing holding nothing of the user's: the confirmation, then
    // the file.
    void openThroughTheDialog(const QString &path)
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::OpenFile, chosen(path));
        pressFileButton("Apributt");
        EXPECT_TRUE(d.allUsed());
    }
    // A drawing of two lines stored as the program stores its own: "<name>.DIS" and "<name>.WCP".
    void storeTwoLines(const QString &base)
    {
        drawTwoLines();
        form->Engine().SaveDrawing(base + QStringLiteral(".DIS"), 0);
        ASSERT_TRUE(QFile::exists(base + QStringLiteral(".WCP")));
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList filesIn(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.sort();
        return names;
    }

    QTemporaryDir dir;
    std::unique_ptr<TFormcad> form;
};

} // namespace

TEST_F(CadFiles, SaveAddsTheDefaultExtensionAndOpenAsksFirstThenReadsItBack)
{
    drawTwoLines();
    const QString base = dir.filePath(QStringLiteral("plan"));
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(base));
        form->SalvabuttClick();
        ASSERT_EQ(d.shown().size(), 1);
        // The drawings' filter comes first and takes either case.
        EXPECT_TRUE(d.shown()[0].filter.startsWith(QStringLiteral("Plotra (*.dis *.DIS)"))) << d.shown()[0].filter.toStdString();
        EXPECT_TRUE(d.allUsed());
    }
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".dis")));
    EXPECT_EQ(form->Engine().Modified, 0);
    {
        // No at the confirmation: nothing changes.
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::No));
        form->ApributtClick();
        EXPECT_EQ(lines(), 2);
        EXPECT_TRUE(d.allUsed());
    }
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::OpenFile, chosen(base + QStringLiteral(".dis")));
        form->ApributtClick();
        EXPECT_TRUE(d.allUsed());
        EXPECT_TRUE(d.shown()[1].filter.startsWith(QStringLiteral("File Plotra (*.dis *.DIS)")))
            << d.shown()[1].filter.toStdString();
    }
    EXPECT_EQ(lines(), 2);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Apertura del  disegno : ") + base + QStringLiteral(".dis")));
    // The save dialog then proposes the name opened, without its extension.
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::SaveFile, dialogs::Answer{});
    form->SalvabuttClick(true);
    ASSERT_EQ(d.shown().size(), 1);
    EXPECT_EQ(d.shown()[0].value, base);
    EXPECT_TRUE(d.shown()[0].filter.startsWith(QStringLiteral("Formato DXF (*.dxf *.DXF)")));
}

// "Apri un disegno" after a save, and after an open, proposes the file by its name on disk with
// its extension: confirming the proposal opens it.
TEST_F(CadFiles, OpenProposesTheFileSavedOrOpenedLastWithItsExtension)
{
    drawTwoLines();
    const QString base = dir.filePath(QStringLiteral("pianta"));
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(base));
        form->SalvabuttClick();
        EXPECT_TRUE(d.allUsed());
    }
    const QString saved = base + QStringLiteral(".dis");
    ASSERT_TRUE(QFile::exists(saved));
    for (int round = 0; round < 2; ++round) {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::OpenFile, dialogs::Answer{});
        form->ApributtClick();
        ASSERT_EQ(d.shown().size(), 2);
        EXPECT_EQ(d.shown()[1].value, saved) << round;
        openThroughTheDialog(d.shown()[1].value);
        EXPECT_EQ(lines(), 2);
    }
    // The file gone: its folder is proposed.
    ASSERT_TRUE(QFile::remove(saved));
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::Message, button(dialogs::Yes));
    d.expect(dialogs::Kind::OpenFile, dialogs::Answer{});
    form->ApributtClick();
    ASSERT_EQ(d.shown().size(), 2);
    EXPECT_EQ(d.shown()[1].value, dir.path());
}

// Mended: a save of a drawing killed half-way left its hidden temporary file until that drawing
// was written again. Opening the drawing clears it (and a leftover of its settings).
TEST_F(CadFiles, OpeningADrawingClearsWhatAKilledSaveOfItLeft)
{
    const QString plan = dir.filePath(QStringLiteral("Prog1##Pianoquotato.DXF"));
    {
        QFile f(plan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n");
    }
    const QStringList leftovers = {QStringLiteral(".Prog1##Pianoquotato.DXF.tvx-h7Gk2Q"), QStringLiteral(".Prog1##Pianoquotato.WCP.tvx-Ab3dE5")};
    for (const QString &name : leftovers) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1 << 16, '0'));
    }
    openThroughTheDialog(plan);
    EXPECT_EQ(lines(), 1);
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
}

TEST_F(CadFiles, AMissingFileIsSaidWithOneAbortButton)
{
    drawTwoLines();
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::Message, button(dialogs::Abort));
    EXPECT_FALSE(form->OpenDrawing(dir.filePath(QStringLiteral("nothing.dis")), QString()));
    ASSERT_EQ(d.shown().size(), 1);
    EXPECT_EQ(d.shown()[0].text, QStringLiteral("Nome File non corretto o inesistente"));
    EXPECT_EQ(d.shown()[0].buttons, dialogs::Abort);
    EXPECT_EQ(lines(), 2);
}

// "Apri un disegno" and "Nuovo disegno" over the user's unsaved drawing: the save question
// (save, discard, cancel); a cancelled open dialog leaves the drawing as it was.
TEST_F(CadFiles, NewAndOpenAskToSaveTheUsersDrawingAndACancelledOpenKeepsIt)
{
    const QString question = QStringLiteral("Stai abbandonando un disegno; Vuoi salvare le modifiche  ?");
    form->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"))->setCurrentIndex(0);
    auto press = [&](const char *name) {
        auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    drawTwoLines();
    for (const char *name : {"Apributt", "NuovoButt"}) {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Cancel));
        press(name);
        ASSERT_EQ(d.shown().size(), 1) << name << ": no file dialog after Cancel";
        EXPECT_EQ(d.shown()[0].text, question) << name;
        EXPECT_EQ(d.shown()[0].buttons, dialogs::Yes | dialogs::No | dialogs::Cancel) << name;
        EXPECT_EQ(lines(), 2) << name;
    }
    {
        // No, then the open dialog cancelled: nothing is thrown away.
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::No));
        d.expect(dialogs::Kind::OpenFile, dialogs::Answer{});
        press("Apributt");
        EXPECT_TRUE(d.allUsed());
        EXPECT_EQ(lines(), 2);
    }
    const QString path = dir.filePath(QStringLiteral("kept.dis"));
    {
        // Yes at "Nuovo disegno" saves first.
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::SaveFile, chosen(path));
        press("NuovoButt");
        EXPECT_TRUE(d.allUsed());
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(lines(), 0);
    }
    // Nothing of the user's left: only the confirmation, and the saved drawing comes back.
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::Message, button(dialogs::Yes));
    d.expect(dialogs::Kind::OpenFile, chosen(path));
    press("Apributt");
    EXPECT_TRUE(d.allUsed());
    EXPECT_EQ(d.shown()[0].text, QStringLiteral("Stai abbandonando un disegno; vuoi continuare"));
    EXPECT_EQ(lines(), 2);
}

TEST_F(CadFiles, ADwgWithNoConverterIsSaidAndTheDrawingStaysToBeSaved)
{
    drawTwoLines();
    testsupport::ScriptedDialogs d;
    d.expectMessage();
    EXPECT_FALSE(form->SaveDrawing(dir.filePath(QStringLiteral("plan.dwg")), 0));
    EXPECT_TRUE(d.allUsed());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("plan.DXF"))) || QFile::exists(dir.filePath(QStringLiteral("plan.dxf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("plan.dwg"))));
    EXPECT_EQ(form->Engine().Modified, 1);
}

// A command given up changes nothing. Each command below, started and then aborted (Esc, or
// the abort button for "Edita Testo" from the menu), leaves a drawing just saved unmodified:
// "Chiudi disegno corrente" then asks nothing. One that drew before it was aborted still asks.
TEST_F(CadFiles, ACommandGivenUpLeavesTheDrawingUnmodified)
{
    const QString saved = dir.filePath(QStringLiteral("plan.DIS"));
    const struct {
        const char *name;
        // "#item" a menu item chosen, "@button" a button clicked, "!x,y" a click on the drawing,
        // "~k" a key alone, "^" Esc, anything else a line typed.
        std::vector<const char *> steps;
        bool changes = false;
    } cases[] = {
        {"Edita Testo", {"#ModificaTesto1", "@Defaultbutt"}},
        {"Taglia", {"#Taglia1", "^"}},
        {"Estendi", {"#Estendi1", "^"}},
        {"Taglia after its mask", {"#Taglia1", "!5,0", "^"}},
        {"ddedit", {"ddedit", "^"}},
        {"line", {"line", "^"}},
        {"line after its first point", {"line", "0,20", "^"}},
        {"pline", {"pline", "^"}},
        {"spline", {"spline", "^"}},
        {"rettangolo", {"rettangolo", "^"}},
        {"polygon", {"polygon", "^"}},
        {"arc", {"arc", "", "^"}},
        {"circle", {"circle", "", "3,3", "^"}},
        {"ellipse", {"ellipse", "2", "1", "^"}},
        {"dim", {"dim", "0,0", "^"}},
        {"dimangle", {"dimangle", "^"}},
        {"point", {"point", "^"}},
        {"solid", {"solid", "^"}},
        {"square", {"square", "^"}},
        {"3dface", {"3dface", "^"}},
        {"rettangolobxh", {"rettangolobxh", "20,20", "^"}},
        {"grigliaxy", {"grigliaxy", "20,20", "^"}},
        {"fillet", {"fillet", "2", "^"}},
        {"chamfer", {"chamfer", "~p", "^"}},
        {"offset", {"offset", "2", "^"}},
        {"dividi", {"dividi", "3", "^"}},
        {"move", {"!5,0", "move", "^"}},
        {"copy", {"!5,0", "copy", "^"}},
        {"mirror", {"!5,0", "mirror", "^"}},
        {"rotate", {"!5,0", "rotate", "90", "^"}},
        {"scale", {"!5,0", "scale", "2", "^"}},
        {"scale by a measure", {"!5,0", "scale", "~b", "^"}},
        {"stretch", {"!5,0", "stretch", "^"}},
        {"inerzie", {"inerzie", "~v", "^"}},
        {"line drawn, then aborted", {"line", "0,20", "10,20", "^"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        drawTwoLines();
        ASSERT_TRUE(form->SaveDrawing(saved, 0));
        for (const char *step : c.steps) {
            const QString s = QString::fromLatin1(step);
            if (s.startsWith(u'#')) {
                auto *item = form->findChild<QAction *>(s.mid(1));
                ASSERT_NE(item, nullptr);
                item->trigger();
            } else if (s.startsWith(u'@')) {
                auto *b = form->findChild<QToolButton *>(s.mid(1));
                ASSERT_NE(b, nullptr);
                QTest::mouseClick(b, Qt::LeftButton);
            } else if (s.startsWith(u'!')) {
                const QPoint p = form->ViewToPixel(TRpoint{s.mid(1).section(u',', 0, 0).toDouble(), s.mid(1).section(u',', 1, 1).toDouble(), 0});
                QTest::mouseMove(form->Surface(), p);
                QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, p);
            } else if (s.startsWith(u'~')) {
                QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(s.at(1).toUpper().unicode()), s.mid(1), Qt::NoModifier);
            } else if (s == QLatin1String("^")) {
                QTest::keyClick(focused(), Qt::Key_Escape);
            } else {
                typeLine(s);
            }
        }
        EXPECT_EQ(form->InputActive(), 0);
        testsupport::ScriptedDialogs d;
        if (c.changes)
            d.expect(dialogs::Kind::Message, button(dialogs::No));
        pressFileButton("Chiudibutt");
        EXPECT_TRUE(d.allUsed());
        EXPECT_TRUE(d.shown().size() == (c.changes ? 1 : 0));
        // A question nobody expected was cancelled: the drawing goes before the next case.
        if (lines() != 0) {
            testsupport::ScriptedDialogs discard;
            discard.expect(dialogs::Kind::Message, button(dialogs::No));
            pressFileButton("Chiudibutt");
        }
    }
}

TEST_F(CadFiles, CloseOnAModifiedDrawingCancelKeepsNoDiscardsYesSavesFirst)
{
    drawTwoLines();
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Cancel));
        form->ChiudibuttClick();
        EXPECT_EQ(lines(), 2);
    }
    const QString path = dir.filePath(QStringLiteral("kept.dis"));
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::SaveFile, chosen(path));
        form->ChiudibuttClick();
        EXPECT_TRUE(d.allUsed());
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(lines(), 0);
    }
    drawTwoLines();
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::Message, button(dialogs::No));
    form->ChiudibuttClick();
    EXPECT_EQ(lines(), 0);
    // What was saved comes back through the interface's open as well.
    EXPECT_TRUE(form->OpenDrawing(path, path));
    EXPECT_EQ(lines(), 2);
}

// A new user's session: drawing and editing from the command line and the mouse, then saving and
// reopening the drawing.
TEST_F(CadFiles, ASessionDrawsEditsSavesAndReopensTheDrawing)
{
    auto click = [&](double x, double y) {
        const QPoint p = form->ViewToPixel(TRpoint{x, y, 0});
        QTest::mouseMove(form->Surface(), p);
        QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, p);
    };
    auto count = [&](int type) {
        int n = 0;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == type)
                ++n;
        return n;
    };
    // LINE: a square outline, with a zoom window in the middle of it.
    typeLine(QStringLiteral("line"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("40,0"));
    typeLine(QStringLiteral("zoom"));
    QTest::keyClick(focused(), Qt::Key_W);
    typeLine(QStringLiteral("-10,-10"));
    typeLine(QStringLiteral("60,60"));
    typeLine(QStringLiteral("40,40"));
    typeLine(QStringLiteral("0,40"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(count(etLine), 3);
    // CIRCLE by a typed radius, DIM of the base.
    typeLine(QStringLiteral("circle"));
    QTest::keyClick(focused(), Qt::Key_Return);
    typeLine(QStringLiteral("20,20"));
    typeLine(QStringLiteral("5"));
    typeLine(QStringLiteral("dim"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("40,0"));
    typeLine(QStringLiteral("20,-5"));
    EXPECT_EQ(count(etShape), 1);
    EXPECT_EQ(count(etGroupHead), 1);
    // MOVE the circle by a click selection, then FILLET the two sides at the corner (40,0).
    click(25, 20);
    typeLine(QStringLiteral("move"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("@5,0"));
    typeLine(QStringLiteral("fillet"));
    const QString shown = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->currentText();
    form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->setEditText(shown.left(shown.indexOf(u':') + 1));
    typeLine(QStringLiteral("3"));
    click(30, 0);
    click(40, 20);
    EXPECT_EQ(count(etShape), 2); // the circle and the fillet arc
    // ERASE the top side, then undo it.
    const int beforeErase = count(etLine);
    typeLine(QStringLiteral("erase"));
    click(20, 40);
    QTest::keyClick(focused(), Qt::Key_Return);
    const int afterErase = count(etLine);
    EXPECT_EQ(afterErase, beforeErase - 1);
    typeLine(QStringLiteral("u"));
    EXPECT_EQ(count(etLine), afterErase + 1);
    // Save and reopen.
    const QString path = dir.filePath(QStringLiteral("session.dis"));
    const int shapes = count(etShape), linesBefore = count(etLine);
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(path));
        form->SalvabuttClick();
    }
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::OpenFile, chosen(path));
        form->ApributtClick();
        EXPECT_TRUE(d.allUsed());
    }
    EXPECT_EQ(count(etLine), linesBefore);
    EXPECT_EQ(count(etShape), shapes);
    const TcadList &list = *form->Engine().Entities;
    bool moved = false;
    for (int32_t i = 0; i <= list.LastIndex(); ++i)
        if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etShape && std::fabs(r->radius() - 5) < 1e-9)
            moved = std::fabs(r->p4().x - 25) < 1e-9 && std::fabs(r->p4().y - 20) < 1e-9;
    EXPECT_TRUE(moved);
}

// A drawing stored under names in another case than the save dialog's default extension (the
// program names its own drawings "<project>.DIS") is saved back into its own files: the name
// proposed (or typed in another case) finds the files there are, a file beside them that differs
// only in case is left alone, and the files written over are asked about first, in one question.
TEST_F(CadFiles, ASaveGoesIntoTheFilesTheDrawingCameFromWhateverTheirCase)
{
    QTemporaryDir seeds;
    storeTwoLines(seeds.filePath(QStringLiteral("seed")));
    const struct {
        QStringList stored; // the drawing, its settings, then a file left by an earlier save
        QString typed;      // the name confirmed in the save dialog; empty: the one proposed
        QString question;
    } cases[] = {
        {{"pianta.DIS", "pianta.WCP"}, {}, "pianta.DIS, pianta.WCP esistono già. Vuoi sostituirli?"},
        {{"PIANTA.dis", "PIANTA.wcp"}, "pianta.DIS", "PIANTA.dis, PIANTA.wcp esistono già. Vuoi sostituirli?"},
        {{"pianta.DIS", "pianta.WCP", "pianta.dis"}, {}, "pianta.DIS, pianta.WCP esistono già. Vuoi sostituirli?"},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.join(u' ').toStdString());
        QTemporaryDir folder;
        const QStringList seedNames = {QStringLiteral("seed.DIS"), QStringLiteral("seed.WCP"), QStringLiteral("seed.DIS")};
        for (qsizetype i = 0; i < c.stored.size(); ++i)
            ASSERT_TRUE(QFile::copy(seeds.filePath(seedNames[i]), folder.filePath(c.stored[i])));
        const QString drawingFile = folder.filePath(c.stored[0]);
        const QString proposed = drawingFile.left(drawingFile.lastIndexOf(u'.'));
        const QString answer = c.typed.isEmpty() ? proposed : folder.filePath(c.typed);
        const QByteArray storedDrawing = bytesOf(drawingFile);
        openThroughTheDialog(drawingFile);
        ASSERT_EQ(lines(), 2);
        typeLine(QStringLiteral("line"));
        typeLine(QStringLiteral("0,20"));
        typeLine(QStringLiteral("10,20"));
        QTest::keyClick(focused(), Qt::Key_Return);
        ASSERT_EQ(lines(), 3);
        if (first) {
            // No keeps every file as it was, and the drawing still to be saved.
            testsupport::ScriptedDialogs d;
            d.expect(dialogs::Kind::SaveFile, chosen(answer));
            d.expect(dialogs::Kind::Message, button(dialogs::No));
            pressFileButton("Salvabutt");
            EXPECT_TRUE(d.allUsed());
            EXPECT_EQ(bytesOf(drawingFile), storedDrawing);
            EXPECT_TRUE(form->Engine().Modified.UserWork());
            first = false;
        }
        {
            testsupport::ScriptedDialogs d;
            d.expect(dialogs::Kind::SaveFile, chosen(answer));
            d.expect(dialogs::Kind::Message, button(dialogs::Yes));
            pressFileButton("Salvabutt");
            EXPECT_TRUE(d.allUsed());
            ASSERT_EQ(d.shown().size(), 2);
            EXPECT_EQ(d.shown()[0].value, proposed);
            EXPECT_EQ(d.shown()[1].text, c.question);
            EXPECT_EQ(d.shown()[1].buttons, dialogs::Yes | dialogs::No);
        }
        QStringList expected = c.stored;
        expected.sort();
        EXPECT_EQ(filesIn(folder.path()), expected);
        if (c.stored.size() > 2)
            EXPECT_EQ(bytesOf(folder.filePath(c.stored[2])), storedDrawing);
        // The drawing's own file holds the line saved.
        openThroughTheDialog(drawingFile);
        EXPECT_EQ(lines(), 3);
    }
}

// The title and the save dialog name the drawing the window holds: a drawing a client started
// from a prototype has no file of its own (nor after a DXF written for the client), so the save
// question's Yes proposes no name; the drawing opened before keeps its files, its settings too,
// unless the user says so.
TEST_F(CadFiles, TheTitleAndTheSaveDialogNameTheDrawingsOwnFileAndCompanionsAreAskedAbout)
{
    storeTwoLines(dir.filePath(QStringLiteral("pianta")));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("pianta.DIS")), dir.filePath(QStringLiteral("proto.DIS"))));
    const QString plan = dir.filePath(QStringLiteral("pianta.DIS"));
    openThroughTheDialog(plan);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kelvast CAD ") + plan);

    // A client's new drawing from its prototype, and the DXF it writes beside the project.
    ASSERT_NO_THROW(form->NewDrawing(dir.filePath(QStringLiteral("proto.DIS"))));
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kelvast CAD"));
    ASSERT_TRUE(form->SaveDrawing(dir.filePath(QStringLiteral("Curvelivello.DXF")), 0));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kelvast CAD"));

    typeLine(QStringLiteral("line"));
    typeLine(QStringLiteral("0,20"));
    typeLine(QStringLiteral("10,20"));
    QTest::keyClick(focused(), Qt::Key_Return);
    const QByteArray drawing = bytesOf(plan), settings = bytesOf(dir.filePath(QStringLiteral("pianta.WCP")));
    {
        // The next client's drawing: Yes at the save question; the user types "pianta" and keeps
        // that plan's files at the overwrite question.
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::SaveFile, chosen(dir.filePath(QStringLiteral("pianta"))));
        d.expect(dialogs::Kind::Message, button(dialogs::No));
        EXPECT_FALSE(form->QueryKeepUserWork());
        EXPECT_TRUE(d.allUsed());
        ASSERT_EQ(d.shown().size(), 3);
        EXPECT_EQ(d.shown()[0].caption, QStringLiteral("Kelvast CAD"));
        EXPECT_EQ(QDir(d.shown()[1].value).absolutePath(), QDir(dir.path()).absolutePath()) << "no name proposed";
        EXPECT_EQ(d.shown()[2].text, QStringLiteral("pianta.DIS, pianta.WCP esistono già. Vuoi sostituirli?"));
    }
    EXPECT_EQ(bytesOf(plan), drawing);
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("pianta.WCP"))), settings);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pianta.dis"))));
    EXPECT_EQ(lines(), 3);

    // Saved under a name of its own, the drawing is named after it.
    const QString own = dir.filePath(QStringLiteral("contorni.dis"));
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(own));
        pressFileButton("Salvabutt");
        EXPECT_TRUE(d.allUsed());
    }
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kelvast CAD ") + own);
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::SaveFile, dialogs::Answer{});
    pressFileButton("Salvabutt");
    ASSERT_EQ(d.shown().size(), 1);
    EXPECT_EQ(d.shown()[0].value, dir.filePath(QStringLiteral("contorni")));
}

// A print of a drawing opened from its file is titled after that file, also once a client has
// read its settings file into the window again (the editors do on every drawing replaced).
TEST_F(CadFiles, APrintJobIsTitledAfterTheDrawingNotTheSettingsReadIntoIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    storeTwoLines(dir.filePath(QStringLiteral("pianta")));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("pianta.WCP")), dir.filePath(QStringLiteral("terravox.WCP"))));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QPrinter &printer = TFormcad::Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    openThroughTheDialog(dir.filePath(QStringLiteral("pianta.DIS")));
    ASSERT_TRUE(form->OpenDrawing(dir.filePath(QStringLiteral("terravox.WCP")), QString()));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kelvast CAD ") + dir.filePath(QStringLiteral("pianta.DIS")));
    pressFileButton("butt_stampa");
    auto *print = form->findChild<TDialogo_stampa *>();
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print->findChild<QToolButton *>(QStringLiteral("Butt_Avvia")), Qt::LeftButton);
    // A print kept as a file says where it went.
    // A print kept as a file says where it went, on the line the user sees, the prompt after it.
    EXPECT_EQ(form->CommandLineText(), QStringLiteral("Stampa salvata nel file ") + pdf + QStringLiteral("   Command:"));
    // The prompt works as ever: a command word typed after it runs.
    QLineEdit *line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->lineEdit();
    QTest::keyClicks(line, QStringLiteral("LINE"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(form->CommandLineText(), QStringLiteral("Da punto :")) << form->CommandHistory().join(u'|').toStdString();
    QTest::keyClick(line, Qt::Key_Escape);
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    QString title;
    for (const QString &row : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (row.startsWith(QStringLiteral("Title:")))
            title = row.mid(6).trimmed();
    EXPECT_EQ(title, QStringLiteral("pianta.DIS - Stampa di Plotra N.R.P. s.r.l."));
}

// A save or an open that runs long shows the progress window with the phase, the file and the
// bar (a job shorter than the delay shows none); it goes when the job ends. Here the delay and
// the rate are 0, so the first step of the file shows it.
TEST_F(CadFiles, ALongSaveOrOpenShowsTheProgressWindowUntilItEnds)
{
    const qint64 delay = TFormcad::FileProgressDelayMs(), interval = TFileProgress::IntervalMs();
    const auto restore = qScopeGuard([&] {
        TFormcad::FileProgressDelayMs() = delay;
        TFileProgress::IntervalMs() = interval;
    });
    for (int i = 0; i < 20000; ++i) {
        TEntityRecord r;
        r.setType(etLine);
        r.setP1({double(i), 0, 0});
        r.setP2({double(i), 1, 0});
        form->Engine().Entities->AddRecord(r);
    }
    struct TSeen {
        QString title, phase, information;
        int32_t position;
        bool visible;
    };
    std::vector<TSeen> seen;
    const auto shown = form->Engine().FileProgress;
    form->Engine().FileProgress = [&](const QString &phase, int64_t done, int64_t total) {
        shown(phase, done, total);
        if (const TDialogoMessaggi *w = form->FileProgressWindow())
            seen.push_back({w->windowTitle(), w->Phase(), w->Information(), w->Position(), w->isVisible()});
    };
    const QString base = dir.filePath(QStringLiteral("rilievo"));

    // The usual delay: a save of this size is over before it.
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(dir.filePath(QStringLiteral("breve"))));
        pressFileButton("Salvabutt");
        EXPECT_TRUE(d.allUsed());
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(form->FileProgressWindow(), nullptr);

    TFormcad::FileProgressDelayMs() = 0;
    TFileProgress::IntervalMs() = 0;
    const struct {
        const char *button;
        QString phase;
    } jobs[] = {{"Salvabutt", QStringLiteral("Salvataggio del disegno")}, {"Apributt", QStringLiteral("Apertura del  disegno")}};
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.button);
        seen.clear();
        testsupport::ScriptedDialogs d;
        if (QString::fromLatin1(job.button) == QStringLiteral("Apributt")) {
            d.expect(dialogs::Kind::Message, button(dialogs::Yes));
            d.expect(dialogs::Kind::OpenFile, chosen(base + QStringLiteral(".dis")));
        } else {
            d.expect(dialogs::Kind::SaveFile, chosen(base));
        }
        pressFileButton(job.button);
        EXPECT_TRUE(d.allUsed());
        ASSERT_FALSE(seen.empty());
        int32_t last = 0;
        for (const TSeen &s : seen) {
            EXPECT_TRUE(s.visible);
            EXPECT_EQ(s.title, job.phase);
            EXPECT_EQ(s.phase, job.phase);
            EXPECT_EQ(QFileInfo(s.information).fileName().toUpper(), QStringLiteral("RILIEVO.DIS"));
            EXPECT_GE(s.position, last);
            EXPECT_LE(s.position, 1000);
            last = s.position;
        }
        EXPECT_GT(last, 0);
        EXPECT_EQ(form->FileProgressWindow(), nullptr);
        EXPECT_EQ(lines(), 20000);
    }
}

// Mended: a save whose window was up drew the whole drawing (the plan view it turns to) with no
// sign of life for the redraw's own 0.7 s (1.6 s with the purge and the extents at a million
// points). Within a job whose window is shown the redraw shows its progress from its start; the
// redraw's wait is the usual one again after the job.
TEST_F(CadFiles, TheRedrawWithinAShownSaveShowsItsProgressFromItsStart)
{
    const int64_t from = TFormcad::FileRedrawShownFrom();
    const auto restore = qScopeGuard([&] { TFormcad::FileRedrawShownFrom() = from; });
    for (int i = 0; i < 40000; ++i) {
        TEntityRecord r;
        r.setType(etLine);
        r.setP1({double(i), 0, 0});
        r.setP2({double(i), 1, 0});
        form->Engine().Entities->AddRecord(r);
    }
    const int wait = form->RedrawProgress().Delay();
    for (const int64_t big : {int64_t{1'000'000'000}, int64_t{1}}) {
        SCOPED_TRACE(big);
        TFormcad::FileRedrawShownFrom() = big;
        const int before = form->RedrawProgress().TimesShown();
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(dir.filePath(big > 1 ? QStringLiteral("breve") : QStringLiteral("grande"))));
        pressFileButton("Salvabutt");
        EXPECT_TRUE(d.allUsed());
        // A job without its window up keeps the redraw's wait (this redraw is shorter).
        EXPECT_EQ(form->RedrawProgress().TimesShown() - before, big > 1 ? 0 : 1);
        EXPECT_EQ(form->RedrawProgress().Delay(), wait);
    }
}

// The whole drawing drawn within a save or an open (the plan view a save turns to first, the
// zoom that ends an open) tells no progress: a big drawing has the progress window up before it,
// with the job's phase and its bar where the job stands; a small one has none.
TEST_F(CadFiles, ABigDrawingDrawnWithinASaveOrAnOpenHasTheProgressWindowUp)
{
    const int64_t from = TFormcad::FileRedrawShownFrom();
    const auto restore = qScopeGuard([&] { TFormcad::FileRedrawShownFrom() = from; });
    drawTwoLines();
    struct TSeen {
        QString phase;
        int32_t position;
        bool visible;
    };
    std::vector<TSeen> seen;
    int redraws = 0;
    const auto drawn = form->Engine().OnAfterRedraw;
    form->Engine().OnAfterRedraw = [&] {
        if (drawn)
            drawn();
        ++redraws;
        if (const TDialogoMessaggi *w = form->FileProgressWindow())
            seen.push_back({w->Phase(), w->Position(), w->isVisible()});
    };
    const struct {
        int64_t from; // records from which a drawing counts as big
        const char *file;
    } cases[] = {{1'000'000'000, "piccolo"}, {1, "grande"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TFormcad::FileRedrawShownFrom() = c.from;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        seen.clear();
        redraws = 0;
        {
            testsupport::ScriptedDialogs d;
            d.expect(dialogs::Kind::SaveFile, chosen(path));
            pressFileButton("Salvabutt");
            EXPECT_TRUE(d.allUsed());
        }
        EXPECT_GT(redraws, 0);
        const std::vector<TSeen> saving = seen;
        seen.clear();
        {
            testsupport::ScriptedDialogs d;
            d.expect(dialogs::Kind::Message, button(dialogs::Yes));
            d.expect(dialogs::Kind::OpenFile, chosen(path + QStringLiteral(".dis")));
            pressFileButton("Apributt");
            EXPECT_TRUE(d.allUsed());
        }
        EXPECT_EQ(lines(), 2);
        EXPECT_EQ(form->FileProgressWindow(), nullptr);
        if (c.from > 1) {
            EXPECT_TRUE(saving.empty());
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_FALSE(saving.empty());
        EXPECT_TRUE(saving.front().visible);
        EXPECT_EQ(saving.front().phase, QStringLiteral("Salvataggio del disegno"));
        EXPECT_EQ(saving.front().position, 0);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(seen.back().visible);
        EXPECT_EQ(seen.back().phase, QStringLiteral("Apertura del  disegno"));
        EXPECT_EQ(seen.back().position, 1000);
    }
}

// A save turns the drawing back to the plan view and zooms to it, from the plan view itself as
// from an elevation: the picture left is the one a zoom to the drawing draws, the plan view's
// button pressed.
TEST_F(CadFiles, ASaveLeavesThePlanViewZoomedToTheDrawingFromAnyView)
{
    drawTwoLines();
    for (const char *view : {"VistaXYbut", "VistaXZbut"}) {
        SCOPED_TRACE(view);
        auto *b = form->findChild<QToolButton *>(QString::fromLatin1(view));
        ASSERT_NE(b, nullptr);
        b->click();
        const QString base = dir.filePath(QString::fromLatin1(view));
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(base));
        pressFileButton("Salvabutt");
        EXPECT_TRUE(d.allUsed());
        EXPECT_TRUE(form->findChild<QToolButton *>(QStringLiteral("VistaXYbut"))->isChecked());
        EXPECT_TRUE(form->Engine().ViewMatrix == IdentityMatrix3());
        const QImage saved = form->Surface()->Surface().copy();
        form->Engine().ZoomExtents();
        EXPECT_TRUE(saved == form->Surface()->Surface());
        EXPECT_EQ(lines(), 2);
    }
}

// A DXF of today whose multi-line texts carry their columns as embedded objects (the ezdxf
// project's file): "Apri" and "Importa DXF" put each text where the file has it, at its own
// height.
TEST_F(CadFiles, DxfTextsWithColumnsOpenAndImportWhereTheFileHasThem)
{
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    const QString file = testsupport::sharedDataPath(QStringLiteral("dxf/mtext_columns_R2018.dxf"));
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"Apri", [&] { pressFileButton("Apributt"); }},
        {"Importa DXF", [&] { form->findChild<QAction *>(QStringLiteral("ImportaDXF1"))->trigger(); }},
    };
    for (const auto &[what, choose] : ways) {
        SCOPED_TRACE(what);
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::OpenFile, chosen(file));
        choose();
        EXPECT_TRUE(d.allUsed());
        QStringList texts;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etText)
                texts << QStringLiteral("%1 %2 h %3").arg(r->p1().x).arg(r->p1().y).arg(r->textHeight());
        EXPECT_EQ(texts, (QStringList{"0 0 h 1", "67 0 h 1", "134 0 h 1"}));
    }
}

// A DXF whose polylines lie in a tilted plane (their points given in it): "Apri" and
// "Importa DXF" (which may flatten the heights) put every vertex in plan where ezdxf puts it.
TEST_F(CadFiles, DxfPolylinesOfATiltedPlaneOpenAndImportWhereEzdxfPutsThem)
{
    if (testsupport::sharedDataPath(QString()).isEmpty())
        GTEST_SKIP() << "outside test material not present";
    const QString file = testsupport::sharedDataPath(QStringLiteral("dxf/POLI-ALL210_12.DXF"));
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                          testsupport::dataPath(QStringLiteral("dxf/world_points.py")) + u' ' + file,
                                      &out),
              0)
        << out.toStdString();
    std::vector<TRpoint> vertices, all;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        const TRpoint p{f[1].toDouble(), f[2].toDouble(), f[3].toDouble()};
        all.push_back(p);
        if (f[0] == QLatin1String("POLYLINE"))
            vertices.push_back(p);
    }
    ASSERT_EQ(vertices.size(), 101u);
    const auto among = [](const TRpoint &p, const std::vector<TRpoint> &points) {
        return std::any_of(points.begin(), points.end(), [&](const TRpoint &q) {
            return std::fabs(p.x - q.x) < 1e-5 && std::fabs(p.y - q.y) < 1e-5;
        });
    };
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"Apri", [&] { pressFileButton("Apributt"); }},
        {"Importa DXF", [&] { form->findChild<QAction *>(QStringLiteral("ImportaDXF1"))->trigger(); }},
    };
    for (const auto &[what, choose] : ways) {
        SCOPED_TRACE(what);
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Yes));
        d.expect(dialogs::Kind::OpenFile, chosen(file));
        choose();
        EXPECT_TRUE(d.allUsed());
        // The ends of the segments and arcs, and the face's corners.
        std::vector<TRpoint> ends;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i) {
            const TEntityRecord *r = list.RecordAt(i);
            if (!r || (r->type() != etLine && r->type() != etShape))
                continue;
            if (r->type() == etLine)
                ends.insert(ends.end(), {r->p1(), r->p2()});
            else if (r->flags() & kShapeArc)
                ends.insert(ends.end(), {r->p1(), r->p3()});
            else
                ends.insert(ends.end(), {r->p1(), r->p2(), r->p3(), r->p4()});
        }
        int missing = 0, stray = 0;
        for (const TRpoint &v : vertices)
            missing += !among(v, ends);
        for (const TRpoint &e : ends)
            stray += !among(e, all);
        EXPECT_EQ(missing, 0) << "vertices of ezdxf not drawn";
        EXPECT_EQ(stray, 0) << "points drawn where ezdxf has none";
        EXPECT_GE(ends.size(), vertices.size());
    }
}

// Layer colours through every way a DXF comes in ("Apri", "Importa DXF", "Inserisci DXF", each in
// a window of its own): a drawing's layers written by the program come back in the colours it
// wrote them as (orange #ff8000 as the table's orange #ff7f00, the rest as they were), and
// another program's layers (ezdxf's, a Leica Disto's) in the colours ezdxf gives them.
TEST_F(CadFiles, DxfLayerColoursComeInThroughEveryWayAsWritten)
{
    struct TLayerColour {
        QString name;
        int32_t rgb;
    };
    // The program's own file: one line on each coloured layer.
    const QString own = dir.filePath(QStringLiteral("Colori.dxf"));
    const std::vector<std::pair<TLayerColour, int32_t>> written = {
        {{QStringLiteral("ARANCIO"), 0x0080FF}, 0x007FFF}, {{QStringLiteral("VERDE"), 0x007F00}, 0x007F00},
        {{QStringLiteral("AZZURRO"), 0xFFBF00}, 0xFFBF00}, {{QStringLiteral("BLU"), 0x7F0000}, 0x7F0000},
        {{QStringLiteral("GRIGIO"), 0x333333}, 0x333333}};
    {
        TLayerTable &t = *form->Engine().Layers;
        for (std::size_t k = 0; k < written.size(); ++k) {
            const int layer = static_cast<int>(k) + 1;
            t[layer].setName(written[k].first.name);
            t[layer].setPenColour(written[k].first.rgb);
            form->Engine().CurrentLayer = layer;
            typeLine(QStringLiteral("line"));
            typeLine(QStringLiteral("0,%1").arg(layer));
            typeLine(QStringLiteral("10,%1").arg(layer));
            QTest::keyClick(focused(), Qt::Key_Return);
        }
        ASSERT_EQ(lines(), 5);
        form->Engine().SaveDrawing(own, 0);
    }
    std::vector<std::pair<QString, std::vector<TLayerColour>>> files;
    std::vector<TLayerColour> ownColours;
    for (const auto &[layer, rgb] : written)
        ownColours.push_back({layer.name, rgb});
    files.emplace_back(own, ownColours);
    // Other programs' files, with the colours ezdxf reads in them.
    const QString script = QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/coloured_layers.py"));
    const QString ezdxfFile = dir.filePath(QStringLiteral("ezdxf.dxf"));
    QString out;
    ASSERT_EQ(testsupport::runCommand(script + QStringLiteral(" write ") + ezdxfFile, &out), 0) << out.toStdString();
    QStringList others{ezdxfFile};
    if (!testsupport::sharedDataPath(QString()).isEmpty())
        others << testsupport::sharedDataPath(QStringLiteral("dxf/Leica_Disto_S910.dxf"));
    for (const QString &file : others) {
        ASSERT_EQ(testsupport::runCommand(script + QStringLiteral(" read ") + file, &out), 0) << out.toStdString();
        std::vector<TLayerColour> colours;
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u' ');
            colours.push_back({f[0], f[2].toInt() | (f[3].toInt() << 8) | (f[4].toInt() << 16)});
        }
        ASSERT_FALSE(colours.empty()) << file.toStdString();
        files.emplace_back(file, colours);
    }

    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> ways = {
        {"Apri",
         [&](const QString &file) {
             testsupport::ScriptedDialogs d;
             d.expect(dialogs::Kind::Message, button(dialogs::Yes));
             d.expect(dialogs::Kind::OpenFile, chosen(file));
             pressFileButton("Apributt");
             EXPECT_TRUE(d.allUsed());
         }},
        {"Importa DXF",
         [&](const QString &file) {
             testsupport::ScriptedDialogs d;
             d.expect(dialogs::Kind::Message, button(dialogs::Yes));
             d.expect(dialogs::Kind::OpenFile, chosen(file));
             form->findChild<QAction *>(QStringLiteral("ImportaDXF1"))->trigger();
             EXPECT_TRUE(d.allUsed());
         }},
        {"Inserisci DXF",
         [&](const QString &file) {
             testsupport::ScriptedDialogs d;
             d.expect(dialogs::Kind::OpenFile, chosen(file));
             form->findChild<QAction *>(QStringLiteral("AggiungiDXF1"))->trigger();
             EXPECT_TRUE(d.allUsed());
         }},
    };
    for (const auto &[file, colours] : files) {
        for (const auto &[what, choose] : ways) {
            SCOPED_TRACE(std::string(what) + " " + QFileInfo(file).fileName().toStdString());
            TearDown();
            SetUp();
            choose(file);
            const TLayerTable &t = *form->Engine().Layers;
            for (const TLayerColour &c : colours) {
                int at = -1;
                for (int i = 0; i < 1000 && at < 0; ++i)
                    if (t[i].name() == c.name)
                        at = i;
                ASSERT_GE(at, 0) << c.name.toStdString();
                EXPECT_EQ(t[at].penColour(), c.rgb) << c.name.toStdString();
                if (file == own) {
                    int on = 0;
                    const TcadList &list = *form->Engine().Entities;
                    for (int32_t i = 0; i <= list.LastIndex(); ++i)
                        if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etLine && r->layer() == at)
                            ++on;
                    EXPECT_EQ(on, 1) << c.name.toStdString();
                }
            }
        }
    }
}

// Mended: a file command of the window that could not write its file (a read-only project, a
// full disk) told it only in the hint at the mouse, gone within a moment, while the command line
// kept "Salvataggio del disegno : ..." as if done. Every file command, by its button, its menu
// item and through the save question of the commands that replace the drawing, now tells the
// failure in one error box that waits for the user, the command line says it in place of the
// command's line, the drawing stays with the user's work still to be saved, and the project's
// files are as they were with no file more. Writable again, "Salva" saves.
TEST_F(CadFiles, AFileCommandThatCannotWriteIsToldInABoxAndTheDrawingStays)
{
    using Way = testsupport::UnwritableFolder::Way;
    const QString project = dir.filePath(QStringLiteral("progetto"));
    ASSERT_TRUE(QDir().mkpath(project));
    drawTwoLines();
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::SaveFile, chosen(project + QStringLiteral("/vecchio")));
        pressFileButton("Salvabutt");
        ASSERT_TRUE(QFile::exists(project + QStringLiteral("/vecchio.dis")));
    }
    // A third line, the user's work not on file.
    typeLine(QStringLiteral("line"));
    typeLine(QStringLiteral("0,10"));
    typeLine(QStringLiteral("10,10"));
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(lines(), 3);
    const auto menuItem = [this](const char *name) {
        return [this, name] {
            auto *item = form->findChild<QAction *>(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            item->trigger();
        };
    };
    const auto fileButton = [this](const char *name) { return [this, name] { pressFileButton(name); }; };
    const struct {
        const char *name;
        std::function<void()> start;
        bool asked; // the save question comes first ("Sì")
        const char *file;
    } commands[] = {
        {"Salva", fileButton("Salvabutt"), false, "nuovo.dis"},
        {"File > Salva", menuItem("Salva1"), false, "nuovo.dis"},
        {"Esporta DXF", fileButton("ExportFilebutt"), false, "nuovo.dxf"},
        {"File > Esporta DXF", menuItem("EsportaDXF1"), false, "nuovo.dxf"},
        {"Chiudi", fileButton("Chiudibutt"), true, "nuovo.dis"},
        {"Nuovo", fileButton("NuovoButt"), true, "nuovo.dis"},
        {"Apri", fileButton("Apributt"), true, "nuovo.dis"},
        {"Importa DXF", fileButton("ApributtDXF_OLD_Proto"), true, "nuovo.dis"},
        {"Salva schermo", menuItem("SalvaschermocomeBMP1"), false, "schermo.png"},
    };
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        for (const auto &c : commands) {
            SCOPED_TRACE(std::string(c.name) + (way == Way::ReadOnly ? " read-only" : " full disk"));
            const QMap<QString, QByteArray> before = testsupport::folderFiles(project);
            const testsupport::UnwritableFolder unwritable(project, way);
            if (!unwritable.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            testsupport::ScriptedDialogs d;
            if (c.asked)
                d.expect(dialogs::Kind::Message, button(dialogs::Yes));
            d.expect(dialogs::Kind::SaveFile, chosen(project + u'/' + QString::fromLatin1(c.file)));
            d.expectMessage(dialogs::Ok);
            c.start();
            EXPECT_TRUE(d.allUsed());
            QStringList errors;
            for (const dialogs::Request &r : d.shown())
                if (r.icon == dialogs::Icon::Critical)
                    errors << r.text;
            ASSERT_EQ(errors.size(), 1) << d.messages().join(u'|').toStdString();
            EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Impossibile scrivere il file ") + project)) << errors[0].toStdString();
            // The line says it too, where the command's own line would read as done.
            EXPECT_FALSE(form->CommandLineText().contains(QStringLiteral("Salvataggio"))) << form->CommandLineText().toStdString();
            EXPECT_TRUE(form->CommandLineText().startsWith(QStringLiteral("Impossibile scrivere il file")))
                << form->CommandLineText().toStdString();
            EXPECT_TRUE(form->CommandLineText().endsWith(QStringLiteral("Command :")));
            EXPECT_EQ(lines(), 3);
            EXPECT_TRUE(form->Engine().Modified.UserWork());
            EXPECT_EQ(testsupport::folderFiles(project), before);
        }
    }
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::SaveFile, chosen(project + QStringLiteral("/nuovo")));
    pressFileButton("Salvabutt");
    EXPECT_TRUE(d.allUsed());
    EXPECT_EQ(d.shown().size(), 1);
    EXPECT_TRUE(QFile::exists(project + QStringLiteral("/nuovo.dis")));
    EXPECT_FALSE(form->Engine().Modified.UserWork());
}

// A drawing that cannot be read, opened with "Apri un disegno", is told in the same box; the
// command line does not keep "Apertura del  disegno : ..." as if it had been read.
TEST_F(CadFiles, ADrawingThatCannotBeReadIsToldInABox)
{
    const QString broken = dir.filePath(QStringLiteral("rotto.DIS"));
    testsupport::writeBytes(broken, QByteArray(1000, '@'));
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::Message, button(dialogs::Yes));
    d.expect(dialogs::Kind::OpenFile, chosen(broken));
    d.expectMessage(dialogs::Ok);
    pressFileButton("Apributt");
    EXPECT_TRUE(d.allUsed());
    ASSERT_EQ(d.shown().size(), 3);
    EXPECT_EQ(d.shown()[2].icon, dialogs::Icon::Critical);
    EXPECT_TRUE(d.shown()[2].text.contains(broken)) << d.shown()[2].text.toStdString();
    EXPECT_FALSE(form->CommandLineText().contains(QStringLiteral("Apertura"))) << form->CommandLineText().toStdString();
    EXPECT_TRUE(form->CommandLineText().endsWith(QStringLiteral("Command :")));
    // The window goes on with an empty drawing.
    drawTwoLines();
}

// Mended: the window's print ("Stampa", "Avvia") to a PDF file that could not be written said
// "Stampa salvata nel file ..." over an empty file, and every later print, to a disk with room,
// was empty too until the program started again. The print says why in a box, leaves no file and
// is not said saved; the next print is saved whole.
TEST_F(CadFiles, APrintThatIsNotWrittenIsToldAndTheNextPrintIsSavedWhole)
{
    using Way = testsupport::UnwritableFolder::Way;
    drawing::TEntityRecord record;
    // Lines enough for the writer to send part of the file before its end.
    for (int i = 0; i < 3000; ++i)
        form->Engine().AddLine({i % 50 * 1.0, 0, 0}, {50.0 - i % 47, 70, 0}, 0, true, record);
    const QString folder = dir.filePath(QStringLiteral("stampe"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + QStringLiteral("/tavola.pdf");
    TFormcad::Printer().setOutputFormat(QPrinter::PdfFormat);
    TFormcad::Printer().setOutputFileName(pdf);
    const auto restore = qScopeGuard([] {
        TFormcad::Printer().setOutputFileName(QString());
        TFormcad::Printer().setOutputFormat(QPrinter::NativeFormat);
    });
    pressFileButton("butt_stampa");
    auto *print = form->findChild<TDialogo_stampa *>();
    ASSERT_NE(print, nullptr);
    auto *start = print->findChild<QToolButton *>(QStringLiteral("Butt_Avvia"));
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        {
            const testsupport::UnwritableFolder unwritable(folder, way);
            if (!unwritable.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            testsupport::ScriptedDialogs d;
            d.expectMessage(dialogs::Ok);
            QTest::mouseClick(start, Qt::LeftButton);
            EXPECT_TRUE(d.allUsed());
            ASSERT_EQ(d.messages().size(), 1);
            EXPECT_TRUE(d.messages()[0].startsWith(QStringLiteral("Impossibile scrivere il file ") + pdf)) << d.messages()[0].toStdString();
            // The line no longer tells where the print before this one went.
            EXPECT_TRUE(form->CommandLineText().startsWith(QStringLiteral("Impossibile scrivere il file ")))
                << form->CommandLineText().toStdString();
            EXPECT_TRUE(filesIn(folder).isEmpty()) << filesIn(folder).join(u' ').toStdString();
        }
        QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_EQ(form->CommandLineText(), QStringLiteral("Stampa salvata nel file ") + pdf + QStringLiteral("   Command:"));
        EXPECT_TRUE(bytesOf(pdf).startsWith("%PDF"));
        EXPECT_TRUE(bytesOf(pdf).trimmed().endsWith("%%EOF"));
        QFile::remove(pdf);
    }
}

// Mended: "Apri", "Importa DXF" and "Inserisci DXF" of a drawing of the 2018 format brought in
// its LINE and dropped its MESH, HATCH and DIMENSION without a word. The mesh comes in as its
// faces, and one box after the read names the hatch and the dimension left out; a file cut
// short says that and what it left out in its one error box; a file holding only kinds the
// reader draws shows no box.
TEST_F(CadFiles, TheDxfCommandsNameWhatTheReadLeftOutInOneBox)
{
    const QString whole = dir.filePath(QStringLiteral("rilievo.dxf"));
    QByteArray bytes = testsupport::readBytes(testsupport::dataPath(QStringLiteral("dxf/r2018_left_out.dxf")));
    ASSERT_FALSE(bytes.isEmpty());
    testsupport::writeBytes(whole, bytes);
    const QString cut = dir.filePath(QStringLiteral("troncato.dxf"));
    testsupport::writeBytes(cut, bytes.left(bytes.lastIndexOf("EOF")));
    const QString plain = dir.filePath(QStringLiteral("livelli.dxf"));
    testsupport::writeBytes(plain, testsupport::readBytes(testsupport::dataPath(QStringLiteral("dxf/levels_r2018.dxf"))));
    const auto faces = [this] {
        int n = 0;
        const TcadList *list = form->Engine().Entities.get();
        for (int32_t i = 0; list && i <= list->LastIndex(); ++i)
            if (const TEntityRecord *r = list->RecordAt(i); r && r->absType() == etShape && !(r->flags() & (kShapeArc | kShapeCircle)))
                ++n;
        return n;
    };
    const struct {
        const char *button;
        bool asked; // "Stai abbandonando un disegno" comes first
    } commands[] = {{"Apributt", true}, {"ApributtDXF_OLD_Proto", true}, {"InsertFilebutt", false}};
    for (const auto &c : commands) {
        for (const QString &file : {whole, cut, plain}) {
            SCOPED_TRACE(std::string(c.button) + " " + QFileInfo(file).fileName().toStdString());
            // Each read starts from an empty drawing.
            form->Engine().NewDrawing();
            testsupport::ScriptedDialogs d;
            if (c.asked)
                d.expect(dialogs::Kind::Message, button(dialogs::Yes));
            d.expect(dialogs::Kind::OpenFile, chosen(file));
            if (file != plain)
                d.expectMessage(dialogs::Ok);
            pressFileButton(c.button);
            EXPECT_TRUE(d.allUsed());
            // The boxes after the file was chosen.
            QList<dialogs::Request> boxes;
            bool chosenFile = false;
            for (const dialogs::Request &r : d.shown()) {
                if (chosenFile && r.kind == dialogs::Kind::Message)
                    boxes << r;
                chosenFile = chosenFile || r.kind == dialogs::Kind::OpenFile;
            }
            if (file == plain) {
                EXPECT_TRUE(boxes.isEmpty()) << d.messages().join(u'|').toStdString();
                continue;
            }
            ASSERT_EQ(boxes.size(), 1) << d.messages().join(u'|').toStdString();
            const QString text = boxes[0].text;
            EXPECT_TRUE(text.contains(QStringLiteral("HATCH 1, DIMENSION 1"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("MESH"))) << text.toStdString();
            if (file == cut) {
                EXPECT_EQ(boxes[0].icon, dialogs::Icon::Critical);
                EXPECT_TRUE(text.contains(QStringLiteral("manca la fine (EOF)"))) << text.toStdString();
            } else {
                EXPECT_EQ(boxes[0].icon, dialogs::Icon::Warning);
            }
            // The mesh's five faces are in the drawing (the dimension's arrows are in its block).
            EXPECT_EQ(faces(), 5);
        }
    }
}
