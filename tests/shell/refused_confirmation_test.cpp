// Every editor with an edit bar, a row being entered whose confirmation it refuses with a box:
// at Return, at the confirm button and at each "Chiudi" the box comes again, the window stays
// open, the rows stay as they were and the fields keep what was typed (or the list what was
// chosen in it).
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormMODSEZ.h"
#include "shell/EditorTable.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/activatingboxes.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/programfolders.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace dialogs = platform::dialogs;
using testsupport::FormDriver;

// Questions are answered No.
struct TActivatingBoxes : testsupport::ActivatingBoxes {
    TActivatingBoxes() : ActivatingBoxes(dialogs::No) {}
};

// The last top-level window of that class (an editor the program made), or none.
QWidget *topLevelOfClass(const char *className)
{
    QWidget *w = nullptr;
    for (QWidget *c : QApplication::topLevelWidgets())
        if (QString::fromLatin1(c->metaObject()->className()) == QString::fromLatin1(className))
            w = c;
    return w;
}

// The program's editors, made as the main window makes them, over a work folder.
struct TEditors {
    QTemporaryDir dir;
    testsupport::TRecordingKelvast cad;
    QMainWindow main;
    QMenu layers;
    shell::TEditorHolder holder;

    TEditors()
    {
        testsupport::AttachChannel(cad);
        layers.addAction(QStringLiteral("TERRENO"));
        holder.CreateAll(&main, &cad, &layers, shell::EditorTable());
    }
    ~TEditors() { holder.ReleaseAll(); }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// The grid editor of a window that has an edit bar; null when it has none.
foundation::TGridEditor *editBarOf(const QWidget *w)
{
    for (foundation::TGridEditor *editor : w->findChildren<foundation::TGridEditor *>())
        if (editor->Form() == w && editor->HasEditBar())
            return editor;
    return nullptr;
}

using TTyped = QList<QPair<QString, QString>>;

// Types each text into its field, in turn.
TTyped typeInto(FormDriver &drive, const TTyped &typed)
{
    for (const auto &[field, text] : typed)
        drive.setText(field, text);
    return typed;
}

struct TRefusal {
    const char *editor;
    const char *confirmButton; // the button that confirms what was typed
    const char *refusal;       // the box that refuses it
    // Leaves a row being entered that the editor refuses; gives what was typed, field by field.
    std::function<TTyped(FormDriver &, QWidget *, TEditors &)> enter;
};

// "Nuovo", that text typed into that field and confirmed with Return, then "Nuovo" again unless
// a button left down opened the next row already.
void confirmNewRow(FormDriver &drive, QWidget *w, const QString &field, const QString &text)
{
    drive.click(QStringLiteral("new_butt"));
    drive.setText(field, text);
    const QAbstractItemModel *rows = editBarOf(w)->Grid()->model();
    const int before = rows->rowCount();
    drive.pressKey(Qt::Key_Return);
    if (rows->rowCount() == before)
        drive.click(QStringLiteral("new_butt"));
}

// The first row confirmed with that name in that field, then a second one given the same name.
std::function<TTyped(FormDriver &, QWidget *, TEditors &)> takenName(const char *field, const char *name, TTyped more = {})
{
    return [=](FormDriver &drive, QWidget *w, TEditors &) {
        confirmNewRow(drive, w, QString::fromLatin1(field), QString::fromLatin1(name));
        return typeInto(drive, TTyped{{QString::fromLatin1(field), QString::fromLatin1(name)}} + more);
    };
}

// "Nuovo", then texts the editor refuses on their own (a name of nothing it knows).
std::function<TTyped(FormDriver &, QWidget *, TEditors &)> unknown(TTyped typed)
{
    return [=](FormDriver &drive, QWidget *, TEditors &) {
        drive.click(QStringLiteral("new_butt"));
        return typeInto(drive, typed);
    };
}

QString q(const char *s) { return QString::fromLatin1(s); }

const TRefusal kRefusals[] = {
    {"alignment::TFormMODCIGLI", "RETURN_BUTT", "Progressiva fuori sequenza",
     [](FormDriver &drive, QWidget *w, TEditors &) {
         // Two nodes (Nuovo confirms its proposal), the first moved past the second.
         drive.click(QStringLiteral("new_butt"));
         drive.click(QStringLiteral("new_butt"));
         drive.pickCell(editBarOf(w)->Grid()->objectName(), 1, 1);
         return typeInto(drive, {{q("Edit_Psx"), q("0.025")}, {q("Edit_Prog"), q("25")}});
     }},
    {"alignment::TFormMODLIV", "RETURN_BUTT", "Valore errato della progressiva",
     [](FormDriver &drive, QWidget *w, TEditors &) {
         confirmNewRow(drive, w, q("Edit_Prog"), q("100"));
         return typeInto(drive, {{q("Edit_N1"), q("12.5")}, {q("Edit_Prog"), q("40")}});
     }},
    {"alignment::TFormPolig", "RETURN_BUTT", "Esiste gia una poligonale con lo stesso nome", takenName("Edit_Nome", "ASSE1")},
    {"alignment::TFormVertici", "RETURN_BUTT", "Vertice inesistente", unknown({{q("Edit_VERTICE"), q("V99")}})},
    {"sections::TFormMODSEZ", "RETURN_BUTT", "Valore errato della progressiva",
     [](FormDriver &drive, QWidget *w, TEditors &e) {
         testsupport::writeBytes(e.file("PRJ.TOP"), "[STRATI]\r\nNUM@=1\r\nSTRATO@1=TERRENO\r\n");
         testsupport::writeBytes(e.file("PRJ.SEZ"), "[GENERALI]\r\nNUMERO=1\r\nUCODICE=7\r\n"
                                                    "[SEZIONE1]\r\nCODICE=7\r\nSEZIONE=S7\r\nE1=0.000\r\nN1=0.000\r\n"
                                                    "E2=20.000\r\nN2=0.000\r\nOrigine=10.000\r\n");
         foundation::TSectionRecord r;
         r.Number = 1;
         r.Code = 7;
         r.Name = q("S7");
         r.E2 = 20;
         r.Origin = 10;
         qobject_cast<sections::TFormMODSEZ *>(w)->OpenSection(e.file("PRJ.SEZ"), r);
         confirmNewRow(drive, w, q("Edit_Prog"), q("-5"));
         return typeInto(drive, {{q("Edit_N1"), q("99.5")}, {q("Edit_Prog"), q("-8")}});
     }},
    {"sections::TFormSEZ", "RETURN_BUTT", "Esiste già una sezione con questo nome : SZ1",
     [](FormDriver &drive, QWidget *, TEditors &) {
         // The first section named and given a trace ("Nuova" raised gives up a section without
         // one), then "Nuova" again for the second.
         drive.click(QStringLiteral("new_butt"));
         typeInto(drive, {{q("Edit_SEZIONE"), q("SZ1")}, {q("Edit_E2"), q("10")}});
         drive.pressKey(Qt::Key_Return);
         drive.click(QStringLiteral("new_butt"));
         drive.click(QStringLiteral("new_butt"));
         return typeInto(drive, {{q("Edit_SEZIONE"), q("SZ1")}});
     }},
    {"sections::TFormPg_sez", "RETURN_BUTT", "Progressiva fuori range",
     unknown({{q("Edit_SEZIONE"), q("SZ9")}, {q("Edit_prog"), q("50")}})},
    {"shell::TFormDatiStavix", "RETURN_BUTT", "Vertice inesistente", unknown({{q("Edit_VERTICE"), q("99")}})},
    {"shell::TFormStavix", "RETURN_BUTT", "Progetto non esistente",
     unknown({{q("Edit_commento"), q("tetto")}, {q("Edit_Nome"), q("NESSUNA_CARTELLA")}})},
    {"survey::TFormCoord", "RETURN_BUTT", "Esiste gia un punto con lo stesso codice",
     takenName("Edit_punto", "A1", {{q("Edit_E"), q("1200")}})},
    {"survey::TFormAree", "RETURN_BUTT", "Esiste gia una AREA con lo stesso nome",
     takenName("Edit_Nome", "AREA1", {{q("Edit_commento"), q("recinto")}})},
    {"survey::TFormStazioni", "RETURN_BUTT", "Esiste gia una Stazione con lo stesso nome",
     takenName("Edit_Nome", "S100", {{q("Edit_E"), q("1200")}})},
    {"survey::TFormVertici_aree", "RETURN_BUTT", "Vertice inesistente", unknown({{q("Edit_VERTICE"), q("P99")}})},
    {"survey::TFormPoligTopog", "RETURN_BUTT", "Esiste gia una poligonale con lo stesso nome", takenName("Edit_Nome", "T1")},
    {"survey::TFormBattute", "RETURN_BUTT", "Punto con lo stesso codice della stazione attiva",
     [](FormDriver &drive, QWidget *w, TEditors &e) {
         const QString stz = e.file("RIL.STZ");
         testsupport::writeBytes(stz, "1\r\nS1\r\n1.500\r\n760.000\r\n20.000\r\n"
                                      "1000.000\r\n2000.000\r\n100.000\r\n0.00000\r\n\r\n");
         auto *stations = qobject_cast<survey::TFormStazioni *>(e.holder.Editor(q("TFormStazioni")));
         stations->ResetForFile(stz, nullptr, true);
         stations->LoadStations(false);
         auto *readings = qobject_cast<survey::TFormBattute *>(w);
         readings->ResetForFile(stz, stations, false, nullptr);
         readings->SelectStationByName(q("S1"));
         drive.click(QStringLiteral("new_butt"));
         // The station's own name is no target.
         return typeInto(drive, {{q("Edit_Dist"), q("120.5")}, {q("Edit_punto"), q("S1")}});
     }},
    {"survey::TFormVERTPOL", "butt_esegui_calcoli", "Numero vertici inferiore a tre",
     [](FormDriver &drive, QWidget *, TEditors &) {
         // The computation of a traverse of one vertex is refused.
         drive.click(QStringLiteral("new_butt"));
         drive.chooseTab(q("PageControl1"), q("Calcolo"));
         return typeInto(drive, {{q("edit_Ea"), q("1200")}});
     }},
    {"survey::TFormSquadri", "RETURN_BUTT", "Esiste gia un punto con lo stesso codice",
     takenName("Edit_punto", "Q1", {{q("Edit_D"), q("12.5")}})},
    {"terrain::TFormVertici_Modelli3D", "RETURN_BUTT", "Vertice inesistente", unknown({{q("Edit_VERTICE"), q("P99")}})},
    {"terrain::TFormLimitDTM", "RETURN_BUTT", "Vertice inesistente", unknown({{q("Edit_VERTICE1"), q("P99")}})},
    {"terrain::TFormModelli3D", "RETURN_BUTT", "Esiste gia una MODELLO con lo stesso nome",
     takenName("Edit_Nome", "M1", {{q("Edit_commento"), q("scavo")}})},
    {"terrain::TFormlinee_discont", "RETURN_BUTT", "Vertice inesistente",
     unknown({{q("Edit_VERTICE1"), q("P98")}, {q("Edit_VERTICE2"), q("P99")}})},
};

QStringList gridCells(const QTableView *grid)
{
    QStringList out;
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->data(m->index(r, c)).toString();
    return out;
}

// What was typed is there still (a number field may show it with its decimals).
bool stillTyped(FormDriver &drive, const TTyped &typed, QString &which)
{
    for (const auto &[field, text] : typed) {
        const QString shown = drive.find<QLineEdit>(field)->text();
        double a = 0, b = 0;
        if (shown != text && !(foundation::TryTextToFloat(shown, a) && foundation::TryTextToFloat(text, b) && a == b)) {
            which = field + QStringLiteral(" shows \"") + shown + QStringLiteral("\" for \"") + text + u'"';
            return false;
        }
    }
    return true;
}

} // namespace

