// The trench template window worked through its fields, and the quantities of a network axis
// from "Calcola il volume" of the sections window.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormArchivioSezioniReti.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/form_polig_sez.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace trenchformstest {

using namespace sections;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

const QByteArray kRoadTemplate = "[STANDARD@1]\r\nFLAGESISTENZA=1\r\nCARREGGIATASX=3.750\r\n\r\n";

QByteArray sectionOf(const TTrenchTemplate &t, int number)
{
    QByteArray s = "[SCAVO_RETI@" + QByteArray::number(number) + "]\r\n";
    for (int i = 0; i < kTrenchKeyCount; ++i)
        s += QByteArray(TrenchKeys()[static_cast<std::size_t>(i)].key) + "=" + (i == 0 ? QString("1") : t.StoredText(i)).toLatin1()
            + "\r\n";
    return s + "\r\n";
}

void checkGolden(const QString &name, const QStringList &recorded)
{
    // The program's drawing is named after the folder the program runs from.
    QStringList calls;
    for (const QString &c : recorded) {
        if (c.startsWith(QStringLiteral("Nuovo_disegno("))) {
            EXPECT_TRUE(c.endsWith(QStringLiteral(".DIS\")"))) << c.toStdString();
            calls << QStringLiteral("Nuovo_disegno(the program's drawing)");
        } else {
            calls << c;
        }
    }
    const QString path = testsupport::dataPath(QStringLiteral("sections/") + name);
    if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
        testsupport::writeBytes(path, (calls.join(u'\n') + u'\n').toUtf8());
    EXPECT_EQ(calls.join(u'\n').toStdString(), QString::fromUtf8(testsupport::readBytes(path)).trimmed().toStdString());
}

