// The tools of the sections window of an axis, through its buttons and dialogs: sections at the
// notable points, the template of a range, the level tools, the profile lines, the wall and
// bulkhead exports to the sibling programs, and automatic printing on a server that does not
// print.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/SiblingPrograms.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/SectionRoadData.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/d_linee_profili.h"
#include "sections/forms/d_sel_sez_tipo.h"
#include "sections/forms/form_polig_sez.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <cmath>

using namespace sections;
using foundation::TSectionRecord;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

// An axis laid eastwards from (1000, 2000), 0 to 200 m; its path is a straight of 100 m, an
// arc of 30 m and a straight of 40 m (or straights only), for the tools that read its elements.
class TToolsAxisVertices : public testsupport::TStraightAxisDouble
{
public:
    std::unique_ptr<alignment::TPercors> path = std::make_unique<alignment::TPercors>();
    explicit TToolsAxisVertices(bool withArc = true) : TStraightAxisDouble(200, true, 1e-9)
    {
        path->Add(new alignment::Trettifilo(0, 0, 100, 0, 0, 80, 2.5, 2.5, 0));
        if (withArc) {
            const double R = 300, sweep = 30 / R;
            path->Add(new alignment::TArco(1, R, 0, R * std::cos(sweep / 2), R * std::sin(sweep / 2), R * std::cos(sweep),
                                           R * std::sin(sweep), 0, 0, R, 0, sweep, 100, 80, 0, 5, 5));
        } else {
            path->Add(new alignment::Trettifilo(100, 0, 130, 0, 100, 80, 2.5, 2.5, 0));
        }
        path->Add(new alignment::Trettifilo(130, 0, 170, 0, 130, 80, 2.5, 2.5, 0));
    }
    alignment::TPercors *Percors() const override { return path.get(); }
    // The vertices' plane: 0.1 m up per metre from 200 m.
    double LevelAt(double p) const override { return 200.0 + p / 10.0; }
};

struct TToolSection {
    int code;
    const char *name;
    double progressive;
    int flags;      // FLAG_QUOTE
    double quota1;  // the level of layer 2
};

QByteArray toolSection(int i, const TToolSection &s)
{
    const double e = 1000.0 + s.progressive;
    return QStringLiteral("[SEZIONE%1]\r\nCODICE=%2\r\nSEZIONE=%3\r\nE1=%4\r\nN1=2010.000\r\nE2=%4\r\nN2=1990.000\r\nAsse=A.1\r\n"
                          "Progr.=%5\r\nOrigine=10.000\r\nTIPO=1\r\nNOMETIPO=STANDARD\r\nQUOTA_T=%6\r\nQUOTA_P=%7\r\nQUOTA_1=%8\r\n"
                          "FLAG_QUOTE=%9\r\n")
        .arg(i)
        .arg(s.code)
        .arg(QString::fromLatin1(s.name))
        .arg(e, 0, 'f', 3)
        .arg(s.progressive, 0, 'f', 3)
        .arg(100.0 + s.code, 0, 'f', 3)
        .arg(110.0 + s.code, 0, 'f', 3)
        .arg(s.quota1, 0, 'f', 3)
        .arg(s.flags)
        .toLatin1();
}

QByteArray toolLayer(const char *layer, int code, const std::vector<std::pair<double, double>> &points)
{
    QByteArray out = "[" + QByteArray(layer) + QByteArray::number(code) + "]\r\nNUMERO=" + QByteArray::number(points.size()) + "\r\n";
    int k = 0;
    for (const auto &[x, z] : points) {
        const QByteArray n = QByteArray::number(++k);
        out += "No@" + n + "=" + n + "\r\nPICCHETTO@" + n + "=P" + n + "\r\nPROG@" + n + "=" + QByteArray::number(x, 'f', 3) + "\r\nQUOTA@" + n
               + "=" + QByteArray::number(z, 'f', 3) + "\r\n";
    }
    return out;
}

// Three sections of A.1, the list holding them out of order: S3 at 100, S1 at 20, S2 at 60.
// S1 has both levels, S2 the ground only and a level on layer 2, S3 both.
QByteArray toolSections(const std::vector<TToolSection> &sections)
{
    QByteArray out = "[GENERALI]\r\nNUMERO=" + QByteArray::number(sections.size()) + "\r\nUCODICE=" + QByteArray::number(sections.size()) + "\r\n";
    int i = 0;
    for (const TToolSection &s : sections)
        out += toolSection(++i, s);
    for (const TToolSection &s : sections) {
        out += toolLayer("TERRENO", s.code, {{-6.0, 100.0}, {7.0, 101.0}});
        out += toolLayer("PROGETTO", s.code, {{-5.0, 110.0 + s.code}, {0.0, 111.0}, {5.0, 112.5 + s.code}});
    }
    return out;
}

