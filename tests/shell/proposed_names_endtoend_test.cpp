// Names proposed for new rows, on the CAD module from the menus: every editor that proposes a
// name for a new row (stations, readings, points book, axes, traverses, contours, 3D models,
// sections)
// proposes one that no row of it bears, so the proposal confirmed as it stands is taken. A
// number field whose range is used up says so and proposes nothing.
#include "foundation/core/TOPOGTYPES.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAbstractItemModel>
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::FormDriver;

namespace {

QByteArray lines(const QStringList &cells)
{
    QByteArray out;
    for (const QString &c : cells)
        out += c.toLatin1() + "\r\n";
    return out;
}

// Each editor's data holds the name its count would propose first: stations S100 and S200 (a
// row inserted after the first is the second, "S200"; the stations grid shows no heading row), S100's reading P1, points P1..P3, an
// axis "Asse2", a traverse "Poligonale2", a contour "Area2" and a 3D model "Area2" (a row
// inserted after the only one is the second), sections S1, S2 and S1000000 (the counter starts
// at 1; the last at the top of its field).
void layOutTakenNames(const QString &base)
{
    QStringList stations;
    const char *names[] = {"S100", "S200"};
    for (int i = 0; i < 2; ++i)
        stations << QString::number(i + 1) << QString::fromLatin1(names[i]) << "1.500" << "760.000" << "20.000"
                 << QString::number(1000 + 100 * i) + ".000" << "2000.000" << "50.000" << "0.00000" << "";
    testsupport::writeBytes(base + ".STZ", lines(stations));
    testsupport::writeBytes(foundation::StationFileName(base + ".STZ", "S100"),
                            lines({"1", "P1", "50.00000", "100.00000", "35.210", "1.500", "", ""}));
    testsupport::writeBytes(base + ".ENQ", lines({"1", "P1", "1000.000", "2000.000", "100.000", "", "PUNTO", //
                                                  "2", "P2", "1030.000", "2000.000", "101.000", "", "PUNTO", //
                                                  "3", "P3", "1030.000", "2040.000", "102.000", "", "PUNTO"}));
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Asse2\r\nTIPO1=Tracciato stradale\r\n");
    testsupport::writeBytes(base + ".POLTPG", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Poligonale2\r\nTIPO1=Plano altimetrica\r\n");
    testsupport::writeBytes(base + ".ARE", "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=Area2\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=corte\r\n"
                                           "[Area2]\r\nNUM@=3\r\nVERTICE1=P1\r\nTIPOLINEA1=NERA CONTINUA\r\n"
                                           "VERTICE2=P2\r\nTIPOLINEA2=NERA CONTINUA\r\nVERTICE3=P3\r\nTIPOLINEA3=NERA CONTINUA\r\n");
    testsupport::writeBytes(base + ".MODELLI3D", "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=Area2\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=Piazzale\r\n"
                                                 "[Area2]\r\nNUM@=3\r\nVERTICE1=P1\r\nTIPOLINEA1=ROSSA TRATTO\r\n"
                                                 "VERTICE2=P2\r\nTIPOLINEA2=ROSSA TRATTO\r\nVERTICE3=P3\r\nTIPOLINEA3=ROSSA TRATTO\r\n");
    QByteArray sections = "[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n";
    const char *sectionNames[] = {"S1", "S2", "S1000000"};
    for (int i = 1; i <= 3; ++i)
        sections += "[SEZIONE" + QByteArray::number(i) + "]\r\nCODICE=" + QByteArray::number(i) + "\r\nSEZIONE="
                    + sectionNames[i - 1] + "\r\nE1=" + QByteArray::number(1000 + 10 * i) + ".000\r\nN1=1990.000\r\nE2="
                    + QByteArray::number(1000 + 10 * i) + ".000\r\nN2=2010.000\r\nOrigine=10.000\r\n";
    testsupport::writeBytes(base + ".SEZ", sections);
}

QWidget *shown(shell::Tmainform &w, const char *editor)
{
    QWidget *e = w.Editors().Editor(QString::fromLatin1(editor));
    return e && e->isVisible() ? e : nullptr;
}

// How many cells of the grid read `text`.
int cellsReading(const QTableView *grid, const QString &text)
{
    const QAbstractItemModel *m = grid->model();
    int n = 0;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed() == text)
                ++n;
    return n;
}

struct TProposalCase {
    const char *name;
    const char *action;  // the menu item that opens the editor
    const char *editor;  // its window
    const char *grid;    // the grid that takes Insert
    const char *field;   // the edit field that shows the proposal
    const char *station; // readings: the station chosen first
    int pickRow;         // the data row made current first (-1: none)
    const char *newButton; // "Nuovo" where the grid's insert key is another than Insert
    const char *proposal;
};

const TProposalCase kProposals[] = {
    {"stations list", "InputModificasezioni1", "TFormStazioni", "gridStazioni", "Edit_Nome", nullptr, 1, nullptr, "S300"},
    {"readings book", "menuPuntiBattuti", "TFormBattute", "gridbattute", "Edit_punto", "S100", -1, nullptr, "P2"},
    {"points book", "InputmodificaCoordinateENQ1", "TFormCoord", "gridENQ", "Edit_punto", nullptr, -1, nullptr, "P4"},
    {"axes list", "ElencoAssi", "TFormPolig", "gridPolig", "Edit_Nome", nullptr, 1, "new_butt", "Asse3"},
    {"traverses list", "DefTopPol", "TFormPoligTopog", "gridPolig", "Edit_Nome", nullptr, 1, "new_butt", "Poligonale3"},
    {"contours list", "Vertici2", "TFormAree", "gridPolig", "Edit_Nome", nullptr, 1, nullptr, "Area3"},
    {"3D models list", "Modelli3DDTM", "TFormModelli3D", "gridPolig", "Edit_Nome", nullptr, 1, nullptr, "Area3"},
    {"sections book", "PicchettieQuote1", "TFormSEZ", "gridSEZ", "Edit_SEZIONE", nullptr, 1, "new_butt", "S3"},
};

// Opens the editor from its menu item, gives Insert to its grid and answers the proposal shown;
// null editor when it did not come up.
QWidget *insertInEditor(shelltest::TProgramOnModule &program, const TProposalCase &c, QString &proposal)
{
    auto &[folders, w, dialogs] = program;
    w.findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
    QWidget *editor = shown(w, c.editor);
    if (!editor)
        return nullptr;
    FormDriver drive(editor);
    if (c.station)
        drive.chooseItem(QStringLiteral("ComboStazione"), QString::fromLatin1(c.station));
    if (c.pickRow >= 0)
        drive.pickCell(QString::fromLatin1(c.grid), 0, c.pickRow);
    else
        drive.click(QString::fromLatin1(c.grid));
    if (c.newButton)
        drive.click(QString::fromLatin1(c.newButton));
    else
        drive.pressKey(Qt::Key_Insert);
    proposal = drive.text(QString::fromLatin1(c.field));
    return editor;
}

} // namespace

