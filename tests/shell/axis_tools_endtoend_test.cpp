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
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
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

// "Notevoli" of the sections window, its dialog confirmed with a step of 25 m.
void notableSections(FormDriver &drive, ScriptedDialogs &dialogs)
{
    dialogs.expectForm(QStringLiteral("Dialogo_sezioni_notevoli"), [](QDialog &d) {
        FormDriver dialog(&d);
        dialog.setText(QStringLiteral("edit_dprog"), QStringLiteral("25"));
        dialog.click(QStringLiteral("BitBtn1"));
    });
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
}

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
    notableSections(drive, dialogs);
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

// A grade line on the project layer from 0 to 120 (0 at 100, 40 at 104, 120 at 102): the sections
// made while it exists, whichever way (notable sections, "Nuova" with the progressive typed, copies
// of a section), take its level at their progressive as they are made; those beyond its end have
// none, as saving the grade line would leave them. They were made at 0, or without a level, until
// the grade line was saved again.
TEST(AxisToolsOnTheCadModule, SectionsMadeUnderAGradeLineTakeItsLevels)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kToolsRoad);
    const QString project = w.LayerMenu()->actions().value(1)->text();
    ASSERT_FALSE(project.isEmpty());
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".LIV"),
                            QByteArray("[Strada@") + project.toLatin1()
                                + "]\r\nNUMERO=3\r\nNo@1=1\r\nPROG@1=0\r\nQUOTA@1=100\r\nNo@2=2\r\nPROG@2=40\r\nQUOTA@2=104\r\n"
                                  "No@3=3\r\nPROG@3=120\r\nQUOTA@3=102\r\n");
    auto grade = [](double x) { return x <= 40 ? 100 + 0.1 * x : 104 - 0.025 * (x - 40); };

    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    FormDriver drive(form);
    notableSections(drive, dialogs);
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_EQ(form->Rows().Cell(sections::kAxColProgressive, 2), QStringLiteral("25.000"));
    // "Nuova" after the first, at 10; then two copies of it 5 m on, the rows renumbered. The
    // window active again after the dialog, as a click on its title makes it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    drive.click(QStringLiteral("new_butt"));
    drive.typeKeys(QStringLiteral("10"));
    drive.pressKey(Qt::Key_Return);
    ASSERT_EQ(form->Rows().Cell(sections::kAxColProgressive, 2), QStringLiteral("10.000"));
    drive.pickRow(QStringLiteral("gridpolsez"), 1);
    dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("Offset"))->setText(QStringLiteral("5"));
        d.findChild<QSpinBox *>(QStringLiteral("Ncopie"))->setValue(2);
        d.accept();
    });
    dialogs.expectMessage(platform::dialogs::Yes); // renumbered
    drive.click(QStringLiteral("Copia_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_EQ(form->Rows().Cell(sections::kAxColProgressive, 4), QStringLiteral("20.000"));

    dialogs.expectMessage(platform::dialogs::Yes);
    form->close();
    ASSERT_TRUE(dialogs.allUsed());
    foundation::TBigIniFile sez(w.BaseName() + QStringLiteral(".SEZ"));
    const int count = sez.ReadString(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), QString()).toInt();
    ASSERT_GT(count, 10);
    int graded = 0;
    for (int i = 1; i <= count; ++i) {
        const QString section = QStringLiteral("SEZIONE%1").arg(i);
        const double x = sez.ReadString(section, QStringLiteral("Progr."), QString()).toDouble();
        const bool set = (sez.ReadString(section, QStringLiteral("FLAG_QUOTE"), QString()).toInt() & 2) != 0;
        SCOPED_TRACE(x);
        if (x <= 120) {
            ++graded;
            EXPECT_TRUE(set);
            EXPECT_NEAR(sez.ReadString(section, QStringLiteral("QUOTA_P"), QString()).toDouble(), grade(x), 0.0005);
        } else {
            EXPECT_FALSE(set);
        }
    }
    // 0, 10, 15, 20, 25, ... up to 120: the made ones among them.
    EXPECT_GE(graded, 8);
}
