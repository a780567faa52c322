// Every model of the recorder import window, given a file with one reading whose value does
// not read: the box names that line before anything is written, and "No" there gives the
// import up with the field book left empty.
#include "survey/forms/d_registratori.h"

#include "foundation/core/U_Stato_form.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
namespace dialogs = platform::dialogs;

namespace {

struct TBadReadingFile {
    QString path;
    int line = 0;
};

// The sample with a bad reading of each model (recorders/bad_reading/model-NN-line-L.txt).
std::map<int, TBadReadingFile> badReadingFiles()
{
    std::map<int, TBadReadingFile> files;
    const QDir dir(testsupport::dataPath(QStringLiteral("recorders/bad_reading")));
    const QRegularExpression name(QStringLiteral("^model-(\\d+)-line-(\\d+)\\.txt$"));
    for (const QString &file : dir.entryList(QDir::Files))
        if (const auto m = name.match(file); m.hasMatch())
            files[m.captured(1).toInt()] = {dir.filePath(file), m.captured(2).toInt()};
    return files;
}

// The window's model list, as the user sees it: the families of the import.
QStringList modelList()
{
    QStringList models;
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        auto *list = FormDriver(&d).find<QComboBox>("scelta_rec");
        for (int i = 0; i < list->count(); ++i)
            models << list->itemText(i);
        dialogs.expectMessage(dialogs::Yes); // leave without an import
        FormDriver(&d).click("esci_butt");
    });
    QTemporaryDir dir;
    survey::ImportRecorderFile(dir.filePath("RIL.$XX"));
    return models;
}

} // namespace

TEST(RecorderImportLines, EveryModelNamesTheLineOfItsBadReadingAndMayBeGivenUp)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    const auto files = badReadingFiles();
    const QStringList models = modelList();
    ASSERT_FALSE(models.isEmpty());
    for (int model = 1; model <= models.size(); ++model) {
        SCOPED_TRACE(models[model - 1].toStdString());
        const auto it = files.find(model);
        ASSERT_NE(it, files.end()) << "no sample with a bad reading for the model";
        QTemporaryDir dir;
        const QString book = dir.filePath("RIL.$XX");
        testsupport::writeBytes(book, "old");
        ScriptedDialogs dialogs;
        QString box;
        dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
            FormDriver f(&d);
            dialogs.expectFile(it->second.path, model);
            dialogs.expectMessage(dialogs::Yes); // extract the file
            if (model == 14)
                dialogs.expectForm("DialogoTipoWild", [](QDialog &k) { FormDriver(&k).click("BitBtn1"); });
            dialogs.expectMessage(dialogs::No); // the lines left out: give the import up
            f.click("apri_butt");
            box = dialogs.messages().last();
            EXPECT_TRUE(f.text("StatusBar1").startsWith("Importazione annullata - ")) << f.text("StatusBar1").toStdString();
            dialogs.expectMessage(dialogs::Yes); // leave without an import
            f.click("esci_butt");
        });
        EXPECT_FALSE(survey::ImportRecorderFile(book));
        EXPECT_TRUE(dialogs.allUsed());
        EXPECT_TRUE(box.startsWith("Righe scartate: ")) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("\nRiga %1: ").arg(it->second.line))) << box.toStdString();
        EXPECT_TRUE(box.endsWith("Proseguire senza queste righe ? Il rilievo esistente sara' sostituito")) << box.toStdString();
        EXPECT_EQ(testsupport::readBytes(book), QByteArray());
    }
}

// "Si" to the box converts the file without the lines named, counted in the status.
TEST(RecorderImportLines, GoingOnWritesTheReadingsThatReadAndCountsTheLinesLeftOut)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    const QString file = testsupport::dataPath("recorders/bad_reading/model-03-line-3.txt");
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        dialogs.expectFile(file, 3);
        dialogs.expectMessage(dialogs::Yes);
        dialogs.expectMessage(dialogs::Yes);
        f.click("apri_butt");
        EXPECT_EQ(dialogs.messages().last(), "Righe scartate: 1\nRiga 3: numeri non leggibili\n\n"
                                             "Proseguire senza queste righe ? Il rilievo esistente sara' sostituito");
        EXPECT_EQ(f.text("StatusBar1"), "File convertito - Ok - Stazioni: 1, letture: 2, righe scartate: 1 (numeri non leggibili: 1)");
        f.click("esci_butt");
    });
    ASSERT_TRUE(survey::ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    const QString written = QString::fromLatin1(testsupport::readBytes(book));
    EXPECT_TRUE(written.contains("2|P1|") && written.contains("2|P3|")) << written.toStdString();
    EXPECT_FALSE(written.contains("2|P2|"));
}

// A GSI file whose last line is cut inside its distance word: that reading is named and not
// written (it would read as a distance of 0.000); a code block of a kind the conversion does
// not take is counted as a record not used.
TEST(RecorderImportLines, AGsiLineCutInsideItsDistanceIsNamed)
{
    testsupport::Restore<foundation::TconfigStrumento> keep(foundation::configStrumento);
    QTemporaryDir dir;
    const QString book = dir.filePath("RIL.$XX");
    const QString file = dir.filePath("tagliato.gsi");
    testsupport::writeBytes(file, "410001+00000001 42....+000000S1 43....+00001500\r\n"
                                  "510001+00000001 52....+00000017\r\n"
                                  "110001+00000101 21.322+03496940 22.322+09364360 31..00+00030485\r\n"
                                  "110002+00000102 21.322+02179330 22.322+09442590 31..00+000");
    ScriptedDialogs dialogs;
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        dialogs.expectFile(file, 14);
        dialogs.expectMessage(dialogs::Yes);
        dialogs.expectForm("DialogoTipoWild", [](QDialog &k) { FormDriver(&k).click("BitBtn1"); });
        dialogs.expectMessage(dialogs::Yes);
        f.click("apri_butt");
        EXPECT_EQ(dialogs.messages().last(), "Righe scartate: 1\nRiga 4: numeri non leggibili\n\n"
                                             "Proseguire senza queste righe ? Il rilievo esistente sara' sostituito");
        EXPECT_EQ(f.text("StatusBar1"), "File convertito - Ok - Stazioni: 1, letture: 1, righe scartate: 1 (numeri non leggibili: 1)"
                                        ", record non usati: 1");
        f.click("esci_butt");
    });
    ASSERT_TRUE(survey::ImportRecorderFile(book));
    EXPECT_TRUE(dialogs.allUsed());
    const QString written = QString::fromLatin1(testsupport::readBytes(book));
    EXPECT_TRUE(written.contains("2|101|")) << written.toStdString();
    EXPECT_FALSE(written.contains("2|102|")) << written.toStdString();
}
