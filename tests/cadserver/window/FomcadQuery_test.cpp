// The measuring commands, the key pad and "=" expressions as a user runs them: words, points and
// keys on the command line, clicks on the measuring buttons and on the drawing. Results are read
// where the user or the client sees them: the command line, or the characters a receiving edit
// control gets. Random figures are judged by shapely and numpy in a Python script.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/D_lung.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/cadwindow_fixture.h"
#include "cadserver/window/Hint_MESSaggi.h"
#include "drawing/core/Cadtypes.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace kelvast;
using namespace drawing;

// Texts in failure messages as text.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A client's hidden edit control: it keeps every character it receives, and whether it held the
// keyboard focus at that moment.
class TRecordingEdit : public QLineEdit
{
public:
    QList<int> codes;
    QList<bool> focused;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!e->text().isEmpty()) {
            codes.append(e->text().at(0).unicode());
            focused.append(QApplication::focusWidget() == this);
        }
        QLineEdit::keyPressEvent(e);
    }
};

// The shared settings the client sets, put back after each test.
struct TFormulaSettingsGuard {
    QString lineBreak = FormulaLineBreak();
    bool framing = FormulaFraming();
    ~TFormulaSettingsGuard()
    {
        SetFormulaLineBreak(lineBreak);
        FormulaFraming() = framing;
    }
};

struct TLocaleGuard {
    QLocale saved;
    explicit TLocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~TLocaleGuard() { QLocale::setDefault(saved); }
};

class CadMeasure : public cadwindowtest::CadWindowTest
{
protected:
    QToolButton *button(const char *name) const { return form->findChild<QToolButton *>(QString::fromLatin1(name)); }
    void press(Qt::Key key) { QTest::keyClick(line, key); }
    // Typed after the prompt, as the user types, then Enter.
    void typeLine(const QString &text)
    {
        line->lineEdit()->setFocus();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        press(Qt::Key_Return);
    }
    // A long point typed at once: the line's text after its prompt, then Enter.
    void enterPoint(double x, double y, double z = 0)
    {
        const QString current = line->currentText();
        line->setEditText(current.left(current.indexOf(u':') + 1) + QString::number(x, 'f', 6) + u',' + QString::number(y, 'f', 6) +
                          u',' + QString::number(z, 'f', 6));
        press(Qt::Key_Return);
    }
    // A measuring switch says what it turned on the command line; Esc brings the prompt back.
    void toggle(const char *name)
    {
        QTest::mouseClick(button(name), Qt::LeftButton);
        press(Qt::Key_Escape);
    }
    void measure(const char *word, std::initializer_list<TRpoint> points, bool enter = false)
    {
        typeLine(QString::fromLatin1(word));
        for (const TRpoint &p : points)
            enterPoint(p.x, p.y, p.z);
        if (enter)
            press(Qt::Key_Return);
    }
};

// --- results on the command line ----------------------------------------------------------------

TEST_F(CadMeasure, EveryMeasuringButtonStartsItsCommand)
{
    const struct {
        const char *button, *title;
    } cases[] = {
        {"Misura_dist_butt", "Command :DIST"},           {"Misura_ang_butt", "Command :ANGOLO"},
        {"misura_poligo_butt", "Command :PERIMETRO"},    {"misura_area_butt", "Command :AREA"},
        {"Misura_arco_butt", "Command :SVARCO"},         {"Misura_segm_circ_butt", "Command :SUPARCO"},
        {"Misura_Circonf_butt", "Command :CIRCONFERENZA"}, {"Misura_area_cerchio_butt", "Commnd :SUPCERCHIO"},
        {"invia_prop_entita_butt", "Command :ATTRMISURA"},
    };
    for (const auto &c : cases) {
        press(Qt::Key_Escape);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_TRUE(printed(QString::fromLatin1(c.title))) << c.button;
        EXPECT_EQ(form->InputActive(), 1) << c.button;
        for (const QString &l : form->CommandHistory())
            EXPECT_FALSE(l.contains(QStringLiteral("non disponibile"))) << c.button;
    }
}


// Survey points as the program draws them (a group of a symbol's lines around an unseen node at
// the point) are taken by the node snap where they stand; a click the snap cannot use says so on
// the command line and the step still waits for its point.
TEST_F(CadMeasure, NodeSnapTakesDrawnPointsAndSaysWhenItFindsNothing)
{
    TLocaleGuard c(QLocale::c());
    QTest::mouseClick(button("SnapNodobutt"), Qt::LeftButton);
    typeLine(QStringLiteral("dist"));
    ASSERT_EQ(shown(), QStringLiteral("Da punto :"));
    click(5, 5);
    EXPECT_EQ(shown(), QStringLiteral("Nessun punto di aggancio trovato - Da punto :"));
    EXPECT_EQ(form->InputActive(), 1);
    press(Qt::Key_Escape);

    auto drawPoint = [&](double x, double y) {
        form->DrawGroupHead(QStringLiteral("PUNTO_TOPOG"), 0, 8, true);
        form->DrawNode(TRpoint{x, y, 0}, 8, 0, -19, true);
        form->DrawLine(TRpoint{x - 0.5, y, 0}, TRpoint{x + 0.5, y, 0}, 8, true);
        form->DrawLine(TRpoint{x, y - 0.5, 0}, TRpoint{x, y + 0.5, 0}, 8, true);
        form->DrawGroupEnd(true);
    };
    drawPoint(10, 20);
    drawPoint(40, 60);
    form->Engine().Redraw(true);
    typeLine(QStringLiteral("dist"));
    click(10.3, 20.2);
    EXPECT_EQ(shown(), QStringLiteral("A punto :"));
    click(39.6, 60.4);
    EXPECT_EQ(shown(), QStringLiteral("Distanza  = 50.00  Command:"));
}

