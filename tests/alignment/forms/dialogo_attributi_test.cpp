/*
 * Drives the road attributes dialog through its widgets on a temporary project file, checking what
 * it shows, what it saves and when it must leave the file alone. A fixture writes the file, opens
 * the dialog on axis A1 and attaches a driver that finds widgets by object name. Tests then edit
 * fields and either apply with BitBtn1 or close, and compare the widgets or the file's raw bytes
 * with the expected result. The category table from RoadCategories is the reference for list
 * positions and values.
 */
#include "alignment/core/RoadAttributes.h"
#include "alignment/forms/Dialogo_Attributi.h"
#include "foundation/core/U_Stato_form.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace alignment;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// A road axis with no [A1@STRADE] section, so nothing is saved for it yet. The text ends with a
// line break because tests append a section header straight after it.
const QByteArray kList = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n";

// Member order matters: destruction runs in reverse, so the driver goes before the dialog it
// points to, and the dialog before the directory and the message script.
struct TDialogFixture {
    ScriptedDialogs dialogs; // an unexpected box fails the test
    QTemporaryDir dir;
    QString pol;
    TDialogo_Attributi dialog;
    std::unique_ptr<FormDriver> drive;

    explicit TDialogFixture(const QByteArray &bytes = kList, std::int32_t kind = 1)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        testsupport::writeBytes(pol, bytes);
        // The file is written and named before the axis is opened, because the tests expect its
        // stored values on screen as soon as the constructor returns.
        dialog.SetFileName(pol);
        dialog.EditAxis(TAxisRecord{5, 1, QStringLiteral("A1"), kind});
        drive = std::make_unique<FormDriver>(&dialog);
        // For other kinds the road page is hidden, so there is no tab to choose.
        if (kind == 1)
            drive->chooseTab(QStringLiteral("pagine"), QStringLiteral("Strade"));
    }
    QString text(const char *name) const { return drive->text(QString::fromLatin1(name)); }
    // The cast would turn a negative position into a huge index, so i must lie between 0 and
    // kRoadCategoryCount - 1.
    QString item(int i) const { return QString::fromLatin1(RoadCategories()[static_cast<std::size_t>(i)].text); }
};

} // namespace

TEST(TDialogo_Attributi, AnAxisNeverSavedShowsTheDefaultCategoryAndItsValues)
{
    TDialogFixture f;
    EXPECT_TRUE(f.dialog.isVisible());
    EXPECT_EQ(f.text("Nome_asse"), QStringLiteral("A1"));
    const QString c1 = QStringLiteral("CATEGORIA C EXTRAURBANE SECONDARIE :  2 corsie C1  60<Vp<100");
    EXPECT_EQ(f.text("Lista_tipo_strade"), c1);
    EXPECT_EQ(f.text("tipo_strada"), c1);
    // Numbers are shown with three decimals. The initial and final speeds start at the category's
    // maximum, 100, not at its minimum, 60.
    const std::pair<const char *, const char *> shown[] = {
        {"edit_carr", "3.750"},   {"edit_Spartitraff", "0.000"}, {"edit_bancsx", "1.500"}, {"edit_bancdx", "1.500"},
        {"edit_marcsx", "0.000"}, {"edit_marcdx", "0.000"},      {"edit_Vmax", "100.000"}, {"edit_Vmin", "60.000"},
        {"edit_Vin", "100.000"},  {"edit_Vfin", "100.000"},      {"edit_allatg_curva", "45.000"},
    };
    for (const auto &[name, value] : shown)
        EXPECT_EQ(f.text(name), QString::fromLatin1(value)) << name;
    EXPECT_TRUE(f.drive->find<QCheckBox>(QStringLiteral("flag_asino"))->isChecked());
    // The list holds the stored texts, blanks and all: the road type is read from them.
    auto *list = f.drive->find<QComboBox>(QStringLiteral("Lista_tipo_strade"));
    ASSERT_EQ(list->count(), kRoadCategoryCount);
    for (int i = 0; i < kRoadCategoryCount; ++i)
        EXPECT_EQ(list->itemText(i), f.item(i)) << i;
    // Nothing is written until "Applica".
    EXPECT_EQ(testsupport::readBytes(f.pol), kList);
}

