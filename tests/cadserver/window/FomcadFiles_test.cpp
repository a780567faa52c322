// The window's file commands: save and open through the file dialogs, the confirmations, a
// missing file, a DWG with no converter, and what a cancelled dialog leaves.
#include "cadserver/window/Fomcad.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

TEST_F(CadFiles, AMissingFileIsSaidWithOneAbortButtonAndACancelledOpenLeavesTheDrawingEmpty)
{
    drawTwoLines();
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::Message, button(dialogs::Abort));
        EXPECT_FALSE(form->OpenDrawing(dir.filePath(QStringLiteral("nothing.dis")), QString()));
        ASSERT_EQ(d.shown().size(), 1);
        EXPECT_EQ(d.shown()[0].text, QStringLiteral("Nome File non corretto o inesistente"));
        EXPECT_EQ(d.shown()[0].buttons, dialogs::Abort);
        EXPECT_EQ(lines(), 2);
    }
    testsupport::ScriptedDialogs d;
    d.expect(dialogs::Kind::Message, button(dialogs::Yes));
    d.expect(dialogs::Kind::OpenFile, dialogs::Answer{});
    form->ApributtClick();
    EXPECT_TRUE(d.allUsed());
    EXPECT_EQ(lines(), 0);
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
