// "STANDARD" on the real CAD module: the project's road templates from its axes, edited, copied,
// and read back as they were left.
#include "alignment/core/RoadAttributes.h"
#include "sections/forms/FormArchivioSezioniReti.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The program's template archive, as the main window made it.
sections::TFormArchivioSezioniTipo *templateArchive(Tmainform &w)
{
    return qobject_cast<sections::TFormArchivioSezioniTipo *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniTipo")));
}

} // namespace

TEST(TemplatesOnTheCadModule, StandardOpensTheArchiveOnTheProjectsAxes)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    auto *archive = templateArchive(w);
    ASSERT_TRUE(archive);
    QAction *standard = w.findChild<QAction *>(QStringLiteral("STANDARD1"));

    // No axes yet.
    dialogs.expectMessage();
    standard->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Definisci prima gli Assi !"));
    EXPECT_FALSE(archive->isVisible());

    const QString pol = w.BaseName() + QStringLiteral(".POL");
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Nord\r\nTIPO1=Tracciato stradale\r\nNOME2=Sud\r\n"
                                 "TIPO2=Tracciato stradale\r\n");
    alignment::TRoadAttributes north;
    north.semiCarreg = 3.5;
    north.banchinaSx = north.banchinaDx = 1.0;
    alignment::SaveRoadAttributes(pol, QStringLiteral("Nord"), north, 0, QString());
    alignment::TRoadAttributes south;
    south.semiCarreg = 2.75;
    alignment::SaveRoadAttributes(pol, QStringLiteral("Sud"), south, 0, QString());

    dialogs.expectMessage();
    standard->trigger();
    ASSERT_TRUE(archive->isVisible());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("HAI CREATO UNA NUOVA SEZIONE TIPO !"));
    FormDriver d(archive);
    EXPECT_EQ(d.text(QStringLiteral("ListaAssi")), QStringLiteral("Nord"));
    EXPECT_EQ(d.text(QStringLiteral("edit_carrsx")), QStringLiteral("3.500"));
    EXPECT_EQ(d.text(QStringLiteral("edit_banchdx")), QStringLiteral("1.000"));
    d.setText(QStringLiteral("edit_carrsx"), QStringLiteral("3.25"));
    d.setText(QStringLiteral("edit_carrdx"), QStringLiteral("3.6"));
    d.chooseTab(QStringLiteral("Paginesezionitipo"), QStringLiteral("Dati del rilevato"));
    d.setText(QStringLiteral("edit_scarpaRilSx"), QStringLiteral("0.5"));
    // Template 2 from template 1, saved first on the question.
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectMessage();
    d.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("2"));
    d.pressKey(Qt::Key_Return);
    EXPECT_EQ(archive->CurrentTemplate(), 2);
    // The new drawing of the preview went to the CAD window: the user comes back to the archive.
    // The new drawing of the preview takes the activation: the user comes back to the archive.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QApplication::processEvents();
        archive->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(archive));
    }
    d.setText(QStringLiteral("idsezcopia"), QStringLiteral("1"));
    dialogs.expectMessage(platform::dialogs::Yes);
    d.click(QStringLiteral("ButtCopiaSezione"));
    EXPECT_EQ(d.text(QStringLiteral("edit_scarpaRilSx")), QStringLiteral("0.500"));
    archive->close();
    EXPECT_FALSE(archive->isVisible());
    const QByteArray saved = testsupport::readBytes(w.BaseName() + QStringLiteral(".SXP"));
    EXPECT_TRUE(saved.contains("[STANDARD@2]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=Nord\r\nCARREGGIATASX=3.250\r\nCARREGGIATADX=3.600\r\n"));

    // Reopened: template 1 as it was left; closing without edits changes nothing.
    standard->trigger();
    EXPECT_EQ(d.text(QStringLiteral("edit_carrdx")), QStringLiteral("3.600"));
    EXPECT_EQ(d.text(QStringLiteral("edit_scarpaRilSx")), QStringLiteral("0.500"));
    archive->close();
    EXPECT_EQ(testsupport::readBytes(w.BaseName() + QStringLiteral(".SXP")), saved);
    EXPECT_TRUE(dialogs.allUsed());
}