TEST(TDialogo_Attributi, ApplyWritesTheSectionInItsOrderAndMarksTheVerticesInconsistent)
{
    TDialogFixture f;
    const QString none = QStringLiteral("SENZA CATEGORIA");
    // The category is chosen before the edits, so that its own values cannot replace them.
    f.drive->chooseItem(QStringLiteral("Lista_tipo_strade"), none);
    EXPECT_EQ(f.text("tipo_strada"), none);
    f.drive->setText(QStringLiteral("edit_bancdx"), QStringLiteral("2.25"));
    f.drive->tick(QStringLiteral("flag_asino"), false);
    f.drive->click(QStringLiteral("BitBtn1"));
    EXPECT_FALSE(f.dialog.isVisible());
    // Comparing the whole file fixes key order, line ends and the blank line between sections. The
    // typed 2.25 is saved as 2.250, the cleared box as 0, and the item without a category as
    // position 15 with road type -1.
    EXPECT_EQ(testsupport::readBytes(f.pol).toStdString(),
              "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n\r\n"
              "[A1@STRADE]\r\nESISTEREC@=1\r\nTIPOSTRADA@=SENZA CATEGORIA\r\nMARCIAPIEDESX@=0.000\r\nMARCIAPIEDEDX@=0.000\r\n"
              "ALLCURVA@=45.000\r\nSEMICARREG@=3.750\r\nSPARTITRAFFICO@=0.000\r\nBANCHINASX@=1.500\r\nBANCHINADX@=2.250\r\n"
              "VMAX@=100.000\r\nVMIN@=60.000\r\nVINIZ@=100.000\r\nVFIN@=100.000\r\nASINO@=0\r\n"
              "POSIZIONELISTASTRADE@=15\r\nCATEGSTRADA@=-1\r\n\r\n");
    // The exact comparison above shows that this mark adds nothing to the project file itself.
    foundation::TstatoForm state(f.pol);
    EXPECT_FALSE(state.IsConsistentOrNew(QStringLiteral("FormVertici@A1")));
}

TEST(TDialogo_Attributi, TheSavedRoadTypeFollowsTheChosenCategory)
{
    // Pairs of zero-based list position and saved road type. The type is not the position: 12 and
    // 13 both give 7, while 14 gives 6.
    const std::pair<int, int> cases[] = {{12, 7}, {13, 7}, {14, 6}, {8, 4}, {0, 1}, {6, 3}};
    for (const auto &[position, roadType] : cases) {
        // Applying closes the dialog and adds the section, so each case starts from a new file.
        TDialogFixture f;
        f.drive->chooseItem(QStringLiteral("Lista_tipo_strade"), f.item(position));
        f.drive->click(QStringLiteral("BitBtn1"));
        const QByteArray bytes = testsupport::readBytes(f.pol);
        EXPECT_TRUE(bytes.endsWith("POSIZIONELISTASTRADE@=" + QByteArray::number(position) + "\r\nCATEGSTRADA@="
                                   + QByteArray::number(roadType) + "\r\n\r\n"))
            << position << "\n" << bytes.toStdString();
        const TStoredRoadAttributes back = LoadRoadAttributes(f.pol, QStringLiteral("A1"));
        // Exact equality works only while the category's width survives being written with three
        // decimals.
        EXPECT_EQ(back.values.semiCarreg, RoadCategories()[static_cast<std::size_t>(position)].semiCarreg) << position;
        EXPECT_EQ(back.values.vIniz, back.values.vMax) << position;
    }
}

