// The road template window driven through its controls: what the archive file holds after the
// user's steps, what the fields show, and what reaches the CAD server.
#include "alignment/core/RoadAttributes.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/PavementCatalogue.h"
#include "sections/core/SectionGenerator.h"
#include "sections/forms/Dialogo_Pavimentazioni.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sections;
using platform::dialogs::Kind;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Shown when an archive open for saving is asked for a template it does not hold. A test that
// selects such a template must script one message box first.
constexpr const char *kNewTemplateText = "HAI CREATO UNA NUOVA SEZIONE TIPO !";

// Left and right get different sidewalks and shoulders, so a swap of the sides would change the
// results. The lane is the one value that varies, which lets a test tell from 3.750 or 2.750 which
// axis was read.
alignment::TRoadAttributes axisAttributes(double lane)
{
    alignment::TRoadAttributes a;
    a.semiCarreg = lane;
    a.marciapiedeSx = 1.5;
    a.marciapiedeDx = 1.25;
    a.spartitraffico = 2.6;
    a.banchinaSx = 0.5;
    a.banchinaDx = 0.75;
    a.asino = true;
    return a;
}

// A project with two axes whose attributes differ in the lane width, and the window bound to
// its archive as the menu binds it.
struct TArchiveFixture {
    // The order of the members matters: sxp is initialised from dir, and cad is declared before
    // form so that it outlives the window that was given its address.
    QTemporaryDir dir;
    QString sxp = dir.filePath(QStringLiteral("PRJ.SXP"));
    TRecordingKelvast cad;
    TFormArchivioSezioniTipo form;
    ScriptedDialogs dialogs;

    // An empty archive writes no file at all, so the test starts with PRJ.SXP absent rather than
    // present and empty. The axis attributes go to PRJ.POL in the same folder before the window is
    // opened on the archive.
    explicit TArchiveFixture(const QByteArray &archive = QByteArray())
    {
        const QString pol = dir.filePath(QStringLiteral("PRJ.POL"));
        alignment::SaveRoadAttributes(pol, QStringLiteral("ASSE 1"), axisAttributes(3.75), 0, QString());
        alignment::SaveRoadAttributes(pol, QStringLiteral("ASSE 2"), axisAttributes(2.75), 0, QString());
        if (!archive.isEmpty())
            testsupport::writeBytes(sxp, archive);
        cad.Symbols = {QStringLiteral("PALO"), QStringLiteral("TUBO 300")};
        form.AttachCad(&cad);
        open(true);
    }
    // Kept apart from the constructor so that a test can bind the window again, either after a
    // close or with saving forbidden.
    void open(bool saveAllowed)
    {
        form.OpenArchive(sxp, saveAllowed);
        // The first entry is a heading and has no attributes in PRJ.POL; the axes start at the
        // second. A new template takes ASSE 1, hence the 3.750 lane the tests expect.
        const QStringList names = {QStringLiteral("NOME"), QStringLiteral("ASSE 1"), QStringLiteral("ASSE 2")};
        form.SetAxisList(&names);
    }
    QByteArray bytes() const { return testsupport::readBytes(sxp); }
    // Returns the text from the heading up to the blank line that ends the section, or an empty
    // string if the template is not in the archive. The closing bracket in the search keeps
    // template 1 from matching 12 or 123.
    QString section(int n) const
    {
        QString text = QString::fromLatin1(bytes());
        const qsizetype start = text.indexOf(QStringLiteral("[STANDARD@%1]").arg(n));
        if (start < 0)
            return {};
        return text.mid(start, text.indexOf(QStringLiteral("\r\n\r\n"), start) - start);
    }
    // The key is compared together with its "=", so BLK_SOTTOSERVIZIO_1 does not pick up the line
    // of BLK_SOTTOSERVIZIO_1@@OFFSET@@.
    QString stored(int n, const QString &key) const
    {
        for (const QString &line : section(n).split(QStringLiteral("\r\n")))
            if (line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1);
        // A missing key must differ from a key written with no value: the latter gives an empty
        // string, which some tests expect, and this marker makes them fail if the line was not
        // written.
        return QStringLiteral("(missing)");
    }
};

// Reads an expected archive from the test data, to be compared byte for byte with what the window
// wrote.
QByteArray fixture(const char *name)
{
    return testsupport::readBytes(testsupport::dataPath(QStringLiteral("templates/") + QLatin1String(name)));
}

} // namespace

