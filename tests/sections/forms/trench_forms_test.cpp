// The trench template window worked through its fields, and the quantities of a network axis
// from "Calcola il volume" of the sections window.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "alignment/core/ProfileSheet.h"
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

// The other family of template that shares the archive file. It ends with a blank line, as
// sectionOf's blocks do, so that blocks can be joined by plain concatenation and the tests can
// look for it byte for byte after a save.
const QByteArray kRoadTemplate = "[STANDARD@1]\r\nFLAGESISTENZA=1\r\nCARREGGIATASX=3.750\r\n\r\n";

// Gives a template as the archive's own text, so that a test can both seed the file with it and
// compare the file with it afterwards. Keys come in the order of TrenchKeys(); another order or
// line ending would break the byte comparisons.
QByteArray sectionOf(const TTrenchTemplate &t, int number)
{
    QByteArray s = "[SCAVO_RETI@" + QByteArray::number(number) + "]\r\n";
    // The key at index 0 is written as 1 whatever the template holds; the others take StoredText,
    // the form in which the template stores its values.
    for (int i = 0; i < kTrenchKeyCount; ++i)
        s += QByteArray(TrenchKeys()[static_cast<std::size_t>(i)].key) + "=" + (i == 0 ? QString("1") : t.StoredText(i)).toLatin1()
            + "\r\n";
    return s + "\r\n";
}

// Compares recorded CAD calls with a stored log, one call to a line and in order. Calls that
// differ between runs or machines are first replaced by fixed words, so a new argument of that
// kind needs its own case in the loop.
void checkGolden(const QString &name, const QStringList &recorded)
{
    // The program's drawing is named after the folder the program runs from.
    QStringList calls;
    // The handle's case keeps what follows the first comma: set_handle_Mouse(1234, 5) becomes
    // "set_handle_Mouse(the window, 5)". A call whose first argument is 0 releases the input and
    // is the same in each run, so it goes through unchanged and the log can still tell it from a
    // call with a window.
    for (const QString &c : recorded) {
        if (c.startsWith(QStringLiteral("Nuovo_disegno("))) {
            EXPECT_TRUE(c.endsWith(QStringLiteral(".DIS\")"))) << c.toStdString();
            calls << QStringLiteral("Nuovo_disegno(the program's drawing)");
        } else if (c.startsWith(QStringLiteral("set_handle_Mouse(")) && !c.startsWith(QStringLiteral("set_handle_Mouse(0,"))) {
            // The window's handle changes from run to run.
            calls << QStringLiteral("set_handle_Mouse(the window, ") + c.section(QStringLiteral(", "), 1);
        } else {
            calls << c;
        }
    }
    const QString path = testsupport::dataPath(QStringLiteral("sections/") + name);
    // With the variable set the log is written first and then read back below, so the comparison
    // passes with whatever was recorded. The new log has to be read by a person, and the test run
    // again without the variable, before it proves anything.
    if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
        testsupport::writeBytes(path, (calls.join(u'\n') + u'\n').toUtf8());
    // The stored text is trimmed because the file is written with a closing newline that the
    // joined calls do not have.
    EXPECT_EQ(calls.join(u'\n').toStdString(), QString::fromUtf8(testsupport::readBytes(path)).trimmed().toStdString());
}