TEST(TFormArchivioSezioniReti, TemplatesEditedThroughTheFieldsAndTheArchiveKeptWhole)
{
    QTemporaryDir dir;
    const QString sxp = dir.filePath(QStringLiteral("PRJ.SXP"));
    TTrenchTemplate one = TTrenchTemplate::NewTemplate();
    one.SetValue("DIAMETROTUBO1", 0.5);
    // Template 2 holds a pipe of 12 m, which its field refuses.
    const QByteArray stored = kRoadTemplate + sectionOf(one, 1) + "[SCAVO_RETI@2]\r\nFLAGESISTENZA=1\r\nDIAMETROTUBO1=12\r\n\r\n";
    testsupport::writeBytes(sxp, stored);

    TRecordingKelvast cad;
    testsupport::AttachChannel(cad);
    ScriptedDialogs dialogs;
    TFormArchivioSezioniReti form;
    form.AttachCad(&cad);
    form.OpenArchive(sxp, true);
    cad.Calls.clear();
    form.SelectTemplate(1);
    form.show();
    // The preview: the trench on the ground at 100 in its own group.
    checkGolden(QStringLiteral("trench_preview.log"), cad.Calls);
    FormDriver drive(&form);
    EXPECT_EQ(drive.text(QStringLiteral("edit_Dtubo")), QStringLiteral("0.500"));
    EXPECT_EQ(drive.text(QStringLiteral("LabelSezione")), QStringLiteral("Sezione n: "));

    // To template 2: the value the field refuses gives the new template's pipe, not the one shown
    // before; template 1, unchanged, is not written.
    drive.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("2"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(form.CurrentTemplate(), 2);
    EXPECT_EQ(drive.text(QStringLiteral("edit_Dtubo")), QStringLiteral("0.250"));
    EXPECT_EQ(testsupport::readBytes(sxp), stored);

    drive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Pozzetto"));
    drive.tick(QStringLiteral("FLAGPOZZETTO"));
    drive.setText(QStringLiteral("edit_DescrizPozz"), QStringLiteral("Pozzetto 60"));
    drive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Sezione scavo"));
    drive.setText(QStringLiteral("LARGSCAVO"), QStringLiteral("1.2"));
    drive.pressKey(Qt::Key_Tab);
    // To a template the archive does not hold: announced, and the edited one written.
    dialogs.expectMessage();
    drive.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("3"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("HAI CREATO UNA NUOVA SEZIONE TIPO !"));
    {
        foundation::TBigIniFile ini(sxp);
        const TTrenchTemplate two = TTrenchTemplate::Read(ini, 2);
        EXPECT_DOUBLE_EQ(two.Value("LARGSCAVO"), 1.2);
        EXPECT_TRUE(two.Flag("FLAGPOZZETTO"));
        EXPECT_EQ(two.Text("POZZETTO_DESCRIZ"), QStringLiteral("Pozzetto 60"));
        EXPECT_DOUBLE_EQ(two.Value("DIAMETROTUBO1"), 0.25);
        EXPECT_FALSE(TTrenchTemplate::Exists(ini, 3)) << "written when left or closed";
        ini.DiscardChanges();
    }
    EXPECT_TRUE(testsupport::readBytes(sxp).startsWith(kRoadTemplate + sectionOf(one, 1))) << "the road template and template 1 kept";

    // Template 1 copied into the current one, after the question.
    drive.setText(QStringLiteral("idsezcopia"), QStringLiteral("1"));
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("ButtCopiaSezione"));
    EXPECT_TRUE(dialogs.messages().value(1).startsWith(QStringLiteral("Sei sicuro di copiare la sezione tipo  n\u00b0 1 ")));
    EXPECT_EQ(drive.text(QStringLiteral("edit_Dtubo")), QStringLiteral("0.500"));
    {
        foundation::TBigIniFile ini(sxp);
        EXPECT_TRUE(TTrenchTemplate::Read(ini, 3) == TTrenchTemplate::Read(ini, 1));
        ini.DiscardChanges();
    }

    // Closing lets the CAD input go and saves the template shown.
    drive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Ripristini"));
    drive.setText(QStringLiteral("HUSURA"), QStringLiteral("0.05"));
    drive.pressKey(Qt::Key_Tab);
    cad.Calls.clear();
    drive.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(cad.CallsOf(QStringLiteral("set_handle_Mouse")), QStringList{QStringLiteral("set_handle_Mouse(0, 0)")});
    foundation::TBigIniFile ini(sxp);
    EXPECT_DOUBLE_EQ(TTrenchTemplate::Read(ini, 3).Value("HUSURA"), 0.05);
    ini.DiscardChanges();
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TFormArchivioSezioniReti, AnArchiveThatCannotBeWrittenKeepsTheFieldsAndTheTemplate)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("prj"));
    const QString moved = root.filePath(QStringLiteral("away"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString sxp = folder + QStringLiteral("/PRJ.SXP");
    const QByteArray stored = kRoadTemplate + sectionOf(TTrenchTemplate::NewTemplate(), 1);
    testsupport::writeBytes(sxp, stored);
    ScriptedDialogs dialogs;
    TFormArchivioSezioniReti form;
    form.OpenArchive(sxp, true);
    form.SelectTemplate(1);
    form.show();
    FormDriver drive(&form);
    drive.setText(QStringLiteral("LARGSCAVO"), QStringLiteral("0.9"));
    drive.pressKey(Qt::Key_Tab);
    // The project's folder goes away (a removed stick, a lost share) before the switch.
    ASSERT_TRUE(QDir().rename(folder, moved));
    dialogs.expectMessage();
    drive.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("2"));
    drive.pressKey(Qt::Key_Return);
    ASSERT_TRUE(QDir().rename(moved, folder));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().icon, platform::dialogs::Icon::Critical);
    EXPECT_EQ(form.CurrentTemplate(), 1) << "the template that could not be written stays";
    EXPECT_EQ(drive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 1);
    EXPECT_EQ(drive.text(QStringLiteral("LARGSCAVO")), QStringLiteral("0.900"));
    EXPECT_EQ(testsupport::readBytes(sxp), stored);
}

// --- the network axis ------------------------------------------------------------------------

struct TStraightAxis : testsupport::TStraightAxisDouble {
    TStraightAxis() : TStraightAxisDouble(kUnbounded, false, kUnbounded) {}
};

