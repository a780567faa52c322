// Templates mounted with "Montaggio sezioni" on a road axis, then "Calcola il volume": the
// quantities file holds the template items averaged over each stretch.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "platform/core/classregistry.h"
#include "platform/core/textfile.h"
#include "sections/core/RoadTemplate.h"
#include "sections/forms/form_polig_sez.h"
#include "alignment/forms/FormMODCIGLI.h"
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormMODLIV.h"
#include "shell/REMain.h"
#include "alignment/core/GradeLines.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/core/SectionsStore.h"
#include "foundation/core/mie_routine.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <utility>

namespace mountedvolumes {

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

// The road axis "Strada", straight from (0, 0) to (300, 0).
const QByteArray kStraightRoad = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                 "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\n"
                                 "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n";

// Three sections of "Strada" at 0, 20 and 50, each mounted with template 1 on ground at 104
// across 60 m; the project level 100 at the axis puts the road in cut.
void writeRoadSections(const QString &path, const QString &ground)
{
    QStringList lines{QStringLiteral("[GENERALI]"), QStringLiteral("NUMERO=3"), QStringLiteral("UCODICE=3"), QString()};
    const double progressive[] = {0.0, 20.0, 50.0};
    for (int s = 1; s <= 3; ++s) {
        const double p = progressive[s - 1];
        lines << QStringLiteral("[SEZIONE%1]").arg(s) << QStringLiteral("CODICE=%1").arg(s) << QStringLiteral("SEZIONE=S%1").arg(s)
              << QStringLiteral("E1=%1").arg(p, 0, 'f', 3) << QStringLiteral("N1=30.000") << QStringLiteral("E2=%1").arg(p, 0, 'f', 3)
              << QStringLiteral("N2=-30.000") << QStringLiteral("Asse=Strada") << QStringLiteral("Progr.=%1").arg(p, 0, 'f', 3)
              << QStringLiteral("Origine=30.000") << QStringLiteral("TIPO=1") << QStringLiteral("NOMETIPO=STANDARD")
              << QStringLiteral("QUOTA_P=100.000") << QStringLiteral("FLAG_QUOTE=2") << QString();
        lines << QStringLiteral("[%1%2]").arg(ground).arg(s) << QStringLiteral("NUMERO=2");
        const double pts[2][2] = {{-30, 104}, {30, 104}};
        for (int i = 0; i < 2; ++i)
            lines << QStringLiteral("No@%1=%1").arg(i + 1) << QStringLiteral("PICCHETTO@%1=G%1").arg(i + 1)
                  << QStringLiteral("PROG@%1=%2").arg(i + 1).arg(pts[i][0], 0, 'f', 3)
                  << QStringLiteral("QUOTA@%1=%2").arg(i + 1).arg(pts[i][1], 0, 'f', 3);
        lines << QString();
    }
    ASSERT_TRUE(platform::writeTextLines(path, lines));
}

// Template 1: 3.5 m lanes, a wall at the foot of either cut slope higher than 1 m, standing on
// a 3 m foundation.
void writeWallTemplate(const QString &path)
{
    sections::TRoadTemplate t;
    t.ApplyNewDefaults(nullptr);
    t.SetValue("CARREGGIATASX", 3.5);
    t.SetValue("CARREGGIATADX", 3.5);
    t.SetValue("CRITERIOTRINCEASX@", 2);
    t.SetValue("CRITERIOTRINCEADX@", 2);
    t.SetValue("HMAXTRINCEASX@", 1.0);
    t.SetValue("HMAXTRINCEADX@", 1.0);
    t.SetValue("TRINCHFONDAZIONE@", 3.0);
    foundation::TBigIniFile ini(path);
    t.Write(ini, 1);
    ini.UpdateFile();
}

TEST(MountedTemplatesVolumes, TheTemplateItemsAreAveragedOverEachStretch)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kStraightRoad);
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    writeRoadSections(w.BaseName() + QStringLiteral(".SEZ"), layers[0]->text());
    writeWallTemplate(w.BaseName() + QStringLiteral(".SXP"));
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), layers[1]->text());
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        for (int row = 0; row < 3; ++row)
            form.tickItem(QStringLiteral("Lista_sezione"), row);
        form.click(QStringLiteral("BitBtn1"));
    });
    w.findChild<QAction *>(QStringLiteral("Montaggioseztipo1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());

    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    ASSERT_TRUE(dialogs.allUsed());
    // Every section is the same cut with a wall at the foot of each slope 1 m high; its items
    // are averaged over 20 m, then over 30 m.
    const QByteArray computi = testsupport::readBytes(w.BaseName() + QStringLiteral(".COMPUTI"));
    const QString text = QString::fromLatin1(computi);
    struct Item {
        const char *code;
        QString section; // the item at one section, as the template's formula writes it
    } items[] = {
        {"Bitume0001", QStringLiteral("( 3.00 * 7.00 )")},  // wearing course 0.03 m in cm, over 3.5 + 3.5
        {"Bitume0002", QStringLiteral("( 12.00 * 7.00 )")}, // binder 0.12
        {"Bitume0003", QStringLiteral("( 15.00 * 7.00 )")}, // base 0.15
        {"Misto0001", QStringLiteral("( 0.20 * 7.00 )")},
        {"Fondaz0001", QStringLiteral("( 0.30 * 7.00 )")},
        // Drain: width 1 x stem height 1, both sides (the formula keeps its starting "0").
        {"Dreno0001", QStringLiteral("0 + ( 1.00 * 1.00 ) + ( 1.00 * 1.00 )")},
        // Footing: width 0.5 + 1 + 1 x (3 - 0.15 lean concrete).
        {"Cls0001", QStringLiteral("0 + ( 2.50 * 2.85 ) + ( 2.50 * 2.85 )")},
        // Stem: top 0.4, base 0.4 + 1 x 0.1.
        {"Cls0002", QStringLiteral("0 + ( ( 0.50 + 0.40 )/2* 1.00 ) + ( ( 0.50 + 0.40 )/2* 1.00 )")},
        {"Cls0003", QStringLiteral("0 + ( 2.50 * 0.15 ) + ( 2.50 * 0.15 )")},
        {"Cunetta0001", QStringLiteral("2")},
        {"ScavoFondaz1", QStringLiteral("( 2.50 * 3.00 ) + ( 2.50 * 3.00 )")},
    };
    const QString s12 = QStringLiteral("< Tratto S1 Prog. 0.000 ml. - S2 Prog. 20.000 ml. > ");
    const QString s23 = QStringLiteral("< Tratto S2 Prog. 20.000 ml. - S3 Prog. 50.000 ml. > ");
    for (const Item &i : items) {
        SCOPED_TRACE(i.code);
        const QString block = QStringLiteral("[%1]\r\nQUANTITA=\r\n").arg(QString::fromLatin1(i.code));
        const QString average = QStringLiteral("( %1 + %1 )/2* ").arg(i.section);
        EXPECT_TRUE(text.contains(block + s12 + average + QStringLiteral("20.00\r\n") + s23 + average + QStringLiteral("30.00\r\n")))
            << computi.toStdString();
    }
    // The excavation item is the stretch's cut, the same area over 20 m then 30 m; no fill, so
    // no embankment item; a road axis adds no "Scavo1" lines.
    const qsizetype at = text.indexOf(QStringLiteral("[Scavo0001]\r\nQUANTITA=\r\n") + s12);
    ASSERT_GE(at, 0);
    const QStringList lines = text.mid(at).split(QStringLiteral("\r\n"));
    const double c12 = lines[2].section(QStringLiteral("> "), 1).toDouble();
    const double c23 = lines[3].section(QStringLiteral("> "), 1).toDouble();
    EXPECT_GT(c12, 0.0);
    EXPECT_NEAR(c23, 1.5 * c12, 0.011);
    EXPECT_FALSE(text.contains(QStringLiteral("[Rilev0001]")));
    EXPECT_FALSE(text.contains(QStringLiteral("[Scavo1]")));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Scavo = %1 mc. Riporto = 0.000 mc.").arg(c12 + c23, 0, 'f', 3));
}

// Template 1 of plain 3.5 m lanes, its slopes found on the ground without walls.
void writePlainTemplate(const QString &path)
{
    sections::TRoadTemplate t;
    t.ApplyNewDefaults(nullptr);
    t.SetValue("CARREGGIATASX", 3.5);
    t.SetValue("CARREGGIATADX", 3.5);
    t.SetValue("CRITERIORILEVATOSX@", 0);
    t.SetValue("CRITERIORILEVATODX@", 0);
    t.SetValue("CRITERIOTRINCEASX@", 0);
    t.SetValue("CRITERIOTRINCEADX@", 0);
    foundation::TBigIniFile ini(path);
    t.Write(ini, 1);
    ini.UpdateFile();
}

// "Montaggio sezioni" on the project layer with every section chosen, answering the crossfall
// question (when one comes) with `answer`.
void mountEverySection(shell::Tmainform &w, ScriptedDialogs &dialogs, std::optional<int> answer)
{
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), w.LayerMenu()->actions().value(1)->text());
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        form.click(QStringLiteral("Butt_selezt"));
        form.click(QStringLiteral("BitBtn1"));
    });
    if (answer)
        dialogs.expectMessage(*answer);
    w.findChild<QAction *>(QStringLiteral("Montaggioseztipo1"))->trigger();
}

