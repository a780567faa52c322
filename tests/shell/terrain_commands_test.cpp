// The terrain editors' commands on the main window: the plan drawn first, the editor over it.
#include "foundation/core/U_Stato_form.h"
#include "foundation/widgets/StringGrid.h"
#include "sections/forms/FormSEZ.h"
#include "platform/core/folders.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "survey/forms/FormAree.h"
#include "terrain/forms/Dialogo_DTM.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/Formlinee_discont.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace shell;
using platform::dialogs::Kind;

using namespace shelltest;

// The two editors share the .VIN file and run one after the other on the same window. The first
// adds an edge and saves it, the second draws from what was saved, so the counts near the end
// depend on the steps staying in this order.
TEST(TerrainCommands, EdgesAndBoundaryEditorsOpenOverThePlanAndSaveTheConstraintsFile)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("t"));
    ASSERT_TRUE(w.ProjectOpen());
    const QString base = w.BaseName();

    // Without points there is nothing to constrain.
    dialogs.expectMessage();
    // The answer is queued before the trigger because the message opens while trigger() is still
    // running. The project has just been created and has no points file, so the command stops at
    // this refusal.
    item(w, "Vincolispigoli1")->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Genera prima il libretto dei punti !"));

    // A point takes seven lines: number, name, E, N, level and two blank ones. A is (0, 0, 10), B
    // is (10, 0, 11) and C is (10, 10, 12); these figures come back in the CAD calls and in the
    // picks below.
    testsupport::writeBytes(base + ".ENQ", "1\r\nA\r\n0.000\r\n0.000\r\n10.000\r\n\r\n\r\n2\r\nB\r\n10.000\r\n0.000\r\n11.000\r\n\r\n\r\n"
                                           "3\r\nC\r\n10.000\r\n10.000\r\n12.000\r\n\r\n\r\n");
    testsupport::writeBytes(base + ".VIN", "[FRONTIERA_EXT_DTM]\r\nNUM@=3\r\nVERTICE1=A\r\nVERTICE2=B\r\nVERTICE3=C\r\n\r\n"
                                           "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=A\r\nVERTICEf1=B\r\n");
    // Drops the calls recorded so far, so that the positions searched below belong to this one
    // command.
    fx.cad.Calls.clear();
    item(w, "Vincolispigoli1")->trigger();
    auto *edges = qobject_cast<terrain::TFormlinee_discont *>(w.Editors().Editor(QStringLiteral("TFormlinee_discont")));
    ASSERT_NE(edges, nullptr);
    EXPECT_TRUE(edges->isVisible());
    EXPECT_EQ(edges->EdgeCount(), 1);
    QListWidget *choices = w.DrawingsList()->Choices();
    EXPECT_EQ(choices->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(choices->item(6)->checkState(), Qt::Unchecked);
    EXPECT_EQ(choices->item(7)->checkState(), Qt::Checked);
    // The plan's boundary, then the editor's line, after the drawing was started.
    const QStringList &calls = fx.cad.Calls;
    // Gives the position of the first call starting with the prefix, or -1 when there is none. A
    // polygon that was not drawn therefore fails the first comparison below, and a line that was
    // not drawn fails the second.
    const auto at = [&](const QString &prefix) {
        for (int i = 0; i < calls.size(); ++i)
            if (calls[i].startsWith(prefix))
                return i;
        return -1;
    };
    EXPECT_LT(at("Nuovo_disegno"), at("Poligono(3"));
    // The stored edge A-B, each end passed as E, N and level: 0, 0, 10 and then 10, 0, 11.
    EXPECT_LT(at("Poligono(3"), at("traccia_retta(0, 0, 10, 10, 0, 11, 30"));

    // A chain picked in the CAD window: B then C.
    testsupport::FormDriver drive(edges);
    drive.click(QStringLiteral("new_butt"));
    // Both picks miss their point by 0.2, so the editor has to find the point near the click: (10,
    // 0.2) gives B and (9.8, 10) gives C. Two picks make one edge, which takes the count from 1 to
    // 2.
    fx.cad.PressMouse(10, 0.2, 0);
    fx.cad.PressMouse(9.8, 10, 0);
    fx.cad.SendCode(fx.cad.InputReceiver, 253);
    EXPECT_EQ(edges->EdgeCount(), 2);
    // Closing after a change asks whether to save. Yes writes the .VIN again, with the old edge
    // still number 1 and the picked one added as number 2.
    dialogs.expectMessage(platform::dialogs::Yes);
    edges->close();
    EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(base + ".VIN"))
                    .endsWith(QStringLiteral("[VINCOLI SPIGOLI]\r\nNUM@=2\r\nVERTICEi1=A\r\nVERTICEf1=B\r\nVERTICEi2=B\r\nVERTICEf2=C\r\n")));

    // The boundary editor draws its own polygon over the plan's edges.
    fx.cad.Calls.clear();
    // The same list widget is read again after this command: its ticks for items 6 and 7 are now
    // the reverse of what the edges editor left.
    item(w, "FrontieraDTM1")->trigger();
    auto *boundary = qobject_cast<terrain::TFormLimitDTM *>(w.Editors().Editor(QStringLiteral("TFormLimitDTM")));
    ASSERT_NE(boundary, nullptr);
    EXPECT_TRUE(boundary->isVisible());
    EXPECT_EQ(boundary->VertexCount(), 3);
    EXPECT_EQ(choices->item(6)->checkState(), Qt::Checked);
    EXPECT_EQ(choices->item(7)->checkState(), Qt::Unchecked);
    // Two lines, A-B from the first file and B-C from the chain saved above. The single polygon
    // shows that the boundary is not drawn twice, once by the plan and once by the editor.
    EXPECT_EQ(fx.cad.CountOf("traccia_retta"), 2);
    EXPECT_EQ(fx.cad.CountOf("Poligono"), 1);
    boundary->close(); // nothing changed: no save question
    dialogs.expectMessage(platform::dialogs::Yes);
}

