// Divide, arrays, hatch, copy properties, polyline edit and the layer of a picked entity, as a
// user runs them: words and keys on the command line, clicks on the drawing, and the array and
// hatch dialogs driven through their controls while they come and go around the point requests.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/cadwindow_fixture.h"
#include "cadserver/window/d_RiempimentiVett.h"
#include "cadserver/window/d_SERIE_P.h"
#include "cadserver/window/d_SERIE_R.h"
#include "support/gui/formdriver.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelvast;
using namespace drawing;
using testsupport::FormDriver;

namespace {

// Fixture that plays the user: text and keys go to the command line, clicks to the drawing, and
// results are read back as records in the engine's entity list. A test usually stores its
// geometry, calls startCounting, runs a command and then asks added() for what the command left
// behind. Dialogs open from the commands and go through drive(), since they take the activation
// away from the form.
class CadShapes : public cadwindowtest::CadWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base set-up only leaves that function, so the failure has to be
        // tested here; otherwise the code below would use a form that may not have been built.
        CadWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Records are counted from startCounting on.
        start = 0;
        Tcadeng &e = form->Engine();
        // The handler already installed is kept and called after recording, so whatever listened
        // to engine messages before goes on receiving them while the test collects its own copy.
        const auto previous = e.OnMessage;
        e.OnMessage = [this, previous](const QString &text) {
            messages.append(text);
            if (previous)
                previous(text);
        };
    }

    // Returns the index of the last record, which is the new line because drawing appends it. The
    // check is an EXPECT, since a fatal assertion cannot be used in a function that returns a
    // value.
    int32_t store(const TRpoint &p, const TRpoint &q, int32_t layer = 1)
    {
        EXPECT_TRUE(form->DrawLine(p, q, layer, true));
        return form->Engine().Entities->LastIndex();
    }
    // A closed polyline group around the square (x0, y0)-(x0 + side, y0 + side).
    void storeSquare(double x0, double y0, double side)
    {
        // The four sides have to be stored between head and end to belong to the group. The modulo
        // closes the outline: for i = 3 the side runs from c[3] back to c[0].
        form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, 1, true);
        const TRpoint c[] = {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}};
        for (int i = 0; i < 4; ++i)
            store(c[i], c[(i + 1) % 4]);
        form->DrawGroupEnd(true);
    }
    // Moves the start of the count just past the last record. Call it after the test geometry is
    // stored and before the command under test, or added() will also return the source objects.
    void startCounting() { start = form->Engine().Entities->LastIndex() + 1; }

    // Keys go to the command line, as the user types there after clicking into the window.
    void type(const QString &text)
    {
        // The key code is built from the upper-case character, because Qt's letter keys carry the
        // upper-case codes, while the event text keeps the character as written. No Enter is sent,
        // which lets a test check prompts that react to a single key.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    }
    void press(Qt::Key key) { QTest::keyClick(line, key); }
    void typeLine(const QString &text)
    {
        type(text);
        press(Qt::Key_Return);
    }
    // Answers a prompt that already proposes a value. Everything after the first colon is cut
    // before typing, so "Suddivisioni :2" answered with 4 is sent as "Suddivisioni :4" and not as
    // "Suddivisioni :24".
    void replaceValue(const QString &text)
    {
        const QString current = line->currentText();
        line->setEditText(current.left(current.indexOf(u':') + 1));
        typeLine(text);
    }
    // Selects by clicks and ends the selection step with Enter (the waiting command then runs).
    void selectThenRun(std::initializer_list<std::pair<double, double>> picks)
    {
        // Expects a command that is already asking for objects. For a selection made before the
        // command, click() alone is used and the command then skips this step.
        for (const auto &[x, y] : picks)
            click(x, y);
        press(Qt::Key_Return);
    }

    // Live records of that type added since startCounting.
    std::vector<TEntityRecord> added(int type) const
    {
        // Null entries are skipped and the records are returned as copies, so a result stays
        // usable after a later undo changes the list. After an undo the same call shows whether
        // anything of the command is left.
        std::vector<TEntityRecord> out;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = start; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == type)
                out.push_back(*r);
        return out;
    }
    // Dereferences without a check, so the index must be that of an existing record, such as one
    // returned by store().
    const TEntityRecord &at(int32_t i) const { return *form->Engine().Entities->RecordAt(i); }
    int selected() const { return form->Engine().Selection[0]; }
    // Objects released with deleteLater stay alive until their deferred delete event is delivered,
    // and a test never returns to the event loop that would do it. Call this before expecting a
    // QPointer to a released dialog to be null.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // A dialog that has just been shown is driven once the window system made it active.
    static FormDriver drive(QWidget *dialog)
    {
        // Activation is only a request to the window system and arrives later, hence the wait.
        // Call this again whenever a dialog has been hidden for a point request and shown again,
        // as it has lost the activation meanwhile.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        return FormDriver(dialog);
    }

    QStringList messages;
};

