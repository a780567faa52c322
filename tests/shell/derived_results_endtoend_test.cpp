// The road job with its sources changed after mounting: the grade line, the template, the terrain
// model the ground came from. The volumes, "Computi" and the section sheets each check the whole
// record of what they were made from and name what changed since.
#include "alignment/forms/FormMODLIV.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "platform/core/textfile.h"
#include "sections/core/RoadTemplate.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"
#include "terrain_project.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace derivedresults {

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

// The road axis "Strada", straight from (0, 20) to (300, 20).
const QByteArray kRoad = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                         "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,20.000,0.000\r\nVERTICE2==300.000,20.000,0.000\r\n"
                         "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n";

struct TSection {
    const char *name;
    double progressive;
    std::optional<double> level; // none: beyond the grade line's end
};

// Sections of "Strada" across it (N 5 to 35), their origins on the axis; the ground at 104
// unless `withGround` is false (to be taken from a model).
QByteArray roadSections(const QString &ground, const std::vector<TSection> &sections, bool withGround)
{
    QStringList lines{QStringLiteral("[GENERALI]"), QStringLiteral("NUMERO=%1").arg(sections.size()),
                      QStringLiteral("UCODICE=%1").arg(sections.size()), QString()};
    int s = 0;
    for (const TSection &t : sections) {
        ++s;
        const QString p = QString::number(t.progressive, 'f', 3);
        lines << QStringLiteral("[SEZIONE%1]").arg(s) << QStringLiteral("CODICE=%1").arg(s)
              << QStringLiteral("SEZIONE=%1").arg(QString::fromLatin1(t.name)) << QStringLiteral("E1=") + p << QStringLiteral("N1=35.000")
              << QStringLiteral("E2=") + p << QStringLiteral("N2=5.000") << QStringLiteral("Asse=Strada") << QStringLiteral("Progr.=") + p
              << QStringLiteral("Origine=15.000") << QStringLiteral("TIPO=1") << QStringLiteral("NOMETIPO=STANDARD")
              << QStringLiteral("QUOTA_P=%1").arg(t.level.value_or(0.0), 0, 'f', 3)
              << QStringLiteral("FLAG_QUOTE=%1").arg(t.level ? 2 : 1) << QString();
        if (withGround)
            lines << QStringLiteral("[%1%2]").arg(ground).arg(s) << QStringLiteral("NUMERO=2") << QStringLiteral("No@1=1")
                  << QStringLiteral("PROG@1=-15.000") << QStringLiteral("QUOTA@1=104.000") << QStringLiteral("No@2=2")
                  << QStringLiteral("PROG@2=15.000") << QStringLiteral("QUOTA@2=104.000") << QString();
    }
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// Template 1: lanes of `lane` m, its slopes found on the ground.
void writeTemplate(const QString &path, double lane)
{
    sections::TRoadTemplate t;
    t.ApplyNewDefaults(nullptr);
    t.SetValue("CARREGGIATASX", lane);
    t.SetValue("CARREGGIATADX", lane);
    t.SetValue("CRITERIORILEVATOSX@", 0);
    t.SetValue("CRITERIORILEVATODX@", 0);
    t.SetValue("CRITERIOTRINCEASX@", 0);
    t.SetValue("CRITERIOTRINCEADX@", 0);
    foundation::TBigIniFile ini(path);
    t.Write(ini, 1);
    ini.UpdateFile();
}

// The main window on the recording double with a new project holding the road, the sections
// and template 1.
class DerivedResults : public ::testing::Test {
protected:
    shelltest::TShellFixture fx;
    shell::Tmainform w;
    ScriptedDialogs dialogs;
    QString base, ground, project;

    void open(const std::vector<TSection> &sections, bool withGround = true)
    {
        w.FirstIdle();
        shelltest::createProject(w, dialogs, fx.project("strada"));
        ASSERT_TRUE(w.ProjectOpen());
        base = w.BaseName();
        const QList<QAction *> layers = w.LayerMenu()->actions();
        ASSERT_GE(layers.size(), 2);
        ground = layers[0]->text();
        project = layers[1]->text();
        testsupport::writeBytes(base + QStringLiteral(".POL"), kRoad);
        testsupport::writeBytes(base + QStringLiteral(".SEZ"), roadSections(ground, sections, withGround));
        writeTemplate(base + QStringLiteral(".SXP"), 3.5);
    }

    // A grade line at 100 from 0 to 100.
    void writeGradeLine()
    {
        testsupport::writeBytes(base + QStringLiteral(".LIV"),
                                QByteArray("[Strada@") + project.toLatin1()
                                    + "]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=0\r\nQUOTA@1=100\r\nNo@2=2\r\nPROG@2=100\r\nQUOTA@2=100\r\n");
    }

    // "Montaggio sezioni" with the sections of those rows of its list ticked.
    void mount(const std::vector<int> &rows)
    {
        FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), project);
        dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [rows](QDialog &d) {
            FormDriver form(&d);
            for (const int row : rows)
                form.tickItem(QStringLiteral("Lista_sezione"), row);
            form.click(QStringLiteral("BitBtn1"));
        });
        w.findChild<QAction *>(QStringLiteral("Montaggioseztipo1"))->trigger();
        EXPECT_TRUE(dialogs.allUsed());
    }

    // "Calcola il volume" of the axis: the box before the stretches (answered `answer`, none when
    // nullopt) and, when the run goes on, the cut of its totals. The window closed without saving.
    std::pair<QString, double> volumes(std::optional<int> answer, bool runs)
    {
        auto *form = shelltest::OpenAxisSections(w);
        EXPECT_NE(form, nullptr);
        if (!form)
            return {};
        const qsizetype shown = dialogs.messages().size();
        if (answer)
            dialogs.expectMessage(*answer);
        if (runs) {
            dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
            dialogs.expectMessage();
        }
        FormDriver(form).click(QStringLiteral("Butt_calcVol"));
        EXPECT_TRUE(dialogs.allUsed());
        const QString box = answer && dialogs.messages().size() > shown ? dialogs.messages().value(shown) : QString();
        // "Scavo = 123.456 mc. Riporto = 0.000 mc."
        const double cut = runs ? dialogs.messages().last().section(u' ', 2, 2).toDouble() : 0.0;
        dialogs.expectMessage(platform::dialogs::No);
        FormDriver(form).click(QStringLiteral("esci_butt"));
        FormDriver(w.Editors().Editor(QStringLiteral("TFormPolig"))).click(QStringLiteral("esci_butt"));
        EXPECT_TRUE(dialogs.allUsed());
        return {box, cut};
    }

    // "Computi" confirmed: the warning it gives before the quantities (expected when `warned`),
    // empty when none.
    QString computi(bool warned)
    {
        const qsizetype shown = dialogs.messages().size();
        if (warned)
            dialogs.expectMessage();
        dialogs.expectForm(QStringLiteral("d_Computi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("OKBtn")); });
        w.findChild<QAction *>(QStringLiteral("Computi1"))->trigger();
        EXPECT_TRUE(dialogs.allUsed());
        return dialogs.messages().size() > shown ? dialogs.messages().value(shown) : QString();
    }

    // The cross sections of those rows drawn ("Menu_disSEz2"): every call to the drawing.
    QString sheets(const std::vector<int> &rows)
    {
        fx.cad.Calls.clear();
        dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [rows](QDialog &d) {
            FormDriver form(&d);
            for (const int row : rows)
                form.tickItem(QStringLiteral("Lista_sezione"), row);
            form.click(QStringLiteral("BitBtn1"));
        });
        shelltest::item(w, "Menu_disSEz2")->trigger();
        EXPECT_TRUE(dialogs.allUsed());
        return fx.cad.Calls.join(u'\n');
    }

    // The first vertex of the grade line typed in its editor and saved.
    void raiseGradeStart(const QString &level)
    {
        FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), project);
        w.findChild<QAction *>(QStringLiteral("Livellette1"))->trigger();
        auto *list = w.Editors().Editor(QStringLiteral("TFormPolig"));
        ASSERT_TRUE(list && list->isVisible());
        FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
        auto *grade = qobject_cast<alignment::TFormMODLIV *>(w.Editors().Editor(QStringLiteral("TFormMODLIV")));
        ASSERT_TRUE(grade && grade->isVisible());
        FormDriver drive(grade);
        drive.pickCell(QStringLiteral("gridMODSEZ"), 0, 1);
        drive.setText(QStringLiteral("Edit_N1"), level);
        drive.pressKey(Qt::Key_Return);
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click(QStringLiteral("esci_butt"));
        FormDriver(list).click(QStringLiteral("esci_butt"));
        ASSERT_TRUE(dialogs.allUsed());
    }
};