// The form handler runs inside trigger(), so it sees the window while the dialog is open. The
// checks after trigger() see what is left once the command has ended.
TEST(TerrainCommands, TheModelCommandTriangulatesTheProjectInTheDialogAndUnbindsAfterwards)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("m"));
    const QString base = w.BaseName();
    // Four corners of a 10 x 10 square, which either diagonal could split. The edge in the .VIN
    // settles it as B-D.
    testsupport::writeBytes(base + ".ENQ", "1\r\nA\r\n0.000\r\n0.000\r\n10.000\r\n\r\n\r\n2\r\nB\r\n10.000\r\n0.000\r\n11.000\r\n\r\n\r\n"
                                           "3\r\nC\r\n10.000\r\n10.000\r\n12.000\r\n\r\n\r\n4\r\nD\r\n0.000\r\n10.000\r\n13.000\r\n\r\n\r\n");
    testsupport::writeBytes(base + ".VIN", "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=B\r\nVERTICEf1=D\r\n");
    // Starts as false, so a handler that did not run cannot pass for a model that was bound.
    bool current = false;
    dialogs.expectForm(QStringLiteral("Dialogo_DTM"), [&](QDialog &d) {
        current = w.CurrentDtm != nullptr;
        testsupport::FormDriver drive(&d);
        drive.click(QStringLiteral("Triangolaz_butt"));
        drive.click(QStringLiteral("Butt_esci"));
    });
    item(w, "GenerailModello1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(current);
    EXPECT_EQ(w.CurrentDtm, nullptr);
    // The constrained diagonal B-D splits the square: the model is stored beside the points.
    EXPECT_TRUE(QFile::exists(base + ".OBJDTM3D"));
    EXPECT_TRUE(QFile::exists(base + ".xml"));
    EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(base + ".TOP")).contains("[DTM]"));
    auto *edges = qobject_cast<terrain::TFormlinee_discont *>(w.Editors().Editor(QStringLiteral("TFormlinee_discont")));
    // The editor stays alive between commands, so it must not be left holding the points book it
    // was given for this run.
    EXPECT_EQ(edges->PointsBook(), nullptr);
    dialogs.expectMessage(platform::dialogs::Yes);
}

