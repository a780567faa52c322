#include "survey/forms/d_TipiWild.h"

#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QRadioButton>
#include <gtest/gtest.h>

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

TEST(TDialogoTipoWild, OpensOnPolarReadingsAndReturnsTheChosenKind)
{
    ScriptedDialogs dialogs;
    for (int kind = 0; kind < 3; ++kind) {
        dialogs.expectForm("DialogoTipoWild", [kind](QDialog &d) {
            FormDriver f(&d);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Registratori Wild"));
            EXPECT_TRUE(f.find<QRadioButton>("TipoDatiWild_0")->isChecked());
            if (kind > 0)
                f.click(QStringLiteral("TipoDatiWild_%1").arg(kind));
            f.click("BitBtn1");
        });
        EXPECT_EQ(survey::AskWildDataKind(), kind);
    }
    EXPECT_TRUE(dialogs.allUsed());
}

#include "survey/forms/d_input_tacheometro.h"

#include "support/core/qtprinters.h"
#include "support/core/testsupport.h"

#include <QTableWidget>
#include <QTemporaryDir>

namespace {
QString cell(FormDriver &f, int row, int col)
{
    const QTableWidgetItem *item = f.find<QTableWidget>("griglia_dati")->item(row, col);
    return item ? item->text() : QString();
}
void type(FormDriver &f, int row, int col, const QString &text)
{
    f.pickCell("griglia_dati", col, row);
    f.pressKey(Qt::Key_F2);
    f.typeKeys(text);
    f.pressKey(Qt::Key_Return);
}
} // namespace

TEST(Tdialogo_tacheo, TypedSightingsBecomeTheFieldBookAndTheGridFile)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    const QString gridFile = dir.filePath("RIL.$$T");
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_tacheo", [](QDialog &d) {
        FormDriver f(&d);
        type(f, 0, 0, "s1");
        f.pickCell("griglia_dati", 1, 0); // empty: the last stadia constant
        EXPECT_EQ(cell(f, 0, 1), QStringLiteral("100.000"));
        type(f, 0, 2, "1.6");
        type(f, 0, 3, "P 101"); // the blank is dropped
        type(f, 0, 5, "100");
        EXPECT_EQ(cell(f, 0, 3), QStringLiteral("P101"));
        type(f, 0, 6, "1.000");
        type(f, 0, 7, "1.500");
        f.pickCell("griglia_dati", 8, 0); // the readings swap, the middle one follows
        EXPECT_EQ(cell(f, 0, 6), QStringLiteral("1.500"));
        EXPECT_EQ(cell(f, 0, 7), QStringLiteral("1.000"));
        EXPECT_EQ(cell(f, 0, 8), QStringLiteral("1.250"));
        f.pickCell("griglia_dati", 0, 1); // the next row takes the station
        EXPECT_EQ(cell(f, 1, 0), QStringLiteral("s1"));
        f.click("Butt_esegui");
    });
    ASSERT_TRUE(survey::RunTacheometerInput(book, gridFile));
    const QByteArray bytes = testsupport::readBytes(book);
    EXPECT_EQ(bytes, QByteArray("1|S1|1.600|20|760|0.000|0.00|0.00|0.00|\r\n2|P101|0.00000|100.00000|50.000|1.250|0||\r\n"
                                "2||0.00000|0.00000|0.000|0.000|0||\r\n"));
    EXPECT_EQ(testsupport::readBytes(gridFile).count("\r\n"), 29990);

    // "Annulla" writes nothing; the grid comes back from its file.
    dialogs.expectForm("dialogo_tacheo", [](QDialog &d) {
        FormDriver f(&d);
        f.click("butt_annulla");
    });
    const QByteArray before = testsupport::readBytes(book);
    EXPECT_FALSE(survey::RunTacheometerInput(book, gridFile));
    EXPECT_EQ(testsupport::readBytes(book), before);
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(Tdialogo_tacheo, ColumnsWidenToWhatIsTyped)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_tacheo", [](QDialog &d) {
        FormDriver f(&d);
        auto *grid = f.find<QTableWidget>("griglia_dati");
        // An azimuth with four decimals, a long point name, a national-grid easting as a note.
        for (const auto &[col, text] : {std::pair{4, QStringLiteral("359.9999")}, std::pair{3, QStringLiteral("PICCHETTO12")},
                                        std::pair{9, QStringLiteral("1000000.000")}}) {
            type(f, 0, col, text);
            // The columns are fitted once the event loop turns.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            ASSERT_EQ(cell(f, 0, col), text);
            EXPECT_GE(grid->columnWidth(col), grid->fontMetrics().horizontalAdvance(text) + 6) << col;
        }
        f.click("butt_annulla");
    });
    EXPECT_FALSE(survey::RunTacheometerInput(dir.filePath("RIL.$XX"), dir.filePath("RIL.$$T")));
    EXPECT_TRUE(dialogs.allUsed());
}

