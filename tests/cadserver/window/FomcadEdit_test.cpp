// Editing commands on the command line: option keys, values kept in the engine and proposed the
// next time, picks on the drawing, and one undo per step.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/cadwindow_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelvast;
using namespace drawing;

namespace {

class CadEdit : public cadwindowtest::CadWindowTest
{
protected:
    void SetUp() override
    {
        refocus = false;
        CadWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // A horizontal and a vertical line meeting near the origin, and one far to the right.
        h = store({-40, 0, 0}, {-5, 0, 0});
        v = store({0, 5, 0}, {0, 40, 0});
        far = store({20, -30, 0}, {40, -30, 0});
        form->Engine().Redraw(true);
    }

    int32_t store(const TRpoint &p, const TRpoint &q)
    {
        EXPECT_TRUE(form->DrawLine(p, q, 1, true));
        return form->Engine().Entities->LastIndex();
    }
    const TEntityRecord &at(int32_t i) const { return *form->Engine().Entities->RecordAt(i); }
    int liveLines() const
    {
        int n = 0;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etLine)
                ++n;
        return n;
    }
    // Selects by a click on each point, then ends the selection with Enter.
    void select(std::initializer_list<std::pair<double, double>> picks)
    {
        for (const auto &[x, y] : picks)
            click(x, y);
    }
    int32_t h = -1, v = -1, far = -1;
};

void expectPoint(const TRpoint &p, double x, double y, double tolerance = 1e-9)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

} // namespace

TEST_F(CadEdit, RotateTakesTheAngleInTheHalfTurnUnitAndProposesItNextTime)
{
    Tcadeng &e = form->Engine();
    e.HalfTurn = 200;
    select({{30, -30}});
    typeLine(QStringLiteral("rotate"));
    EXPECT_EQ(shown(), QStringLiteral("<A-angolo> / D- direzioni / S- spazio/ :0.000"));
    replaceValue(QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(e.CommandAngle, M_PI / 2);
    EXPECT_EQ(shown(), QStringLiteral("Polo rotazione :"));
    typeLine(QStringLiteral("20,-30"));
    expectPoint(at(far).p2(), 20, -10);
    EXPECT_EQ(e.Selection[0], 0);
    // An unreadable angle does nothing; D rotates by two directions about the pole.
    select({{20, -20}});
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("<A-angolo> / D- direzioni / S- spazio/ :100.000"));
    replaceValue(QStringLiteral("abc"));
    EXPECT_EQ(form->InputActive(), 1);
    EXPECT_DOUBLE_EQ(e.CommandAngle, M_PI / 2);
    type(QStringLiteral("d"));
    typeLine(QStringLiteral("20,-30"));
    typeLine(QStringLiteral("20,0"));
    typeLine(QStringLiteral("40,-30"));
    expectPoint(at(far).p2(), 40, -30, 1e-9);
    EXPECT_NEAR(e.CommandAngle, 3 * M_PI / 2, 1e-12);
    // One undo per step.
    typeLine(QStringLiteral("u"));
    expectPoint(at(far).p2(), 20, -10, 1e-9);
}

TEST_F(CadEdit, ScaleByFactorIsProposedNextAndEraseAndUndo)
{
    Tcadeng &e = form->Engine();
    select({{30, -30}});
    typeLine(QStringLiteral("scale"));
    EXPECT_EQ(shown(), QStringLiteral("< F-fattore> / B- base misura / :0.000"));
    replaceValue(QStringLiteral("0.5"));
    EXPECT_EQ(shown(), QStringLiteral("Punto base :"));
    typeLine(QStringLiteral("20,-30"));
    expectPoint(at(far).p2(), 30, -30);
    select({{25, -30}});
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("< F-fattore> / B- base misura / :0.500"));
    press(Qt::Key_Escape);
    // ERASE with nothing selected asks for a selection first and then erases it.
    const int before = liveLines();
    typeLine(QStringLiteral("erase"));
    EXPECT_EQ(shown(), QStringLiteral("Seleziona oggetti :"));
    click(25, -30);
    press(Qt::Key_Return);
    EXPECT_EQ(liveLines(), before - 1);
    typeLine(QStringLiteral("u"));
    EXPECT_EQ(liveLines(), before);
    EXPECT_EQ(e.Selection[0], 0);
}

