#include "survey/forms/d_TipiWild.h"

#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QRadioButton>
#include <gtest/gtest.h>

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

TEST(TDialogoTipoWild, OpensOnPolarReadingsAndReturnsTheChosenKind)
{
    ScriptedDialogs dialogs;
    for (int kind = 0; kind < 3; ++kind) {
        dialogs.expectForm("DialogoTipoWild", [kind](QDialog &d) {
            FormDriver f(&d);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Registratori Wild"));
            EXPECT_TRUE(f.find<QRadioButton>("TipoDatiWild_0")->isChecked());
            if (kind > 0)
                f.click(QStringLiteral("TipoDatiWild_%1").arg(kind));
            f.click("BitBtn1");
        });
        EXPECT_EQ(survey::AskWildDataKind(), kind);
    }
    EXPECT_TRUE(dialogs.allUsed());
}

#include "survey/forms/d_input_tacheometro.h"

#include "support/core/qtprinters.h"
#include "support/core/testsupport.h"

#include <QTableWidget>
#include <QTemporaryDir>

namespace {
QString cell(FormDriver &f, int row, int col)
{
    const QTableWidgetItem *item = f.find<QTableWidget>("griglia_dati")->item(row, col);
    return item ? item->text() : QString();
}
void type(FormDriver &f, int row, int col, const QString &text)
{
    f.pickCell("griglia_dati", col, row);
    f.pressKey(Qt::Key_F2);
    f.typeKeys(text);
    f.pressKey(Qt::Key_Return);
}
} // namespace

TEST(Tdialogo_tacheo, TypedSightingsBecomeTheFieldBookAndTheGridFile)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    const QString gridFile = dir.filePath("RIL.$$T");
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_tacheo", [](QDialog &d) {
        FormDriver f(&d);
        type(f, 0, 0, "s1");
        f.pickCell("griglia_dati", 1, 0); // empty: the last stadia constant
        EXPECT_EQ(cell(f, 0, 1), QStringLiteral("100.000"));
        type(f, 0, 2, "1.6");
        type(f, 0, 3, "P 101"); // the blank is dropped
        type(f, 0, 5, "100");
        EXPECT_EQ(cell(f, 0, 3), QStringLiteral("P101"));
        type(f, 0, 6, "1.000");
        type(f, 0, 7, "1.500");
        f.pickCell("griglia_dati", 8, 0); // the readings swap, the middle one follows
        EXPECT_EQ(cell(f, 0, 6), QStringLiteral("1.500"));
        EXPECT_EQ(cell(f, 0, 7), QStringLiteral("1.000"));
        EXPECT_EQ(cell(f, 0, 8), QStringLiteral("1.250"));
        f.pickCell("griglia_dati", 0, 1); // the next row takes the station
        EXPECT_EQ(cell(f, 1, 0), QStringLiteral("s1"));
        f.click("Butt_esegui");
    });
    ASSERT_TRUE(survey::RunTacheometerInput(book, gridFile));
    const QByteArray bytes = testsupport::readBytes(book);
    EXPECT_EQ(bytes, QByteArray("1|S1|1.600|20|760|0.000|0.00|0.00|0.00|\r\n2|P101|0.00000|100.00000|50.000|1.250|0||\r\n"
                                "2||0.00000|0.00000|0.000|0.000|0||\r\n"));
    EXPECT_EQ(testsupport::readBytes(gridFile).count("\r\n"), 29990);

    // "Annulla" writes nothing; the grid comes back from its file.
    dialogs.expectForm("dialogo_tacheo", [](QDialog &d) {
        FormDriver f(&d);
        f.click("butt_annulla");
    });
    const QByteArray before = testsupport::readBytes(book);
    EXPECT_FALSE(survey::RunTacheometerInput(book, gridFile));
    EXPECT_EQ(testsupport::readBytes(book), before);
    EXPECT_TRUE(dialogs.allUsed());
}
