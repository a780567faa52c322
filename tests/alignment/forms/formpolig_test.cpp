#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormPolig.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/automation.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace alignment;
using platform::dialogs::Icon;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

const QByteArray kThreeAxes = "[POLIGONALI]\r\nNUM@=3\r\nNOME1=Asse1\r\nTIPO1=Tracciato stradale\r\nNOME2=Fogna\r\n"
                              "TIPO2=Scavo per rete tecnologica\r\nNOME3=Confine\r\nTIPO3=Poligonale\r\n";

// The axes list of a project, on the recording server with its event channel, shown.
struct TListFixture {
    ScriptedDialogs unexpected; // a box no test expects fails it
    QTemporaryDir dir;
    QString pol;
    TRecordingKelvast cad;
    TFormPolig form;
    std::unique_ptr<FormDriver> drive;

    explicit TListFixture(const QByteArray &bytes = kThreeAxes, bool draw = true)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        if (!bytes.isEmpty())
            testsupport::writeBytes(pol, bytes);
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.ResetForFile(pol);
        drive = std::make_unique<FormDriver>(&form);
        form.LoadAxes(draw);
    }
    QStringList rows() const
    {
        QStringList out;
        const foundation::TStringGrid *g = form.Grid();
        for (int r = 1; r < g->RowCount(); ++r)
            out << g->Cells(0, r) + u':' + g->Cells(1, r) + u':' + g->Cells(2, r);
        return out;
    }
    QString nameEdit() const { return drive->text(QStringLiteral("Edit_Nome")); }
    // Selects rows first..last with the mouse, as a user drags or shift-clicks.
    void selectRows(int first, int last)
    {
        drive->pickCell(QStringLiteral("gridPolig"), 1, first);
        auto *g = form.Grid();
        const QModelIndex index = g->model()->index(last - 1, 1);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, g->visualRect(index).center());
    }
};

QStringList goldenLog(const char *name)
{
    return QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("alignment/") + QLatin1String(name))))
        .split(QStringLiteral("\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(TFormPolig, LoadingWithDrawingGivesEachAxisAnEmptyGroupItsRowHolds)
{
    TListFixture f(kThreeAxes, false);
    f.cad.Calls.clear();
    f.form.LoadAxes(true);
    EXPECT_EQ(f.cad.Calls, goldenLog("axes_load.log")) << f.cad.Calls.join(u'\n').toStdString();
    EXPECT_EQ(f.rows(), QStringList({"1:Asse1:Tracciato stradale", "2:Fogna:Scavo per rete tecnologica", "3:Confine:Poligonale"}));
    EXPECT_EQ(f.form.ProgressBar()->maximum(), 3);
    EXPECT_EQ(f.form.ProgressBar()->value(), 3);
    // Each row holds its own head, whichever row is selected.
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 2);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(f.form.GetAxisRow(r).groupHead, 2 * r - 1) << r; // the double hands a handle to Fine_Blocco too
    EXPECT_EQ(f.nameEdit(), QStringLiteral("Fogna"));
    EXPECT_EQ(f.drive->text(QStringLiteral("lista_tipo_poligonali")), QStringLiteral("Scavo per rete tecnologica"));
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("2/3"));
    // The panel's controls sit under the grid's columns, the progress bar apart.
    const std::pair<const char *, int> columns[] = {{"label_riga", 0}, {"Edit_Nome", 1}, {"lista_tipo_poligonali", 2}};
    for (const auto &[name, col] : columns) {
        QWidget *w = f.drive->find(QString::fromLatin1(name));
        const QRect cell = f.form.Grid()->CellRect(col, 0);
        EXPECT_EQ(w->mapToGlobal(QPoint(0, 0)).x(), f.form.Grid()->mapToGlobal(cell.topLeft()).x()) << name;
        EXPECT_EQ(w->width(), cell.width() + 1) << name;
    }
    EXPECT_EQ(f.form.ProgressBar()->property("Tag").toInt(), 0);
}

