// A cadastral field book through the main window on the real CAD module: read into a project,
// written over a copy, and the copy read into a second project gives the same survey.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "platform/core/classregistry.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/FormAree.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
namespace dialogs = platform::dialogs;

namespace {

const QByteArray kBook = "0|TESTATA|prova|\r\n"
                         "9|a|b|c|d|10.00|\r\n"
                         "1|S1|1.500|prima|\r\n"
                         "2|S2|0.00000|100.00000|100.000|1.500|\r\n"
                         "2|PF1|50.00000|100.00000|70.711|0.000|fiduciale|\r\n"
                         "1|S2|1.450|\r\n"
                         "2|S1|200.00000|100.00000|100.000|1.500|\r\n"
                         "2|PF2|300.00000|100.00000|50.000|0.000|\r\n"
                         "3|riga tre|\r\n"
                         "4|S1|S2|0.00000|\r\n"
                         "5|Q1|5.000|2.000||\r\n"
                         "5|Q2|8.000|-2.000|lato||\r\n"
                         "6|recinto|\r\n"
                         "7|5|S1|S2|PF2|PF1|S1|NC|\r\n"
                         "8|PF1|5000050.000|1600050.000|\r\n"
                         "8|PF2|5000100.000|1599950.000|\r\n";

void newProject(Tmainform &w, ScriptedDialogs &dialogs, const QString &path)
{
    dialogs.expectFile(dialogs::Kind::SaveFile, path);
    dialogs.expectForm(QStringLiteral("Dialogo_prefer"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
}

void readBook(Tmainform &w, ScriptedDialogs &dialogs, const QString &book)
{
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(book, 1);
    dialogs.expectMessage(); // offsets found
    dialogs.expectMessage(); // contours found
    dialogs.expectMessage(); // stations found
    w.findChild<QAction *>(QStringLiteral("InputPregeo"))->trigger();
    for (QWidget *e : {w.Editors().Editor(QStringLiteral("TFormBattute"))})
        if (e)
            e->hide();
}

// What the project holds of its survey, file by file, as text.
QStringList surveyOf(const QString &base)
{
    QStringList out;
    const QString folder = QFileInfo(base).path(), stem = QFileInfo(base).fileName();
    QStringList files = QDir(folder).entryList({stem + QStringLiteral(".^STAZ*"), stem + QStringLiteral(".STZ")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        out << QFileInfo(f).suffix() + QStringLiteral(":\n") + QString::fromLatin1(testsupport::readBytes(folder + u'/' + f));
    foundation::TBigIniFile top(base + QStringLiteral(".TOPOGRAFIA"));
    QStringList sections;
    top.ReadSections(sections);
    for (const QString &s : sections) {
        QStringList values;
        top.ReadSectionValues(s, values);
        out << s + QStringLiteral(":\n") + values.join(u'\n');
    }
    foundation::TBigIniFile are(base + QStringLiteral(".ARE"));
    sections.clear();
    are.ReadSections(sections);
    for (const QString &s : sections) {
        QStringList values;
        are.ReadSectionValues(s, values);
        out << s + QStringLiteral(":\n") + values.join(u'\n');
    }
    return out;
}

} // namespace

TEST(PregeoOnTheCadModule, ABookReadWrittenAndReadAgainGivesTheSameSurvey)
{
    testsupport::TProgramFolders folders;
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    w.resize(1200, 800);
    w.show();
    w.FirstIdle();
    ASSERT_TRUE(w.Cad());
    ScriptedDialogs dialogs;
    const QString book = folders.work.filePath(QStringLiteral("rilievo.DAT"));
    testsupport::writeBytes(book, kBook);

    newProject(w, dialogs, folders.work.filePath(QStringLiteral("primo")));
    ASSERT_TRUE(w.ProjectOpen());
    const QString first = w.BaseName();
    readBook(w, dialogs, book);
    ASSERT_TRUE(dialogs.allUsed());
    const QStringList messages = dialogs.messages();
    EXPECT_TRUE(messages.contains(QStringLiteral("  Trovati n. 1 Squadri")));
    EXPECT_TRUE(messages.contains(QStringLiteral(" Trovati n. 1 Contorni - Continuo la lettura dei vertici")));
    EXPECT_TRUE(messages.contains(QStringLiteral(" Trovate n. 2 Stazioni - Continuo la decodifica delle battute")));
    const QString stz = QString::fromLatin1(testsupport::readBytes(first + QStringLiteral(".STZ")));
    EXPECT_TRUE(stz.contains(QStringLiteral("S1\r\n1.500\r\n"))) << stz.toStdString();
    EXPECT_TRUE(stz.contains(QStringLiteral("S2\r\n1.450\r\n")));
    {
        foundation::TBigIniFile are(first + QStringLiteral(".ARE"));
        EXPECT_EQ(are.ReadString(QStringLiteral("AREE"), QStringLiteral("CAMPITO@1"), QString()), QStringLiteral("POLIGONO"));
        EXPECT_EQ(are.ReadString(QStringLiteral("AREE"), QStringLiteral("DESCRIZIONE@1"), QString()), QStringLiteral("recinto"));
        EXPECT_EQ(are.ReadString(QStringLiteral("Area1"), QStringLiteral("NUM@"), QString()), QStringLiteral("4"));
        foundation::TBigIniFile topo(first + QStringLiteral(".TOPOGRAFIA"));
        EXPECT_EQ(topo.ReadString(QStringLiteral("SQUADRO@S1 , S2"), QStringLiteral("Descrizione2"), QString()), QStringLiteral("lato"));
    }

    // Written over a copy of the book: its own rows stay, the project's replace theirs.
    const QString copy = folders.work.filePath(QStringLiteral("copia.DAT"));
    testsupport::writeBytes(copy, kBook);
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(copy, 1);
    dialogs.expectForm(QStringLiteral("Dialogo_Scrivi_Pregeo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("ScriviPregeo"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    const QStringList written = QString::fromLatin1(testsupport::readBytes(copy)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList original = QString::fromLatin1(kBook).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &row : original)
        EXPECT_TRUE(written.contains(row)) << row.toStdString();
    EXPECT_EQ(written.size(), original.size());
    EXPECT_EQ(written.value(0), original[0]);
    EXPECT_EQ(written.value(1), original[1]);

    // The copy read into a second project: the same stations, readings, offsets and contours.
    dialogs.expectMessage(dialogs::Yes); // leave the first project
    newProject(w, dialogs, folders.work.filePath(QStringLiteral("secondo")));
    ASSERT_TRUE(w.ProjectOpen());
    const QString second = w.BaseName();
    readBook(w, dialogs, copy);
    ASSERT_TRUE(dialogs.allUsed());
    const QStringList a = surveyOf(first), b = surveyOf(second);
    EXPECT_EQ(a.join(u'\n').toStdString(), b.join(u'\n').toStdString());
    EXPECT_GE(a.size(), 6);
    dialogs.expectMessage(dialogs::Yes);
}
