// The crossfall nodes editor driven through its widgets, with a real vertex editor on a
// fixture road axis (a straight, a curve of radius 250 to the left, a straight).
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormMODCIGLI.h"
#include "alignment/forms/FormVertici.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/widgets/StringGrid.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/engine/enginefillet.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QRegularExpression>
#include <functional>
#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>

using namespace alignment;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

const QByteArray kAxes = "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\nNOME2=Confine\r\n"
                         "TIPO2=Poligonale\r\n"
                         "[Strada]\r\nNUM@=3\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\nRAGGIO2=250\r\n"
                         "VELOCITA2=60\r\nVERTICE3==300.000,300.000,0.000\r\n"
                         "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n"
                         "[Confine]\r\nNUM@=2\r\nVERTICE1==0,0\r\nVERTICE2==10,0\r\n";

const QByteArray kNodes = "[NODICIGLI@Strada]\r\nNUMERO=3\r\n"
                          "No@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0.000\r\nPend. sx@1=-0.025\r\nPend. dx@1=-0.025\r\n"
                          "No@2=2\r\nTIPO NODO@2=Utente\r\nPROG@2=10.000\r\nPend. sx@2=-0.020\r\nPend. dx@2=-0.025\r\n"
                          "No@3=3\r\nTIPO NODO@3=Utente\r\nPROG@3=20.000\r\nPend. sx@3=-0.020\r\nPend. dx@3=-0.025\r\n";

struct TCrossfallFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString pol;
    TRecordingKelvast cad;
    TFormVertici vertices;
    TFormMODCIGLI form;
    std::unique_ptr<FormDriver> drive;

    explicit TCrossfallFixture(const QByteArray &nodes = kNodes, bool consistent = true)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        testsupport::writeBytes(pol, kAxes + nodes);
        if (consistent) {
            foundation::TstatoForm state(pol);
            state.SetConsistent(QStringLiteral("FormMODCIGLI@Strada"), true);
            state.UpdateFile();
        }
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        testsupport::AnswerFilletsWithEngine(cad);
        vertices.AttachCad(&cad);
        vertices.ResetForFile(pol, false, nullptr, nullptr);
        form.AttachCad(&cad);
        form.ResetForFile(pol, &vertices);
    }
    // The driver comes after the axis is open: the progress window took the activation.
    void open(int kind = 1)
    {
        form.EditAxis({0, 1, kind == 1 ? QStringLiteral("Strada") : QStringLiteral("Confine"), kind});
        drive = std::make_unique<FormDriver>(&form);
    }
    foundation::TStringGrid *grid() const { return drive->find<foundation::TStringGrid>(QStringLiteral("gridMODCigli")); }
    QString row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << grid()->Cells(c, r);
        return cells.join(u'|');
    }
};

} // namespace

TEST(FormMODCIGLI, DefaultNodesFromThePathAfterTheQuestion)
{
    TCrossfallFixture fx(QByteArray(), false);
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.open();
    EXPECT_EQ(fx.dialogs.messages().value(0),
              QStringLiteral("E stato modificato il percorso o nuovo percorso.\r\nVuoi ricalcolati i cigli  ?"));
    const TPercors *path = fx.vertices.Percors();
    ASSERT_GT(path->CrossfallCount(), 2);
    ASSERT_GT(fx.form.NodeCount(), 1);
    // The path's table has entries 2 m or less after the one kept before them: they are left out.
    ASSERT_GT(path->CrossfallCount(), fx.form.NodeCount());
    EXPECT_EQ(fx.grid()->Cells(1, 1), QStringLiteral("Nodo"));
    // Nodes are numbered in order, in the grid and in the file; no node lies 2 m or less after
    // the one before.
    for (int r = 1; r <= fx.form.NodeCount(); ++r) {
        EXPECT_EQ(fx.grid()->Cells(0, r), QString::number(r));
        if (r > 1)
            EXPECT_GT(fx.form.NodeEntry(r - 1).progressive, fx.form.NodeEntry(r - 2).progressive + 2);
    }
    // Half-widths of the path give the edge rises.
    const TCrossfallEntry e = fx.form.NodeEntry(0);
    EXPECT_NEAR(e.leftRise, e.leftCrossfall * path->LeftHalfWidth(), 1e-12);
    // The recomputed nodes are a change: closing asks, and Yes writes them numbered in order.
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.drive->click(QStringLiteral("esci_butt"));
    EXPECT_EQ(fx.dialogs.messages().value(1), QStringLiteral("Vuoi salvare le modifiche ?"));
    const QByteArray saved = testsupport::readBytes(fx.pol);
    for (int r = 1; r <= fx.form.NodeCount(); ++r)
        EXPECT_TRUE(saved.contains(QStringLiteral("\r\nNo@%1=%1\r\n").arg(r).toLatin1())) << r;
    EXPECT_TRUE(fx.dialogs.allUsed());
}

