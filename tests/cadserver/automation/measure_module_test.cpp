// Measurements delivered by the real CAD server module to a client's edit control: the module is
// created by class identifier, the client sets its receiver, line break and framing, and the
// commands run through the command line member and the measuring tool bar.
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/kelvastmodule.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

using kelvast::IComKelvast;
using kelvast::IKelvastErrorInfo;
using kelvast::THwnd;

namespace {

// The client's hidden edit control: every character it is sent, and whether it had the focus.
class TClientEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QList<int> codes;
    QList<bool> focused;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        codes.append(platform::winmsg::charCodeOf(e));
        focused.append(QApplication::focusWidget() == this);
        QLineEdit::keyPressEvent(e);
    }
};

QList<int> codesOf(const QString &text)
{
    QList<int> codes;
    for (const QChar c : text)
        codes.append(c.unicode());
    return codes;
}

class MeasureWithModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        edit = new TClientEdit(host.get());
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(host.get()), false, &window), platform::S_OK);
        cadWindow = platform::winmsg::widgetOf(window);
        ASSERT_NE(cadWindow, nullptr);
        ASSERT_EQ(cad->mostra(), platform::S_OK);
        ASSERT_EQ(cad->ModificaDimFormCad(0, 0, 900, 700), platform::S_OK);
        line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
        ASSERT_EQ(cad->set_handle(platform::winmsg::handleOf(edit)), platform::S_OK);
        ASSERT_EQ(cad->set_salto_riga_formule(QStringLiteral("\r")), platform::S_OK);
        ASSERT_EQ(cad->Setta_Inizio_Fine_Blocco_MisureLumbra(true), platform::S_OK);
    }
    void TearDown() override
    {
        if (cad) {
            cad->Setta_Inizio_Fine_Blocco_MisureLumbra(false);
            cad->set_salto_riga_formule(QString());
        }
        cad.reset();
        host.reset();
        QLocale::setDefault(QLocale::system());
    }
    void run(std::initializer_list<const char *> inputs)
    {
        for (const char *in : inputs)
            ASSERT_EQ(cad->InputRigaComando(QString::fromLatin1(in)), platform::S_OK) << in;
    }
    QList<int> framed(const QString &text) { return QList<int>{1} + codesOf(text) + QList<int>{13, 2}; }
    // Typed on the CAD window's command line after its prompt, as the user types, then Enter.
    void type(const QString &text)
    {
        line->lineEdit()->setFocus();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(line, Qt::Key_Return);
    }
    void typeAll(std::initializer_list<const char *> inputs)
    {
        for (const char *in : inputs)
            type(QString::fromLatin1(in));
    }
    // The measuring panel's buttons; a switch says what it turned on the command line, Esc brings
    // the prompt back.
    void click(const char *name, bool escape = false)
    {
        QWidget *b = cadWindow->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        if (escape)
            QTest::keyClick(line, Qt::Key_Escape);
    }

    platform::TComPtr<IComKelvast> cad;
    std::unique_ptr<QWidget> host;
    TClientEdit *edit = nullptr;
    QWidget *cadWindow = nullptr;
    QComboBox *line = nullptr;
};

TEST_F(MeasureWithModule, TypesEveryCharacterOfValuesAndFormulasFramed)
{
    run({"DIST", "0,0,0", "3,4,12"});
    EXPECT_EQ(edit->codes, framed(QStringLiteral("13.00")));
    // The client's control holds the focus for the text, not for the end mark.
    EXPECT_EQ(edit->focused, (QList<bool>{true, true, true, true, true, true, true, false}));

    edit->codes.clear();
    // The formula switch of the measuring panel, then the area of a triangle.
    QWidget *formula = cadWindow->findChild<QWidget *>(QStringLiteral("formula_on_off_butt"));
    ASSERT_NE(formula, nullptr);
    QTest::mouseClick(formula, Qt::LeftButton);
    run({"AREA", "0,0", "4,0", "4,3", ""});
    EXPECT_EQ(edit->codes, framed(QStringLiteral("(4.0000*1.5000)")));

    edit->codes.clear();
    run({"=2*3"});
    EXPECT_TRUE(edit->codes.isEmpty());
    EXPECT_EQ(line->currentText(), QStringLiteral("Valore=6.00   Command:"));
}