TEST(TDialogo_Attributi, ASavedSectionIsShownAsStoredWithoutApplyingItsCategory)
{
    // The stored name and width let the test notice a category applied on opening. VMAX@ holds a
    // word instead of a number, which must not stop VMIN@ after it from loading.
    TDialogFixture f(kList + "[A1@STRADE]\r\nESISTEREC@=1\r\nTIPOSTRADA@=mia\r\nSEMICARREG@=5.5\r\nVMAX@=cento\r\n"
                             "VMIN@=30\r\nPOSIZIONELISTASTRADE@=8\r\n");
    EXPECT_EQ(f.text("Lista_tipo_strade"), f.item(8));
    EXPECT_EQ(f.text("tipo_strada"), QStringLiteral("mia"));
    EXPECT_EQ(f.text("edit_carr"), QStringLiteral("5.500"));
    EXPECT_EQ(f.text("edit_Vmin"), QStringLiteral("30.000"));
    // A saved section without ASINO@ leaves the box clear, whereas an axis never saved shows it
    // ticked.
    EXPECT_FALSE(f.drive->find<QCheckBox>(QStringLiteral("flag_asino"))->isChecked());

    // Without a stored position the item without a category is shown.
    TDialogFixture g(kList + "[A1@STRADE]\r\nESISTEREC@=1\r\nSEMICARREG@=4\r\n");
    EXPECT_EQ(g.text("Lista_tipo_strade"), QStringLiteral("SENZA CATEGORIA"));
    EXPECT_EQ(g.text("edit_carr"), QStringLiteral("4.000"));
}

TEST(TDialogo_Attributi, AMaximumSpeedBelowTheMinimumIsReportedWhenEitherFieldIsLeft)
{
    // Against the default range of 60 to 100, a maximum of 50 or a minimum of 120 is enough to
    // cross the limits.
    const std::pair<const char *, const char *> cases[] = {{"edit_Vmax", "50"}, {"edit_Vmin", "120"}};
    for (const auto &[field, value] : cases) {
        TDialogFixture f;
        ScriptedDialogs &dialogs = f.dialogs;
        f.drive->setText(QString::fromLatin1(field), QString::fromLatin1(value));
        // The answer is queued before the click, since moving the focus to another field is what
        // raises the message.
        dialogs.expectMessage();
        f.drive->click(QStringLiteral("tipo_strada"));
        ASSERT_FALSE(dialogs.messages().isEmpty()) << field;
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Velocità minima superiore alla massima")) << field;
        EXPECT_EQ(dialogs.shown().last().icon, platform::dialogs::Icon::Critical);
        // The focus must return to the field just left, whichever of the two it was.
        EXPECT_EQ(f.drive->focused()->objectName(), QString::fromLatin1(field));
        EXPECT_TRUE(dialogs.allUsed()) << field;
    }
}

TEST(TDialogo_Attributi, TheRoadPagesShowOnlyForARoadAxis)
{
    for (std::int32_t kind : {0, 1, 2, -1}) {
        TDialogFixture f(kList, kind);
        auto *pages = f.drive->find<QTabWidget>(QStringLiteral("pagine"));
        EXPECT_TRUE(pages->isTabVisible(0));
        EXPECT_EQ(pages->isTabVisible(1), kind == 1) << kind;
    }
}

// Closed as every editor is: with nothing changed the frame's close and Esc close it without a
// question and write nothing (it kept itself open until "Applica" wrote the road's values);
// Enter in a field applies nothing.
TEST(TDialogo_Attributi, ClosingWithNothingChangedAsksAndWritesNothing)
{
    TDialogFixture f;
    // The focus is put in a field first, so that Enter is tested where a dialog could pass it on
    // to a default button.
    f.drive->click(QStringLiteral("tipo_strada"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_TRUE(f.dialog.isVisible());
    f.dialog.close();
    EXPECT_FALSE(f.dialog.isVisible());
    // The same dialog is opened again to try Esc, and the byte comparison below then covers both
    // ways of closing.
    f.dialog.EditAxis(TAxisRecord{5, 1, QStringLiteral("A1"), 1});
    FormDriver(&f.dialog).pressKey(Qt::Key_Escape);
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(testsupport::readBytes(f.pol), kList);
    EXPECT_TRUE(f.dialogs.allUsed());
}