// The dialog is opened and left without pressing the triangulation button: the edges must already
// be in the model when the dialog appears.
TEST(TerrainCommands, TheModelTakesTheBreaklinesAndHolesOfTheContoursList)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("c"));
    const QString base = w.BaseName();
    // E (4, 4), F (6, 4) and G (5, 6) lie inside the square A-B-C-D, and E lies exactly on the
    // line A-C.
    testsupport::writeBytes(base + ".ENQ", "1\r\nA\r\n0.000\r\n0.000\r\n10.000\r\n\r\n\r\n2\r\nB\r\n10.000\r\n0.000\r\n11.000\r\n\r\n\r\n"
                                           "3\r\nC\r\n10.000\r\n10.000\r\n12.000\r\n\r\n\r\n4\r\nD\r\n0.000\r\n10.000\r\n13.000\r\n\r\n\r\n"
                                           "5\r\nE\r\n4.000\r\n4.000\r\n11.000\r\n\r\n\r\n6\r\nF\r\n6.000\r\n4.000\r\n11.000\r\n\r\n\r\n"
                                           "7\r\nG\r\n5.000\r\n6.000\r\n11.000\r\n\r\n\r\n");
    // An open breakline A-C and a hole E-F-G; the plain polygon adds nothing.
    testsupport::writeBytes(base + ".ARE", "[AREE]\r\nNUM@=3\r\n"
                                           "No@1=1\r\nNOME@1=Fosso\r\nCAMPITO@1=DTM- APERTO\r\nDESCRIZIONE@1= \r\n"
                                           "No@2=2\r\nNOME@2=Vasca\r\nCAMPITO@2=DTM FORO\r\nDESCRIZIONE@2= \r\n"
                                           "No@3=3\r\nNOME@3=Lotto\r\nCAMPITO@3=POLIGONO\r\nDESCRIZIONE@3= \r\n"
                                           "[Fosso]\r\nNUM@=2\r\nVERTICE1=A\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=C\r\n"
                                           "TIPOLINEA2=NERA CONTINUA\r\n"
                                           "[Vasca]\r\nNUM@=3\r\nVERTICE1=E\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=F\r\n"
                                           "TIPOLINEA2=NERA CONTINUA\r\nVERTICE3=G\r\nTIPOLINEA3=NERA CONTINUA\r\n"
                                           "[Lotto]\r\nNUM@=3\r\nVERTICE1=A\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=B\r\n"
                                           "TIPOLINEA2=NERA CONTINUA\r\nVERTICE3=D\r\nTIPOLINEA3=NERA CONTINUA\r\n");
    // No real count is -1, so a handler that did not run fails the check below.
    int edgesSeen = -1;
    QString memo;
    dialogs.expectForm(QStringLiteral("Dialogo_DTM"), [&](QDialog &d) {
        // Read inside the handler because CurrentDtm is null again once the command has returned.
        edgesSeen = w.CurrentDtm->Engine().EdgeCount;
        memo = w.CurrentDtm->MemoLine(2);
        testsupport::FormDriver(&d).click(QStringLiteral("Butt_esci"));
    });
    item(w, "GenerailModello1")->trigger();
    // Fosso gives one edge, Vasca three and Lotto none; counting Lotto's outline as well would
    // make 7. A-C counts as one edge although E lies on it.
    ASSERT_TRUE(dialogs.allUsed());
    // A-C, and the hole closed back to its first vertex: E-F, F-G, G-E.
    EXPECT_EQ(edgesSeen, 4);
    // The memo line must not report something as not available, which is what the Italian words
    // say.
    EXPECT_FALSE(memo.contains(QStringLiteral("non disponibile")));
    auto *contours = qobject_cast<survey::TFormAree *>(w.Editors().Editor(QStringLiteral("TFormAree")));
    ASSERT_NE(contours, nullptr);
    EXPECT_TRUE(contours->FileName().isEmpty()); // unbound afterwards
    dialogs.expectMessage(platform::dialogs::Yes);
}