const std::vector<TToolSection> kToolSections{
    {3, "S3", 100.0, 3, 0.0},
    {1, "S1", 20.0, 3, 0.0},
    {2, "S2", 60.0, 1 | 4, 55.0},
};

// A sibling install root with the three siblings configured; the launchers start and do nothing.
class TToolSiblings
{
public:
    TToolSiblings() : m_env(foundation::kInstallFolderVariable, m_dir.path().toLocal8Bit()),
                      m_config("TERRAVOX_CONFIG_DIR", (m_dir.path() + QStringLiteral("/settings")).toLocal8Bit())
    {
        QStringList lines;
        for (const char *code : {"SLQ", "OVK", "PVK"}) {
            const QString folder = m_dir.path() + QStringLiteral("/install_") + QString::fromLatin1(code) + u'/';
            lines << QString::fromLatin1(code) + QStringLiteral("_DIRINST_1=") + folder;
            testsupport::writeBytes(folder + QStringLiteral("config.vxk"), "1,A,B,old,E");
            QFile::link(QStringLiteral("/bin/true"), folder + QStringLiteral("Dorvane.EXE"));
        }
        testsupport::writeBytes(m_dir.path() + QStringLiteral("/NRPinstallazione.ini"), lines.join(QStringLiteral("\r\n")).toLatin1());
    }

private:
    QTemporaryDir m_dir;
    testsupport::ScopedEnv m_env;
    testsupport::ScopedEnv m_config;
};

struct TToolsFixture : testsupport::TAxisSectionsWindow<TToolsAxisVertices> {
    explicit TToolsFixture(const QByteArray &sections = toolSections(kToolSections), bool withArc = true, int kind = 1,
                           const QString &projectFile = QString(), const std::function<void(foundation::TBigIniFile &)> &more = {})
        : TAxisSectionsWindow({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO"), QStringLiteral("MURI"), QStringLiteral("SCARPE")},
                              sections, projectFile, withArc)
    {
        if (more) {
            foundation::TBigIniFile ini(sez);
            more(ini);
            ini.UpdateFile();
        }
        Open(kind);
        editor.ResetForFile(QString(), false, false);
    }
    std::vector<double> progressives() const
    {
        std::vector<double> out;
        for (int n = 1; n < form.GridRowCount(); ++n)
            out.push_back(const_cast<TFormPg_sez &>(form).GetRowRecord(n).progressive);
        return out;
    }
    // Level of a layer at a grid row, NAN when its bit is clear.
    double level(int layer, int row)
    {
        foundation::TSectionPoint p;
        form.SectionProfilePoint(layer, row, p);
        return p.flag ? p.elevation : NAN;
    }
    QStringList names()
    {
        QStringList out;
        for (int n = 1; n < form.GridRowCount(); ++n)
            out << form.GetRowRecord(n).name;
        return out;
    }
};

} // namespace