TEST(TFormPolig, ANewProjectShowsOnlyTheHeadingsAndTheEditButtonWaitsForAHandler)
{
    TListFixture f(QByteArray(), true);
    EXPECT_EQ(f.form.Grid()->RowCount(), 1);
    EXPECT_EQ(f.form.Grid()->Cells(0, 0), QStringLiteral("No"));
    EXPECT_EQ(f.form.Grid()->Cells(1, 0), QStringLiteral("NOME"));
    EXPECT_EQ(f.form.Grid()->Cells(2, 0), QStringLiteral("TIPO"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    auto *edit = f.drive->find<QToolButton>(QStringLiteral("butt_FormVerticiAssi"));
    EXPECT_FALSE(edit->isEnabled());
    int chosen = 0;
    f.form.SetOnAxisChosen([&](const TAxisRecord &) { return ++chosen > 0; });
    EXPECT_TRUE(edit->isEnabled());
    f.form.ResetForFile(f.pol);
    EXPECT_FALSE(edit->isEnabled());
}

TEST(TFormPolig, ANewAxisGoesAfterTheSelectionAndIsNamedWithoutTheRenameQuestion)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 2);
    f.drive->typeKeys(QStringLiteral("-"));
    EXPECT_EQ(f.rows(), QStringList({"1:Asse1:Tracciato stradale", "2:Fogna:Scavo per rete tecnologica", "3: : ",
                                     "4:Confine:Poligonale"}));
    EXPECT_EQ(f.nameEdit(), QStringLiteral("Asse3"));
    EXPECT_EQ(f.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
    f.drive->chooseItem(QStringLiteral("lista_tipo_poligonali"), QStringLiteral("Tracciato stradale"));
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Variante"));
    f.cad.Calls.clear();
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(f.rows()[2], QStringLiteral("3:Variante:Tracciato stradale"));
    // Its group is made at once (the new row had none) and the pick code is registered again.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")), QStringList({"Elimina_Gruppo_entita(-1)"}));
    EXPECT_EQ(f.form.GetAxisRow(3).groupHead, 7);
    EXPECT_EQ(f.cad.MouseCode, 41);
    EXPECT_EQ(f.drive->focused()->objectName(), QStringLiteral("gridPolig"));
}

TEST(TFormPolig, RenamingANamedRowAsksAndADuplicateNameIsRefusedWhateverItsCase)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    const QString question = QStringLiteral("Le modifiche del nome comportano la perdita delle informazioni collegate vuoi continuare ?");
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 2);

    // Another name, answered No: nothing changes, nothing is drawn.
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Fognatura"));
    dialogs.expectMessage(platform::dialogs::No);
    f.cad.Calls.clear();
    f.drive->click(QStringLiteral("RETURN_BUTT"));
    ASSERT_EQ(dialogs.messages(), QStringList({question}));
    EXPECT_EQ(dialogs.shown().last().icon, Icon::Warning);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    EXPECT_EQ(f.rows()[1], QStringLiteral("2:Fogna:Scavo per rete tecnologica"));

    // Another row's name in another case: refused before the question.
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("ASSE1"));
    dialogs.expectMessage();
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Esiste gia una poligonale con lo stesso nome"));
    EXPECT_EQ(dialogs.shown().last().icon, Icon::Critical);
    EXPECT_EQ(f.rows()[1], QStringLiteral("2:Fogna:Scavo per rete tecnologica"));
    EXPECT_EQ(f.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));

    // Mended: an empty name passed after the question and left a nameless row whose drawing
    // vanished. Empty and blank names are refused before the question.
    for (const QString &empty : {QString(), QStringLiteral("   ")}) {
        f.drive->setText(QStringLiteral("Edit_Nome"), empty);
        dialogs.expectMessage();
        f.drive->pressKey(Qt::Key_Return);
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nome della poligonale non valido"));
        EXPECT_EQ(f.rows()[1], QStringLiteral("2:Fogna:Scavo per rete tecnologica"));
        EXPECT_EQ(f.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
    }

    // Renamed on Yes: the group is read for whose drawing it is (an empty group of the list, not
    // the vertex editor's drawing), so the old group goes and a new one comes, and the label of
    // the axis in the vertex editor's drawings takes the new name, as the golden log shows.
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Fognatura"));
    dialogs.expectMessage(platform::dialogs::Yes);
    f.cad.Calls.clear();
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), question);
    EXPECT_EQ(f.rows()[1], QStringLiteral("2:Fognatura:Scavo per rete tecnologica"));
    const QStringList log = f.cad.Calls.replaceInStrings(QString::number(f.cad.InputReceiver), QStringLiteral("<Edit_ricev>"));
    EXPECT_EQ(log, goldenLog("axes_rename.log")) << log.join(u'\n').toStdString();
    EXPECT_EQ(f.form.GetAxisRow(2).groupHead, 7);
    EXPECT_TRUE(dialogs.allUsed());

    // Mended: confirming a row under the name it has (its kind changed, or nothing) asked the
    // rename question all the same. Nothing of the name changes: no question.
    const int asked = dialogs.messages().size();
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 2);
    f.drive->chooseItem(QStringLiteral("lista_tipo_poligonali"), QStringLiteral("Tracciato stradale"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.rows()[1], QStringLiteral("2:Fognatura:Tracciato stradale"));
    f.drive->click(QStringLiteral("RETURN_BUTT"));
    EXPECT_EQ(dialogs.messages().size(), asked);
    // A name differing in letter case only is another name.
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("FOGNATURA"));
    dialogs.expectMessage(platform::dialogs::Yes);
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().last(), question);
    EXPECT_EQ(f.rows()[1], QStringLiteral("2:FOGNATURA:Tracciato stradale"));
}