// "Calcola il volume" of the axis from "Sezioni ", closed without saving; the totals shown.
std::pair<double, double> axisVolumes(shell::Tmainform &w, ScriptedDialogs &dialogs)
{
    auto *form = shelltest::OpenAxisSections(w);
    EXPECT_NE(form, nullptr);
    if (!form)
        return {};
    dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Applica")); });
    dialogs.expectMessage();
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    const QString totals = dialogs.messages().last();
    dialogs.expectMessage(platform::dialogs::No);
    FormDriver(form).click(QStringLiteral("esci_butt"));
    FormDriver(w.Editors().Editor(QStringLiteral("TFormPolig"))).click(QStringLiteral("esci_butt"));
    // "Scavo = 123.456 mc. Riporto = 0.000 mc."
    const QStringList words = totals.split(u' ');
    EXPECT_EQ(words.size(), 8) << totals.toStdString();
    return {words.value(2).toDouble(), words.value(6).toDouble()};
}

// The level of the mounted project line at an offset of a section.
double projectLevelAt(const QString &sez, const QString &layer, int code, double offset)
{
    foundation::TBigIniFile file(sez);
    const QString section = layer + QString::number(code);
    const int n = file.ReadInteger(section, QStringLiteral("NUMERO"), 0);
    for (int i = 1; i <= n; ++i)
        if (std::abs(file.ReadString(section, QStringLiteral("PROG@%1").arg(i), QString()).toDouble() - offset) < 1e-6)
            return file.ReadString(section, QStringLiteral("QUOTA@%1").arg(i), QString()).toDouble();
    ADD_FAILURE() << "no point at " << offset << " in " << section.toStdString();
    return 0.0;
}

