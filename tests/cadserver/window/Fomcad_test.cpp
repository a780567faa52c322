#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace kelvast;

namespace {

class CadWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
        surface = form->Surface();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PrintCommandPrompt();
    }
    void TearDown() override { form.reset(); }

    // Keys go where a keyboard sends them: to the widget that has the focus.
    static QWidget *focused()
    {
        QWidget *w = QApplication::focusWidget();
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(focused(), key, modifiers); }
    static void type(const QString &text)
    {
        for (const QChar c : text) {
            // A printable Latin-1 key's code is its character's capital.
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, focused(), key, QString(c), Qt::NoModifier);
        }
    }
    // Types a text after the prompt of the current line and presses Enter.
    static void typeLine(const QString &text)
    {
        type(text);
        press(Qt::Key_Return);
    }

    QPoint pixelOf(double x, double y) { return form->ViewToPixel(TRpoint{x, y, 0}); }
    void click(const QPoint &p)
    {
        QTest::mouseMove(surface, p);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, p);
    }

    std::unique_ptr<TFormcad> form;
    QComboBox *line = nullptr;
    TCadImage *surface = nullptr;
};

} // namespace

TEST_F(CadWindow, SetUpLeavesTheIdleStateWithWorldCoordinates)
{
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(form->RubberKind(), 256);
    EXPECT_EQ(form->CoordinateType(), 4);
    EXPECT_EQ(form->findChild<QWidget *>(QStringLiteral("Panel_Coordinate"))->toolTip(), QStringLiteral("Mondo < Xw, Yw, Zw >"));
    EXPECT_EQ(form->objectName(), QStringLiteral("Formcad"));
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->findChild<QComboBox *>(QStringLiteral("listalayer"))->count(), 1000);
}

TEST_F(CadWindow, TheCommandLineKeepsNineLinesAndPutsTheCaretAfterThePrompt)
{
    for (int i = 0; i < 10; ++i)
        form->PrintCommandLine(QStringLiteral("Riga %1 : ").arg(i));
    const QStringList history = form->CommandHistory();
    ASSERT_EQ(history.size(), 9);
    EXPECT_EQ(history.last(), QStringLiteral("Riga 9 :"));
    EXPECT_EQ(form->PromptLength(), 8);
    EXPECT_EQ(line->lineEdit()->cursorPosition(), 8);
    // An empty text adds no line (the oldest still goes) but moves the caret to the prompt's end.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    form->PrintCommandLine(QStringLiteral("  "));
    EXPECT_EQ(form->CommandHistory().size(), 8);
    EXPECT_EQ(form->CommandHistory().last(), QStringLiteral("Riga 9 :"));
    EXPECT_EQ(line->lineEdit()->cursorPosition(), 8);
}

TEST_F(CadWindow, TheKeyboardReachesTheCommandLineAndNeverEditsThePrompt)
{
    // The focus is the command line itself (the combo box), not a child a test would pick.
    EXPECT_EQ(focused(), line);
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :"));
    // Backspace at the prompt does nothing; Home then a letter writes after the prompt.
    press(Qt::Key_Backspace);
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :"));
    press(Qt::Key_Home);
    type(QStringLiteral("x"));
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :x"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :"));
    // Typed text is not completed from the history, and Enter adds no line of its own.
    typeLine(QStringLiteral("setcerchio3d"));
    const int lines = static_cast<int>(form->CommandHistory().size());
    type(QStringLiteral("s"));
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :s"));
    press(Qt::Key_Escape);
    EXPECT_EQ(form->CommandHistory().size(), lines + 1); // only "Abort - Command :"
    // The history keys bring back earlier lines.
    press(Qt::Key_Up);
    EXPECT_EQ(line->currentText(), form->CommandHistory().at(lines - 1));
}

