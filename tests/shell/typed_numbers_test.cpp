// Real-number fields that their window reads at every key (the direction of an area
// subdivision, the terrain model's parameters, the CAD window's print scale), typed into key by
// key as a user types, in the program on the CAD module: what is typed stays as typed (a leading
// minus, a lone ".", an emptied field on the way to a number), and a reader takes the number
// once it is one.
#include "foundation/core/mie_routine.h"
#include "platform/widgets/winmsg.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/core/dtm_eng.h"
#include "terrain/forms/Dialogo_DTM.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::FormDriver;

// What is typed into each field, from the field emptied, one key at a time.
const char *const kTypedNumbers[] = {"-12.5", ".5", "7"};

// A field of an open window, the value its window took from it (none when the test cannot see
// it) and a text within its range to leave in it.
struct TKeyReadField {
    QWidget *window;
    const char *name;
    std::function<double()> taken;
    const char *left;
};

// Every typed number into every field; a failure names the field and the keys typed so far.
void typeIntoEachField(const std::vector<TKeyReadField> &fields)
{
    for (const TKeyReadField &f : fields) {
        FormDriver drive(f.window);
        const QString name = QString::fromLatin1(f.name);
        for (const char *typed : kTypedNumbers) {
            drive.setText(name, QString());
            EXPECT_EQ(drive.text(name), QString()) << f.name << " emptied";
            double before = f.taken ? f.taken() : 0;
            QString keys;
            for (const char key : std::string(typed)) {
                keys += QChar::fromLatin1(key);
                drive.typeKeys(QString(QChar::fromLatin1(key)));
                EXPECT_EQ(drive.text(name), keys) << f.name << " after " << keys.toStdString();
                if (!f.taken)
                    continue;
                // A number is taken as soon as it is one; until then the last one stands.
                double v = 0;
                const bool number = foundation::TryTextToFloat(keys, v);
                EXPECT_EQ(f.taken(), number ? v : before) << f.name << " after " << keys.toStdString();
                if (number)
                    before = v;
            }
        }
        drive.setText(name, QString::fromLatin1(f.left));
    }
}

} // namespace

TEST(TypedNumbers, FieldsReadAtEveryKeyKeepWhatIsTyped)
{
    shelltest::TProgramOnModule program;
    shell::Tmainform &w = program.w;
    testsupport::ScriptedDialogs &dialogs = program.dialogs;
    ASSERT_TRUE(program.Start("campi"));

    // The CAD window's print dialog: the scale in millimetres and in drawing units.
    QWidget *cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    ASSERT_NE(cadWindow, nullptr);
    auto *commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(commandLine, nullptr);
    FormDriver(&w).click(QStringLiteral("Edit_INPUT"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("stampa"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto *print = cadWindow->findChild<QDialog *>(QStringLiteral("TDialogo_stampa"));
    ASSERT_TRUE(print && print->isVisible());
    typeIntoEachField({{print, "Edit_scala", nullptr, "5"}, {print, "UnitaDis", nullptr, "1"}});
    FormDriver(print).click(QStringLiteral("Esci"));

    // The terrain model's search radius, grid steps and vertical scale go to its engine.
    testsupport::writeBytes(w.BaseName() + ".ENQ", "1\r\nA\r\n0.000\r\n0.000\r\n10.000\r\n\r\n\r\n2\r\nB\r\n10.000\r\n0.000\r\n11.000\r\n\r\n\r\n"
                                                   "3\r\nC\r\n10.000\r\n10.000\r\n12.000\r\n\r\n\r\n");
    dialogs.expectForm(QStringLiteral("Dialogo_DTM"), [&](QDialog &d) {
        terrain::TDtm_Eng &e = w.CurrentDtm->Engine();
        FormDriver(&d).chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
        typeIntoEachField({{&d, "Edit_raggio", [&e] { return e.SearchRadius; }, "50"},
                           {&d, "edit_dx", [&e] { return e.GridStepX; }, "20"},
                           {&d, "edit_dy", [&e] { return e.GridStepY; }, "20"},
                           {&d, "edit_scalaz", [&e] { return e.VerticalScale; }, "1"}});
        FormDriver(&d).click(QStringLiteral("Butt_esci"));
    });
    w.findChild<QAction *>(QStringLiteral("GenerailModello1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());

    // The direction of an area subdivision, in the vertices editor of a new contour.
    w.findChild<QAction *>(QStringLiteral("Vertici2"))->trigger();
    QWidget *list = w.Editors().Editor(QStringLiteral("TFormAree"));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver(list).click(QStringLiteral("new_butt"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    FormDriver(list).click(QStringLiteral("butt_FormVerticiArea"));
    QWidget *vertices = w.Editors().Editor(QStringLiteral("TFormVertici_aree"));
    ASSERT_TRUE(vertices && vertices->isVisible());
    typeIntoEachField({{vertices, "edit_E1", nullptr, "0"},
                       {vertices, "Edit_N1", nullptr, "0"},
                       {vertices, "edit_e2", nullptr, "0"},
                       {vertices, "Edit_n2", nullptr, "10"}});
    EXPECT_TRUE(dialogs.allUsed());
}
