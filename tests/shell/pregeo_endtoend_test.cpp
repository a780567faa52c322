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
#include "foundation/widgets/StringGrid.h"
#include "survey/forms/FormAree.h"
#include "survey/forms/FormVertici_aree.h"
#include "survey/forms/formE_N_Q.h"
#include "program_on_module.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <tuple>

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
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(shelltest::ShowOnModule(w));
    const QString book = folders.work.filePath(QStringLiteral("rilievo.DAT"));
    testsupport::writeBytes(book, kBook);

    ASSERT_TRUE(shelltest::NewProject(w, dialogs, folders.work.filePath(QStringLiteral("primo"))));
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

    // A first book, named in the dialog without its extension: "Applica" makes it with the
    // project's survey.
    const QString fresh = folders.work.filePath(QStringLiteral("catasto"));
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(dialogs::Kind::OpenFile, fresh);
    dialogs.expectForm(QStringLiteral("Dialogo_Scrivi_Pregeo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("ScriviPregeo"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().size(), messages.size() + 2) << dialogs.messages().join(u'\n').toStdString();
    const QStringList made = QString::fromLatin1(testsupport::readBytes(fresh + QStringLiteral(".DAT"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A book without a version row is of version 7: stations and readings in the short forms.
    EXPECT_EQ(made, (QStringList{"1|S1|prima|", "2|S2|0.00000|100.000|", "2|PF1|50.00000|70.711|fiduciale|", "1|S2|",
                                 "2|S1|200.00000|100.000|", "2|PF2|300.00000|50.000|"}));

    // A book stored in lower case and named without its extension is the one written into:
    // its rows stay, and no second book is made beside it.
    const QString lower = folders.work.filePath(QStringLiteral("vecchio.dat"));
    testsupport::writeBytes(lower, kBook);
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(dialogs::Kind::OpenFile, folders.work.filePath(QStringLiteral("vecchio")));
    dialogs.expectForm(QStringLiteral("Dialogo_Scrivi_Pregeo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("ScriviPregeo"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_FALSE(QFileInfo::exists(folders.work.filePath(QStringLiteral("vecchio.DAT"))));
    EXPECT_EQ(QString::fromLatin1(testsupport::readBytes(lower)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), written);

    // The copy read into a second project: the same stations, readings, offsets and contours.
    dialogs.expectMessage(dialogs::Yes); // leave the first project
    ASSERT_TRUE(shelltest::NewProject(w, dialogs, folders.work.filePath(QStringLiteral("secondo"))));
    const QString second = w.BaseName();
    readBook(w, dialogs, copy);
    ASSERT_TRUE(dialogs.allUsed());
    const QStringList a = surveyOf(first), b = surveyOf(second);
    EXPECT_EQ(a.join(u'\n').toStdString(), b.join(u'\n').toStdString());
    EXPECT_GE(a.size(), 6);
    dialogs.expectMessage(dialogs::Yes);
}

namespace {

// The parts of a project's survey that a cadastral book carries: stations (name, instrument
// height, comment), their readings, the offset sets and the contours with their vertices.
QStringList bookSurveyOf(const QString &base)
{
    QStringList out;
    const QStringList stz = QString::fromLatin1(testsupport::readBytes(base + QStringLiteral(".STZ"))).split(QStringLiteral("\r\n"));
    for (int i = 0; i + 9 < stz.size(); i += 10)
        out << stz[i + 1] + u'|' + stz[i + 2] + u'|' + stz[i + 9];
    const QString folder = QFileInfo(base).path(), stem = QFileInfo(base).fileName();
    for (const QString &f : QDir(folder).entryList({stem + QStringLiteral(".^STAZ*")}, QDir::Files, QDir::Name))
        out << f.mid(stem.size()) + QStringLiteral(":\n") + QString::fromLatin1(testsupport::readBytes(folder + u'/' + f));
    for (const QString &file : {QStringLiteral(".TOPOGRAFIA"), QStringLiteral(".ARE")}) {
        foundation::TBigIniFile ini(base + file);
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString &s : sections) {
            if (!s.startsWith(QStringLiteral("SQUADRO@")) && s != QStringLiteral("LISTASQUADRI") && file == QStringLiteral(".TOPOGRAFIA"))
                continue;
            if (s.startsWith(QStringLiteral("DIVIDENTI_DI_@")))
                continue;
            QStringList values;
            ini.ReadSectionValues(s, values);
            out << s + QStringLiteral(":\n") + values.join(u'\n');
        }
    }
    return out;
}

QWidget *cadSurface()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QStringLiteral("image1") && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

// The surveyor's day: the book read, the stations linked, the points computed on the fiducial
// points (the offset points join), a contour of four points clicked in the drawing, its area, a
// 1000 m2 parallel cut and three equal parts from a pole with their ends into the points book,
// closed with save; the book written over a copy and the copy read into a new project.
TEST(PregeoOnTheCadModule, TheSurveyorsJobFromBookToBook)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(shelltest::ShowOnModule(w));
    kelvast::IComKelvast *cad = w.Cad().get();
    const QString book = folders.work.filePath(QStringLiteral("rilievo.DAT"));
    testsupport::writeBytes(book, kBook);
    ASSERT_TRUE(shelltest::NewProject(w, dialogs, folders.work.filePath(QStringLiteral("primo"))));
    const QString first = w.BaseName();
    readBook(w, dialogs, book);
    ASSERT_TRUE(dialogs.allUsed());

    dialogs.expectForm(QStringLiteral("dialogo_scelta_stazione"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    dialogs.expectMessage();
    w.findChild<QAction *>(QStringLiteral("Menu_colleg_celer"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Calcolo eseguito Tutte le stazioni sono collegate"));

    // The fit on the book's fiducial points moves the survey onto the national grid.
    dialogs.expectForm(QStringLiteral("DialogoRotoTrasla"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Butt_RotoTrasla")); });
    w.findChild<QAction *>(QStringLiteral("Calcola_ENQ"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    auto *points = qobject_cast<survey::TFormCoord *>(w.Editors().Editor(QStringLiteral("TFormCoord")));
    ASSERT_TRUE(points);
    const auto pointAt = [&](const char *name) {
        foundation::TRpoint p{0, 0, 0};
        const int r = points->Book().RowOfPointName(QString::fromLatin1(name));
        if (r > 0)
            points->Book().GetPointENQ(r, p.x, p.y, p.z);
        return p;
    };
    for (const auto &[name, E, N] : std::initializer_list<std::tuple<const char *, double, double>>{
             {"S1", 1600000, 5000000}, {"S2", 1600000, 5000100}, {"PF1", 1600050, 5000050}, {"PF2", 1599950, 5000100},
             {"Q1", 1600002, 5000005}, {"Q2", 1599998, 5000008}}) {
        EXPECT_NEAR(pointAt(name).x, E, 0.002) << name;
        EXPECT_NEAR(pointAt(name).y, N, 0.002) << name;
    }
    points->hide();

    // "Dichiarazioni / Vertici": a new contour after the book's one, its vertices clicked.
    w.findChild<QAction *>(QStringLiteral("Vertici2"))->trigger();
    auto *list = qobject_cast<survey::TFormAree *>(w.Editors().Editor(QStringLiteral("TFormAree")));
    auto *vertices = qobject_cast<survey::TFormVertici_aree *>(w.Editors().Editor(QStringLiteral("TFormVertici_aree")));
    ASSERT_TRUE(list && vertices && list->isVisible());
    FormDriver drive(list);
    drive.pickCell(QStringLiteral("gridPolig"), 0, 1);
    drive.pressKey(Qt::Key_Insert);
    EXPECT_EQ(drive.text(QStringLiteral("Edit_Nome")), QStringLiteral("Area2"));
    drive.pressKey(Qt::Key_Return);
    ASSERT_EQ(list->ContourCount(), 2);
    drive.click(QStringLiteral("butt_FormVerticiArea"));
    ASSERT_TRUE(vertices->isVisible());
    FormDriver edit(vertices);
    QWidget *surface = cadSurface();
    ASSERT_TRUE(surface);
    ASSERT_EQ(cad->Zoom_finestra(1599900, 4999950, 1600100, 5000150), platform::S_OK);
    QCoreApplication::processEvents();
    edit.click(QStringLiteral("new_butt"));
    for (const char *name : {"S1", "PF1", "S2", "PF2"}) {
        const foundation::TRpoint p = pointAt(name);
        std::int32_t px = 0, py = 0;
        ASSERT_EQ(cad->TrasformaPW_Ps(p.x + 0.3, p.y - 0.2, 0, &px, &py), platform::S_OK);
        QTest::mouseMove(surface, QPoint(px, py));
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(cad->Enter_Sequenza_Input(), platform::S_OK);
    QCoreApplication::processEvents();
    ASSERT_EQ(vertices->VertexCount(), 4);
    EXPECT_EQ(edit.text(QStringLiteral("lab_super")), QStringLiteral("5000.000"));

    // 1000 m2 cut off south of a west-east line (its reversed row: the other 4000 m2), then three
    // equal parts from the pole S1.
    edit.setText(QStringLiteral("edit_E1"), QStringLiteral("1599900"));
    edit.setText(QStringLiteral("Edit_N1"), QStringLiteral("5000000"));
    edit.setText(QStringLiteral("edit_e2"), QStringLiteral("1600100"));
    edit.setText(QStringLiteral("Edit_n2"), QStringLiteral("5000000"));
    edit.setText(QStringLiteral("e_area_sudd"), QStringLiteral("1000"));
    edit.click(QStringLiteral("Butt_dividi"));
    edit.setText(QStringLiteral("edit_E1"), QStringLiteral("1600000"));
    edit.setText(QStringLiteral("Edit_N1"), QStringLiteral("5000000"));
    edit.setText(QStringLiteral("edit_e2"), QStringLiteral("1600000"));
    edit.setText(QStringLiteral("Edit_n2"), QStringLiteral("5000010"));
    edit.setText(QStringLiteral("e_nsudd"), QStringLiteral("3"));
    edit.click(QStringLiteral("Butt_dividiDaPolo"));
    auto *dividers = edit.find<foundation::TStringGrid>(QStringLiteral("grid_dividenti"));
    ASSERT_EQ(dividers->Cells(0, 5), QStringLiteral("e")) << dialogs.messages().join(u'\n').toStdString();
    for (const auto &[row, area] : std::initializer_list<std::pair<int, const char *>>{
             {1, "1000.000"}, {2, "4000.000"}, {3, "1666.667"}, {4, "1666.667"}, {5, "1666.667"}})
        EXPECT_EQ(dividers->Cells(5, row), QString::fromLatin1(area)) << row;
    // The chord of the 1000 m2 runs west-east at the height that leaves 1000 m2 south of it.
    const double h = dividers->Cells(2, 1).toDouble() - 5000000;
    EXPECT_NEAR(dividers->Cells(4, 1).toDouble(), dividers->Cells(2, 1).toDouble(), 1e-3);
    EXPECT_NEAR(0.75 * h * h, 1000, 0.01);
    // The ends go into the points book; the pole, the point S1, is there already.
    const int before = points->PointCount();
    dialogs.expectMessage();
    edit.click(QStringLiteral("Butt_AggiungiENQ"));
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Esiste un punto di uguali coordinate"));
    EXPECT_EQ(points->PointCount(), before + 4);
    dialogs.expectMessage(dialogs::Yes);
    vertices->close();
    QCoreApplication::processEvents();
    {
        foundation::TBigIniFile are(first + QStringLiteral(".ARE"));
        EXPECT_EQ(are.ReadString(QStringLiteral("Area2"), QStringLiteral("VERTICE3"), QString()), QStringLiteral("S2"));
        EXPECT_EQ(are.ReadString(QStringLiteral("DIVIDENTI_DI_@Area2"), QStringLiteral("No@5"), QString()), QStringLiteral("e"));
    }
    list->hide();
    points->hide();

    // Written over a copy, "Applica"; the copy read into a second project.
    const QString copy = folders.work.filePath(QStringLiteral("copia.DAT"));
    testsupport::writeBytes(copy, kBook);
    dialogs.expectMessage(dialogs::Yes);
    dialogs.expectFile(copy, 1);
    dialogs.expectForm(QStringLiteral("Dialogo_Scrivi_Pregeo"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("BitBtn1")); });
    w.findChild<QAction *>(QStringLiteral("ScriviPregeo"))->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(copy)).contains(QStringLiteral("7|5|S1|PF1|S2|PF2|S1|NC|")));

    dialogs.expectMessage(dialogs::Yes); // leave the first project
    ASSERT_TRUE(shelltest::NewProject(w, dialogs, folders.work.filePath(QStringLiteral("secondo"))));
    const QString second = w.BaseName();
    readBook(w, dialogs, copy);
    ASSERT_TRUE(dialogs.allUsed());
    const QStringList a = bookSurveyOf(first), b = bookSurveyOf(second);
    EXPECT_EQ(a.join(u'\n').toStdString(), b.join(u'\n').toStdString());
    EXPECT_GE(a.size(), 8);
    dialogs.expectMessage(dialogs::Yes);
}
