// The window's clipboard services worked as a user does: entities copied at a base point and
// pasted at clicks, pictures of the surface, and the save question before a drawing goes.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kelvast;
using namespace drawing;
namespace dialogs = platform::dialogs;

namespace {

// Each test starts from a fresh window with one stored line, 35 long, so a count of lines begins
// at 1.
class CadClipboard : public ::testing::Test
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
        // The clip file is moved into the test's own temporary folder, so a test neither reads nor
        // overwrites the one the window would otherwise use.
        form->Engine().ClipFileName = dir.filePath(QStringLiteral("clip.tmp"));
        EXPECT_TRUE(form->DrawLine({-40, 0, 0}, {-5, 0, 0}, 1, true));
        form->Engine().Redraw(true);
    }
    // The window is destroyed first, while the temporary folder that holds its clip file still
    // exists.
    void TearDown() override { form.reset(); }

    static QWidget *focused() { return QApplication::focusWidget(); }
    static void typeLine(const QString &text)
    {
        // The focused widget is looked up for every character, so the text follows the focus if
        // the window moves it while typing. Qt's key codes for letters are those of the capitals,
        // so the key is upper-cased while the text sent keeps its case.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    void click(double x, double y)
    {
        const QPoint p = form->ViewToPixel(TRpoint{x, y, 0});
        QTest::mouseMove(form->Surface(), p);
        QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // LastIndex is itself a valid index, so the loop includes it. RecordAt may return null, and
    // such slots are skipped.
    int liveLines() const
    {
        int n = 0;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etLine)
                ++n;
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<TFormcad> form;
};

TEST_F(CadClipboard, ThreeClicksPasteThreeCopies)
{
    // With no command running, a click on the line selects it for the copy that follows.
    click(-20, 0);
    typeLine(QStringLiteral("COPIACLIPSELEZIONE"));
    // The base point is the line's left end, so each copy has its first point exactly where it is
    // pasted.
    typeLine(QStringLiteral("-40,0"));
    ASSERT_TRUE(QFile::exists(form->Engine().ClipFileName));
    // One selected line makes a file of exactly one record, with nothing before or after it.
    EXPECT_EQ(QFile(form->Engine().ClipFileName).size(), TEntityRecord::kSize);
    QTest::keyClick(focused(), Qt::Key_Escape);
    typeLine(QStringLiteral("INCOLLACLIPB"));
    typeLine(QStringLiteral("0,10"));
    typeLine(QStringLiteral("0,20"));
    typeLine(QStringLiteral("0,30"));
    // The one line drawn in SetUp plus three copies. The paste command was typed once, so it has
    // to go on taking points after each copy.
    EXPECT_EQ(liveLines(), 4);
    // The copies keep the line's length, from the clicked points.
    const TcadList &list = *form->Engine().Entities;
    const TEntityRecord *last = list.RecordAt(list.LastIndex());
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->p1().y, 30, 1e-9);
    EXPECT_NEAR(std::fabs(last->p2().x - last->p1().x), 35, 1e-9);
}

TEST_F(CadClipboard, EmptySelectionLeavesNoFile)
{
    QFile old(form->Engine().ClipFileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A file of one zeroed record stands for an earlier copy. Copying an empty selection has to
    // remove it, or a later paste would find old data.
    old.write(QByteArray(TEntityRecord::kSize, '\0'));
    old.close();
    form->Engine().EmptySelection();
    form->Engine().CopySelectionToClipFile({0, 0, 0}, {0, 0, 0}, 1);
    EXPECT_FALSE(QFile::exists(form->Engine().ClipFileName));
}

TEST_F(CadClipboard, SurfacePictureTakesItsKindsExtension)
{
    // The kind decides the extension and the format, whatever the name says: disegno.txt with kind
    // 1 becomes disegno.JPG, a name without extension gains one, and kind 7 gives a BMP even for
    // altro.jpg.
    struct Case {
        const char *name;
        int kind;
        const char *written;
        const char *format;
    } cases[] = {
        {"disegno.txt", 1, "disegno.JPG", "JPEG"},
        {"disegno.txt", 2, "disegno.BMP", "BMP"},
        {"disegno", 3, "disegno.PNG", "PNG"},
        {"altro.jpg", 7, "altro.BMP", "BMP"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(form->SaveDrawingImage(dir.filePath(QString::fromLatin1(c.name)), c.kind)) << c.name;
        const QString path = dir.filePath(QString::fromLatin1(c.written));
        ASSERT_TRUE(QFile::exists(path)) << c.written;
        QImage back(path, c.format);
        EXPECT_EQ(back.size(), form->findChild<TCadImage *>(QStringLiteral("image1"))->Surface().size()) << c.written;
    }
    // The quality check needs the ImageMagick tool identify and is skipped where it is not
    // installed. Its %Q prints the compression quality, which must be 100.
    if (!QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q"), dir.filePath(QStringLiteral("disegno.JPG"))});
        p.waitForFinished();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("100"));
    }
    // A folder that cannot be written: the message, no file.
    testsupport::ScriptedDialogs scripted;
    QString failure;
    // On Linux no folder can be created under /proc, so the save fails whatever rights the test
    // runs with.
    EXPECT_FALSE(form->SaveDrawingImage(QStringLiteral("/proc/nessuna/cartella/x.png"), 3, &failure));
    EXPECT_FALSE(failure.isEmpty());
}

TEST_F(CadClipboard, SaveQuestionIsAWarning)
{
    testsupport::ScriptedDialogs scripted;
    form->Engine().Modified = 1;
    scripted.expectMessage(dialogs::No);
    // True means the caller may go on: No discards the changes and lets the drawing go, while
    // Cancel below returns false and keeps it.
    EXPECT_TRUE(form->QuerySaveChanges());
    ASSERT_EQ(scripted.shown().size(), 1);
    EXPECT_EQ(scripted.shown()[0].icon, dialogs::Icon::Warning);
    scripted.expectMessage(dialogs::Cancel);
    EXPECT_FALSE(form->QuerySaveChanges());
}

TEST_F(CadClipboard, ClearingTheEntitiesShowsThePlanView)
{
    auto *plan = form->findChild<QToolButton *>(QStringLiteral("VistaXYbut"));
    ASSERT_NE(plan, nullptr);
    // Unchecked beforehand, so that finding it checked afterwards shows that clearing the entities
    // did it.
    plan->setChecked(false);
    form->ClearEntitiesOnly();
    EXPECT_TRUE(plan->isChecked());
    EXPECT_EQ(liveLines(), 0);
}

} // namespace
