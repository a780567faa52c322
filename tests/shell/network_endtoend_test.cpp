// A sewer on the real CAD module: "SCAVO RETI" defines a trench and a manhole template, the
// range tool of "Sezioni " mounts them on the sections of the network axis, "Calcola il volume"
// gives the bill, "Computi" lists its codes and the footprint places the manhole, read back from
// the drawing saved as DXF.
#include "alignment/forms/FormPolig.h"
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "sections/core/TrenchTemplate.h"
#include "sections/forms/FormArchivioSezioniReti.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/REMain.h"
#include "shell/mainunit.h"
#include "foundation/core/BigIni.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QDialog>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextEdit>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace networkendtoend {

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

// The sewer "Fogna", 120 m along the east axis, the project's only axis.
const QByteArray kSewerAxis = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Fogna\r\nTIPO1=Scavo per rete tecnologica\r\n"
                              "[Fogna]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==120.000,0.000,0.000\r\n";

// The symbol library the program ships, in the program's data folder: a new project copies it.
::testing::AssertionResult PlaceShippedSymbols(const testsupport::TProgramFolders &folders)
{
    const QString library = folders.data.filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".SIM"));
    QFile::remove(library);
    if (!QFile::copy(QStringLiteral(TVX_TESTS_DIR "/../data/terravox.SIM"), library))
        return ::testing::AssertionFailure() << "the shipped symbol library could not be copied";
    return ::testing::AssertionSuccess();
}

// Section n (1..4) of the sewer "Fogna" at 30 (n - 1): ground and project levels at the axis.
QByteArray sewerSection(int n)
{
    const double p = 30.0 * (n - 1);
    return QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=10.000\r\nE2=%2\r\nN2=-10.000\r\n"
                          "Asse=Fogna\r\nProgr.=%2\r\nOrigine=10.000\r\nQUOTA_T=%3\r\nQUOTA_P=%4\r\nFLAG_QUOTE=3\r\n")
        .arg(n)
        .arg(p, 0, 'f', 3)
        .arg(102.0 - 0.01 * p, 0, 'f', 3)
        .arg(100.0 - 0.02 * p, 0, 'f', 3)
        .toLatin1();
}

// The range tool: rows first..last get template `number`.
void mountRange(ScriptedDialogs &dialogs, sections::TFormPg_sez &form, int first, int last, int number)
{
    dialogs.expectForm(QStringLiteral("Dialogo_Sel_sez_Tipo"), [=](QDialog &d) {
        FormDriver drive(&d);
        drive.setText(QStringLiteral("Sez_iniziale"), QString::number(first));
        drive.setText(QStringLiteral("Sez_finale"), QString::number(last));
        drive.setText(QStringLiteral("edit_cod_sez_tipo"), QString::number(number));
        drive.click(QStringLiteral("BitBtn1"));
    });
    FormDriver(&form).click(QStringLiteral("butt_assegnasezTipo"));
}