// The sections of the axis go only once the dialog is confirmed with its notable points ticked;
// the new ones fall on element starts, the arc's midpoint, every step and the axis end.
TEST(TFormPg_sezTools, NotableSectionsReplaceTheAxisSectionsOnlyOnceConfirmed)
{
    TToolsFixture f;
    FormDriver drive(&f.form);
    ASSERT_EQ(f.names(), QStringList({"S1", "S2", "S3"}));

    f.dialogs.expectMessage(dialogs::No);
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    f.dialogs.expectMessage(dialogs::Yes);
    f.dialogs.expectForm(QStringLiteral("Dialogo_sezioni_notevoli"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn2")); });
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    f.dialogs.expectMessage(dialogs::Yes);
    f.dialogs.expectForm(QStringLiteral("Dialogo_sezioni_notevoli"), [](QDialog &d) {
        FormDriver dialog(&d);
        dialog.tick(QStringLiteral("Flag_planimetrici"), false);
        dialog.click(QStringLiteral("BitBtn1"));
    });
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().first(), QStringLiteral("Le sezioni esistenti verranno cancellate, vuoi continuare ?"));
    EXPECT_EQ(f.names(), QStringList({"S1", "S2", "S3"}));
    EXPECT_EQ(f.list.List().SectionCount(), 3);

    f.dialogs.expectMessage(dialogs::Yes);
    f.dialogs.expectForm(QStringLiteral("Dialogo_sezioni_notevoli"), [](QDialog &d) {
        FormDriver dialog(&d);
        EXPECT_EQ(dialog.text(QStringLiteral("edit_dprog")), QStringLiteral("25.000"));
        EXPECT_EQ(dialog.text(QStringLiteral("edit_sx")), QStringLiteral("20.000"));
        dialog.setText(QStringLiteral("edit_sx"), QStringLiteral("12"));
        dialog.setText(QStringLiteral("edit_dx"), QStringLiteral("15"));
        dialog.click(QStringLiteral("BitBtn1"));
    });
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    ASSERT_TRUE(f.dialogs.allUsed());
    const std::vector<double> expected{0, 25, 50, 75, 100, 115, 130, 155, 170};
    const std::vector<double> got = f.progressives();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
    for (int n = 1; n <= 9; ++n)
        EXPECT_GT(f.form.GetRowRecord(n).code, 3) << n; // none of the old sections is left
    EXPECT_EQ(f.list.List().SectionCount(), 9);
    const TAxisSectionRow row = f.form.GetRowRecord(6);
    EXPECT_EQ(row.leftWidth, 12.0);
    EXPECT_EQ(row.rightWidth, 15.0);

    // Without the maximum step: element starts, the arc's midpoint and the end.
    f.dialogs.expectMessage(dialogs::Yes);
    f.dialogs.expectForm(QStringLiteral("Dialogo_sezioni_notevoli"), [](QDialog &d) {
        FormDriver dialog(&d);
        dialog.tick(QStringLiteral("flag_sezioni_passo"), false);
        dialog.click(QStringLiteral("BitBtn1"));
    });
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    const std::vector<double> plain = f.progressives();
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_NEAR(plain[2], 115, 1e-6);
    EXPECT_NEAR(plain[4], 170, 1e-6);

    // While the section editor is open nothing is asked and nothing changes.
    f.editor.show();
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    EXPECT_EQ(f.dialogs.messages().last(),
              QStringLiteral("Prima di rigenerare le sezioni in planimetria chiudere  il dialogo di modifica sezione"));
    EXPECT_EQ(f.progressives().size(), 5u);
    f.editor.hide();
}

// An axis without sections is given its notable sections with no warning about sections it
// does not have; the dialog of the step and widths is the only one.
TEST(TFormPg_sezTools, NotableSectionsOfAnAxisWithoutSectionsAskNoWarning)
{
    TToolsFixture f(toolSections({}));
    FormDriver drive(&f.form);
    ASSERT_TRUE(f.names().isEmpty());
    f.dialogs.expectForm(QStringLiteral("Dialogo_sezioni_notevoli"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    drive.click(QStringLiteral("butt_sezioni_notevoli"));
    EXPECT_TRUE(f.dialogs.allUsed());
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join(u'|').toStdString();
    EXPECT_EQ(f.progressives().size(), 9u);
}

TEST(TFormPg_sezTools, TemplateOfARangeOfRows)
{
    struct TCase {
        int kind;
        const char *family;
    };
    for (const TCase c : {TCase{1, "STANDARD"}, TCase{2, "SCAVO_RETI"}}) {
        TToolsFixture f(toolSections(kToolSections), true, c.kind);
        FormDriver drive(&f.form);
        f.dialogs.expectForm(QStringLiteral("Dialogo_Sel_sez_Tipo"), [](QDialog &d) {
            FormDriver dialog(&d);
            EXPECT_EQ(dialog.find<QSpinBox>(QStringLiteral("Sez_finale"))->maximum(), 3);
            EXPECT_EQ(dialog.find<QSpinBox>(QStringLiteral("Sez_finale"))->value(), 3);
            EXPECT_EQ(dialog.find<QSpinBox>(QStringLiteral("Sez_iniziale"))->maximum(), 3);
            dialog.setText(QStringLiteral("Sez_iniziale"), QStringLiteral("2"));
            dialog.setText(QStringLiteral("edit_cod_sez_tipo"), QStringLiteral("7"));
            dialog.click(QStringLiteral("BitBtn1"));
        });
        drive.click(QStringLiteral("butt_assegnasezTipo"));
        ASSERT_TRUE(f.dialogs.allUsed());
        EXPECT_EQ(f.form.GetRowRecord(1).templateNumber, 1);
        EXPECT_EQ(f.form.GetRowRecord(1).templateFamily, QStringLiteral("STANDARD"));
        for (int n : {2, 3}) {
            const TSectionRecord r = f.form.Rows().SectionOfRow(n);
            EXPECT_EQ(r.TemplateNumber, 7) << c.kind;
            EXPECT_EQ(r.TemplateFamily, QString::fromLatin1(c.family)) << c.kind;
            EXPECT_EQ(r.Levels[0], 100.0 + r.Code); // the levels stay
        }
        // Abandoned, nothing changes.
        f.dialogs.expectForm(QStringLiteral("Dialogo_Sel_sez_Tipo"), [](QDialog &d) {
            FormDriver dialog(&d);
            dialog.setText(QStringLiteral("edit_cod_sez_tipo"), QStringLiteral("9"));
            dialog.click(QStringLiteral("BitBtn2"));
        });
        drive.click(QStringLiteral("butt_assegnasezTipo"));
        EXPECT_EQ(f.form.Rows().SectionOfRow(1).TemplateNumber, 1);
        EXPECT_EQ(f.form.Rows().SectionOfRow(3).TemplateNumber, 7);
    }
    TToolsFixture f(toolSections(kToolSections), true, 0);
    FormDriver drive(&f.form);
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_assegnasezTipo"));
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Il tipo di asse non prevede sezioni tipo"));
    EXPECT_EQ(f.form.Rows().SectionOfRow(1).TemplateNumber, 1);
}

TEST(TFormPg_sezTools, LevelsFromTheAxisVerticesOnStraightsOnly)
{
    {
        TToolsFixture f; // the path holds an arc
        FormDriver drive(&f.form);
        f.dialogs.expectMessage();
        drive.click(QStringLiteral("butt_Q_piano_quotato"));
        EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Procedura valida solo per poligonali senza raccordi !"));
        EXPECT_EQ(f.level(0, 1), 101.0);
    }
    TToolsFixture f(toolSections(kToolSections), false);
    FormDriver drive(&f.form);
    f.dialogs.expectMessage(dialogs::No);
    drive.click(QStringLiteral("butt_Q_piano_quotato"));
    EXPECT_EQ(f.level(0, 1), 101.0);
    f.dialogs.expectMessage(dialogs::Yes);
    drive.click(QStringLiteral("butt_Q_piano_quotato"));
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Confermi il calcolo delle quote di asse dal piano quotato ?"));
    // The current layer (the ground) takes the vertices' level at each progressive.
    EXPECT_NEAR(f.level(0, 1), 202.0, 1e-9);
    EXPECT_NEAR(f.level(0, 2), 206.0, 1e-9);
    EXPECT_NEAR(f.level(0, 3), 210.0, 1e-9);
    EXPECT_EQ(f.level(1, 1), 111.0);
    EXPECT_EQ(f.form.Rows().Cell(kAxColLevel, 2).trimmed(), QStringLiteral("206.000"));
}

// The project layer takes the ground's levels raised by 0.5; a section without a ground level
// would have nothing to copy and keeps its own.
TEST(TFormPg_sezTools, AxisLevelsCopiedFromAnotherLayer)
{
    std::vector<TToolSection> sections = kToolSections;
    sections[0].flags = 2; // S3: project level only
    TToolsFixture f(toolSections(sections));
    FormDriver drive(&f.form);
    drive.chooseItem(QStringLiteral("Lista_strati"), QStringLiteral("PROGETTO"));
    f.dialogs.expectForm(QStringLiteral("Dialogo_Copia_Quote"), [](QDialog &d) {
        FormDriver dialog(&d);
        dialog.chooseItem(QStringLiteral("Lista_strato_source"), QStringLiteral("TERRENO"));
        dialog.setText(QStringLiteral("Edit_deltaQ"), QStringLiteral("0.5"));
        dialog.click(QStringLiteral("OKBtn"));
    });
    drive.click(QStringLiteral("Butt_copia_quoteStrato"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_NEAR(f.level(1, 1), 101.5, 1e-9);
    EXPECT_NEAR(f.level(1, 2), 102.5, 1e-9); // S2 had no project level: it has now
    EXPECT_EQ(f.level(1, 3), 113.0);
    EXPECT_EQ(f.form.Rows().Cell(kAxColLevel, 1).trimmed(), QStringLiteral("101.500"));
}

// The project points of the selected sections become the ground's raised by 1, saved into the
// sections file, and their axis levels follow.
TEST(TFormPg_sezTools, LayerPointsCopiedIntoTheSelectedSections)
{
    TToolsFixture f;
    FormDriver drive(&f.form);
    drive.chooseItem(QStringLiteral("Lista_strati"), QStringLiteral("PROGETTO"));
    auto *grid = f.form.findChild<QTableWidget *>(QStringLiteral("gridpolsez"));
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, grid->columnCount() - 1), true);
    f.dialogs.expectMessage(dialogs::Yes);
    f.dialogs.expectForm(QStringLiteral("Dialogo_Copia_Quote"), [](QDialog &d) {
        FormDriver dialog(&d);
        dialog.chooseItem(QStringLiteral("Lista_strato_source"), QStringLiteral("TERRENO"));
        dialog.setText(QStringLiteral("Edit_deltaQ"), QStringLiteral("1"));
        dialog.click(QStringLiteral("OKBtn"));
    });
    drive.click(QStringLiteral("butt_copia_strati_quotaSezioni"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().first(),
              QStringLiteral("Attenzione saranno sovrascritte le quote dello strato: PROGETTO delle sezioni n° 1 ; 2?  "));
    EXPECT_NEAR(f.level(1, 1), 102.0, 1e-9);
    EXPECT_NEAR(f.level(1, 2), 103.0, 1e-9);
    EXPECT_EQ(f.level(1, 3), 113.0);
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_mostra_nascondi_cursore_w")).last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));

    // The points saved for S1's project layer are its ground's, one metre up.
    f.editor.ResetForFile(f.sez, true, false);
    f.editor.LoadSection(f.form.Rows().SectionOfRow(1));
    foundation::TlistSezione *project = f.editor.Editor().LayerList(1); // the current layer's rows
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->count(), 2);
    foundation::TSectionPoint p;
    project->GetItem(1, p);
    EXPECT_NEAR(p.progressive, -6.0, 1e-9);
    EXPECT_NEAR(p.elevation, 101.0, 1e-9);
    f.editor.LoadSection(f.form.Rows().SectionOfRow(3));
    EXPECT_EQ(f.editor.Editor().LayerList(1)->count(), 3); // not selected: as it was
    f.editor.ResetForFile(QString(), false, false);
}

// S1 has a left wall, S2 is a viaduct: the wall line on layer MURI, the left slope on SCARPE.
TEST(TFormPg_sezTools, WallAndSlopeProfileLines)
{
    TToolsFixture f(toolSections(kToolSections), true, 1, QString(), [](foundation::TBigIniFile &ini) {
        TSectionRecord s1;
        s1.Code = 1;
        s1.TemplateFamily = QStringLiteral("STANDARD");
        s1.TemplateNumber = 1;
        TSectionRoadData road;
        road.Exists = true;
        road.SectionKind = 1;
        road.LeftWall = true;
        road.LeftWallLevel = 98.0;
        road.LeftWallHeight = 3.25;
        WriteRoadDataTo(ini, RoadDataSectionOf(s1), road);
        TSectionRecord s2 = s1;
        s2.Code = 2;
        road = {};
        road.Exists = true;
        road.SectionKind = 5;
        WriteRoadDataTo(ini, RoadDataSectionOf(s2), road);
    });
    FormDriver drive(&f.form);
    f.dialogs.expectForm(QStringLiteral("DialogoLineeProfili"), [](QDialog &d) {
        FormDriver dialog(&d);
        auto *lines = dialog.find<QTreeWidget>(QStringLiteral("ListaLineeProfili"));
        ASSERT_EQ(lines->topLevelItemCount(), 4);
        EXPECT_EQ(lines->topLevelItem(2)->text(0), QStringLiteral("Profilo scarpa Sx"));
        EXPECT_EQ(dialog.text(QStringLiteral("Lista_strati")), QStringLiteral("MURI"));
        dialog.tickItem(QStringLiteral("ListaLineeProfili"), 0);
        EXPECT_EQ(lines->topLevelItem(0)->text(1), QStringLiteral("MURI"));
        dialog.chooseItem(QStringLiteral("Lista_strati"), QStringLiteral("SCARPE"));
        dialog.tickItem(QStringLiteral("ListaLineeProfili"), 2);
        // Ticked and cleared again: no layer.
        dialog.tickItem(QStringLiteral("ListaLineeProfili"), 3);
        dialog.tickItem(QStringLiteral("ListaLineeProfili"), 3, false);
        EXPECT_EQ(lines->topLevelItem(3)->text(1), QStringLiteral("NESSUNO"));
        EXPECT_EQ(lines->topLevelItem(0)->text(1), QStringLiteral("MURI"));
        dialog.click(QStringLiteral("BitBtn1"));
    });
    drive.click(QStringLiteral("Butt_generaLineeProfiloAggi"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_NEAR(f.level(2, 1), 101.25, 1e-9); // S1: its wall's top
    EXPECT_TRUE(std::isnan(f.level(2, 2)));    // S2: no wall, its old level cleared
    EXPECT_NEAR(f.level(3, 1), 111.0, 1e-9);   // S1: its first project point
    EXPECT_TRUE(std::isnan(f.level(3, 2)));    // S2: a viaduct has no slope
    EXPECT_NEAR(f.level(3, 3), 113.0, 1e-9);
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
}

TEST(TFormPg_sezTools, ProfileLinesRefusals)
{
    {
        TToolsFixture f(toolSections(kToolSections), true, 2);
        FormDriver drive(&f.form);
        f.dialogs.expectMessage();
        drive.click(QStringLiteral("Butt_generaLineeProfiloAggi"));
        EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Opzione prevista solo per gli Assi stradali"));
    }
    // Fewer than four layers: the dialog is not shown and the defaults stay.
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_FALSE(AskProfileLines({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO"), QStringLiteral("MURI")}, a, b, c, d));
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({2, 3, 2, 3}));
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("DialogoLineeProfili"), [](QDialog &dialog) {
        FormDriver drive(&dialog);
        drive.tickItem(QStringLiteral("ListaLineeProfili"), 1);
        drive.click(QStringLiteral("BitBtn2"));
    });
    EXPECT_FALSE(AskProfileLines({"T", "P", "A", "B"}, a, b, c, d));
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({2, 3, 2, 3}));
}

// Abandoned, the range dialog answers no rows.
TEST(TFormPg_sezTools, TemplateIntervalAbandoned)
{
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_Sel_sez_Tipo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn2")); });
    int first = 5, last = 8;
    std::int32_t number = 3;
    AskTemplateInterval(first, last, number);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(number, 3);
}

// Automatic printing on a server that does not print: the run stops at the first refusal, says
// so, and reports nothing printed.
TEST(TFormPg_sezTools, AutomaticPrintingStopsAtTheFirstRefusedPrint)
{
    TToolsFixture f;
    FormDriver drive(&f.form);
    f.cad.Failing.insert(QStringLiteral("Stampa_file"), platform::E_NOTIMPL);
    f.dialogs.expectForm(QStringLiteral("DialogoStampaSezioni"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    drive.click(QStringLiteral("butt_stampa_sezioni"));
    ASSERT_TRUE(f.form.findChild<QToolButton *>(QStringLiteral("butt_stampa_sezioni"))->isChecked());
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.form.findChild<QTableWidget *>(QStringLiteral("gridpolsez"))->selectAll();
    f.cad.Calls.clear();
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_disegnaSezioniTrasversali"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Funzione non disponibile in questa versione : Stampa_file"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Stampa_file")), 1);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Zoom_ex")), 0);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Fine_Blocco")), f.cad.CountOf(QStringLiteral("Nuovo_Blocco")));
    EXPECT_TRUE(f.form.isEnabled());
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("set_mostra_nascondi_cursore_w(true)")));
}

namespace {

// The walls of the sibling scenario: S1 with a wall on each side, Sezione7 with a gabion on
// its left.
TSectionWallData bothSides()
{
    TSectionWallData w;
    w.LeftExists = true;
    w.LeftWallType = 2;
    w.LeftGroundCount = 3;
    w.LeftGround[0] = {0.0, 0.0, 0.0};
    w.LeftGround[1] = {1.0, 0.5, 0.0};
    w.LeftGround[2] = {4.0, 1.5, 0.0};
    w.DistributedLoad = {2500.0, 1.0};
    w.WallHeight = {2.5, 3.0};
    w.SoilHeight = {2.0, 2.125};
    w.RightExists = true;
    w.RightWallType = 1;
    w.RightGroundCount = 2;
    w.RightGround[0] = {0.0, 0.0, 0.0};
    w.RightGround[1] = {2.0, 2.0, 0.0};
    w.HeadThickness = {0.0, 0.3};
    w.FootThickness = {0.0, 0.375};
    w.FootingHeight = {0.0, 0.5};
    w.DownhillFootingWidth = {0.0, 0.125};
    w.UphillFootingWidth = {0.0, 1.2};
    w.LayerThickness = {1.5, 3.0, 2.0, 4.0};
    w.LayerUnitWeight = {1800.0, 1000.0, 1900.0, 950.0};
    w.LayerFrictionAngle = {30.0, 33.0, 33.3, 35.0};
    w.LayerCohesion = {0.5, 0.0, 1.0, 0.25};
    w.LayerFrictionAngle2 = {27.0, 30.0, 24.0, 31.5};
    w.LayerCohesion2 = {0.125, 0.0, 0.0, 0.5};
    return w;
}

TSectionWallData leftGabion()
{
    TSectionWallData w;
    w.LeftExists = true;
    w.LeftWallType = 3;
    w.LeftGroundCount = 1;
    w.LeftGround[0] = {-1.0, 0.25, 0.0};
    w.WallHeight = {2.0, 0.0};
    w.SoilHeight = {1.5, 0.0};
    w.LayerThickness = {1.0, 2.0, 0.0, 0.0};
    w.LayerUnitWeight = {2000.0, 1700.0, 0.0, 0.0};
    w.LayerFrictionAngle = {36.0, 30.0, 0.0, 0.0};
    return w;
}

// In the list: Sezione7 at 140, S0 at 60 without walls, S1 at 12.5; the grid runs S1, S0,
// Sezione7.
std::vector<TToolSection> wallSections()
{
    return {{1, "Sezione7", 140.0, 3, 0.0}, {2, "S0", 60.0, 3, 0.0}, {3, "S1", 12.5, 3, 0.0}};
}

void writeWalls(foundation::TBigIniFile &ini)
{
    TSectionRecord r;
    r.TemplateFamily = QStringLiteral("STANDARD");
    r.TemplateNumber = 1;
    r.Code = 1;
    WriteWallDataTo(ini, WallDataSectionOf(r), leftGabion());
    r.Code = 3;
    WriteWallDataTo(ini, WallDataSectionOf(r), bothSides());
}

} // namespace

// The files the retaining-wall sibling reads, checked byte by byte by the sibling files' reader
// (tests/sibling_files/check_files.py): left wall before right, sections in grid order.
TEST(AxisSiblingFiles, WallsOfTheAxis)
{
    TToolSiblings siblings;
    const QByteArray out = qgetenv("TVX_SIBLING_FILES_OUT");
    QTemporaryDir projects;
    const QString folder = out.isEmpty() ? projects.path() : QString::fromLocal8Bit(out);
    TToolsFixture f(toolSections(wallSections()), true, 1, folder + QStringLiteral("/axiswalls.POL"), writeWalls);
    FormDriver drive(&f.form);
    ASSERT_EQ(f.names(), QStringList({"S1", "S0", "Sezione7"}));
    f.dialogs.expectMessage(dialogs::Yes);
    drive.click(QStringLiteral("butt_Muri_OVK"));
    ASSERT_TRUE(f.dialogs.allUsed());
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages().first().startsWith(
        QStringLiteral("Sono stati generati i dati di n° 3 muri\r\nDirectory dati : ") + folder + QStringLiteral("/axiswalls_OVK/")))
        << f.dialogs.messages().first().toStdString();
    EXPECT_TRUE(f.dialogs.messages().first().endsWith(QStringLiteral("Vuoi lanciare ora il calcolo con Orvela ?")));
    EXPECT_TRUE(f.form.isEnabled());
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_mostra_nascondi_cursore_w")).last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));
}

TEST(TFormPg_sezTools, BulkheadOfOneSideAndItsRefusals)
{
    TToolSiblings siblings;
    TToolsFixture f(toolSections(wallSections()), true, 1, QString(), writeWalls);
    FormDriver drive(&f.form);
    // Sezione7 has no wall on its right: said so, and no launch is offered.
    drive.pickRow(QStringLiteral("gridpolsez"), 2);
    f.dialogs.expectMessage(dialogs::No);
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_Paratie_PVK"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages()[0],
              QStringLiteral("Lato della sezione di cui si vuole generare la paratia\r\nParatia: lato sinistro = yes ---- lato destro = no ?  "));
    EXPECT_EQ(f.dialogs.messages()[1], QStringLiteral("La sezione non ha muri sul lato scelto : Sezione7"));
    EXPECT_TRUE(f.form.isEnabled());
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
    // Its left side is a wall: written, and the launch is offered.
    f.dialogs.expectMessage(dialogs::Yes);
    f.dialogs.expectMessage(dialogs::No);
    drive.click(QStringLiteral("butt_Paratie_PVK"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Vuoi lanciare ora il calcolo con Parvix ?"));
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath(QStringLiteral("PRJ_PVK"))));

    // With the section editor open, on another kind of axis, and without the siblings installed.
    f.editor.show();
    f.dialogs.expectMessage();
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_Paratie_PVK"));
    drive.click(QStringLiteral("butt_Muri_OVK"));
    EXPECT_EQ(f.dialogs.messages().mid(4),
              QStringList({"Per generare la paratia chiudere prima il dialogo di modifica sezione",
                           "Per generare i muri chiudere prima il dialogo di modifica sezione"}));
    f.editor.hide();
}