TEST_F(CadWindow, TheDispatcherKnowsTheCommandWordsAndRepeatsTheLastCommand)
{
    struct TCase {
        QString typed;
        TDispatchResult expected;
    } cases[] = {
        {QStringLiteral("   line"), TDispatchResult::Ran},
        {QStringLiteral("pline"), TDispatchResult::Ran},
        {QStringLiteral("MOVE"), TDispatchResult::Ran},
        {QStringLiteral("incollaclipb"), TDispatchResult::Ran},
        {QStringLiteral("inerzie"), TDispatchResult::Ran},
        {QStringLiteral("propriet\u00E0"), TDispatchResult::Ran},          // matches "PROPRIETà"
        {QStringLiteral("PROPRIET\u00C0"), TDispatchResult::NoCommand},    // accented capital: no match
        {QStringLiteral("setcerchio3d"), TDispatchResult::Ran},
        {QStringLiteral("=2*3"), TDispatchResult::Ran},
        {QStringLiteral("FOO"), TDispatchResult::NoCommand},
        {QString(), TDispatchResult::NoCommand},
    };
    for (const TCase &c : cases) {
        press(Qt::Key_Escape); // back to a plain prompt
        typeLine(c.typed);
        EXPECT_EQ(form->LastDispatch(), c.expected) << c.typed.toStdString();
    }
    // The keypad's Enter is Enter too; an empty line repeats the last command when idle.
    int repeats = 0;
    form->RepeatAction = [&] { ++repeats; };
    press(Qt::Key_Escape);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->LastDispatch(), TDispatchResult::Ran);
    EXPECT_EQ(repeats, 1);
    // The measuring words run their commands.
    for (const char *word : {"dist", "area"}) {
        press(Qt::Key_Escape);
        typeLine(QString::fromLatin1(word));
        EXPECT_EQ(form->LastDispatch(), TDispatchResult::Ran) << word;
        EXPECT_EQ(form->InputActive(), 1) << word;
    }
}

TEST_F(CadWindow, CircleModeRedrawAndUndoRunFromTheCommandLine)
{
    Tcadeng &e = form->Engine();
    typeLine(QStringLiteral("setcerchio3d"));
    EXPECT_EQ(e.Circles3D, 1);
    QStringList history = form->CommandHistory();
    ASSERT_GE(history.size(), 2);
    EXPECT_EQ(history.at(history.size() - 2), QStringLiteral("Command :ModoCerchio3D"));
    EXPECT_EQ(history.last(), QStringLiteral("Command :"));
    typeLine(QStringLiteral("SETCERCHIO2D"));
    EXPECT_EQ(e.Circles3D, 0);
    EXPECT_EQ(form->CommandHistory().at(form->CommandHistory().size() - 2), QStringLiteral("Command :ModoCerchio2D"));
    // REGEN prints its name and redraws; F7 switches the grid and does the same.
    typeLine(QStringLiteral("regen"));
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("RIDISEGNO")));
    const uint8_t grid = e.ShowGrid;
    press(Qt::Key_F7);
    EXPECT_NE(e.ShowGrid, grid);
    press(Qt::Key_F7);
    EXPECT_EQ(e.ShowGrid, grid);
    // U undoes the newest undo level: the line drawn in it goes.
    form->NewUndoLevel();
    const int32_t before = e.Entities->LastIndex();
    form->DrawLine(TRpoint{0, 0, 0}, TRpoint{10, 10, 0}, 1, true);
    ASSERT_EQ(e.Entities->LastIndex(), before + 1);
    typeLine(QStringLiteral("u"));
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("ANNULLA COMANDO PRECEDENTE")));
    int32_t live = 0;
    for (int32_t i = 0; i <= e.Entities->LastIndex(); ++i)
        if (const auto *r = e.Entities->RecordAt(i); r && r->type() == drawing::etLine)
            ++live;
    EXPECT_EQ(live, 0);
}

TEST_F(CadWindow, F8AndF9SwitchOrthoAndGridSnapAndBackToTheFreeCursor)
{
    auto *ortho = form->findChild<QToolButton *>(QStringLiteral("SnapOrtobutt"));
    auto *grid = form->findChild<QToolButton *>(QStringLiteral("SnapGridbutt"));
    auto *free = form->findChild<QToolButton *>(QStringLiteral("SnapLibbutt"));
    press(Qt::Key_F8);
    EXPECT_TRUE(ortho->isChecked());
    EXPECT_EQ(form->SnapFlags(), 7u | 0x20u);
    press(Qt::Key_F8);
    EXPECT_TRUE(free->isChecked());
    EXPECT_EQ(form->SnapFlags(), 7u);
    press(Qt::Key_F9);
    EXPECT_TRUE(grid->isChecked());
    EXPECT_EQ(form->SnapFlags(), 7u | 0x10u);
    press(Qt::Key_F9);
    EXPECT_TRUE(free->isChecked());
    EXPECT_EQ(form->SnapFlags(), 7u);
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :"));
}

