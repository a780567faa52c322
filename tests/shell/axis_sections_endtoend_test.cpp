// The sections of an axis on the real CAD module, the road engineer's job from an empty project:
// an axis declared and designed in the vertex editor, "Sezioni " from the main menu, sections
// placed by typed progressives, by a click on the axis and by copies, ground levels typed, saved;
// a grade line drawn in its editor writes the project levels of the same sections, and the
// profile sheet draws both lines through them.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "alignment/forms/FormMODLIV.h"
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
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointF>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// A left click on the CAD window's drawing at the world point (x, y).
void clickOnDrawing(kelvast::IComKelvast *cad, QWidget *surface, double x, double y)
{
    int32_t px = 0, py = 0;
    ASSERT_EQ(cad->TrasformaPW_Ps(x, y, 0, &px, &py), platform::S_OK);
    QTest::mouseMove(surface, QPoint(px, py));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
}

// Return on the CAD window's command line, which a click on the drawing gave the focus: the end
// of a points input; then back to the editor's window, as a click on its title does.
void endPointInput(QWidget *surface, QWidget *editor)
{
    FormDriver(surface).pressKey(Qt::Key_Return);
    FormDriver back(editor);
}

// Chooses the item of that text from the pop-up menu a click on the tool button opens.
void chooseFromButtonMenu(FormDriver &drive, const QString &button, const QString &item)
{
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == item) {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                return;
            }
        menu->close();
    });
    drive.click(button);
    EXPECT_TRUE(chosen) << item.toStdString();
}

// The level of a grade line of vertices (progressive, level) sorted by progressive; NaN outside.
double levelOnGradeLine(const std::vector<QPointF> &line, double x)
{
    for (std::size_t i = 1; i < line.size(); ++i)
        if (x >= line[i - 1].x() - 1e-9 && x <= line[i].x() + 1e-9)
            return line[i - 1].y() + (x - line[i - 1].x()) * (line[i].y() - line[i - 1].y()) / (line[i].x() - line[i - 1].x());
    return std::nan("");
}

} // namespace