TEST(TFormPg_sezTools, WallExportsRefusedWithoutTheSiblingOrOnAnotherAxis)
{
    QTemporaryDir empty;
    testsupport::ScopedEnv env(foundation::kInstallFolderVariable, empty.path().toLocal8Bit());
    TToolsFixture f(toolSections(wallSections()), true, 1, QString(), writeWalls);
    FormDriver drive(&f.form);
    f.dialogs.expectMessage();
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_Muri_OVK"));
    drive.click(QStringLiteral("butt_Paratie_PVK"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages(), QStringList({"Orvela NON INSTALLATO", "Parvix NON INSTALLATO"}));
    EXPECT_TRUE(QDir(f.dir.path()).entryList({QStringLiteral("*_OVK"), QStringLiteral("*_PVK")}, QDir::Dirs).isEmpty());
    EXPECT_TRUE(f.form.isEnabled());

    TToolsFixture network(toolSections(wallSections()), true, 2);
    FormDriver driveNetwork(&network.form);
    network.dialogs.expectMessage();
    network.dialogs.expectMessage();
    driveNetwork.click(QStringLiteral("butt_Muri_OVK"));
    driveNetwork.click(QStringLiteral("butt_Paratie_PVK"));
    EXPECT_EQ(network.dialogs.messages(),
              QStringList({"Opzione prevista solo per gli Assi stradali", "Opzione prevista solo per gli Assi stradali"}));
}

// The working folders cannot be made (files stand in their place): each export reports the
// failure and leaves the window enabled, the sections file let go and the cursor shown.
TEST(TFormPg_sezTools, AWriterFailureLeavesTheWindowClean)
{
    TToolSiblings siblings;
    TToolsFixture f(toolSections(wallSections()), true, 1, QString(), writeWalls);
    testsupport::writeBytes(f.dir.filePath(QStringLiteral("PRJ_OVK")), "in the way");
    testsupport::writeBytes(f.dir.filePath(QStringLiteral("PRJ_PVK")), "in the way");
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_Muri_OVK"));
    f.dialogs.expectMessage(dialogs::Yes); // the bulkhead's side
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_Paratie_PVK"));
    ASSERT_TRUE(f.dialogs.allUsed());
    ASSERT_EQ(f.dialogs.messages().size(), 3);
    EXPECT_NE(f.dialogs.shown()[0].text.indexOf(QStringLiteral("PRJ_OVK")), -1) << f.dialogs.shown()[0].text.toStdString();
    EXPECT_NE(f.dialogs.shown()[2].text.indexOf(QStringLiteral("PRJ_PVK")), -1) << f.dialogs.shown()[2].text.toStdString();
    EXPECT_TRUE(f.form.isEnabled());
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_mostra_nascondi_cursore_w")).last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));
    EXPECT_EQ(testsupport::readBytes(f.dir.filePath(QStringLiteral("PRJ_OVK"))), QByteArray("in the way"));
}