// One session on a single archive: leave a template unedited, edit and switch with the save
// question, copy one template over another, then close. The steps build on each other, since the
// file left by one is what the next reads, and the message indexes count from the start of the
// test.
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
    // Forgets what attaching and opening recorded, so that the log compared below holds just the
    // calls of SelectTemplate and show.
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
    // Putting 0.250 in the field in place of the refused 12 does not count as an edit by itself:
    // the file, with its 12, is still byte for byte the seeded one after the switch.
    EXPECT_EQ(testsupport::readBytes(sxp), stored);

    drive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Pozzetto"));
    drive.tick(QStringLiteral("FLAGPOZZETTO"));
    drive.setText(QStringLiteral("edit_DescrizPozz"), QStringLiteral("Pozzetto 60"));
    drive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Sezione scavo"));
    drive.setText(QStringLiteral("LARGSCAVO"), QStringLiteral("1.2"));
    drive.pressKey(Qt::Key_Tab);
    // To a template the archive does not hold: the edited one written on the save question's Sì,
    // then the new one announced.
    dialogs.expectMessage(platform::dialogs::Yes);
    // Both answers are queued before the switch, because the boxes open inside the key press and
    // take them in this order: Yes for the save question, the default for the announcement.
    dialogs.expectMessage();
    drive.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("3"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("Vuoi salvare le modifiche ?"));
    EXPECT_EQ(dialogs.messages().value(1), QStringLiteral("HAI CREATO UNA NUOVA SEZIONE TIPO !"));
    {
        // The archive is opened again from disk, so these checks see what was saved and not what
        // the window holds. It is opened just to look, hence the discard at the end of the block.
        foundation::TBigIniFile ini(sxp);
        const TTrenchTemplate two = TTrenchTemplate::Read(ini, 2);
        EXPECT_DOUBLE_EQ(two.Value("LARGSCAVO"), 1.2);
        EXPECT_TRUE(two.Flag("FLAGPOZZETTO"));
        EXPECT_EQ(two.Text("POZZETTO_DESCRIZ"), QStringLiteral("Pozzetto 60"));
        // Here the 12 is gone for good: once the template was edited and saved, the 0.25 shown in
        // the field was stored in its place.
        EXPECT_DOUBLE_EQ(two.Value("DIAMETROTUBO1"), 0.25);
        EXPECT_FALSE(TTrenchTemplate::Exists(ini, 3)) << "written when left or closed";
        ini.DiscardChanges();
    }
    // Rewriting template 2 must leave the blocks in front of it as they were, down to the byte,
    // which is why the start of the file is compared and not values read from it.
    EXPECT_TRUE(testsupport::readBytes(sxp).startsWith(kRoadTemplate + sectionOf(one, 1))) << "the road template and template 1 kept";

    // Template 1 copied into the current one, after the question.
    drive.setText(QStringLiteral("idsezcopia"), QStringLiteral("1"));
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("ButtCopiaSezione"));
    // Index 2, since the save question and the announcement of the new template are messages 0 and
    // 1 of this test.
    EXPECT_TRUE(dialogs.messages().value(2).startsWith(QStringLiteral("Sei sicuro di copiare la sezione tipo  n\u00b0 1 ")));
    EXPECT_EQ(drive.text(QStringLiteral("edit_Dtubo")), QStringLiteral("0.500"));
    {
        foundation::TBigIniFile ini(sxp);
        // The copy reaches the archive at once, without waiting for a switch or for the window to
        // close: template 3, absent a moment ago, now equals template 1.
        EXPECT_TRUE(TTrenchTemplate::Read(ini, 3) == TTrenchTemplate::Read(ini, 1));
        ini.DiscardChanges();
    }

    // Closing lets the CAD input go and saves the template shown.
    drive.chooseTab(QStringLiteral("Pagine"), QStringLiteral("Ripristini"));
    drive.setText(QStringLiteral("HUSURA"), QStringLiteral("0.05"));
    drive.pressKey(Qt::Key_Tab);
    cad.Calls.clear();
    // No answer is queued for this step: closing is expected to store the 0.05 in template 3
    // without the question that a switch asks.
    drive.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(cad.CallsOf(QStringLiteral("set_handle_Mouse")), QStringList{QStringLiteral("set_handle_Mouse(0, 0)")});
    foundation::TBigIniFile ini(sxp);
    EXPECT_DOUBLE_EQ(TTrenchTemplate::Read(ini, 3).Value("HUSURA"), 0.05);
    ini.DiscardChanges();
    EXPECT_TRUE(dialogs.allUsed());
}

