// The CAD window's selection and snap as a user meets them: clicks, Shift-clicks, the W and C
// keys, the selection buttons, MOVE on what was selected, and the end-point snap under the mouse.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

using namespace kelvast;

namespace {

class CadSelection : public ::testing::Test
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
        // Two short lines side by side above a long one.
        a = store({-40, 20, 0}, {-10, 20, 0});
        b = store({10, 20, 0}, {40, 20, 0});
        c = store({-40, -30, 0}, {40, -30, 0});
        form->Engine().Redraw(true);
    }
    void TearDown() override { form.reset(); }

    int32_t store(const TRpoint &p, const TRpoint &q)
    {
        EXPECT_TRUE(form->DrawLine(p, q, 1, true));
        return form->Engine().Entities->LastIndex();
    }

    static QWidget *focused()
    {
        QWidget *w = QApplication::focusWidget();
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(focused(), key, modifiers); }
    static void typeLine(const QString &text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        press(Qt::Key_Return);
    }

    QPoint pixelOf(double x, double y) { return form->ViewToPixel(TRpoint{x, y, 0}); }
    void click(const QPoint &p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseMove(surface, p);
        QTest::mouseClick(surface, Qt::LeftButton, modifiers, p);
    }
    void click(double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { click(pixelOf(x, y), modifiers); }
    void clickButton(const char *name)
    {
        auto *button = form->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::vector<int32_t> selected() const
    {
        const TSelectionSet &s = form->Engine().Selection;
        if (s.empty())
            return {};
        return std::vector<int32_t>(s.begin() + 1, s.begin() + 1 + s[0]);
    }
    bool printed(const QString &text) const { return form->CommandHistory().contains(text); }

    std::unique_ptr<TFormcad> form;
    QComboBox *line = nullptr;
    TCadImage *surface = nullptr;
    int32_t a = -1, b = -1, c = -1;
};

} // namespace

TEST_F(CadSelection, ClicksSelectAndShiftClicksDeselectAtTheUnsnappedPoint)
{
    // An object snap in force does not move nor refuse a selecting click.
    clickButton("SnapEstrbutt");
    ASSERT_EQ(form->SnapFlags(), 7u | 0x100u);
    click(-25, 20);
    EXPECT_EQ(selected(), std::vector<int32_t>({a}));
    EXPECT_TRUE(printed(QStringLiteral("Selezione oggetti :")));
    EXPECT_EQ(form->InputActive(), 0);
    click(25, 20);
    click(0, 0); // nothing there
    EXPECT_EQ(selected(), std::vector<int32_t>({a, b}));
    click(-25, 20, Qt::ShiftModifier);
    EXPECT_EQ(selected(), std::vector<int32_t>({b}));
    EXPECT_TRUE(printed(QStringLiteral("Deselezione oggetti :")));
    // Esc forgets the selection.
    press(Qt::Key_Escape);
    EXPECT_TRUE(selected().empty());
}

TEST_F(CadSelection, MoveWaitsForAWindowAndCrossingSelectionThenMovesItAsOneUndoStep)
{
    Tcadeng &e = form->Engine();
    typeLine(QStringLiteral("move"));
    EXPECT_TRUE(printed(QStringLiteral("Command:MOVE")));
    EXPECT_EQ(line->currentText(), QStringLiteral("Seleziona oggetti :"));
    // W: a window; its corners given right to left still make a window, which takes only what
    // lies wholly inside (a), not what it touches (c is far, b outside).
    press(Qt::Key_W);
    EXPECT_EQ(line->currentText(), QStringLiteral("Primo angolo finestra :"));
    click(0, 15);
    click(-45, 25);
    EXPECT_EQ(selected(), std::vector<int32_t>({a}));
    EXPECT_EQ(line->currentText(), QStringLiteral("Seleziona oggetti :"));
    // C: a crossing takes what it touches.
    press(Qt::Key_C);
    click(0, -20);
    click(20, -40);
    EXPECT_EQ(selected(), std::vector<int32_t>({a, c}));
    // Shift+W: a window that deselects.
    press(Qt::Key_W, Qt::ShiftModifier);
    click(-45, 25);
    click(-5, 15);
    EXPECT_EQ(selected(), std::vector<int32_t>({c}));
    // Enter ends the selection and MOVE runs on it.
    press(Qt::Key_Return);
    EXPECT_EQ(line->currentText(), QStringLiteral("Punto base :"));
    const TRpoint before = e.Entities->RecordAt(c)->p1();
    const TRpoint from = form->PixelToView(pixelOf(0, 0)), to = form->PixelToView(pixelOf(5, 10));
    click(0, 0);
    EXPECT_EQ(line->currentText(), QStringLiteral("Secondo punto :"));
    click(5, 10);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_TRUE(selected().empty());
    const TRpoint moved = e.Entities->RecordAt(c)->p1();
    EXPECT_NEAR(moved.x, before.x + to.x - from.x, 1e-9);
    EXPECT_NEAR(moved.y, before.y + to.y - from.y, 1e-9);
    EXPECT_DOUBLE_EQ(e.Entities->RecordAt(a)->p1().x, -40);
    // One undo takes the whole move back.
    typeLine(QStringLiteral("u"));
    EXPECT_DOUBLE_EQ(e.Entities->RecordAt(c)->p1().x, before.x);
    EXPECT_DOUBLE_EQ(e.Entities->RecordAt(c)->p1().y, before.y);
    // An empty line repeats MOVE, which asks for a selection again.
    press(Qt::Key_Return);
    EXPECT_EQ(line->currentText(), QStringLiteral("Seleziona oggetti :"));
}