// Nodes stored with the numbers of the path's table (gaps where entries were skipped) show
// their places; a row stored without a number keeps its 0 (an empty node, as ever).
TEST(FormMODCIGLI, StoredNodesShowTheirPlaces)
{
    TCrossfallFixture fx("[NODICIGLI@Strada]\r\nNUMERO=3\r\n"
                         "No@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0.000\r\nPend. sx@1=-0.025\r\nPend. dx@1=-0.025\r\n"
                         "No@2=3\r\nTIPO NODO@2=Nodo\r\nPROG@2=10.000\r\nPend. sx@2=-0.020\r\nPend. dx@2=-0.025\r\n"
                         "No@3=5\r\nTIPO NODO@3=Nodo\r\nPROG@3=20.000\r\nPend. sx@3=-0.020\r\nPend. dx@3=-0.025\r\n");
    fx.open();
    ASSERT_EQ(fx.form.NodeCount(), 3);
    EXPECT_EQ(fx.row(2), QStringLiteral("2|Nodo|10.000|-0.020|-0.025"));
    EXPECT_EQ(fx.row(3), QStringLiteral("3|Nodo|20.000|-0.020|-0.025"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("label_riga")), QStringLiteral("1/3"));
    // Showing them in order is no change of the user's: closing asks nothing, the file stays.
    const QByteArray before = testsupport::readBytes(fx.pol);
    fx.drive->click(QStringLiteral("esci_butt"));
    EXPECT_EQ(testsupport::readBytes(fx.pol), before);
    EXPECT_TRUE(fx.dialogs.messages().isEmpty());
}

