/*
 * Drives the preferences dialog with simulated clicks and keys, then reads the project's .TOP file
 * back to check what was stored. A test builds a TPrefFixture, opens the dialog from it, steers it
 * through a FormDriver and closes it by BitBtn1 or Escape, and the values are compared after that
 * save. Messages the dialog will show are queued in the fixture's dialogs before the action that
 * raises them. The fixture also holds the recording server, the layer menu and the list of clicked
 * menu positions, all of which the open dialog uses.
 */
#include "foundation/core/BigIni.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_TRedit.h"
#include "shell/d_prefer.h"
#include "shell/frame_GrigliaCombo.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/qtprinters.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shell;
using foundation::TBigIniFile;
using testsupport::FormDriver;

namespace {

// A project folder, the recording server with a small symbol library and the layer submenu.
struct TPrefFixture {
    QTemporaryDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in declaration
    // order. It carries no extension; the readers add ".TOP".
    QString base = dir.filePath("prog");
    testsupport::TRecordingKelvast cad;
    QMenu layerMenu;
    QList<int> clicked;
    testsupport::ScriptedDialogs dialogs;

    // The order matters, since a symbol's place here is the number the server is asked for: 0 is
    // PUNTO, 1 ALBERO, 2 TOMBINO.
    TPrefFixture() { cad.Symbols = {"PUNTO", "ALBERO", "TOMBINO"}; }

    std::unique_ptr<TDialogo_prefer> open(bool newProject)
    {
        // The dialog gets the address of layerMenu and a callback holding this, so the fixture
        // must outlive the dialog and stay where it is. The tests declare the fixture first, which
        // destroys it last.
        auto d = std::make_unique<TDialogo_prefer>(nullptr, newProject, &layerMenu, [this](int i) { clicked << i; });
        d->SetProject(base, &cad);
        return d;
    }
    QString value(const char *section, const char *key) const
    {
        // A new reader for each call, independent of the settings the dialog holds, so a test sees
        // what was saved. The "<missing>" default tells an absent key from an empty value.
        TBigIniFile ini(base + ".TOP");
        return ini.ReadString(section, key, "<missing>");
    }
};

QTreeWidget *tree(FormDriver &f, const char *name)
{
    return f.find<QTreeWidget>(name);
}

// Takes the top-level rows only, in their order in the tree; an empty tree gives an empty list.
QStringList column(QTreeWidget *t, int col = 0)
{
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(col);
    return out;
}

// Renames the selected layer in place, as "Modifica" and typing do.
void renameLayer(TDialogo_prefer &d, FormDriver &f, const QString &typed)
{
    // A layer that may be renamed has to be selected first. The action opens the in-place editor,
    // which then has the focus, and that is how the next line reaches it without knowing its name.
    d.findChild<QAction *>("Modifica2")->trigger();
    QApplication::focusWidget()->setProperty("text", QString()); // start from an empty name
    f.typeKeys(typed);
    f.pressKey(Qt::Key_Return);
    QApplication::processEvents();
}

void clickRightArrow(QScrollBar *bar)
{
    // Aims 4 pixels inside the right edge at mid height, where a horizontal bar has its arrow; one
    // click is one step.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 4, bar->height() / 2));
}

} // namespace