// Text at a point prompt that is no point is refused on the command line, not only by a beep,
// on the line the user types on next (before the same prompt, as a result stays before
// "Command:"): the step keeps waiting for the same point, and a point typed next is taken.
TEST_F(CadMeasure, TypedTextThatIsNoPointIsRefusedOnTheCommandLine)
{
    TLocaleGuard c(QLocale::c());
    const struct {
        const char *typed, *refusal;
    } cases[] = {
        {"P12", "Coordinate non valide (P12) - scrivere x,y oppure x,y,z"},
        {"3,abc", "Coordinate non valide (3,abc) - scrivere x,y oppure x,y,z"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed);
        press(Qt::Key_Escape);
        typeLine(QStringLiteral("dist"));
        ASSERT_EQ(shown(), QStringLiteral("Da punto :"));
        typeLine(QString::fromLatin1(k.typed));
        EXPECT_EQ(shown(), QString::fromLatin1(k.refusal) + QStringLiteral(" - Da punto :"));
        EXPECT_EQ(form->InputActive(), 1);
        typeLine(QStringLiteral("0,0"));
        EXPECT_EQ(shown(), QStringLiteral("A punto :"));
        typeLine(QStringLiteral("3,4"));
        EXPECT_EQ(shown(), QStringLiteral("Distanza  = 5.00  Command:"));
    }
    // With no step running nothing is refused: the line stays the command prompt's.
    const qsizetype lines = form->CommandHistory().size();
    typeLine(QStringLiteral("P12"));
    for (qsizetype i = lines; i < form->CommandHistory().size(); ++i)
        EXPECT_FALSE(form->CommandHistory().at(i).contains(QStringLiteral("Coordinate non valide")));
}

TEST_F(CadMeasure, PrintsDistancesAreasAndExpressionsByteForByte)
{
    TLocaleGuard c(QLocale::c());
    measure("DIST", {{0, 0, 0}, {3, 4, 12}});
    EXPECT_EQ(shown(), QStringLiteral("Distanza  = 13.00  Command:"));
    EXPECT_TRUE(printed(QStringLiteral("Command :DIST")));
    EXPECT_DOUBLE_EQ(form->Engine().CommandOffset, 13);

    toggle("formula_on_off_butt");
    measure("DIST", {{0, 0, 0}, {3, 4, 12}});
    EXPECT_EQ(shown(), QStringLiteral("Distanza  = (13.0000)=13.00  Command:"));

    for (const bool clockwise : {false, true}) {
        if (clockwise)
            measure("AREA", {{4, 3, 0}, {4, 0, 0}, {0, 0, 0}}, true);
        else
            measure("AREA", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, true);
        EXPECT_EQ(shown(), QStringLiteral("Area = (4.0000*1.5000)=6.00  Command:")) << "clockwise " << clockwise;
    }
    typeLine(QStringLiteral("=2*3"));
    EXPECT_EQ(shown(), QStringLiteral("Valore=6.00   Command:"));
    typeLine(QStringLiteral("=SQRT(3^2+4^2)/2"));
    EXPECT_EQ(shown(), QStringLiteral("Valore=2.50   Command:"));
}