// Compares x and y only; z is ignored.
bool near(const TRpoint &p, double x, double y)
{
    return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9;
}

// The direction counts: a line stored from the second point to the first does not match.
bool hasLine(const std::vector<TEntityRecord> &lines, double x1, double y1, double x2, double y2)
{
    for (const TEntityRecord &r : lines)
        if (near(r.p1(), x1, y1) && near(r.p2(), x2, y2))
            return true;
    return false;
}

} // namespace

TEST_F(CadShapes, DivideNodesALineAtEqualPartsRemembersTheCountAndUndoesAsOneStep)
{
    store({0, 0, 0}, {8, 0, 0});
    startCounting();
    typeLine(QStringLiteral("dividi"));
    EXPECT_TRUE(printed(QStringLiteral("Command :DIVIDE")));
    EXPECT_EQ(shown(), QStringLiteral("Suddivisioni :2"));
    // A count that does not read keeps the question.
    replaceValue(QStringLiteral("x"));
    // The rejected answer must leave the engine's count at 2 and must not move on to picking the
    // object.
    EXPECT_EQ(form->Engine().DivideCount, 2);
    EXPECT_EQ(form->MaxPoints(), 0);
    replaceValue(QStringLiteral("4"));
    EXPECT_EQ(shown(), QStringLiteral("Oggetto da dividere  :"));
    EXPECT_EQ(form->RubberKind(), 256);
    click(3, 0);
    const std::vector<TEntityRecord> nodes = added(etNode);
    // Four parts need five nodes because both ends get one: length 8 gives steps of 2 and nodes at
    // 0, 2, 4, 6 and 8, stored in that order. The size check is fatal since the loop below indexes
    // up to 4.
    ASSERT_EQ(nodes.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(near(nodes[static_cast<size_t>(k)].p1(), 2.0 * k, 0)) << k;
    // Enter repeats the command and proposes the count given last.
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Suddivisioni :4"));
    press(Qt::Key_Escape);
    EXPECT_EQ(shown(), QStringLiteral("Abort - Command :"));
    // A single undo has to remove all five nodes.
    typeLine(QStringLiteral("u"));
    EXPECT_TRUE(added(etNode).empty());
}

TEST_F(CadShapes, ArrayAsksRectangularOrPolarAndEachDialogOpensOnceUntilAnAbortReleasesThem)
{
    store({10, 0, 0}, {12, 0, 0});
    typeLine(QStringLiteral("serie"));
    EXPECT_TRUE(printed(QStringLiteral("Command :ARRAY")));
    // Nothing selected: the selection comes first, then the question.
    EXPECT_EQ(shown(), QStringLiteral("Seleziona oggetti :"));
    selectThenRun({{11, 0}});
    EXPECT_EQ(shown(), QStringLiteral("Rettangolare o Polare (R/P) :"));
    typeLine(QStringLiteral("x"));
    EXPECT_EQ(shown(), QStringLiteral("Opzione non valida (x) - Rettangolare o Polare (R/P) :"));
    EXPECT_EQ(form->InputActive(), 1);
    EXPECT_EQ(form->RectangularArrayDialog(), nullptr);
    // Sent without Enter: the letter alone answers the question and opens the dialog.
    type(QStringLiteral("r"));
    QPointer<TDialogoSerieR> rectangular = form->RectangularArrayDialog();
    ASSERT_TRUE(rectangular);
    EXPECT_TRUE(rectangular->isVisible());
    EXPECT_EQ(rectangular->windowTitle(), QStringLiteral("Serie rettangolari"));
    // The question is answered: asking again opens no second dialog; P opens the polar one.
    form->activateWindow();
    typeLine(QStringLiteral("array"));
    // Enter on the empty question stands for rectangular, so this asks for the dialog that is
    // already open and must get the same object back.
    press(Qt::Key_Return);
    EXPECT_EQ(form->RectangularArrayDialog(), rectangular);
    typeLine(QStringLiteral("array"));
    type(QStringLiteral("p"));
    QPointer<TDialogoSerieP> polar = form->PolarArrayDialog();
    ASSERT_TRUE(polar);
    // Counts the form's children and not just the accessor's pointer, so a second dialog created
    // and then forgotten would show up too.
    EXPECT_EQ(form->findChildren<TDialogoSerieR *>().size(), 1);
    press(Qt::Key_Escape);
    // The form drops its pointers at once, while the dialogs themselves are only hidden and live
    // on until the deferred deletes are delivered. That is why the first checks come before
    // flushDeletes and the QPointer checks after it.
    EXPECT_EQ(form->RectangularArrayDialog(), nullptr);
    EXPECT_EQ(form->PolarArrayDialog(), nullptr);
    EXPECT_FALSE(rectangular->isVisible());
    EXPECT_EQ(selected(), 0);
    flushDeletes();
    EXPECT_FALSE(rectangular);
    EXPECT_FALSE(polar);
}

TEST_F(CadShapes, RectangularArrayCopiesEveryCellButTheFirstAsOneUndoStep)
{
    // Offsets are those of the expected copies, columns along dx and rows along dy. Two rows by
    // three columns make six cells; the original fills the one at (0, 0), which leaves five. With
    // 4 and -3, the last cell is at (8, -3). One by one leaves no copy at all.
    struct Case {
        const char *rows, *columns, *dx, *dy;
        std::vector<std::pair<double, double>> offsets;
    };
    const Case cases[] = {
        {"1", "1", "5", "5", {}},
        {"2", "3", "4", "-3", {{4, 0}, {8, 0}, {0, -3}, {4, -3}, {8, -3}}},
    };
    const int32_t original = store({10, 0, 0}, {12, 1, 0});
    for (const Case &c : cases) {
        startCounting();
        form->activateWindow();
        typeLine(QStringLiteral("array"));
        // The command asks for objects only when none are selected, so the picking is skipped if
        // the previous round left a selection.
        if (selected() == 0)
            selectThenRun({{11, 0.5}});
        // A bare Enter chooses the rectangular array.
        press(Qt::Key_Return);
        ASSERT_TRUE(form->RectangularArrayDialog());
        FormDriver d = drive(form->RectangularArrayDialog());
        d.setText(QStringLiteral("Righe"), QString::fromLatin1(c.rows));
        d.setText(QStringLiteral("Colonne"), QString::fromLatin1(c.columns));
        d.setText(QStringLiteral("Dx"), QString::fromLatin1(c.dx));
        d.setText(QStringLiteral("DY"), QString::fromLatin1(c.dy));
        d.click(QStringLiteral("Butt_Esegui"));
        EXPECT_EQ(form->RectangularArrayDialog(), nullptr);
        const std::vector<TEntityRecord> lines = added(etLine);
        ASSERT_EQ(lines.size(), c.offsets.size()) << c.rows << "x" << c.columns;
        // Both ends are shifted alike: offset (4, -3) turns (10, 0)-(12, 1) into (14, -3)-(16,
        // -2). Since the sizes already match, finding each offset also rules out extra copies.
        for (const auto &[ox, oy] : c.offsets)
            EXPECT_TRUE(hasLine(lines, 10 + ox, oy, 12 + ox, 1 + oy)) << ox << "," << oy;
        EXPECT_EQ(selected(), 0);
        form->activateWindow();
        typeLine(QStringLiteral("u"));
        EXPECT_TRUE(added(etLine).empty());
        // Matters most for the one by one array, which added nothing: its undo must not reach back
        // and take the original line away.
        EXPECT_EQ(at(original).type(), etLine);
    }
    // Enter repeats ARRAY, which asks for a selection again.
    press(Qt::Key_Return);
    EXPECT_TRUE(printed(QStringLiteral("Command :ARRAY")));
}

TEST_F(CadShapes, ArrayPicksHideTheDialogAndBringItBackWithTheDistances)
{
    store({10, 0, 0}, {12, 0, 0});
    // Selecting before the command makes it go straight to the R/P question.
    click(11, 0);
    typeLine(QStringLiteral("array"));
    type(QStringLiteral("r"));
    QPointer<TDialogoSerieR> dialog = form->RectangularArrayDialog();
    ASSERT_TRUE(dialog);
    {
        FormDriver d = drive(dialog);
        d.click(QStringLiteral("pickDy"));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(shown(), QStringLiteral("Da punto :"));
        typeLine(QStringLiteral("0,0"));
        click(3, 5);
        ASSERT_TRUE(dialog->isVisible());
        // With the first point at the origin, the distance is simply the second point's y. A click
        // lands on a pixel and so not exactly on 5, hence the comparison with the point the engine
        // took; the field shows nine decimals, hence the tolerance. The check against 4 rules out
        // two values that agree only because both are zero.
        EXPECT_NEAR(d.text(QStringLiteral("DY")).toDouble(), form->Engine().InputPoints[2].y, 1e-8);
        EXPECT_GT(d.text(QStringLiteral("DY")).toDouble(), 4);
        d.click(QStringLiteral("pickBox"));
        EXPECT_EQ(shown(), QStringLiteral("Primo vertice :"));
        // The box gives signed distances from the first corner to the second: 5 - 1 = 4 and -1 - 1
        // = -2, so the sign tells on which side the copies go.
        typeLine(QStringLiteral("1,1"));
        typeLine(QStringLiteral("5,-1"));
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(d.text(QStringLiteral("Dx")), QStringLiteral("4.000000000"));
        EXPECT_EQ(d.text(QStringLiteral("DY")), QStringLiteral("-2.000000000"));
        // Esc while the window takes the points releases the dialog: it does not come back.
        d.click(QStringLiteral("PickDx"));
    }
    click(0, 0);
    press(Qt::Key_Escape);
    EXPECT_EQ(form->RectangularArrayDialog(), nullptr);
    EXPECT_FALSE(dialog->isVisible());
    // Without the abort this click would be the second point of the request and would bring the
    // dialog back. The pointer is tested first because the dialog may have been deleted by now.
    click(9, 9);
    EXPECT_FALSE(dialog && dialog->isVisible());
}

TEST_F(CadShapes, ADialogWhosePointRequestAnotherCommandDroppedComesBackWithItsCommand)
{
    store({10, 0, 0}, {12, 0, 0});
    click(11, 0);
    typeLine(QStringLiteral("array"));
    type(QStringLiteral("r"));
    QPointer<TDialogoSerieR> dialog = form->RectangularArrayDialog();
    ASSERT_TRUE(dialog);
    drive(dialog).click(QStringLiteral("PickDx"));
    EXPECT_FALSE(dialog->isVisible());
    // MOVE takes over without an abort and ends: the request is gone, the dialog still hidden.
    typeLine(QStringLiteral("move"));
    // Moves the selected line up by one, which is why it is picked at (11, 1) further down.
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("0,1"));
    EXPECT_FALSE(dialog->isVisible());
    typeLine(QStringLiteral("array"));
    selectThenRun({{11, 1}});
    type(QStringLiteral("r"));
    EXPECT_TRUE(dialog->isVisible());
    // The hidden dialog is shown again; no new one is made in its place.
    EXPECT_EQ(form->RectangularArrayDialog(), dialog);
}

