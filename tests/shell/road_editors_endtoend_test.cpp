// The road editors worked from the main menu on the real CAD module, as a user works them.
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "cadserver/api/IComKelvast.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <algorithm>
#include <gtest/gtest.h>

using testsupport::FormDriver;
namespace dialogs = platform::dialogs;

namespace {

// A road axis without vertices yet, and points far from the prototype drawing's view.
const QByteArray kAxes = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n";
const QByteArray kPoints = "1\r\nA\r\n1000.000\r\n2000.000\r\n10.000\r\n\r\n\r\n2\r\nB\r\n1300.000\r\n2000.000\r\n11.000\r\n\r\n\r\n"
                           "3\r\nC\r\n1300.000\r\n2300.000\r\n12.000\r\n\r\n\r\n";

// The number of heads of the groups of that name in the drawing.
int groupCount(kelvast::IComKelvast *cad, const QString &name)
{
    return static_cast<int>(shelltest::GroupHeads(cad, name).size());
}

} // namespace

// "Sequenza vertici" draws every axis over the project's points: the plan keeps them while the
// list is shown, after it closes, and once an axis is chosen in the vertex editor.
TEST(RoadEditorsOnTheCadModule, TheVertexSequenceKeepsThePointsInThePlan)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kAxes);
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".ENQ"), kPoints);
    kelvast::IComKelvast *cad = w.Cad().get();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
    ASSERT_TRUE(list && vertices);
    w.findChild<QAction *>(QStringLiteral("Vertici1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(groupCount(cad, QStringLiteral("PUNTO_TOPOG")), 3);
    // The new drawing's view is moved onto them.
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    ASSERT_EQ(cad->LeggiEstensioneMondo(&x1, &y1, &z1, &x2, &y2, &z2), platform::S_OK);
    EXPECT_TRUE(std::min(x1, x2) <= 1000 && std::max(x1, x2) >= 1300 && std::min(y1, y2) <= 2000 && std::max(y1, y2) >= 2300)
        << x1 << " " << y1 << " " << x2 << " " << y2;
    FormDriver(list).click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(groupCount(cad, QStringLiteral("PUNTO_TOPOG")), 3);
    // Again, and the axis chosen: the points are there once each.
    w.findChild<QAction *>(QStringLiteral("Vertici1"))->trigger();
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(vertices->isVisible());
    EXPECT_EQ(groupCount(cad, QStringLiteral("PUNTO_TOPOG")), 3);
    FormDriver(vertices).click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: "Profili dei cigli" and "Sezioni" started a new drawing without the project's points.
// The plan keeps them under the axes, as "Sequenza vertici" does, and shows them.
TEST(RoadEditorsOnTheCadModule, TheCrossfallAndSectionsCommandsKeepThePointsInThePlan)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kAxes);
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".ENQ"), kPoints);
    kelvast::IComKelvast *cad = w.Cad().get();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    ASSERT_TRUE(list);
    for (const char *action : {"MenuCigli", "menuPoligSezioni"}) {
        SCOPED_TRACE(action);
        w.findChild<QAction *>(QString::fromLatin1(action))->trigger();
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(groupCount(cad, QStringLiteral("PUNTO_TOPOG")), 3);
        double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
        ASSERT_EQ(cad->LeggiEstensioneMondo(&x1, &y1, &z1, &x2, &y2, &z2), platform::S_OK);
        EXPECT_TRUE(std::min(x1, x2) <= 1000 && std::max(x1, x2) >= 1300 && std::min(y1, y2) <= 2000 && std::max(y1, y2) >= 2300)
            << x1 << " " << y1 << " " << x2 << " " << y2;
        FormDriver(list).click(QStringLiteral("esci_butt"));
        EXPECT_EQ(groupCount(cad, QStringLiteral("PUNTO_TOPOG")), 3);
    }
    EXPECT_TRUE(dialogs.allUsed());
}