QByteArray networkSection(int code, double progressive, const char *family, int number, double ground, double project)
{
    return QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=2010.000\r\nE2=%2\r\nN2=1990.000\r\n"
                          "Asse=A.1\r\nProgr.=%3\r\nOrigine=10.000\r\nTIPO=%4\r\nNOMETIPO=%5\r\nQUOTA_T=%6\r\nQUOTA_P=%7\r\n"
                          "FLAG_QUOTE=3\r\n")
        .arg(code)
        .arg(1000.0 + progressive, 0, 'f', 3)
        .arg(progressive, 0, 'f', 3)
        .arg(number)
        .arg(QLatin1String(family))
        .arg(ground, 0, 'f', 3)
        .arg(project, 0, 'f', 3)
        .toLatin1();
}

struct TNetworkFixture {
    QTemporaryDir dir;
    QString pol = dir.filePath(QStringLiteral("PRJ.POL"));
    QString sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
    TRecordingKelvast cad;
    QMenu layers;
    TStraightAxis vertices;
    TFormSEZ list;
    TFormMODSEZ editor;
    TFormArchivioSezioniReti trench;
    TFormPg_sez form;
    ScriptedDialogs dialogs;

    explicit TNetworkFixture(double lastProject = 100.0, int kind = 2)
    {
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")),
                                "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n"
                                "[AREASEZIONI]\r\nNUM@=1\r\nRAFF_CAMPO11=Sterro\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\n");
        TTrenchTemplate manhole = TTrenchTemplate::NewTemplate();
        manhole.SetValue("FLAGPOZZETTO", 1);
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.SXP")),
                                kRoadTemplate + sectionOf(TTrenchTemplate::NewTemplate(), 1) + sectionOf(manhole, 2));
        testsupport::writeBytes(sez, "[GENERALI]\r\nNUMERO=4\r\nUCODICE=5\r\n"
                                         + networkSection(1, 0, "SCAVO_RETI", 1, 102.0, 100.0)
                                         + networkSection(2, 10, "SCAVO_RETI", 2, 102.0, 99.8)
                                         + networkSection(3, 20, "SCAVO_RETI", 1, 102.0, lastProject)
                                         + networkSection(4, 30, "STANDARD", 1, 102.0, 99.0));
        for (const char *name : {"TERRENO", "PROGETTO"})
            layers.addAction(QString::fromLatin1(name))->setCheckable(true);
        layers.actions()[1]->setChecked(true);
        testsupport::AttachChannel(cad);
        list.AttachCad(&cad);
        editor.AttachCad(&cad);
        editor.SetLayersMenu(&layers);
        trench.AttachCad(&cad);
        trench.OpenArchive(dir.filePath(QStringLiteral("PRJ.SXP")), true);
        form.SetLayerChoiceMenu(&layers);
        form.AttachCad(&cad);
        list.ResetForFile(sez, false);
        list.LoadSections(false);
        editor.ResetForFile(sez, false, false);
        form.ResetForFile(pol, false, &trench, nullptr, nullptr, &editor, &list, &vertices);
        form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), kind});
        form.show();
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString text(const char *name) const { return QString::fromLatin1(testsupport::readBytes(file(name))); }
    QStringList written() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("*.COMPUTI"), QStringLiteral("Exp_c.txt"), QStringLiteral("*.IMPORTLBK"),
                                           QStringLiteral("*.STM")},
                                          QDir::Files, QDir::Name);
    }
    // "Calcola il volume" with stretch `skip` (1-based, 0: none) unticked; `messages` boxes
    // answered after it.
    void compute(int skip, int messages)
    {
        dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [skip](QDialog &d) {
            FormDriver drive(&d);
            if (skip > 0)
                drive.tickItem(QStringLiteral("Lista_Tronchi"), skip - 1, false);
            drive.click(QStringLiteral("Applica"));
        });
        for (int i = 0; i < messages; ++i)
            dialogs.expectMessage();
        FormDriver(&form).click(QStringLiteral("Butt_calcVol"));
    }
};

