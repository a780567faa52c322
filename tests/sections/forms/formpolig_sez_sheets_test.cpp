// The executive drawings of the sections window of an axis: side by side, refused while the
// section editor is open, left clean when a CAD call fails, and the correlated drawing of a
// master with a child in its own direction and a mirrored one.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/form_polig_sez.h"
#include "sections/forms/d_stampa_sezioni.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace sections;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// A straight axis from (1000, 2000) eastwards, 0 to 200 m.

struct TSheetAxisFixture : testsupport::TAxisSectionsWindow<> {
    TSheetAxisFixture() : TAxisSectionsWindow({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, testsupport::MasterWithChildrenSections(true), QString())
    {
        Open();
    }
    QComboBox *views() { return form.findChild<QComboBox *>(QStringLiteral("Lista_viste")); }
};

} // namespace

TEST(TFormPg_sezSheets, ExecutiveSheetsSideBySideAndRefusedWhileTheEditorIsOpen)
{
    TSheetAxisFixture f;
    FormDriver drive(&f.form);
    ASSERT_EQ(f.form.GridRowCount(), 3);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.form.findChild<QTableWidget *>(QStringLiteral("gridpolsez"))->selectAll();
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_disegnaSezioniTrasversaliAree"));
    EXPECT_EQ(f.views()->currentIndex(), TFormPg_sez::vAreas);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 2);
    const QStringList moves = f.cad.CallsOf(QStringLiteral("Trasla_Oggetti"));
    ASSERT_EQ(moves.size(), 2);
    // Both from the sheet's corner; the second 5 further than the first one's width.
    EXPECT_TRUE(moves[0].endsWith(QStringLiteral("0.000, -1.000, 0.000)"))) << moves[0].toStdString();
    EXPECT_TRUE(moves[1].endsWith(QStringLiteral("13.300, -1.000, 0.000)"))) << moves[1].toStdString();
    EXPECT_GT(f.cad.CountOf(QStringLiteral("Traccia_solid")), 0);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Esegui_Comandi")), 0);
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Zoom_ex()")));
    EXPECT_TRUE(f.form.isEnabled());
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());

    // The executive button while the correlated view is shown switches to the executive view.
    f.editor.show();
    f.dialogs.expectMessage();
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_disegnaSezioniTrasversali"));
    EXPECT_EQ(f.dialogs.messages().last(),
              QStringLiteral("Per il disegno esecutivi delle sezioni chiudere prima il dialogo di modifica sezione"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    f.editor.hide();
}

// Automatic printing: the settings come from the print dialog (the printer setup from the CAD
// server); each section is then a drawing of its own with the margins' corner point, printed,
// every print within one print series (one job, so that a PDF file keeps every sheet).
TEST(TFormPg_sezSheets, PrintedOneByOneWithTheMarginsOfThePrintDialog)
{
    TSheetAxisFixture f;
    f.form.show();
    FormDriver drive(&f.form);
    auto *print = f.form.findChild<QToolButton *>(QStringLiteral("butt_stampa_sezioni"));
    // (Values set on the dialog's controls: the keys are its own test's.)
    f.dialogs.expectForm(QStringLiteral("DialogoStampaSezioni"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("OrigX"))->setText(QStringLiteral("1.5"));
        d.findChild<QLineEdit *>(QStringLiteral("OrigY"))->setText(QStringLiteral("2.0"));
        d.findChild<QCheckBox *>(QStringLiteral("Checkcolore"))->setChecked(true);
        d.accept();
    });
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_stampa_sezioni"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_TRUE(print->isChecked());

    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.form.findChild<QTableWidget *>(QStringLiteral("gridpolsez"))->selectAll();
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_disegnaSezioniTrasversali"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_disegno")), 3); // the run's, then one per section
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("traccia_Nodo")),
              QStringList({QStringLiteral("traccia_Nodo(-1.500, -2.000, 0.000, 0, 0.001, 1, 0)"),
                           QStringLiteral("traccia_Nodo(-1.500, -2.000, 0.000, 0, 0.001, 1, 0)")}));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Stampa_file")),
              QStringList({QStringLiteral("Stampa_file(\"**SELF**\", \"**SELF**\", 1.000, true, 0)"),
                           QStringLiteral("Stampa_file(\"**SELF**\", \"**SELF**\", 1.000, true, 0)")}));
    for (const QString &move : f.cad.CallsOf(QStringLiteral("Trasla_Oggetti")))
        EXPECT_TRUE(move.endsWith(QStringLiteral(", 0.000, 0.000, 0.000)"))) << move.toStdString();
    const QStringList prints = f.cad.Calls.filter(QRegularExpression(QStringLiteral("^(Stampa_file|BeginPrintSeries|EndPrintSeries)\\(")));
    EXPECT_EQ(prints, (QStringList{QStringLiteral("BeginPrintSeries()"), QStringLiteral("Stampa_file(\"**SELF**\", \"**SELF**\", 1.000, true, 0)"),
                                   QStringLiteral("Stampa_file(\"**SELF**\", \"**SELF**\", 1.000, true, 0)"), QStringLiteral("EndPrintSeries()")}));

    // Abandoned, the dialog switches automatic printing off.
    f.dialogs.expectForm(QStringLiteral("DialogoStampaSezioni"), [](QDialog &d) { d.reject(); });
    drive.click(QStringLiteral("butt_stampa_sezioni"));
    EXPECT_FALSE(print->isChecked());
}

