// The sections of an axis on the real CAD module: "Sezioni " from the main menu, sections placed
// by typed progressives, by a click on the axis and by copies, ground levels typed, saved; the
// grade lines editor then reads and writes the levels of the same sections.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/forms/form_polig_sez.h"
#include "survey/core/PointBook.h"
#include "shell/form_plotra.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/programfolders.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointF>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// Straight from (0, 0) east, an arc of radius 250 at (300, 0), straight north.
const QByteArray kRoad = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                         "[Strada]\r\nNUM@=3\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\nRAGGIO2=250\r\n"
                         "VELOCITA2=60\r\nVERTICE3==300.000,300.000,0.000\r\n"
                         "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n";

} // namespace

TEST(AxisSectionsOnTheCadModule, SectionsPlacedTypedClickedAndCopiedReachTheFiles)
{
    testsupport::TProgramFolders folders;
    QFile::remove(platform::classRegistryPath());
    Tmainform w;
    ASSERT_TRUE(shelltest::ShowOnModule(w));
    kelvast::IComKelvast *cad = w.Cad().get();
    ScriptedDialogs dialogs;
    ASSERT_TRUE(shelltest::NewProject(w, dialogs, folders.work.filePath(QStringLiteral("strada"))));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kRoad);

    w.findChild<QAction *>(QStringLiteral("menuPoligSezioni"))->trigger();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *form = qobject_cast<sections::TFormPg_sez *>(w.Editors().Editor(QStringLiteral("TFormPg_sez")));
    ASSERT_TRUE(list && form && list->isVisible());
    // The road templates are opened on the project's archive with the axes as default axes.
    auto *archive = qobject_cast<sections::TFormArchivioSezioniTipo *>(w.Editors().Editor(QStringLiteral("TFormArchivioSezioniTipo")));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->ArchivePath(), w.BaseName() + QStringLiteral(".SXP"));
    EXPECT_EQ(archive->findChild<QComboBox *>(QStringLiteral("ListaAssi"))->currentText(), QStringLiteral("Strada"));
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->Axis().name, QStringLiteral("Strada"));
    ASSERT_NE(form->AxisPath(), nullptr);
    FormDriver drive(form);

    // Typed progressives: 10, then 60.
    for (const char *p : {"10", "60"}) {
        drive.click(QStringLiteral("new_butt"));
        drive.setText(QStringLiteral("Edit_prog"), QString::fromLatin1(p));
        drive.pressKey(Qt::Key_Return);
        cad->Enter_Sequenza_Input();
    }
    ASSERT_EQ(form->GridRowCount(), 3);
    EXPECT_EQ(form->Rows().Cell(sections::kAxColProgressive, 2), QStringLiteral("60.000"));

    // A click on the axis at (35, 0): the section falls at progressive 35.
    QWidget *surface = platform::winmsg::widgetOf(w.CadHost()->CadWindow())->findChild<QWidget *>(QStringLiteral("image1"));
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(cad->Zoom_finestra(-50, -100, 150, 100), platform::S_OK);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    drive.click(QStringLiteral("new_butt"));
    int32_t px = 0, py = 0;
    ASSERT_EQ(cad->TrasformaPW_Ps(35, 0, 0, &px, &py), platform::S_OK);
    QTest::mouseMove(surface, QPoint(px, py));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
    cad->Enter_Sequenza_Input();
    ASSERT_EQ(form->GridRowCount(), 4);
    const double clicked = form->Rows().Cell(sections::kAxColProgressive, 2).toDouble();
    EXPECT_NEAR(clicked, 35.0, 1.0);

    // Every trace through its axis point, 20 m to either side and square to the axis, whose
    // direction is taken here from two nearby points of the path (the section at 60 lies on the
    // transition into the arc).
    auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
    ASSERT_NE(vertices, nullptr);
    for (int n = 1; n <= 3; ++n) {
        const foundation::TSectionRecord r = form->Rows().SectionOfRow(n);
        EXPECT_EQ(r.Axis, QStringLiteral("Strada"));
        foundation::TRpoint p, normal, before, after, unused;
        ASSERT_TRUE(vertices->PointAt(r.Progressive, p, normal));
        ASSERT_TRUE(vertices->PointAt(r.Progressive - 0.01, before, unused));
        ASSERT_TRUE(vertices->PointAt(r.Progressive + 0.01, after, unused));
        const double tx = after.x - before.x, ty = after.y - before.y;
        const double ux = r.E2 - r.E1, uy = r.N2 - r.N1;
        EXPECT_NEAR(std::hypot(ux, uy), 40.0, 2e-3) << n;
        EXPECT_NEAR((tx * ux + ty * uy) / std::hypot(tx, ty) / std::hypot(ux, uy), 0.0, 1e-4) << n;
        EXPECT_NEAR((r.E1 + r.E2) / 2, p.x, 2e-3) << n;
        EXPECT_NEAR((r.N1 + r.N2) / 2, p.y, 2e-3) << n;
    }

    // Two copies of the last section every 20 m: at 80 and 100.
    drive.pickRow(QStringLiteral("gridpolsez"), 2);
    dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("Offset"))->setText(QStringLiteral("20"));
        d.findChild<QSpinBox *>(QStringLiteral("Ncopie"))->setValue(2);
        d.accept();
    });
    dialogs.expectMessage(platform::dialogs::Yes); // renumbered
    drive.click(QStringLiteral("Copia_butt"));
    ASSERT_EQ(form->GridRowCount(), 6);
    EXPECT_EQ(form->Rows().Cell(sections::kAxColProgressive, 5), QStringLiteral("100.000"));

    // Ground levels typed on "TERRENO" (the window starts on the ground layer), the window
    // active again as a click on its title would make it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    for (int n = 1; n <= 5; ++n) {
        drive.pickRow(QStringLiteral("gridpolsez"), n - 1);
        drive.setText(QStringLiteral("edit_quota"), QString::number(100 + n * 0.5));
        drive.pressKey(Qt::Key_Return);
    }
    EXPECT_EQ(form->Rows().Cell(sections::kAxColLevel, 3), QStringLiteral("101.500"));

    // Closed with a save: the sections, the plan drawing and the setting-out files.
    dialogs.expectMessage(platform::dialogs::Yes);
    form->close();
    foundation::TBigIniFile sez(w.BaseName() + QStringLiteral(".SEZ"));
    EXPECT_EQ(sez.ReadString(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), QString()), QStringLiteral("5"));
    const QString plan = foundation::CompanionDxfName(w.BaseName() + QStringLiteral(".POL"), QStringLiteral("Plan_Strada"));
    QString audit;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/audit.py")) + u' ' + plan,
                                      &audit),
              0)
        << audit.toStdString();
    // One trace per section: the lines 40 m long, each crossing the axis at its middle.
    QString traces;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/lines_of_length.py"))
                                          + u' ' + plan + QStringLiteral(" 40"),
                                      &traces),
              0)
        << traces.toStdString();
    EXPECT_EQ(traces.trimmed(), QStringLiteral("5"));
    EXPECT_TRUE(QFile::exists(w.BaseName() + QStringLiteral("##Strada.ENQ")));
    EXPECT_TRUE(QFile::exists(w.BaseName() + QStringLiteral("##Strada.IDX")));
    EXPECT_TRUE(dialogs.allUsed());

    // "PROGETTO" and "Livellette": a grade line 0 -> 100, 50 -> 102, 90 -> 104. A section is made
    // at its middle vertex; saving writes the grade level into every section it reaches.
    list->hide();
    const QString project = QString(w.LayerMenu()->actions()[1]->text()).remove(u'&');
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), project);
    ASSERT_EQ(w.CurrentLayerIndex(), 1);
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".LIV"),
                            QByteArray("[Strada@") + project.toLatin1()
                                + "]\r\nNUMERO=3\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=50\r\nQUOTA@2=102\r\n"
                                  "PROG@3=90\r\nQUOTA@3=104\r\n");
    w.findChild<QAction *>(QStringLiteral("Livellette1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    auto *grade = w.Editors().Editor(QStringLiteral("TFormMODLIV"));
    ASSERT_TRUE(grade && grade->isVisible());
    FormDriver gradeDrive(grade);
    gradeDrive.pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    dialogs.expectMessage(); // the levels of the new section are interpolated
    grade->findChild<QAction *>(QStringLiteral("Verticilivellette1"))->trigger();
    dialogs.expectMessage(platform::dialogs::Yes);
    gradeDrive.click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(dialogs.allUsed());

    // Read back: six sections; the grade level, computed here from its three vertices, at each
    // section up to 90; the one at 100 has no project level.
    foundation::TBigIniFile saved(w.BaseName() + QStringLiteral(".SEZ"));
    const int count = saved.ReadString(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), QString()).toInt();
    ASSERT_EQ(count, 6);
    auto gradeAt = [](double x) { return x <= 50 ? 100 + x * 2 / 50 : 102 + (x - 50) * 2 / 40; };
    bool madeFromProfile = false;
    for (int i = 1; i <= count; ++i) {
        const QString sec = QStringLiteral("SEZIONE%1").arg(i);
        const double x = saved.ReadString(sec, QStringLiteral("Progr."), QString()).toDouble();
        const int flags = saved.ReadString(sec, QStringLiteral("FLAG_QUOTE"), QString()).toInt();
        madeFromProfile = madeFromProfile || std::abs(x - 50) < 1e-9;
        if (x <= 90) {
            EXPECT_TRUE(flags & 2) << x;
            EXPECT_NEAR(saved.ReadString(sec, QStringLiteral("QUOTA_P"), QString()).toDouble(), gradeAt(x), 0.0005) << x;
        } else {
            EXPECT_FALSE(flags & 2) << x;
        }
    }
    EXPECT_TRUE(madeFromProfile);

    // "Disegna profilo": the sheet of the axis, saved as DXF. The ground line (CAD layer 13) and
    // the project line (14) pass through every section that has the level: the sheet's scales
    // are taken from the ground line's two ends, the points of the sections from the file.
    list->hide();
    w.findChild<QAction *>(QStringLiteral("Disegnaprofilo1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    QWidget *profiles = w.Editors().Editor(QStringLiteral("TFormMODprofili"));
    ASSERT_TRUE(profiles && profiles->isVisible());
    FormDriver(profiles).click(QStringLiteral("BitBtn1"));
    const QString sheet = folders.work.filePath(QStringLiteral("profilo.DXF"));
    ASSERT_EQ(cad->Salva_disegno(sheet), platform::S_OK);
    auto lineVertices = [&](const char *layer) {
        QString text;
        EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/line_vertices.py"))
                                              + u' ' + sheet + u' ' + QString::fromLatin1(layer),
                                          &text),
                  0)
            << text.toStdString();
        QList<QPointF> points;
        for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
            points << QPointF(line.section(u' ', 0, 0).toDouble(), line.section(u' ', 1, 1).toDouble());
        return points;
    };
    // Layer 13 also holds the hectometre bar, which is level; the ground levels of this job all
    // differ, so every segment of the ground line slopes.
    const QList<QPointF> groundLine = lineVertices("13 sloped"), projectLine = lineVertices("14");
    struct Level {
        double progressive, level;
    };
    std::vector<Level> ground, design;
    for (int i = 1; i <= count; ++i) {
        const QString sec = QStringLiteral("SEZIONE%1").arg(i);
        const double x = saved.ReadString(sec, QStringLiteral("Progr."), QString()).toDouble();
        const int flags = saved.ReadString(sec, QStringLiteral("FLAG_QUOTE"), QString()).toInt();
        if (flags & 1)
            ground.push_back({x, saved.ReadString(sec, QStringLiteral("QUOTA_T"), QString()).toDouble()});
        if (flags & 2)
            design.push_back({x, saved.ReadString(sec, QStringLiteral("QUOTA_P"), QString()).toDouble()});
    }
    std::sort(ground.begin(), ground.end(), [](const Level &a, const Level &b) { return a.progressive < b.progressive; });
    ASSERT_EQ(ground.size(), 6u);
    ASSERT_EQ(design.size(), 5u);
    ASSERT_EQ(groundLine.size(), 6);
    // The ground line's ends are the first and the last section: they give both scales.
    const QPointF first = groundLine.first(), last = groundLine.last();
    const double sx = (last.x() - first.x()) / (ground.back().progressive - ground.front().progressive);
    const double sy = (last.y() - first.y()) / (ground.back().level - ground.front().level);
    auto onLine = [&](const QList<QPointF> &line, const Level &at) {
        const QPointF expected(first.x() + (at.progressive - ground.front().progressive) * sx,
                               first.y() + (at.level - ground.front().level) * sy);
        for (const QPointF &p : line)
            if (std::abs(p.x() - expected.x()) < 2e-3 && std::abs(p.y() - expected.y()) < 2e-3)
                return true;
        return false;
    };
    for (const Level &g : ground)
        EXPECT_TRUE(onLine(groundLine, g)) << "ground at " << g.progressive;
    for (const Level &d : design)
        EXPECT_TRUE(onLine(projectLine, d)) << "project at " << d.progressive;
}