// Mended: "Nuova"/Insert proposed the count's name whatever the editor held ("S200" beside S200,
// "P1" beside the reading P1 and the point P1 of a book read again, "Asse2" beside Asse2), and
// Return refused it ("Esiste gia una Stazione con lo stesso nome", "Esiste gia un punto con lo
// stesso codice"). The proposal skips the names in use and is taken as it stands.
TEST(ProposedNames, EveryEditorProposesANameNotInUseAndTakesItAsItStands)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("nomi"));
    layOutTakenNames(w.BaseName());
    for (const TProposalCase &c : kProposals) {
        SCOPED_TRACE(c.name);
        QString proposal;
        QWidget *editor = insertInEditor(program, c, proposal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(proposal, QString::fromLatin1(c.proposal));
        // Return in the field that has the focus confirms the row: no refusal comes (an
        // unexpected box fails the test) and the grid shows the name.
        FormDriver drive(editor);
        drive.pressKey(Qt::Key_Return);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
        EXPECT_EQ(cellsReading(drive.find<QTableView>(QString::fromLatin1(c.grid)), proposal), 1);
        // Closed with its changes given up, so the next editor starts from the files as laid out.
        editor->hide();
    }
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: the points book opened again proposed the name its count had reached whatever the
// book held ("P1" for a book read anew, the name typed for an earlier point), and with the number
// field at its top (after an import of 1,000,000 points) the name at the top; each was refused on
// confirming. The count moves on past the names in use, and a range used up says so and adds no
// row.
TEST(ProposedNames, APointsBookOpenedAgainOrWithItsNumbersUsedUpProposesNothingTaken)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("nomi"));
    layOutTakenNames(w.BaseName());
    const TProposalCase book = kProposals[2];
    QString proposal;
    QWidget *editor = insertInEditor(program, book, proposal);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(proposal, QStringLiteral("P4"));
    FormDriver drive(editor);
    auto grid = [&drive] { return drive.find<QTableView>(QStringLiteral("gridENQ")); };
    // A name typed over the proposal, ahead of the count; the entry goes on with the next one.
    drive.typeKeys(QStringLiteral("P6"));
    drive.setText(QStringLiteral("Edit_E"), QStringLiteral("10"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(drive.text(QStringLiteral("Edit_punto")), QStringLiteral("P5"));
    drive.click(QStringLiteral("new_butt"));
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    ASSERT_FALSE(editor->isVisible());
    ASSERT_TRUE(testsupport::readBytes(w.BaseName() + ".ENQ").contains("P6"));

    // Opened again, the count at 6: the typed P6 is passed over.
    editor = insertInEditor(program, book, proposal);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(proposal, QStringLiteral("P7"));
    drive.setText(QStringLiteral("Edit_E"), QStringLiteral("20"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(cellsReading(grid(), QStringLiteral("P7")), 1);
    drive.click(QStringLiteral("new_butt"));

    // The number field at its top with that name in the book: no name is left to propose.
    drive.click(QStringLiteral("gridENQ"));
    drive.pressKey(Qt::Key_Insert);
    drive.typeKeys(QStringLiteral("P1000000"));
    drive.setText(QStringLiteral("Edit_E"), QStringLiteral("30"));
    drive.pressKey(Qt::Key_Return);
    drive.click(QStringLiteral("new_butt"));
    ASSERT_EQ(cellsReading(grid(), QStringLiteral("P1000000")), 1);
    drive.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("1000000"));
    const int rows = grid()->model()->rowCount();
    dialogs.expectMessage();
    drive.click(QStringLiteral("gridENQ"));
    drive.pressKey(Qt::Key_Insert);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last(),
              QStringLiteral("Nomi esauriti: nessun nome libero da P1000000 a P1000000; cambiare il prefisso o il numero"));
    EXPECT_EQ(grid()->model()->rowCount(), rows);
    EXPECT_FALSE(drive.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());
    // A lower number finds the names still free.
    drive.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("999999"));
    drive.click(QStringLiteral("gridENQ"));
    drive.pressKey(Qt::Key_Insert);
    EXPECT_EQ(drive.text(QStringLiteral("Edit_punto")), QStringLiteral("P999999"));
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: the sections book with its counter at the top of its field (1,000,000) and S1000000
// in the file proposed S1000000 again, for "Nuova" and for copies, and confirming it was refused
// ("Esiste già una sezione con questo nome"). The range used up is said, as the points book says
// it, and no row is added.
TEST(ProposedNames, ASectionsBookWithItsNumbersUsedUpAddsNoSectionAndSaysSo)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("nomi"));
    layOutTakenNames(w.BaseName());
    const TProposalCase book = kProposals[7];
    ASSERT_STREQ(book.editor, "TFormSEZ");
    w.findChild<QAction *>(QString::fromLatin1(book.action))->trigger();
    QWidget *editor = shown(w, book.editor);
    ASSERT_NE(editor, nullptr);
    FormDriver drive(editor);
    auto grid = [&drive] { return drive.find<QTableView>(QStringLiteral("gridSEZ")); };
    const int rows = grid()->model()->rowCount();
    // A pick in the grid shows the section in the CAD window, which takes the activation: the
    // user comes back to the window to type the number.
    auto typeNumber = [&](const QString &number) {
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        drive.setText(QStringLiteral("SPin_sezioni"), number);
    };
    drive.pickCell(QStringLiteral("gridSEZ"), 0, 1);
    typeNumber(QStringLiteral("1000000"));
    const QString exhausted =
        QStringLiteral("Nomi esauriti: nessun nome libero da S1000000 a S1000000; cambiare il prefisso o il numero");

    // "Nuova".
    dialogs.expectMessage();
    drive.click(QStringLiteral("new_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), exhausted);
    EXPECT_EQ(grid()->model()->rowCount(), rows);
    EXPECT_EQ(cellsReading(grid(), QStringLiteral("S1000000")), 1);
    EXPECT_FALSE(drive.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());

    // Two copies of S1: no name for either.
    dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [](QDialog &d) {
        FormDriver copy(&d);
        copy.setText(QStringLiteral("Offset"), QStringLiteral("5"));
        copy.setText(QStringLiteral("Ncopie"), QStringLiteral("2"));
        copy.click(QStringLiteral("OKBtn"));
    });
    dialogs.expectMessage();
    drive.pickCell(QStringLiteral("gridSEZ"), 0, 1);
    drive.click(QStringLiteral("Copia_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), exhausted);
    EXPECT_EQ(grid()->model()->rowCount(), rows);
    EXPECT_EQ(cellsReading(grid(), QStringLiteral("S1000000")), 1);

    // A lower number finds the names still free.
    typeNumber(QStringLiteral("999999"));
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(drive.text(QStringLiteral("Edit_SEZIONE")), QStringLiteral("S999999"));
    EXPECT_EQ(grid()->model()->rowCount(), rows + 1);
    EXPECT_TRUE(dialogs.allUsed());
    editor->hide();
}