TEST_F(CadWindow, ReadsTypedCoordinatesOfEveryKind)
{
    struct TCase {
        const char *text;
        int kind;
        const char *x, *y, *z;
    } cases[] = {
        {"12.5,7", 0, "12.5", "7", "1.500000"},
        {"@3,4", 1, "3", "4", "0"},
        {"@10<30", 3, "10", "30", "1.500000"},
        {"10<30", 3, "10", "30", "1.500000"},
        {"10<30,2", 3, "10", "30", "2"},
        {"Primo punto : 3,4", 0, "3", "4", "1.500000"},
        {"Primo punto :", 0, "Primo punto :", "", "1.500000"},
        {"1,2,3,4", 0, "1", "2", "3"},
    };
    for (const TCase &c : cases) {
        QString x, y, z;
        EXPECT_EQ(TFormcad::ParseTypedCoordinates(QString::fromLatin1(c.text), 1.5, x, y, z), c.kind) << c.text;
        EXPECT_EQ(x, QString::fromLatin1(c.x)) << c.text;
        EXPECT_EQ(y, QString::fromLatin1(c.y)) << c.text;
        EXPECT_EQ(z, QString::fromLatin1(c.z)) << c.text;
    }
}

TEST_F(CadWindow, AStepOfTwoPointsAnchorsTheBandThenEndsAndRestarts)
{
    form->PushPrompt(QStringLiteral("Primo punto : "));
    form->PushPrompt(QStringLiteral("Secondo punto : "));
    form->StartInput(TFormcad::rbLine, 2);
    EXPECT_EQ(line->currentText(), QStringLiteral("Primo punto :"));
    EXPECT_EQ(form->InputActive(), 1);
    click(pixelOf(10, 10));
    EXPECT_EQ(form->PointCount(), 1);
    EXPECT_EQ(form->RubberVisible(), 1);
    EXPECT_EQ(form->AnchorPixel(), pixelOf(10, 10));
    EXPECT_EQ(line->currentText(), QStringLiteral("Secondo punto :"));
    // Typed @5,0 after the first point is a displacement in view coordinates (kind 1 becomes a
    // world displacement while the read-out kind is world; the view is the plan, so both agree).
    typeLine(QStringLiteral("@5,0"));
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(form->Prompts().size(), 0);
    EXPECT_EQ(line->currentText(), QStringLiteral("Command :"));
    // A typed last point ends the step without moving the reference point.
    EXPECT_NEAR(form->CursorPoint().x, form->ReferencePoint().x + 5, 1e-9);
    EXPECT_NEAR(form->CursorPoint().y, form->ReferencePoint().y, 1e-9);
}

TEST_F(CadWindow, LaterPointsShowTheLastPromptAndEscAborts)
{
    form->PushPrompt(QStringLiteral("A : "));
    form->PushPrompt(QStringLiteral("B : "));
    form->PushPrompt(QStringLiteral("C : "));
    form->StartInput(TFormcad::rbLine, 10);
    for (int i = 0; i < 5; ++i)
        click(pixelOf(i * 10, 0));
    EXPECT_EQ(form->PointCount(), 5);
    EXPECT_EQ(line->currentText(), QStringLiteral("C :")); // points 4 to 10 show the third prompt again
    press(Qt::Key_Escape);
    EXPECT_EQ(line->currentText(), QStringLiteral("Abort - Command :"));
    EXPECT_EQ(form->InputActive(), 0);
}