// "Vuoi salvare le modifiche ?" comes only when the nodes differ from those read, or were
// recomputed; without it the file and the consistency flag stay as they were.
TEST(FormMODCIGLI, TheSaveQuestionComesOnlyAfterAChange)
{
    struct Case {
        const char *name;
        bool consistent;
        std::function<void(TCrossfallFixture &)> work;
        bool asks;
    };
    const QString q = QStringLiteral("Vuoi salvare le modifiche ?");
    const std::vector<Case> cases{
        {"nothing done", true, [](TCrossfallFixture &) {}, false},
        {"rows picked, diagram redrawn", true,
         [](TCrossfallFixture &fx) {
             fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 3);
             fx.drive->click(QStringLiteral("ridis_butt"));
         },
         false},
        {"recomputation declined", false, [](TCrossfallFixture &) {}, false},
        {"a crossfall typed and confirmed", true,
         [](TCrossfallFixture &fx) {
             fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 3);
             fx.drive->setText(QStringLiteral("Edit_Psx"), QStringLiteral("-0.03"));
             fx.drive->pressKey(Qt::Key_Return);
         },
         true},
        {"a node added, then deleted again", true,
         [](TCrossfallFixture &fx) {
             fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 3);
             fx.drive->click(QStringLiteral("new_butt"));
             ASSERT_EQ(fx.form.NodeCount(), 4);
             fx.dialogs.expectMessage(dialogs::Yes);
             fx.drive->click(QStringLiteral("del_butt"));
             ASSERT_EQ(fx.form.NodeCount(), 3);
         },
         false},
        {"a node deleted", true,
         [](TCrossfallFixture &fx) {
             fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 2);
             fx.dialogs.expectMessage(dialogs::Yes);
             fx.drive->click(QStringLiteral("del_butt"));
         },
         true},
        {"recomputed with the button", true, [](TCrossfallFixture &fx) { fx.drive->click(QStringLiteral("butt_default")); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCrossfallFixture fx(kNodes, c.consistent);
        if (!c.consistent)
            fx.dialogs.expectMessage(dialogs::No);
        fx.open();
        c.work(fx);
        const QByteArray before = testsupport::readBytes(fx.pol);
        const qsizetype shown = fx.dialogs.messages().size();
        if (c.asks)
            fx.dialogs.expectMessage(dialogs::No);
        fx.drive->click(QStringLiteral("esci_butt"));
        EXPECT_TRUE(fx.dialogs.allUsed());
        EXPECT_EQ(fx.dialogs.messages().mid(shown), c.asks ? QStringList{q} : QStringList{});
        // Whether asked and answered No, or not asked, nothing is written.
        EXPECT_EQ(testsupport::readBytes(fx.pol), before);
        foundation::TstatoForm state(fx.pol);
        EXPECT_EQ(state.IsConsistent(QStringLiteral("FormMODCIGLI@Strada")), c.consistent);
    }
}

// Choosing an axis while edited nodes are shown asks first; Yes keeps them in the file.
TEST(FormMODCIGLI, ChoosingAnAxisAfterAChangeAsksBeforeTheNodesGo)
{
    TCrossfallFixture fx;
    fx.open();
    fx.open();
    EXPECT_TRUE(fx.dialogs.messages().isEmpty());
    fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 3);
    fx.drive->setText(QStringLiteral("Edit_Psx"), QStringLiteral("-0.03"));
    fx.drive->pressKey(Qt::Key_Return);
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.open();
    EXPECT_EQ(fx.dialogs.messages(), QStringList{QStringLiteral("Vuoi salvare le modifiche ?")});
    EXPECT_TRUE(testsupport::readBytes(fx.pol).contains("Pend. sx@3=-0.030\r\n"));
    EXPECT_EQ(fx.row(3), QStringLiteral("3|Utente|20.000|-0.030|-0.025"));
}

TEST(FormMODCIGLI, EditingRefusalsAndTheStatusBarRadius)
{
    TCrossfallFixture fx;
    fx.open();
    EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("ASSE = Strada"));
    ASSERT_EQ(fx.form.NodeCount(), 3);
    EXPECT_EQ(fx.drive->text(QStringLiteral("StatusPanel1")), QStringLiteral("Raggio :0.00"));
    // The middle node may not reach within a millimetre of its neighbours.
    fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 2);
    for (const char *p : {"0.0005", "19.9995"}) {
        fx.dialogs.expectMessage();
        fx.drive->setText(QStringLiteral("Edit_Prog"), QString::fromLatin1(p));
        fx.drive->pressKey(Qt::Key_Return);
        EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QStringLiteral("Progressiva fuori sequenza"));
        EXPECT_EQ(fx.grid()->Cells(2, 2), QStringLiteral("10.000"));
        fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 2);
    }
    // A planimetric node asks first; No keeps it.
    fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 1);
    fx.dialogs.expectMessage(dialogs::No);
    fx.drive->setText(QStringLiteral("Edit_Prog"), QStringLiteral("5"));
    fx.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QStringLiteral("Stai modificando un nodo planimetrico\r\nVuoi continuare ?"));
    EXPECT_EQ(fx.grid()->Cells(2, 1), QStringLiteral("0.000"));
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.drive->setText(QStringLiteral("Edit_Prog"), QStringLiteral("5"));
    fx.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(fx.grid()->Cells(2, 1), QStringLiteral("5.000"));
    // In the curve the status bar shows the signed radius of a left turn.
    const double inCurve = fx.vertices.Percors()->Element(1)->StartProgressive() + 1;
    fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 3);
    fx.drive->setText(QStringLiteral("Edit_Prog"), QString::number(inCurve));
    fx.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(fx.drive->text(QStringLiteral("StatusPanel1")), QStringLiteral("Raggio :-250.00"));
}