TEST_F(CadShapes, PolarArraySharesAFullTurnAmongTheObjectsAndAnyOtherAngleUpToItsEnd)
{
    // halfTurn is the number of drawing units in 180 degrees, and the angle is given in those
    // units, while the expected copies are in degrees. The object count includes the original. A
    // full turn is divided by the count, 360 / 4 = 90, since the end falls on the start; 400 with
    // a half turn of 200 is the same case. Other angles are divided by count - 1: 180 / 3 = 60,
    // and -100 of 200 is -90 degrees, so steps of -45.
    struct Case {
        double halfTurn;
        const char *objects, *angle;
        std::vector<double> degrees; // of the copies
    };
    const Case cases[] = {
        {180, "4", "360", {90, 180, 270}},
        {180, "4", "180", {60, 120, 180}},
        {200, "4", "400", {90, 180, 270}},
        {200, "3", "-100", {-45, -90}},
    };
    store({10, 0, 0}, {12, 0, 0});
    for (const Case &c : cases) {
        // Set before the command, because the dialog takes its angle unit from the drawing.
        form->Engine().HalfTurn = c.halfTurn;
        startCounting();
        form->activateWindow();
        click(11, 0);
        typeLine(QStringLiteral("array"));
        type(QStringLiteral("p"));
        ASSERT_TRUE(form->PolarArrayDialog());
        QPointer<TDialogoSerieP> dialog = form->PolarArrayDialog();
        FormDriver d = drive(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Serie polari"));
        // The centre is picked in the drawing.
        d.click(QStringLiteral("pickCentro"));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(shown(), QStringLiteral("Punto :"));
        typeLine(QStringLiteral("0,0"));
        ASSERT_TRUE(dialog->isVisible());
        d = drive(dialog);
        EXPECT_EQ(d.text(QStringLiteral("Xc")), QStringLiteral("0.000000000"));
        d.setText(QStringLiteral("Oggetti"), QString::fromLatin1(c.objects));
        d.setText(QStringLiteral("Angolo"), QString::fromLatin1(c.angle));
        d.click(QStringLiteral("Butt_Esegui"));
        EXPECT_EQ(form->PolarArrayDialog(), nullptr);
        const std::vector<TEntityRecord> lines = added(etLine);
        ASSERT_EQ(lines.size(), c.degrees.size()) << c.angle;
        for (double deg : c.degrees) {
            // The source line lies on the x axis and the centre is the origin, so its ends at 10
            // and 12 turn to 10 and 12 times (cos a, sin a). Both ends must match on the same
            // record, which shows that the copy is rotated and not just moved.
            const double a = deg * M_PI / 180;
            bool found = false;
            for (const TEntityRecord &r : lines)
                found = found || (std::hypot(r.p1().x - 10 * std::cos(a), r.p1().y - 10 * std::sin(a)) < 1e-6 &&
                                  std::hypot(r.p2().x - 12 * std::cos(a), r.p2().y - 12 * std::sin(a)) < 1e-6);
            EXPECT_TRUE(found) << c.angle << " half turn " << c.halfTurn << ": no copy at " << deg;
        }
        EXPECT_EQ(selected(), 0);
        form->activateWindow();
        typeLine(QStringLiteral("u"));
        EXPECT_TRUE(added(etLine).empty());
    }
}

TEST_F(CadShapes, PolarAngleFieldTakesTheDrawingsFullTurn)
{
    // In radians the proposed 360 is no angle the field can take: a full turn is proposed.
    form->Engine().HalfTurn = M_PI;
    store({10, 0, 0}, {12, 0, 0});
    click(11, 0);
    typeLine(QStringLiteral("array"));
    type(QStringLiteral("p"));
    ASSERT_TRUE(form->PolarArrayDialog());
    FormDriver d = drive(form->PolarArrayDialog());
    EXPECT_EQ(d.text(QStringLiteral("Angolo")), QStringLiteral("6.283185307"));
    // The half turn passed last lets the function recognise 2π as a full turn, so it is divided by
    // four and not by three, giving π / 2.
    EXPECT_NEAR(TDialogoSerieP::StepAngle(2 * M_PI, 4, M_PI), M_PI / 2, 1e-12);
}

TEST_F(CadShapes, VectorHatchDrawsTheDirectionTheChosenEntryPictures)
{
    struct Case {
        int row;        // entry of the list
        double slope;   // of the hatch lines (dy / dx); NAN for vertical
    };
    // Entries "2" to "7": "4" pictures the falling diagonal and "5" the rising one.
    const Case cases[] = {{0, 0}, {1, NAN}, {2, -1}, {3, 1}};
    storeSquare(0, 0, 10);
    for (const Case &c : cases) {
        startCounting();
        form->activateWindow();
        typeLine(QStringLiteral("retino"));
        // With objects still selected the dialog opens at once; otherwise the command is waiting
        // for a selection first.
        if (!form->HatchDialog())
            selectThenRun({{5, 0}});
        ASSERT_TRUE(form->HatchDialog());
        TDialogoRiempVett *dialog = form->HatchDialog();
        FormDriver d = drive(dialog);
        auto *list = d.find<QListWidget>(QStringLiteral("lista_pennelli"));
        ASSERT_EQ(list->count(), 6);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("2"));
        d.pickRow(QStringLiteral("lista_pennelli"), c.row);
        d.setText(QStringLiteral("Edit_Distanza"), QStringLiteral("1.5"));
        // The preview draws without storing.
        d.click(QStringLiteral("Preview"));
        EXPECT_TRUE(added(etLine).empty());
        d.click(QStringLiteral("Butt_Esegui"));
        EXPECT_EQ(form->HatchDialog(), nullptr);
        // The distance typed in the dialog ends up in the engine and not only in the stored lines.
        EXPECT_DOUBLE_EQ(form->Engine().HatchSpacing, 1.5);
        const std::vector<TEntityRecord> lines = added(etLine);
        // Without a minimum the slope loop below could pass on an empty result.
        ASSERT_GT(lines.size(), 3u) << c.row;
        for (const TEntityRecord &r : lines) {
            // Comparing dy with slope times dx avoids a division and holds whichever end a line
            // starts from. A vertical line has no finite slope, so it is marked by NAN and only
            // its dx is checked; isnan is needed because NAN is unequal even to itself.
            const double dx = r.p2().x - r.p1().x, dy = r.p2().y - r.p1().y;
            if (std::isnan(c.slope))
                EXPECT_NEAR(dx, 0, 1e-9) << c.row;
            else
                EXPECT_NEAR(dy, c.slope * dx, 1e-9) << c.row;
        }
        EXPECT_EQ(added(etGroupHead).at(0).groupName().trimmed(), QStringLiteral("HATCHVETTORIALE"));
        EXPECT_EQ(selected(), 0);
        form->activateWindow();
        typeLine(QStringLiteral("u"));
        EXPECT_TRUE(added(etLine).empty());
    }
}

