// Road templates mounted on the sections of a sections file: unattended (one section after the
// other) and from the section editor's button, as the sections file holds them afterwards.
#include "foundation/core/BigIni.h"
#include "foundation/core/SiblingPrograms.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/RoadTemplate.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/FormMODSEZ.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace sections;
using foundation::TSectionRecord;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

const QByteArray kMountSettings = "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n";

// Sections 7 (template 1) and 8 (no template), both on a valley floor at 98 between banks
// rising to 101 at +-30; the project level at the axis is 100.
const QByteArray kMountList = "[GENERALI]\r\nNUMERO=2\r\nUCODICE=8\r\n"
                         "[SEZIONE1]\r\nCODICE=7\r\nSEZIONE=S7\r\nE2=60.000\r\nOrigine=30.000\r\nTIPO=1\r\nNOMETIPO=STANDARD\r\n"
                         "QUOTA_P=100.000\r\nFLAG_QUOTE=2\r\n"
                         "[SEZIONE2]\r\nCODICE=8\r\nSEZIONE=S8\r\nE2=60.000\r\nOrigine=30.000\r\nTIPO=0\r\n"
                         "QUOTA_P=100.000\r\nFLAG_QUOTE=2\r\n";

QByteArray valleyGround(int code)
{
    QByteArray g = "[TERRENO" + QByteArray::number(code) + "]\r\nNUMERO=4\r\n";
    const double pts[4][2] = {{-30, 101}, {-12, 98}, {12, 98}, {30, 101}};
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        g += "No@" + n + "=" + n + "\r\nPICCHETTO@" + n + "=G" + n + "\r\nPROG@" + n + "=" + QByteArray::number(pts[i][0], 'f', 3)
             + "\r\nQUOTA@" + n + "=" + QByteArray::number(pts[i][1], 'f', 3) + "\r\n";
    }
    return g;
}

TSectionRecord mountRecord(int code)
{
    TSectionRecord r;
    r.Number = code - 6;
    r.Code = code;
    r.Name = QStringLiteral("S%1").arg(code);
    r.E2 = 60;
    r.Origin = 30;
    r.Levels[1] = 100;
    r.LevelFlags = 2;
    if (code == 7) {
        r.TemplateNumber = 1;
        r.TemplateFamily = QStringLiteral("STANDARD");
    }
    return r;
}

// A project with the two sections and template 1 (lanes 3.5, no walls), the editor bound
// unattended with PROGETTO ticked, the templates window linked and opened read-only.
struct TMountFixture {
    QTemporaryDir dir;
    QString sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
    QString sxp = dir.filePath(QStringLiteral("PRJ.SXP"));
    TRecordingKelvast cad;
    QMenu layers;
    TFormMODSEZ editor;
    TFormArchivioSezioniTipo templates;

    TMountFixture()
    {
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), kMountSettings);
        testsupport::writeBytes(sez, kMountList + valleyGround(7) + valleyGround(8));
        {
            TRoadTemplate t;
            t.ApplyNewDefaults(nullptr);
            t.SetValue("CARREGGIATASX", 3.5);
            t.SetValue("CARREGGIATADX", 3.5);
            t.SetValue("CRITERIORILEVATOSX@", 0);
            t.SetValue("CRITERIORILEVATODX@", 0);
            foundation::TBigIniFile ini(sxp);
            t.Write(ini, 1);
            ini.UpdateFile();
        }
        for (const char *name : {"TERRENO", "PROGETTO"}) {
            QAction *a = layers.addAction(QString::fromLatin1(name));
            a->setCheckable(true);
        }
        tick(1);
        editor.AttachCad(&cad);
        editor.SetLayersMenu(&layers);
        templates.AttachCad(&cad);
        templates.OpenArchive(sxp, false);
    }
    void tick(int layer)
    {
        for (int i = 0; i < layers.actions().size(); ++i)
            layers.actions()[i]->setChecked(i == layer);
    }
    QString file() const { return QString::fromLatin1(testsupport::readBytes(sez)); }
    QString key(const QString &section, const QString &key) const
    {
        foundation::TBigIniFile ini(sez);
        return ini.ReadString(section, key, QStringLiteral("(missing)"));
    }
};

} // namespace

