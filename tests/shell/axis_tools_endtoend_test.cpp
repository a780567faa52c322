// The notable sections of a road axis on the real CAD module: "Sezioni ", the axis chosen, its
// sections replaced by those of its notable points, saved.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormPolig.h"
#include "foundation/core/BigIni.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// Straight from (0, 0) east, a bend of radius 250 at (300, 0), straight north.
const QByteArray kToolsRoad = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                              "[Strada]\r\nNUM@=3\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\nRAGGIO2=250\r\n"
                              "VELOCITA2=60\r\nVERTICE3==300.000,300.000,0.000\r\n"
                              "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n";

} // namespace

TEST(AxisToolsOnTheCadModule, NotableSectionsOfARoadAxisReachTheSectionsFile)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kToolsRoad);

    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    alignment::TPercors *path = form->AxisPath();
    ASSERT_NE(path, nullptr);
    const double total = path->TotalLength();

    FormDriver drive(form);
    // The axis has no sections yet: nothing is said about deleting them.
    dialogs.expectForm(QStringLiteral("Dialogo_sezioni_notevoli"), [](QDialog &d) {
        FormDriver dialog(&d);
        dialog.setText(QStringLiteral("edit_dprog"), QStringLiteral("25"));
        dialog.click(QStringLiteral("BitBtn1"));
    });
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    ASSERT_TRUE(dialogs.allUsed());

    // From 0 to the end of the axis, never more than the step apart nor closer than 0.99 m; each
    // arc's midpoint among them.
    std::vector<double> placed;
    for (int n = 1; n < form->GridRowCount(); ++n)
        placed.push_back(form->Rows().SectionOfRow(n).Progressive);
    ASSERT_GT(placed.size(), 20u);
    EXPECT_NEAR(placed.front(), 0.0, 1e-9);
    EXPECT_NEAR(placed.back(), total, 1e-3);
    for (std::size_t i = 1; i < placed.size(); ++i) {
        EXPECT_GT(placed[i] - placed[i - 1], 0.99) << i;
        EXPECT_LE(placed[i] - placed[i - 1], 25.0 + 1e-6) << i;
    }
    int arcs = 0;
    for (int i = 0; i < path->Count(); ++i) {
        if (!dynamic_cast<alignment::TArco *>(path->Element(i)))
            continue;
        ++arcs;
        const double middle = (path->LengthOfFirst(i) + path->LengthOfFirst(i + 1)) / 2;
        EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [&](double p) { return std::fabs(p - middle) < 1e-3; })) << middle;
    }
    EXPECT_EQ(arcs, 1);

    // Closed with a save: the sections file holds them, at their progressives.
    dialogs.expectMessage(platform::dialogs::Yes);
    form->close();
    EXPECT_TRUE(dialogs.allUsed());
    foundation::TBigIniFile sez(w.BaseName() + QStringLiteral(".SEZ"));
    const int count = sez.ReadString(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), QString()).toInt();
    ASSERT_EQ(count, static_cast<int>(placed.size()));
    std::vector<double> saved;
    for (int i = 1; i <= count; ++i)
        saved.push_back(sez.ReadString(QStringLiteral("SEZIONE%1").arg(i), QStringLiteral("Progr."), QString()).toDouble());
    std::sort(saved.begin(), saved.end());
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR(saved[i], placed[i], 1e-3) << i;
}