TEST(AxisSectionsOnTheCadModule, SectionsPlacedTypedClickedAndCopiedReachTheFiles)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *vertices = qobject_cast<alignment::TFormVertici *>(w.Editors().Editor(QStringLiteral("TFormVertici")));
    ASSERT_TRUE(list && vertices);
    QWidget *surface = platform::winmsg::widgetOf(w.CadHost()->CadWindow())->findChild<QWidget *>(QStringLiteral("image1"));
    ASSERT_NE(surface, nullptr);

    // "Dichiarazione Assi": a new road axis "Strada"; closing the list writes it.
    w.findChild<QAction *>(QStringLiteral("ElencoAssi"))->trigger();
    ASSERT_TRUE(list->isVisible());
    {
        FormDriver drive(list);
        drive.click(QStringLiteral("new_butt"));
        drive.chooseItem(QStringLiteral("lista_tipo_poligonali"), QStringLiteral("Tracciato stradale"));
        drive.setText(QStringLiteral("Edit_Nome"), QStringLiteral("Strada"));
        drive.pressKey(Qt::Key_Return);
        ASSERT_EQ(list->GetAxisRow(1).name, QStringLiteral("Strada"));
        drive.click(QStringLiteral("esci_butt"));
    }
    // "Attributi": the road's attributes applied as the dialog proposes them.
    w.findChild<QAction *>(QStringLiteral("Attributi1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    QWidget *attributes = w.Editors().Editor(QStringLiteral("TDialogo_Attributi"));
    ASSERT_TRUE(attributes && attributes->isVisible());
    FormDriver(attributes).click(QStringLiteral("BitBtn1"));
    EXPECT_FALSE(attributes->isVisible());
    FormDriver(list).click(QStringLiteral("esci_butt"));

    // "Sequenza vertici": the first vertex typed, the second a click on the drawing, the third
    // typed; Return on the CAD window ends the input. Then a radius of 250 at the second vertex.
    w.findChild<QAction *>(QStringLiteral("Vertici1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(vertices->isVisible());
    ASSERT_EQ(cad->Zoom_finestra(-100, -100, 400, 400), platform::S_OK);
    {
        FormDriver drive(vertices);
        drive.click(QStringLiteral("new_butt"));
        drive.typeKeys(QStringLiteral("=0,0,0"));
        drive.pressKey(Qt::Key_Return);
        clickOnDrawing(cad, surface, 300, 0);
        FormDriver again(vertices);
        again.typeKeys(QStringLiteral("=300,300,0"));
        again.pressKey(Qt::Key_Return);
    }
    ASSERT_EQ(vertices->InputMode(), 1);
    endPointInput(surface, vertices);
    ASSERT_EQ(vertices->InputMode(), 0);
    ASSERT_EQ(vertices->Table().VertexCount(), 3);
    {
        FormDriver drive(vertices);
        drive.pickCell(QStringLiteral("gridVert"), 1, 2);
        drive.chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
        drive.setText(QStringLiteral("edit_raggio"), QStringLiteral("250"));
        drive.pressKey(Qt::Key_Return);
        EXPECT_EQ(vertices->GetVertexRow(2).raggio, 250);
        drive.chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Proprieta' vertici"));
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(vertices->isVisible());
    }
    // The second vertex lies where the click fell, within a pixel or two of (300, 0).
    const foundation::TRpoint corner = vertices->VertexPoint(2);
    EXPECT_NEAR(corner.x, 300, 2.0);
    EXPECT_NEAR(corner.y, 0, 2.0);
    EXPECT_TRUE(dialogs.allUsed());
    FormDriver(list).click(QStringLiteral("esci_butt"));

    w.findChild<QAction *>(QStringLiteral("menuPoligSezioni"))->trigger();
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
        drive.typeKeys(QString::fromLatin1(p));
        drive.pressKey(Qt::Key_Return);
        endPointInput(surface, form);
    }
    ASSERT_EQ(form->GridRowCount(), 3);
    EXPECT_EQ(form->Rows().Cell(sections::kAxColProgressive, 2), QStringLiteral("60.000"));

    // A click on the axis at (35, 0): the section falls at progressive 35.
    ASSERT_EQ(cad->Zoom_finestra(-50, -100, 150, 100), platform::S_OK);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    drive.click(QStringLiteral("new_butt"));
    clickOnDrawing(cad, surface, 35, 0);
    endPointInput(surface, form);
    ASSERT_EQ(form->GridRowCount(), 4);
    const double clicked = form->Rows().Cell(sections::kAxColProgressive, 2).toDouble();
    EXPECT_NEAR(clicked, 35.0, 1.0);

    // Every trace through its axis point, 20 m to either side and square to the axis, whose
    // direction is taken here from two nearby points of the path (the section at 60 lies on the
    // transition into the arc).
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

    // "PROGETTO" and "Livellette": a grade line typed from 0 at 100 to 50 at 102, its last vertex
    // a click on the profile near 90 at 104; Return on the CAD window ends the input. A section
    // is made at its middle vertex; saving writes the grade level into every section it reaches.
    FormDriver(list).click(QStringLiteral("esci_butt"));
    const QString project = QString(w.LayerMenu()->actions()[1]->text()).remove(u'&');
    FormDriver(&w).chooseItem(QStringLiteral("lista_strato"), project);
    ASSERT_EQ(w.CurrentLayerIndex(), 1);
    w.findChild<QAction *>(QStringLiteral("Livellette1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    auto *grade = qobject_cast<alignment::TFormMODLIV *>(w.Editors().Editor(QStringLiteral("TFormMODLIV")));
    ASSERT_TRUE(grade && grade->isVisible());
    EXPECT_EQ(grade->VertexCount(), 0);
    {
        FormDriver gradeDrive(grade);
        gradeDrive.click(QStringLiteral("new_butt"));
        for (const auto &[prog, level] : {std::pair{"0", "100"}, std::pair{"50", "102"}}) {
            gradeDrive.typeKeys(QString::fromLatin1(prog));
            gradeDrive.setText(QStringLiteral("Edit_N1"), QString::fromLatin1(level));
            gradeDrive.pressKey(Qt::Key_Return);
        }
    }
    const double exaggeration = grade->Exaggeration();
    ASSERT_GT(exaggeration, 0);
    ASSERT_EQ(cad->Zoom_finestra(-20, 95 * exaggeration, 130, 110 * exaggeration), platform::S_OK);
    clickOnDrawing(cad, surface, 90, 104 * exaggeration);
    endPointInput(surface, grade);
    ASSERT_EQ(grade->VertexCount(), 3);
    {
        FormDriver gradeDrive(grade);
        gradeDrive.pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
        dialogs.expectMessage(); // the levels of the new section are interpolated
        chooseFromButtonMenu(gradeDrive, QStringLiteral("butt_InserisciVerticeSezione"),
                             QStringLiteral("Sezione nei vertici livellette selezionati"));
        dialogs.expectMessage(platform::dialogs::Yes);
        gradeDrive.click(QStringLiteral("esci_butt"));
    }
    EXPECT_TRUE(dialogs.allUsed());
    // The grade line as saved: the clicked vertex lies within a pixel or two of (90, 104).
    foundation::TBigIniFile liv(w.BaseName() + QStringLiteral(".LIV"));
    const QString gradeSection = QStringLiteral("Strada@") + project;
    std::vector<QPointF> gradeLine;
    for (int i = 1; i <= liv.ReadString(gradeSection, QStringLiteral("NUMERO"), QString()).toInt(); ++i)
        gradeLine.emplace_back(liv.ReadString(gradeSection, QStringLiteral("PROG@%1").arg(i), QString()).toDouble(),
                               liv.ReadString(gradeSection, QStringLiteral("QUOTA@%1").arg(i), QString()).toDouble());
    std::sort(gradeLine.begin(), gradeLine.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    ASSERT_EQ(gradeLine.size(), 3u);
    EXPECT_EQ(gradeLine[0], QPointF(0, 100));
    EXPECT_EQ(gradeLine[1], QPointF(50, 102));
    EXPECT_NEAR(gradeLine[2].x(), 90, 1.5);
    EXPECT_NEAR(gradeLine[2].y(), 104, 0.15);

    // Read back: six sections; the grade level, computed here from its three vertices, at each
    // section it reaches; the one at 100, beyond its end, has no project level.
    foundation::TBigIniFile saved(w.BaseName() + QStringLiteral(".SEZ"));
    const int count = saved.ReadString(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), QString()).toInt();
    ASSERT_EQ(count, 6);
    bool madeFromProfile = false;
    for (int i = 1; i <= count; ++i) {
        const QString sec = QStringLiteral("SEZIONE%1").arg(i);
        const double x = saved.ReadString(sec, QStringLiteral("Progr."), QString()).toDouble();
        const int flags = saved.ReadString(sec, QStringLiteral("FLAG_QUOTE"), QString()).toInt();
        madeFromProfile = madeFromProfile || std::abs(x - 50) < 1e-9;
        if (x <= gradeLine.back().x()) {
            EXPECT_TRUE(flags & 2) << x;
            EXPECT_NEAR(saved.ReadString(sec, QStringLiteral("QUOTA_P"), QString()).toDouble(), levelOnGradeLine(gradeLine, x), 0.0005) << x;
        } else {
            EXPECT_FALSE(flags & 2) << x;
        }
    }
    EXPECT_TRUE(madeFromProfile);

    // "Disegna profilo": the sheet of the axis, saved as DXF. The ground line (CAD layer 13) and
    // the project line (14) pass through every section that has the level: the sheet's scales
    // are taken from the ground line's two ends, the points of the sections from the file.
    FormDriver(list).click(QStringLiteral("esci_butt"));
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
    QString error;
    ASSERT_TRUE(sections::WriteSettingOutFiles(pol, QStringLiteral("A.1"), 3, {QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, {a, b},
                                               &error))
        << error.toStdString();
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

// The profile sheet of a road axis with its sections: the row "CURVATURE" labels each element of
// the path over its own stretch, the row "CIGLI" ends each pair of crossfall nodes with its
// values. Straight from (0, 0) east, an arc of radius 250 at the vertex (300, 0) turning north
// through 90 degrees, straight north to (300, 300): the arc runs from 300 - 250 = 50 to
// 50 + 250 pi / 2 = 442.699, its bisector 250 (sqrt 2 - 1) = 103.553; the last straight is 50 m.
TEST(AxisSectionsOnTheCadModule, TheProfileSheetOfARoadAxisDrawsItsCurvatureAndCrossfallRows)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    const QString pol = w.BaseName() + QStringLiteral(".POL");
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                 "[Strada]\r\nNUM@=3\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\nRAGGIO2=250\r\n"
                                 "VELOCITA2=60\r\nVERTICE3==300.000,300.000,0.000\r\n"
                                 "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n"
                                 "[NODICIGLI@Strada]\r\nNUMERO=3\r\nNo@1=1\r\nTIPO NODO@1=Nodo\r\nPROG@1=0\r\nPend. sx@1=-0.025\r\n"
                                 "Pend. dx@1=-0.025\r\nNo@2=2\r\nTIPO NODO@2=Nodo\r\nPROG@2=200\r\nPend. sx@2=0.025\r\nPend. dx@2=0.035\r\n"
                                 "No@3=3\r\nTIPO NODO@3=Nodo\r\nPROG@3=480\r\nPend. sx@3=0.04\r\nPend. dx@3=0.04\r\n");
    {
        foundation::TstatoForm state(pol);
        state.SetConsistent(QStringLiteral("FormMODCIGLI@Strada"), true);
        state.UpdateFile();
    }
    // Sections every 80 m from 0 to 480 with ground levels of changing slope.
    QByteArray sez = "[GENERALI]\r\nNUMERO=7\r\nUCODICE=7\r\n";
    const double levels[] = {100, 101, 103, 102.5, 104, 106.5, 105};
    for (int i = 0; i < 7; ++i) {
        const double p = 80.0 * i;
        sez += QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=0\r\nN1=0\r\nE2=0\r\nN2=0\r\nAsse=Strada\r\nProgr.=%2\r\n"
                              "Origine=0\r\nQUOTA_T=%3\r\nFLAG_QUOTE=1\r\n")
                   .arg(i + 1)
                   .arg(p, 0, 'f', 3)
                   .arg(levels[i], 0, 'f', 3)
                   .toLatin1();
    }
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SEZ"), sez);

    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    ASSERT_NE(list, nullptr);
    w.findChild<QAction *>(QStringLiteral("Disegnaprofilo1"))->trigger();
    ASSERT_TRUE(list->isVisible());
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    QWidget *profiles = w.Editors().Editor(QStringLiteral("TFormMODprofili"));
    ASSERT_TRUE(profiles && profiles->isVisible());
    FormDriver(profiles).click(QStringLiteral("BitBtn1"));
    const QString sheet = folders.work.filePath(QStringLiteral("profilo.DXF"));
    ASSERT_EQ(cad->Salva_disegno(sheet), platform::S_OK);

    // The sheet's abscissa of a progressive, from the ground line's ends at 0 and 480.
    QString groundText;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/line_vertices.py"))
                                          + u' ' + sheet + QStringLiteral(" 13 sloped"),
                                      &groundText),
              0)
        << groundText.toStdString();
    const QStringList ground = groundText.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(ground.size(), 7) << groundText.toStdString();
    const double x0 = ground.first().section(u' ', 0, 0).toDouble(), x480 = ground.last().section(u' ', 0, 0).toDouble();
    auto sheetX = [&](double p) { return x0 + p * (x480 - x0) / 480.0; };

    QString textDump;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/texts.py")) + u' ' + sheet,
                                      &textDump),
              0)
        << textDump.toStdString();
    struct Placed {
        double x, y;
        QString text;
    };
    std::vector<Placed> texts;
    for (const QString &line : textDump.split(u'\n', Qt::SkipEmptyParts))
        texts.push_back({line.section(u' ', 0, 0).toDouble(), line.section(u' ', 1, 1).toDouble(), line.section(u' ', 2)});
    auto find = [&](const QString &text) -> const Placed * {
        for (const Placed &t : texts)
            if (t.text.trimmed() == text)
                return &t;
        return nullptr;
    };
    ASSERT_NE(find(QStringLiteral("CURVATURE")), nullptr) << textDump.toStdString();
    ASSERT_NE(find(QStringLiteral("CIGLI")), nullptr);

    // "CURVATURE": the three elements' labels, each within its own stretch of the sheet.
    const struct {
        const char *label;
        double from, to;
    } elements[] = {{"L=50.000", 0, 50}, {"R=250", 50, 442.699}, {"Sv=392.699", 50, 442.699}, {"Tg=250.000", 50, 442.699},
                    {"Bs=103.553", 50, 442.699}, {"L=50.000", 442.699, 480}};
    for (const auto &e : elements) {
        bool within = false;
        for (const Placed &t : texts)
            if (t.text.split(u' ', Qt::SkipEmptyParts).contains(QString::fromLatin1(e.label)) && t.x >= sheetX(e.from) - 1e-3
                && t.x <= sheetX(e.to) + 1e-3)
                within = true;
        EXPECT_TRUE(within) << e.label << "\n" << textDump.toStdString();
    }

    // "CIGLI": the end values of each pair of nodes at the sheet's abscissa of its second node;
    // the right one only where it differs from the left.
    const struct {
        const char *text;
        double at;
    } ends[] = {{"Sx=2.50%", 200}, {"Dx=3.50%", 200}, {"Sx=4.00%", 480}};
    for (const auto &e : ends) {
        const Placed *t = find(QString::fromLatin1(e.text));
        ASSERT_NE(t, nullptr) << e.text << "\n" << textDump.toStdString();
        EXPECT_NEAR(t->x, sheetX(e.at), 1e-3) << e.text;
    }
    EXPECT_EQ(find(QStringLiteral("Dx=4.00%")), nullptr);
    EXPECT_TRUE(dialogs.allUsed());
}