TEST(Dialogo_prefer, ANewProjectShowsItsDefaultsAndClosingWritesFileAndLayerMenu)
{
    TPrefFixture fx;
    auto d = fx.open(true);
    FormDriver f(d.get());
    EXPECT_EQ(f.find<QTabWidget>("pagine")->currentWidget()->objectName(), "Tab_Generale");
    EXPECT_EQ(column(tree(f, "Lista_simboli")).size(), 46);
    EXPECT_EQ(column(tree(f, "Lista_strati")), QStringList({"TERRENO", "PROGETTO"}));
    const foundation::TStringGrid *grid = d->findChild<TFrameGrigliaCombo *>("FrameGrigliaAreaSezioni")->Griglia();
    // Row 0 is the header, so two rows mean one comparison. Cells takes the column first: name,
    // initial layer, final layer.
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(QStringList({grid->Cells(0, 1), grid->Cells(1, 1), grid->Cells(2, 1)}), QStringList({"RAGGUAGLIO", "TERRENO", "PROGETTO"}));
    // Positions count from 0, so the fixture's three symbols give a maximum of 2.
    EXPECT_EQ(f.find<QScrollBar>("Scrollimage")->maximum(), 2);
    // The file is complete before the user sees the dialog.
    EXPECT_EQ(fx.value("STRATI", "NUM@"), "2");

    f.setText("Edit_Progetto1", "Strada provinciale");
    f.click("BitBtn1");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(fx.value("GENERALE", "RIGA1@"), "Strada provinciale");
    // Layer keys count from 1: number 2 is PROGETTO, the second row of the list.
    EXPECT_EQ(fx.value("STRATI", "FLAGSEZTRASV@2"), "1");
    EXPECT_EQ(fx.value("AREASEZIONI", "RAFF_CAMPO31"), "1");
    const QList<QAction *> items = fx.layerMenu.actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), "PROGETTO");
    EXPECT_TRUE(items[0]->isChecked());
    items[1]->trigger();
    // The callback receives the position counted from 0, so the second layer reports 1, although
    // its keys in the file end in 2.
    EXPECT_EQ(fx.clicked, QList<int>({1}));
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(Dialogo_prefer, TheSymbolsPageTalksToTheServerInThisOrder)
{
    TPrefFixture fx;
    auto d = fx.open(true);
    FormDriver f(d.get());
    f.chooseTab("pagine", "Simboli");
    f.pickRow("Lista_simboli", 2);
    clickRightArrow(f.find<QScrollBar>("Scrollimage")); // to symbol 1
    f.chooseTab("pagine", "Varie");
    f.click("BitBtn1");
    const QString symbol = tree(f, "Lista_simboli")->topLevelItem(2)->text(1);
    EXPECT_EQ(symbol, "ALBERO");
    // The whole conversation since the dialog opened is compared, so one extra, missing or
    // reordered call fails. The arrow step selects symbol 1 and asks for its name, which is how
    // ALBERO reaches the row.
    EXPECT_EQ(fx.cad.Calls, QStringList({"numero_simboli()", "Mostra_dialogo_simb(false)",
                                         "Seleziona_simbolo_daSTR(\"" + TProjectSettings::DefaultCodeTable()[2].symbol + "\")",
                                         "seleziona_simbolo(1)", "Nome_simbolo_corr()", "Nascondi_dialogo_simb()",
                                         "Nascondi_dialogo_simb()"}));
    EXPECT_EQ(fx.value("CODICI", "SIM@2"), "ALBERO");
}