// A failed save during a switch has to cancel the switch. If the window moved on to template 2,
// the 0.9 typed for template 1 would be lost both on disk and on screen.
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
    // The project's folder goes away (a removed stick, a lost share) before the switch, whose
    // save question is answered Sì.
    ASSERT_TRUE(QDir().rename(folder, moved));
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectMessage();
    drive.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("2"));
    drive.pressKey(Qt::Key_Return);
    // The folder comes back before the checks, as the last one reads the archive at its first
    // path.
    ASSERT_TRUE(QDir().rename(moved, folder));
    // Two boxes are expected, the save question and then the error. The count is asserted because
    // last() below needs an entry to look at.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().last().icon, platform::dialogs::Icon::Critical);
    EXPECT_EQ(form.CurrentTemplate(), 1) << "the template that could not be written stays";
    // The number typed was 2, so the box has to be set back to 1. Left at 2, it would name another
    // template than the one whose fields are shown.
    EXPECT_EQ(drive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 1);
    EXPECT_EQ(drive.text(QStringLiteral("LARGSCAVO")), QStringLiteral("0.900"));
    EXPECT_EQ(testsupport::readBytes(sxp), stored);
}

// --- the network axis ------------------------------------------------------------------------

struct TStraightAxis : testsupport::TStraightAxisDouble {
    // Fixes the double's arguments, so that the fixture can hold the axis as a plain member.
    TStraightAxis() : TStraightAxisDouble(kUnbounded, false, kUnbounded) {}
};

// One block of the sections file, with the ground and project levels given directly and no layer
// points. The section line runs from north 2010 to 1990 at east 1000 + progressive, and its origin
// at 10 m is the middle. A progressive of 10 therefore puts the axis at (1010, 2000), the point
// the footprint test expects.
QByteArray networkSection(int code, double progressive, const char *family, int number, double ground, double project)
{
    // The markers are filled in the order of their numbers, so the template number (%4) is passed
    // before the family (%5), the reverse of the function's own parameters.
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

// A small project on disk with the windows that work on it, wired together and ready for a click.
// The folder is declared first: the two paths after it are built from it, and it is destroyed
// last, when the windows no longer exist.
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

    // `lastProject` is the project level of S3, the last section with a trench template, not of
    // S4. `kind` goes into the axis record: 2 makes it a network axis, and the conversion test
    // also passes 1 for comparison.
    explicit TNetworkFixture(double lastProject = 100.0, int kind = 2)
    {
        // The order of the layers gives them their indexes, ground 0 and project 1. The pair in
        // AREASEZIONI, the menu below and the layer numbers in the trench templates all refer to
        // these.
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")),
                                "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n"
                                "[AREASEZIONI]\r\nNUM@=1\r\nRAFF_CAMPO11=Sterro\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\n");
        TTrenchTemplate manhole = TTrenchTemplate::NewTemplate();
        manhole.SetValue("FLAGPOZZETTO", 1);
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.SXP")),
                                kRoadTemplate + sectionOf(TTrenchTemplate::NewTemplate(), 1) + sectionOf(manhole, 2));
        // The ground is 102 at all four sections. S2 alone is mounted with template 2 and so has
        // the manhole, S1 and S3 have plain trenches, and S4 has a road template although it lies
        // on the same axis. The tests count on that mix: one manhole, three trench sections, one
        // section to be passed over.
        testsupport::writeBytes(sez, "[GENERALI]\r\nNUMERO=4\r\nUCODICE=5\r\n"
                                         + networkSection(1, 0, "SCAVO_RETI", 1, 102.0, 100.0)
                                         + networkSection(2, 10, "SCAVO_RETI", 2, 102.0, 99.8)
                                         + networkSection(3, 20, "SCAVO_RETI", 1, 102.0, lastProject)
                                         + networkSection(4, 30, "STANDARD", 1, 102.0, 99.0));
        // One action per layer, in the order of the TOP file, so that action 1 is the project
        // layer ticked below.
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
        // The sections window comes last because it is handed the others, which by now have been
        // reset to the same files.
        form.ResetForFile(pol, false, &trench, nullptr, nullptr, &editor, &list, &vertices);
        // The name has to match the Asse= entry of the sections, which ties them to this axis.
        form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), kind});
        form.show();
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString text(const char *name) const { return QString::fromLatin1(testsupport::readBytes(file(name))); }
    // The output files found in the folder, sorted by name so that they can be compared with a
    // fixed list. The image is not among them: the CAD is a recorder here, so the tests look for
    // the call that asks for it.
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
        // The dialog's script is queued before the click, since the whole command, dialog and
        // message boxes included, runs inside that click.
        dialogs.expectForm(QStringLiteral("d_sel_sez_volumi"), [skip](QDialog &d) {
            FormDriver drive(&d);
            // The list counts from 0 and `skip` from 1: compute(2, 1) unticks item 1, the stretch
            // from S2 to S3, and answers one box.
            if (skip > 0)
                drive.tickItem(QStringLiteral("Lista_Tronchi"), skip - 1, false);
            drive.click(QStringLiteral("Applica"));
        });
        for (int i = 0; i < messages; ++i)
            dialogs.expectMessage();
        FormDriver(&form).click(QStringLiteral("Butt_calcVol"));
    }
};