TEST(TemplateMounting, UnattendedMountingFillsTheProjectLayerAndItsRoadData)
{
    TMountFixture f;
    f.editor.ResetForFile(f.sez, true, false);
    f.editor.SetTemplateArchive(&f.templates);
    EXPECT_TRUE(f.editor.findChild<QToolButton *>(QStringLiteral("Butt_monta_tipo"))->isVisibleTo(&f.editor));
    f.editor.LoadSection(mountRecord(7));
    const QString report = f.editor.MountTemplate();
    EXPECT_EQ(report, QStringLiteral("S7\r\nGENERAZIONE RILEVATO :\r\nGENERAZIONE RILEVATO :\r\n"));
    // A fill on both sides: the line starts and ends on the valley floor, the axis point is on
    // the formation; offsets in the grid are rounded to the centimetre.
    const TSectionEditor &e = f.editor.Editor();
    ASSERT_GT(e.PointCount(), 6);
    EXPECT_EQ(e.PointCell(3, 1), QStringLiteral("98.000"));
    EXPECT_EQ(e.PointCell(3, e.PointCount()), QStringLiteral("98.000"));
    for (int r = 1; r <= e.PointCount(); ++r) {
        const double x = e.PointCell(2, r).toDouble();
        EXPECT_NEAR(x * 100.0, std::round(x * 100.0), 1e-6) << r;
    }

    const int mounted = e.PointCount();
    // A section without a template reports it and its layer is still saved.
    f.editor.LoadSection(mountRecord(8));
    EXPECT_EQ(f.editor.MountTemplate(), QStringLiteral("S8\r\nERRORE SEZIONE TIPO NON DEFINITA"));
    f.editor.ResetForFile(QString(), true, true);

    EXPECT_EQ(f.key(QStringLiteral("EX_STRADALE_@7"), QStringLiteral("TIPOSCARPA")), QStringLiteral("1"));
    EXPECT_EQ(f.key(QStringLiteral("PROGETTO7"), QStringLiteral("NUMERO")), QString::number(mounted));
    EXPECT_TRUE(f.file().contains(QStringLiteral("[PROGETTO8]")));
    EXPECT_FALSE(f.file().contains(QStringLiteral("EX_STRADALE_@8")));
}

TEST(TemplateMounting, TheGroundLayerIsNeverMounted)
{
    TMountFixture f;
    f.tick(0);
    f.editor.ResetForFile(f.sez, true, false);
    f.editor.SetTemplateArchive(&f.templates);
    f.editor.LoadSection(mountRecord(7));
    const QByteArray before = testsupport::readBytes(f.sez);
    EXPECT_TRUE(f.editor.MountTemplate().isEmpty());
    EXPECT_EQ(f.editor.Editor().PointCell(1, 1), QStringLiteral("G1"));

    // From the button: refused with the message.
    f.editor.show();
    FormDriver d(&f.editor);
    ScriptedDialogs dialogs;
    dialogs.expectMessage();
    d.click(QStringLiteral("Butt_monta_tipo"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Selezionare uno strato diverso da - TERRENO - !")});
    f.editor.ResetForFile(QString(), true, true);
    EXPECT_EQ(testsupport::readBytes(f.sez), before);
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TemplateMounting, TheButtonTakesTheResultOnlyWhenTheWindowClosesWithOk)
{
    TMountFixture f;
    f.editor.ResetForFile(f.sez, false, false);
    f.editor.SetTemplateArchive(&f.templates);
    f.editor.LoadSection(mountRecord(7));
    std::vector<std::pair<int, int>> chosen;
    f.editor.SetOnTemplateChosen([&](std::int32_t code, std::int32_t number) { chosen.emplace_back(code, number); });
    f.editor.show();
    FormDriver d(&f.editor);
    ScriptedDialogs dialogs;

    // Closed with Esc: nothing taken, the project layer stays empty.
    dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &dialog) { dialog.reject(); });
    d.click(QStringLiteral("Butt_monta_tipo"));
    EXPECT_EQ(f.editor.Editor().PointCount(), 0);
    EXPECT_TRUE(chosen.empty());

    // A wider right lane, applied: the line is taken and redrawn without zooming; the number goes
    // to the rows' owner when the line is saved.
    double before = 0.0;
    dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &dialog) {
        FormDriver w(&dialog);
        w.setText(QStringLiteral("edit_carrdx"), QStringLiteral("5.500"));
        w.click(QStringLiteral("butt_modifica"));
    });
    f.cad.Calls.clear();
    d.click(QStringLiteral("Butt_monta_tipo"));
    const TSectionEditor &e = f.editor.Editor();
    ASSERT_GT(e.PointCount(), 6);
    EXPECT_EQ(e.PointCell(1, 1), QStringLiteral("1"));
    before = e.PointCell(2, e.PointCount()).toDouble();
    EXPECT_GT(before, 3.5 + 2.0);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(f.editor.GetSection().TemplateNumber, 1);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Zoom_ex")), 0);
    EXPECT_GE(f.cad.CountOf(QStringLiteral("Ridisegna")), 1);

    // A generation that fails is told in a warning box with the report.
    dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &dialog) {
        FormDriver w(&dialog);
        w.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Dati del rilevato"));
        w.setText(QStringLiteral("edit_scarpaRilSx"), QStringLiteral("0"));
        w.click(QStringLiteral("butt_modifica"));
    });
    dialogs.expectMessage();
    d.click(QStringLiteral("Butt_monta_tipo"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("Pend. scarpata Sx rilevato errata")));
    EXPECT_TRUE(chosen.empty());
    // Saved: the template chosen by the mounting taken goes to the rows' owner.
    dialogs.expectMessage(platform::dialogs::Yes);
    EXPECT_TRUE(f.editor.SaveLayer());
    EXPECT_EQ(chosen, (std::vector<std::pair<int, int>>{{7, 1}}));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TemplateMounting, QuantitiesOfAMountedSectionFollowItsProjectLayer)
{
    TMountFixture f;
    f.editor.ResetForFile(f.sez, true, false);
    f.editor.SetTemplateArchive(&f.templates);
    TQuantityItems items;
    f.editor.LoadSection(mountRecord(8));
    f.editor.TemplateQuantities(items);
    EXPECT_TRUE(items.empty());

    f.editor.LoadSection(mountRecord(7));
    f.editor.MountTemplate();
    f.editor.TemplateQuantities(items);
    ASSERT_EQ(items.size(), 22u);
    // Paved width of two 3.5 m lanes and the new template's shoulders; no improvement asked.
    EXPECT_EQ(items[6].formula, QStringLiteral("0"));
    EXPECT_GT(items[1].quantity, 0.0);
    EXPECT_TRUE(items[1].formula.startsWith(QStringLiteral("( ")));
    f.editor.ResetForFile(QString(), true, true);
}