// A new section given up before it is confirmed (a progressive out of sequence, then Esc on the
// command line; Esc at once) leaves the window as it was: the next "Nuova" proposes the same
// name, and "Sì" files no code more than the file held.
TEST(AxisSectionsOnTheCadModule, ANewSectionGivenUpGivesBackItsNameAndCode)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"),
                            "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Poligonale\r\n"
                            "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\n");
    QByteArray sez = "[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n";
    for (int i = 1; i <= 3; ++i)
        sez += QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=20\r\nE2=%2\r\nN2=-20\r\nAsse=Strada\r\n"
                              "Progr.=%2\r\nOrigine=20\r\nQUOTA_T=100\r\nFLAG_QUOTE=1\r\n")
                   .arg(i)
                   .arg(i == 1 ? 0.0 : i == 2 ? 20.0 : 50.0, 0, 'f', 3)
                   .toLatin1();
    const QString sezFile = w.BaseName() + QStringLiteral(".SEZ");
    testsupport::writeBytes(sezFile, sez);
    auto *form = shelltest::OpenAxisSections(w);
    ASSERT_NE(form, nullptr);
    FormDriver drive(form);
    auto escOnCommandLine = [&main = w] {
        FormDriver(&main).click(QStringLiteral("Edit_INPUT"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    };
    for (const bool outOfSequence : {true, false}) {
        SCOPED_TRACE(outOfSequence ? "out of sequence, then Esc" : "Esc");
        drive.pickRow(QStringLiteral("gridpolsez"), 0); // S1
        drive.click(QStringLiteral("new_butt"));
        EXPECT_EQ(drive.text(QStringLiteral("Edit_SEZIONE")), QStringLiteral("S4"));
        if (outOfSequence) {
            drive.typeKeys(QStringLiteral("35"));
            dialogs.expectMessage();
            drive.pressKey(Qt::Key_Return);
            ASSERT_TRUE(dialogs.allUsed());
            EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Progressiva fuori sequenza"));
        }
        escOnCommandLine();
        EXPECT_EQ(form->GridRowCount(), 4);
        EXPECT_EQ(form->Rows().Cell(sections::kAxColName, 2), QStringLiteral("S2"));
    }
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(dialogs.allUsed());
    foundation::TBigIniFile file(sezFile);
    EXPECT_EQ(file.ReadString(QStringLiteral("GENERALI"), QStringLiteral("UCODICE"), QString()), QStringLiteral("3"));
    EXPECT_EQ(file.ReadString(QStringLiteral("GENERALI"), QStringLiteral("NUMERO"), QString()), QStringLiteral("3"));
    EXPECT_EQ(file.ReadString(QStringLiteral("SEZIONE4"), QStringLiteral("CODICE"), QStringLiteral("none")), QStringLiteral("none"));
}