// Four sections make three stretches. Stretch 1 gives trench items, stretch 2 is unticked and
// stretch 3 ends at the road template, so the checks show in turn what is computed, what is left
// out by choice and what is left out by family.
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
    // The same single manhole has to reach both export files under the name it has in the
    // quantities file, each in its own format.
    EXPECT_TRUE(f.text("Exp_c.txt").contains(QStringLiteral(". Pozzetto0001 1 1 ")));
    EXPECT_TRUE(f.text("PRJ##A.IMPORTLBK").contains(QStringLiteral(".|Pozzetto0001|1|1|")));
    // The drawing's image beside them, as for a road axis.
    ASSERT_EQ(f.cad.CountOf(QStringLiteral("ImmagineBmpDaSfondo")), 1);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("ImmagineBmpDaSfondo")).value(0).contains(QStringLiteral("PRJ##A.BMP")));
    EXPECT_TRUE(f.form.isEnabled());
}

TEST(NetworkQuantitiesCommand, ASectionThatCannotBeComputedLeavesNoQuantitiesOfAnEarlierRun)
{
    // Section 3's project 0.5 m under the ground: no room for the trench's layers.
    TNetworkFixture f(101.5);
    // Files of an earlier run are planted first, as the run has to clear them and not merely fail
    // to write new ones.
    testsupport::writeBytes(f.file("PRJ.COMPUTI"), "[Old]\r\nQUANTITA=\r\nkept\r\n\r\n");
    testsupport::writeBytes(f.file("Exp_c.txt"), "kept\r\n");
    // The section at fault is named by its name, S3, and the same text comes up in two boxes, both
    // of which need an answer.
    const QString message = QStringLiteral("Sez : S3 Scavo insufficiente, controllare le quote progetto\r\nIMPOSSIBILE CONTINUARE");
    f.compute(0, 2);
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages(), (QStringList{message, message}));
    // Nothing of the earlier run passes for this one's: no quantities, empty exports, no image.
    EXPECT_EQ(f.written(), (QStringList{QStringLiteral("Exp_c.txt"), QStringLiteral("PRJ##A.IMPORTLBK")}));
    // The exports are emptied, not removed: Exp_c.txt loses its planted text, and the second
    // export, which was not planted, is there with nothing in it.
    EXPECT_TRUE(f.text("Exp_c.txt").isEmpty());
    EXPECT_TRUE(f.text("PRJ##A.IMPORTLBK").isEmpty());
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("ImmagineBmpDaSfondo")), 0);
    EXPECT_TRUE(f.form.isEnabled());
}