// Texts compared as such print as text.
std::string str(const QString &text)
{
    return text.toStdString();
}

const QString kAsk = QStringLiteral("Per aggiornarle eseguire di nuovo il montaggio delle sezioni.\r\nCalcolare comunque i volumi ?");
const QString kLeftOut = QStringLiteral("Sezioni senza quota di progetto, escluse dal calcolo : S5");

// The quantities keep what they were computed from: once the grade line changed and the
// sections were mounted again, the sections match their mounting but no longer the quantities,
// and "Computi" says so. The sheets note a section without a project level and one whose level
// changed after it was mounted.
TEST_F(DerivedResults, QuantitiesAndSheetsNameTheSectionsChangedSince)
{
    open({{"S1", 0, 100}, {"S2", 20, 100}, {"S3", 50, 100}, {"S4", 80, 100}, {"S5", 120, std::nullopt}});
    writeGradeLine();
    mount({0, 1, 2, 3});
    const auto [box, cut] = volumes(platform::dialogs::Ok, true);
    EXPECT_EQ(str(box), str(kLeftOut));
    ASSERT_GT(cut, 0.0);
    const QByteArray quantities = testsupport::readBytes(base + QStringLiteral(".COMPUTI"));
    ASSERT_FALSE(quantities.isEmpty());
    EXPECT_EQ(str(computi(false)), "");

    // The section beyond the line's end is noted; a section that matches is not.
    {
        const QString drawn = sheets({0, 4});
        EXPECT_EQ(drawn.count(QStringLiteral("SEZIONE SENZA QUOTA DI PROGETTO")), 1) << drawn.toStdString();
        EXPECT_FALSE(drawn.contains(QStringLiteral("MONTATA SU QUOTA"))) << drawn.toStdString();
    }

    // The grade line raised to 102 at its start and saved: S1's sheet shows its new level over
    // the line mounted at 100, and says so.
    raiseGradeStart(QStringLiteral("102"));
    {
        const QString drawn = sheets({0});
        EXPECT_TRUE(drawn.contains(QStringLiteral("102.00"))) << drawn.toStdString();
        EXPECT_TRUE(drawn.contains(QStringLiteral("MONTATA SU QUOTA 100.00"))) << drawn.toStdString();
    }

    // The profile sheet names them before it draws.
    {
        dialogs.expectMessage();
        w.findChild<QAction *>(QStringLiteral("Disegnaprofilo1"))->trigger();
        QWidget *list = w.Editors().Editor(QStringLiteral("TFormPolig"));
        ASSERT_TRUE(list && list->isVisible());
        FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
        QWidget *profiles = w.Editors().Editor(QStringLiteral("TFormMODprofili"));
        ASSERT_TRUE(profiles && profiles->isVisible());
        FormDriver(profiles).click(QStringLiteral("BitBtn1"));
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(str(dialogs.messages().last()),
                  "Sezioni montate su una quota diversa da quella di progetto attuale : S1, S2, S3, S4\r\n"
                  "Per aggiornarle eseguire di nuovo il montaggio delle sezioni.");
        if (list->isVisible())
            FormDriver(list).click(QStringLiteral("esci_butt"));
        ASSERT_TRUE(dialogs.allUsed());
    }

    // Mounted again: the volumes ask nothing more than the left-out section, but the quantities
    // on the disk are still the first run's, and "Computi" names every section changed since.
    mount({0, 1, 2, 3});
    EXPECT_EQ(testsupport::readBytes(base + QStringLiteral(".COMPUTI")), quantities);
    EXPECT_EQ(str(computi(true)), "Il computo non corrisponde alle sezioni attuali dell'asse : Strada\r\n"
                                  "Sezioni modificate dopo il calcolo dei volumi : S1, S2, S3, S4\r\n"
                                  "Eseguire di nuovo il montaggio delle sezioni e il calcolo dei volumi.");
    EXPECT_FALSE(sheets({0}).contains(QStringLiteral("MONTATA SU QUOTA")));

    // The run made again: the quantities match.
    const auto [again, cutAgain] = volumes(platform::dialogs::Ok, true);
    EXPECT_EQ(str(again), str(kLeftOut));
    EXPECT_LT(cutAgain, cut);
    EXPECT_EQ(str(computi(false)), "");
}