TEST(NetworkOnTheCadModule, TrenchAndManholeTemplatesMountedComputedListedAndDrawn)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    // The new project copies the symbol library the program ships.
    ASSERT_TRUE(PlaceShippedSymbols(folders));
    ASSERT_TRUE(program.Start("fogna"));
    kelvast::IComKelvast *cad = w.Cad().get();
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kSewerAxis);
    QByteArray sez = "[GENERALI]\r\nNUMERO=4\r\nUCODICE=5\r\n";
    for (int n = 1; n <= 4; ++n)
        sez += sewerSection(n);
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SEZ"), sez);

    // "SCAVO RETI": template 1 the trench as it comes, template 2 a manhole.
    dialogs.expectMessage();
    w.findChild<QAction *>(QStringLiteral("SCAVORETI1"))->trigger();
    auto *archive = qobject_cast<sections::TFormArchivioSezioniReti *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniReti")));
    ASSERT_TRUE(archive && archive->isVisible());
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("HAI CREATO UNA NUOVA SEZIONE TIPO !"));
    FormDriver trench(archive);
    dialogs.expectMessage();
    trench.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("2"));
    trench.pressKey(Qt::Key_Return);
    ASSERT_EQ(archive->CurrentTemplate(), 2);
    trench.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Pozzetto"));
    trench.tick(QStringLiteral("FLAGPOZZETTO"));
    trench.setText(QStringLiteral("edit_DescrizPozz"), QStringLiteral("POZZ. A"));
    trench.pressKey(Qt::Key_Tab);
    trench.pressKey(Qt::Key_Escape);
    ASSERT_FALSE(archive->isVisible());
    ASSERT_TRUE(dialogs.allUsed());
    {
        foundation::TBigIniFile ini(w.BaseName() + QStringLiteral(".SXP"));
        ASSERT_TRUE(sections::TTrenchTemplate::Exists(ini, 1));
        EXPECT_TRUE(sections::TTrenchTemplate::Read(ini, 2).Flag("FLAGPOZZETTO"));
        ini.DiscardChanges();
    }

    // "Sezioni ": the sewer's sections, template 1 on all of them and the manhole on S3.
    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Axis().kind, 2);
    ASSERT_EQ(form->GridRowCount(), 5);
    mountRange(dialogs, *form, 1, 4, 1);
    mountRange(dialogs, *form, 3, 3, 2);
    ASSERT_TRUE(dialogs.allUsed());
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(form->GetRowRecord(n).templateFamily, QStringLiteral("SCAVO_RETI")) << n;
        EXPECT_EQ(form->GetRowRecord(n).templateNumber, n == 3 ? 2 : 1) << n;
    }

    // "Calcola il volume" over every stretch.
    dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("COMPUTO SEZIONI EFFETTUATO"));

    // "Computi": the codes of the trench and the manhole, the manhole's shown in the text window.
    QStringList codes;
    dialogs.expectForm(QStringLiteral("d_Computi"), [&codes](QDialog &d) {
        FormDriver drive(&d);
        auto *prices = drive.find<QTreeWidget>(QStringLiteral("Lista_Prezzi"));
        for (int i = 0; i < prices->topLevelItemCount(); ++i) {
            codes << prices->topLevelItem(i)->text(0);
            if (codes.last() == QLatin1String("Pozzetto0001"))
                drive.tickItem(QStringLiteral("Lista_Prezzi"), i);
        }
        drive.click(QStringLiteral("OKBtn"));
    });
    w.findChild<QAction *>(QStringLiteral("Computi1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    for (const char *code : {"Scavo0001", "Tubo0001", "Pozzetto0001"})
        EXPECT_TRUE(codes.contains(QString::fromLatin1(code))) << code << " in " << codes.join(u' ').toStdString();
    ASSERT_TRUE(w.TextWindow());
    const QString shown = w.TextWindow()->Editor()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("< Picchetto S3 Prog. 60.000 ml. - >"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Tratto"))) << "only the manhole's code";
    w.TextWindow()->hide();

    // The trench widened in the archive after the run: "Computi" names the sections of template 1
    // first; put back by hand, nothing.
    shell::Tmainform &main = w;
    testsupport::ScriptedDialogs &answers = dialogs;
    const auto widenTrench = [&main](double width) {
        foundation::TBigIniFile ini(main.BaseName() + QStringLiteral(".SXP"));
        sections::TTrenchTemplate t = sections::TTrenchTemplate::Read(ini, 1);
        t.SetValue("LARGSCAVO", width);
        t.Write(ini, 1);
        ini.UpdateFile();
    };
    const auto computiWarning = [&main, &answers](bool warned) {
        const qsizetype before = answers.messages().size();
        if (warned)
            answers.expectMessage();
        answers.expectForm(QStringLiteral("d_Computi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("OKBtn")); });
        main.findChild<QAction *>(QStringLiteral("Computi1"))->trigger();
        EXPECT_TRUE(answers.allUsed());
        return answers.messages().size() > before ? answers.messages().value(before) : QString();
    };
    double width = 0.0;
    {
        foundation::TBigIniFile ini(w.BaseName() + QStringLiteral(".SXP"));
        width = sections::TTrenchTemplate::Read(ini, 1).Value("LARGSCAVO");
        ini.DiscardChanges();
    }
    widenTrench(width + 0.4);
    EXPECT_EQ(computiWarning(true).toStdString(), "Il computo non corrisponde alle sezioni attuali dell'asse : Fogna\r\n"
                                                  "Sezioni con una sezione tipo scavo reti modificata dopo il calcolo : S1, S2, S4\r\n"
                                                  "Eseguire di nuovo il montaggio delle sezioni e il calcolo dei volumi.");
    widenTrench(width);
    EXPECT_EQ(computiWarning(false).toStdString(), "");
    if (w.TextWindow())
        w.TextWindow()->hide();

    // The footprint: the manhole's plan symbol at S3, in the footprint group.
    FormDriver(form).click(QStringLiteral("butt_ingombri"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_GT(form->FootprintGroup(), 0);
    const QString plan = folders.work.filePath(QStringLiteral("sewer_plan.dxf"));
    ASSERT_EQ(cad->Salva_disegno(plan), platform::S_OK);
    QString counted;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/count_by_layer.py"))
                                          + u' ' + plan,
                                      &counted),
              0)
        << counted.toStdString();
    // The module stores the symbol's own entities: the 16 lines of the shipped POZZETTO1 and its
    // field, which shows the manhole's description, at S3 on the axis (60, 0).
    EXPECT_TRUE(counted.contains(QStringLiteral("\n1 LINE 16\n1 TEXT 1\n"))) << counted.toStdString();
    QString text;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 -c \"import ezdxf,sys; "
                                                     "[print(e.dxf.text, round(e.dxf.insert.x), round(e.dxf.insert.y)) "
                                                     "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('TEXT[layer==\\\"1\\\"]')]\" ")
                                          + plan,
                                      &text),
              0)
        << text.toStdString();
    const QStringList field = text.trimmed().split(u' ');
    ASSERT_EQ(field.size(), 4) << text.toStdString();
    EXPECT_EQ(field[0] + u' ' + field[1], QStringLiteral("POZZ. A"));
    EXPECT_LE(std::hypot(field[2].toDouble() - 60.0, field[3].toDouble()), 10.0) << text.toStdString();
}

// "Planimetrie assi" on a project whose templates no window has opened yet: the sewer's manhole is
// drawn from the project's archive, which is read and not written.
TEST(NetworkOnTheCadModule, EveryAxisPlanPlacesTheManholesOfTheProjectsTemplates)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(PlaceShippedSymbols(folders));
    ASSERT_TRUE(program.Start("fogna"));
    kelvast::IComKelvast *cad = w.Cad().get();
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kSewerAxis);
    QByteArray sez = "[GENERALI]\r\nNUMERO=4\r\nUCODICE=5\r\n";
    for (int n = 1; n <= 4; ++n)
        sez += sewerSection(n) + "TIPO=" + (n == 2 ? "2" : "1") + "\r\nNOMETIPO=SCAVO_RETI\r\n";
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SEZ"), sez);
    // Template 1 a trench, template 2 a manhole; template 1 is what sections 1, 3 and 4 hold.
    QByteArray sxp;
    for (int number : {1, 2}) {
        sections::TTrenchTemplate t = sections::TTrenchTemplate::NewTemplate();
        t.SetValue("FLAGPOZZETTO", number == 2 ? 1 : 0);
        t.SetText("POZZETTO_DESCRIZ", QStringLiteral("POZZ. B"));
        sxp += "[SCAVO_RETI@" + QByteArray::number(number) + "]\r\n";
        for (int i = 0; i < sections::kTrenchKeyCount; ++i)
            sxp += QByteArray(sections::TrenchKeys()[static_cast<std::size_t>(i)].key) + "="
                   + (i == 0 ? QStringLiteral("1") : t.StoredText(i)).toLatin1() + "\r\n";
        sxp += "\r\n";
    }
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SXP"), sxp);

    w.findChild<QAction *>(QStringLiteral("Disegniassi1"))->trigger();
    EXPECT_TRUE(dialogs.allUsed()) << dialogs.messages().join(u'|').toStdString();
    const QString plans = folders.work.filePath(QStringLiteral("sewer_plans.dxf"));
    ASSERT_EQ(cad->Salva_disegno(plans), platform::S_OK);
    QString counted;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/count_by_layer.py"))
                                          + u' ' + plans,
                                      &counted),
              0)
        << counted.toStdString();
    EXPECT_TRUE(counted.contains(QStringLiteral("\n1 LINE 16\n1 TEXT 1\n"))) << counted.toStdString();
    EXPECT_EQ(testsupport::readBytes(w.BaseName() + QStringLiteral(".SXP")), sxp) << "the archive only read";
}

