// The user's job on the real CAD module: levels and areas of chosen sections, the listing put
// into the text window, a formula computed there, the text saved as RTF and reopened, and the
// accounting sibling started.
#include "foundation/core/SiblingPrograms.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/textfile.h"
#include "shell/REMain.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shell;
using platform::dialogs::Kind;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The program's folders and an installation folder of its own for the sibling programs.
struct TFolders : shelltest::TProgramStartFolders {
    QTemporaryDir install;
    testsupport::ScopedEnv installEnv{foundation::kInstallFolderVariable, install.path().toUtf8()};
};

// Three sections of the axis "ASSE 1", each with a ground and a project layer under the names
// the project uses.
void writeSections(const QString &path, const QString &ground, const QString &project)
{
    QStringList lines{QStringLiteral("[GENERALI]"), QStringLiteral("NUMERO=3"), QStringLiteral("UCODICE=3"), QString()};
    for (int s = 1; s <= 3; ++s) {
        lines << QStringLiteral("[SEZIONE%1]").arg(s) << QStringLiteral("CODICE=%1").arg(s) << QStringLiteral("SEZIONE=S%1").arg(s)
              << QStringLiteral("E1=%1.000").arg(20 * s) << QStringLiteral("N1=0.000") << QStringLiteral("E2=%1.000").arg(20 * s)
              << QStringLiteral("N2=20.000") << QStringLiteral("Asse=ASSE 1") << QStringLiteral("Progr.=%1.000").arg(20 * s)
              << QStringLiteral("Origine=10.000") << QStringLiteral("TIPO=0") << QStringLiteral("NOMETIPO=0");
        lines << QStringLiteral("QUOTA_T=0.000") << QStringLiteral("QUOTA_P=0.000");
        for (int q = 1; q <= 8; ++q)
            lines << QStringLiteral("QUOTA_%1=0.000").arg(q);
        lines << QStringLiteral("FLAG_QUOTE=0") << QStringLiteral("COMMENTO=") << QStringLiteral("CODICEFIGLIASX=0")
              << QStringLiteral("CODICEFIGLIADX=0") << QStringLiteral("CODICEGENITORE=0") << QString();
    }
    auto layer = [&](const QString &name, int code, const QList<std::pair<double, double>> &points) {
        lines << QStringLiteral("[%1%2]").arg(name).arg(code) << QStringLiteral("NUMERO=%1").arg(points.size());
        for (int i = 0; i < points.size(); ++i)
            lines << QStringLiteral("No@%1=%1").arg(i + 1) << QStringLiteral("PICCHETTO@%1=P%1").arg(i + 1)
                  << QStringLiteral("PROG@%1=%2").arg(i + 1).arg(points[i].first, 0, 'f', 3)
                  << QStringLiteral("QUOTA@%1=%2").arg(i + 1).arg(points[i].second, 0, 'f', 3);
        lines << QString();
    };
    for (int s = 1; s <= 3; ++s) {
        layer(ground, s, {{-10, 100}, {0, 101}, {10, 100}});
        layer(project, s, {{-5, 99.5}, {0, 100.0 + s}, {5, 99.5}});
    }
    ASSERT_TRUE(platform::writeTextLines(path, lines));
}

QString waitForFile(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path) && timer.elapsed() < 3000)
        QThread::msleep(10);
    QThread::msleep(50);
    return QString::fromUtf8(testsupport::readBytes(path));
}

// The section selection dialog with the first and the third section ticked.
void tickFirstAndThird(ScriptedDialogs &dialogs)
{
    dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), [](QDialog &d) {
        FormDriver form(&d);
        form.tickItem(QStringLiteral("Lista_sezione"), 0);
        form.tickItem(QStringLiteral("Lista_sezione"), 2);
        form.click(QStringLiteral("BitBtn1"));
    });
}

} // namespace