// The click lands on the first row, whose section already has a trench template, while the change
// is looked for in S4. That shows the command works on the whole column and not on the cell
// clicked.
TEST(NetworkQuantitiesCommand, DoubleClickOnTheFamilyColumnConvertsRoadTemplatesOfANetworkAxis)
{
    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        // A new fixture for each kind, because the conversion changes the rows and the second pass
        // would otherwise start from converted ones.
        TNetworkFixture f(100.0, kind);
        auto *grid = f.form.findChild<QTableWidget *>(QStringLiteral("gridpolsez"));
        ASSERT_TRUE(grid);
        const QModelIndex cell = grid->model()->index(0, kAxColFamily);
        // Without scrolling, the cell could lie outside the viewport and the click at its centre
        // would miss it.
        grid->scrollTo(cell);
        FormDriver(&f.form).pickCell(QStringLiteral("gridpolsez"), kAxColFamily, 1);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        const QString expected = kind == 2 ? QStringLiteral("SCAVO_RETI") : QStringLiteral("STANDARD");
        // Rows() counts sections from 1 and the table widget from 0, so Cell(..., 4) and item(3,
        // ...) are the same row, S4.
        EXPECT_EQ(f.form.Rows().Cell(kAxColFamily, 4), expected);
        EXPECT_EQ(grid->item(3, kAxColFamily) ? grid->item(3, kAxColFamily)->text() : QString(), expected);
        // The sections list keeps its own record of the section, which must follow the grid;
        // ListRow turns the grid's row into the list's.
        EXPECT_EQ(f.list.List().GetSectionRow(f.form.Rows().ListRow(4)).TemplateFamily, expected);
        // S1 keeps its trench template for both kinds: an axis of kind 1 does not convert in the
        // other direction.
        EXPECT_EQ(f.form.Rows().Cell(kAxColFamily, 1), QStringLiteral("SCAVO_RETI"));
    }
}

// --- structures of a network axis: the footprint and the profile sheet read them -------------

TTrenchTemplate manholeTemplate()
{
    // The sizes differ from one another, so that a mix-up between A, B and Hf shows in the
    // results. Hf is what sets the base: a pipe bed at 99.9 puts it at 99.9 - 0.5 = 99.4.
    TTrenchTemplate t = TTrenchTemplate::NewTemplate();
    t.SetValue("FLAGPOZZETTO", 1);
    t.SetValue("POZZETTO_A", 1.2);
    t.SetValue("POZZETTO_B", 0.9);
    t.SetValue("POZZETTO_Hf", 0.5);
    t.SetText("POZZETTO_DESCRIZ", QStringLiteral("POZZ. 1"));
    return t;
}

