// The sections window of an axis driven through its widgets and the CAD double's clicks.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "foundation/core/BigIni.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "foundation/core/ETerravox.h"
#include "sections/forms/form_polig_sez.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace sections;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// A straight axis from (1000, 2000) eastwards, 0 to 200 m.
using TStraightVertices = testsupport::TStraightAxisDouble;

QByteArray section(int i, int code, const char *name, const char *axis, double progressive, int flags, double q0, double q1,
                   int parent = 0)
{
    const double e = 1000.0 + progressive;
    return QStringLiteral("[SEZIONE%1]\r\nCODICE=%2\r\nSEZIONE=%3\r\nE1=%4\r\nN1=2010.000\r\nE2=%4\r\nN2=1990.000\r\n"
                          "Asse=%5\r\nProgr.=%6\r\nOrigine=10.000\r\nQUOTA_T=%7\r\nQUOTA_P=%8\r\nFLAG_QUOTE=%9\r\n")
               .arg(i)
               .arg(code)
               .arg(QString::fromLatin1(name))
               .arg(e, 0, 'f', 3)
               .arg(QString::fromLatin1(axis))
               .arg(progressive, 0, 'f', 3)
               .arg(q0, 0, 'f', 3)
               .arg(q1, 0, 'f', 3)
               .arg(flags)
               .toLatin1()
           + (parent ? QByteArray("CODICEGENITORE=") + QByteArray::number(parent) + "\r\n" : QByteArray());
}

// Axis "A.1" with sections at 0, 100 and 200 (ground and project levels), one section of "A.2".
QByteArray threeSections()
{
    return "[GENERALI]\r\nNUMERO=4\r\nUCODICE=4\r\n" + section(1, 1, "S1", "A.1", 0, 3, 100, 101) +
           section(2, 2, "S2", "a.1", 100, 3, 102, 103) + section(3, 3, "S3", "A.1", 200, 1, 104, 0) +
           section(4, 4, "T1", "A.2", 50, 1, 90, 0);
}

struct TAxisFixture {
    QTemporaryDir dir;
    QString pol, sez;
    TRecordingKelvast cad;
    QMenu layers;
    TStraightVertices vertices;
    TFormSEZ list;
    TFormMODSEZ editor;
    TFormPg_sez form;
    ScriptedDialogs dialogs;

    explicit TAxisFixture(const QByteArray &sezBytes = threeSections())
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")),
                                "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n[PLANIMETRIE]\r\nDIMTESTO@=0.5\r\nSCALA@=500\r\n");
        testsupport::writeBytes(sez, sezBytes);
        for (const char *name : {"TERRENO", "PROGETTO"}) {
            QAction *a = layers.addAction(QString::fromLatin1(name));
            a->setCheckable(true);
        }
        layers.actions()[1]->setChecked(true);
        testsupport::AttachChannel(cad);
        list.AttachCad(&cad);
        editor.AttachCad(&cad);
        editor.SetLayersMenu(&layers);
        form.SetLayerChoiceMenu(&layers);
        form.AttachCad(&cad);
        list.ResetForFile(sez, false);
        list.LoadSections(false);
        editor.ResetForFile(sez, false, false);
        form.ResetForFile(pol, false, nullptr, nullptr, nullptr, &editor, &list, &vertices);
    }
    void choose(const QString &name = QStringLiteral("A.1"), int kind = 0) { form.ChooseAxis(alignment::TAxisRecord{0, 7, name, kind}); }
    QStringList names() const
    {
        QStringList n;
        for (int r = 1; r < form.GridRowCount(); ++r)
            n << const_cast<TFormPg_sez &>(form).Rows().Cell(kAxColName, r);
        return n;
    }
    QString cell(int column, int row) { return form.Rows().Cell(column, row); }
};

} // namespace