TEST(FormMODCIGLI, RefusedNewNodeIsNeverSaved)
{
    TCrossfallFixture fx("[NODICIGLI@Strada]\r\nNUMERO=3\r\n"
                         "No@1=1\r\nTIPO NODO@1=Utente\r\nPROG@1=0.000\r\nPend. sx@1=-0.025\r\nPend. dx@1=-0.025\r\n"
                         "No@2=2\r\nTIPO NODO@2=Utente\r\nPROG@2=10.000\r\nPend. sx@2=-0.020\r\nPend. dx@2=-0.025\r\n"
                         "No@3=3\r\nTIPO NODO@3=Utente\r\nPROG@3=10.001\r\nPend. sx@3=-0.020\r\nPend. dx@3=-0.025\r\n");
    fx.open();
    // A new node after the last is committed at once, 10 m further.
    fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 3);
    fx.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(fx.form.NodeCount(), 4);
    EXPECT_EQ(fx.row(4), QStringLiteral("4|Utente|20.001|-0.020|-0.025"));
    // Between two nodes a millimetre apart there is no room: refused and swept, not kept at 0.
    fx.drive->pickCell(QStringLiteral("gridMODCigli"), 0, 2);
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QStringLiteral("Progressiva fuori sequenza"));
    EXPECT_EQ(fx.form.NodeCount(), 4);
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.drive->click(QStringLiteral("esci_butt"));
    const QByteArray saved = testsupport::readBytes(fx.pol);
    EXPECT_TRUE(saved.contains("[NODICIGLI@Strada]\r\nNUMERO=4\r\n"));
    EXPECT_FALSE(saved.contains("= \r\n"));
    foundation::TstatoForm state(fx.pol);
    EXPECT_TRUE(state.IsConsistent(QStringLiteral("FormMODCIGLI@Strada")));
}

