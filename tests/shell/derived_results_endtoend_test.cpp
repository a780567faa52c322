// The road job with its sources changed after mounting: the grade line, the template, the terrain
// model the ground came from. The volumes, "Computi" and the section sheets each check the whole
// record of what they were made from and name what changed since.
#include "alignment/forms/FormMODLIV.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "platform/core/textfile.h"
#include "sections/core/RoadTemplate.h"
#include "sections/core/SectionsStore.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"
#include "terrain_project.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDialog>
#include <QMenu>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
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

// A square of 10 m cells, 100 x 100 m from (0, 0), at `level`, one point raised by `bump` at
// (bumpE, bumpN) (none at 0), triangulated and stored as the project's model.
void storeModelWithPoint(const QString &base, double level, double bumpE = 0, double bumpN = 0, double bump = 0)
{
    QByteArray enq;
    int n = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double x = 10.0 * i, y = 10.0 * j;
            const double z = level + (x == bumpE && y == bumpN ? bump : 0.0);
            enq += QStringLiteral("%1\r\nP%1\r\n%2\r\n%3\r\n%4\r\n\r\n\r\n").arg(++n).arg(x, 0, 'f', 3).arg(y, 0, 'f', 3).arg(z, 0, 'f', 3).toLatin1();
        }
    testsupport::writeBytes(base + ".ENQ", enq);
    terrain::TDialogo_DTM dtm;
    dtm.StartDtm(base + ".ENQ", nullptr, terrain::TDtmWindows());
    dtm.Engine().Triangulate();
    ASSERT_TRUE(dtm.Engine().Valid);
    ASSERT_TRUE(dtm.Engine().SaveModel());
}

// One key of the sections file written, through the store the windows share.
void writeSectionsKey(const QString &sez, const QString &section, const QString &key, const QString &value)
{
    const std::shared_ptr<sections::TSectionsStore> store = sections::TSectionsStore::Acquire(sez);
    store->Ini().WriteString(section, key, value);
    store->Flush();
}