TEST_F(CadShapes, FillModeOffersEveryBrushAndStoresTheChosenStyle)
{
    storeSquare(0, 0, 10);
    startCounting();
    click(5, 0);
    typeLine(QStringLiteral("hatch"));
    EXPECT_TRUE(printed(QStringLiteral("Command:HATCH")));
    ASSERT_TRUE(form->HatchDialog());
    EXPECT_EQ(form->HatchDialog()->windowTitle(), QStringLiteral("Riempimenti"));
    FormDriver d = drive(form->HatchDialog());
    // Clearing the tick swaps the six vector patterns for the eight brushes and disables the
    // distance, which only line hatches use.
    d.tick(QStringLiteral("CheckVettoriali"), false);
    EXPECT_EQ(d.find<QListWidget>(QStringLiteral("lista_pennelli"))->count(), 8);
    EXPECT_FALSE(d.find(QStringLiteral("Edit_Distanza"))->isEnabled());
    EXPECT_EQ(form->HatchDialog()->FillStyle(), 0);
    d.pickRow(QStringLiteral("lista_pennelli"), 6);
    d.click(QStringLiteral("Butt_Esegui"));
    const std::vector<TEntityRecord> ends = added(etFillEnd);
    ASSERT_EQ(ends.size(), 1u);
    // The record that ends the fill carries the style in byte 29, and it equals the row picked in
    // the list.
    EXPECT_EQ(ends[0].byteAt(29), 6);
    EXPECT_EQ(added(etGroupHead).at(0).groupName().trimmed(), QStringLiteral("CAMPITURA"));
    // The source square was stored before counting began, so these are four new lines, one for
    // each side, belonging to the fill.
    EXPECT_EQ(added(etLine).size(), 4u);
}