#include "foundation/core/U_Stato_form.h"
#include "survey/comm_fixture.h"
#include "survey/core/RecorderImport.h"
#include "survey/forms/d_registratori.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

using survey::ImportRecorderFile;
using survey::RecorderFileFilter;
using survey::RecorderModel;
using survey::RecorderModelCount;

namespace {

QString recorderFile(const char *relative)
{
    return testsupport::dataPath(QStringLiteral("recorders/") + QLatin1String(relative));
}

QByteArray goldenBook(const char *name)
{
    return testsupport::readBytes(recorderFile("golden/") + QLatin1String(name)).replace("\r\n", "\n").replace("\n", "\r\n");
}

// RILIEVO.gsi holds readings only (CR line ends); behind a set-up line of station S1 its
// readings reach the project.
QString stationedRilievo(const QTemporaryDir &dir)
{
    const QString file = dir.filePath("RILIEVO_S1.gsi");
    testsupport::writeBytes(file, "410001+00000001 42....+000000S1 43....+00001550\r"
                                      + testsupport::readBytes(recorderFile("leica_gsi/RILIEVO.gsi")));
    return file;
}

QByteArray stationedRilievoBook()
{
    return "1|S1|1.550|20.000|760.000|0.000|0.000|0.000|0.00000|\r\n" + goldenBook("RILIEVO.txt");
}

void polarReadings(ScriptedDialogs &dialogs)
{
    dialogs.expectForm("DialogoTipoWild", [](QDialog &d) { FormDriver(&d).click("BitBtn1"); });
}

} // namespace

// A file chosen under a model's filter is converted by that model; leaving with "Esci" keeps
// the field book and the model for the next time.
TEST(Tdialogo_rec, AFileIsConvertedByTheModelOfItsFilter)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento.configurato = true;
    foundation::configStrumento.idstrumento = 17;
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    const QString file = stationedRilievo(dir);
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        auto *models = f.find<QComboBox>("scelta_rec");
        ASSERT_EQ(models->count(), RecorderModelCount);
        for (int m = 1; m <= RecorderModelCount; ++m)
            EXPECT_EQ(models->itemText(m - 1), QLatin1String(RecorderModel(m)->listText));
        EXPECT_EQ(models->currentIndex(), 16);
        EXPECT_EQ(f.text("StatusBar1"), "Apri un file ");
        dialogs.expectFile(file, 14); // the user turned to the Leica filter
        dialogs.expectMessage(platform::dialogs::Yes);
        polarReadings(dialogs);
        f.click("apri_butt");
        EXPECT_EQ(models->currentIndex(), 13);
        EXPECT_EQ(d.windowTitle(), "Lettura dati da registratore- " + file);
        EXPECT_EQ(f.text("StatusBar1"), "File convertito - Ok - Stazioni: 1, letture: 23, righe scartate: 0");
        // The bar shows the whole file read.
        auto *bar = f.find<QProgressBar>("livello");
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_TRUE(f.find<QPlainTextEdit>("memodati")->toPlainText().trimmed().startsWith("410001"));
        f.click("esci_butt");
    });
    ASSERT_TRUE(ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    const auto &open = dialogs.shown()[1];
    EXPECT_EQ(open.filter, RecorderFileFilter());
    EXPECT_EQ(open.filterIndex, 17); // the stored model's filter preselected
    EXPECT_EQ(dialogs.shown()[2].text, "Vuoi proseguire con la estrazione del file ?");
    EXPECT_EQ(testsupport::readBytes(book), stationedRilievoBook());
    EXPECT_EQ(foundation::configStrumento.idstrumento, 14);
}