TEST_F(CadMeasure, WritesNumbersWithThePointOnAnItalianDesktop)
{
    testsupport::ItalianDesktop italian;
    TFormulaSettingsGuard settings;
    // Results and formulas on the command line: a point, never the desktop's comma, which a point
    // prompt would take between coordinates.
    typeLine(QStringLiteral("=2*3+sqrt(16)"));
    EXPECT_EQ(shown(), QStringLiteral("Valore=10.00   Command:"));
    typeLine(QStringLiteral("=2.5*2+1E-1"));
    EXPECT_EQ(shown(), QStringLiteral("Valore=5.10   Command:"));
    measure("DIST", {{0, 0, 0}, {30, 40, 0}});
    EXPECT_EQ(shown(), QStringLiteral("Distanza  = 50.00  Command:"));
    measure("AREA", {{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true);
    EXPECT_EQ(shown(), QStringLiteral("Area = 800.00  Command:"));
    toggle("formula_on_off_butt");
    measure("AREA", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, true);
    EXPECT_EQ(shown(), QStringLiteral("Area = (4.0000*1.5000)=6.00  Command:"));
    // The key pad's decimal key types the point too.
    EXPECT_EQ(button("decimale_tasto_butt")->text(), QStringLiteral("."));
    // What the measuring dialog types into the client's window.
    auto &receiver = *new TRecordingEdit;
    receiver.setParent(form.get());
    receiver.show();
    form->SetMainReceiver(platform::winmsg::handleOf(&receiver));
    SetFormulaLineBreak(QString());
    measure("DIST", {{0, 0, 0}, {1.5, 2, 0}});
    EXPECT_EQ(receiver.text(), QStringLiteral("(2.5000)"));
}

TEST_F(CadMeasure, WritesCirclesAndArcsWithPiAsTheirDecimalsAsk)
{
    TLocaleGuard c(QLocale::c());
    form->Engine().DimDecimals = 3;
    toggle("formula_on_off_butt");
    QTest::mouseClick(button("Misura_area_cerchio_butt"), Qt::LeftButton);
    EXPECT_TRUE(printed(QStringLiteral("Commnd :SUPCERCHIO")));
    for (const TRpoint &p : {TRpoint{1, 0, 0}, TRpoint{0, 1, 0}, TRpoint{-1, 0, 0}})
        enterPoint(p.x, p.y);
    EXPECT_EQ(shown(), QStringLiteral("Area Cerchio = (3.142*1.00000*1.00000)=3.142  Command:"));
    QTest::mouseClick(button("Misura_Circonf_butt"), Qt::LeftButton);
    for (const TRpoint &p : {TRpoint{1, 0, 0}, TRpoint{0, 1, 0}, TRpoint{-1, 0, 0}})
        enterPoint(p.x, p.y);
    EXPECT_EQ(shown(), QStringLiteral("Circonferenza = (6.28319*1.00000)=6.283  Command:"));
    // A half circle: its length and the segment between it and its chord.
    QTest::mouseClick(button("Misura_arco_butt"), Qt::LeftButton);
    for (const TRpoint &p : {TRpoint{1, 0, 0}, TRpoint{0, 1, 0}, TRpoint{-1, 0, 0}})
        enterPoint(p.x, p.y);
    EXPECT_EQ(shown(), QStringLiteral("Sviluppo = (3.14159*1.00000)=3.142  Command:"));
    QTest::mouseClick(button("Misura_segm_circ_butt"), Qt::LeftButton);
    for (const TRpoint &p : {TRpoint{1, 0, 0}, TRpoint{0, 1, 0}, TRpoint{-1, 0, 0}})
        enterPoint(p.x, p.y);
    EXPECT_EQ(shown(), QStringLiteral("Area segmento = (1.00000*1.00000*(3.14159/2-sin(3.14159/2)*cos(3.14159/2)))=1.571  Command:"));
}

TEST_F(CadMeasure, MeasuresAnglesInTheDrawingsUnitAndKeepsThemForRotate)
{
    TLocaleGuard c(QLocale::c());
    const struct {
        double halfTurn;
        TRpoint first, second;
        const char *text;
    } cases[] = {
        {180, {1, 0, 0}, {0, 1, 0}, "90.00"},
        {200, {1, 0, 0}, {0, 1, 0}, "100.00"},
        {180, {0, 1, 0}, {1, 0, 0}, "270.00"},
        {200, {0, 1, 0}, {1, 0, 0}, "300.00"},
    };
    for (const auto &c : cases) {
        form->Engine().HalfTurn = c.halfTurn;
        QTest::mouseClick(button("Misura_ang_butt"), Qt::LeftButton);
        EXPECT_TRUE(printed(QStringLiteral("Command :ANGOLO")));
        enterPoint(0, 0);
        enterPoint(c.first.x, c.first.y);
        enterPoint(c.second.x, c.second.y);
        EXPECT_EQ(shown(), QStringLiteral("Angolo  = ") + QString::fromLatin1(c.text) + QChar(176) + QStringLiteral("  Command:"));
    }
    EXPECT_NEAR(form->Engine().CommandAngle, 3 * M_PI / 2, 1e-12);
}

TEST_F(CadMeasure, ScalesLengthsByTheDimensionScaleAndAreasByItsSquare)
{
    TLocaleGuard c(QLocale::c());
    form->Engine().DimScale = 1000;
    toggle("formula_on_off_butt");
    measure("DIST", {{0, 0, 0}, {3, 4, 0}});
    EXPECT_EQ(shown(), QStringLiteral("Distanza  = (5000.0000)=5000.00  Command:"));
    EXPECT_DOUBLE_EQ(form->Engine().CommandOffset, 5);
    measure("AREA", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, true);
    EXPECT_EQ(shown(), QStringLiteral("Area = (4000.0000*1500.0000)=6000000.00  Command:"));

    // A picked circle of radius 2: its area with the squared scale on the line too (mended: the
    // scale went back before the line was written, which showed the area scaled once), its
    // circumference with the scale.
    toggle("formula_on_off_butt");
    form->DrawCircle3P({2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, 1, true);
    form->Engine().ZoomWindow({-5, -5, 0}, {5, 5, 0}, 2);
    QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
    click(0, -2);
    EXPECT_EQ(shown(), QStringLiteral("AREA = ") + QString::number(M_PI * 4e6, 'f', 2) + QStringLiteral("  Command:"));
    toggle("Perim_on_off_butt");
    QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
    click(0, -2);
    EXPECT_EQ(shown(), QStringLiteral("PERIMETRO = ") + QString::number(M_PI * 4000, 'f', 2) + QStringLiteral("  Command:"));
}

TEST_F(CadMeasure, DeliversNothingForTooFewPointsOrADegenerateCircle)
{
    measure("AREA", {{0, 0, 0}, {4, 0, 0}}, true);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    QTest::mouseClick(button("Misura_area_cerchio_butt"), Qt::LeftButton);
    for (const TRpoint &p : {TRpoint{0, 0, 0}, TRpoint{1, 1, 0}, TRpoint{2, 2, 0}})
        enterPoint(p.x, p.y);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    // An undelivered measure is freed by the next one.
    QPointer<TDialogo_misura> left = form->CurrentMeasure();
    ASSERT_TRUE(left);
    typeLine(QStringLiteral("DIST"));
    EXPECT_FALSE(left);
    EXPECT_TRUE(form->CurrentMeasure());
}

// The switches count as they stood when the measure began.
TEST_F(CadMeasure, ReadsTheSwitchesWhenTheMeasureStarts)
{
    TLocaleGuard c(QLocale::c());
    measure("AREA", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
    QTest::mouseClick(button("formula_on_off_butt"), Qt::LeftButton);
    QTest::mouseClick(button("Evidenzia_mis_on_off_butt"), Qt::LeftButton);
    const int32_t before = form->Engine().Entities->LastIndex();
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Area = 6.00  Command:"));
    EXPECT_EQ(form->Engine().Entities->LastIndex(), before);
    measure("AREA", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
    QTest::mouseClick(button("formula_on_off_butt"), Qt::LeftButton);
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Area = (4.0000*1.5000)=6.00  Command:"));
    EXPECT_GT(form->Engine().Entities->LastIndex(), before);
}

// Mended: one current measure for the whole library, so a measure started in a second window
// took the first window's place. Each window keeps its own.
TEST_F(CadMeasure, EachWindowKeepsItsOwnMeasure)
{
    TLocaleGuard c(QLocale::c());
    std::unique_ptr<TFormcad> other(TFormcad::CreateHosted(nullptr, false, 0));
    other->resize(600, 400);
    other->SetWindowBounds(0, 0, 600, 400);
    auto *otherLine = other->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    typeLine(QStringLiteral("DIST"));
    enterPoint(0, 0, 0);
    const QPointer<TDialogo_misura> mine = form->CurrentMeasure();
    ASSERT_TRUE(mine);
    otherLine->lineEdit()->setFocus();
    QTest::keyClicks(otherLine, QStringLiteral("AREA"));
    QTest::keyClick(otherLine, Qt::Key_Return);
    EXPECT_TRUE(other->CurrentMeasure());
    EXPECT_NE(other->CurrentMeasure(), mine.data());
    EXPECT_TRUE(mine);
    line->lineEdit()->setFocus();
    enterPoint(3, 4, 12);
    EXPECT_EQ(shown(), QStringLiteral("Distanza  = 13.00  Command:"));
    EXPECT_FALSE(mine);
}

// The readers of the command line used by the key actions.
TEST_F(CadMeasure, ReadsTheLabelAndTheValueOfTheCommandLine)
{
    const struct {
        const char *line, *label, *value;
    } cases[] = {
        {"Dist1 :5", "DIST1", "5"}, {":abc", "", "ABC"}, {"Command :", "COMMAND", ""},
        {"no colon", "", ""},       {" a : b : c ", "A", "B : C"}, {"Command := 2*x", "COMMAND", "= 2*X"},
    };
    for (const auto &c : cases) {
        line->setEditText(QString::fromLatin1(c.line));
        EXPECT_EQ(form->CommandLineLabel(), QString::fromLatin1(c.label)) << c.line;
        EXPECT_EQ(form->CommandLineValue(), QString::fromLatin1(c.value)) << c.line;
    }
}

// An expression that cannot be evaluated says why on the command line, on the line made ready
// for the next entry: what is typed next is a new entry, not text appended to the refused one.
TEST_F(CadMeasure, SaysWhyAnExpressionFailsAndClearsTheLine)
{
    TLocaleGuard c(QLocale::c());
    const struct {
        const char *typed, *reason;
    } cases[] = {
        {"=1/0", "Divisione per zero in virgola mobile"},
        {"=abc+", "Identificatore sconosciuto ABC"},
        {"=1e300*1e300", "Overflow in virgola mobile"},
        {"=1+", "Fine dei fattori inaspettata"},
        {"=1 DIV 0", "Divisione per zero"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed);
        typeLine(QString::fromLatin1(k.typed));
        EXPECT_EQ(shown(), QString::fromLatin1(k.reason) + QStringLiteral(" - Command :"));
        EXPECT_EQ(form->MessageHint()->Text(), QString::fromLatin1(k.reason));
        typeLine(QStringLiteral("=2*3"));
        EXPECT_EQ(shown(), QStringLiteral("Valore=6.00   Command:"));
    }
    // At a point prompt the step's prompt comes back, and the point typed next is taken.
    typeLine(QStringLiteral("dist"));
    typeLine(QStringLiteral("=1/0"));
    EXPECT_EQ(shown(), QStringLiteral("Divisione per zero in virgola mobile - Da punto :"));
    typeLine(QStringLiteral("0,0"));
    typeLine(QStringLiteral("3,4"));
    EXPECT_EQ(shown(), QStringLiteral("Distanza  = 5.00  Command:"));
}

// Coordinates beyond the range of the window's number dialogs (1e10) are refused with a line,
// as text that is no point is; a word that is neither a command nor a point is said too, and a
// point typed with no step running leaves the command prompt for the next entry.
TEST_F(CadMeasure, PointsBeyondTheRangeAndUnknownWordsAreRefusedOnTheCommandLine)
{
    TLocaleGuard c(QLocale::c());
    typeLine(QStringLiteral("dist"));
    for (const char *typed : {"1e300,1e300", "1e11,0", "0,-1e11", "0,0,2e10"}) {
        SCOPED_TRACE(typed);
        typeLine(QString::fromLatin1(typed));
        EXPECT_EQ(shown(), QStringLiteral("Coordinate fuori intervallo (") + QString::fromLatin1(typed) +
                               QStringLiteral(") - ammessi valori da -1e10 a 1e10 - Da punto :"));
        EXPECT_EQ(form->InputActive(), 1);
    }
    // The edges of the range are points; a relative point that lands beyond it is not.
    typeLine(QStringLiteral("-1e10,1e10"));
    EXPECT_EQ(shown(), QStringLiteral("A punto :"));
    typeLine(QStringLiteral("@0,1"));
    EXPECT_EQ(shown(), QStringLiteral("Coordinate fuori intervallo (@0,1) - ammessi valori da -1e10 a 1e10 - A punto :"));
    press(Qt::Key_Escape);

    typeLine(QStringLiteral("abc"));
    EXPECT_EQ(shown(), QStringLiteral("Comando sconosciuto (abc) - Command :"));
    typeLine(QStringLiteral("12,5"));
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    typeLine(QStringLiteral("1e300,0"));
    EXPECT_EQ(shown(), QStringLiteral("Coordinate fuori intervallo (1e300,0) - ammessi valori da -1e10 a 1e10 - Command :"));
    // A ':' typed is shown as a ratio sign, so the prompt still ends at the line's first ':' and
    // a command typed after the refusal runs.
    typeLine(QStringLiteral("a:b"));
    EXPECT_EQ(shown(), QStringLiteral("Comando sconosciuto (a\u2236b) - Command :"));
    typeLine(QStringLiteral("dist"));
    EXPECT_EQ(shown(), QStringLiteral("Da punto :"));
}

// ZOOM, W and Enter, then two corners each ended by Enter: the Enter after the option letter
// neither ends the window step nor lets the corners run together.
TEST_F(CadMeasure, ZoomWindowCornersTypedAfterTheOptionEachEndAtEnter)
{
    TLocaleGuard c(QLocale::c());
    Tcadeng &e = form->Engine();
    form->DrawLine({0, 0, 0}, {3000, 3000, 0}, 1, true);
    e.ZoomWindow({0, 0, 0}, {3000, 3000, 0}, 2);
    typeLine(QStringLiteral("zoom"));
    type(QStringLiteral("w"));
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Primo angolo finestra :"));
    typeLine(QStringLiteral("980,2080"));
    EXPECT_EQ(shown(), QStringLiteral("Secondo angolo finestra :"));
    typeLine(QStringLiteral("1320,2320"));
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_LE(e.WorldMin.x, 980 + 1e-6);
    EXPECT_GE(e.WorldMax.x, 1320 - 1e-6);
    EXPECT_LE(e.WorldMin.y, 2080 + 1e-6);
    EXPECT_GE(e.WorldMax.y, 2320 - 1e-6);
    EXPECT_LT(e.WorldMax.x - e.WorldMin.x, 1000);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
}

TEST_F(CadMeasure, IdentifiesEachPointOnTheCommandLine)
{
    typeLine(QStringLiteral("ID"));
    enterPoint(1, 2, 3);
    enterPoint(4.5, 5, 6);
    EXPECT_EQ(shown(), QStringLiteral("ID=   X=4.500000   Y=5.000000   Z=6.000000   Punto:"));
    press(Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
}

// --- delivery to the client ------------------------------------------------------------------

TEST_F(CadMeasure, TypesTheResultIntoTheReceiverFramedWithTheFocusLent)
{
    TLocaleGuard c(QLocale::c());
    TFormulaSettingsGuard settings;
    // The client's control lives in the window that hosts the CAD window.
    auto &receiver = *new TRecordingEdit;
    receiver.setParent(form.get());
    receiver.show();
    form->SetMainReceiver(platform::winmsg::handleOf(&receiver));
    SetFormulaLineBreak(QStringLiteral("\r"));
    FormulaFraming() = true;
    measure("DIST", {{0, 0, 0}, {3, 4, 12}});
    const QList<int> text = {1, '1', '3', '.', '0', '0', 13, 2};
    EXPECT_EQ(receiver.codes, text);
    // The receiver held the focus for the text; the end mark comes after the focus went back.
    EXPECT_TRUE(receiver.focused.at(1) && receiver.focused.at(6));
    EXPECT_FALSE(receiver.focused.last());
    EXPECT_EQ(shown(), QStringLiteral("Command :"));

    // A receiver that is gone takes nothing, and the window goes on.
    delete &receiver;
    measure("DIST", {{0, 0, 0}, {3, 4, 0}});
    EXPECT_EQ(shown(), QStringLiteral("Command :"));
    EXPECT_FALSE(form->CurrentMeasure());
    typeLine(QStringLiteral("=2*3"));
    EXPECT_EQ(shown(), QStringLiteral("Valore=6.00   Command:"));
}

// --- entities picked -------------------------------------------------------------------------

TEST_F(CadMeasure, MeasuresPickedTextsLinesAndClosedPolylinesWithArcs)
{
    TLocaleGuard c(QLocale::c());
    testsupport::ScriptedDialogs boxes;
    form->DrawText({10, 10, 0}, 1, QStringLiteral("12.50"), 1, 0, false, true);
    form->DrawText({10, 20, 0}, 1, QStringLiteral("12,50"), 1, 0, false, true);
    form->DrawLine({30, 0, 0}, {30, 8, 0}, 1, true);
    form->Engine().ZoomWindow({-20, -20, 0}, {60, 60, 0}, 2);
    const auto pick = [&](double x, double y) {
        QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
        EXPECT_TRUE(printed(QStringLiteral("Command :ATTRMISURA")));
        click(x, y);
    };
    pick(10.2, 10.3);
    EXPECT_EQ(shown(), QStringLiteral("AREA = 12.50  Command:"));
    pick(10.2, 20.3);
    EXPECT_EQ(shown(), QStringLiteral("AREA = <12,50>  Command:"));
    pick(30, 4);
    EXPECT_EQ(shown(), QStringLiteral("AREA = Area non definita per un segmento  Command:"));
    toggle("Perim_on_off_butt");
    pick(30, 4);
    EXPECT_EQ(shown(), QStringLiteral("PERIMETRO = 8.00  Command:"));
    toggle("Area_on_off_butt");

    // A 10 x 10 square whose top side is a half circle bulging out and whose right side is a
    // half circle bulging in: 100 + pi 25 / 2 - pi 25 / 2.
    form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, 1, true);
    form->DrawLine({0, 0, 0}, {10, 0, 0}, 1, true);
    form->DrawArc3P({10, 0, 0}, {5, 5, 0}, {10, 10, 0}, 1, true);
    form->DrawArc3P({10, 10, 0}, {5, 15, 0}, {0, 10, 0}, 1, true);
    form->DrawLine({0, 10, 0}, {0, 0, 0}, 1, true);
    form->DrawGroupEnd(true);
    toggle("formula_on_off_butt");
    toggle("Evidenzia_mis_on_off_butt");
    const int32_t before = form->Engine().Entities->LastIndex();
    pick(0, 5);
    const QString result = shown();
    ASSERT_TRUE(result.startsWith(QStringLiteral("AREA = (")));
    EXPECT_TRUE(result.endsWith(QStringLiteral(")=100.00  Command:"))) << result.toStdString();
    // The highlight: a filled group on layer 999, fill style 5 with the layer's style and the
    // outline, labelled with the area, whose outline (arcs one point a degree) encloses it.
    bool filled = false, styled = false;
    QString label;
    double twiceArea = 0;
    for (int32_t i = before + 1; i <= form->Engine().Entities->LastIndex(); ++i) {
        const TEntityRecord *r = form->Engine().Entities->RecordAt(i);
        if (!r)
            continue;
        if (r->type() == etGroupHead)
            filled = filled || (r->groupName() == QLatin1String("CAMPITURA") && r->layer() == 999);
        else if (r->type() == etFillEnd)
            styled = r->layer() == 999 && r->byteAt(29) == 5 && r->byteAt(30) == 1 && r->byteAt(31) == 1;
        else if (r->type() == etText)
            label = r->text();
        else if (r->type() == etLine)
            twiceArea += r->p1().x * r->p2().y - r->p2().x * r->p1().y;
    }
    EXPECT_TRUE(filled);
    EXPECT_TRUE(styled);
    EXPECT_EQ(label, QStringLiteral("Area= 100.00"));
    EXPECT_NEAR(std::fabs(twiceArea) / 2, 100, 0.05);

    // An open polyline has no area.
    form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, 1, true);
    form->DrawLine({40, 0, 0}, {50, 0, 0}, 1, true);
    form->DrawLine({50, 0, 0}, {50, 10, 0}, 1, true);
    form->DrawGroupEnd(true);
    boxes.expectMessage(platform::dialogs::Abort);
    pick(50, 5);
    EXPECT_EQ(boxes.messages(), QStringList{QStringLiteral("La curva non definisce una superficie chiusa")});
}

// A DXF inserted into the drawing is one group: a pick selects all of it, and what is measured
// is what the pick hit, the closed outline of lines and arcs it lies on or the circle. What
// cannot be measured says why, never an empty value.
TEST_F(CadMeasure, MeasuresTheOutlineOrCirclePickedInAnInsertedDxf)
{
    TLocaleGuard c(QLocale::c());
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("lotto.dxf"));
    // A 40 x 30 rectangle whose right side is a half circle bulging out (1200 + pi 15^2 / 2), a
    // circle of radius 5, an open polyline and a point.
    const QStringList pairs = {
        "0", "SECTION", "2", "ENTITIES",
        "0", "LWPOLYLINE", "8", "0", "90", "4", "70", "1",
        "10", "0", "20", "0", "10", "40", "20", "0", "42", "1", "10", "40", "20", "30", "10", "0", "20", "30",
        "0", "CIRCLE", "8", "0", "10", "100", "20", "10", "40", "5",
        "0", "LWPOLYLINE", "8", "0", "90", "3", "70", "0",
        "10", "0", "20", "100", "10", "50", "20", "100", "10", "50", "20", "150",
        "0", "POINT", "8", "0", "10", "200", "20", "0",
        "0", "ENDSEC", "0", "EOF"};
    testsupport::writeBytes(dxf, pairs.join(u'\n').toLatin1() + '\n');
    testsupport::ScriptedDialogs boxes;
    boxes.expectFile(dxf, 1);
    QTest::mouseClick(button("InsertFilebutt"), Qt::LeftButton);
    ASSERT_TRUE(boxes.allUsed());
    const auto pick = [&](double x, double y) {
        QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
        click(x, y);
        return shown();
    };
    EXPECT_EQ(pick(20, 0), QStringLiteral("AREA = 1553.43  Command:"));
    EXPECT_EQ(pick(55, 15), QStringLiteral("AREA = 1553.43  Command:"));
    EXPECT_EQ(pick(105, 10), QStringLiteral("AREA = 78.54  Command:"));
    EXPECT_EQ(pick(200, 0), QStringLiteral("AREA = Area non definita per questo oggetto  Command:"));
    boxes.expectMessage(platform::dialogs::Abort);
    EXPECT_EQ(pick(50, 120), QStringLiteral("AREA = La curva non definisce una superficie chiusa  Command:"));
    toggle("Perim_on_off_butt");
    EXPECT_EQ(pick(0, 15), QStringLiteral("PERIMETRO = 157.12  Command:"));
    EXPECT_EQ(pick(105, 10), QStringLiteral("PERIMETRO = 31.42  Command:"));
    toggle("Area_on_off_butt");
    EXPECT_TRUE(boxes.allUsed());
}

// The segments a measure draws and its rubber band go when the measure ends, delivered or
// cancelled: the drawing looks as a redraw shows it.
TEST_F(CadMeasure, MeasuringLeavesNothingDrawnWhenItEnds)
{
    form->DrawLine({0, 0, 0}, {40, 30, 0}, 1, true);
    form->Engine().ZoomWindow({-10, -10, 0}, {50, 40, 0}, 2);
    form->Engine().Redraw(true);
    TCadImage *surface = form->Surface();
    const auto sweep = [&](const std::vector<TRpoint> &points) {
        for (const TRpoint &p : points) {
            QTest::mouseMove(surface, form->ViewToPixel(p));
            click(p.x, p.y);
        }
    };
    const QImage clean = surface->Surface().copy();
    typeLine(QStringLiteral("dist"));
    sweep({{5, 5, 0}, {20, 5, 0}});
    EXPECT_TRUE(shown().startsWith(QStringLiteral("Distanza ")));
    EXPECT_EQ(surface->Surface(), clean);
    QTest::mouseClick(button("misura_poligo_butt"), Qt::LeftButton);
    sweep({{5, 5, 0}, {20, 5, 0}, {20, 20, 0}});
    press(Qt::Key_Return);
    EXPECT_TRUE(shown().startsWith(QStringLiteral("Perimetro ")));
    EXPECT_EQ(surface->Surface(), clean);
    typeLine(QStringLiteral("area"));
    sweep({{5, 5, 0}, {20, 5, 0}, {20, 20, 0}});
    press(Qt::Key_Escape);
    EXPECT_EQ(surface->Surface(), clean);
}

// Mended: the points of a picked outline went into the engine's fixed input buffer of 262,144
// points; a longer outline is measured whole.
TEST_F(CadMeasure, MeasuresPickedOutlinesLongerThanTheInputBuffer)
{
    TLocaleGuard c(QLocale::c());
    Tcadeng &e = form->Engine();
    const int segments = 132000; // 264,000 chain points
    const double r = 100;
    e.AddPolylineHead(1, false, true);
    TEntityRecord rec;
    const auto at = [&](int i) {
        const double a = 2 * M_PI * i / segments;
        return TRpoint{r * std::cos(a), r * std::sin(a), 0};
    };
    for (int i = 0; i < segments; ++i)
        e.AddLine(at(i), at(i + 1), 1, true, rec);
    e.AddGroupEnd(true);
    e.ZoomWindow({-150, -150, 0}, {150, 150, 0}, 2);
    const double area = 0.5 * segments * r * r * std::sin(2 * M_PI / segments);
    const double length = segments * 2 * r * std::sin(M_PI / segments);
    QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
    click(-100, 0);
    EXPECT_EQ(shown(), QStringLiteral("AREA = ") + QString::number(area, 'f', 2) + QStringLiteral("  Command:"));
    toggle("Perim_on_off_butt");
    QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
    click(-100, 0);
    EXPECT_EQ(shown(), QStringLiteral("PERIMETRO = ") + QString::number(length, 'f', 2) + QStringLiteral("  Command:"));
}

// --- key pad ---------------------------------------------------------------------------------

TEST_F(CadMeasure, KeyPadTypesItsKeysOnTheLineOrIntoTheReceiver)
{
    TLocaleGuard c(QLocale::c());
    const char *const keys[] = {"parantesiapri_tasto_butt", "Somma_tasto_butt", "Meno_tasto_butt", "parantesichiudi_tasto_butt",
                                "Dividi_tasto_butt", "Prodotto_tasto_butt", "Chr124_tasto_butt", "cifra1_tasto_butt",
                                "cifra2_tasto_butt", "cifra3_tasto_butt", "cifra4_tasto_butt", "cifra5_tasto_butt",
                                "cifra6_tasto_butt", "cifra7_tasto_butt", "cifra8_tasto_butt", "cifra9_tasto_butt",
                                "cifra0_tasto_butt", "decimale_tasto_butt", "Uguale_tasto_butt"};
    const char *const captions[] = {"(", "+", "-", ")", "/", "*", "|", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", "="};
    for (size_t i = 0; i < std::size(keys); ++i) {
        ASSERT_TRUE(button(keys[i])) << keys[i];
        EXPECT_EQ(button(keys[i])->text(), QString::fromLatin1(captions[i])) << keys[i];
    }
    EXPECT_EQ(button("Chr124_tasto_butt")->toolTip(), QStringLiteral("Riga giu'"));

    // No receiver: the keys write "=(2+3)*4" on the line and "|" presses Enter.
    for (const char *k : {"Uguale_tasto_butt", "parantesiapri_tasto_butt", "cifra2_tasto_butt", "Somma_tasto_butt", "cifra3_tasto_butt",
                          "parantesichiudi_tasto_butt", "Prodotto_tasto_butt", "cifra4_tasto_butt"})
        QTest::mouseClick(button(k), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("Command :=(2+3)*4"));
    QTest::mouseClick(button("Chr124_tasto_butt"), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("Valore=20.00   Command:"));

    // With a receiver every key goes there with the line break; nothing while a step runs.
    TFormulaSettingsGuard settings;
    // The client's control lives in the window that hosts the CAD window.
    auto &receiver = *new TRecordingEdit;
    receiver.setParent(form.get());
    receiver.show();
    form->SetMainReceiver(platform::winmsg::handleOf(&receiver));
    SetFormulaLineBreak(QStringLiteral("\r"));
    FormulaFraming() = false;
    QList<int> typed;
    for (size_t i = 0; i < std::size(keys); ++i) {
        QTest::mouseClick(button(keys[i]), Qt::LeftButton);
        typed << captions[i][0] << 13;
    }
    EXPECT_EQ(receiver.codes, typed);
    for (const QString &l : form->CommandHistory())
        EXPECT_FALSE(l.contains(QStringLiteral("non disponibile"))) << l.toStdString();
    typeLine(QStringLiteral("DIST"));
    QTest::mouseClick(button("cifra5_tasto_butt"), Qt::LeftButton);
    EXPECT_EQ(receiver.codes, typed);
}

// --- outside checks --------------------------------------------------------------------------

// The measurements, one JSON line each, judged by shapely and numpy in the Python script.
void checkWithShapely(const QByteArray &cases)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TVX_TESTS_DIR "/cadserver/window/measure_check.py")});
    python.write(cases);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString() << python.readAllStandardError().toStdString();
}