TEST_F(CadWindow, TypedPointsMoveFromTheReferencePoint)
{
    form->PushPrompt(QStringLiteral("Punto : "));
    form->StartInput(TFormcad::rbLine, 3);
    typeLine(QStringLiteral("1,1"));
    EXPECT_DOUBLE_EQ(form->CursorPoint().x, 1);
    EXPECT_DOUBLE_EQ(form->CursorPoint().y, 1);
    typeLine(QStringLiteral("@5,0"));
    EXPECT_DOUBLE_EQ(form->CursorPoint().x, 6);
    EXPECT_DOUBLE_EQ(form->CursorPoint().y, 1);
    typeLine(QStringLiteral("10<90"));
    EXPECT_NEAR(form->CursorPoint().x, 6, 1e-9);
    EXPECT_NEAR(form->CursorPoint().y, 11, 1e-9);
    EXPECT_EQ(form->InputActive(), 0);
    // Unreadable coordinates change nothing.
    form->PushPrompt(QStringLiteral("Punto : "));
    form->StartInput(TFormcad::rbLine, 3);
    typeLine(QStringLiteral("1,abc"));
    EXPECT_EQ(form->PointCount(), 0);
    EXPECT_DOUBLE_EQ(form->CursorPoint().y, 11);
}

TEST_F(CadWindow, ANestedStepGivesTheOuterStepBackAsItWas)
{
    form->PushPrompt(QStringLiteral("Seleziona oggetti : "));
    form->StartInput(TFormcad::rbLine | TFormcad::rbCrossHair, 100);
    click(pixelOf(5, 5));
    const QPoint anchor = form->AnchorPixel();
    EXPECT_EQ(form->PointCount(), 1);
    form->StartWindowSelection();
    EXPECT_EQ(form->NestedInput(), 1);
    EXPECT_EQ(form->RubberKind(), TFormcad::rbRectangle);
    EXPECT_EQ(form->PointCount(), 0);
    EXPECT_EQ(line->currentText(), QStringLiteral("Primo angolo finestra :"));
    click(pixelOf(20, 20));
    click(pixelOf(30, 30));
    EXPECT_EQ(form->NestedInput(), 0);
    EXPECT_EQ(form->InputActive(), 1);
    EXPECT_EQ(form->PointCount(), 1);
    EXPECT_EQ(form->RubberKind(), TFormcad::rbLine | TFormcad::rbCrossHair);
    EXPECT_EQ(form->AnchorPixel(), anchor);
    EXPECT_EQ(line->currentText(), QStringLiteral("Seleziona oggetti :"));
}

TEST_F(CadWindow, TheRubberBandIsDrawnAndErasedWithoutRedrawingTheDrawing)
{
    int redraws = 0;
    const auto previous = form->Engine().OnAfterRedraw;
    form->Engine().OnAfterRedraw = [&] {
        ++redraws;
        previous();
    };
    const QImage clean = surface->Surface().copy();
    form->PushPrompt(QStringLiteral("Punto : "));
    form->StartInput(TFormcad::rbLine | TFormcad::rbRectangle, 2);
    click(pixelOf(-20, -20));
    for (int i = 0; i < 20; ++i)
        QTest::mouseMove(surface, pixelOf(i * 3, i * 2));
    EXPECT_NE(surface->Surface(), clean);
    form->EndInputStep();
    EXPECT_EQ(surface->Surface(), clean);
    EXPECT_EQ(redraws, 0);
}

TEST_F(CadWindow, TheSurfaceIsAtLeastEightPixelsEachWay)
{
    form->SetWindowBounds(0, 0, 40, 30);
    surface->resize(5, 3);
    form->RebuildSurface();
    EXPECT_EQ(surface->Surface().size(), QSize(8, 8));
}

TEST_F(CadWindow, SnapButtonsSetTheFlagsFromTheElevationChoice)
{
    auto *z = form->findChild<QComboBox *>(QStringLiteral("SceltaSnapZ"));
    auto *node = form->findChild<QToolButton *>(QStringLiteral("SnapNodobutt"));
    testsupport::ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("dlg_input_reale"), [](QDialog &d) {
        testsupport::FormDriver dd(&d);
        dd.setText(QStringLiteral("Input_numero"), QStringLiteral("12.5"));
        dd.click(QStringLiteral("OKBtn"));
    });
    z->setCurrentIndex(0);
    form->SceltaSnapZChange();
    EXPECT_DOUBLE_EQ(form->Engine().DefaultZ, 12.5);
    form->SnapLibbuttClick(node);
    EXPECT_EQ(form->SnapFlags(), 0x43u);
    z->setCurrentIndex(2);
    form->SnapLibbuttClick(node);
    EXPECT_EQ(form->SnapFlags(), 0x4Fu);
    form->ResetSnapModes();
    EXPECT_EQ(form->SnapFlags(), 7u);
}

