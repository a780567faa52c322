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