// Driven by the key table: a key added there with a control name fails here until the window has a
// control of that name and of the matching class.
TEST(TFormArchivioSezioniTipo, EveryKeyHasItsControlWithTheTablesRange)
{
    TFormArchivioSezioniTipo form;
    for (const TTemplateKey &k : TemplateKeys()) {
        const QString name = QString::fromLatin1(k.controlName);
        switch (k.control) {
        // Keys that are stored in the archive without a control of their own have nothing to look
        // up.
        case EControl::None:
            break;
        case EControl::Edit: {
            auto *e = form.findChild<foundation::TRedit *>(name);
            // ASSERT rather than EXPECT, because the pointer is used on the next lines; the key
            // and the control name in the message tell which row of the table failed.
            ASSERT_TRUE(e) << k.key << " " << k.controlName;
            EXPECT_EQ(e->minVal(), k.minVal) << k.controlName;
            EXPECT_EQ(e->maxVal(), k.maxVal) << k.controlName;
            EXPECT_EQ(e->cifre(), k.decimals) << k.controlName;
            break;
        }
        case EControl::Check:
            EXPECT_TRUE(form.findChild<QCheckBox *>(name)) << k.key << " " << k.controlName;
            break;
        case EControl::Combo: {
            auto *c = form.findChild<QComboBox *>(name);
            ASSERT_TRUE(c) << k.key << " " << k.controlName;
            // The table's maximum is the last index of the list, counted from 0, so a maximum of 2
            // asks for 3 entries.
            EXPECT_EQ(c->count(), static_cast<int>(k.maxVal) + 1) << k.controlName;
            break;
        }
        case EControl::Line:
        case EControl::AxisList:
            // These two kinds may be built as a line edit or as a combo box, and either is
            // accepted.
            EXPECT_TRUE(form.findChild<QLineEdit *>(name) || form.findChild<QComboBox *>(name)) << k.controlName;
            break;
        case EControl::BlockCell:
            // A block key lives in a cell of a grid, so the name looked up is that of the grid and
            // no range is compared.
            EXPECT_TRUE(form.findChild<foundation::TStringGrid *>(name)) << k.controlName;
            break;
        }
    }
    // The fields other windows read by name.
    for (const char *name : {"edit_Trincea_MUROhfond", "edit_marcsx", "edit_marcdx", "edit_Spartitraff", "CunettaMarc_B",
                             "CheckCunettaMarcSx", "CheckCunettaMarcDx", "CheckCunettaRilevatoSx", "CheckCunettaRilevatoDx",
                             "CheckGeneraSx", "CheckGeneraDx", "edit_argsx", "edit_argdx", "edit_Ril_bonifica",
                             "edit_Trinc_bonifica", "UMListaBitum", "TipoCriterioScarpaTrincSx", "TipoCriterioScarpaTrincDx",
                             "edit_scarpaHTrincSx", "edit_scarpaHTrincDx", "edit_Trincea_numGradoniSx",
                             "edit_Trincea_numGradoniDx", "edit_cassonetto", "SPin_sezioni", "idsezcopia", "Edit_ricev"})
        EXPECT_TRUE(form.findChild<QWidget *>(QString::fromLatin1(name))) << name;
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("Paginesezionitipo"));
    ASSERT_TRUE(pages);
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    // Joining the titles checks their number and order along with the wording. Other tests choose
    // pages by these same titles.
    EXPECT_EQ(titles.join(u'|'), QStringLiteral("Carreggiata|Soprastruttura|Dati del rilevato|Dati trincea|Viadotto|Galleria|"
                                                 "Capitolato|Blocchi"));
    const QString note = QStringLiteral("I dati si riferiscono al terreno di riporto, i dati del terreno in situ sono assunti "
                                        "uguali  a quelli della sezione in trincea");
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("LabelNotaGeoRil"))->text(), note);
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("LabelNotaGeoTrinc"))->text(), note);
}