TEST(Dialogo_prefer, TheFirstFifteenCodesStayAndOthersGoAfterAYes)
{
    TPrefFixture fx;
    auto d = fx.open(true);
    FormDriver f(d.get());
    f.chooseTab("pagine", "Simboli");
    FormDriver page(d->findChild<QWidget *>("Tab_Simboli")); // the comparison grid has buttons of the same names
    QTreeWidget *codes = tree(f, "Lista_simboli");

    // Rows count from 0: row 14 is the last of the fixed fifteen and row 15, used below, the first
    // that can go.
    f.pickRow("Lista_simboli", 14);
    fx.dialogs.expectMessage();
    f.pressKey(Qt::Key_Delete);
    fx.dialogs.expectMessage();
    d->findChild<QAction *>("Modifica1")->trigger();
    EXPECT_EQ(fx.dialogs.messages(), QStringList({"I primi 15 simboli non possono essere cancellati",
                                                  "I nomi dei primi 15 simboli non possono essere modificati"}));
    EXPECT_EQ(codes->topLevelItemCount(), 46);

    // Kept now because the row is gone by the time the question's text is compared.
    const QString sixteenth = codes->topLevelItem(15)->text(0);
    f.pickRow("Lista_simboli", 15);
    fx.dialogs.expectMessage(platform::dialogs::No);
    page.click("del_butt");
    EXPECT_EQ(codes->topLevelItemCount(), 46);
    fx.dialogs.expectMessage(platform::dialogs::Yes);
    f.pickRow("Lista_simboli", 15);
    f.pressKey(Qt::Key_Delete);
    EXPECT_EQ(fx.dialogs.messages().last(), "Sei sicuro di cancellare il Codice : " + sixteenth);
    EXPECT_EQ(codes->topLevelItemCount(), 45);

    // A new code takes the server's current symbol; its name is edited in upper case.
    f.pickRow("Lista_simboli", 20);
    // With a maximum of 2, two steps to the right end on TOMBINO from whatever position the row
    // started at.
    clickRightArrow(f.find<QScrollBar>("Scrollimage"));
    clickRightArrow(f.find<QScrollBar>("Scrollimage"));
    f.setText("EditDscriz", "pozzetto");
    f.find<QSpinBox>("Edit1")->setFocus();
    // Raises the layer number of row 20 by one; the saved LAY@20 is checked for it at the end.
    f.pressKey(Qt::Key_Up);
    page.click("new_butt");
    ASSERT_EQ(codes->topLevelItemCount(), 46);
    EXPECT_EQ(QStringList({codes->topLevelItem(45)->text(0), codes->topLevelItem(45)->text(1), codes->topLevelItem(45)->text(2)}),
              QStringList({"Cod46", "TOMBINO", "1"}));
    f.pickRow("Lista_simboli", 45);
    d->findChild<QAction *>("Modifica1")->trigger();
    QApplication::focusWidget()->setProperty("text", QString());
    f.typeKeys("pz");
    f.pressKey(Qt::Key_Return);
    QApplication::processEvents(); // the view commits the edit from its event queue
    EXPECT_EQ(codes->topLevelItem(45)->text(0), "PZ");

    f.click("BitBtn1");
    // Codes are numbered from 0 in the file, unlike layers: 46 codes end at COD@45.
    EXPECT_EQ(fx.value("CODICI", "NUM@"), "46");
    EXPECT_EQ(fx.value("CODICI", "COD@45"), "PZ");
    EXPECT_EQ(fx.value("CODICI", "DESCRIZIONE@20"), "pozzetto");
    EXPECT_EQ(fx.value("CODICI", "SIM@20"), "TOMBINO");
    // Deleting row 15 moved the later codes up by one, so row 20 holds what the default table has
    // at 21. The added 1 is the Up key pressed in the spin box.
    EXPECT_EQ(fx.value("CODICI", "LAY@20"), QString::number(TProjectSettings::DefaultCodeTable()[21].layer.toInt() + 1));
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(Dialogo_prefer, LayersKeepTheirFlagsTheirNamesRulesAndTheFixedTwo)
{
    TPrefFixture fx;
    auto d = fx.open(true);
    FormDriver f(d.get());
    f.chooseTab("pagine", "Sezioni");
    f.chooseTab("PagineSezioni", "Opzioni Strati");
    QTreeWidget *layers = tree(f, "Lista_strati");
    EXPECT_EQ(layers->currentItem(), layers->topLevelItem(0));
    EXPECT_FALSE(f.find<QListWidget>("CheckListaStrati")->isEnabled());

    // Three more layers; each new one is named in place; refused characters never arrive.
    const QStringList typed = {"sezione 2", "A.3B", "C"};
    for (const QString &name : typed) {
        // The focus goes back to the list so that Insert reaches it and not the field used last.
        layers->setFocus();
        f.pressKey(Qt::Key_Insert);
        QApplication::focusWidget()->setProperty("text", QString());
        f.typeKeys(name);
        f.pressKey(Qt::Key_Return);
        QApplication::processEvents();
    }
    // "sezione 2" loses its digit, keeps the space, turns to upper case and gains a leading
    // underscore; "A.3B" loses the dot and the 3.
    EXPECT_EQ(column(layers), QStringList({"TERRENO", "PROGETTO", "_SEZIONE ", "AB", "C"}));
    EXPECT_EQ(f.text("LabelStratoCorrente"), "C");

    // Flags: the fourth layer off in sections, the fifth off in profiles.
    f.pickRow("Lista_strati", 3);
    // Item 0 of the check list is the sections flag and item 1 the profiles flag, both for the
    // layer picked just before.
    f.tickItem("CheckListaStrati", 0, false);
    f.pickRow("Lista_strati", 4);
    f.tickItem("CheckListaStrati", 1, false);
    f.pickRow("Lista_strati", 2);
    fx.dialogs.expectMessage(platform::dialogs::Yes);
    f.pressKey(Qt::Key_Delete);
    EXPECT_EQ(column(layers), QStringList({"TERRENO", "PROGETTO", "AB", "C"}));

    f.pickRow("Lista_strati", 1);
    fx.dialogs.expectMessage();
    f.pressKey(Qt::Key_Delete);
    fx.dialogs.expectMessage();
    d->findChild<QAction *>("Modifica2")->trigger();
    // The first message is the question about deleting row 2, so it is skipped.
    EXPECT_EQ(fx.dialogs.messages().mid(1), QStringList({"I primi due strati non possono essere modificati",
                                                         "I nomi dei primi due strati non possono essere modificati"}));

    f.click("BitBtn1");
    EXPECT_EQ(fx.value("STRATI", "NUM@"), "4");
    EXPECT_EQ(fx.value("STRATI", "STRATO@3"), "AB");
    // Flags have to travel with their layer. With "_SEZIONE " deleted, AB moves from fourth to
    // third and C from fifth to fourth, so their cleared flags are expected under @3 and @4.
    EXPECT_EQ(fx.value("STRATI", "FLAGSEZTRASV@3"), "0");
    EXPECT_EQ(fx.value("STRATI", "FLAGPROFILI@3"), "1");
    EXPECT_EQ(fx.value("STRATI", "FLAGSEZTRASV@4"), "1");
    EXPECT_EQ(fx.value("STRATI", "FLAGPROFILI@4"), "0");
    EXPECT_EQ(fx.layerMenu.actions().size(), 4);
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(Dialogo_prefer, ComparisonsFollowTheLayerNamesAndTheGridKeepsOneRow)
{
    TPrefFixture fx;
    auto d = fx.open(true);
    FormDriver f(d.get());
    auto *frame = d->findChild<TFrameGrigliaCombo *>("FrameGrigliaAreaSezioni");
    foundation::TStringGrid *grid = frame->Griglia();
    f.chooseTab("pagine", "Sezioni");
    f.chooseTab("PagineSezioni", "Opzioni Strati");
    tree(f, "Lista_strati")->setFocus();
    f.pressKey(Qt::Key_Insert);
    QApplication::focusWidget()->setProperty("text", QString());
    f.typeKeys("SCAVO");
    f.pressKey(Qt::Key_Return);

    // The trailing space belongs to the tab's text.
    f.chooseTab("PagineSezioni", "Calcolo aree ");
    FormDriver g(frame);
    QComboBox *list = frame->lista_Opzioni();
    EXPECT_TRUE(list->isVisible());
    // The two fixed layers plus SCAVO, added a moment ago: the choices follow the layer list
    // without a save in between.
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentText(), "TERRENO");
    g.click("del_butt"); // one data row left: nothing happens
    EXPECT_EQ(grid->RowCount(), 2);
    g.click("new_butt");
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(0, 2), "CONFRONTO2");
    // Column first, then row: the list's choice goes into the cell picked here.
    f.pickCell("Griglia", 1, 2);
    f.chooseItem("lista_Opzioni", "PROGETTO");
    f.pickCell("Griglia", 2, 2);
    f.chooseItem("lista_Opzioni", "SCAVO");
    EXPECT_EQ(QStringList({grid->Cells(1, 2), grid->Cells(2, 2)}), QStringList({"PROGETTO", "SCAVO"}));
    QString name;
    // Starting at -1, which is no layer's position, shows up a GetRow that leaves them unset. It
    // fills the final layer before the initial one; the comparison below puts them back in grid
    // order, PROGETTO 1 and SCAVO 2.
    int finalIndex = -1, initialIndex = -1;
    EXPECT_TRUE(frame->GetRow(2, name, finalIndex, initialIndex));
    EXPECT_EQ(std::pair(initialIndex, finalIndex), std::pair(1, 2));

    // The layer renamed: the comparison naming it drops out at the save.
    f.chooseTab("PagineSezioni", "Opzioni Strati");
    f.pickRow("Lista_strati", 2);
    renameLayer(*d, f, "RIPORTO");
    f.click("BitBtn1");
    // RAGGUAGLIO stays because TERRENO and PROGETTO still exist; CONFRONTO2 named SCAVO, which is
    // now RIPORTO.
    EXPECT_EQ(fx.value("AREASEZIONI", "NUM@"), "1");
    EXPECT_EQ(fx.value("AREASEZIONI", "RAFF_CAMPO11"), "RAGGUAGLIO");
}