TEST_F(CadMeasure, RandomFiguresAgreeWithShapelyAndTheirFormulasWithTheValues)
{
    TLocaleGuard c(QLocale::c());
    form->Engine().DimDecimals = 4;
    toggle("formula_on_off_butt");
    QRandomGenerator random(4711);
    const auto coordinate = [&] { return std::round((random.generateDouble() * 200 - 100) * 1000) / 1000; };
    QByteArray cases;
    const auto record = [&](const char *kind, const QList<TRpoint> &points, const QString &label) {
        const QString text = shown();
        EXPECT_TRUE(text.startsWith(label) && text.endsWith(QStringLiteral("  Command:"))) << text.toStdString();
        const QString body = text.mid(label.size(), text.size() - label.size() - 10);
        const qsizetype eq = body.lastIndexOf(u'=');
        QJsonArray pts;
        for (const TRpoint &p : points)
            pts.append(QJsonArray{p.x, p.y, p.z});
        QJsonObject o{{"kind", kind}, {"points", pts}, {"value", body.mid(eq + 1)}, {"formula", body.left(eq).mid(1).chopped(1)}};
        cases += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    };
    for (int n = 0; n < 12; ++n) {
        // A star-shaped polygon (so simple), both ways round, one vertex repeated.
        QList<TRpoint> polygon;
        const int count = 4 + n % 7;
        const double cx = coordinate(), cy = coordinate();
        for (int k = 0; k < count; ++k) {
            const double a = 2 * M_PI * (k + random.generateDouble() * 0.8) / count, r = 5 + random.generateDouble() * 50;
            polygon.append({std::round((cx + r * std::cos(a)) * 1000) / 1000, std::round((cy + r * std::sin(a)) * 1000) / 1000, 0});
        }
        if (n % 3 == 0)
            polygon.insert(2, polygon.at(2));
        if (n % 2)
            std::reverse(polygon.begin(), polygon.end());
        typeLine(QStringLiteral("AREA"));
        for (const TRpoint &p : polygon)
            enterPoint(p.x, p.y);
        press(Qt::Key_Return);
        record("area", polygon, QStringLiteral("Area = "));
        QTest::mouseClick(button("misura_poligo_butt"), Qt::LeftButton);
        for (const TRpoint &p : polygon)
            enterPoint(p.x, p.y);
        press(Qt::Key_Return);
        record("length", polygon, QStringLiteral("Perimetro  = "));
        const QList<TRpoint> three = {polygon[0], polygon[1], polygon[polygon.size() - 1]};
        const struct {
            const char *button, *kind, *label;
        } arcs[] = {{"Misura_area_cerchio_butt", "circle_area", "Area Cerchio = "},
                    {"Misura_Circonf_butt", "circumference", "Circonferenza = "},
                    {"Misura_arco_butt", "arc_length", "Sviluppo = "},
                    {"Misura_segm_circ_butt", "segment_area", "Area segmento = "}};
        for (const auto &a : arcs) {
            QTest::mouseClick(button(a.button), Qt::LeftButton);
            for (const TRpoint &p : three)
                enterPoint(p.x, p.y);
            record(a.kind, three, QString::fromLatin1(a.label));
        }
    }
    checkWithShapely(cases);
}