TEST(TFormArchivioSezioniTipo, ANewTemplateTakesTheAxisAndIsSavedWhole)
{
    // No archive is given, so template 1 does not exist yet and selecting it creates it.
    TArchiveFixture f;
    FormDriver d(&f.form);
    // Scripted before the selection, because the box opens inside SelectTemplate.
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    EXPECT_EQ(f.dialogs.messages(), QStringList{QString::fromLatin1(kNewTemplateText)});
    // The lane of ASSE 1, 3.75, shown with the three decimals of the field.
    EXPECT_EQ(d.text(QStringLiteral("edit_carrsx")), QStringLiteral("3.750"));
    EXPECT_EQ(f.form.PriceItems().size(), 22u);
    // Index 21 is the last of the 22 items, so this also checks that the list is filled to its
    // end.
    EXPECT_EQ(f.form.PriceItems()[21].code, QStringLiteral("Gabbionata001"));
    // The new template is generated on the flat preview ground (a fill) and drawn in its group.
    EXPECT_FALSE(f.cad.CallsOf(QStringLiteral("VisualizzaSuStringaComando")).join(u'\n').contains(QStringLiteral("non disponibile")));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).size(), 1);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).value(0).startsWith(R"(Nuovo_Blocco("SEZIONETIPO_TOPOG")"));
    // Closing is what writes the template; the whole file is then compared, so a key added,
    // dropped or formatted differently changes the result.
    f.form.close();
    EXPECT_EQ(f.bytes(), fixture("new_from_axis.SXP"));

    // Opening and closing again leaves the file as it was.
    f.open(true);
    // No message is scripted this time: the archive now holds template 1, so it is loaded and not
    // created.
    f.form.SelectTemplate(1);
    f.form.close();
    EXPECT_EQ(f.bytes(), fixture("new_from_axis.SXP"));
    // Fails if a scripted answer was left over, that is, if a box the test counted on did not
    // open.
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormArchivioSezioniTipo, TheNumberActsOnceCommitted)
{
    TArchiveFixture f;
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    // Template 123 is absent too, so going to it opens a second creation box. One box is scripted,
    // which leaves none for 1 or 12 on the way.
    f.dialogs.expectMessage();
    d.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("123"));
    d.pressKey(Qt::Key_Return);
    EXPECT_EQ(f.form.CurrentTemplate(), 123);
    f.form.close();
    EXPECT_FALSE(f.section(1).isEmpty());
    EXPECT_FALSE(f.section(123).isEmpty());
    // If the number acted at each digit, typing 123 would pass through 12 and leave that template
    // in the archive.
    EXPECT_TRUE(f.section(12).isEmpty());
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormArchivioSezioniTipo, ATemplateDoesNotDependOnTheOneShownBefore)
{
    // Template 2 has no lining thickness: it shows the new-template value, whichever template was
    // shown before it, and saves it once anything of it is changed (closed unchanged, a template
    // the archive holds writes nothing).
    for (const char *before : {"0.800", "0.300"}) {
        // The two thicknesses lie on either side of the 0.500 given to a new template, and neither
        // equals it, so a value left over from template 1 would be seen in the field of template
        // 2.
        const QByteArray archive = QByteArray("[STANDARD@1]\r\nFLAGESISTENZA=1\r\nGALL_H_RIVESTIMENTO=") + before
                                   + "\r\n\r\n[STANDARD@2]\r\nFLAGESISTENZA=1\r\n\r\n";
        // Both ways of leaving template 2 are run: closed untouched, the file must stay identical;
        // closed after a change, the value that was merely shown must be written as well.
        for (const bool change : {false, true}) {
            TArchiveFixture f(archive);
            FormDriver d(&f.form);
            f.form.SelectTemplate(1);
            EXPECT_EQ(d.text(QStringLiteral("edit_H_Gall_Rivest")), QString::fromLatin1(before));
            f.form.SelectTemplate(2);
            EXPECT_EQ(d.text(QStringLiteral("edit_H_Gall_Rivest")), QStringLiteral("0.500")) << before;
            if (change)
                d.setText(QStringLiteral("edit_carrsx"), QStringLiteral("3.250"));
            f.form.close();
            if (change)
                EXPECT_EQ(f.stored(2, QStringLiteral("GALL_H_RIVESTIMENTO")), QStringLiteral("0.500")) << before;
            else
                EXPECT_EQ(f.bytes(), archive) << before;
            // Template 1 was looked at but not edited, so its stored text stays as it was in both
            // cases.
            EXPECT_EQ(f.stored(1, QStringLiteral("GALL_H_RIVESTIMENTO")), QString::fromLatin1(before));
        }
    }
}

TEST(TFormArchivioSezioniTipo, SavedValuesAreWhatTheFieldsShow)
{
    // 70.4 has more digits than its field shows. The field has no decimals and displays 70, and
    // the save takes the value from there: 70.000 is written, not 70.400.
    TArchiveFixture f("[STANDARD@1]\r\nFLAGESISTENZA=1\r\nRAPPHMUROSX@=70.4\r\n\r\n");
    FormDriver d(&f.form);
    f.form.SelectTemplate(1);
    EXPECT_EQ(d.text(QStringLiteral("edit_Trincea_rapphMuroSx")), QStringLiteral("70"));
    // One decimal more than the field keeps: 3.1234 is cut to 3.123 on its way to the archive.
    d.setText(QStringLiteral("edit_carrdx"), QStringLiteral("3.1234"));
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Dati del rilevato"));
    d.setText(QStringLiteral("edit_scarpaRilSx"), QStringLiteral("1.5"));
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Soprastruttura"));
    d.setText(QStringLiteral("edit_usura"), QStringLiteral("0.05"));
    // Leaving the field commits the thickness and updates the total. The archive section gives no
    // other layer, so 0.05 of wearing course makes a total of 0.050.
    d.pressKey(Qt::Key_Tab);
    EXPECT_EQ(d.text(QStringLiteral("edit_cassonetto")), QStringLiteral("0.050"));
    f.form.close();
    EXPECT_EQ(f.stored(1, QStringLiteral("RAPPHMUROSX@")), QStringLiteral("70.000"));
    EXPECT_EQ(f.stored(1, QStringLiteral("CARREGGIATADX")), QStringLiteral("3.123"));
    EXPECT_EQ(f.stored(1, QStringLiteral("SCARPARILEVATOSX@")), QStringLiteral("1.500"));
    EXPECT_EQ(f.stored(1, QStringLiteral("HCASSON@")), QStringLiteral("0.050"));
}