// Mended: "Nuovo" put the kind back to "Poligonale" whatever the user had chosen. A new axis
// starts with the kind the user chose last.
TEST(TFormPolig, ANewAxisStartsWithTheKindChosenLast)
{
    TListFixture f{QByteArray()};
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.drive->text(QStringLiteral("lista_tipo_poligonali")), QStringLiteral("Poligonale"));
    f.drive->chooseItem(QStringLiteral("lista_tipo_poligonali"), QStringLiteral("Tracciato stradale"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.rows(), QStringList({"1:Asse1:Tracciato stradale"}));
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.nameEdit(), QStringLiteral("Asse2"));
    EXPECT_EQ(f.drive->text(QStringLiteral("lista_tipo_poligonali")), QStringLiteral("Tracciato stradale"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.rows(), QStringList({"1:Asse1:Tracciato stradale", "2:Asse2:Tracciato stradale"}));
    // A row shown in the panel is no choice of the user's.
    TListFixture g;
    g.drive->chooseItem(QStringLiteral("lista_tipo_poligonali"), QStringLiteral("Scavo per rete tecnologica"));
    g.drive->pickCell(QStringLiteral("gridPolig"), 1, 3);
    EXPECT_EQ(g.drive->text(QStringLiteral("lista_tipo_poligonali")), QStringLiteral("Poligonale"));
    g.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(g.drive->text(QStringLiteral("lista_tipo_poligonali")), QStringLiteral("Scavo per rete tecnologica"));
}

// The name "Nuovo" proposes is selected: a name typed replaces it instead of following it.
TEST(TFormPolig, ANameTypedAfterNuovoReplacesTheProposedOne)
{
    TListFixture f{QByteArray()};
    f.drive->click(QStringLiteral("new_butt"));
    f.drive->typeKeys(QStringLiteral("Strada"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.rows(), QStringList({"1:Strada:Poligonale"}));
}

// Mended: a click in the CAD window after a row was chosen took the grid's lost focus (its
// window no longer active) for leaving the grid, so the pick confirmed the panel and asked the
// rename question, and never selected the axis picked.
TEST(TFormPolig, APickInTheCadWindowAfterARowIsChosenSelectsTheAxis)
{
    TListFixture f;
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    QWidget cadWindow;
    cadWindow.show();
    cadWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&cadWindow));
    EXPECT_EQ(f.cad.MouseCode, 41);
    f.cad.NearestGroup = f.form.GetAxisRow(3).groupHead;
    ASSERT_TRUE(f.cad.PressMouse(12.5, -3.25, 0));
    EXPECT_EQ(f.form.Grid()->Row(), 3);
    EXPECT_EQ(f.nameEdit(), QStringLiteral("Confine"));
    EXPECT_EQ(f.rows()[0], QStringLiteral("1:Asse1:Tracciato stradale"));
}