TEST_F(CadShapes, HatchByVerticesClosesThePolygonAndNeedsThreeOfThem)
{
    struct Case {
        std::vector<std::pair<double, double>> vertices;
        bool hatched;
    };
    const Case cases[] = {{{{0, 0}, {10, 0}}, false}, {{{0, 0}, {10, 0}, {10, 10}}, true}};
    // Far from the vertices on purpose: it only provides the selection that opens the dialog,
    // while the area comes from the clicked points.
    store({20, 20, 0}, {21, 20, 0});
    for (const Case &c : cases) {
        startCounting();
        form->activateWindow();
        click(20.5, 20);
        typeLine(QStringLiteral("hatch"));
        ASSERT_TRUE(form->HatchDialog());
        QPointer<TDialogoRiempVett> dialog = form->HatchDialog();
        {
            FormDriver d = drive(dialog);
            // Picking vertices is offered only once SelezioneVertici is ticked.
            EXPECT_FALSE(d.find(QStringLiteral("pickPunto"))->isEnabled());
            d.tick(QStringLiteral("SelezioneVertici"));
            d.setText(QStringLiteral("Edit_Distanza"), QStringLiteral("1"));
            d.click(QStringLiteral("pickPunto"));
        }
        EXPECT_FALSE(dialog->isVisible());
        for (const auto &[x, y] : c.vertices)
            click(x, y);
        press(Qt::Key_Return);
        ASSERT_TRUE(dialog->isVisible());
        // Closing adds the first vertex again at the end, so three clicked points become four. Two
        // points cannot enclose an area and stay two.
        EXPECT_EQ(form->Engine().InputPointCount, c.hatched ? 4 : 2);
        EXPECT_TRUE(added(etLine).empty());
        drive(dialog).click(QStringLiteral("Butt_Esegui"));
        EXPECT_EQ(!added(etLine).empty(), c.hatched);
        // Running the hatch must not close the polygon a second time, so the count is the same as
        // before.
        EXPECT_EQ(form->Engine().InputPointCount, c.hatched ? 4 : 2);
    }
}