namespace {

// The template archives whose number field switches the template shown: the road templates
// ("STANDARD") and the trench templates ("SCAVO RETI"), each with templates 1 and 2 stored.
struct TArchiveCase {
    const char *name;
    const char *action, *window;
    const char *stored;          // the project's archive
    const char *field, *typed;   // a field of template 1 and the value typed into it
    const char *second;          // the field as template 2 shows it
    const char *saved;           // template 1 as written with the value typed
};

const TArchiveCase kArchives[] = {
    {"road templates", "STANDARD1", "TFormArchivioSezioniTipo",
     "[STANDARD@1]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=Nord\r\nCARREGGIATASX=3.000\r\n"
     "[STANDARD@2]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=Nord\r\nCARREGGIATASX=2.750\r\n",
     "edit_carrsx", "3.5", "2.750", "[STANDARD@1]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=Nord\r\nCARREGGIATASX=3.500\r\n"},
    {"trench templates", "SCAVORETI1", "TFormArchivioSezioniReti",
     "[SCAVO_RETI@1]\r\nFLAGESISTENZA=1\r\nLARGSCAVO=0.600\r\n[SCAVO_RETI@2]\r\nFLAGESISTENZA=1\r\nLARGSCAVO=0.800\r\n",
     "LARGSCAVO", "0.75", "0.800", "[SCAVO_RETI@1]\r\nFLAGESISTENZA=1\r\nLARGSCAVO=0.750\r\n"},
};

int currentTemplate(QWidget *archive)
{
    if (auto *road = qobject_cast<sections::TFormArchivioSezioniTipo *>(archive))
        return road->CurrentTemplate();
    if (auto *trench = qobject_cast<sections::TFormArchivioSezioniReti *>(archive))
        return trench->CurrentTemplate();
    return -1;
}

} // namespace