// Sections saved before the axis had crossfall nodes hold a crossfall of 0. The nodes entered
// afterwards reach the mounting only through the question it asks: "No" mounts the flat
// formation the sections hold, "Sì" writes the nodes' crossfall into the sections first, and
// the formation and the volumes follow it; then nothing is asked any more.
TEST(MountedTemplatesVolumes, CrossfallEnteredAfterTheSectionsIsOfferedToTheMounting)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                            "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nPENDENZA1=2.500\r\n"
                            "VERTICE2==300.000,0.000,0.000\r\nPENDENZA2=2.500\r\n"
                            "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\nASINO@=1\r\n");
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    writeRoadSections(sez, layers[0]->text());
    writePlainTemplate(w.BaseName() + QStringLiteral(".SXP"));
    auto roadData = [&](int code, const char *key) {
        foundation::TBigIniFile file(sez);
        return file.ReadString(QStringLiteral("EX_STRADALE_@%1").arg(code), QString::fromLatin1(key), QString());
    };

    // The sections saved while the axis has no crossfall nodes.
    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    dialogs.expectMessage(platform::dialogs::Yes);
    FormDriver(form).click(QStringLiteral("esci_butt"));
    auto *list = w.Editors().Editor(QStringLiteral("TFormPolig"));
    FormDriver(list).click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(roadData(2, "PENDSX"), QStringLiteral("0.000"));

    // Then the crossfall nodes: recomputed from the path and saved.
    w.findChild<QAction *>(QStringLiteral("MenuCigli"))->trigger();
    dialogs.expectMessage(platform::dialogs::Yes); // recompute
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    auto *crossfall = qobject_cast<alignment::TFormMODCIGLI *>(w.Editors().Editor(QStringLiteral("TFormMODCIGLI")));
    ASSERT_TRUE(crossfall && crossfall->isVisible());
    const alignment::TCrossfallEntry at20 = crossfall->CrossfallAt(20);
    ASSERT_NE(at20.leftCrossfall, 0.0);
    dialogs.expectMessage(platform::dialogs::Yes); // save
    FormDriver(crossfall).click(QStringLiteral("esci_butt"));
    FormDriver(list).click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());

    const QString question = QStringLiteral("Le pendenze trasversali delle sezioni non sono quelle dei profili dei cigli dell' asse : Strada\r\n"
                                            "Vuoi aggiornare le sezioni prima del montaggio ?");
    const QString project = layers[1]->text();

    // "No": mounted as the sections hold it, level across the lanes.
    mountEverySection(w, dialogs, platform::dialogs::No);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), question);
    EXPECT_EQ(roadData(2, "PENDSX"), QStringLiteral("0.000"));
    EXPECT_NEAR(projectLevelAt(sez, project, 2, -3.5), projectLevelAt(sez, project, 2, 0.0), 1e-9);
    const auto [flatCut, flatFill] = axisVolumes(w, dialogs);
    ASSERT_TRUE(dialogs.allUsed());

    // "Sì": the crossfall of the nodes in every section, the lanes mounted on it.
    mountEverySection(w, dialogs, platform::dialogs::Yes);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), question);
    for (int code = 1; code <= 3; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(roadData(code, "PENDSX"), foundation::FloatToText3(at20.leftCrossfall));
        EXPECT_EQ(roadData(code, "PENDDX"), foundation::FloatToText3(at20.rightCrossfall));
        EXPECT_NEAR(projectLevelAt(sez, project, code, -3.5) - projectLevelAt(sez, project, code, 0.0), 3.5 * at20.leftCrossfall, 1e-3);
        EXPECT_NEAR(projectLevelAt(sez, project, code, 3.5) - projectLevelAt(sez, project, code, 0.0), 3.5 * at20.rightCrossfall, 1e-3);
    }
    const auto [cut, fill] = axisVolumes(w, dialogs);
    ASSERT_TRUE(dialogs.allUsed());
    // Both lanes fall from the axis: at least their two triangles, 3.5 m wide and 3.5 x 0.025
    // deep, are cut more over the 50 m of the axis.
    ASSERT_LT(at20.leftCrossfall, 0.0);
    ASSERT_LT(at20.rightCrossfall, 0.0);
    EXPECT_GT(cut - flatCut, 50.0 * 3.5 * 3.5 * 0.025) << cut << " " << flatCut;
    EXPECT_EQ(fill, flatFill);

    // The sections now hold the nodes' crossfall: mounting asks nothing.
    const qsizetype shown = dialogs.messages().size();
    mountEverySection(w, dialogs, std::nullopt);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().size(), shown);
}