TEST_F(CadWindow, TheLocalOrthoButtonSetsTheAxisByTwoPointsAndResetsItWhenItComesUp)
{
    auto *button = form->findChild<QToolButton *>(QStringLiteral("Snap_othoLocaleButt"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isCheckable());
    const Tcadeng &e = form->Engine();
    // Down: the two points of the axis, then ortho follows their plan direction.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command :Asse snap ORTO")));
    EXPECT_EQ(form->CommandHistory().last(), QStringLiteral("Da punto :"));
    EXPECT_EQ(form->InputActive(), 1);
    form->FocusCommandLine();
    typeLine(QStringLiteral("1,1,0"));
    typeLine(QStringLiteral("4,5,7"));
    EXPECT_NEAR(e.OrthoAxis.x, 0.6, 1e-12);
    EXPECT_NEAR(e.OrthoAxis.y, 0.8, 1e-12);
    EXPECT_EQ(e.OrthoAxis.z, 0);
    EXPECT_EQ(form->InputActive(), 0);
    // Up: the drawing's x axis again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(form->CommandHistory().last(), QStringLiteral("Command :Disattivato Asse snap ORTO"));
    EXPECT_EQ(e.OrthoAxis.x, 1);
    EXPECT_EQ(e.OrthoAxis.y, 0);
}

TEST_F(CadWindow, CodesAreSilentWhileAStepRunsAndTheCloseCodeReachesTheMainReceiver)
{
    QLineEdit receiver;
    QString got;
    struct TFilter : QObject {
        QString *out;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                out->append(QChar(static_cast<QKeyEvent *>(e)->text().at(0)));
            return true;
        }
    } filter;
    filter.out = &got;
    receiver.installEventFilter(&filter);
    const auto h = platform::winmsg::handleOf(&receiver);
    form->SetMainReceiver(h);
    form->PushPrompt(QStringLiteral("P : "));
    form->StartInput(TFormcad::rbNone, 5);
    form->close();
    EXPECT_TRUE(got.isEmpty());
    form->AbortCommand();
    form->close();
    EXPECT_EQ(got, QString(QChar(250)));
    EXPECT_FALSE(form.get() == nullptr);
}

TEST_F(CadWindow, AClientInputWithAnUnknownBandTakesNoPoints)
{
    form->StartClientPointInput(0, 3, 5, 40, QStringLiteral("punti"), QStringLiteral("Uno|Due"));
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_TRUE(form->HasPointAction());
    EXPECT_EQ(form->Prompts(), QStringList({QStringLiteral("Uno:"), QStringLiteral("Due:")}));
}