// A value typed into template 1 without "Applica", then the number stepped to 2 with the arrow
// key: template 1 was written with the value and nothing was asked. The save question comes:
// Annulla keeps template 1 with the value and the number on 1, No takes template 2 and leaves the
// archive as it was, Sì writes the value into template 1 first. Nothing typed, nothing is asked.
TEST(TemplatesOnTheCadModule, AnotherTemplateAsksAboutTheValuesTyped)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Nord\r\nTIPO1=Tracciato stradale\r\n");
    const QString sxp = w.BaseName() + QStringLiteral(".SXP");
    constexpr int kNothingTyped = -1, kCancel = 0;
    for (const TArchiveCase &c : kArchives) {
        SCOPED_TRACE(c.name);
        QWidget *archive = w.Editors().Editor(QString::fromLatin1(c.window));
        ASSERT_TRUE(archive);
        const QByteArray stored = c.stored;
        const QString field = QString::fromLatin1(c.field);
        for (const int answer : {kNothingTyped, kCancel, int(platform::dialogs::No), int(platform::dialogs::Yes)}) {
            SCOPED_TRACE(answer == kNothingTyped ? "nothing typed"
                         : answer == kCancel     ? "Annulla"
                         : answer == platform::dialogs::No ? "No"
                                                           : "Sì");
            testsupport::writeBytes(sxp, stored);
            w.findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
            ASSERT_TRUE(archive->isVisible());
            ASSERT_EQ(currentTemplate(archive), 1);
            FormDriver d(archive);
            if (answer != kNothingTyped)
                d.setText(field, QString::fromLatin1(c.typed));
            if (answer == kCancel)
                dialogs.expectDismissed();
            else if (answer != kNothingTyped)
                dialogs.expectMessage(answer);
            const qsizetype asked = dialogs.messages().size();
            d.setText(QStringLiteral("SPin_sezioni"), QStringLiteral("1"));
            d.pressKey(Qt::Key_Up);
            EXPECT_TRUE(dialogs.allUsed());
            ASSERT_EQ(dialogs.messages().size(), asked + (answer == kNothingTyped ? 0 : 1));
            if (answer != kNothingTyped)
                EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?"));
            const QByteArray file = testsupport::readBytes(sxp);
            if (answer == kCancel) {
                EXPECT_EQ(currentTemplate(archive), 1);
                EXPECT_EQ(d.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 1);
                EXPECT_EQ(d.text(field).toDouble(), QString::fromLatin1(c.typed).toDouble());
                EXPECT_EQ(file, stored);
            } else {
                EXPECT_EQ(currentTemplate(archive), 2);
                EXPECT_EQ(d.text(field), QString::fromLatin1(c.second));
                EXPECT_EQ(file.contains(c.saved), answer == platform::dialogs::Yes) << file.toStdString();
                if (answer == platform::dialogs::No)
                    EXPECT_EQ(file, stored);
            }
            archive->close();
            EXPECT_FALSE(archive->isVisible());
        }
    }
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: the archive closed with its title bar's close box after only "Applica" wrote the
// project's ".SXP" again, the same lines under a new time. A template stored as the archive holds
// it leaves the file alone; a change is still written.
TEST(TemplatesOnTheCadModule, ClosingAfterOnlyApplyWritesNothing)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    auto *archive = templateArchive(w);
    ASSERT_TRUE(archive);
    QAction *standard = w.findChild<QAction *>(QStringLiteral("STANDARD1"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Nord\r\nTIPO1=Tracciato stradale\r\n");
    dialogs.expectMessage(); // a new template
    standard->trigger();
    ASSERT_TRUE(archive->isVisible());
    archive->close();
    const QString sxp = w.BaseName() + QStringLiteral(".SXP");
    const QByteArray stored = testsupport::readBytes(sxp);
    ASSERT_TRUE(stored.contains("[STANDARD@1]"));
    // Dated back a day, so that a file written again shows it.
    auto ageFile = [&] {
        QFile f(sxp);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    };
    ageFile();
    const QDateTime aged = QFileInfo(sxp).lastModified();

    standard->trigger();
    ASSERT_TRUE(archive->isVisible());
    FormDriver d(archive);
    d.click(QStringLiteral("butt_modifica"));
    archive->close(); // the title bar's close box
    EXPECT_FALSE(archive->isVisible());
    EXPECT_EQ(testsupport::readBytes(sxp), stored);
    EXPECT_EQ(QFileInfo(sxp).lastModified(), aged);

    // A change, applied, is written on closing.
    standard->trigger();
    d.setText(QStringLiteral("edit_carrsx"), QStringLiteral("3.25"));
    d.click(QStringLiteral("butt_modifica"));
    archive->close();
    EXPECT_TRUE(testsupport::readBytes(sxp).contains("CARREGGIATASX=3.250\r\n"));
    EXPECT_NE(QFileInfo(sxp).lastModified(), aged);
    EXPECT_TRUE(dialogs.allUsed());
}

// Quitting with the archive open and edited: "Esci" is refused and the archive comes up with its
// edits; a program ended from elsewhere (the main window freed without its close) still saves
// the template shown, as the archive's own close does.
TEST(TemplatesOnTheCadModule, QuittingWithTheArchiveOpenLosesNoEdits)
{
    shelltest::TProgramStartFolders folders;
    auto w = std::make_unique<Tmainform>();
    ASSERT_TRUE(shelltest::ShowOnModule(*w));
    ScriptedDialogs dialogs;
    ASSERT_TRUE(shelltest::NewProject(*w, dialogs, folders.work.filePath(QStringLiteral("strada"))));
    const QString sxp = w->BaseName() + QStringLiteral(".SXP");
    testsupport::writeBytes(w->BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Nord\r\nTIPO1=Tracciato stradale\r\n");
    auto *archive = templateArchive(*w);
    ASSERT_TRUE(archive);
    dialogs.expectMessage();
    w->findChild<QAction *>(QStringLiteral("STANDARD1"))->trigger();
    ASSERT_TRUE(archive->isVisible());
    ASSERT_FALSE(QFile::exists(sxp));
    FormDriver d(archive);
    d.setText(QStringLiteral("edit_carrsx"), QStringLiteral("3.25"));

    dialogs.expectMessage();
    w->findChild<QAction *>(QStringLiteral("menu_esci"))->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("CHIUDI GLI ALTRI DIALOGHI !"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(archive->isVisible());
    EXPECT_EQ(d.text(QStringLiteral("edit_carrsx")), QStringLiteral("3.25"));

    w.reset();
    EXPECT_TRUE(testsupport::readBytes(sxp).contains("[STANDARD@1]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=Nord\r\nCARREGGIATASX=3.250\r\n"));
    EXPECT_TRUE(dialogs.allUsed());
}