// A road whose crossfall nodes changed after its sections were saved: the sections hold -2.5 %
// on both lanes, the nodes (0: -2.5 %, -2.5 %; 60: +0.4 %, +2.0 %) give S2 at 20 -1.53 % and
// -1.0 %. Answers the program's path and sections file.
QString writeRoadWithChangedCrossfall(shell::Tmainform &w)
{
    const QString pol = w.BaseName() + QStringLiteral(".POL");
    testsupport::writeBytes(pol, kStraightRoad);
    {
        foundation::TBigIniFile ini(pol);
        alignment::WriteStoredRows(ini, alignment::CrossfallSection(QStringLiteral("Strada")), alignment::CrossfallHeadings(),
                                   {{"1", "Nodo", "0.000", "-0.025", "-0.025"}, {"2", "Nodo", "60.000", "0.004", "0.020"}});
        ini.UpdateFile();
    }
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    writeRoadSections(sez, w.LayerMenu()->actions().value(0)->text());
    {
        foundation::TBigIniFile ini(sez);
        for (int code = 1; code <= 3; ++code) {
            const QString section = QStringLiteral("EX_STRADALE_@%1").arg(code);
            ini.WriteString(section, QStringLiteral("ESISTE"), QStringLiteral("1"));
            ini.WriteString(section, QStringLiteral("PENDSX"), QStringLiteral("-0.025"));
            ini.WriteString(section, QStringLiteral("PENDDX"), QStringLiteral("-0.025"));
        }
        ini.UpdateFile();
    }
    writePlainTemplate(w.BaseName() + QStringLiteral(".SXP"));
    return sez;
}

// What a mounting left in S2: its crossfall and its lanes' fall from the axis.
struct TMountedS2 {
    QString left, right;
    double leftFall = 0.0, rightFall = 0.0;
    bool operator==(const TMountedS2 &) const = default;
};

// Read through the sections file's shared store: the section editor and the book may hold it
// unwritten.
TMountedS2 mountedS2(shell::Tmainform &w, const QString &sez)
{
    const std::shared_ptr<sections::TSectionsStore> store = sections::TSectionsStore::Acquire(sez);
    foundation::TBigIniFile &file = store->Ini();
    const QString road = QStringLiteral("EX_STRADALE_@2");
    const QString project = w.LayerMenu()->actions().value(1)->text() + QStringLiteral("2");
    auto levelAt = [&](double offset) {
        const int n = file.ReadInteger(project, QStringLiteral("NUMERO"), 0);
        for (int i = 1; i <= n; ++i)
            if (std::abs(file.ReadString(project, QStringLiteral("PROG@%1").arg(i), QString()).toDouble() - offset) < 1e-6)
                return file.ReadString(project, QStringLiteral("QUOTA@%1").arg(i), QString()).toDouble();
        ADD_FAILURE() << "no point at " << offset << " in " << project.toStdString();
        return 0.0;
    };
    TMountedS2 m;
    m.left = file.ReadString(road, QStringLiteral("PENDSX"), QString());
    m.right = file.ReadString(road, QStringLiteral("PENDDX"), QString());
    m.leftFall = levelAt(-3.5) - levelAt(0.0);
    m.rightFall = levelAt(3.5) - levelAt(0.0);
    return m;
}

// "Monta tipo" in the section editor of the sections book asks the question "Montaggio sezioni"
// asks and, on "Sì", mounts the crossfall "Montaggio sezioni" mounts: the nodes' crossfall as the
// sections hold it (to the file's 3 decimals, -1.53 % held as -1.5 %). On "No" the section is
// mounted with the crossfall it holds.
TEST(MountedTemplatesVolumes, EveryMountingOffersTheNodesCrossfallAndMountsTheSame)
{
    const QString question = QStringLiteral("Le pendenze trasversali delle sezioni non sono quelle dei profili dei cigli dell' asse : Strada\r\n"
                                            "Vuoi aggiornare le sezioni prima del montaggio ?");
    TMountedS2 byMounting;
    {
        shelltest::TProgramOnModule program;
        auto &[folders, w, dialogs] = program;
        ASSERT_TRUE(program.Start("strada"));
        const QString sez = writeRoadWithChangedCrossfall(w);
        mountEverySection(w, dialogs, platform::dialogs::Yes);
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().last(), question);
        byMounting = mountedS2(w, sez);
        EXPECT_EQ(byMounting.left, QStringLiteral("-0.015"));
        EXPECT_EQ(byMounting.right, QStringLiteral("-0.010"));
        EXPECT_NEAR(byMounting.leftFall, -3.5 * 0.015, 0.0011);
        EXPECT_NEAR(byMounting.rightFall, -3.5 * 0.010, 0.0011);
    }

    shelltest::TProgramOnModule program;
    shell::Tmainform &w = program.w;
    ScriptedDialogs &dialogs = program.dialogs;
    ASSERT_TRUE(program.Start("strada"));
    const QString sez = writeRoadWithChangedCrossfall(w);
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), w.LayerMenu()->actions().value(1)->text());
    // "Tracce  Picchetti  Quote", row S2, "Picchetti": the section editor.
    w.findChild<QAction *>(QStringLiteral("PicchettieQuote1"))->trigger();
    auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver(list).pickCell(QStringLiteral("gridSEZ"), 1, 2);
    FormDriver(list).click(QStringLiteral("butt_modSezioneSel"));
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    ASSERT_TRUE(editor && editor->isVisible());
    ASSERT_EQ(editor->GetSection().Name, QStringLiteral("S2"));
    auto mountTemplate = [&](int answer) {
        dialogs.expectMessage(answer);
        dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("butt_modifica")); });
        FormDriver(editor).click(QStringLiteral("Butt_monta_tipo"));
    };
    auto saveAndRead = [&] {
        // The editor saves the layer on closing; the book lets go of the file.
        dialogs.expectMessage(platform::dialogs::Yes);
        FormDriver(editor).click(QStringLiteral("esci_butt"));
        const TMountedS2 m = mountedS2(w, sez);
        FormDriver(list).click(QStringLiteral("butt_modSezioneSel"));
        return m;
    };

    // "No": mounted with the crossfall the section holds.
    mountTemplate(platform::dialogs::No);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 1), question);
    const TMountedS2 held = saveAndRead();
    EXPECT_EQ(held.left, QStringLiteral("-0.025"));
    EXPECT_NEAR(held.leftFall, -3.5 * 0.025, 0.0011);
    ASSERT_TRUE(editor->isVisible());

    // "Sì": the sections take the nodes' crossfall, the section is mounted on it.
    mountTemplate(platform::dialogs::Yes);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 1), question);
    EXPECT_EQ(saveAndRead(), byMounting);
    {
        // Every section of the axis takes the nodes' crossfall: S3 at 50, -0.08 %.
        const std::shared_ptr<sections::TSectionsStore> store = sections::TSectionsStore::Acquire(sez);
        EXPECT_EQ(store->Ini().ReadString(QStringLiteral("EX_STRADALE_@3"), QStringLiteral("PENDSX"), QString()), QStringLiteral("-0.001"));
    }


    // Now the section holds the nodes' crossfall: mounting asks nothing.
    const qsizetype shown = dialogs.messages().size();
    dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("butt_modifica")); });
    FormDriver(editor).click(QStringLiteral("Butt_monta_tipo"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().size(), shown);
}

