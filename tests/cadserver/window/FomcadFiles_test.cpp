// The window's file commands: save and open through the file dialogs, the confirmations, a
// missing file, a DWG with no converter, and what a cancelled dialog leaves.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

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