TEST(NetworkQuantitiesCommand, TrenchItemsOfTheTickedStretchesAndEveryManhole)
{
    TNetworkFixture f;
    f.compute(2, 1);
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("COMPUTO SEZIONI EFFETTUATO"));
    EXPECT_EQ(f.written(), QStringList({QStringLiteral("Exp_c.txt"), QStringLiteral("PRJ##A.IMPORTLBK"), QStringLiteral("PRJ.COMPUTI")}))
        << "no listing";
    const QString computi = f.text("PRJ.COMPUTI");
    EXPECT_TRUE(computi.contains(QStringLiteral("[Scavo0001]\r\nQUANTITA=\r\n< Tratto S1 Prog. 0.000 ml. - S2 Prog. 10.000 ml. > ")));
    EXPECT_FALSE(computi.contains(QStringLiteral("- S3 Prog. 20.000 ml. >"))) << "stretch 2 unticked";
    EXPECT_FALSE(computi.contains(QStringLiteral("S4 Prog."))) << "a road template gives no trench items";
    // The manhole once, on its own section, whatever the stretches.
    EXPECT_TRUE(computi.contains(QStringLiteral("[Pozzetto0001]\r\nQUANTITA=\r\n< Picchetto S2 Prog. 10.000 ml. - >< "
                                                " A x B x Hs =1.00 x  1.00 x 2.90> ( 1 ) \r\n\r\n")));
    EXPECT_TRUE(f.text("Exp_c.txt").contains(QStringLiteral(". Pozzetto0001 1 1 ")));
    EXPECT_TRUE(f.text("PRJ##A.IMPORTLBK").contains(QStringLiteral(".|Pozzetto0001|1|1|")));
    EXPECT_TRUE(f.form.isEnabled());
}

TEST(NetworkQuantitiesCommand, ASectionThatCannotBeComputedLeavesTheFilesAsTheyWere)
{
    // Section 3's project 0.5 m under the ground: no room for the trench's layers.
    TNetworkFixture f(101.5);
    testsupport::writeBytes(f.file("PRJ.COMPUTI"), "[Old]\r\nQUANTITA=\r\nkept\r\n\r\n");
    const QString message = QStringLiteral("Sez : S3 Scavo insufficiente, controllare le quote progetto\r\nIMPOSSIBILE CONTINUARE");
    f.compute(0, 2);
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages(), (QStringList{message, message}));
    EXPECT_EQ(f.written(), QStringList{QStringLiteral("PRJ.COMPUTI")});
    EXPECT_EQ(f.text("PRJ.COMPUTI"), QStringLiteral("[Old]\r\nQUANTITA=\r\nkept\r\n\r\n"));
    EXPECT_TRUE(f.form.isEnabled());
}

TEST(NetworkQuantitiesCommand, DoubleClickOnTheFamilyColumnConvertsRoadTemplatesOfANetworkAxis)
{
    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        TNetworkFixture f(100.0, kind);
        auto *grid = f.form.findChild<QTableWidget *>(QStringLiteral("gridpolsez"));
        ASSERT_TRUE(grid);
        const QModelIndex cell = grid->model()->index(0, kAxColFamily);
        grid->scrollTo(cell);
        FormDriver(&f.form).pickCell(QStringLiteral("gridpolsez"), kAxColFamily, 1);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        const QString expected = kind == 2 ? QStringLiteral("SCAVO_RETI") : QStringLiteral("STANDARD");
        EXPECT_EQ(f.form.Rows().Cell(kAxColFamily, 4), expected);
        EXPECT_EQ(grid->item(3, kAxColFamily) ? grid->item(3, kAxColFamily)->text() : QString(), expected);
        EXPECT_EQ(f.list.List().GetSectionRow(f.form.Rows().ListRow(4)).TemplateFamily, expected);
        EXPECT_EQ(f.form.Rows().Cell(kAxColFamily, 1), QStringLiteral("SCAVO_RETI"));
    }
}

} // namespace trenchformstest