TEST(TemplateMounting, TheSlopeProgramMustBeInstalled)
{
    TMountFixture f;
    QTemporaryDir install;
    testsupport::ScopedEnv env(foundation::kInstallFolderVariable, install.path().toLocal8Bit());
    f.editor.ResetForFile(f.sez, true, false);
    f.editor.LoadSection(mountRecord(7));
    f.editor.show();
    FormDriver d(&f.editor);
    EXPECT_EQ(d.find<QToolButton>(QStringLiteral("butt_SLQ"))->toolTip(), QStringLiteral("Avvia Selvax"));
    EXPECT_EQ(d.find<QToolButton>(QStringLiteral("Butt_monta_tipo"))->toolTip(), QStringLiteral("Montaggio sezione tipo"));
    EXPECT_FALSE(d.find<QToolButton>(QStringLiteral("Butt_monta_tipo"))->isVisible()); // no templates window linked
    ScriptedDialogs dialogs;
    dialogs.expectMessage();
    d.click(QStringLiteral("butt_SLQ"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Selvax NON INSTALLATO")});
    EXPECT_TRUE(QDir(install.path()).isEmpty());
    f.editor.ResetForFile(QString(), true, true);
}

TEST(TemplateMounting, TheCurrentLayerReachesTheSlopeProgramFromZero)
{
    TMountFixture f;
    // The ground of section 7 runs from -12.5 to 8.0, its levels from 101.2 to 104.0.
    testsupport::writeBytes(f.sez, kMountList + "[TERRENO7]\r\nNUMERO=3\r\n"
                                                "No@1=1\r\nPICCHETTO@1=A\r\nPROG@1=-12.500\r\nQUOTA@1=101.200\r\n"
                                                "No@2=2\r\nPICCHETTO@2=B\r\nPROG@2=0.000\r\nQUOTA@2=104.000\r\n"
                                                "No@3=3\r\nPICCHETTO@3=C\r\nPROG@3=8.000\r\nQUOTA@3=102.500\r\n");
    QTemporaryDir install;
    testsupport::ScopedEnv env(foundation::kInstallFolderVariable, install.path().toLocal8Bit());
    const QString folder = install.path() + QStringLiteral("/slq/");
    QDir().mkpath(folder);
    testsupport::writeBytes(folder + QStringLiteral("config.vxk"), "1,A,B,old,E");
    QFile::link(QStringLiteral("/bin/true"), folder + QStringLiteral("Dorvane.EXE"));
    testsupport::writeBytes(install.path() + QStringLiteral("/NRPinstallazione.ini"), ("SLQ_DIRINST_1=" + folder).toLatin1());

    f.tick(0);
    f.editor.ResetForFile(f.sez, true, false);
    f.editor.LoadSection(mountRecord(7));
    f.editor.show();
    FormDriver d(&f.editor);
    d.click(QStringLiteral("butt_SLQ"));
    // The profile records hold the offsets shifted to start at 0 and the levels as they are.
    const QByteArray profile = testsupport::readBytes(f.dir.filePath(QStringLiteral("PRJ_SLQ/PROFPEND.dat")));
    ASSERT_FALSE(profile.isEmpty());
    const auto holds = [&](float v) { return profile.contains(QByteArray(reinterpret_cast<const char *>(&v), sizeof v)); };
    for (const float v : {0.0f, 12.5f, 20.5f, 101.2f, 104.0f, 102.5f})
        EXPECT_TRUE(holds(v)) << v;
    EXPECT_FALSE(holds(-12.5f));
    f.editor.ResetForFile(QString(), true, true);
}