// Checks the structure reported for a section against levels worked out by hand, first for three
// variants of template 2 and then section after section into the same result object.
TEST(NetworkStructures, EachSectionTakesItsOwnTemplateAtItsOwnLevels)
{
    // S2 (ground 102, project 99.8) is mounted with template 2, given in turn as each case's.
    TTrenchTemplate swapped = manholeTemplate();
    swapped.SetValue("POZZETTO_STRATOTESTA", 1); // the project's level is the manhole's top
    swapped.SetValue("POZZETTO_STRATOFONDO", 0); // and the ground's its reference
    swapped.SetValue("POSIZ_QUOTA", 3);          // the pipe bed
    TTrenchTemplate pipe = TTrenchTemplate::NewTemplate();
    pipe.SetValue("POSIZ_QUOTA", 1); // the pipe axis
    pipe.SetValue("DIAMETROTUBO1", 0.4);
    // What StructureSymbol should report for S2 mounted with `t`. Sizes, names and description are
    // not listed, as they follow from `symbol`: the manhole's own when it is true, zero or empty
    // when it is false.
    struct Case {
        const char *what;
        TTrenchTemplate t;
        bool symbol;
        int top, bottom;
        double trenchBottom, diameter, bed, topLevel, base;
    };
    // Swapped: the ground, 102, is the bed itself, so the trench bottom is 102 - 0.1 = 101.9, the
    // base 102 - 0.5 = 101.5 and the top the project's 99.8. Pipe only: 99.8 is the pipe's axis,
    // so the bed is half the diameter lower, 99.8 - 0.2 = 99.6, and the trench bottom 0.1 under
    // that, 99.5.
    const std::vector<Case> cases{
        // Bottom at the project level, the bed 0.1 of sand above, the base Hf under the bed.
        {"manhole", manholeTemplate(), true, 0, 1, 99.8, 0.25, 99.9, 102.0, 99.4},
        {"layers swapped", swapped, true, 1, 0, 101.9, 0.25, 102.0, 99.8, 101.5},
        {"pipe only", pipe, false, 0, 1, 99.8 - 0.2 - 0.1, 0.4, 99.8 - 0.2, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TNetworkFixture f;
        // The archive is replaced after the trench window has opened it. The expected sizes are in
        // the new file alone, so they come out right just when the template is read again from
        // disk.
        testsupport::writeBytes(f.file("PRJ.SXP"), kRoadTemplate + sectionOf(TTrenchTemplate::NewTemplate(), 1) + sectionOf(c.t, 2));
        alignment::TSimProfiloPlan s;
        // Called through the interface by which the profile sheet gets its sections, as in the
        // last test.
        static_cast<alignment::IAxisSections &>(f.form).StructureSymbol(2, s);
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.hasSymbol, c.symbol);
        EXPECT_DOUBLE_EQ(s.progressive, 10.0);
        EXPECT_EQ(s.topLayer, c.top);
        EXPECT_EQ(s.bottomLayer, c.bottom);
        EXPECT_NEAR(s.trenchBottom, c.trenchBottom, 1e-9);
        EXPECT_NEAR(s.pipeDiameter, c.diameter, 1e-9);
        EXPECT_NEAR(s.pipeBedLevel, c.bed, 1e-9);
        EXPECT_NEAR(s.topLevel, c.topLevel, 1e-9);
        EXPECT_NEAR(s.baseLevel, c.base, 1e-9);
        EXPECT_NEAR(s.widthA, c.symbol ? 1.2 : 0.0, 1e-9);
        EXPECT_NEAR(s.sideB, c.symbol ? 0.9 : 0.0, 1e-9);
        EXPECT_EQ(s.planSymbol, c.symbol ? QStringLiteral("POZZETTO1") : QString());
        EXPECT_EQ(s.profileSymbol, c.symbol ? QStringLiteral("POZZETTO_PROFILO1") : QString());
        EXPECT_EQ(s.description, c.symbol ? QStringLiteral("POZZ. 1") : QString());
        // The window shown as before.
        EXPECT_TRUE(f.trench.PreviewMode());
    }

    // S3 after S2: template 1's pipe, nothing of S2's manhole; S4 is mounted with a road template.
    TNetworkFixture f;
    testsupport::writeBytes(f.file("PRJ.SXP"), kRoadTemplate + sectionOf(pipe, 1) + sectionOf(manholeTemplate(), 2));
    alignment::IAxisSections &sections = f.form;
    // One object serves the three calls on purpose: whatever a call fails to reset would carry
    // S2's manhole over into S3 or S4.
    alignment::TSimProfiloPlan s;
    sections.StructureSymbol(2, s);
    ASSERT_TRUE(s.hasSymbol);
    sections.StructureSymbol(3, s);
    EXPECT_TRUE(s.valid);
    EXPECT_FALSE(s.hasSymbol);
    EXPECT_TRUE(s.planSymbol.isEmpty() && s.description.isEmpty());
    // S3's project level, 100, is the pipe axis here: half the 0.4 pipe and 0.1 of bedding below
    // it give 99.7.
    EXPECT_NEAR(s.trenchBottom, 100.0 - 0.3, 1e-9);
    sections.StructureSymbol(4, s);
    EXPECT_FALSE(s.valid);
    EXPECT_FALSE(s.hasSymbol);
    // A section without a trench template still reports where it lies; just the structure's values
    // are cleared.
    EXPECT_DOUBLE_EQ(s.progressive, 30.0);
    EXPECT_DOUBLE_EQ(s.pipeDiameter, 0.0);
    // Selecting the templates left no error behind: the quantities that follow are computed.
    f.compute(0, 1);
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages().join(u'|').toStdString(), "COMPUTO SEZIONI EFFETTUATO");
}

