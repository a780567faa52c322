// "Montaggio sezioni" on the real CAD module: the road template of each chosen section fitted on
// its ground from the menu, the report in the text window and the sections file afterwards.
#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/U_Stato_form.h"
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "platform/core/textfile.h"
#include "sections/core/RoadTemplate.h"
#include "shell/REMain.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// S1 and S2 mounted with template 1, S3 without a template, S4 with one again: all on a valley
// floor at 98 with banks to 101, the project level 100 at the axis.
void writeMountSections(const QString &path, const QString &ground)
{
    // NUMERO has to agree with the loop below, which writes four sections numbered from 1.
    QStringList lines{QStringLiteral("[GENERALI]"), QStringLiteral("NUMERO=4"), QStringLiteral("UCODICE=4"), QString()};
    for (int s = 1; s <= 4; ++s) {
        lines << QStringLiteral("[SEZIONE%1]").arg(s) << QStringLiteral("CODICE=%1").arg(s) << QStringLiteral("SEZIONE=S%1").arg(s)
              << QStringLiteral("E1=%1.000").arg(20 * s) << QStringLiteral("N1=0.000") << QStringLiteral("E2=%1.000").arg(20 * s)
              << QStringLiteral("N2=60.000") << QStringLiteral("Origine=30.000")
              << (s == 3 ? QStringLiteral("TIPO=0") : QStringLiteral("TIPO=1"))
              << (s == 3 ? QStringLiteral("NOMETIPO=") : QStringLiteral("NOMETIPO=STANDARD")) << QStringLiteral("QUOTA_P=100.000")
              << QStringLiteral("FLAG_QUOTE=2") << QString();
        // The ground points go under the layer's name followed by the section number, so the name
        // passed in must be the menu text of the ground layer.
        lines << QStringLiteral("[%1%2]").arg(ground).arg(s) << QStringLiteral("NUMERO=4");
        // Offset from the axis and level. The floor at 98 lies 2 below the project level, so the
        // template is fitted as fill.
        const double pts[4][2] = {{-30, 101}, {-12, 98}, {12, 98}, {30, 101}};
        // Point keys count from 1 and numbers carry three decimals: the first point becomes
        // PROG@1=-30.000 and QUOTA@1=101.000.
        for (int i = 0; i < 4; ++i)
            lines << QStringLiteral("No@%1=%1").arg(i + 1) << QStringLiteral("PICCHETTO@%1=G%1").arg(i + 1)
                  << QStringLiteral("PROG@%1=%2").arg(i + 1).arg(pts[i][0], 0, 'f', 3)
                  << QStringLiteral("QUOTA@%1=%2").arg(i + 1).arg(pts[i][1], 0, 'f', 3);
        lines << QString();
    }
    ASSERT_TRUE(platform::writeTextLines(path, lines));
}

} // namespace