// A template changed after mounting: the volumes name the sections mounted with it before they
// compute; computed anyway, "Computi" names them beside its quantities; mounted again, nothing.
TEST_F(DerivedResults, ATemplateChangedAfterMountingIsNamed)
{
    open({{"S1", 0, 100}, {"S2", 20, 100}, {"S3", 50, 100}});
    mount({0, 1, 2});
    const auto [none, cut] = volumes(std::nullopt, true);
    ASSERT_GT(cut, 0.0);

    // The lanes widened from 3.50 to 6.00 in the archive.
    writeTemplate(base + QStringLiteral(".SXP"), 6.0);
    const QString named = QStringLiteral("Sezioni montate con una sezione tipo modificata dopo il montaggio : S1, S2, S3");
    {
        const QByteArray before = testsupport::readBytes(base + QStringLiteral(".COMPUTI"));
        const auto [box, _] = volumes(platform::dialogs::No, false);
        EXPECT_EQ(str(box), str(named + QStringLiteral("\r\n") + kAsk));
        EXPECT_EQ(testsupport::readBytes(base + QStringLiteral(".COMPUTI")), before);
    }
    {
        const auto [box, stale] = volumes(platform::dialogs::Yes, true);
        EXPECT_EQ(str(box), str(named + QStringLiteral("\r\n") + kAsk));
        EXPECT_NEAR(stale, cut, 0.01); // the old lanes' excavation
    }
    const QString told = computi(true);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Il computo non corrisponde alle sezioni attuali dell'asse : Strada\r\n") + named))
        << told.toStdString();

    // Mounted again with the wider lanes: the cut grows and nothing is asked.
    mount({0, 1, 2});
    const auto [asked, wider] = volumes(std::nullopt, true);
    EXPECT_GT(wider, cut);
    EXPECT_EQ(str(computi(false)), "");
}