TEST(NetworkStructures, TheFootprintPlacesTheManholeSymbolAtItsSection)
{
    TNetworkFixture f;
    testsupport::writeBytes(f.file("PRJ.SXP"), kRoadTemplate + sectionOf(TTrenchTemplate::NewTemplate(), 1) + sectionOf(manholeTemplate(), 2));
    // Drops the calls made while the windows were set up, so that the symbol count and the stored
    // log cover the footprint alone.
    f.cad.Calls.clear();
    FormDriver(&f.form).click(QStringLiteral("butt_ingombri"));
    EXPECT_TRUE(f.dialogs.allUsed());
    // One symbol, at S2 on the axis (1010, 2000), with the manhole's description.
    const QStringList symbols = f.cad.CallsOf(QStringLiteral("Traccia_simbolo_danome"));
    ASSERT_EQ(symbols.size(), 1);
    EXPECT_TRUE(symbols[0].startsWith(QStringLiteral("Traccia_simbolo_danome(\"POZZETTO1\", 1, \"\", \"nome\", \"POZZ. 1\", 1010, 2000, 0, ")))
        << symbols[0].toStdString();
    EXPECT_GT(f.form.FootprintGroup(), 0);
    checkGolden(QStringLiteral("network_footprint.log"), f.cad.Calls);
}

TEST(NetworkStructures, TheProfileSheetOfTheAxisDrawsTheManholeRows)
{
    TNetworkFixture f;
    testsupport::writeBytes(f.file("PRJ.SXP"), kRoadTemplate + sectionOf(TTrenchTemplate::NewTemplate(), 1) + sectionOf(manholeTemplate(), 2));
    // What the profile dialog hands over, read from the window: the sections' levels per layer.
    alignment::TProfileSheetInput in;
    alignment::TProfileLists sectionLists, designLists, gradeLines;
    in.layerNames = QStringList{QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")};
    in.settings.layerCount = 2;
    in.settings.layerDrawn = {true, true};
    for (int layer = 0; layer < 2; ++layer) {
        auto points = std::make_unique<foundation::TlistSezione>();
        auto design = std::make_unique<foundation::TlistSezione>();
        // Rows start at 1, as in Rows().Cell. The ground layer gets an empty design list instead
        // of none, because the lists are indexed by layer and must stay the same length.
        for (int row = 1; row < f.form.GridRowCount(); ++row) {
            foundation::TSectionPoint p;
            f.form.SectionProfilePoint(layer, row, p);
            points->AddItem(p);
            if (layer > 0)
                design->AddItem(p);
        }
        sectionLists.push_back(std::move(points));
        designLists.push_back(std::move(design));
        gradeLines.push_back(std::make_unique<foundation::TlistSezione>());
    }
    // The input keeps pointers to these lists, so they have to stay alive until DrawProfileSheet
    // returns.
    in.sectionProfiles = &sectionLists;
    in.designProfiles = &designLists;
    in.gradeLines = &gradeLines;
    in.polFile = f.pol;
    in.axis = f.form.Axis();
    in.style = alignment::TProfileStyle::Network;
    in.sections = &f.form;
    // A second recorder, apart from the fixture's, so that the counts below hold nothing but the
    // sheet's own calls.
    TRecordingKelvast cad;
    in.cad = &cad;
    alignment::DrawProfileSheet(in);
    QStringList texts;
    // Takes what stands between the first pair of quotes of the call, which is the text drawn.
    for (const QString &c : cad.CallsOf(QStringLiteral("traccia_Testo")))
        texts << c.section(u'"', 1, 1);
    // The manhole rows with S2's depth (base 99.4 under the top 102), its box on layer 7 and the
    // pipe bed of every trench section.
    EXPECT_TRUE(texts.contains(QStringLiteral("FONDO SCAVO POZZ."))) << texts.join(u'|').toStdString();
    // The depth is base minus top, 99.4 - 102 = -2.6, written with its sign and three decimals.
    EXPECT_TRUE(texts.contains(QStringLiteral("-2.600"))) << texts.join(u'|').toStdString();
    int box = 0;
    for (const QString &c : cad.CallsOf(QStringLiteral("traccia_retta")))
        box += c.endsWith(QStringLiteral(", 7, 0)")) ? 1 : 0;
    EXPECT_EQ(box, 4);
    // The bed is 0.1 above the project level: S1 and S3, both at 100, give 100.100 twice, and S2
    // at 99.8 gives 99.900 once. S4, with its road template, adds none.
    EXPECT_EQ(texts.count(QStringLiteral("100.100")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("99.900")), 1);
}

} // namespace trenchformstest