// Every derived result of the road job against each source it came from: the ground taken from
// the terrain model, the project lines mounted on it, the quantities computed from them. A change
// that reaches a result names exactly the sections it reaches; a change that does not reach one
// (a point far from every trace, the same ground taken again, a save and reopen, the project's
// folder copied) names nothing; a change undone by hand clears what it named.
TEST_F(DerivedResults, EachResultAgainstEachSourceItCameFrom)
{
    open({{"S1", 5, 100}, {"S2", 20, 100}, {"S3", 35, 100}}, false);
    storeModelWithPoint(base, 104);
    const auto groundFromModel = [this] {
        w.SelectLayer(0);
        dialogs.expectMessage();
        dialogs.expectFile(base + QStringLiteral(".OBJDTM3D"), 1);
        dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), shelltest::chooseEverySection);
        shelltest::item(w, "CalcoladaDTM1")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
    };
    groundFromModel();
    mount({0, 1, 2});
    const auto [none, cut] = volumes(std::nullopt, true);
    ASSERT_GT(cut, 0.0);
    const QString sez = base + QStringLiteral(".SEZ");
    const QString s1Trace = foundation::TBigIniFile(sez).ReadString(QStringLiteral("SEZIONE1"), QStringLiteral("E1"), QString());
    ASSERT_FALSE(s1Trace.isEmpty());
    const QString s2Crossfall = foundation::TBigIniFile(sez).ReadString(QStringLiteral("EX_STRADALE_@2"), QStringLiteral("PENDSX"), QString());
    const QString s3Ground = foundation::TBigIniFile(sez).ReadString(ground + QStringLiteral("3"), QStringLiteral("QUOTA@1"), QString());
    ASSERT_FALSE(s2Crossfall.isEmpty());
    ASSERT_FALSE(s3Ground.isEmpty());

    const QString quantitiesHead = QStringLiteral("Il computo non corrisponde alle sezioni attuali dell'asse : Strada\r\n");
    const QString redo = QStringLiteral("\r\nEseguire di nuovo il montaggio delle sezioni e il calcolo dei volumi.");
    struct Case {
        const char *what;
        std::function<void()> change;
        QString volumesBox; // empty: the volumes ask nothing, and run
        QString computi;    // empty: "Computi" says nothing
        std::function<void()> undo; // by hand; none: nothing to undo
    };
    const std::vector<Case> cases = {
        {"a point on S2's trace raised 3 m, the model built again", [&] { storeModelWithPoint(base, 104, 20, 20, 3); },
         QStringLiteral("Sezioni con il terreno da un modello DTM modificato dopo il calcolo : S2\r\n") + kAsk,
         quantitiesHead + QStringLiteral("Sezioni con il terreno da un modello DTM modificato dopo il calcolo : S2") + redo,
         [&] { storeModelWithPoint(base, 104); }},
        {"a point 40 m from every trace raised 3 m, the model built again", [&] { storeModelWithPoint(base, 104, 80, 80, 3); }, {}, {}, {}},
        {"the same ground taken from the model again", groundFromModel, {}, {}, {}},
        {"S1's trace moved 1 m",
         [&] { writeSectionsKey(sez, QStringLiteral("SEZIONE1"), QStringLiteral("E1"), QStringLiteral("6.000")); },
         QStringLiteral("Sezioni con il terreno da un modello DTM lungo una traccia spostata dopo il calcolo : S1\r\n") + kAsk,
         quantitiesHead + QStringLiteral("Sezioni con il terreno da un modello DTM lungo una traccia spostata dopo il calcolo : S1\r\n"
                                         "Sezioni modificate dopo il calcolo dei volumi : S1")
             + redo,
         [&] { writeSectionsKey(sez, QStringLiteral("SEZIONE1"), QStringLiteral("E1"), s1Trace); }},
        {"S2's crossfall changed",
         [&] { writeSectionsKey(sez, QStringLiteral("EX_STRADALE_@2"), QStringLiteral("PENDSX"), QStringLiteral("-0.040")); },
         QStringLiteral("Sezioni montate con pendenze trasversali modificate dopo il montaggio : S2\r\n") + kAsk,
         quantitiesHead + QStringLiteral("Sezioni montate con pendenze trasversali modificate dopo il montaggio : S2\r\n"
                                         "Sezioni modificate dopo il calcolo dei volumi : S2")
             + redo,
         [&] { writeSectionsKey(sez, QStringLiteral("EX_STRADALE_@2"), QStringLiteral("PENDSX"), s2Crossfall); }},
        {"S3's ground corrected by hand",
         [&] { writeSectionsKey(sez, ground + QStringLiteral("3"), QStringLiteral("QUOTA@1"), QStringLiteral("104.500")); },
         QStringLiteral("Sezioni montate su un terreno modificato dopo il montaggio : S3\r\n") + kAsk,
         quantitiesHead + QStringLiteral("Sezioni montate su un terreno modificato dopo il montaggio : S3\r\n"
                                         "Sezioni modificate dopo il calcolo dei volumi : S3")
             + redo,
         [&] { writeSectionsKey(sez, ground + QStringLiteral("3"), QStringLiteral("QUOTA@1"), s3Ground); }},
        {"the template's lanes widened", [&] { writeTemplate(base + QStringLiteral(".SXP"), 6.0); },
         QStringLiteral("Sezioni montate con una sezione tipo modificata dopo il montaggio : S1, S2, S3\r\n") + kAsk,
         quantitiesHead + QStringLiteral("Sezioni montate con una sezione tipo modificata dopo il montaggio : S1, S2, S3") + redo,
         [&] { writeTemplate(base + QStringLiteral(".SXP"), 3.5); }},
        {"the project saved, closed and opened again",
         [&] {
             w.CloseProject();
             ASSERT_TRUE(w.OpenProject(base + QStringLiteral(".TOP")));
         },
         {}, {}, {}},
        {"the project's folder copied and the copy opened",
         [&] {
             const QString copy = fx.project("copia");
             QDir().mkpath(copy);
             const QFileInfo top(base + QStringLiteral(".TOP"));
             for (const QFileInfo &f : top.dir().entryInfoList(QDir::Files))
                 ASSERT_TRUE(QFile::copy(f.absoluteFilePath(), copy + u'/' + f.fileName()));
             w.CloseProject();
             // The old folder's model changed: the copy takes its own.
             storeModelWithPoint(base, 104, 20, 20, 3);
             ASSERT_TRUE(w.OpenProject(copy + u'/' + top.fileName()));
             base = w.BaseName();
             ASSERT_TRUE(base.startsWith(copy));
         },
         {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        for (const bool undone : {false, true}) {
            if (undone && !c.undo)
                break;
            if (undone)
                c.undo();
            SCOPED_TRACE(undone ? "undone by hand" : "changed");
            const bool told = !undone && !c.computi.isEmpty();
            EXPECT_EQ(str(computi(told)), told ? str(c.computi) : "");
            if (!undone && !c.volumesBox.isEmpty()) {
                EXPECT_EQ(str(volumes(platform::dialogs::No, false).first), str(c.volumesBox));
            } else {
                // Nothing asked, the same figures.
                EXPECT_NEAR(volumes(std::nullopt, true).second, cut, 0.001);
                EXPECT_EQ(str(computi(false)), "");
            }
        }
    }
}

// An older project, its sections mounted before the mounting's record was kept: the volumes ask
// about them; once computed (and saved) "Computi" has nothing to say of quantities computed from
// the sections as filed.
TEST_F(DerivedResults, QuantitiesOfAnOlderProjectJustComputedMatch)
{
    open({{"S1", 0, 100}, {"S2", 20, 100}, {"S3", 50, 100}});
    mount({0, 1, 2});
    {
        const std::shared_ptr<sections::TSectionsStore> store = sections::TSectionsStore::Acquire(base + QStringLiteral(".SEZ"));
        for (int code = 1; code <= 3; ++code)
            store->Ini().EraseSection(QStringLiteral("ORIGINE_@%1").arg(code));
        store->Flush();
    }
    const auto [box, cut] = volumes(platform::dialogs::Ok, true);
    EXPECT_EQ(str(box), "Sezioni montate prima che se ne registrasse l'origine: non è noto se corrispondano : S1, S2, S3");
    ASSERT_GT(cut, 0.0);
    EXPECT_EQ(str(computi(false)), "");
    // A section changed since is still named.
    writeSectionsKey(base + QStringLiteral(".SEZ"), ground + QStringLiteral("2"), QStringLiteral("QUOTA@2"), QStringLiteral("105.000"));
    const QString told = computi(true);
    EXPECT_TRUE(told.contains(QStringLiteral("Sezioni modificate dopo il calcolo dei volumi : S2"))) << str(told);
    EXPECT_TRUE(told.contains(QStringLiteral("non è noto se corrispondano : S2"))) << str(told);
    EXPECT_FALSE(told.contains(QStringLiteral("S1"))) << str(told);
}

// "Monta tipo" in the section editor answered "No" on closing (by "Esci" and by the frame's
// close), from the sections list and from the sections of the axis: every file of the project
// is as it was before the mounting, byte for byte; "Sì" files the line with its road data and
// record, and the template chosen on the section's row.
TEST_F(DerivedResults, AMountingAnsweredNoWritesNothing)
{
    open({{"S1", 0, 100}, {"S2", 20, 100}, {"S3", 50, 100}});
    const QString folder = QFileInfo(base).absolutePath();
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), project);
    enum class From { SectionsList, AxisSections };
    enum class Close { Esci, Frame };
    const auto editorOf = [this](From from) -> sections::TFormMODSEZ * {
        if (from == From::SectionsList) {
            w.findChild<QAction *>(QStringLiteral("PicchettieQuote1"))->trigger();
            auto *list = w.Editors().Editor(QStringLiteral("TFormSEZ"));
            EXPECT_TRUE(list && list->isVisible());
            if (!list)
                return nullptr;
            FormDriver(list).pickCell(QStringLiteral("gridSEZ"), 1, 2);
            FormDriver(list).click(QStringLiteral("butt_modSezioneSel"));
        } else {
            auto *form = shelltest::OpenAxisSections(w);
            EXPECT_NE(form, nullptr);
            if (!form)
                return nullptr;
            FormDriver drive(form);
            drive.chooseItem(QStringLiteral("Lista_strati"), QString(project).remove(u'&'));
            drive.pickCell(QStringLiteral("gridpolsez"), 1, 2);
            drive.click(QStringLiteral("butt_mod_sezione"));
        }
        auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
        EXPECT_TRUE(editor && editor->isVisible());
        return editor && editor->isVisible() ? editor : nullptr;
    };
    const auto closeAll = [this] {
        // The windows that stay open (the list, the axis sections) closed with "No" too.
        for (const char *name : {"TFormSEZ", "TFormPg_sez", "TFormPolig"})
            if (QWidget *f = w.Editors().Editor(QString::fromLatin1(name)); f && f->isVisible()) {
                dialogs.expectMessage(platform::dialogs::No);
                f->close();
                dialogs.dropUnused(); // a window with nothing to save asks nothing
            }
    };
    for (const From from : {From::SectionsList, From::AxisSections})
        for (const Close close : {Close::Esci, Close::Frame}) {
            SCOPED_TRACE(from == From::SectionsList ? "from the sections list" : "from the sections of the axis");
            SCOPED_TRACE(close == Close::Esci ? "Esci" : "the frame's close");
            const shelltest::TFiles before = shelltest::filesUnder(folder);
            sections::TFormMODSEZ *editor = editorOf(from);
            ASSERT_NE(editor, nullptr);
            ASSERT_EQ(editor->GetSection().Name, QStringLiteral("S2"));
            dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("butt_modifica")); });
            FormDriver(editor).click(QStringLiteral("Butt_monta_tipo"));
            ASSERT_TRUE(dialogs.allUsed());
            dialogs.expectMessage(platform::dialogs::No);
            if (close == Close::Esci)
                FormDriver(editor).click(QStringLiteral("esci_butt"));
            else
                editor->close();
            ASSERT_TRUE(dialogs.allUsed());
            EXPECT_EQ(str(dialogs.messages().last()), "Vuoi salvare le modifiche alla sezione ? ");
            EXPECT_FALSE(editor->isVisible());
            closeAll();
            // The template archive is the templates window's, written by its own "Applica
            // modifiche"; every other file is as it was.
            shelltest::TFiles after = shelltest::filesUnder(folder), kept = before;
            kept.remove(base + QStringLiteral(".SXP"));
            after.remove(base + QStringLiteral(".SXP"));
            EXPECT_EQ(after.keys(), kept.keys());
            for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }

    // "Sì": the line, its road data, the level it was mounted on and its record are filed.
    sections::TFormMODSEZ *editor = editorOf(From::SectionsList);
    ASSERT_NE(editor, nullptr);
    dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("butt_modifica")); });
    FormDriver(editor).click(QStringLiteral("Butt_monta_tipo"));
    dialogs.expectMessage(platform::dialogs::Yes);
    FormDriver(editor).click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    closeAll();
    foundation::TBigIniFile ini(base + QStringLiteral(".SEZ"));
    EXPECT_GE(ini.ReadInteger(project + QStringLiteral("2"), QStringLiteral("NUMERO"), 0), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("EX_STRADALE_@2"), QStringLiteral("QUOTA_MONTAGGIO@1"), QString()).toDouble(), 100.0);
    EXPECT_FALSE(ini.ReadString(QStringLiteral("ORIGINE_@2"), QStringLiteral("MONTAGGIO@1"), QString()).isEmpty());
    EXPECT_TRUE(ini.ReadString(QStringLiteral("ORIGINE_@1"), QStringLiteral("MONTAGGIO@1"), QString()).isEmpty());
}

} // namespace derivedresults