TEST_F(CadShapes, AnnullaAbortsAndAbortingReleasesEveryToolDialog)
{
    store({20, 20, 0}, {21, 20, 0});
    click(20.5, 20);
    typeLine(QStringLiteral("hatch"));
    QPointer<TDialogoRiempVett> hatch = form->HatchDialog();
    ASSERT_TRUE(hatch);
    drive(hatch).click(QStringLiteral("Esci"));
    EXPECT_EQ(form->HatchDialog(), nullptr);
    EXPECT_EQ(shown(), QStringLiteral("Abort - Command :"));
    EXPECT_EQ(selected(), 0);
    // Each abort releases all three; the cancel button of the window aborts too.
    form->activateWindow();
    click(20.5, 20);
    typeLine(QStringLiteral("hatch"));
    // The hatch dialog stays open meanwhile; keys are sent directly to the command line, so the
    // form need not be active.
    typeLine(QStringLiteral("array"));
    type(QStringLiteral("r"));
    typeLine(QStringLiteral("array"));
    type(QStringLiteral("p"));
    ASSERT_TRUE(form->HatchDialog() && form->RectangularArrayDialog() && form->PolarArrayDialog());
    QPointer<QDialog> all[] = {form->HatchDialog(), form->RectangularArrayDialog(), form->PolarArrayDialog()};
    FormDriver(form.get()).click(QStringLiteral("Defaultbutt"));
    EXPECT_FALSE(form->HatchDialog() || form->RectangularArrayDialog() || form->PolarArrayDialog());
    flushDeletes();
    for (const QPointer<QDialog> &d : all)
        EXPECT_FALSE(d);
}