// The ground taken from a terrain model ("Calcola da DTM"), the sections mounted and computed;
// the model then built again with a point raised: the volumes name the sections whose ground is
// the old model's, and so does the sheet.
TEST_F(DerivedResults, AGroundFromATerrainModelBuiltAgainIsNamed)
{
    open({{"S1", 5, 100}, {"S2", 20, 100}, {"S3", 35, 100}}, false);
    shelltest::storeSquareModel(base, 104); // level 104 over E 0-40, N 0-40
    w.SelectLayer(0);
    dialogs.expectMessage();
    dialogs.expectFile(base + QStringLiteral(".OBJDTM3D"), 1);
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), shelltest::chooseEverySection);
    shelltest::item(w, "CalcoladaDTM1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    mount({0, 1, 2});
    const auto [none, cut] = volumes(std::nullopt, true);
    ASSERT_GT(cut, 0.0);
    // Built again unchanged: still the same model.
    shelltest::storeSquareModel(base, 104);
    EXPECT_EQ(volumes(std::nullopt, true).second, cut);

    // A point raised and the model built again.
    shelltest::storeSquareModel(base, 104, 0, 4, 0, 0, 0.05);
    const QString named = QStringLiteral("Sezioni con il terreno da un modello DTM modificato dopo il calcolo : S1, S2, S3");
    const auto [box, _] = volumes(platform::dialogs::No, false);
    EXPECT_EQ(str(box), str(named + QStringLiteral("\r\n") + kAsk));
    EXPECT_TRUE(sheets({1}).contains(QStringLiteral("MODELLO DTM DEL TERRENO MODIFICATO")));

    // The model gone: named as such.
    ASSERT_TRUE(QFile::remove(base + QStringLiteral(".OBJDTM3D")));
    const auto [gone, __] = volumes(platform::dialogs::No, false);
    EXPECT_EQ(str(gone), str(QStringLiteral("Sezioni con il terreno da un modello DTM non più presente : S1, S2, S3\r\n") + kAsk));
}

} // namespace derivedresults