TEST(RefusedConfirmation, TheWindowStaysWithTheRowAndWhatWasTypedAndEveryCloseAsksAgain)
{
    testsupport::TProgramFolders folders;
    {   // Every editor with an edit bar is in the table.
        TEditors e;
        QStringList withEditBar, inTable;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (editBarOf(w))
                withEditBar << QString::fromLatin1(w->metaObject()->className());
        for (const TRefusal &t : kRefusals)
            inTable << QString::fromLatin1(t.editor);
        withEditBar.sort();
        inTable.sort();
        EXPECT_EQ(withEditBar.join(u' ').toStdString(), inTable.join(u' ').toStdString());
        EXPECT_EQ(inTable.size(), 21);
    }
    for (const TRefusal &t : kRefusals) {
        SCOPED_TRACE(t.editor);
        TEditors e;
        QWidget *w = topLevelOfClass(t.editor);
        ASSERT_NE(w, nullptr);
        FormDriver drive(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        TActivatingBoxes boxes;
        TTyped typed;
        try {
            typed = t.enter(drive, w, e);
        } catch (const testsupport::ELookupFailed &) { // failed already, with the control's name
            w->hide();
            continue;
        }
        const QTableView *grid = editBarOf(w)->Grid();
        const QString rows = gridCells(grid).join(u'|');
        boxes.texts.clear();
        // Return where the last text was typed, "Conferma", then "Chiudi" twice.
        drive.pressKey(Qt::Key_Return);
        const QString refusal = QString::fromUtf8(t.refusal);
        EXPECT_EQ(boxes.texts.join(u'|').toStdString(), refusal.toStdString());
        for (const char *button : {t.confirmButton, "esci_butt", "esci_butt"}) {
            SCOPED_TRACE(button);
            QString which;
            EXPECT_TRUE(stillTyped(drive, typed, which)) << which.toStdString();
            EXPECT_EQ(gridCells(grid).join(u'|').toStdString(), rows.toStdString());
            boxes.texts.clear();
            drive.click(QString::fromLatin1(button));
            EXPECT_EQ(boxes.texts.join(u'|').toStdString(), refusal.toStdString());
            if (!w->isVisible()) {
                ADD_FAILURE() << "closed";
                break;
            }
        }
        QString which;
        EXPECT_TRUE(stillTyped(drive, typed, which)) << which.toStdString();
        EXPECT_EQ(gridCells(grid).join(u'|').toStdString(), rows.toStdString());
        w->hide();
    }
}

// Mended: a new row whose only change was an item chosen in a list of the edit bar (no text
// typed) was refused on "Chiudi" with its box, and the window closed all the same: the choice
// was lost. It stays, unconfirmed, as typed text does, and every close asks again; the list
// chosen back to the item it showed lets the window close.
TEST(RefusedConfirmation, AListChoiceRefusedKeepsTheWindowAsTypedTextDoes)
{
    struct TChoice {
        const char *editor;
        const char *list;
    };
    const TChoice kChoices[] = {
        {"alignment::TFormVertici", "Lista_TipoVert"},
        {"survey::TFormVertici_aree", "Lista_penne"},
        {"terrain::TFormVertici_Modelli3D", "Lista_penne"},
    };
    testsupport::TProgramFolders folders;
    for (const TChoice &t : kChoices) {
        SCOPED_TRACE(t.editor);
        TEditors e;
        QWidget *w = topLevelOfClass(t.editor);
        ASSERT_NE(w, nullptr);
        FormDriver drive(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        TActivatingBoxes boxes;
        // "Nuovo": a row with no vertex yet; only another item of the list is chosen.
        drive.click(QStringLiteral("new_butt"));
        auto *list = drive.find<QComboBox>(QString::fromLatin1(t.list));
        ASSERT_GE(list->count(), 2);
        const QString shown = list->currentText();
        const QString chosen = list->itemText(list->currentIndex() == 0 ? 1 : 0);
        drive.chooseItem(QString::fromLatin1(t.list), chosen);
        const QTableView *grid = editBarOf(w)->Grid();
        const QString rows = gridCells(grid).join(u'|');
        for (int close = 1; close <= 2; ++close) {
            SCOPED_TRACE(close);
            boxes.texts.clear();
            drive.click(QStringLiteral("esci_butt"));
            EXPECT_EQ(boxes.texts.join(u'|').toStdString(), "Vertice inesistente");
            ASSERT_TRUE(w->isVisible());
            EXPECT_EQ(list->currentText(), chosen);
            EXPECT_EQ(gridCells(grid).join(u'|').toStdString(), rows.toStdString());
        }
        // Chosen back: nothing is left unconfirmed, and the window closes.
        drive.chooseItem(QString::fromLatin1(t.list), shown);
        boxes.texts.clear();
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(boxes.texts.contains(QStringLiteral("Vertice inesistente")));
        EXPECT_FALSE(w->isVisible());
        w->hide();
    }
}