TEST(TFormPolig, DeletingAsksTwiceAndErasesTheGroupsOfTheDeletedRows)
{
    TListFixture f("[POLIGONALI]\r\nNUM@=6\r\nNOME1=A\r\nNOME2=B\r\nNOME3=C\r\nNOME4=D\r\nNOME5=E\r\nNOME6=F\r\n");
    ScriptedDialogs dialogs;
    TAxisRecord handed;
    f.form.SetOnAxisChosen([&](const TAxisRecord &axis) {
        handed = axis;
        return true;
    });
    f.selectRows(2, 4);

    // Not Yes to the first question: the current axis (the last one clicked) goes to the editor
    // instead.
    dialogs.expectMessage(platform::dialogs::No);
    f.drive->click(QStringLiteral("del_butt"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("ATTENZIONE hai eliminato prima le sezioni collegate all ASSE ?"));
    EXPECT_EQ(handed.name, QStringLiteral("D"));
    EXPECT_EQ(f.rows().size(), 6);

    // Yes, then No: nothing goes.
    f.selectRows(2, 4);
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectMessage(platform::dialogs::No);
    f.drive->click(QStringLiteral("del_butt"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 2 ; 4?  "));
    EXPECT_EQ(f.rows().size(), 6);

    f.selectRows(2, 4);
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectMessage(platform::dialogs::Yes);
    f.cad.Calls.clear();
    f.drive->typeKeys(QStringLiteral("."));
    EXPECT_EQ(f.rows(), QStringList({"1:A:Poligonale", "2:E:Poligonale", "3:F:Poligonale"}));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")),
              QStringList({"Elimina_Gruppo_entita(3)", "Elimina_Gruppo_entita(5)", "Elimina_Gruppo_entita(7)"}));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    EXPECT_EQ(f.form.GetAxisRow(2).groupHead, 9);
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TFormPolig, ThePickCodeSelectsTheNearestAxisAndTheConfirmCodeConfirms)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    // The grid has the focus: picks select.
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    EXPECT_EQ(f.cad.MouseCode, 41);
    f.cad.NearestGroup = f.form.GetAxisRow(3).groupHead;
    f.cad.Calls.clear();
    ASSERT_TRUE(f.cad.PressMouse(12.5, -3.25, 1));
    EXPECT_EQ(f.cad.Calls.mid(0, 4), QStringList({"get_XW()", "get_YW()", "get_ZW()",
                                                  "seleziona_Gruppo_vicino(12.500, -3.250, 1.000, \"SEZIONE_TOPOG\")"}));
    EXPECT_EQ(f.form.Grid()->Row(), 3);
    EXPECT_EQ(f.nameEdit(), QStringLiteral("Confine"));
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("set_pos_Cursor_w(0.000, 0.000, 0.000)"));
    // No group near, or a group of no row: the selection stays.
    for (int32_t head : {-1, 99}) {
        f.cad.NearestGroup = head;
        f.cad.PressMouse(0, 0, 0);
        EXPECT_EQ(f.form.Grid()->Row(), 3);
    }

    // The panel has the focus: a pick confirms it.
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Limite"));
    EXPECT_EQ(f.cad.MouseCode, 40);
    dialogs.expectMessage(platform::dialogs::Yes);
    f.cad.PressMouse(0, 0, 0);
    EXPECT_EQ(f.rows()[2], QStringLiteral("3:Limite:Poligonale"));
    EXPECT_EQ(f.cad.MouseCode, 41);

    // The drawing replaced from the CAD window: its settings are read again.
    f.cad.Calls.clear();
    ASSERT_TRUE(f.cad.SendCode(f.cad.InputReceiver, 255));
    const QString wcp = foundation::ProgramDataFile(QStringLiteral(".WCP"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Apri_disegno")), QStringList({"Apri_disegno(\"" + wcp + "\", \"\")"}));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TFormPolig, TheCadButtonReleasesTheReceiverAndHidesTheCursor)
{
    TListFixture f;
    f.cad.Calls.clear();
    f.drive->click(QStringLiteral("cad_butt"));
    EXPECT_EQ(f.cad.Calls, QStringList({"set_handle_Mouse(0, 0)", "set_mostra_nascondi_cursore_w(false)"}));
    EXPECT_EQ(f.cad.InputReceiver, 0);
    // Without the button the grid registers nothing.
    f.cad.Calls.clear();
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 2);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("set_handle_Mouse")), 0);
    f.drive->click(QStringLiteral("cad_butt"));
    EXPECT_EQ(f.cad.MouseCode, 41);
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));
}

// The axis's group goes once the window took the axis and drew nothing in its place: erased
// before the handler, a window that kept its own axis (its question answered Annulla) left the
// axis chosen erased.
TEST(TFormPolig, ChoosingAnAxisHandsItsRecordAndErasesItsGroupOnceTaken)
{
    TListFixture f;
    f.cad.GroupNames.insert(3, QStringLiteral("POLIGONALE_TOPOG"));
    std::vector<TAxisRecord> handed;
    bool take = false;
    std::int32_t drawnAnew = 0;
    f.form.SetOnAxisChosen([&](const TAxisRecord &axis) {
        handed.push_back(axis);
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 0) << "erased before the window answered";
        if (drawnAnew > 0)
            f.form.SetRowGroup(axis.number, drawnAnew);
        return take;
    });
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 2);
    struct TCase {
        const char *name;
        bool take;
        std::int32_t drawnAnew;
        QStringList calls;
    } cases[] = {
        {"kept by the window", false, 0, {"set_handle_Mouse(0, 0)"}},
        {"taken, drawn anew by the window", true, 9, {"set_handle_Mouse(0, 0)"}},
        {"taken", true, 0, {"set_handle_Mouse(0, 0)", "estrai_nome_gruppo_da_testa(3)", "Elimina_Gruppo_entita(3)"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        take = c.take;
        drawnAnew = c.drawnAnew;
        handed.clear();
        f.form.SetRowGroup(2, 3);
        f.cad.Calls.clear();
        f.drive->click(QStringLiteral("butt_FormVerticiAssi"));
        EXPECT_EQ(f.cad.Calls, c.calls);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].groupHead, 3);
        EXPECT_EQ(handed[0].number, 2);
        EXPECT_EQ(handed[0].name, QStringLiteral("Fogna"));
        EXPECT_EQ(handed[0].kind, 2);
    }
}