TEST(FormMODCIGLI, CrossfallAtReadsTheNodes)
{
    TCrossfallFixture fx("[NODICIGLI@Strada]\r\nNUMERO=2\r\nNo@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0\r\nPend. sx@1=-0.025\r\n"
                         "Pend. dx@1=-0.025\r\nNo@2=2\r\nTIPO NODO@2=Nodo\r\nPROG@2=100\r\nPend. sx@2=0.025\r\nPend. dx@2=0.025\r\n");
    fx.form.SetAxis({0, 1, QStringLiteral("Strada"), 1});
    EXPECT_FALSE(fx.form.isVisible());
    EXPECT_NEAR(fx.form.CrossfallAt(50).leftCrossfall, 0, 1e-12);
    EXPECT_NEAR(fx.form.CrossfallAt(100.004).rightCrossfall, 0.025002, 1e-9);
    EXPECT_EQ(fx.form.CrossfallAt(100.006).rightCrossfall, 0);
    EXPECT_EQ(fx.form.CrossfallAt(-3).progressive, 0);
    // Another kind of axis is ignored by SetAxis and refused by EditAxis.
    fx.form.SetAxis({0, 2, QStringLiteral("Confine"), 0});
    EXPECT_EQ(fx.form.NodeCount(), 2);
    fx.dialogs.expectMessage();
    fx.form.EditAxis({0, 2, QStringLiteral("Confine"), 0});
    EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QStringLiteral("Procedura attiva solo per assi di tipo stradali !"));
    EXPECT_FALSE(fx.form.isVisible());
    // Still bound, the road axis loads its nodes again.
    fx.open();
    EXPECT_EQ(fx.form.NodeCount(), 2);
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(FormMODCIGLI, TransitionCheckAbortAndIgnore)
{
    TCrossfallFixture fx("[NODICIGLI@Strada]\r\nNUMERO=3\r\nNo@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=100\r\nPend. sx@1=-0.020\r\n"
                         "Pend. dx@1=-0.020\r\nNo@2=2\r\nTIPO NODO@2=Nodo\r\nPROG@2=200\r\nPend. sx@2=-0.025\r\nPend. dx@2=-0.025\r\n"
                         "No@3=3\r\nTIPO NODO@3=Nodo\r\nPROG@3=200.5\r\nPend. sx@3=0.025\r\nPend. dx@3=-0.025\r\n");
    fx.open();
    ASSERT_FALSE(CrossfallRotationOk(100, -0.02, 200, -0.025));
    fx.dialogs.expectMessage(dialogs::Abort);
    fx.drive->click(QStringLiteral("butt_verifiche"));
    EXPECT_EQ(fx.dialogs.messages(), QStringList{"Ciglio sinistro ramo Progr.100.000"});
    EXPECT_EQ(fx.grid()->Row(), 1);
    // Ignoring every report goes on to the end.
    int reports = 0;
    for (auto [p1, c1, p2, c2] : {std::tuple{100.0, -0.02, 200.0, -0.025}, std::tuple{100.0, -0.02, 200.0, -0.02},
                                  std::tuple{200.0, -0.025, 200.5, 0.025}, std::tuple{200.0, -0.025, 200.5, -0.025}})
        reports += CrossfallRotationOk(p1, c1, p2, c2) ? 0 : 1;
    for (int i = 0; i < reports; ++i)
        fx.dialogs.expectMessage(dialogs::Ignore);
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("butt_verifiche"));
    EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QStringLiteral("Verifica ultimata"));
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(FormMODCIGLI, DiagramOfTheFixtureAxis)
{
    TCrossfallFixture fx("[NODICIGLI@Strada]\r\nNUMERO=2\r\nNo@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0\r\nPend. sx@1=-0.025\r\n"
                         "Pend. dx@1=0.025\r\nNo@2=2\r\nTIPO NODO@2=Utente\r\nPROG@2=200\r\nPend. sx@2=-0.05\r\nPend. dx@2=0.05\r\n");
    fx.open();
    QStringList group;
    for (const QString &c : fx.cad.Calls) {
        if (c.startsWith(QStringLiteral("Nuovo_Blocco")))
            group.clear();
        group << c;
        if (c.startsWith(QStringLiteral("Fine_Blocco")))
            break;
    }
    // Edges (left 16, right 14) and their labels at the exaggeration 1000 (the right edge lies
    // above the left one: its text reads upwards, the left one's downwards); the band of the
    // path's straight, arc of radius 250 to the left and straight (height (maxY - minY) / 2,
    // steps and dimensions on 14); the frame; the node symbols.
    const QStringList expected{
        "Nuovo_Blocco(\"PROFILICIGLI\", 0, 12, 0)",
        "traccia_retta(0.000, -25.000, 0.000, 200.000, -50.000, 0.000, 16, 0)",
        "traccia_retta(0.000, 25.000, 0.000, 200.000, 50.000, 0.000, 14, 0)",
        "traccia_Testo(0.000, -25.000, 0.000, \" Sx -0.025\", -14.000, -90.000, false, 16, 0)",
        "traccia_Testo(0.000, 25.000, 0.000, \" Dx 0.025\", -14.000, 90.000, false, 14, 0)",
        "traccia_Testo(200.000, -50.000, 0.000, \" Sx -0.050\", -14.000, -90.000, false, 16, 0)",
        "traccia_Testo(200.000, 50.000, 0.000, \" Dx 0.050\", -14.000, 90.000, false, 14, 0)",
        "set_punto(0.000, -300.000, 0.000, 1)",
        "set_punto(492.699, -300.000, 0.000, 2)",
        "set_punto(492.699, -100.000, 0.000, 3)",
        "set_punto(0.000, -100.000, 0.000, 4)",
        "Poligono(4, \"\", 1.000, 13, false, 0)",
        "traccia_retta(0.000, -150.000, 0.000, 492.699, -150.000, 0.000, 12, 0)",
        "traccia_quotatura(0.000, -150.000, 0.000, 50.000, -150.000, 0.000, \"\", \".\", 10.000, 1.000, 0.000, false, 3, 14, -2, 0)",
        "traccia_retta(50.000, -150.000, 0.000, 50.000, -250.000, 0.000, 14, 0)",
        "traccia_quotatura(50.000, -250.000, 0.000, 442.699, -250.000, 0.000, \"\", \"Sv=392.699 R=250 Tg=250.000 Bs=103.553\", 10.000, 1.000, 0.000, false, 3, 14, -2, 0)",
        "traccia_retta(442.699, -250.000, 0.000, 442.699, -150.000, 0.000, 14, 0)",
        "traccia_quotatura(442.699, -150.000, 0.000, 492.699, -150.000, 0.000, \"\", \".\", 10.000, 1.000, 0.000, false, 3, 14, -2, 0)",
        "traccia_retta(0.000, -100.000, 0.000, 492.699, -100.000, 0.000, 16, 0)",
        "traccia_retta(0.000, -100.000, 0.000, 0.000, 200.000, 0.000, 16, 0)",
        "traccia_retta(0.000, 0.000, 0.000, 492.699, 0.000, 0.000, 12, 0)",
        "traccia_retta(492.699, -100.000, 0.000, 492.699, 200.000, 0.000, 16, 0)",
        "traccia_retta(0.000, 150.000, 0.000, 492.699, 150.000, 0.000, 16, 0)",
        "traccia_retta(0.000, 200.000, 0.000, 492.699, 200.000, 0.000, 16, 0)",
        "Traccia_solid(0.000, 150.000, 0.000, 0.000, 195.000, 0.000, -5.625, 195.000, 0.000, -5.625, 195.000, 0.000, 23, 0)",
        "Traccia_solid(0.000, 150.000, 0.000, 0.000, 105.000, 0.000, 5.625, 105.000, 0.000, 5.625, 105.000, 0.000, 23, 0)",
        "traccia_retta(0.000, 195.000, 0.000, 0.000, 105.000, 0.000, 13, 0)",
        "Traccia_solid(200.000, 150.000, 0.000, 200.000, 195.000, 0.000, 188.750, 195.000, 0.000, 188.750, 195.000, 0.000, 23, 0)",
        "Traccia_solid(200.000, 150.000, 0.000, 200.000, 105.000, 0.000, 211.250, 105.000, 0.000, 211.250, 105.000, 0.000, 23, 0)",
        "traccia_retta(200.000, 195.000, 0.000, 200.000, 105.000, 0.000, 13, 0)",
        "Fine_Blocco(0)",
    };
    EXPECT_EQ(group.join(u'\n'), expected.join(u'\n'));

    // A failed call mid-way still closes the group and resumes the sheet updates.
    const qsizetype before = fx.cad.Calls.size();
    fx.cad.FailNthCall(QStringLiteral("Traccia_solid"), fx.cad.CountOf(QStringLiteral("Traccia_solid")) + 1);
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("ridis_butt"));
    const QStringList calls = fx.cad.Calls.mid(before);
    const int failed = static_cast<int>(calls.indexOf(QRegularExpression(QStringLiteral("Traccia_solid.*"))));
    ASSERT_GE(failed, 0);
    EXPECT_EQ(calls.mid(failed + 1), (QStringList{"Fine_Blocco(0)", "Aggiorna_foglio()"}));
    EXPECT_TRUE(fx.dialogs.allUsed());
}