TEST_F(CadSelection, SelectionButtonsStartTheirStepsOrOpenANestedWindow)
{
    clickButton("FinestraSelbut");
    EXPECT_TRUE(printed(QStringLiteral("Command:Selezione finestra")));
    click(-45, 25);
    click(45, 15);
    EXPECT_EQ(selected(), std::vector<int32_t>({a, b}));
    EXPECT_EQ(form->InputActive(), 0);
    // The deselect button starts a step in which every click deselects.
    clickButton("VicinoDEselbut");
    click(25, 20);
    EXPECT_EQ(selected(), std::vector<int32_t>({a}));
    press(Qt::Key_Return);
    EXPECT_EQ(form->InputActive(), 0);
    // In a running selection step the window-deselect button opens a nested window.
    clickButton("VicinoSelbut");
    click(0, -30);
    EXPECT_EQ(selected(), std::vector<int32_t>({a, c}));
    clickButton("FinestraDEselbut");
    EXPECT_EQ(form->NestedInput(), 1);
    click(-50, -35);
    click(50, -25);
    EXPECT_EQ(selected(), std::vector<int32_t>({a}));
    EXPECT_EQ(form->NestedInput(), 0);
    EXPECT_EQ(form->InputActive(), 1);
}

TEST_F(CadSelection, AnEndPointSnapMovesTheCursorShowsItsMarksAndRefusesClicksOnNothing)
{
    clickButton("SnapEstrbutt");
    form->PushPrompt(QStringLiteral("Punto : "));
    form->StartInput(TFormcad::rbLine, 2);
    const QImage clean = surface->Surface().copy();
    const QPoint end = pixelOf(-10, 20);
    QTest::mouseMove(surface, end + QPoint(3, -2));
    EXPECT_EQ(form->SnapResult(), 5);
    EXPECT_DOUBLE_EQ(form->CursorPoint().x, -10);
    EXPECT_DOUBLE_EQ(form->CursorPoint().y, 20);
    EXPECT_EQ(form->CursorPixel(), end);
    EXPECT_EQ(form->CursorSlot(), 7);
    EXPECT_EQ(surface->cursor().shape(), Qt::BitmapCursor);
    // The guide square sits on the snapped pixel and the line hit is marked.
    EXPECT_TRUE(form->SnapGuideShown());
    EXPECT_NE(surface->Surface().pixel(end), clean.pixel(end));
    EXPECT_EQ(form->Engine().FeedbackRecords.count, 1);
    // Away from every line nothing is found: the marks go, the picture is as it was, and a
    // click there is refused.
    QTest::mouseMove(surface, pixelOf(0, -5));
    EXPECT_EQ(form->SnapResult(), 0);
    EXPECT_EQ(form->CursorSlot(), 3);
    EXPECT_FALSE(form->SnapGuideShown());
    EXPECT_EQ(surface->Surface(), clean);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, pixelOf(0, -5));
    EXPECT_EQ(form->PointCount(), 0);
    // Near the end again, the click takes the end point itself.
    click(end + QPoint(-2, 2));
    EXPECT_EQ(form->PointCount(), 1);
    EXPECT_DOUBLE_EQ(form->ReferencePoint().x, -10);
    EXPECT_DOUBLE_EQ(form->ReferencePoint().y, 20);
    // Esc ends the step and takes the band and the guide off the picture.
    press(Qt::Key_Escape);
    EXPECT_FALSE(form->SnapGuideShown());
    EXPECT_EQ(surface->Surface(), clean);
}
