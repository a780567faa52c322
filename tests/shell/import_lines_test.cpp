// The field books that replace the survey name the lines they leave out before the old survey
// goes: the handheld's book and the cadastral book. Given up at that box, the survey stays.
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;
namespace dialogs = platform::dialogs;

namespace {

// The station name OLD is the marker the tests look for afterwards. While it is in the .STZ file
// the old survey is still there, and once an import has gone through it must be gone.
const QByteArray kOldStz = "1\r\nOLD\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n";

// Does nothing when the readings editor does not exist, so it can be called whether or not the
// import opened one.
void hideReadings(Tmainform &w)
{
    if (QWidget *readings = w.Editors().Editor("TFormBattute"))
        readings->hide();
}

} // namespace

// Runs the same import twice on one project, first answering No at the box of left-out lines, then
// Yes. The second reading of point 102 has the letter O twice in its zenith, "1OO.00000", so that
// field is not a number, while the reading of point 101 is sound.
TEST(ImportLines, TheHandheldBookNamesItsUnreadableReadingBeforeTheSurveyGoes)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("h"));
    const QString base = fx.project("h");
    // The old survey has to be on disk under the project's base name before the import starts, or
    // there would be nothing to replace or to keep.
    testsupport::writeBytes(base + ".STZ", kOldStz);
    // Line 3: the zenith does not read.
    testsupport::writeBytes(fx.project("palm.EWR"), "1|S1|1.550|20.000|760.000|10.000|20.000|30.000|0.00000|\r\n"
                                                    "2|101|100.00000|100.00000|10.000|1.300|0||\r\n"
                                                    "2|102|120.00000|1OO.00000|12.000|1.300|0||\r\n");
    // Answers are queued in the order the boxes come up and before the trigger, because the import
    // asks its questions while trigger() is still running.
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(dialogs::Kind::OpenFile, fx.project("palm.EWR"));
    dialogs.expectMessage(dialogs::No); // the lines left out: give up
    item(w, "ImportazionedaPalmareNRP1")->trigger();
    // Stops the test here if the import asked less than was queued, as the last message would then
    // belong to some other box.
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), "Righe scartate: 1\nRiga 3: numeri non leggibili\n\n"
                                         "Proseguire senza queste righe ? Il rilievo esistente sara' sostituito");
    EXPECT_EQ(testsupport::readBytes(base + ".STZ"), kOldStz);

    // Gone on with, the book comes in without that reading.
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(dialogs::Kind::OpenFile, fx.project("palm.EWR"));
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectMessage(); // the station count
    item(w, "ImportazionedaPalmareNRP1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    // The last message is now the station count, since the import went on past the box of left-out
    // lines.
    EXPECT_EQ(dialogs.messages().last(), " Trovate n. 1 Stazioni - Continuo la decodifica delle battute");
    EXPECT_FALSE(testsupport::readBytes(base + ".STZ").contains("OLD"));
    // Readings are kept in one file per station, named after it, here S1 from the first row of the
    // book.
    const QByteArray readings = testsupport::readBytes(base + ".^STAZ##S1");
    EXPECT_TRUE(readings.contains("101\r\n")) << readings.toStdString();
    // The line end in the pattern ties the match to the end of a line, so 102 is not found inside
    // a longer field.
    EXPECT_FALSE(readings.contains("102\r\n"));
    hideReadings(w);
    dialogs.expectMessage(dialogs::Yes);
}

// Same two passes for the cadastral book. Here the bad field is the angle "5O.00000", with a
// letter O, in the row for PF1.
TEST(ImportLines, TheCadastralBookNamesItsUnreadableReadingRowBeforeTheSurveyGoes)
{
    TShellFixture fx;
    Tmainform w;
    w.FirstIdle();
    testsupport::AttachChannel(fx.cad);
    testsupport::ScriptedDialogs dialogs;
    createProject(w, dialogs, fx.project("p"));
    const QString base = fx.project("p");
    testsupport::writeBytes(base + ".STZ", kOldStz);
    // Row 5 is a reading whose angle does not read; rows 1 and 6 are rows the survey does not hold.
    const QString book = fx.project("libretto.DAT");
    testsupport::writeBytes(book, "0|TESTATA|prova|\r\n"
                                  "9|a|b|c|d|10.00|\r\n"
                                  "1|S1|1.500|prima|\r\n"
                                  "2|S2|0.00000|100.00000|100.000|1.500|\r\n"
                                  "2|PF1|5O.00000|100.00000|70.711|0.000|fiduciale|\r\n"
                                  "3|riga tre|\r\n");
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(book, 1);
    dialogs.expectMessage(dialogs::No);
    item(w, "InputPregeo")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    // The count stays at 1 although the survey holds neither the heading row nor the "3|" row:
    // only the reading that could not be read is reported, by its row in the file.
    EXPECT_EQ(dialogs.messages().last(), "Righe scartate: 1\nRiga 5: numeri non leggibili\n\n"
                                         "Proseguire senza queste righe ? Il rilievo esistente sara' sostituito");
    EXPECT_EQ(testsupport::readBytes(base + ".STZ"), kOldStz);

    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(book, 1);
    // After this Yes the import carries on, and three more boxes follow in this order.
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectMessage(); // offsets found
    dialogs.expectMessage(); // contours found
    dialogs.expectMessage(); // stations found
    item(w, "InputPregeo")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_FALSE(testsupport::readBytes(base + ".STZ").contains("OLD"));
    const QByteArray readings = testsupport::readBytes(base + ".^STAZ##S1");
    // S2, sighted from S1 in row 4, comes in as a reading of S1, while PF1 from row 5 does not.
    EXPECT_TRUE(readings.contains("S2\r\n")) << readings.toStdString();
    EXPECT_FALSE(readings.contains("PF1\r\n"));
    hideReadings(w);
    dialogs.expectMessage(dialogs::Yes);
}