TEST(TFormPolig, ClosingWritesTheListAndEmptiesTheRoadNetwork)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    f.form.Network().AddPercors(new TPercors);
    f.form.SetOnAxisChosen([](const TAxisRecord &) { return true; });
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 3);
    f.drive->typeKeys(QStringLiteral("-"));
    f.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Nuova"));
    f.drive->pressKey(Qt::Key_Return);
    // Focus left in the panel: the grid takes it before the window closes.
    f.drive->click(QStringLiteral("Edit_Nome"));
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(testsupport::readBytes(f.pol).toStdString(),
              "[POLIGONALI]\r\nNUM@=4\r\nNOME1=Asse1\r\nTIPO1=Tracciato stradale\r\nNOME2=Fogna\r\n"
              "TIPO2=Scavo per rete tecnologica\r\nNOME3=Confine\r\nTIPO3=Poligonale\r\nNOME4=Nuova\r\nTIPO4=Poligonale\r\n\r\n");
    EXPECT_EQ(f.form.Network().Count(), 0);
    EXPECT_EQ(f.form.Grid()->RowCount(), 1);
    EXPECT_FALSE(f.drive->find<QToolButton>(QStringLiteral("butt_FormVerticiAssi"))->isEnabled());
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("set_handle_Mouse(0, 0)"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A call that fails while everything is redrawn stops the redraw, and the sheet is not left
// with its updates suspended; a later single redraw suspends nothing.
TEST(TFormPolig, AFailedCallStopsTheRedrawButResumesTheSheet)
{
    for (const char *member : {"Nuovo_Blocco", "Elimina_Gruppo_entita", "Fine_Blocco"}) {
        TListFixture f;
        ScriptedDialogs dialogs;
        f.cad.FailNthCall(QString::fromLatin1(member), f.cad.CountOf(QString::fromLatin1(member)) + 2);
        f.cad.Calls.clear();
        dialogs.expectMessage();
        f.drive->click(QStringLiteral("ridis_butt"));
        ASSERT_EQ(dialogs.messages().size(), 1) << member;
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QString::fromLatin1(member))) << dialogs.messages()[0].toStdString();
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Non_aggiorna_foglio")), 2) << member;
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Aggiorna_foglio")), 2) << member;
        EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("Aggiorna_foglio()")) << member;
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Ridisegna")), 0) << member;
        // The third axis was not drawn.
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 2) << member;

        f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
        f.cad.Calls.clear();
        f.drive->click(QStringLiteral("RETURN_BUTT")); // confirmed under its own name: no question
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Non_aggiorna_foglio")), 0) << member;
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 1) << member;
        EXPECT_TRUE(dialogs.allUsed());
    }
}

TEST(TFormPolig, AMemberTheServerDoesNotOfferIsReportedAndSkippedOtherFailuresStop)
{
    TListFixture f;
    ScriptedDialogs dialogs;
    f.cad.Failing.insert(QStringLiteral("set_pos_Cursor_w"), platform::E_NOTIMPL);
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 3);
    EXPECT_EQ(f.nameEdit(), QStringLiteral("Confine"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("VisualizzaSuStringaComando")).last(),
              QStringLiteral("VisualizzaSuStringaComando(\"Funzione non disponibile in questa versione : set_pos_Cursor_w\")"));

    f.cad.Failing.insert(QStringLiteral("set_pos_Cursor_w"), platform::E_FAIL);
    dialogs.expectMessage();
    f.drive->pickCell(QStringLiteral("gridPolig"), 1, 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("set_pos_Cursor_w")));
    // The panel was not filled for the row.
    EXPECT_EQ(f.nameEdit(), QStringLiteral("Confine"));
}

TEST(TFormPolig, ANameIsCutTo255Characters)
{
    TListFixture f{QByteArray()};
    f.drive->click(QStringLiteral("new_butt"));
    f.drive->setText(QStringLiteral("Edit_Nome"), QString(300, u'n'));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.form.GetAxisRow(1).name, QString(255, u'n'));
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(testsupport::readBytes(f.pol).contains("NOME1=" + QByteArray(255, 'n') + "\r\n"));
}