TEST(MountingOnTheCadModule, ChosenSectionsAreMountedUntilOneHasNoTemplate)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    const QList<QAction *> layers = w.LayerMenu()->actions();
    // Entries 0 and 1 are indexed below as ground and project, so a shorter menu must end the test
    // here.
    ASSERT_GE(layers.size(), 2);
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    writeMountSections(sez, layers[0]->text());
    {
        sections::TRoadTemplate t;
        // The defaults go in first so that the values set after them stand.
        t.ApplyNewDefaults(nullptr);
        t.SetValue("CARREGGIATASX", 3.5);
        t.SetValue("CARREGGIATADX", 3.5);
        t.SetValue("CRITERIORILEVATOSX@", 0);
        t.SetValue("CRITERIORILEVATODX@", 0);
        foundation::TBigIniFile ini(w.BaseName() + QStringLiteral(".SXP"));
        // Stored as number 1, the TIPO that S1, S2 and S4 refer to.
        t.Write(ini, 1);
        ini.UpdateFile();
    }
    QAction *mount = w.findChild<QAction *>(QStringLiteral("Montaggioseztipo1"));
    ASSERT_TRUE(mount);

    // The ground layer checked: refused.
    dialogs.expectMessage();
    // The answer is queued before the trigger because the message appears while the action runs.
    mount->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Selezionare uno strato diverso da - TERRENO - !"));

    // The project layer, every section chosen: S1 and S2 mounted, S3 stops the run.
    FormDriver main(&w);
    main.chooseItem(QStringLiteral("lista_strato"), layers[1]->text());
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        // S4 is ticked as well, so its absence from the results shows that the run stopped at S3,
        // not that S4 was left out.
        for (int row = 0; row < 4; ++row)
            form.tickItem(QStringLiteral("Lista_sezione"), row);
        form.click(QStringLiteral("BitBtn1"));
    });
    dialogs.expectMessage();
    mount->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Sezione : <S3> Manca il codice della sezione tipo "));
    const QString report = w.TextWindow()->Editor()->toPlainText();
    EXPECT_TRUE(report.startsWith(QStringLiteral("REPORT MONTAGGIO SEZIONI\nS1\nGENERAZIONE RILEVATO :"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nS2\n")));
    EXPECT_FALSE(report.contains(QStringLiteral("S4")));
    EXPECT_FALSE(w.TextWindow()->isMinimized());

    foundation::TBigIniFile file(sez);
    const QString project = layers[1]->text();
    for (int s : {1, 2}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(file.ReadString(QStringLiteral("EX_STRADALE_@%1").arg(s), QStringLiteral("TIPOSCARPA"), QString()), QStringLiteral("1"));
        // The ground has only 4 points, and a section that was not written reads as 0 and fails
        // too.
        EXPECT_GT(file.ReadInteger(project + QString::number(s), QStringLiteral("NUMERO"), 0), 6);
        // The first project point has the level of the valley floor, so the fitted outline starts
        // on the ground.
        EXPECT_EQ(file.ReadString(project + QString::number(s), QStringLiteral("QUOTA@1"), QString()), QStringLiteral("98.000"));
        // The template drawing recorded by the server is kept with the section.
        QStringList script;
        file.ReadSection(QStringLiteral("COMANDICAD@%1").arg(s), script);
        EXPECT_FALSE(script.isEmpty());
    }
    // The default -1 comes back only when the count is absent, so even a stored 0 for S4 would
    // fail.
    EXPECT_EQ(file.ReadInteger(project + QStringLiteral("4"), QStringLiteral("NUMERO"), -1), -1);

    // S1's recorded script replayed into a new drawing and saved as DXF reads clean elsewhere.
    QStringList entries;
    file.ReadSectionValues(QStringLiteral("COMANDICAD@1"), entries);
    // The file is only read here, so nothing is to be written back to the project.
    file.DiscardChanges();
    QStringList lines;
    // One entry can hold several lines; they are flattened into a single list before the script is
    // built.
    for (const QString &entry : entries)
        lines.append(platform::splitLines(entry));
    QString commands;
    // Starts at 1: the first flattened line is not sent, and each of the others ends with CR LF.
    for (qsizetype i = 1; i < lines.size(); ++i)
        commands += lines[i] + QStringLiteral("\r\n");
    kelvast::IComKelvast *cad = w.Cad().get();
    // A new drawing comes before the replay so that the DXF holds what the script draws, not what
    // the mounting left open.
    ASSERT_EQ(cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))), 0);
    ASSERT_EQ(cad->Esegui_Comandi(commands, 0, 0, 0, 1, 1, 1), 0);
    const QString dxf = folders.work.filePath(QStringLiteral("montaggio.dxf"));
    ASSERT_EQ(cad->Salva_disegno(dxf), 0);
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 " TVX_TESTS_DIR "/shell/dxf_layers.py ") + dxf, &out), 0)
        << out.toStdString();
    // A fill template without drains, backfill or blocks: its outline (13) and its lines (16).
    QStringList read = out.split(u'\n', Qt::SkipEmptyParts);
    // takeFirst below needs a list that is not empty.
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read.takeFirst(), QStringLiteral("errors 0"));
    QStringList layersDrawn;
    for (const QString &row : std::as_const(read)) {
        const QStringList parts = row.split(u' ');
        ASSERT_EQ(parts.size(), 2) << row.toStdString();
        // Text that is not a number converts to 0, so a malformed count fails here as well.
        EXPECT_GT(parts[1].toInt(), 0);
        layersDrawn << parts[0];
    }
    // Comparing the whole list also rejects an extra layer or a different order.
    EXPECT_EQ(layersDrawn, QStringList({QStringLiteral("13"), QStringLiteral("16")})) << out.toStdString();
}