// "Calcola il volume" of a sewer whose sections have no trench template, and of one whose project
// names no layers (a settings file without them, opened with "Apri"): each run is refused with what
// is missing, and the files of the last run stay as they were.
TEST(NetworkOnTheCadModule, AVolumesRunWithoutTrenchTemplatesOrProjectLayersSaysWhatIsMissingAndLeavesNoOldQuantities)
{
    const struct {
        const char *what;
        bool templates;
        bool layers;
        QString error;
    } cases[] = {
        {"no trench template", false, true,
         QStringLiteral("Nessuna sezione dell'asse ha una sezione tipo scavo reti (SCAVO_RETI): assegnarla prima del calcolo")},
        {"no project layers", true, false,
         QStringLiteral("Gli strati terreno e progetto non sono definiti nelle impostazioni del progetto")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shelltest::TProgramOnModule program;
        auto &[folders, w, dialogs] = program;
        ASSERT_TRUE(program.Start("fogna"));
        const QString base = w.BaseName();
        testsupport::writeBytes(base + QStringLiteral(".POL"), kSewerAxis);
        QByteArray sez = "[GENERALI]\r\nNUMERO=4\r\nUCODICE=5\r\n";
        for (int n = 1; n <= 4; ++n)
            sez += sewerSection(n) + (c.templates ? QByteArray("TIPO=1\r\nNOMETIPO=SCAVO_RETI\r\n") : QByteArray());
        testsupport::writeBytes(base + QStringLiteral(".SEZ"), sez);
        if (c.templates) {
            sections::TTrenchTemplate t = sections::TTrenchTemplate::NewTemplate();
            QByteArray sxp = "[SCAVO_RETI@1]\r\n";
            for (int i = 0; i < sections::kTrenchKeyCount; ++i)
                sxp += QByteArray(sections::TrenchKeys()[static_cast<std::size_t>(i)].key) + "="
                       + (i == 0 ? QStringLiteral("1") : t.StoredText(i)).toLatin1() + "\r\n";
            testsupport::writeBytes(base + QStringLiteral(".SXP"), sxp + "\r\n");
        }
        if (!c.layers) {
            // A settings file that names no layers, opened again as the user would.
            {
                foundation::TBigIniFile top(base + QStringLiteral(".TOP"));
                top.EraseSection(QStringLiteral("STRATI"));
                top.EraseSection(QStringLiteral("AREASEZIONI"));
                top.UpdateFile();
            }
            dialogs.expectMessage(platform::dialogs::Yes);
            dialogs.expectFile(platform::dialogs::Kind::OpenFile, base + QStringLiteral(".TOP"));
            dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
            w.findChild<QAction *>(QStringLiteral("Apri2"))->trigger();
            ASSERT_TRUE(dialogs.allUsed());
            ASSERT_TRUE(w.ProjectOpen());
        }
        // The files of an earlier run.
        const QByteArray computi = "[Old]\r\nQUANTITA=\r\nkept\r\n\r\n";
        const QString exports = folders.work.filePath(QStringLiteral("Exp_c.txt"));
        testsupport::writeBytes(base + QStringLiteral(".COMPUTI"), computi);
        testsupport::writeBytes(exports, "kept\r\n");

        auto *form = shelltest::OpenAxisSections(w);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->Axis().kind, 2);
        dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
        dialogs.expectMessage();
        const qsizetype before = dialogs.messages().size();
        FormDriver(form).click(QStringLiteral("Butt_calcVol"));
        ASSERT_TRUE(dialogs.allUsed());
        ASSERT_EQ(dialogs.messages().size(), before + 1) << dialogs.messages().join(u'|').toStdString();
        EXPECT_EQ(dialogs.shown().last().icon, platform::dialogs::Icon::Critical);
        EXPECT_EQ(dialogs.messages().last(), c.error);
        // The earlier run's quantities are gone rather than shown as this run's.
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".COMPUTI")));
        EXPECT_EQ(testsupport::readBytes(exports), QByteArray());
        EXPECT_EQ(testsupport::readBytes(base + QStringLiteral("##Fogna.IMPORTLBK")), QByteArray());
        EXPECT_TRUE(form->isEnabled());
        // "Computi" says there are none.
        dialogs.expectMessage();
        w.findChild<QAction *>(QStringLiteral("Computi1"))->trigger();
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nessun computo: eseguire prima il calcolo dei volumi"));
    }
}

} // namespace networkendtoend