// Without a model nothing is converted; a model that does not fit the data says so and the
// user converts again with another; "No" to the question converts nothing.
TEST(Tdialogo_rec, ModelsThatDoNotFitAreReportedAndAnotherMayBeTried)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento.configurato = true;
    foundation::configStrumento.idstrumento = 0;
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        EXPECT_EQ(f.find<QComboBox>("scelta_rec")->currentIndex(), -1);
        dialogs.expectMessage();
        f.click("conv_butt");
        EXPECT_EQ(dialogs.messages().last(), "Bisogna prima seleziona il modello di registratore");

        dialogs.expectFile(recorderFile("leica_gsi/RILIEVO.gsi"), 17);
        dialogs.expectMessage(platform::dialogs::Yes);
        dialogs.expectMessage();
        f.click("apri_butt");
        // A GSI file read as a tagged Topcon stream yields no reading: refused, not converted.
        EXPECT_TRUE(dialogs.messages().last().startsWith("Nessuna lettura valida nel file\nStazioni: 0, letture: 0"))
            << dialogs.messages().last().toStdString();
        EXPECT_TRUE(f.text("StatusBar1").startsWith("Errore formato file - Stazioni: 0, letture: 0"));

        f.chooseItem("scelta_rec", QLatin1String(RecorderModel(14)->listText));
        dialogs.expectMessage(platform::dialogs::No);
        f.click("conv_butt");
        EXPECT_TRUE(f.text("StatusBar1").startsWith("Errore formato file"));
        // Read by its own model the file's readings reach no station (no set-up line): nothing
        // the project could take, so no "Ok" and nothing to save.
        dialogs.expectMessage(platform::dialogs::Yes);
        polarReadings(dialogs);
        dialogs.expectMessage();
        f.click("conv_butt");
        EXPECT_EQ(dialogs.messages().last(), "Nessuna stazione nel file\nStazioni: 0, letture: 23, senza stazione: 23, righe scartate: 0");
        EXPECT_EQ(dialogs.shown().last().icon, platform::dialogs::Icon::Critical);
        EXPECT_EQ(f.text("StatusBar1"), "Errore formato file - Stazioni: 0, letture: 23, senza stazione: 23, righe scartate: 0");

        // The same readings behind a set-up convert.
        dialogs.expectFile(stationedRilievo(dir), 14);
        dialogs.expectMessage(platform::dialogs::Yes);
        polarReadings(dialogs);
        f.click("apri_butt");
        EXPECT_EQ(f.text("StatusBar1"), "File convertito - Ok - Stazioni: 1, letture: 23, righe scartate: 0");
        f.click("esci_butt");
    });
    ASSERT_TRUE(ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(book), stationedRilievoBook());

    // Left after the refusal, the field book is empty.
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        dialogs.expectFile(recorderFile("leica_gsi/RILIEVO.gsi"), 14);
        dialogs.expectMessage(platform::dialogs::Yes);
        polarReadings(dialogs);
        dialogs.expectMessage();
        f.click("apri_butt");
        EXPECT_TRUE(f.text("StatusBar1").startsWith("Errore formato file"));
        dialogs.expectMessage(platform::dialogs::Yes); // leave without an import
        f.click("esci_butt");
    });
    EXPECT_FALSE(ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(book), QByteArray());
}

namespace {

// A recorder file of model 20 opened in the dialog is refused with a message beginning with
// `message`, and the field book is left empty.
void expectRefused(const char *file, const QString &message)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento.configurato = true;
    foundation::configStrumento.idstrumento = 20;
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    testsupport::writeBytes(book, "old");
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        dialogs.expectFile(recorderFile(file), 20);
        dialogs.expectMessage(platform::dialogs::Yes);
        dialogs.expectMessage();
        f.click("apri_butt");
        EXPECT_TRUE(dialogs.messages().last().startsWith(message)) << dialogs.messages().last().toStdString();
        EXPECT_TRUE(f.text("StatusBar1").startsWith("Errore formato file"));
        dialogs.expectMessage(platform::dialogs::Yes); // leave without an import
        f.click("esci_butt");
    });
    EXPECT_FALSE(ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(book), QByteArray());
}

} // namespace

// A file declaring a unit the conversion cannot convert is refused with the unit named and
// leaves the field book empty, as does a file with no valid reading.
TEST(Tdialogo_rec, AFileOfAnUnknownUnitIsRefusedAndNothingIsSaved)
{
    expectRefused("units/nikon_bad_angle.raw",
                  "Unita' di misura dichiarata nel file non convertibile : Angle Units: Radians\nStazioni: 0, letture: 0");
}

// Leaving without a conversion asks first; the import then reports false and leaves an empty
// field book.
TEST(Tdialogo_rec, LeavingWithoutAConversionAsksAndLeavesAnEmptyBook)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento = foundation::TconfigStrumento();
    foundation::configStrumento.idstrumento = 9; // not configured: model 1
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    testsupport::writeBytes(book, "old");
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        EXPECT_EQ(f.find<QComboBox>("scelta_rec")->currentIndex(), 0);
        dialogs.expectMessage(platform::dialogs::No);
        f.click("esci_butt");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(dialogs.messages().last(), "Vuoi abbandonare senza avere importato alcun file ?");
        EXPECT_EQ(dialogs.shown().last().icon, platform::dialogs::Icon::Warning);
        dialogs.expectMessage(platform::dialogs::Yes);
        f.click("esci_butt");
    });
    EXPECT_FALSE(ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(book), QByteArray());
    EXPECT_TRUE(foundation::configStrumento.configurato);
    EXPECT_EQ(foundation::configStrumento.idstrumento, 1);
}