// The axis point file is a points book: it reads back there point for point.
TEST(AxisSectionsOnTheCadModule, TheAxisPointFileReadsBackInThePointsBook)
{
    QTemporaryDir dir;
    const QString pol = dir.filePath(QStringLiteral("PRJ.POL"));
    sections::TSettingOutSection a;
    a.name = QStringLiteral("S1");
    a.progressiveCell = QStringLiteral("0.000");
    a.points = {{-5.0, 1000.125, 2005.5, 101.0}, {5.0, 1000.0, 1995.0, 101.25}};
    sections::TSettingOutSection b = a;
    b.name = QStringLiteral("S2");
    b.points = {{-2.5, 1020.0, 2002.5, 102.5}};
    const sections::TSettingOut out = sections::BuildSettingOut(QStringLiteral("A.1"), 3, {QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")},
                                                                {a, b}, pol);
    QString error;
    ASSERT_TRUE(sections::WriteSettingOutFiles(pol, QStringLiteral("A.1"), out, &error)) << error.toStdString();
    survey::TPointBook book;
    book.ResetForFile(dir.filePath(QStringLiteral("PRJ##A.ENQ")), false);
    book.LoadPointBook(false);
    EXPECT_TRUE(book.LoadDamageMessage().isEmpty());
    ASSERT_EQ(book.PointCount(), 3);
    const struct {
        int number;
        const char *name;
        double e, n, q;
        const char *description;
    } expected[] = {{1, "3_1_1", 1000.125, 2005.5, 101.0, "Sez.1Prog. dall asse :-5.000"},
                    {2, "3_1_2", 1000.0, 1995.0, 101.25, "Sez.1Prog. dall asse :5.000"},
                    {3, "3_2_1", 1020.0, 2002.5, 102.5, "Sez.2Prog. dall asse :-2.500"}};
    for (int i = 0; i < 3; ++i) {
        const foundation::TSurveyPoint p = book.GetPointRow(i + 1);
        EXPECT_EQ(p.number, expected[i].number);
        EXPECT_EQ(p.name, QString::fromLatin1(expected[i].name));
        EXPECT_DOUBLE_EQ(p.E, expected[i].e);
        EXPECT_DOUBLE_EQ(p.N, expected[i].n);
        EXPECT_DOUBLE_EQ(p.Q, expected[i].q);
        EXPECT_EQ(p.description, QString::fromLatin1(expected[i].description));
    }
}