// Mended: a print the server could not make read "Stampa_file: Errore non specificato
// (0x80004005)". The user reads the server's own words for it, and no status code.
TEST(TFormPg_sezSheets, APrintThatCannotGoSaysWhyInTheServersWords)
{
    TSheetAxisFixture f;
    f.form.show();
    FormDriver drive(&f.form);
    f.dialogs.expectForm(QStringLiteral("DialogoStampaSezioni"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    drive.click(QStringLiteral("butt_stampa_sezioni"));
    ASSERT_TRUE(f.dialogs.allUsed());
    const QString words = QStringLiteral("Impossibile scrivere il file /progetti/strada/S1.pdf: la cartella /progetti/strada non lo permette "
                                         "(file o cartella inesistente)");
    f.cad.Failing.insert(QStringLiteral("Stampa_file"), platform::E_FAIL);
    f.cad.FailureTexts.insert(QStringLiteral("Stampa_file"), words);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_disegnaSezioniTrasversali"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().last(), words);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Stampa_file")), 1);
    // The series ends all the same.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("EndPrintSeries")), 1);
    EXPECT_TRUE(f.form.isEnabled());
}

TEST(TFormPg_sezSheets, AFailedCallLeavesTheWindowTheEditorAndTheServerClean)
{
    TSheetAxisFixture f;
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    // The double counts every call it was ever made: fail the fourth text from here.
    f.cad.FailNthCall(QStringLiteral("traccia_Testo"), f.cad.CountOf(QStringLiteral("traccia_Testo")) + 4);
    const qsizetype start = f.cad.Calls.size();
    EXPECT_ANY_THROW(f.form.DrawAxisSections(1, 2, false, false));
    const QStringList calls = f.cad.Calls.mid(start);
    int failed = -1;
    for (int i = 0; i < calls.size(); ++i)
        if (calls[i].startsWith(QStringLiteral("traccia_Testo")))
            failed = i;
    ASSERT_GT(failed, 0);
    const QStringList after = calls.mid(failed + 1);
    EXPECT_EQ(after.first(), QStringLiteral("Fine_Blocco(0)"));
    EXPECT_TRUE(after.contains(QStringLiteral("Aggiorna_foglio()")));
    EXPECT_EQ(after.last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());

    // Through the button the failure is reported, and the window is enabled again with its CAD
    // input.
    f.cad.FailNthCall(QStringLiteral("traccia_Testo"), f.cad.CountOf(QStringLiteral("traccia_Testo")) + 4);
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_disegnaSezioniCorrelate"));
    EXPECT_TRUE(f.dialogs.messages().last().contains(QStringLiteral("traccia_Testo"))) << f.dialogs.messages().last().toStdString();
    EXPECT_TRUE(f.form.isEnabled());
    EXPECT_TRUE(f.form.findChild<QToolButton *>(QStringLiteral("cad_butt"))->isChecked());
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Fine_Blocco")).size(), f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).size());
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Aggiorna_foglio")), f.cad.CountOf(QStringLiteral("Non_aggiorna_foglio")));
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
}

