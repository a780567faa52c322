// The recorder import on a disk that refuses its writes, as a user meets it: a recorder file
// converted ("File convertito - Ok"), then "Esci". A field book or a survey that cannot be written
// keeps the recorder window with its conversion and leaves the old survey as it was.
#include "crash_walk.h"
#include "shell/ProjectFiles.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace shelltest;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using Way = testsupport::UnwritableFolder::Way;

namespace {

struct TRecorderProject {
    TShellFixture fx;
    testsupport::Restore<foundation::TconfigStrumento> keep{foundation::configStrumento};
    Tmainform w;
    ScriptedDialogs dialogs;
    QString base, recorderFile;
    // The survey the import replaces: a station with its readings, the points book, the contours
    // and the offsets.
    const std::map<QString, QByteArray> survey = {
        {".STZ", "1\r\nOLD\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n"},
        {".^STAZ##OLD", "1\r\nP1\r\n100.00000\r\n100.00000\r\n20.000\r\n1.500\r\n\r\n"},
        {".ENQ", "1\r\nP1\r\n1020.000\r\n2000.000\r\n100.000\r\n\r\n\r\n"},
        {".ARE", "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=Lotto\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=corte\r\n"},
        {".TOPOGRAFIA", "[SQUADRI]\r\nNUM@=0\r\n"},
    };

    TRecorderProject()
    {
        foundation::configStrumento = foundation::TconfigStrumento();
        w.FirstIdle();
        testsupport::AttachChannel(fx.cad);
        createProject(w, dialogs, fx.project("rec"));
        base = w.BaseName();
        for (const auto &[ext, bytes] : survey)
            testsupport::writeBytes(base + ext, bytes);
        // A SOKKISHA -1 file: station S1, point A1 read 20 m away.
        recorderFile = fx.project("campagna.rec");
        testsupport::writeBytes(recorderFile, "1,S1,1.500,2000.000,1000.000,100.000,\n2,A1,20.000,100.0000,100.0000,1.500,\n");
    }