TEST(TFormArchivioSezioniTipo, CopyAsksThenCopiesIntoTheCurrentTemplate)
{
    // The lane of 4.5 and the price code Bit9 both differ from what a new template gets, so their
    // arrival in template 2 proves the copy.
    TArchiveFixture f("[STANDARD@1]\r\nFLAGESISTENZA=1\r\nCARREGGIATASX=4.5\r\nCAP_USURA=Bit9\r\n\r\n");
    FormDriver d(&f.form);
    f.form.SelectTemplate(1);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(2);
    d.setText(QStringLiteral("idsezcopia"), QStringLiteral("1"));
    // Answered No, the copy must leave template 2 with the lane it took from the axis, 3.750.
    f.dialogs.expectMessage(platform::dialogs::No);
    d.click(QStringLiteral("ButtCopiaSezione"));
    EXPECT_EQ(d.text(QStringLiteral("edit_carrsx")), QStringLiteral("3.750"));
    f.dialogs.expectMessage(platform::dialogs::Yes);
    d.click(QStringLiteral("ButtCopiaSezione"));
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Sei sicuro di copiare la sezione tipo  n° 1 nella sezione tipo corrente ?"));
    EXPECT_EQ(f.form.CurrentTemplate(), 2);
    EXPECT_EQ(d.text(QStringLiteral("edit_carrsx")), QStringLiteral("4.500"));
    // Read before the window is closed: a confirmed copy reaches the archive at once and does not
    // wait for the next save.
    EXPECT_EQ(f.stored(2, QStringLiteral("CARREGGIATASX")), QStringLiteral("4.500"));
    // The price codes are copied together with the dimensions, not only what is on the visible
    // fields.
    EXPECT_EQ(f.form.PriceItems()[1].code, QStringLiteral("Bit9"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormArchivioSezioniTipo, BlocksTakeTheCurrentSymbolOfTheServer)
{
    TArchiveFixture f;
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Blocchi"));
    // Coming to the Blocchi page opens the server's symbol dialog, and leaving it for another page
    // closes it. Each must happen once.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Mostra_dialogo_simb")), 1);
    // Index from 0 in the fixture's symbol list: 0 is PALO and 1 is TUBO 300.
    f.cad.CurrentSymbol = 1;
    // Cells are given as column, then row. Row 5 belongs to BLK_SOTTOSERVIZIO_1: its column 1
    // takes the symbol and its column 2 the offset.
    d.pickCell(QStringLiteral("ListaBlocchi"), 1, 5);
    d.click(QStringLiteral("ToolButton7"));
    d.pickCell(QStringLiteral("ListaBlocchi"), 2, 5);
    // F2 opens the cell for typing and Return commits it; the 1.5 typed is stored with two
    // decimals, as 1.50.
    d.pressKey(Qt::Key_F2);
    d.typeKeys(QStringLiteral("1.5"));
    d.pressKey(Qt::Key_Return);
    // Row 3 gets a symbol and then loses it through the second button.
    d.pickCell(QStringLiteral("ListaBlocchi"), 1, 3);
    d.click(QStringLiteral("ToolButton7"));
    d.click(QStringLiteral("ToolButton8"));
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Viadotto"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nascondi_dialogo_simb")), 1);
    f.form.close();
    EXPECT_EQ(f.stored(1, QStringLiteral("BLK_SOTTOSERVIZIO_1")), QStringLiteral("TUBO 300"));
    EXPECT_EQ(f.stored(1, QStringLiteral("BLK_SOTTOSERVIZIO_1@@OFFSET@@")), QStringLiteral("1.50"));
    // The cleared block is still written, with an empty value. Had the key been left out, stored
    // would return its marker and the comparison would fail.
    EXPECT_EQ(f.stored(1, QStringLiteral("BLK_SPARTITRAFFICO")), QString());
}

TEST(TFormArchivioSezioniTipo, AnUnwritableArchiveIsReportedAndKeepsTheFields)
{
    // The archive's folder is a file: nothing can be written there, whoever runs the test.
    TArchiveFixture f;
    testsupport::writeBytes(f.dir.filePath(QStringLiteral("blocker")), "x");
    const QString sxp = f.dir.filePath(QStringLiteral("blocker/PRJ.SXP"));
    // Binds the window to the new path in place of the fixture's archive, which was valid.
    f.form.OpenArchive(sxp, true);
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    d.setText(QStringLiteral("edit_carrsx"), QStringLiteral("5"));
    // Tab commits the typed 5, which the field then shows as 5.000. This is the edit that must
    // survive the failed save.
    d.pressKey(Qt::Key_Tab);
    f.dialogs.expectMessage();
    EXPECT_FALSE(f.form.SaveTemplate(1));
    // One box for the new template and one for the failed save; the last is taken as the error, so
    // the count is asserted first.
    ASSERT_EQ(f.dialogs.shown().size(), 2);
    EXPECT_EQ(f.dialogs.shown().last().icon, platform::dialogs::Icon::Critical);
    EXPECT_EQ(d.text(QStringLiteral("edit_carrsx")), QStringLiteral("5.000"));
    // The file standing where the folder should be must not be replaced in the attempt to save.
    EXPECT_EQ(testsupport::readBytes(f.dir.filePath(QStringLiteral("blocker"))), QByteArray("x"));
    // Nor does another template replace what could not be saved.
    f.dialogs.expectMessage();
    d.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("2"));
    d.pressKey(Qt::Key_Return);
    EXPECT_EQ(f.form.CurrentTemplate(), 1);
    // The number box must go back to 1 as well; otherwise it would show 2 over the fields of
    // template 1.
    EXPECT_EQ(f.form.findChild<QSpinBox *>(QStringLiteral("SPin_sezioni"))->value(), 1);
    EXPECT_EQ(d.text(QStringLiteral("edit_carrsx")), QStringLiteral("5.000"));
    EXPECT_TRUE(f.dialogs.allUsed());
    f.form.OpenArchive(QString(), true); // nothing more to write on closing
}