// The same from the section editor of the sections of the axis ("Sezioni "), whose crossfall and
// vertex editors are in use: the question, the same crossfall, and the window stays on its axis.
TEST(MountedTemplatesVolumes, MountingFromTheSectionsOfTheAxisOffersTheNodesCrossfall)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    const QString sez = writeRoadWithChangedCrossfall(w);
    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    FormDriver drive(form);
    drive.chooseItem(QStringLiteral("Lista_strati"), w.LayerMenu()->actions().value(1)->text().remove(u'&'));
    drive.pickCell(QStringLiteral("gridpolsez"), 1, 2);
    drive.click(QStringLiteral("butt_mod_sezione"));
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    ASSERT_TRUE(editor && editor->isVisible());
    ASSERT_EQ(editor->GetSection().Name, QStringLiteral("S2"));
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("butt_modifica")); });
    FormDriver(editor).click(QStringLiteral("Butt_monta_tipo"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().value(dialogs.messages().size() - 1),
              QStringLiteral("Le pendenze trasversali delle sezioni non sono quelle dei profili dei cigli dell' asse : Strada\r\n"
                             "Vuoi aggiornare le sezioni prima del montaggio ?"));
    dialogs.expectMessage(platform::dialogs::Yes);
    FormDriver(editor).click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    const TMountedS2 m = mountedS2(w, sez);
    EXPECT_EQ(m.left, QStringLiteral("-0.015"));
    EXPECT_EQ(m.right, QStringLiteral("-0.010"));
    EXPECT_NEAR(m.leftFall, -3.5 * 0.015, 0.0011);
    EXPECT_NEAR(m.rightFall, -3.5 * 0.010, 0.0011);
    EXPECT_EQ(form->Axis().name, QStringLiteral("Strada"));
    ASSERT_NE(form->AxisPath(), nullptr);
}