// "Acquisisci" captures what the instrument sends through the port dialog into the ".$C$"
// file; "Converti file" then converts the capture without asking.
TEST(Tdialogo_rec, ACaptureFromThePortIsConvertedWithoutTheQuestion)
{
    testsupport::Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento.configurato = true;
    foundation::configStrumento.idstrumento = 14;
    foundation::configStrumento.deviceporta = pty.path;
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    const QByteArray sent = testsupport::readBytes(stationedRilievo(dir)); // CR line ends
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        dialogs.expectForm("dialogo_porte", [&](QDialog &port) {
            FormDriver p(&port);
            EXPECT_EQ(p.text("EditDevName"), pty.path);
            dialogs.expectMessage(); // a pseudo-terminal has no DTR line to set
            p.click("ButtonOpen");
            EXPECT_TRUE(dialogs.messages().last().startsWith("Async32 error: ")) << dialogs.messages().last().toStdString();
            ASSERT_EQ(::write(pty.master, sent.constData(), sent.size()), sent.size());
            auto *text = p.find<QPlainTextEdit>("memo2");
            EXPECT_TRUE(testsupport::processUntil([&] { return text->toPlainText().count('\n') >= sent.count('\r'); }));
            p.click("butt_salva");
        });
        f.click("butt_seriale");
        ASSERT_TRUE(QFileInfo::exists(dir.filePath("RIL.$C$")));
        polarReadings(dialogs);
        f.click("conv_butt");
        EXPECT_EQ(d.windowTitle(), "Acquisizione diretta da strumento");
        EXPECT_EQ(f.text("StatusBar1"), "File convertito - Ok - Stazioni: 1, letture: 23, righe scartate: 0");
        f.click("esci_butt");
    });
    ASSERT_TRUE(ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().filter("Vuoi proseguire").size(), 0);
    EXPECT_EQ(testsupport::readBytes(book), stationedRilievoBook());
}

// A declared DDD.MMSS angle whose minutes or seconds reach 60 refuses the file, naming its line
// (line 6: SS,3,...,201.2766, 27' 66") and the unit, and leaves the field book empty.
TEST(Tdialogo_rec, ANonSexagesimalAngleIsRefusedWithItsLine)
{
    expectRefused("units/nikon_not_sexagesimal.raw", "Valore angolare non sessagesimale alla riga 6 : DDD.MMSS\n");
}

// A status line longer than the screen is wide (a file with every kind of line left out or
// questionable) wraps in the dialog, which keeps its width.
TEST(Tdialogo_rec, ALongStatusLineKeepsTheDialogOnTheScreen)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    foundation::configStrumento.configurato = true;
    foundation::configStrumento.idstrumento = 5;
    QTemporaryDir dir;
    const QString file = dir.filePath("RIL.GEO");
    // A thousand of each: readings before any station, sightings repeated, level sightings,
    // lines of no label, unreadable numbers, points without measures; and a station without
    // a name.
    QByteArray text = "2=\r\n3=1.5\r\n5=9\r\n7=1\r\n8=100\r\n9=1\r\n";
    for (int i = 0; i < 1000; ++i)
        text.prepend("5=B" + QByteArray::number(i) + "\r\n7=10\r\n9=5\r\n");
    text += "2=S1\r\n3=1.5\r\n";
    for (int i = 0; i < 1000; ++i)
        text += "5=1\r\n7=10\r\n8=100\r\n9=5\r\n5=H" + QByteArray::number(i) + "\r\n7=20\r\n11=5\r\nxyz\r\n5=N"
                + QByteArray::number(i) + "\r\n7=abc\r\n5=E" + QByteArray::number(i) + "\r\n";
    testsupport::writeBytes(file, text);
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        const int width = d.frameGeometry().width();
        ASSERT_LE(width, 1280);
        dialogs.expectFile(file, 5);
        dialogs.expectMessage(platform::dialogs::Yes);
        dialogs.expectMessage(platform::dialogs::Yes); // go on without the lines left out
        f.click("apri_butt");
        // The dialog lays itself out again for the new status.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QString status = f.text("StatusBar1");
        ASSERT_TRUE(status.startsWith("File convertito - Ok - ")) << status.toStdString();
        // Wider than the dialog, and than the screen the program was seen on.
        const int needs = f.find<QLabel>("StatusBar1")->fontMetrics().horizontalAdvance(status);
        ASSERT_GT(needs, std::max(width, 1280)) << needs << " " << status.toStdString();
        EXPECT_EQ(d.frameGeometry().width(), width);
        EXPECT_LE(d.minimumSizeHint().width(), 1280);
        f.click("esci_butt");
    });
    ASSERT_TRUE(ImportRecorderFile(dir.filePath("RIL.$XX")));
    EXPECT_TRUE(dialogs.allUsed());
}