TEST(Dialogo_prefer, RealFieldsRefuseValuesOutsideTheirRangeAndEscapeStillSaves)
{
    TPrefFixture fx;
    TProjectSettings s;
    // The defaults go first, then the two values are changed in the same file, and only then does
    // the dialog open with newProject false, so that it has to read them.
    TProjectSettingsFile(fx.base).WriteNewProjectDefaults(s);
    {
        TBigIniFile ini(fx.base + ".TOP");
        ini.WriteString("PLANIMETRIE", "SCALA@", "500.000");
        ini.WriteInteger("VARIE", "TIPOZENIT@", 3);
        ini.UpdateFile();
    }
    auto d = fx.open(false);
    FormDriver f(d.get());
    EXPECT_EQ(f.text("Edit_DEnom_plan"), "500.000");
    EXPECT_EQ(f.find<QComboBox>("lista_zenit")->currentIndex(), 3);
    f.chooseTab("pagine", "Planimetrie");
    fx.dialogs.expectMessage();
    const QString textSize = f.text("Edit_TESTO_PLAN");
    f.setText("Edit_TESTO_PLAN", "2000");
    f.click("Edit_DEnom_plan"); // leaving the field runs its check
    EXPECT_EQ(fx.dialogs.messages().value(0), foundation::kRangeErrorText);
    f.click("Edit_DEnom_plan");
    f.setText("Edit_DEnom_plan", "250");
    // Moving to another field makes the dialog take the 250 before Escape is pressed.
    f.click("edit_passo_assi");
    f.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    // The refused entry left the text size as it was.
    EXPECT_EQ(fx.value("PLANIMETRIE", "DIMTESTO@"), textSize);
    // Typed as "250" and stored with three decimals. Escape would normally discard a dialog's
    // changes; here the new scale must reach the file.
    EXPECT_EQ(fx.value("PLANIMETRIE", "SCALA@"), "250.000");
    EXPECT_EQ(fx.value("VARIE", "TIPOZENIT@"), "3");
}