TEST(TFormArchivioSezioniTipo, MountingIsReadOnlyAndApplyClosesTheModalWindow)
{
    TArchiveFixture f;
    // Opens the same path again with saving forbidden, which overrides what the constructor did.
    f.open(false);
    f.form.SetPreviewMode(false);
    f.form.SelectTemplate(3); // absent: the defaults, no box, nothing written
    EXPECT_EQ(f.form.findChild<foundation::TRedit *>(QStringLiteral("edit_carrsx"))->text(), QStringLiteral("3.750"));
    f.dialogs.expectForm(QStringLiteral("FormArchivioSezioniTipo"), [](QDialog &dialog) {
        FormDriver d(&dialog);
        // During a preview this button generates the drawing again. Here, with the preview off and
        // the window run as a modal dialog, it ends the dialog as accepted.
        d.click(QStringLiteral("butt_modifica"));
    });
    EXPECT_EQ(platform::dialogs::execDialog(f.form), QDialog::Accepted);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_disegno")), 0);
    // The archive did not exist at the start and must still not exist, although a template was
    // selected and the window accepted.
    EXPECT_FALSE(QFile::exists(f.sxp));
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormArchivioSezioniTipo, WithoutAxesTheAxisIsWrittenEmpty)
{
    TArchiveFixture f;
    FormDriver d(&f.form);
    // A null list means that there is no axis to take attributes from, so the new template starts
    // from zero: lane 0.000 instead of 3.750, and the flag at 0 though both axes in PRJ.POL have
    // it set.
    f.form.SetAxisList(nullptr);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    f.form.close();
    // An empty value is expected here, not a missing key.
    EXPECT_EQ(f.stored(1, QStringLiteral("ASSEDEFAULT")), QString());
    EXPECT_EQ(f.stored(1, QStringLiteral("CARREGGIATASX")), QStringLiteral("0.000"));
    EXPECT_EQ(f.stored(1, QStringLiteral("ASINO@")), QStringLiteral("0"));
}

namespace {

// The catalogue of this test process, put back as it was found (absent) when the test ends.
struct TCatalogueFile {
    QString path = PavementCatalogueFile();
    // The guard keeps its own copy of the path, so the removal does not depend on the member. It
    // must be declared after path, from which it is initialised.
    testsupport::ScopeGuard cleanup{[p = path] { QFile::remove(p); }};
    TCatalogueFile() { QFile::remove(path); }
};

} // namespace

TEST(TFormArchivioSezioniTipo, TheCatalogueRowGoesIntoThePavementFields)
{
    TCatalogueFile catalogue;
    // In datoR@C, R is the grid row and C the column of the layer, in the order wearing course,
    // binder, base, foundation, cemented layer. The section is the one the dialog opens on.
    testsupport::writeBytes(catalogue.path, "[STRADA@2_PAVIM@0_SOTTOF@1]\r\ndato2@1=0.01\r\ndato2@2=0.07\r\ndato2@3=1.2\r\n"
                                            "dato2@4=0.35\r\ndato2@5=*\r\ndato3@1=0.005\r\ndato3@2=0.09\r\n\r\n");
    TArchiveFixture f;
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Soprastruttura"));

    // A row without a usable wearing course closes the catalogue and changes nothing.
    f.dialogs.expectForm(QStringLiteral("Dialogo_Pavimentazioni"), [](QDialog &dialog) {
        FormDriver c(&dialog);
        // Row 3 has a wearing course of 0.005, which is not accepted. Its binder of 0.09 must
        // therefore not be taken either, and the field keeps 0.120.
        c.pickCell(QStringLiteral("GrigliaStrati"), 1, 3);
        c.click(QStringLiteral("ButtApplica"));
    });
    d.click(QStringLiteral("Butt_CatalogoPavimentazione"));
    EXPECT_EQ(d.text(QStringLiteral("edit_binder")), QStringLiteral("0.120"));

    // Row 2: 0.01 wearing; the base of 1.2 is beyond its field, which keeps 0.150; "*" gives 0.
    f.dialogs.expectForm(QStringLiteral("Dialogo_Pavimentazioni"), [](QDialog &dialog) {
        FormDriver c(&dialog);
        // The cell picked is in the binder column, yet the layers of the entire row are applied.
        c.pickCell(QStringLiteral("GrigliaStrati"), 2, 2);
        c.click(QStringLiteral("ButtApplica"));
    });
    d.click(QStringLiteral("Butt_CatalogoPavimentazione"));
    EXPECT_EQ(d.text(QStringLiteral("edit_usura")), QStringLiteral("0.010"));
    EXPECT_EQ(d.text(QStringLiteral("edit_binder")), QStringLiteral("0.070"));
    EXPECT_EQ(d.text(QStringLiteral("edit_base")), QStringLiteral("0.150"));
    EXPECT_EQ(d.text(QStringLiteral("edit_fondaz")), QStringLiteral("0.350"));
    EXPECT_EQ(d.text(QStringLiteral("edit_cementato")), QStringLiteral("0.000"));
    // The total is taken from the fields after the row has been applied: 0.010 + 0.070 + 0.150 +
    // 0.350 + 0.000 = 0.580, with the base that was kept and not the 1.2 of the catalogue.
    EXPECT_EQ(d.text(QStringLiteral("edit_cassonetto")), QStringLiteral("0.580"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormArchivioSezioniTipo, TheCatalogueKeepsWhatItShowedWhenTheListsChange)
{
    TCatalogueFile catalogue;
    // A single cell is filled, so the file read at the end shows both that this value was kept and
    // that the other cells were written as "*".
    testsupport::writeBytes(catalogue.path, "[STRADA@2_PAVIM@0_SOTTOF@1]\r\ndato1@1=0.03\r\n\r\n");
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_Pavimentazioni"), [](QDialog &dialog) {
        FormDriver c(&dialog);
        EXPECT_EQ(c.text(QStringLiteral("lista_tipo_Strada")), QStringLiteral("Strade Extraurbane a forte traffico"));
        // Going to another road type and back makes the dialog put away the grid shown and load it
        // again; the 0.03 must survive both changes.
        c.chooseItem(QStringLiteral("lista_tipo_Strada"), QStringLiteral("Corsie preferenziali"));
        c.chooseItem(QStringLiteral("lista_tipo_Strada"), QStringLiteral("Strade Extraurbane a forte traffico"));
        c.click(QStringLiteral("ButtAnnulla"));
    });
    TPavementLayers layers;
    // Cancelled, so no layers are handed back, but the catalogue file is still written.
    EXPECT_FALSE(RunPavementCatalogue(nullptr, layers));
    EXPECT_TRUE(dialogs.allUsed());
    const QByteArray file = testsupport::readBytes(catalogue.path);
    EXPECT_TRUE(file.startsWith("[STRADA@2_PAVIM@0_SOTTOF@1]\r\ndato1@1=0.03\r\ndato1@2=*\r\n"));
    // The road type that was merely visited gets a section of its own, filled with "*".
    EXPECT_TRUE(file.contains("[STRADA@7_PAVIM@0_SOTTOF@1]\r\ndato1@1=*\r\n"));
}