// The road job with a grade line: a section added between S2 and S3 with "Nuova", its ground
// surveyed, every section mounted again. The new section takes the grade line's level as it is
// made (mounted at 0 it was a tunnel under the ground), so the cut of S2-S3, the same prism with
// one section more, stays as it was.
TEST(MountedTemplatesVolumes, ASectionAddedUnderAGradeLineIsMountedOnItsLevel)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kStraightRoad);
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    const QString ground = layers[0]->text(), project = layers[1]->text();
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    writeRoadSections(sez, ground);
    writePlainTemplate(w.BaseName() + QStringLiteral(".SXP"));
    // The grade line the sections' levels came from: level 100 along the axis.
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".LIV"),
                            QByteArray("[Strada@") + project.toLatin1()
                                + "]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=0\r\nQUOTA@1=100\r\nNo@2=2\r\nPROG@2=300\r\nQUOTA@2=100\r\n");
    mountEverySection(w, dialogs, std::nullopt);
    ASSERT_TRUE(dialogs.allUsed());
    const auto [cut, fill] = axisVolumes(w, dialogs);
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_GT(cut, 0.0);

    // "Nuova" at 35 on the project layer, the progressive typed; "Esci", "Sì".
    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    FormDriver drive(form);
    drive.chooseItem(QStringLiteral("Lista_strati"), QString(project).remove(u'&'));
    drive.pickRow(QStringLiteral("gridpolsez"), 1);
    drive.click(QStringLiteral("new_butt"));
    drive.typeKeys(QStringLiteral("35"));
    drive.pressKey(Qt::Key_Return);
    ASSERT_EQ(form->GridRowCount(), 5);
    ASSERT_EQ(form->Rows().Cell(sections::kAxColProgressive, 3), QStringLiteral("35.000"));
    EXPECT_EQ(form->Rows().Cell(sections::kAxColLevel, 3), QStringLiteral("100.000"));
    const std::int32_t code = form->Rows().CodeOfRow(3);
    dialogs.expectMessage(platform::dialogs::Yes);
    FormDriver(form).click(QStringLiteral("esci_butt"));
    FormDriver(w.Editors().Editor(QStringLiteral("TFormPolig"))).click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    {
        foundation::TBigIniFile file(sez);
        const QString section = QStringLiteral("SEZIONE4");
        ASSERT_EQ(file.ReadString(section, QStringLiteral("CODICE"), QString()).toInt(), code);
        EXPECT_EQ(file.ReadString(section, QStringLiteral("QUOTA_P"), QString()), QStringLiteral("100.000"));
        EXPECT_TRUE(file.ReadString(section, QStringLiteral("FLAG_QUOTE"), QString()).toInt() & 2);
    }

    // Its ground, as "Calcola da DTM" gives it, then every section mounted again: the new one's
    // formation where its neighbours' is, its cut as theirs.
    {
        const std::shared_ptr<sections::TSectionsStore> store = sections::TSectionsStore::Acquire(sez);
        foundation::TBigIniFile &file = store->Ini();
        const QString section = ground + QString::number(code);
        file.WriteString(section, QStringLiteral("NUMERO"), QStringLiteral("2"));
        for (int i = 1; i <= 2; ++i) {
            file.WriteString(section, QStringLiteral("No@%1").arg(i), QString::number(i));
            file.WriteString(section, QStringLiteral("PICCHETTO@%1").arg(i), QStringLiteral("G%1").arg(i));
            file.WriteString(section, QStringLiteral("PROG@%1").arg(i), i == 1 ? QStringLiteral("-30.000") : QStringLiteral("30.000"));
            file.WriteString(section, QStringLiteral("QUOTA@%1").arg(i), QStringLiteral("104.000"));
        }
        store->Flush();
    }
    mountEverySection(w, dialogs, std::nullopt);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_NEAR(projectLevelAt(sez, project, code, 0.0), projectLevelAt(sez, project, 2, 0.0), 1e-9);
    const auto [cutAfter, fillAfter] = axisVolumes(w, dialogs);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_NEAR(cutAfter, cut, 0.01);
    EXPECT_NEAR(fillAfter, fill, 0.01);
}

// Five sections of "Strada" under a grade line at 100 from 0 to 100: S1, S2, S3, S4 at 0, 20, 50
// and 80 with their project level 100, S5 at 120 beyond the line's end, without one; the ground at
// 104 across 60 m.
void writeGradedSections(const QString &path, const QString &ground)
{
    QStringList lines{QStringLiteral("[GENERALI]"), QStringLiteral("NUMERO=5"), QStringLiteral("UCODICE=5"), QString()};
    const double progressive[] = {0.0, 20.0, 50.0, 80.0, 120.0};
    for (int s = 1; s <= 5; ++s) {
        const double p = progressive[s - 1];
        lines << QStringLiteral("[SEZIONE%1]").arg(s) << QStringLiteral("CODICE=%1").arg(s) << QStringLiteral("SEZIONE=S%1").arg(s)
              << QStringLiteral("E1=%1").arg(p, 0, 'f', 3) << QStringLiteral("N1=30.000") << QStringLiteral("E2=%1").arg(p, 0, 'f', 3)
              << QStringLiteral("N2=-30.000") << QStringLiteral("Asse=Strada") << QStringLiteral("Progr.=%1").arg(p, 0, 'f', 3)
              << QStringLiteral("Origine=30.000") << QStringLiteral("TIPO=1") << QStringLiteral("NOMETIPO=STANDARD")
              << (s < 5 ? QStringLiteral("QUOTA_P=100.000") : QStringLiteral("QUOTA_P=0.000"))
              << (s < 5 ? QStringLiteral("FLAG_QUOTE=2") : QStringLiteral("FLAG_QUOTE=1")) << QString();
        lines << QStringLiteral("[%1%2]").arg(ground).arg(s) << QStringLiteral("NUMERO=2") << QStringLiteral("No@1=1")
              << QStringLiteral("PROG@1=-30.000") << QStringLiteral("QUOTA@1=104.000") << QStringLiteral("No@2=2")
              << QStringLiteral("PROG@2=30.000") << QStringLiteral("QUOTA@2=104.000") << QString();
    }
    ASSERT_TRUE(platform::writeTextLines(path, lines));
}

// "Montaggio sezioni" with the sections of those rows of its list ticked.
void mountSections(shell::Tmainform &w, ScriptedDialogs &dialogs, std::vector<int> rows)
{
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), w.LayerMenu()->actions().value(1)->text());
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [rows](QDialog &d) {
        FormDriver form(&d);
        for (const int row : rows)
            form.tickItem(QStringLiteral("Lista_sezione"), row);
        form.click(QStringLiteral("BitBtn1"));
    });
    w.findChild<QAction *>(QStringLiteral("Montaggioseztipo1"))->trigger();
}

struct TVolumesRun {
    QString box;           // the box before the stretches
    QStringList stretches; // as listed
    double cut = 0.0;      // the total shown
};