TEST_F(CadEdit, OffsetCopiesInPairsUntilEscAndSharesItsDistanceWithFillet)
{
    typeLine(QStringLiteral("offset"));
    EXPECT_EQ(shown(), QStringLiteral("Sfalsamento :"));
    typeLine(QStringLiteral("2"));
    EXPECT_EQ(shown(), QStringLiteral("Oggetto da copiare :"));
    const int before = liveLines();
    click(30, -30);
    EXPECT_EQ(shown(), QStringLiteral("Lato dove  copiare :"));
    click(30, -20);
    EXPECT_EQ(liveLines(), before + 1);
    EXPECT_EQ(shown(), QStringLiteral("Oggetto da copiare :"));
    click(30, -30);
    click(30, -40);
    EXPECT_EQ(liveLines(), before + 2);
    press(Qt::Key_Escape);
    EXPECT_EQ(shown(), QStringLiteral("Abort - Command :"));
    typeLine(QStringLiteral("fillet"));
    EXPECT_TRUE(printed(QStringLiteral("Comando :FILLET")));
    EXPECT_EQ(shown(), QStringLiteral("Raggio :2.000"));
}

// The value proposed after a prompt is selected when the prompt appears: a typed value takes its
// place (not "30.000" for a typed 3), Enter alone keeps it, and Backspace clears it.
TEST_F(CadEdit, ProposedValueIsReplacedByTypingAndKeptByEnter)
{
    Tcadeng &e = form->Engine();
    e.OffsetDistance = 0;
    typeLine(QStringLiteral("fillet"));
    ASSERT_EQ(shown(), QStringLiteral("Raggio :0.000"));
    EXPECT_EQ(line->lineEdit()->selectedText(), QStringLiteral("0.000"));
    type(QStringLiteral("3"));
    EXPECT_EQ(shown(), QStringLiteral("Raggio :3"));
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 3);
    EXPECT_EQ(shown(), QStringLiteral("Primo segmento da raccordare :"));
    press(Qt::Key_Escape);

    typeLine(QStringLiteral("fillet"));
    ASSERT_EQ(shown(), QStringLiteral("Raggio :3.000"));
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 3);
    EXPECT_EQ(shown(), QStringLiteral("Primo segmento da raccordare :"));
    press(Qt::Key_Escape);

    // Backspace takes the selected value away but never the prompt.
    typeLine(QStringLiteral("chamfer"));
    type(QStringLiteral("d"));
    ASSERT_EQ(shown(), QStringLiteral("Dist1 :3.000000"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(shown(), QStringLiteral("Dist1 :"));
    typeLine(QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 1.5);
    EXPECT_EQ(shown(), QStringLiteral("Dist2 :0.000000"));
}

TEST_F(CadEdit, FilletJoinsTwoLinesAndChamferKeepsItsDistances)
{
    Tcadeng &e = form->Engine();
    typeLine(QStringLiteral("fillet"));
    replaceValue(QStringLiteral("0"));
    EXPECT_EQ(shown(), QStringLiteral("Primo segmento da raccordare :"));
    click(-20, 0);
    click(0, 20);
    // Radius 0: the two lines meet at their corner.
    expectPoint(at(h).p2(), 0, 0, 1e-9);
    typeLine(QStringLiteral("u"));
    expectPoint(at(h).p2(), -5, 0);
    // CHAMFER D: the distances, a negative one refused.
    typeLine(QStringLiteral("chamfer"));
    EXPECT_EQ(shown(), QStringLiteral("D- distanza / P- prima linea :"));
    type(QStringLiteral("d"));
    EXPECT_EQ(shown(), QStringLiteral("Dist1 :0.000000"));
    replaceValue(QStringLiteral("-3"));
    EXPECT_DOUBLE_EQ(e.OffsetDistance, 0);
    EXPECT_EQ(shown(), QStringLiteral("Valore non valido (-3) - Dist1 :0.000000"));
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Dist2 :0.000000"));
    replaceValue(QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(e.OffsetDistance2, 4);
    EXPECT_EQ(shown(), QStringLiteral("Primo segmento da smussare :"));
}

// Every question of the command line answers what it cannot take: a word where a number is
// asked, a number out of the question's range, a text at the selection prompt. The reason
// stands before the question, which keeps waiting and takes a good answer next.
TEST_F(CadEdit, EveryPromptSaysWhyItRefusesWhatWasTypedAndKeepsWaiting)
{
    Tcadeng &e = form->Engine();
    const struct {
        std::vector<const char *> steps; // a line typed; "~k" the key alone; "=v" the value replaced; "!x,y" a click
        const char *typed, *shown;
        const char *good, *next; // what is then taken, and the prompt after it
    } cases[] = {
        {{"chamfer", "~d"}, "abc", "Valore non valido (abc) - Dist1 :0.000000", "1", "Dist2 :0.000000"},
        {{"chamfer", "~d", "=1"}, "xyz", "Valore non valido (xyz) - Dist2 :0.000000", "2", "Primo segmento da smussare :"},
        {{"chamfer", "~d"}, "-3", "Valore non valido (-3) - Dist1 :0.000000", "0", "Dist2 :0.000000"},
        {{"!30,-30", "scale"}, "0", "Valore non valido (0) - < F-fattore> / B- base misura / :0.000", "2", "Punto base :"},
        {{"fillet"}, "abc", "Valore non valido (abc) - Raggio :0.000", "0", "Primo segmento da raccordare :"},
        {{"fillet"}, "-1", "Valore non valido (-1) - Raggio :0.000", "2", "Primo segmento da raccordare :"},
        {{"offset"}, "abc", "Valore non valido (abc) - Sfalsamento :", "2", "Oggetto da copiare :"},
        {{"offset"}, "0", "Valore non valido (0) - Sfalsamento :", "2", "Oggetto da copiare :"},
        {{"ellipse"}, "zz", "Valore non valido (zz) - Semiasse X:0.000000", "4", "Semiasse Y :4.000000"},
        {{"ellipse", "=4"}, "-2", "Valore non valido (-2) - Semiasse Y :4.000000", "3", "Centro :"},
        {{"dividi"}, "x", "Valore non valido (x) - Suddivisioni :2", "4", "Oggetto da dividere  :"},
        {{"dividi"}, "0", "Valore non valido (0) - Suddivisioni :2", "3", "Oggetto da dividere  :"},
        {{"circle", "", "60,60"}, "0", "Valore non valido (0) - <Raggio > / Un punto del cerchio:", "5", "Command :"},
        {{"rettangolobxh", "60,0", "!70,0"}, "3", "Valore non valido (3) - Base,Altezza:", "3,2", "Command :"},
        {{"rettangolobxh", "60,0", "!70,0"}, "0,2", "Valore non valido (0,2) - Base,Altezza:", "3,2", "Command :"},
        {{"grigliaxy", "60,0", "!80,20"}, "0,5", "Valore non valido (0,5) - StepX,StepY:", "5,10", "Command :"},
        {{"grigliaxy", "60,0", "!80,20"}, "passo", "Valore non valido (passo) - StepX,StepY:", "5,10", "Command :"},
        {{"erase"}, "xyz", "Opzione non valida (xyz) - Seleziona oggetti :", nullptr, "Seleziona oggetti :"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.steps.front()) + " " + c.typed);
        e.OffsetDistance = e.OffsetDistance2 = e.CommandOffset = 0;
        e.DivideCount = 2;
        for (const char *step : c.steps) {
            const QString s = QString::fromLatin1(step);
            if (s.startsWith(u'~'))
                type(s.mid(1));
            else if (s.startsWith(u'='))
                replaceValue(s.mid(1));
            else if (s.startsWith(u'!'))
                click(s.mid(1).section(u',', 0, 0).toDouble(), s.mid(1).section(u',', 1, 1).toDouble());
            else
                typeLine(s);
        }
        replaceValue(QString::fromLatin1(c.typed));
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown));
        EXPECT_EQ(form->InputActive(), 1);
        // The question still waits: a good answer is taken.
        if (c.good)
            replaceValue(QString::fromLatin1(c.good));
        else
            click(30, -30);
        EXPECT_EQ(shown(), QString::fromUtf8(c.next));
        press(Qt::Key_Escape);
    }
}