TEST(TFormArchivioSezioniTipo, WithoutACatalogueEveryCellIsEmptyAndClosingCreatesIt)
{
    TCatalogueFile catalogue;
    ScriptedDialogs dialogs;
    dialogs.expectForm(QStringLiteral("Dialogo_Pavimentazioni"), [](QDialog &dialog) {
        auto *grid = dialog.findChild<foundation::TStringGrid *>(QStringLiteral("GrigliaStrati"));
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("No. Passaggi"));
        EXPECT_EQ(grid->Cells(0, 6), QStringLiteral("45.000.000"));
        for (int row = 1; row <= 6; ++row)
            for (int col = 1; col <= 5; ++col)
                EXPECT_EQ(grid->Cells(col, row), QStringLiteral("*"));
        // Applying an empty row gives no wearing course, so the dialog closes and the call returns
        // false, as if cancelled.
        FormDriver(&dialog).click(QStringLiteral("ButtApplica"));
    });
    TPavementLayers layers;
    EXPECT_FALSE(RunPavementCatalogue(nullptr, layers));
    EXPECT_TRUE(dialogs.allUsed());
    const QByteArray file = testsupport::readBytes(catalogue.path);
    EXPECT_TRUE(file.startsWith("[STRADA@2_PAVIM@0_SOTTOF@1]\r\n"));
    // Six rows by five layers make 30 cells. The count covers the whole file, so it also shows
    // that just one section was written.
    EXPECT_EQ(file.count("=*"), 30);
}

TEST(TFormArchivioSezioniTipo, EscapeEndsTheEditingAsClosingDoes)
{
    TArchiveFixture f;
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    // The field is still being edited when Escape is pressed: the value must be committed and
    // saved, not thrown away as Escape does in many dialogs.
    d.setText(QStringLiteral("edit_carrsx"), QStringLiteral("3.3"));
    d.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(f.stored(1, QStringLiteral("CARREGGIATASX")), QStringLiteral("3.300"));
    // Escape also has to release what the window uses on the CAD server, as an ordinary close
    // does.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nascondi_dialogo_simb")), 1);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).size(), 1);
}

