// Measurements delivered by the real CAD server module to a client's edit control: the module is
// created by class identifier, the client sets its receiver, line break and framing, and the
// commands run through the command line member and the measuring tool bar.
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/kelvastmodule.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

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

} // namespace