TEST_F(CadShapes, CopyPropertiesGivesTheSourceLayerUnlessItIsTheReservedOne)
{
    // In the second row the expected 1 is the target's own layer, left as it was.
    struct Case {
        int32_t sourceLayer, expected;
    };
    const Case cases[] = {{7, 7}, {999, 1}};
    const int32_t target = store({0, 0, 0}, {10, 0, 0}, 1);
    double y = 0;
    for (const Case &c : cases) {
        // Each source gets its own height, as the one from the round before is still in the
        // drawing and a pick there would hit it.
        y += 5;
        store({0, y, 0}, {10, y, 0}, c.sourceLayer);
        form->activateWindow();
        typeLine(QStringLiteral("corrisprop"));
        EXPECT_TRUE(printed(QStringLiteral("Command:COPYPROP")));
        selectThenRun({{5, 0}});
        EXPECT_EQ(shown(), QStringLiteral("Seleziona oggetto origine :"));
        click(5, y);
        EXPECT_EQ(at(target).layer(), c.expected) << c.sourceLayer;
        EXPECT_EQ(selected(), 0);
        typeLine(QStringLiteral("u"));
        // Puts the target back on layer 1 for the next round too; otherwise a leftover 7 would
        // spoil the check of the reserved layer.
        EXPECT_EQ(at(target).layer(), 1);
    }
}