TEST(TFormArchivioSezioniTipo, ThePreviewIsGeneratedFromWhatTheFieldsHold)
{
    TArchiveFixture f;
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    // Points are numbered from 1, so the last index equals the count. The layer is read again at
    // each call, which gives the ends before and after the button is pressed.
    const auto ends = [&] {
        foundation::TSectionPoint first, last;
        f.form.GeneratedLayer().GetItem(1, first);
        f.form.GeneratedLayer().GetItem(f.form.GeneratedLayer().count(), last);
        return std::pair{first.progressive, last.progressive};
    };
    // The ends are read by index just below, so the test stops here if hardly anything was
    // generated.
    ASSERT_GT(f.form.GeneratedLayer().count(), 6);
    // Only the headings of the two sides: no problem to report.
    EXPECT_EQ(f.form.TakeMessages(), QStringLiteral("GENERAZIONE RILEVATO :\r\nGENERAZIONE RILEVATO :\r\n"));
    const auto before = ends();

    // A lane one metre wider moves the left side of the fill out by that metre (the wall's
    // footprint is fixed), the right side stays; the new line replaces the old group.
    d.setText(QStringLiteral("edit_carrsx"), QStringLiteral("4.750"));
    // Dropping the calls of the first drawing lets the counts below speak of this one click.
    f.cad.Calls.clear();
    d.click(QStringLiteral("butt_modifica"));
    const auto after = ends();
    // Distances are negative to the left of the axis, so one metre outwards, from 3.75 to 4.75,
    // lowers the left end by 1.
    EXPECT_NEAR(after.first - before.first, -1.0, 1e-9);
    EXPECT_NEAR(after.second, before.second, 1e-12);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 1);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 1);
    // The line drawn is the line generated: one stretch per pair of points, from its left end.
    const QStringList lines = f.cad.CallsOf(QStringLiteral("traccia_retta"));
    // N points are joined by N - 1 stretches. More are allowed, since other parts of the drawing
    // may use the same call.
    ASSERT_GE(lines.size(), f.form.GeneratedLayer().count() - 1);
    // Takes the first argument out of the recorded text, between the bracket and the first comma.
    // The tolerance is wider than above because the number has passed through text.
    EXPECT_NEAR(lines[0].section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0).toDouble(), after.first, 1e-4) << lines[0].toStdString();

    // A slope of 0 is reported and nothing is drawn for it.
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Dati del rilevato"));
    d.setText(QStringLiteral("edit_scarpaRilSx"), QStringLiteral("0"));
    f.cad.Calls.clear();
    d.click(QStringLiteral("butt_modifica"));
    EXPECT_TRUE(f.form.TakeMessages().contains(QStringLiteral("Pend. scarpata Sx rilevato errata")));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    // With the generation refused, the kind goes back to 0 and does not keep that of the previous
    // section.
    EXPECT_EQ(f.form.RoadData().SectionKind, 0);
    f.form.close();
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(TFormArchivioSezioniTipo, QuantitiesComeFromTheFieldsAndTheMountedSection)
{
    TArchiveFixture f;
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1); // axis 1: lanes 3.75, shoulders 0.5 / 0.75, sidewalks 1.5 / 1.25, median 2.6
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Dati del rilevato"));
    d.setText(QStringLiteral("edit_Ril_bonifica"), QStringLiteral("0.5"));
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Dati trincea"));
    d.setText(QStringLiteral("edit_Trinc_bonifica"), QStringLiteral("0.2"));
    // The preview is turned off first, so that the section mounted below is the one the quantities
    // are computed from.
    f.form.SetPreviewMode(false);
    TSectionRoadData road;
    // The section is filled in by hand and not generated, so the expected quantities can be worked
    // out from these few numbers.
    road.Exists = true;
    road.SectionKind = 2; // fill on the left, cut on the right
    road.RightWall = true;
    road.RightWallHeight = 2.0;
    road.RightWallCutExcavation = 3.25;
    f.form.SetMountContext(nullptr, road, foundation::TSectionRecord{}, 100.0);
    TQuantityItems items;
    // The two distances are the ends of the section: 20 m to the left of the axis, the fill side,
    // and 18 m to the right, the cut side.
    f.form.QuantityFormulas(items, -20.0, 18.0);
    ASSERT_EQ(items.size(), 22u);
    // Paved width: lanes and shoulders, 8.75 m; the wearing course 3 cm in "mq*cm".
    EXPECT_EQ(items[1].code, QStringLiteral("Bitume0001"));
    // The width is 3.75 + 3.75 + 0.5 + 0.75 = 8.75, without sidewalks and median, which gives 3 *
    // 8.75 = 26.25.
    EXPECT_NEAR(items[1].quantity, 3.0 * 8.75, 1e-9);
    EXPECT_EQ(items[1].formula, QStringLiteral("( 3.00 * 8.75 )"));
    // Improvement under the fill side (20 m at 0.5) and the cut side (18 m at 0.2).
    EXPECT_EQ(items[6].formula, QStringLiteral("0 + ( 20.00 * 0.50 ) + ( 18.00 * 0.20 )"));
    // 20 * 0.5 = 10 for the fill and 18 * 0.2 = 3.6 for the cut. The leading 0 in the formula is
    // the start of the sum, to which each side adds its term.
    EXPECT_NEAR(items[6].quantity, 13.6, 1e-9);
    // The right wall in cut with its refill; two sidewalks.
    EXPECT_EQ(items[20].formula, QStringLiteral("3.25"));
    EXPECT_EQ(items[16].formula, QStringLiteral("2"));
    // The refill is only required to be there; its exact volume is not checked.
    EXPECT_GT(items[11].quantity, 0.0);
    f.form.close();
}