TEST(TFormPg_sez, ServesTheGradeLinesEditorFromTheSectionsList)
{
    TAxisFixture f;
    alignment::IAxisSections &sections = f.form;
    sections.SetAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), 0});
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("ASSE : A.1"));
    EXPECT_EQ(f.vertices.axis.name, QStringLiteral("A.1"));
    EXPECT_EQ(sections.GridRowCount(), 4);
    EXPECT_EQ(sections.RoadCategory(), 3);
    EXPECT_DOUBLE_EQ(f.form.PlanTextSize(), 5.0);
    EXPECT_EQ(f.form.CurrentLayer(), 1); // the ticked layer of the menu

    foundation::TSectionPoint p;
    sections.SectionProfilePoint(1, 3, p);
    EXPECT_EQ(p.name, QStringLiteral("S3"));
    EXPECT_EQ(p.flag, 0);
    EXPECT_EQ(p.elevation, 0.0);
    sections.SectionProfilePoint(1, 2, p);
    EXPECT_EQ(p.flag, 1);
    EXPECT_DOUBLE_EQ(p.elevation, 103.0);
    sections.SectionProfilePoint(1, 9, p);
    EXPECT_EQ(p.flag, 0);

    // Levels written by the editor reach the file on saving; S2 loses its project level.
    sections.SetSectionLevel(1, 3, true, 110.25);
    sections.SetSectionLevel(1, 2, false, 0.0);
    f.dialogs.expectMessage(platform::dialogs::Yes); // "A.2" writes the same point file
    sections.SaveAll();
    EXPECT_TRUE(f.dialogs.messages().last().contains(QStringLiteral("A.2")));
    foundation::TBigIniFile file(f.sez);
    EXPECT_EQ(file.ReadString("SEZIONE3", "QUOTA_P", ""), QStringLiteral("110.250"));
    EXPECT_EQ(file.ReadString("SEZIONE3", "FLAG_QUOTE", ""), QStringLiteral("3"));
    EXPECT_EQ(file.ReadString("SEZIONE2", "FLAG_QUOTE", ""), QStringLiteral("1"));
    // Called from the grade lines editor: the CAD window holds no plan of the axis.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Salva_disegno")), 0);
    EXPECT_TRUE(QFile::exists(f.dir.filePath(QStringLiteral("PRJ##A.ENQ"))));
    EXPECT_TRUE(QFile::exists(f.dir.filePath(QStringLiteral("PRJ##A.IDX"))));

    int left = -1, parent = -1, right = -1;
    EXPECT_FALSE(sections.RelatedSections(9, left, parent, right));
    sections.ListRowProfilePoint(0, 4, p);
    EXPECT_EQ(p.name, QStringLiteral("A.2:T1\\"));
}