// The two texts of a node never share a stretch of the diagram: the higher crossfall's reads
// upwards (90) from its point, the lower one's downwards (-90), whichever side is higher.
TEST(FormMODCIGLI, TheTextsOfANodeRunApart)
{
    TCrossfallFixture fx("[NODICIGLI@Strada]\r\nNUMERO=3\r\n"
                         "No@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0\r\nPend. sx@1=-0.025\r\nPend. dx@1=0.025\r\n"
                         "No@2=2\r\nTIPO NODO@2=Nodo\r\nPROG@2=100\r\nPend. sx@2=0.020\r\nPend. dx@2=-0.020\r\n"
                         "No@3=3\r\nTIPO NODO@3=Nodo\r\nPROG@3=200\r\nPend. sx@3=-0.025\r\nPend. dx@3=-0.025\r\n");
    fx.open();
    const QStringList texts = fx.cad.CallsOf(QStringLiteral("traccia_Testo")).filter(QRegularExpression(QStringLiteral("\" (Sx|Dx) ")));
    ASSERT_EQ(texts.size(), 6) << fx.cad.Calls.join(u'\n').toStdString();
    for (int node = 0; node < 3; ++node) {
        SCOPED_TRACE(node);
        // traccia_Testo(x, y, z, "text", size, angle, ...)
        const QStringList left = texts[2 * node].split(QStringLiteral(", ")), right = texts[2 * node + 1].split(QStringLiteral(", "));
        ASSERT_TRUE(left[3].contains(QStringLiteral("Sx")) && right[3].contains(QStringLiteral("Dx")));
        const double yl = left[1].toDouble(), yr = right[1].toDouble();
        const double al = left[5].toDouble(), ar = right[5].toDouble();
        EXPECT_EQ(al, -ar);
        // The one above reads upwards, the one below downwards.
        const double upper = yl >= yr ? al : ar;
        EXPECT_EQ(upper, 90.0) << texts[2 * node].toStdString() << " / " << texts[2 * node + 1].toStdString();
    }
}