TEST(PrintJobOnTheCadModule, LevelsAreasListingFormulaRtfAndLumbra)
{
    TFolders folders;
    Tmainform w;
    ASSERT_TRUE(shelltest::ShowOnModule(w));
    ASSERT_NE(w.TextWindow(), nullptr);
    EXPECT_TRUE(w.TextWindow()->isMinimized());
    EXPECT_FALSE(w.AnyEditorVisible());
    ScriptedDialogs dialogs;
    ASSERT_TRUE(shelltest::NewProject(w, dialogs, folders.work.filePath(QStringLiteral("strada"))));
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    writeSections(sez, layers[0]->text(), layers[1]->text());

    // The project layer chosen in the layer box, then "Quote dalle sezioni" on S1 and S3.
    FormDriver main(&w);
    main.chooseItem(QStringLiteral("lista_strato"), layers[1]->text());
    ASSERT_TRUE(layers[1]->isChecked());
    tickFirstAndThird(dialogs);
    w.findChild<QAction *>(QStringLiteral("Quotedallesezioni1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    {
        const QString file = QString::fromLatin1(testsupport::readBytes(sez));
        auto section = [&](int s) { return file.section(QStringLiteral("[SEZIONE%1]").arg(s), 1).section(u'[', 0, 0); };
        EXPECT_TRUE(section(1).contains(QStringLiteral("QUOTA_P=101.000"))) << section(1).toStdString();
        EXPECT_TRUE(section(1).contains(QStringLiteral("FLAG_QUOTE=2")));
        EXPECT_TRUE(section(2).contains(QStringLiteral("FLAG_QUOTE=0")));
        EXPECT_TRUE(section(3).contains(QStringLiteral("QUOTA_P=103.000")));
    }

    // "Calcola le aree" on the same two: the listing "AREA SEZIONI" in the project's archive.
    tickFirstAndThird(dialogs);
    w.findChild<QAction *>(QStringLiteral("menu_aree"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(layers[0]->isChecked());
    const QString archive = QString::fromLatin1(testsupport::readBytes(w.BaseName() + QStringLiteral(".STM")));
    EXPECT_TRUE(archive.contains(QStringLiteral("AREA SEZIONI")));
    EXPECT_TRUE(archive.contains(QStringLiteral("CALCOLO AREE DELLE SEZIONI")));
    EXPECT_TRUE(archive.contains(QStringLiteral("SEZIONE : S1")));
    EXPECT_TRUE(archive.contains(QStringLiteral("SEZIONE : S3")));
    EXPECT_FALSE(archive.contains(QStringLiteral("SEZIONE : S2")));

    // "Stampa Tabulati" puts it into the text window.
    dialogs.expectForm(QStringLiteral("DialogoTabulati"), [](QDialog &d) {
        FormDriver form(&d);
        auto *list = form.find<QTreeWidget>(QStringLiteral("Lista_documenti"));
        QStringList titles;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            titles << list->topLevelItem(i)->text(0);
        const int row = static_cast<int>(titles.indexOf(QStringLiteral("AREA SEZIONI")));
        ASSERT_GE(row, 0) << titles.join(u'|').toStdString();
        form.tickItem(QStringLiteral("Lista_documenti"), row);
        form.click(QStringLiteral("BUTToK"));
    });
    w.findChild<QAction *>(QStringLiteral("StampaTabulati1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    TRtfMainForm *text = w.TextWindow();
    EXPECT_FALSE(text->isMinimized());
    QTextEdit *editor = text->Editor();
    EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral("SEZIONE : S3")));

    // A formula typed at the end and computed with "Calcola".
    FormDriver window(text);
    editor->setFocus();
    window.pressKey(Qt::Key_End, Qt::ControlModifier);
    window.pressKey(Qt::Key_Return);
    window.typeKeys(QStringLiteral("(2+4)x3"));
    window.pressKey(Qt::Key_Home, Qt::ShiftModifier);
    window.pressKey(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(editor->toPlainText().endsWith(QStringLiteral("(2+4)x3 = 18.000 ")));

    // Saved as RTF (the dialog starts in the project's folder) and reopened.
    const QString saved = editor->toPlainText();
    const QString rtf = folders.work.filePath(QStringLiteral("aree.rtf"));
    dialogs.expectFile(Kind::SaveFile, rtf);
    window.pressKey(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.shown().last().value, QFileInfo(w.BaseName()).absolutePath());
    window.pressKey(Qt::Key_N, Qt::ControlModifier);
    dialogs.expectFile(rtf, 1);
    window.pressKey(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), saved);

    // The listing put into the window again has no file name: "Salva" asks for one and the file
    // saved before keeps its text.
    const QByteArray savedBytes = testsupport::readBytes(rtf);
    dialogs.expectForm(QStringLiteral("DialogoTabulati"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BUTToK")); });
    w.findChild<QAction *>(QStringLiteral("StampaTabulati1"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    FormDriver listing(text);
    editor->setFocus();
    dialogs.expectFile(Kind::SaveFile, QString());
    listing.pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(testsupport::readBytes(rtf), savedBytes);

    // "Lumbra": refused without the sibling, started with the fake one.
    dialogs.expectMessage();
    w.findChild<QAction *>(QStringLiteral("RunLumbra1"))->trigger();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Lumbra non installato correttamente"));
    const QString lumbra = folders.install.path() + QStringLiteral("/Lumbra/");
    const QString marker = folders.install.filePath(QStringLiteral("started.txt"));
    testsupport::writeBytes(folders.install.filePath(QStringLiteral("NRPinstallazione.ini")), ("lbk_DIRINST_1=" + lumbra).toUtf8());
    testsupport::writeBytes(lumbra + QStringLiteral("Lumbra.EXE"), QStringLiteral("#!/bin/sh\necho lumbra > '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(lumbra + QStringLiteral("Lumbra.EXE"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    w.findChild<QAction *>(QStringLiteral("RunLumbra1"))->trigger();
    EXPECT_EQ(waitForFile(marker), QStringLiteral("lumbra\n"));
    EXPECT_TRUE(dialogs.allUsed());

    // Closing the text window only minimises it; it goes with the main window.
    text->close();
    EXPECT_TRUE(text->isMinimized());
    dialogs.expectMessage(platform::dialogs::Yes);
    w.close();
}

// A note the user typed into the text window is theirs: a listing written into the window and
// "Esci" ask first (save, discard, cancel); a listing the program wrote and nobody edited asks
// nothing.
TEST(PrintJobOnTheCadModule, ListingsAndExitAskBeforeTheTypedTextGoes)
{
    shelltest::TProgramOnModule program;
    auto &w = program.w;
    auto &dialogs = program.dialogs;
    ASSERT_TRUE(program.Start("note"));
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), layers[1]->text());
    w.findChild<QAction *>(QStringLiteral("Editor1"))->trigger();
    TRtfMainForm *text = w.TextWindow();
    QTextEdit *editor = text->Editor();
    const QString note = QStringLiteral("nota del progettista");
    FormDriver(text).setText(QStringLiteral("Editor"), note);
    const QString question = QStringLiteral("Salva le modifiche di Untitled?");

    // Cancel: the note stays and nothing of the command runs.
    for (const char *command : {"StampaTabulati1", "Montaggioseztipo1"}) {
        dialogs.expectMessage(platform::dialogs::Cancel);
        w.findChild<QAction *>(QString::fromLatin1(command))->trigger();
        EXPECT_TRUE(dialogs.allUsed()) << command;
        EXPECT_TRUE(dialogs.messages().endsWith(question)) << command;
        EXPECT_EQ(editor->toPlainText(), note) << command;
        EXPECT_TRUE(editor->document()->isModified()) << command;
    }

    // No: the listing takes its place. Written by the program, it asks nothing the next time.
    auto listing = [&] {
        dialogs.expectForm(QStringLiteral("DialogoTabulati"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BUTToK")); });
        w.findChild<QAction *>(QStringLiteral("StampaTabulati1"))->trigger();
        EXPECT_TRUE(dialogs.allUsed());
    };
    dialogs.expectMessage(platform::dialogs::No);
    listing();
    EXPECT_FALSE(editor->toPlainText().contains(note));
    const int asked = static_cast<int>(dialogs.messages().size());
    listing();
    EXPECT_EQ(dialogs.messages().size(), asked);

    // Typed again: "Esci" asks after the drawing and before the project. Cancel keeps the
    // program running; Yes saves through the save dialog.
    FormDriver(text).setText(QStringLiteral("Editor"), note);
    dialogs.expectMessage(platform::dialogs::Cancel);
    w.findChild<QAction *>(QStringLiteral("menu_esci"))->trigger();
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(dialogs.messages().endsWith(question));
    EXPECT_TRUE(w.isVisible());
    const QString rtf = program.folders.work.filePath(QStringLiteral("nota.rtf"));
    dialogs.expectMessage(platform::dialogs::Yes);
    dialogs.expectFile(Kind::SaveFile, rtf);
    dialogs.expectMessage(platform::dialogs::Yes);
    w.findChild<QAction *>(QStringLiteral("menu_esci"))->trigger();
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(QFileInfo::exists(rtf));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Sei sicuro di Abbandonare il progetto : ") + w.BaseName());
    EXPECT_FALSE(w.isVisible());
}