TEST_F(CadEdit, TrimMasksThenCutsAndMirrorAndCopyAddCopies)
{
    // A line crossing the long one: trim the right part of the horizontal line at it.
    const int32_t cross = store({-20, -10, 0}, {-20, 10, 0});
    typeLine(QStringLiteral("trim"));
    click(0, -60); // empty space: the mask stays empty
    EXPECT_EQ(form->Engine().Selection[0], 0);
    EXPECT_EQ(shown(), QStringLiteral("Oggetto da tagliare :"));
    click(-20, 5);
    EXPECT_EQ(form->Engine().Selection[0], 1);
    click(-10, 0);
    const TEntityRecord &cut = at(h);
    EXPECT_NEAR(std::max(cut.p1().x, cut.p2().x), -20, 1e-9);
    Q_UNUSED(cross);
    press(Qt::Key_Escape);
    // MIRROR on the y axis adds a copy; COPY with only the base point and Enter adds nothing.
    const int before = liveLines();
    select({{30, -30}});
    typeLine(QStringLiteral("mirror"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("0,10"));
    EXPECT_EQ(liveLines(), before + 1);
    select({{30, -30}});
    typeLine(QStringLiteral("copy"));
    typeLine(QStringLiteral("0,0"));
    press(Qt::Key_Return);
    EXPECT_EQ(liveLines(), before + 1);
    select({{30, -30}});
    typeLine(QStringLiteral("copy"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("0,5"));
    typeLine(QStringLiteral("0,10"));
    EXPECT_EQ(liveLines(), before + 3);
}