// "Calcola il volume" of the axis from "Sezioni ": the box before the stretches is answered with
// `answer` (none expected when nullopt); when the run goes on, every stretch applied. The window
// is closed without saving.
TVolumesRun volumesRun(shell::Tmainform &w, ScriptedDialogs &dialogs, std::optional<int> answer, bool runs)
{
    auto *form = shelltest::OpenAxisSections(w);
    EXPECT_NE(form, nullptr);
    if (!form)
        return {};
    const qsizetype shown = dialogs.messages().size();
    QStringList stretches;
    if (answer)
        dialogs.expectMessage(*answer);
    if (runs) {
        dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [&stretches](QDialog &d) {
            FormDriver drive(&d);
            auto *list = drive.find<QTreeWidget>(QStringLiteral("Lista_Tronchi"));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                stretches << list->topLevelItem(i)->text(1);
            drive.click(QStringLiteral("Applica"));
        });
        dialogs.expectMessage();
    }
    FormDriver(form).click(QStringLiteral("Butt_calcVol"));
    EXPECT_TRUE(dialogs.allUsed());
    TVolumesRun run;
    run.box = answer && dialogs.messages().size() > shown ? dialogs.messages().value(shown) : QString();
    run.stretches = stretches;
    // "Scavo = 123.456 mc. Riporto = 0.000 mc."
    if (runs)
        run.cut = dialogs.messages().last().section(u' ', 2, 2).toDouble();
    dialogs.expectMessage(platform::dialogs::No);
    FormDriver(form).click(QStringLiteral("esci_butt"));
    FormDriver(w.Editors().Editor(QStringLiteral("TFormPolig"))).click(QStringLiteral("esci_butt"));
    return run;
}

// The road job against its grade line: a section beyond the line's end has no project level, so
// "Montaggio sezioni" names it and leaves it out (mounted at 0 it was a tunnel 104 m under the
// ground), and the volumes leave it out too, saying so. Before computing, the volumes name the
// sections never mounted, then, once the grade line changed and was saved, those mounted on the
// level before: "No" gives the run up, and "Computi" names them before showing the quantities.
TEST(MountedTemplatesVolumes, ProjectLinesThatNoLongerMatchTheirLevelsAreNamed)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kStraightRoad);
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    const QString ground = layers[0]->text(), project = layers[1]->text();
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    writeGradedSections(sez, ground);
    writePlainTemplate(w.BaseName() + QStringLiteral(".SXP"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".LIV"),
                            QByteArray("[Strada@") + project.toLatin1()
                                + "]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=0\r\nQUOTA@1=100\r\nNo@2=2\r\nPROG@2=100\r\nQUOTA@2=100\r\n");
    auto projectLine = [&](int code) {
        foundation::TBigIniFile file(sez);
        return file.ReadString(project + QString::number(code), QStringLiteral("NUMERO"), QStringLiteral("none"));
    };

    // S1, S2, S3 and S5 mounted, S4 not: S5 is named in the report and has no project line.
    mountSections(w, dialogs, {0, 1, 2, 4});
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_TRUE(w.TextWindow());
    const QString report = w.TextWindow()->Editor()->toPlainText();
    EXPECT_TRUE(report.contains(QStringLiteral("S5\nSEZIONE SENZA QUOTA DI PROGETTO : NON MONTATA"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("GALLERIA"))) << report.toStdString();
    EXPECT_EQ(projectLine(5), QStringLiteral("none"));
    EXPECT_NE(projectLine(3), QStringLiteral("none"));

    // The volumes name S4 (never mounted) and S5 (left out); "Sì" computes without S5.
    const QString notMounted = QStringLiteral("Sezioni non montate : S4");
    const QString leftOut = QStringLiteral("Sezioni senza quota di progetto, escluse dal calcolo : S5");
    const QString ask = QStringLiteral("Per aggiornarle eseguire di nuovo il montaggio delle sezioni.\r\nCalcolare comunque i volumi ?");
    {
        const TVolumesRun run = volumesRun(w, dialogs, platform::dialogs::Yes, true);
        EXPECT_EQ(run.box, notMounted + QStringLiteral("\r\n") + leftOut + QStringLiteral("\r\n") + ask);
        EXPECT_EQ(run.stretches, (QStringList{QStringLiteral("S1 - S2"), QStringLiteral("S2 - S3"), QStringLiteral("S3 - S4")}));
    }
    // S4 mounted too: only S5 is told, and the run goes on.
    mountSections(w, dialogs, {3});
    ASSERT_TRUE(dialogs.allUsed());
    const TVolumesRun mounted = volumesRun(w, dialogs, platform::dialogs::Ok, true);
    EXPECT_EQ(mounted.box, leftOut);
    EXPECT_EQ(mounted.stretches.size(), 3);
    EXPECT_GT(mounted.cut, 0.0);
    const QByteArray computi = testsupport::readBytes(w.BaseName() + QStringLiteral(".COMPUTI"));
    ASSERT_FALSE(computi.isEmpty());

    // The grade line raised to 101 at its start and saved: the sections' levels follow it.
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), project);
    w.findChild<QAction *>(QStringLiteral("Livellette1"))->trigger();
    auto *list = w.Editors().Editor(QStringLiteral("TFormPolig"));
    ASSERT_TRUE(list && list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    auto *grade = qobject_cast<alignment::TFormMODLIV *>(w.Editors().Editor(QStringLiteral("TFormMODLIV")));
    ASSERT_TRUE(grade && grade->isVisible());
    {
        FormDriver drive(grade);
        drive.pickCell(QStringLiteral("gridMODSEZ"), 0, 1);
        drive.setText(QStringLiteral("Edit_N1"), QStringLiteral("101"));
        drive.pressKey(Qt::Key_Return);
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click(QStringLiteral("esci_butt"));
    }
    FormDriver(list).click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    {
        foundation::TBigIniFile file(sez);
        ASSERT_EQ(file.ReadString(QStringLiteral("SEZIONE1"), QStringLiteral("QUOTA_P"), QString()), QStringLiteral("101.000"));
    }

    // The volumes name the four sections mounted on the old level; "No" computes nothing.
    {
        const TVolumesRun run = volumesRun(w, dialogs, platform::dialogs::No, false);
        EXPECT_EQ(run.box, QStringLiteral("Sezioni montate su una quota diversa da quella di progetto attuale : S1, S2, S3, S4\r\n") + leftOut
                           + QStringLiteral("\r\n") + ask);
    }
    EXPECT_EQ(testsupport::readBytes(w.BaseName() + QStringLiteral(".COMPUTI")), computi);

    // "Computi" says the same of the quantities it shows.
    dialogs.expectMessage();
    dialogs.expectForm(QStringLiteral("d_Computi"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("OKBtn")); });
    w.findChild<QAction *>(QStringLiteral("Computi1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    const QStringList told = dialogs.messages();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString &m) {
        return m.startsWith(QStringLiteral("Il computo non corrisponde alle sezioni attuali dell'asse : Strada\r\n"
                                           "Sezioni montate su una quota diversa da quella di progetto attuale : S1, S2, S3, S4"));
    })) << told.join(u'\n').toStdString();

    // Mounted again, the run asks nothing but the left-out section, and its cut follows the
    // raised road.
    mountSections(w, dialogs, {0, 1, 2, 3, 4});
    ASSERT_TRUE(dialogs.allUsed());
    const TVolumesRun again = volumesRun(w, dialogs, platform::dialogs::Ok, true);
    EXPECT_EQ(again.box, leftOut);
    EXPECT_LT(again.cut, mounted.cut);

    // "Monta tipo" in the section editor of S5 refuses the same, naming it.
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), project);
    w.findChild<QAction *>(QStringLiteral("PicchettieQuote1"))->trigger();
    auto *book = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    ASSERT_TRUE(book && book->isVisible());
    FormDriver(book).pickCell(QStringLiteral("gridSEZ"), 1, 5);
    FormDriver(book).click(QStringLiteral("butt_modSezioneSel"));
    auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
    ASSERT_TRUE(editor && editor->isVisible());
    ASSERT_EQ(editor->GetSection().Name, QStringLiteral("S5"));
    dialogs.expectMessage();
    FormDriver(editor).click(QStringLiteral("Butt_monta_tipo"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("S5 : SEZIONE SENZA QUOTA DI PROGETTO : NON MONTATA"));
    EXPECT_EQ(projectLine(5), QStringLiteral("none"));
}