TEST(TFormPg_sez, TypedProgressivesAreCheckedAndStored)
{
    TAxisFixture f;
    f.choose();
    FormDriver drive(&f.form);
    EXPECT_EQ(f.names(), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(drive.text("label_riga"), QStringLiteral("1/3"));

    // Row 2 moved before row 1, beyond the axis, then to 150 with a right width of 12.3456.
    drive.pickRow(QStringLiteral("gridpolsez"), 1); // the grid's second row
    struct {
        const char *progressive;
        const char *message;
    } refused[] = {{"-5", "Stringa non valida o fuori intervallo"}, {"0.0005", "Progressiva fuori sequenza"}, {"199.9995", "Progressiva fuori sequenza"}};
    for (const auto &c : refused) {
        f.dialogs.expectMessage();
        drive.setText(QStringLiteral("Edit_prog"), QString::fromLatin1(c.progressive));
        drive.pressKey(Qt::Key_Return);
        EXPECT_EQ(f.dialogs.messages().last(), QString::fromLatin1(c.message)) << c.progressive;
        EXPECT_EQ(f.cell(kAxColProgressive, 2), QStringLiteral("100.000"));
    }
    drive.setText(QStringLiteral("Edit_prog"), QStringLiteral("150"));
    drive.setText(QStringLiteral("Edit_Dx"), QStringLiteral("12.3456"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(f.cell(kAxColProgressive, 2), QStringLiteral("150.000"));
    const foundation::TSectionRecord r = f.list.List().GetSectionRow(2);
    EXPECT_DOUBLE_EQ(r.E1, 1150.0);
    EXPECT_NEAR(r.N2, 2000.0 - 12.346, 1e-9);
    EXPECT_EQ(r.Axis, QStringLiteral("A.1"));
    // Filled again, the grid shows the right width rounded to the hundredth.
    f.form.FillAxisSections(false);
    EXPECT_EQ(f.cell(kAxColRight, 2), QStringLiteral("12.350"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

// The counter starts at 1 in every session: "Nuova" proposes the first name no section of the
// file bears, and a name another section bears is refused; the renumbering still renames all.
TEST(TFormPg_sez, ANewSectionNeverTakesANameInUse)
{
    TAxisFixture f;
    f.choose();
    FormDriver drive(&f.form);
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(drive.text(QStringLiteral("Edit_SEZIONE")), QStringLiteral("S4"));
    drive.setText(QStringLiteral("Edit_prog"), QStringLiteral("50"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(f.names(), (QStringList{"S1", "S4", "S2", "S3"}));

    // S3 typed for S2, T1 (the other axis's, in the same file): refused, nothing stored.
    drive.pickRow(QStringLiteral("gridpolsez"), 2);
    for (const char *taken : {"S3", "t1"}) {
        f.dialogs.expectMessage();
        drive.setText(QStringLiteral("Edit_SEZIONE"), QString::fromLatin1(taken));
        drive.setText(QStringLiteral("Edit_prog"), QStringLiteral("90"));
        drive.pressKey(Qt::Key_Return);
        EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Esiste già una sezione con questo nome : ") + QString::fromLatin1(taken));
        EXPECT_EQ(f.names(), (QStringList{"S1", "S4", "S2", "S3"}));
        EXPECT_EQ(f.cell(kAxColProgressive, 3), QStringLiteral("100.000"));
    }
    // Renumbered from 1: every row takes the name of its place.
    f.form.findChild<QSpinBox *>("SPin_sezioni")->setValue(1);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("Ordina_butt"));
    EXPECT_EQ(f.names(), (QStringList{"S1", "S2", "S3", "S4"}));
    EXPECT_TRUE(f.dialogs.allUsed());
}

// Mended: with the counter at the top of its field (1,000,000) and S1000000 in the file, "Nuova"
// and the copies proposed S1000000 again, and confirming it was refused. The range used up is
// said and no row is added; a lower number finds the names still free.
TEST(TFormPg_sez, WithItsNumbersUsedUpNoSectionIsAddedAndTheRangeIsSaid)
{
    TAxisFixture f(threeSections().replace("NUMERO=4\r\nUCODICE=4", "NUMERO=5\r\nUCODICE=5")
                   + section(5, 5, "S1000000", "A.2", 80, 1, 90, 0));
    f.choose();
    FormDriver drive(&f.form);
    auto *counter = f.form.findChild<QSpinBox *>("SPin_sezioni");
    const QString exhausted =
        QStringLiteral("Nomi esauriti: nessun nome libero da S1000000 a S1000000; cambiare il prefisso o il numero");
    const QStringList names{"S1", "S2", "S3"};
    ASSERT_EQ(f.names(), names);

    counter->setValue(1000000);
    f.dialogs.expectMessage();
    drive.click(QStringLiteral("new_butt"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().last(), exhausted);
    EXPECT_EQ(f.names(), names);
    EXPECT_FALSE(f.form.findChild<QAbstractButton *>("new_butt")->isChecked());
    EXPECT_EQ(f.list.List().SectionCount(), 5);

    // A copy of S2, 10 m on: no name for it.
    drive.pickRow(QStringLiteral("gridpolsez"), 1);
    f.dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [](QDialog &d) {
        d.findChild<QLineEdit *>("Offset")->setText(QStringLiteral("10"));
        d.findChild<QSpinBox *>("Ncopie")->setValue(1);
        d.accept();
    });
    f.dialogs.expectMessage();
    f.dialogs.expectMessage(platform::dialogs::No); // no renumbering
    drive.click(QStringLiteral("Copia_butt"));
    ASSERT_TRUE(f.dialogs.allUsed()) << f.dialogs.messages().join(u'|').toStdString();
    EXPECT_TRUE(f.dialogs.messages().contains(exhausted));
    EXPECT_EQ(f.names(), names);
    EXPECT_EQ(f.list.List().SectionCount(), 5);

    counter->setValue(999999);
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(drive.text(QStringLiteral("Edit_SEZIONE")), QStringLiteral("S999999"));
}

TEST(TFormPg_sez, ClicksPlaceSelectAndWidenSections)
{
    TAxisFixture f;
    f.choose();
    f.form.show();
    FormDriver drive(&f.form);
    f.cad.Calls.clear();

    // New section: a click on the axis gives its progressive; a click elsewhere selects.
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.cad.PointCode, 40);
    EXPECT_EQ(f.names().size(), 4);
    ASSERT_TRUE(f.cad.PressMouse(1040.0, 2007.0, 0));
    EXPECT_EQ(f.names().size(), 4);
    EXPECT_EQ(f.cell(kAxColProgressive, 2), QStringLiteral("40.000"));
    // S1 to S3 are in use: the first free name.
    EXPECT_EQ(f.cell(kAxColName, 2), QStringLiteral("S4"));
    // The input ends: nothing blank is left.
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(f.form.InputMode(), 0);
    EXPECT_EQ(f.names().size(), 4);
    EXPECT_EQ(f.cad.MouseCode, 41);

    ASSERT_TRUE(f.cad.PressMouse(1195.0, 2030.0, 0));
    EXPECT_EQ(f.form.CurrentRow(), 4);
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("set_pos_Cursor_w(1200, 2000, 0)"));

    // A double click on "Dx." (its first click picks the cell) picks the end of the section: the
    // right side is south.
    auto *grid = f.form.findChild<QTableWidget *>("gridpolsez");
    const QModelIndex dx = grid->model()->index(3, kAxColRight);
    grid->scrollTo(dx);
    drive.pickCell(QStringLiteral("gridpolsez"), kAxColRight, 4);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(dx).center());
    EXPECT_EQ(f.form.InputMode(), 3);
    EXPECT_EQ(f.cad.PointCode, 252);
    ASSERT_TRUE(f.cad.PressMouse(1200.0, 1975.0, 0));
    EXPECT_EQ(f.cell(kAxColRight, 4), QStringLiteral("25.000"));
    EXPECT_EQ(f.cell(kAxColLeft, 4), QStringLiteral("10.000"));

    // The drawing replaced from the CAD window: the settings file is opened again.
    f.cad.SendCode(f.cad.InputReceiver, 255);
    EXPECT_TRUE(f.cad.Calls.last().startsWith(QStringLiteral("Apri_disegno(")));
    EXPECT_TRUE(f.cad.Calls.last().contains(QStringLiteral(".WCP")));
}

TEST(TFormPg_sez, CopiesSkipTakenProgressivesAndCountOnlyOnOk)
{
    TAxisFixture f("[GENERALI]\r\nNUMERO=2\r\nUCODICE=2\r\n" + section(1, 1, "S1", "A.1", 100, 3, 100, 101)
                   + section(2, 2, "S2", "A.1", 120, 1, 102, 0));
    f.choose();
    FormDriver drive(&f.form);
    f.form.findChild<QSpinBox *>("SPin_sezioni")->setValue(10);
    // Closed without OK: nothing is copied.
    f.dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [](QDialog &d) { d.reject(); });
    drive.click(QStringLiteral("Copia_butt"));
    EXPECT_EQ(f.names(), (QStringList{"S1", "S2"}));

    f.dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [](QDialog &d) {
        d.findChild<QLineEdit *>("Offset")->setText(QStringLiteral("10"));
        d.findChild<QSpinBox *>("Ncopie")->setValue(3);
        d.accept();
    });
    f.dialogs.expectMessage(platform::dialogs::No); // no renumbering
    drive.click(QStringLiteral("Copia_butt"));
    EXPECT_EQ(f.names(), (QStringList{"S1", "S10", "S2", "S11"}));
    EXPECT_EQ(f.cell(kAxColProgressive, 2), QStringLiteral("110.000"));
    EXPECT_EQ(f.cell(kAxColProgressive, 4), QStringLiteral("130.000"));
    EXPECT_EQ(f.cell(kAxColFlags, 2), QStringLiteral("0"));
    EXPECT_EQ(f.cell(kAxColLeft, 4), QStringLiteral("10.000"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormPg_sez, InsertedSectionsTakeInterpolatedLevelsOrAreRefusedSilently)
{
    TAxisFixture f;
    f.choose();
    alignment::IAxisSections &sections = f.form;
    for (const double p : {-10.0, 0.0, 100.0005, 200.0, 250.0})
        EXPECT_FALSE(sections.InsertSectionAt("X", "", 0, false, p)) << p;
    EXPECT_EQ(f.names().size(), 3);
    EXPECT_TRUE(f.dialogs.allUsed());

    ASSERT_TRUE(sections.InsertSectionAt("TEMP", "dal profilo", 99.5, true, 50.0));
    EXPECT_EQ(f.names(), (QStringList{"S1", "TEMP", "S2", "S3"}));
    foundation::TSectionPoint p;
    sections.SectionProfilePoint(1, 2, p);
    EXPECT_EQ(p.flag, 1);
    EXPECT_DOUBLE_EQ(p.elevation, 102.0);
    sections.SectionProfilePoint(0, 2, p);
    EXPECT_DOUBLE_EQ(p.elevation, 99.5);
    EXPECT_EQ(p.secondText, QStringLiteral("dal profilo"));
    // Between S2 and S3 only the ground is set at both: the project level stays unset.
    ASSERT_TRUE(sections.InsertSectionAt("TEMP2", "", 0, false, 150.0));
    sections.SectionProfilePoint(1, 4, p);
    EXPECT_EQ(p.flag, 0);
    sections.SectionProfilePoint(0, 4, p);
    EXPECT_DOUBLE_EQ(p.elevation, 103.0);
}

TEST(TFormPg_sez, ProfileViewDrawsLevelsAndDrawsNothingWithoutThem)
{
    TAxisFixture f;
    f.choose();
    FormDriver drive(&f.form);
    f.cad.Calls.clear();
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Profilo"));
    EXPECT_NE(f.form.ProfileGroup(), 0);
    const QStringList calls = f.cad.Calls;
    EXPECT_TRUE(calls.contains(QStringLiteral("Nuovo_Blocco(\"PROFILO_TOPOG\", 0, 12, 0)")));
    // Project layer (current, 23): S1-S2 only, S3 has no project level.
    EXPECT_EQ(calls.filter(QStringLiteral(", 23, 0)")), QStringList{"traccia_retta(0, 101, 0, 100, 103, 0, 23, 0)"});
    EXPECT_EQ(calls.filter(QStringLiteral(", 15, 0)")).size(), 2);
    EXPECT_TRUE(calls.contains(QStringLiteral("traccia_Testo(100, 103, 0, \"S2\", -19, 0, false, 16, 0)")));

    // Every level cleared: the old profile goes and nothing is drawn at +-1e300.
    for (int layer : {0, 1})
        for (int row = 1; row <= 3; ++row)
            f.form.SetSectionLevel(layer, row, false, 0.0);
    f.cad.Calls.clear();
    drive.click(QStringLiteral("ridis_butt"));
    EXPECT_EQ(f.form.ProfileGroup(), 0);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 1);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);

    // Another view forgets the profile's group with the drawing.
    auto *views = f.form.findChild<QComboBox *>("Lista_viste");
    views->setFocus();
    QTest::keyClick(views, Qt::Key_End);
    EXPECT_EQ(f.form.CurrentView(), TFormPg_sez::vAreas);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
}

TEST(TFormPg_sez, DeletingAsksAndUnlinksTheDeletedSections)
{
    TAxisFixture f("[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n" + section(1, 1, "S1", "A.1", 0, 1, 1, 0)
                   + section(2, 2, "S2", "A.1", 100, 1, 1, 0, 3) + section(3, 3, "M", "B", 100, 1, 1, 0));
    foundation::TSectionRecord master = f.list.List().GetSectionRow(3);
    master.LeftChildCode = 2;
    f.list.List().SetSectionRow(3, master);
    f.choose();
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 1);
    f.dialogs.expectMessage(platform::dialogs::No);
    drive.click(QStringLiteral("del_butt"));
    EXPECT_EQ(f.names().size(), 2);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("del_butt"));
    EXPECT_EQ(f.names(), QStringList{"S1"});
    EXPECT_EQ(f.list.List().GetSectionRow(f.list.List().RowOfCode(3)).LeftChildCode, 0);
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormPg_sez, SavingWarnsWhenAnotherAxisWritesTheSamePointFile)
{
    TAxisFixture f;
    f.choose();
    f.form.show();
    testsupport::writeBytes(f.dir.filePath(QStringLiteral("PRJ##A.ENQ")), "old\r\n");
    // No: the point files are left as they are; the sections are saved all the same.
    f.dialogs.expectMessage(platform::dialogs::No);
    f.form.SaveAll();
    EXPECT_EQ(testsupport::readBytes(f.dir.filePath(QStringLiteral("PRJ##A.ENQ"))), QByteArray("old\r\n"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Salva_disegno")),
              QStringList{QStringLiteral("Salva_disegno(\"%1\")").arg(f.dir.filePath(QStringLiteral("PRJ##Plan_A.1.DXF")))});
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.form.SaveAll();
    EXPECT_NE(testsupport::readBytes(f.dir.filePath(QStringLiteral("PRJ##A.ENQ"))), QByteArray("old\r\n"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormPg_sez, AFailedPointFileLeavesTheOldFilesAndTheEditorFree)
{
    TAxisFixture f;
    f.choose();
    f.form.show();
    testsupport::writeBytes(f.dir.filePath(QStringLiteral("PRJ##A.ENQ")), "old\r\n");
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("PRJ##A.IDX")));
    f.dialogs.expectMessage(platform::dialogs::Yes); // the file "A.2" shares
    // The failure reaches the save it belongs to, which tells it and keeps the window.
    try {
        f.form.SaveAll();
        ADD_FAILURE() << "a failed point file was taken for saved";
    } catch (const foundation::EInOutError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRJ##A.IDX"))) << e.message().toStdString();
    }
    EXPECT_EQ(testsupport::readBytes(f.dir.filePath(QStringLiteral("PRJ##A.ENQ"))), QByteArray("old\r\n"));
    EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty());
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormPg_sez, AViaductSectionOfARoadAxisCarriesItsPier)
{
    TAxisFixture f("[GENERALI]\r\nNUMERO=2\r\nUCODICE=2\r\n" + section(1, 1, "S1", "A.1", 0, 3, 100, 101)
                   + section(2, 2, "S2", "A.1", 100, 3, 90.5, 104.25) + "TIPO=1\r\nNOMETIPO=STANDARD\r\n"
                   + "[EX_STRADALE_@2]\r\nESISTE=1\r\nTIPOSCARPA=5\r\n");
    f.choose(QStringLiteral("A.1"), 1);
    alignment::IAxisSections &sections = f.form;
    alignment::TSimProfiloPlan s;
    sections.StructureSymbol(2, s);
    EXPECT_TRUE(s.hasSymbol);
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.planSymbol, QStringLiteral("VIADOTTO"));
    EXPECT_EQ(s.profileSymbol, QStringLiteral("PILAVIADOTTO"));
    EXPECT_DOUBLE_EQ(s.sideB, 90.5);
    EXPECT_DOUBLE_EQ(s.topLevel, 104.25);
    EXPECT_DOUBLE_EQ(s.progressive, 100.0);
    sections.StructureSymbol(1, s);
    EXPECT_FALSE(s.hasSymbol);
    EXPECT_DOUBLE_EQ(s.progressive, 0.0);
    // A network axis without the trench templates window: the all-zero record.
    f.choose(QStringLiteral("A.1"), 2);
    sections.StructureSymbol(2, s);
    EXPECT_FALSE(s.hasSymbol);
    EXPECT_TRUE(s.planSymbol.isEmpty());
}