    // "Importazione dati da registratore" with the survey's replacement agreed and the file
    // converted; `leave` then works the recorder window.
    void import(const std::function<void(QDialog &, FormDriver &)> &leave)
    {
        dialogs.expectMessage(platform::dialogs::Yes); // the survey is replaced
        dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
            FormDriver f(&d);
            dialogs.expectFile(recorderFile, 3);
            dialogs.expectMessage(platform::dialogs::Yes); // the conversion goes on
            f.click("apri_butt");
            ASSERT_TRUE(f.text("StatusBar1").startsWith("File convertito - Ok")) << f.text("StatusBar1").toStdString();
            leave(d, f);
        });
        item(w, "import_dati")->trigger();
    }

    // The survey's files as the project held them: none changed, none gone.
    ::testing::AssertionResult surveyAsItWas() const
    {
        for (const auto &[ext, bytes] : survey)
            if (testsupport::readBytes(base + ext) != bytes)
                return ::testing::AssertionFailure() << (base + ext).toStdString() << " changed or gone";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// Mended: the field book that could not be written was told in one box and the recorder window
// was gone with its conversion. It stays, converted, and its next "Esci" imports.
TEST(RecorderImportSaves, TheRecorderWindowStaysWithItsConversionWhenItsFieldBookCannotBeWritten)
{
    for (const Way way : {Way::ReadOnly, Way::FullDisk}) {
        SCOPED_TRACE(way == Way::ReadOnly ? "read-only" : "full disk");
        TRecorderProject p;
        if (!testsupport::UnwritableFolder(p.fx.project(""), way).isActive())
            GTEST_SKIP() << "no way to make the folder unwritable here";
        p.import([&](QDialog &d, FormDriver &f) {
            {
                const testsupport::UnwritableFolder unwritable(QFileInfo(p.base).absolutePath(), way);
                const qsizetype told = p.dialogs.messages().size();
                p.dialogs.expectMessage();
                f.click("esci_butt");
                ASSERT_TRUE(p.dialogs.allUsed());
                ASSERT_EQ(p.dialogs.messages().size(), told + 1);
                EXPECT_TRUE(p.dialogs.messages().last().contains("Impossibile scrivere il file")) << p.dialogs.messages().last().toStdString();
                ASSERT_TRUE(d.isVisible()) << "the recorder window closed after its write failed";
                EXPECT_TRUE(f.text("StatusBar1").startsWith("File convertito - Ok"));
                EXPECT_TRUE(p.surveyAsItWas());
            }
            p.dialogs.expectMessage(); // the station count
            f.click("esci_butt");
        });
        EXPECT_TRUE(p.dialogs.allUsed());
        EXPECT_TRUE(p.dialogs.messages().last().contains("Trovate n. 1 Stazioni")) << p.dialogs.messages().last().toStdString();
        EXPECT_TRUE(testsupport::readBytes(p.base + ".STZ").startsWith("1\r\nS1\r\n"));
        if (QWidget *readings = p.w.Editors().Editor("TFormBattute"))
            readings->hide();
        p.dialogs.expectMessage(platform::dialogs::Yes);
    }
}

// Mended: with a little room left the field book was written, then the old survey was deleted
// (stations, readings, points book, contours, offsets) and the drawing's files could not be
// written: one box, and nothing of either survey was left. Then the old survey was kept, but the
// window was gone with its conversion, the written field book stayed and the plan was left empty.
// The survey is replaced whole or not at all, whichever of its writes fails (the drawing's files
// on a nearly full disk, or the new station's readings file, last of all): the old one stays,
// drawn again from its files, the field book of the failed save goes, and the window keeps the
// conversion for the next "Esci".
TEST(RecorderImportSaves, WhenTheSurveyCannotBeFiledTheOldOneStaysAndTheWindowKeepsItsConversion)
{
    enum class Failing { DrawingOnANearlyFullDisk, ReadingsFile };
    for (const Failing failing : {Failing::DrawingOnANearlyFullDisk, Failing::ReadingsFile}) {
        SCOPED_TRACE(failing == Failing::ReadingsFile ? "readings file" : "drawing on a nearly full disk");
        TRecorderProject p;
        const QString folder = QFileInfo(p.base).absolutePath();
        const QString readingsFile = p.base + ".^STAZ##S1";
        if (failing == Failing::DrawingOnANearlyFullDisk) {
            // The drawing the new survey starts from, as large as a real one: more than the old
            // survey's files free when they go, and more than the room the field book leaves.
            const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
            testsupport::writeBytes(p.fx.data.filePath(exe + ".DIS"), QByteArray(64 * 1024, 'D'));
            if (!testsupport::UnwritableFolder(folder, Way::OnePageLeft).isActive())
                GTEST_SKIP() << "no way to fill the disk here";
        }
        const QString book = p.base + ".$XX";
        ASSERT_FALSE(QFileInfo::exists(book));
        p.import([&](QDialog &d, FormDriver &f) {
            {
                std::optional<testsupport::UnwritableFolder> nearlyFull;
                if (failing == Failing::DrawingOnANearlyFullDisk)
                    nearlyFull.emplace(folder, Way::OnePageLeft);
                else // a folder where the readings file goes: it cannot be put in place
                    ASSERT_TRUE(QDir().mkdir(readingsFile));
                const qsizetype told = p.dialogs.messages().size();
                const qsizetype drawn = p.fx.cad.Calls.size();
                // One box naming the failed write, after the new survey's station count when the
                // failure comes once its stations were counted.
                const qsizetype expected = failing == Failing::ReadingsFile ? 2 : 1;
                for (qsizetype i = 0; i < expected; ++i)
                    p.dialogs.expectMessage();
                f.click("esci_butt");
                ASSERT_TRUE(p.dialogs.allUsed());
                const QStringList boxes = p.dialogs.messages().mid(told);
                ASSERT_EQ(boxes.size(), expected) << boxes.join(u'|').toStdString();
                EXPECT_TRUE(boxes.last().contains("Impossibile scrivere il file")) << boxes.last().toStdString();
                ASSERT_TRUE(d.isVisible()) << "the recorder window closed after its import failed";
                EXPECT_TRUE(f.text("StatusBar1").startsWith("File convertito - Ok"));
                EXPECT_TRUE(p.surveyAsItWas());
                EXPECT_FALSE(QFileInfo::exists(book)) << "the field book of the failed save stayed";
                EXPECT_FALSE(QFileInfo(readingsFile).isFile());
                if (QWidget *readings = p.w.Editors().Editor("TFormBattute"))
                    EXPECT_FALSE(readings->isVisible());
                // The plan the import let go shows the old survey again, from its files: the
                // station OLD and its reading P1 on a new drawing.
                const QStringList calls = p.fx.cad.Calls.mid(drawn);
                // (A disk too full for the action's journal stops it before the plan is let go.)
                qsizetype plan = -1;
                for (qsizetype i = 0; i < calls.size(); ++i)
                    if (calls[i].startsWith("Nuovo_disegno("))
                        plan = i;
                if (failing == Failing::ReadingsFile)
                    ASSERT_GE(plan, 0) << calls.join(u'\n').toStdString();
                if (plan >= 0) {
                    const QStringList after = calls.mid(plan);
                    EXPECT_FALSE(after.filter("Traccia_simbolo_danome(\"STAZIONE\"").filter("\"OLD\"").isEmpty()) << after.join(u'\n').toStdString();
                    EXPECT_FALSE(after.filter("\"P1\"").isEmpty()) << after.join(u'\n').toStdString();
                    EXPECT_TRUE(after.filter("\"S1\"").isEmpty()) << after.join(u'\n').toStdString();
                } else {
                    EXPECT_TRUE(calls.filter("\"S1\"").isEmpty()) << calls.join(u'\n').toStdString();
                }
                if (failing == Failing::ReadingsFile)
                    QDir().rmdir(readingsFile);
            }
            // With room again the same conversion is filed whole.
            p.dialogs.expectMessage(); // the station count
            f.click("esci_butt");
        });
        EXPECT_TRUE(p.dialogs.allUsed());
        EXPECT_TRUE(p.dialogs.messages().last().contains("Trovate n. 1 Stazioni")) << p.dialogs.messages().last().toStdString();
        EXPECT_TRUE(testsupport::readBytes(p.base + ".STZ").startsWith("1\r\nS1\r\n"));
        EXPECT_TRUE(QFileInfo(readingsFile).isFile());
        EXPECT_FALSE(QFileInfo::exists(p.base + ".^STAZ##OLD"));
        if (QWidget *readings = p.w.Editors().Editor("TFormBattute")) {
            EXPECT_TRUE(readings->isVisible());
            readings->hide();
        }
        p.dialogs.expectMessage(platform::dialogs::Yes);
    }
}

// A user who keeps the CAD window's drawing at its save question (Annulla) stops the import
// before anything is let go: no box, the window keeps its conversion, the field book of the
// stopped save goes, the survey and the plan stay as they were; the next "Esci" imports.
TEST(RecorderImportSaves, TheDrawingKeptAtItsSaveQuestionKeepsTheWindowTheSurveyAndThePlan)
{
    TRecorderProject p;
    p.import([&](QDialog &d, FormDriver &f) {
        const qsizetype told = p.dialogs.messages().size();
        const qsizetype drawn = p.fx.cad.Calls.size();
        p.fx.cad.FailNthCall("Nuovo_disegno", int(p.fx.cad.CountOf("Nuovo_disegno")) + 1, platform::E_ABORT);
        f.click("esci_butt");
        EXPECT_EQ(p.dialogs.messages().size(), told) << p.dialogs.messages().mid(told).join(u'|').toStdString();
        ASSERT_TRUE(d.isVisible()) << "the recorder window closed after the drawing was kept";
        EXPECT_TRUE(f.text("StatusBar1").startsWith("File convertito - Ok"));
        EXPECT_TRUE(p.surveyAsItWas());
        EXPECT_FALSE(QFileInfo::exists(p.base + ".$XX"));
        const QStringList calls = p.fx.cad.Calls.mid(drawn);
        EXPECT_EQ(calls.filter("Nuovo_disegno(").size(), 1) << calls.join(u'\n').toStdString();
        p.dialogs.expectMessage(); // the station count
        f.click("esci_butt");
    });
    EXPECT_TRUE(p.dialogs.allUsed());
    EXPECT_TRUE(testsupport::readBytes(p.base + ".STZ").startsWith("1\r\nS1\r\n"));
    if (QWidget *readings = p.w.Editors().Editor("TFormBattute"))
        readings->hide();
    p.dialogs.expectMessage(platform::dialogs::Yes);
}

// Mended: the program killed while the import's station count was up left the old stations,
// readings and drawing only as hidden copies beside the new files, and the next "Apri Progetto"
// deleted the copies: no stations, no readings. The import is one action whose journal the
// opening undoes; the walk kills it after each of its file operations in turn.
TEST(RecorderImportSaves, AnImportKilledAtItsStationCountLeavesTheOldSurveyToTheNextOpening)
{
    TRecorderProject p;
    const QString folder = QFileInfo(p.base).absolutePath();
    const QString stem = QFileInfo(p.base).fileName();
    const QMap<QString, QByteArray> before = shelltest::crashwalk::projectFiles(folder);
    QTemporaryDir killed;
    bool boxShown = false;
    {
        shelltest::crashwalk::TCrashWalk walk(folder);
        // While the box is up the disk holds what a kill there leaves.
        const platform::dialogs::Provider scripted = platform::dialogs::setProvider({});
        platform::dialogs::setProvider([&](const platform::dialogs::Request &r) {
            if (r.text.contains(QStringLiteral("Trovate n. 1 Stazioni")) && !boxShown) {
                boxShown = true;
                const QMap<QString, QByteArray> files = testsupport::folderFiles(folder);
                for (auto f = files.cbegin(); f != files.cend(); ++f)
                    testsupport::writeBytes(killed.filePath(f.key()), f.value());
            }
            return scripted(r);
        });
        p.import([&](QDialog &, FormDriver &f) {
            p.dialogs.expectMessage(); // the station count
            f.click("esci_butt");
        });
        platform::dialogs::setProvider(scripted);
        walk.stop();
        EXPECT_TRUE(p.dialogs.allUsed());
        EXPECT_TRUE(testsupport::readBytes(p.base + ".STZ").startsWith("1\r\nS1\r\n"));
        EXPECT_GT(walk.steps(), 5);
        EXPECT_EQ(walk.loneWrites().join(u' ').toStdString(), "") << "written outside the import's action";
        EXPECT_TRUE(walk.wholeAfterEveryKill(before, shelltest::crashwalk::projectFiles(folder), stem));
    }
    ASSERT_TRUE(boxShown);
    if (QWidget *readings = p.w.Editors().Editor("TFormBattute"))
        readings->hide();
    // The project killed at the box, opened.
    const QString killedBase = killed.filePath(stem);
    ASSERT_TRUE(QFileInfo::exists(killedBase + ".TOP"));
    // The lock a killed program leaves names a process that is gone; this one's is alive.
    QFile::remove(shell::ProjectLockFile(killedBase));
    // The opening says that it undid the unfinished import.
    p.dialogs.expectMessage();
    EXPECT_TRUE(p.w.OpenProject(killedBase + ".TOP")) << p.dialogs.messages().join(u'|').toStdString();
    EXPECT_TRUE(p.dialogs.messages().last().contains("annullata")) << p.dialogs.messages().last().toStdString();
    for (const auto &[ext, bytes] : p.survey)
        EXPECT_EQ(testsupport::readBytes(killedBase + ext), bytes) << ext.toStdString();
    EXPECT_EQ(shelltest::crashwalk::projectFiles(killed.path()), before);
}

// Mended: the readings window's first save after an import, on a nearly full disk, replaced the
// readings file and then failed at the listing: the readings were new, the listing old, and the
// next "Chiudi" closed without asking, the window taking the failed save for done. The save is
// one action now: it fails whole, the window stays with the value typed, and asks again.
TEST(RecorderImportSaves, TheReadingsWindowsFirstSaveAfterTheImportIsWholeOnANearlyFullDisk)
{
    TRecorderProject p;
    const QString folder = QFileInfo(p.base).absolutePath();
    if (!testsupport::UnwritableFolder(folder, Way::OnePageLeft).isActive())
        GTEST_SKIP() << "no way to fill the disk here";
    p.import([&](QDialog &, FormDriver &f) {
        p.dialogs.expectMessage(); // the station count
        f.click("esci_butt");
    });
    ASSERT_TRUE(p.dialogs.allUsed());
    QWidget *readings = p.w.Editors().Editor("TFormBattute");
    ASSERT_NE(readings, nullptr);
    readings->show();
    FormDriver drive(readings);
    drive.pickCell("gridbattute", 1, 1);
    drive.setText("Edit_Dist", "12");
    drive.pressKey(Qt::Key_Return);
    const QMap<QString, QByteArray> before = shelltest::crashwalk::projectFiles(folder);
    bool failed = false;
    {
        const testsupport::UnwritableFolder nearlyFull(folder, Way::OnePageLeft);
        ASSERT_TRUE(nearlyFull.isActive());
        const qsizetype told = p.dialogs.messages().size();
        p.dialogs.expectMessage(platform::dialogs::Yes); // Vuoi salvare le modifiche ?
        p.dialogs.expectMessage();                       // Impossibile scrivere il file ...
        drive.click("esci_butt");
        failed = readings->isVisible();
        if (failed) {
            ASSERT_EQ(p.dialogs.messages().size(), told + 2) << p.dialogs.messages().mid(told).join(u'|').toStdString();
            EXPECT_TRUE(p.dialogs.messages().last().contains("Impossibile scrivere il file")) << p.dialogs.messages().last().toStdString();
            EXPECT_EQ(shelltest::crashwalk::differences(before, shelltest::crashwalk::projectFiles(folder)).toStdString(), "");
        }
    }
    ASSERT_TRUE(failed) << "the save fitted on the nearly full disk";
    const qsizetype told = p.dialogs.messages().size();
    p.dialogs.expectMessage(platform::dialogs::Yes);
    drive.click("esci_butt");
    ASSERT_EQ(p.dialogs.messages().size(), told + 1) << "closed without asking";
    EXPECT_TRUE(p.dialogs.messages().last().contains("Vuoi salvare le modifiche"));
    EXPECT_FALSE(readings->isVisible());
    const QString saved = QString::fromLatin1(testsupport::readBytes(p.base + ".^STAZ##S1"));
    EXPECT_TRUE(saved.contains(QRegularExpression("\r\nA1\r\n(.*\r\n){2}12.000\r\n"))) << saved.toStdString();
    p.dialogs.expectMessage(platform::dialogs::Yes);
}