TEST_F(CadShapes, EditPolylineTakesOnlyAPolylineToTheProperties)
{
    store({0, 20, 0}, {10, 20, 0});
    storeSquare(0, 0, 10);
    typeLine(QStringLiteral("editpl"));
    EXPECT_TRUE(printed(QStringLiteral("Command:EDITPL")));
    EXPECT_EQ(shown(), QStringLiteral("Seleziona la polilinea :"));
    click(5, 20);
    // The refusal arrives as an engine message, which the handler installed in SetUp has recorded.
    EXPECT_TRUE(messages.contains(QStringLiteral("L oggetto non è una polilinea")));
    EXPECT_EQ(selected(), 0);
    bool toProperties = false;
    // Only the end of each entry is compared, so text in front of the command name does not
    // matter. The history keeps growing, so this has to be false here for the later check to prove
    // anything.
    for (const QString &l : form->CommandHistory())
        toProperties = toProperties || l.endsWith(QStringLiteral("PROPERTIES"));
    EXPECT_FALSE(toProperties);
    // Enter repeats; a polyline is kept, whole, for the properties.
    press(Qt::Key_Return);
    click(5, 0);
    // The click hits just one side, yet the selection must hold the group as a polyline.
    EXPECT_TRUE(form->Engine().SelectionIsPolyline(form->Engine().Selection));
    for (const QString &l : form->CommandHistory())
        toProperties = toProperties || l.endsWith(QStringLiteral("PROPERTIES"));
    EXPECT_TRUE(toProperties);
}

TEST_F(CadShapes, LayerFromAPickedEntityBecomesCurrent)
{
    store({0, 0, 0}, {10, 0, 0}, 7);
    FormDriver(form.get()).click(QStringLiteral("butt_sel_layer_da_Entita"));
    EXPECT_TRUE(printed(QStringLiteral("Command:LAYERDAENTITA")));
    EXPECT_EQ(shown(), QStringLiteral("Seleziona oggetto sorgente :"));
    click(5, 0);
    EXPECT_EQ(form->Engine().CurrentLayer, 7);
    // Entries of the layer list are in layer order, so the index equals the layer number; the list
    // has to follow the engine.
    EXPECT_EQ(form->findChild<QComboBox *>(QStringLiteral("listalayer"))->currentIndex(), 7);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    EXPECT_EQ(selected(), 0);
}