TEST(TFormArchivioSezioniTipo, ThePreviewFollowsThePageShown)
{
    TArchiveFixture f;
    FormDriver d(&f.form);
    f.dialogs.expectMessage();
    f.form.SelectTemplate(1);
    struct TCase {
        const char *page;
        int kind;
    };
    // The page decides which kind of section is previewed, even though the same template stays
    // selected throughout.
    const TCase cases[] = {
        {"Dati del rilevato", kKindFillBoth}, {"Dati trincea", kKindCutBoth}, {"Viadotto", kKindViaduct}, {"Galleria", kKindTunnel}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.page);
        const bool tunnel = c.kind == kKindTunnel;
        // The new template's 6 m arch is lower than half the width of these axes' section: shown as
        // the page comes up, then a higher arch is drawn.
        if (tunnel)
            f.dialogs.expectMessage();
        d.chooseTab(QStringLiteral("Paginesezionitipo"), QString::fromUtf8(c.page));
        if (tunnel) {
            // The warning must have appeared with the change of page, before the button is
            // pressed.
            EXPECT_TRUE(f.dialogs.allUsed());
            d.setText(QStringLiteral("Edit_HSezioneGalleria"), QStringLiteral("9.000"));
        }
        // Choosing the page may already have drawn something; from here on, only the button's
        // drawing is counted.
        f.cad.Calls.clear();
        d.click(QStringLiteral("butt_modifica"));
        // The messages are taken just when the check fails, since the text after the check is not
        // evaluated otherwise.
        EXPECT_EQ(f.form.RoadData().SectionKind, c.kind) << f.form.TakeMessages().toStdString();
        const QStringList groups = f.cad.CallsOf(QStringLiteral("Nuovo_Blocco"));
        ASSERT_EQ(groups.size(), 1);
        EXPECT_TRUE(groups[0].startsWith(R"(Nuovo_Blocco("SEZIONETIPO_TOPOG")")) << groups[0].toStdString();
        // Nothing may be reported on the command line: the section must be generated without a
        // complaint.
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("VisualizzaSuStringaComando")), 0);
        EXPECT_GT(f.cad.CountOf(QStringLiteral("traccia_retta")), 3);
    }
    f.form.close();
    EXPECT_TRUE(f.dialogs.allUsed());
}

// The caption a user reads beside a field: the label nearest to its left on the same row, shown
// whole.
TEST(TFormArchivioSezioniTipo, EachFieldCarriesItsWholeCaptionWithItsUnit)
{
    TArchiveFixture fx;
    // The window has to be shown, because visibility and final positions are what the search for
    // the caption relies on.
    fx.form.show();
    // The uneven spaces and colons are part of the captions and are compared exactly.
    const struct {
        const char *field, *caption;
    } rows[] = {{"edit_carrsx", "Corsia sinistra: "},
                {"edit_carrdx", "Corsia destra : "},
                {"edit_banchsx", "Banchina sinistra (m.)  : "},
                {"edit_banchdx", "Banchina destra (m.) : "},
                {"CheckGeneraSx", "Genera margine sinistro"},
                {"CheckGeneraDx", "Genera margine destro"},
                {"edit_hfondomarcsx", "Fondo marciapiede sinistro (m.) : "},
                {"edit_hfondomarcdx", "Fondo marciapiede destro (m.) : "},
                {"CheckMarcPend", "Marciapiedi destro e sinistro in pendenza"},
                {"CunettaMarc_B", "Larghezza cunetta  (B m.) :"},
                {"edit_argsx", "Arginello sinistro (m.) :"},
                {"edit_argdx", "Arginello destro (m.) : "},
                {"edit_scarpaRilSx", "Scarpa sinistra (H/B) : "},
                {"edit_scarpaRilDx", "Scarpa destra (H/B) :"},
                {"Edit_QuotaViadottoMin", "Altezza minima viadotto (m.)"},
                {"Edit_HsolettaViadotto", "Spessore impalcato   (m.)"},
                {"Edit_QuotaGalleriaMin", "Depressione minima galleria (m.)"},
                {"Edit_HSezioneGalleria", "Altezza netta sezione galleria  (m.)"},
                {"edit_H_Gall_Rivest", "Spessore rivestimento  (m.)"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.field);
        // Looked up as a plain QWidget, since the rows mix edit fields and check boxes.
        auto *field = fx.form.findChild<QWidget *>(QString::fromLatin1(row.field));
        ASSERT_NE(field, nullptr);
        // The pages that hold the field brought to the front, as a user clicks their tabs.
        for (QWidget *w = field; w && w != &fx.form; w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
        // Lets the change of page and the layout take effect before positions are read.
        QCoreApplication::processEvents();
        ASSERT_TRUE(field->isVisible());
        QLabel *caption = nullptr;
        // Direct children of the field's parent share its coordinates, so their rectangles can be
        // compared without mapping.
        for (QLabel *label : field->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            const QRect g = label->geometry();
            // Skips labels that are hidden, that do not end before the field's left edge, or that
            // lie wholly above or below it. Overlapping it in height is enough to count as the
            // same row.
            if (!label->isVisible() || g.right() >= field->x() || g.bottom() < field->y() || g.top() > field->geometry().bottom())
                continue;
            // The label ending furthest right is the nearest one: with labels ending at 80 and 140
            // and a field starting at 150, the second is kept.
            if (!caption || g.right() > caption->geometry().right())
                caption = label;
        }
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromUtf8(row.caption));
        // A text wider than the label's inner rectangle would be cut off on screen, even though
        // text() still returns it whole.
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
    }
}