// On the recording double: the cross section of a mounted section takes its datum under the
// wall foundations: wall foot 99.2 - 3 = 96.2, rounded 96, less 1 / ky with the vertical factor
// 0.5 of these settings (the symbol stands at 0.5 x 94 + 0.03); the ground and project alone,
// no lower than 99, would put it at 97 or above.
TEST(MountedTemplatesVolumes, WallFoundationsLowerTheSheetDatum)
{
    shelltest::TShellFixture fx;
    shell::Tmainform w;
    w.FirstIdle();
    ScriptedDialogs dialogs;
    shelltest::createProject(w, dialogs, fx.project("p"));
    ASSERT_TRUE(w.ProjectOpen());
    const QList<QAction *> layers = w.LayerMenu()->actions();
    writeRoadSections(w.BaseName() + QStringLiteral(".SEZ"), layers[0]->text());
    writeWallTemplate(w.BaseName() + QStringLiteral(".SXP"));
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), layers[1]->text());
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        form.tickItem(QStringLiteral("Lista_sezione"), 1);
        form.click(QStringLiteral("BitBtn1"));
    });
    shelltest::item(w, "Montaggioseztipo1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    foundation::TBigIniFile sez(w.BaseName() + QStringLiteral(".SEZ"));
    ASSERT_EQ(sez.ReadString(QStringLiteral("EX_STRADALE_@2"), QStringLiteral("MURO_Z_SX"), QString()), QStringLiteral("99.200"));
    sez.DiscardChanges();

    fx.cad.Calls.clear();
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        form.tickItem(QStringLiteral("Lista_sezione"), 1);
        form.click(QStringLiteral("BitBtn1"));
    });
    shelltest::item(w, "Menu_disSEz2")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    const QStringList symbols = fx.cad.CallsOf(QStringLiteral("Traccia_simbolo_danome")).filter(QStringLiteral("QUOTASEZIONE"));
    ASSERT_EQ(symbols.size(), 1) << fx.cad.Calls.join(u'\n').toStdString();
    EXPECT_TRUE(symbols[0].contains(QStringLiteral("\"94.00 m. \""))) << symbols[0].toStdString();
}

} // namespace mountedvolumes