// Closed polylines of lines and arcs (bulging out and in, some arcs drawn against the outline's
// direction), both ways round, picked with the formula on for their areas and perimeters.
TEST_F(CadMeasure, PickedOutlinesWithArcsAgreeWithShapelyAndTheirFormulasWithTheValues)
{
    TLocaleGuard c(QLocale::c());
    form->Engine().DimDecimals = 4;
    toggle("formula_on_off_butt");
    QRandomGenerator random(815);
    QByteArray cases;
    for (int n = 0; n < 10; ++n) {
        // A star-shaped outline round its own centre, away from the others.
        const double cx = 1000.0 * n, cy = 500;
        const int count = 4 + n % 5;
        QList<TRpoint> corners;
        for (int k = 0; k < count; ++k) {
            const double a = 2 * M_PI * (k + 0.2 + random.generateDouble() * 0.6) / count, r = 20 + random.generateDouble() * 30;
            corners.append({std::round((cx + r * std::cos(a)) * 1000) / 1000, std::round((cy + r * std::sin(a)) * 1000) / 1000, 0});
        }
        if (n % 2)
            std::reverse(corners.begin(), corners.end());
        form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, 1, true);
        QJsonArray pieces;
        TRpoint straight{};
        for (int k = 0; k < count; ++k) {
            const TRpoint s = corners[k], e = corners[(k + 1) % count];
            const auto pt = [](const TRpoint &p) { return QJsonArray{p.x, p.y, 0}; };
            // Every other side (never the first) is an arc through a point off the chord's
            // middle, out or in by up to a fifth of the chord.
            if (k % 2 == 1) {
                const double dx = e.x - s.x, dy = e.y - s.y, bulge = (random.generateDouble() * 0.4 - 0.2);
                const TRpoint m{(s.x + e.x) / 2 - dy * bulge, (s.y + e.y) / 2 + dx * bulge, 0};
                if (k % 4 == 3)
                    form->DrawArc3P(e, m, s, 1, true);
                else
                    form->DrawArc3P(s, m, e, 1, true);
                pieces.append(QJsonArray{pt(s), pt(m), pt(e)});
            } else {
                form->DrawLine(s, e, 1, true);
                pieces.append(QJsonArray{pt(s), pt(e)});
                if (k == 0)
                    straight = TRpoint{(s.x + e.x) / 2, (s.y + e.y) / 2, 0};
            }
        }
        form->DrawGroupEnd(true);
        form->Engine().ZoomWindow({cx - 60, cy - 60, 0}, {cx + 60, cy + 60, 0}, 2);
        QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
        click(straight.x, straight.y);
        const QString text = shown(), label = QStringLiteral("AREA = ");
        EXPECT_TRUE(text.startsWith(label + u'(') && text.endsWith(QStringLiteral("  Command:"))) << text.toStdString();
        const QString body = text.mid(label.size(), text.size() - label.size() - 10);
        const qsizetype eq = body.lastIndexOf(u'=');
        QJsonObject o{{"kind", "outline_area"}, {"pieces", pieces}, {"value", body.mid(eq + 1)}, {"formula", body.left(eq).mid(1).chopped(1)}};
        cases += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        // The same outline's perimeter.
        toggle("Perim_on_off_butt");
        QTest::mouseClick(button("invia_prop_entita_butt"), Qt::LeftButton);
        click(straight.x, straight.y);
        const QString perimeter = shown(), perimeterLabel = QStringLiteral("PERIMETRO = ");
        EXPECT_TRUE(perimeter.startsWith(perimeterLabel + u'(')) << perimeter.toStdString();
        const QString lengthBody = perimeter.mid(perimeterLabel.size(), perimeter.size() - perimeterLabel.size() - 10);
        const qsizetype at = lengthBody.lastIndexOf(u'=');
        o = QJsonObject{{"kind", "outline_length"}, {"pieces", pieces}, {"value", lengthBody.mid(at + 1)},
                        {"formula", lengthBody.left(at).mid(1).chopped(1)}};
        cases += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        EXPECT_NEAR(form->Engine().CommandOffset, lengthBody.mid(at + 1).toDouble(), 6e-5) << perimeter.toStdString();
        toggle("Area_on_off_butt");
    }
    checkWithShapely(cases);
}

} // namespace