// An axis of another kind is refused with a word and leaves the editor bound to the project:
// a road axis chosen next (one without vertices yet) keeps the node typed on it, and closing
// asks to save it. (The refusal unbound the editor: the node went without a question or a file.)
TEST(FormMODCIGLI, ARefusedAxisLeavesTheEditorBoundAndTheNextAxisKeepsItsNodes)
{
    TCrossfallFixture fx;
    fx.dialogs.expectMessage();
    fx.form.EditAxis({0, 2, QStringLiteral("Confine"), 2});
    EXPECT_EQ(fx.dialogs.messages(), QStringList{QStringLiteral("Procedura attiva solo per assi di tipo stradali !")});
    EXPECT_FALSE(fx.form.isVisible());
    fx.dialogs.expectMessage(dialogs::No);
    fx.form.EditAxis({0, 3, QStringLiteral("Nuova"), 1});
    FormDriver drive(&fx.form);
    ASSERT_EQ(fx.form.NodeCount(), 0);
    drive.click(QStringLiteral("new_butt"));
    drive.setText(QStringLiteral("Edit_Prog"), QStringLiteral("50"));
    drive.click(QStringLiteral("RETURN_BUTT"));
    ASSERT_EQ(fx.form.NodeCount(), 1);
    fx.dialogs.expectMessage(dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_EQ(fx.dialogs.messages().value(2), QStringLiteral("Vuoi salvare le modifiche ?"));
    EXPECT_TRUE(testsupport::readBytes(fx.pol).contains("[NODICIGLI@Nuova]\r\nNUMERO=1\r\n"));
    // Opened again, the node is there.
    fx.form.EditAxis({0, 3, QStringLiteral("Nuova"), 1});
    EXPECT_EQ(fx.form.NodeCount(), 1);
    EXPECT_TRUE(fx.dialogs.allUsed());
}