TEST(TFormPg_sezSheets, CorrelatedSheetOfAMasterWithAChildOfEachDirection)
{
    TSheetAxisFixture f;
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_disegnaSezioniCorrelate"));
    EXPECT_EQ(f.views()->currentIndex(), TFormPg_sez::vCorrelated);
    ASSERT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_disegno")), 1);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Nuovo_disegno")).first().endsWith(QStringLiteral(".DIS\")")));
    QStringList drawing;
    for (const QString &c : f.cad.Calls)
        if (c.startsWith(QStringLiteral("Nuovo_disegno")))
            drawing << QStringLiteral("Nuovo_disegno(the program's drawing)");
        else if (!c.startsWith(QStringLiteral("set_handle")) && !c.startsWith(QStringLiteral("put_StringaComandi")))
            drawing << c;
    const QString name = QStringLiteral("sections/sheet_correlated.log");
    if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
        testsupport::writeBytes(testsupport::dataPath(name), (drawing.join(u'\n') + u'\n').toUtf8());
    EXPECT_EQ(drawing.join(u'\n').toStdString(), QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(name))).trimmed().toStdString());

    // One group, the master's; three command texts, mirrored for the opposite child only.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")), QStringList({QStringLiteral("Nuovo_Blocco(\"M\", 0, 12, 0)")}));
    const QStringList commands = f.cad.CallsOf(QStringLiteral("Esegui_Comandi1"));
    ASSERT_EQ(commands.size(), 3);
    EXPECT_TRUE(commands[0].endsWith(QStringLiteral("false, false)")));
    EXPECT_TRUE(commands[1].endsWith(QStringLiteral("false, false)")));
    EXPECT_TRUE(commands[2].endsWith(QStringLiteral("false, true)")));
    // The children's titles follow the master's, "Pr. " untranslated.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("traccia_Testo")).filter(QStringLiteral("\"Pr. ")).size(), 3);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Traccia_simbolo_danome")).filter(QStringLiteral("QUOTASEZIONE")).size(), 1);
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Zoom_ex()")));

    // A child asks for its master.
    f.form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("B"), 1});
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.cad.Calls.clear();
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_disegnaSezioniCorrelate"));
    EXPECT_EQ(f.dialogs.messages().last(),
              QStringLiteral("La sezione è di tipo figlia correlata.Per ottenere la stampa correlata è necessario stampare la sezione Master"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
}

// The print dialog through its keys: the values come back on OK only; its button asks the CAD
// server for the printer setup.
TEST(TFormPg_sezSheets, PrintDialogAnswersItsValuesOnlyOnOk)
{
    ScriptedDialogs dialogs;
    TRecordingKelvast cad;
    QWidget parent;
    parent.show();
    dialogs.expectForm(QStringLiteral("DialogoStampaSezioni"), [](QDialog &d) {
        FormDriver dialog(&d);
        dialog.setText(QStringLiteral("OrigX"), QStringLiteral("1.5"));
        dialog.click(QStringLiteral("BitBtn2"));
    });
    double x = 0.5, y = 0.5;
    bool colour = false;
    EXPECT_FALSE(AskPrintSections(x, y, colour, &cad, &parent));
    EXPECT_EQ(x, 0.5);
    dialogs.expectForm(QStringLiteral("DialogoStampaSezioni"), [](QDialog &d) {
        FormDriver dialog(&d);
        EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("OrigX"))->text(), QStringLiteral("0.5"));
        dialog.setText(QStringLiteral("OrigX"), QStringLiteral("1.5"));
        dialog.setText(QStringLiteral("OrigY"), QStringLiteral("2"));
        dialog.tick(QStringLiteral("Checkcolore"));
        dialog.click(QStringLiteral("SpeedButton1"));
        dialog.click(QStringLiteral("BitBtn1"));
    });
    EXPECT_TRUE(AskPrintSections(x, y, colour, &cad, &parent));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 2.0);
    EXPECT_TRUE(colour);
    EXPECT_EQ(cad.CountOf(QStringLiteral("setta_stampante")), 1);
    EXPECT_TRUE(dialogs.allUsed());
}