TEST_F(MeasureWithModule, RunsTheMeasuringBarAndReportsExpressionErrors)
{
    QString hint;
    // Bar 9: its first buttons are the distance and angle measures.
    ASSERT_EQ(cad->EseguiClickToolbar(9, 1, &hint), platform::S_OK);
    EXPECT_FALSE(hint.isEmpty());
    EXPECT_TRUE(line->currentText().contains(QStringLiteral("punto"), Qt::CaseInsensitive)) << line->currentText().toStdString();
    run({"0,0", "0,7"});
    EXPECT_EQ(edit->codes, framed(QStringLiteral("7.00")));

    EXPECT_TRUE(platform::failed(cad->InputRigaComando(QStringLiteral("=1 DIV 0"))));
    platform::TComPtr<IKelvastErrorInfo> info;
    ASSERT_EQ(cad.queryInterface(info), platform::S_OK);
    QString text;
    info->GetLastErrorText(&text);
    EXPECT_EQ(text, QStringLiteral("Divisione per zero"));
}

// The user's job: a closed outline of two lines and two arcs (one bulging out, one in) drawn with
// LINE and ARC and grouped as a polyline, its area taken by picking it, then with the formula
// switched on both by picking and by its corners with AREA; each formula typed back after "="
// gives the value shown beside it. Like the main program, the client sets no receiver here, so
// the results are read on the command line.
TEST_F(MeasureWithModule, AFormulaTypedBackAfterTheEqualsSignGivesTheValueShown)
{
    ASSERT_EQ(cad->set_handle(0), platform::S_OK);
    // 20 x 10: on the right a half circle of radius 5 bulges out; on the left an arc through
    // (0,10), (2,5), (0,0) (radius 7.25, centre (-5.25,5)) bulges in.
    typeAll({"LINE", "0,0", "20,0"});
    QTest::keyClick(line, Qt::Key_Escape);
    typeAll({"ARC", "", "20,0", "25,5", "20,10"});
    typeAll({"LINE", "20,10", "0,10"});
    QTest::keyClick(line, Qt::Key_Escape);
    typeAll({"ARC", "", "0,10", "2,5", "0,0"});
    // Grouped as a polyline: a window round it, then the group's name in its box.
    QTimer answer;
    answer.setInterval(20);
    bool named = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!box || named)
            return;
        named = true;
        QLineEdit *name = box->findChild<QLineEdit *>();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("POLILINEA"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start();
    type(QStringLiteral("GROUP"));
    QTest::sendKeyEvent(QTest::Click, line, Qt::Key_W, QStringLiteral("w"), Qt::NoModifier);
    typeAll({"-10,-10", "30,20", ""});
    answer.stop();
    ASSERT_TRUE(named);

    const double r = 7.25, theta = 2 * std::asin(5 / r);
    const double area = 200 + M_PI * 25 / 2 - r * r / 2 * (theta - std::sin(theta));
    const QString areaText = QString::number(area, 'f', 2);
    // "Estrai da oggetto", the polyline picked on its lower side.
    click("invia_prop_entita_butt");
    type(QStringLiteral("10,0"));
    EXPECT_EQ(line->currentText(), QStringLiteral("AREA = ") + areaText + QStringLiteral("  Command:"));

    click("formula_on_off_butt", true);
    QString formula;
    const auto checkFormula = [&](const QString &label, const QString &value) {
        const QString shown = line->currentText();
        ASSERT_TRUE(shown.startsWith(label + QStringLiteral(" = (")) && shown.endsWith(QStringLiteral(")=") + value + QStringLiteral("  Command:")))
            << shown.toStdString();
        formula = shown.mid(label.size() + 4, shown.size() - label.size() - 4 - value.size() - 12);
        type(QStringLiteral("=") + formula);
        EXPECT_EQ(line->currentText(), QStringLiteral("Valore=") + value + QStringLiteral("   Command:")) << formula.toStdString();
    };
    click("invia_prop_entita_butt");
    type(QStringLiteral("10,0"));
    checkFormula(QStringLiteral("AREA"), areaText);
    // The arcs' segments: the outer one added, the inner one taken off, their own signs kept.
    EXPECT_EQ(formula.count(QStringLiteral("-sin(")), 2) << formula.toStdString();
    EXPECT_TRUE(formula.contains(QStringLiteral("+5.0000*5.0000*(3.1416/2-sin(3.1416/2)*cos(3.1416/2))"))) << formula.toStdString();
    EXPECT_TRUE(formula.contains(QStringLiteral("-7.2500*7.2500*("))) << formula.toStdString();
    // By its corners: the rectangle between the arcs' ends.
    typeAll({"AREA", "0,0", "20,0", "20,10", "0,10", ""});
    checkFormula(QStringLiteral("Area"), QStringLiteral("200.00"));
}

} // namespace