// Mended: "Nuova" put the focus on the progressive it proposes without selecting it, so a
// progressive typed straight away was appended to it ("0.000" and "60" made 0.00060) and the
// section went to the wrong place. What is typed replaces the proposal.
TEST(TFormPg_sez, AProgressiveTypedAfterNewReplacesTheProposedOne)
{
    TAxisFixture f;
    f.choose();
    f.form.show();
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(drive.focused()->objectName(), QStringLiteral("Edit_prog"));
    drive.typeKeys(QStringLiteral("60"));
    drive.pressKey(Qt::Key_Return);
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(f.names().size(), 4);
    EXPECT_EQ(f.cell(kAxColProgressive, 2), QStringLiteral("60.000"));
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
}

// Mended: the copy dialog opened with its proposed offset unselected, so an offset typed straight
// away was appended to it ("10.000" and "20" made 10.00020). What is typed replaces it.
TEST(TFormPg_sez, AnOffsetTypedInTheCopyDialogReplacesTheProposedOne)
{
    TAxisFixture f("[GENERALI]\r\nNUMERO=1\r\nUCODICE=1\r\n" + section(1, 1, "S1", "A.1", 100, 3, 100, 101));
    f.choose();
    FormDriver drive(&f.form);
    f.dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [](QDialog &d) {
        FormDriver dialog(&d);
        EXPECT_EQ(dialog.focused()->objectName(), QStringLiteral("Offset"));
        dialog.typeKeys(QStringLiteral("20"));
        dialog.click(QStringLiteral("OKBtn"));
    });
    f.dialogs.expectMessage(platform::dialogs::No); // no renumbering
    drive.click(QStringLiteral("Copia_butt"));
    ASSERT_EQ(f.names().size(), 2);
    EXPECT_EQ(f.cell(kAxColProgressive, 2), QStringLiteral("120.000"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

// Mended: with the CAD switch off, "Nuova" stayed pressed waiting for a pick, and the switch
// turned on again listened for that pick. It goes on as without a CAD window: the progressive is
// typed, and the switch on again takes the clicks that select.
TEST(TFormPg_sez, NewWithTheCadSwitchOffWaitsForNoPick)
{
    TAxisFixture f;
    f.choose();
    f.form.show();
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    drive.click(QStringLiteral("cad_butt"));
    ASSERT_FALSE(drive.find<QAbstractButton>(QStringLiteral("cad_butt"))->isChecked());
    f.cad.Calls.clear();
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 0);
    EXPECT_FALSE(drive.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());
    EXPECT_EQ(f.form.InputMode(), 0);
    EXPECT_EQ(drive.focused()->objectName(), QStringLiteral("Edit_prog"));
    drive.typeKeys(QStringLiteral("60"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(f.names().size(), 4);
    EXPECT_EQ(f.cell(kAxColProgressive, 2), QStringLiteral("60.000"));
    drive.click(QStringLiteral("cad_butt"));
    EXPECT_EQ(f.cad.MouseCode, 41);
    ASSERT_TRUE(f.cad.PressMouse(1195.0, 2030.0, 0));
    EXPECT_EQ(f.form.CurrentRow(), 4);
    EXPECT_EQ(f.names().size(), 4);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
}

// "No" to the save question on closing gives the changes up: the sections list reads its file
// again, the trace of the section given up leaves the plan, and the axis chosen again shows what
// the file holds (the new section came back, and the next "Sì" wrote it).
TEST(TFormPg_sez, ChangesGivenUpOnClosingDoNotComeBack)
{
    TAxisFixture f;
    const QByteArray before = testsupport::readBytes(f.sez);
    f.choose();
    f.form.show();
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    drive.click(QStringLiteral("new_butt"));
    drive.typeKeys(QStringLiteral("60"));
    drive.pressKey(Qt::Key_Return);
    f.cad.SendCode(f.cad.InputReceiver, 253);
    ASSERT_EQ(f.names().size(), 4);
    const std::int64_t trace = f.form.Rows().TraceHandle(2);
    ASSERT_GT(trace, 0);
    f.cad.Calls.clear();
    f.dialogs.expectMessage(platform::dialogs::No);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Vuoi salvare le modifiche ?")});
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")).contains(QStringLiteral("Elimina_Gruppo_entita(%1)").arg(trace)));
    EXPECT_EQ(testsupport::readBytes(f.sez), before);
    EXPECT_EQ(f.list.List().SectionCount(), 4);
    f.choose();
    EXPECT_EQ(f.names(), (QStringList{"S1", "S2", "S3"}));
}