TEST_F(CadWindow, TheDateHintShowsTheDayOfTheCursor)
{
    const double d = 45000; // a day number counted from 30 December 1899
    form->SetDateHintMode(true, d, 10, 0);
    auto *hint = form->findChild<QLabel *>(QStringLiteral("HintCoordinate"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    form->image1MouseMove(0, pixelOf(25, 0).x(), pixelOf(25, 0).y());
    const QString expected = QDate(1899, 12, 30).addDays(45002).toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(hint->text().trimmed(), expected);
    // Whole days toward zero: half a day left of the origin is still the first day.
    form->image1MouseMove(0, pixelOf(-5, 0).x(), pixelOf(-5, 0).y());
    EXPECT_EQ(hint->text().trimmed(), QDate(1899, 12, 30).addDays(45000).toString(QStringLiteral("dd/MM/yyyy")));
    // With a start date above 1000 the days from it follow.
    form->SetDateHintMode(true, d, 10, 44990);
    form->image1MouseMove(0, pixelOf(25, 0).x(), pixelOf(25, 0).y());
    EXPECT_EQ(hint->text().trimmed(), expected + QStringLiteral(" (12)"));
    // A scale of 0 cannot place a date: the mode goes off and the handler reports it.
    form->SetDateHintMode(true, d, 0, 0);
    EXPECT_THROW(form->image1MouseMove(0, 10, 10), std::runtime_error);
    form->image1MouseMove(0, 10, 10);
}

TEST_F(CadWindow, CommandNumbersAreReadAfterThePrompt)
{
    struct TCase {
        const char *text;
        bool ok;
        double value;
        int32_t integer;
    } cases[] = {
        {"Raggio : 2.5", true, 2.5, 2},   // halves go to the even neighbour
        {"Raggio : 3.5", true, 3.5, 4},
        {"12", true, 12, 12},
        {"Raggio :", false, 0, 0},         // nothing after the prompt: the whole text is read
        {"Raggio : 7x", false, 7, 0},      // the value read so far is kept, the reading fails
        {"Raggio : 2,5", false, 2, 0},     // '.' is the decimal separator here
        {"", false, 0, 0},
    };
    for (const TCase &c : cases) {
        double v = -1;
        EXPECT_EQ(form->ReadCommandNumber(QString::fromLatin1(c.text), v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        int32_t n = -1;
        EXPECT_EQ(form->ReadCommandInteger(QString::fromLatin1(c.text), n), c.ok) << c.text;
        EXPECT_EQ(n, c.integer) << c.text;
    }
}

TEST_F(CadWindow, TheGridSnapPutsTheCursorOnTheGridOnceItMoves)
{
    form->show();
    press(Qt::Key_F9);
    ASSERT_EQ(form->SnapFlags(), 7u | 0x10u);
    form->Engine().GridStep = 10;
    QTest::mouseMove(surface, pixelOf(14, -16));
    EXPECT_EQ(form->SnapResult(), 1);
    EXPECT_NEAR(form->CursorPoint().x, 10, 1e-9);
    EXPECT_NEAR(form->CursorPoint().y, -20, 1e-9);
    EXPECT_EQ(form->CursorPixel(), pixelOf(10, -20));
}

// The cross a client puts on a point (the points book's current point) is centred on that
// point's pixel, wherever the point lies in the view.
TEST_F(CadWindow, TheWorldCursorCrossIsCentredOnItsPoint)
{
    QWidget *panel = form->findChild<QWidget *>(QStringLiteral("PAnnelloIMMAGINE"));
    ASSERT_NE(panel, nullptr);
    form->SetWorldCursorVisible(true);
    const QPoint middle = surface->rect().center();
    for (const QPoint &at : {middle, middle + QPoint(-surface->width() / 4, surface->height() / 4)}) {
        SCOPED_TRACE(at.x());
        const TRpoint p = form->PixelToView(at);
        form->SetWorldCursor(p);
        QCoreApplication::processEvents();
        const QPoint centre = surface->mapTo(panel, form->ViewToPixel(p));
        const QImage shot = panel->grab().toImage();
        auto dark = [&shot](const QPoint &q) { return qGray(shot.pixel(q)) < 80; };
        // The arms through the point, and nothing off them.
        for (int d : {-5, -2, 0, 2, 5}) {
            EXPECT_TRUE(dark(centre + QPoint(d, 0))) << d;
            EXPECT_TRUE(dark(centre + QPoint(0, d))) << d;
        }
        EXPECT_FALSE(dark(centre + QPoint(4, 4)));
        EXPECT_FALSE(dark(centre + QPoint(-4, -4)));
    }
}

// A prototype drawing that is an empty file (the one a new project copies when the program's
// own is empty) starts a drawing like no prototype at all: what is drawn into it shows.
TEST_F(CadWindow, AnEmptyPrototypeFileStartsADrawingThatShowsWhatIsDrawn)
{
    QTemporaryDir dir;
    const QString prototype = dir.filePath(QStringLiteral("NUOVO.DIS"));
    QFile empty(prototype);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    form->NewDrawing(prototype);
    ASSERT_TRUE(form->DrawLine({100, 200, 0}, {320, 260, 0}, 1, true));
    ASSERT_TRUE(form->DrawLine({100, 260, 0}, {320, 200, 0}, 1, true));
    typeLine(QStringLiteral("ZOOM"));
    typeLine(QStringLiteral("A"));
    QCoreApplication::processEvents();
    const QImage shot = surface->grab().toImage();
    const QRgb background = shot.pixel(2, 2);
    int drawn = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            drawn += shot.pixel(x, y) != background;
    EXPECT_GT(drawn, 200);
    // Kept as the drawing's first record: a header, as a new drawing has.
    EXPECT_EQ(form->Engine().Entities->RecordAt(0)->type(), drawing::etDrawingHeader);
}
