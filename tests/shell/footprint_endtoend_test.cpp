// The footprint, its closed outline and the 3D road model of a straight road on the real CAD
// module: drawn from the sections window, saved as DXF and read back with ezdxf and shapely;
// "Planimetrie assi" draws the footprint of every axis.
#include "alignment/forms/FormPolig.h"
#include "cadserver/api/IComKelvast.h"
#include "sections/core/AxisFootprint.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "program_on_module.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <cmath>
#include <gtest/gtest.h>

using namespace shell;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The axis runs along x from 0 to 300, so a distance along it is also an easting and offsets lie
// along y. The section texts and the axis function below rely on this. Each vertex value itself
// starts with an equals sign, hence the doubled one.
const QByteArray kStraightRoad = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                                 "[Strada]\r\nNUM@=2\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==300.000,0.000,0.000\r\n"
                                 "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n";

// Constant widths: slopes end 9 m left and 8 m right, platform 5 m either side at 100; the ground
// at `ground` (fill below 100, cut above).
struct TRoadSection {
    int code;
    // The progressive is the distance along Strada. It must stay within 0 to 300, or the axis
    // function in expectedFootprintLines returns false for it.
    double progressive, ground;
};
// The platform is at 100, so the first two sections are in fill (97 and 98) and the third is in
// cut (103). The stretch from 60 to 100 therefore passes from one to the other.
const TRoadSection kSections[] = {{1, 20, 97}, {2, 60, 98}, {3, 100, 103}};

// Builds the text of the .SEZ file. The two arguments are layer names, which become the prefixes
// of the ground and project profile headings.
QByteArray roadSections(const QString &ground, const QString &project)
{
    // The header is fixed for the three rows of kSections, coded 1 to 3; adding a row means
    // changing it too.
    QByteArray s = "[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n";
    for (const TRoadSection &r : kSections) {
        // %1 is the code, %2 the progressive and %3 the ground height. Row 1 gives a section at
        // easting 20.000 from northing -20 to 20, with ground at 97.000. The layer names go in
        // after the arg calls, so a percent sign in a name cannot be taken for a placeholder.
        s += QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=-20.000\r\nE2=%2\r\nN2=20.000\r\n"
                            "Asse=Strada\r\nProgr.=%2\r\nOrigine=20.000\r\nQUOTA_T=%3\r\nQUOTA_P=100.000\r\nFLAG_QUOTE=3\r\n"
                            "TIPO=1\r\nNOMETIPO=STANDARD\r\n"
                            "[@G%1]\r\nNUMERO=2\r\nPROG@1=-20.000\r\nQUOTA@1=%3\r\nPROG@2=20.000\r\nQUOTA@2=%3\r\n"
                            "[@P%1]\r\nNUMERO=4\r\nPROG@1=-9.000\r\nQUOTA@1=%3\r\nPROG@2=-5.000\r\nQUOTA@2=100.000\r\n"
                            "PROG@3=5.000\r\nQUOTA@3=100.000\r\nPROG@4=8.000\r\nQUOTA@4=%3\r\n"
                            "[EX_STRADALE_@%1]\r\nESISTE=1\r\nTIPOSCARPA=1\r\nBORDOSCSX=5\r\nBORDOSCDX=5\r\nLARGPAVSX=3.5\r\nLARGPAVDX=3.5\r\n")
                 .arg(r.code)
                 .arg(r.progressive, 0, 'f', 3)
                 .arg(r.ground, 0, 'f', 3)
                 .replace(QStringLiteral("[@G"), u'[' + ground)
                 .replace(QStringLiteral("[@P"), u'[' + project)
                 .toLatin1();
    }
    return s;
}

// What the footprint of these sections holds per layer.
QMap<QString, int> expectedFootprintLines(double planTextSize)
{
    // The same sections as roadSections writes, built directly as input for RoadFootprint. Widths,
    // edges and profile points must be kept equal in both places, or the counts stop being
    // comparable.
    std::vector<sections::TFootprintSection> in;
    for (const TRoadSection &r : kSections) {
        sections::TFootprintSection s;
        s.name = QStringLiteral("S%1").arg(r.code);
        s.progressive = r.progressive;
        s.project = {{-9, r.ground}, {-5, 100}, {5, 100}, {8, r.ground}};
        s.ground = {{-20, r.ground}, {20, r.ground}};
        s.road.Exists = true;
        s.road.SectionKind = 1;
        s.road.LeftSlopeEdge = s.road.RightSlopeEdge = 5;
        s.road.LeftPavementWidth = s.road.RightPavementWidth = 3.5;
        s.road.LeftVerge = s.road.RightVerge = true;
        in.push_back(s);
    }
    // Gives the point and the normal at a distance along the axis: 60 gives (60, 0, 0) with normal
    // (0, 1, 0). Outside the 300 m of the road it returns false.
    const auto axis = [](double p, foundation::TRpoint &point, foundation::TRpoint &normal) {
        point = {p, 0, 0};
        normal = {0, 1, 0};
        return p >= 0 && p <= 300;
    };
    QMap<QString, int> counts;
    // Only line items count, and the layer number becomes text so that it matches the keys read
    // from the script's output.
    for (const sections::TDrawItem &d : sections::RoadFootprint(in, axis, planTextSize, true).items)
        if (d.kind == sections::TDrawKind::Line)
            ++counts[QString::number(d.layer)];
    return counts;
}

QMap<QString, int> lineCounts(const QString &out, const char *drawing)
{
    QMap<QString, int> counts;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        if (f.size() == 4 && f[0] == QLatin1String(drawing) && f[2] == u"LINE")
            counts[f[1]] = f[3].toInt();
    }
    return counts;
}

} // namespace

// Draws the footprint through the sections window, then compares the lines per layer in the saved
// DXF with what RoadFootprint yields for the same sections.
TEST(FootprintOnTheCadModule, FootprintOutlineAndModelOfAStraightRoadSavedAsDxf)
{
    shelltest::TProgramOnModule program;
    auto &[folders, w, dialogs] = program;
    ASSERT_TRUE(program.Start("strada"));
    kelvast::IComKelvast *cad = w.Cad().get();
    // The axes must be on disk before the menu command runs, as it is refused while the project
    // has none.
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".POL"), kStraightRoad);
    const QList<QAction *> layers = w.LayerMenu()->actions();
    ASSERT_GE(layers.size(), 2);
    // The headings use the program's own layer names, read from its menu: the first for the
    // ground, the second for the project.
    testsupport::writeBytes(w.BaseName() + QStringLiteral(".SEZ"), roadSections(layers[0]->text(), layers[1]->text()));

    w.findChild<QAction *>(QStringLiteral("menuPoligSezioni"))->trigger();
    auto *list = qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
    auto *form = qobject_cast<sections::TFormPg_sez *>(w.Editors().Editor(QStringLiteral("TFormPg_sez")));
    ASSERT_TRUE(list && form);
    FormDriver(list).click(QStringLiteral("butt_FormVerticiAssi"));
    ASSERT_TRUE(form->isVisible());
    // One row more than the three sections.
    ASSERT_EQ(form->GridRowCount(), 4);
    FormDriver drive(form);
    drive.click(QStringLiteral("butt_ingombri"));
    drive.click(QStringLiteral("Butt_polilineaIngombro"));
    EXPECT_GT(form->FootprintGroup(), 0);
    EXPECT_GT(form->AuxGroup(), 0);
    const QString plan = folders.work.filePath(QStringLiteral("footprint_plan.dxf"));
    ASSERT_EQ(cad->Salva_disegno(plan), platform::S_OK);
    // The drawing without the footprint group: what is left is the axis and its traces.
    const QString baseline = folders.work.filePath(QStringLiteral("footprint_baseline.dxf"));
    // The plan has to be saved before this, since the group is gone from the drawing afterwards.
    ASSERT_EQ(cad->Elimina_Gruppo_entita(static_cast<int32_t>(form->FootprintGroup())), platform::S_OK);
    ASSERT_EQ(cad->Salva_disegno(baseline), platform::S_OK);
    drive.click(QStringLiteral("ButtModello3d"));
    const QString model = folders.work.filePath(QStringLiteral("footprint_model.dxf"));
    ASSERT_EQ(cad->Salva_disegno(model), platform::S_OK);
    EXPECT_TRUE(dialogs.allUsed());

    QString out;
    // The last three arguments agree with the test data: 80 is the span of the sections, 100 - 20,
    // and 9 and 8 are the outer offsets of the slopes.
    const int rc = testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("sections/footprint_dxf.py"))
                                               + u' ' + plan + u' ' + model + QStringLiteral(" 80 9 8"),
                                           &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    QString base;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/count_by_layer.py"))
                                          + u' ' + baseline,
                                      &base),
              0)
        << base.toStdString();
    QMap<QString, int> drawn = lineCounts(out, "plan");
    for (const QString &line : base.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        if (f.size() == 3 && f[1] == u"LINE")
            drawn[f[0]] -= f[2].toInt();
    }
    // The text size comes from the form, so that the expected footprint is computed with the size
    // the window uses.
    const QMap<QString, int> expected = expectedFootprintLines(form->PlanTextSize());
    for (const QString &layer : {QStringLiteral("7"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("16")}) {
        // A layer absent from a map reads as 0, so without this check two empty layers would
        // compare equal and pass.
        EXPECT_GT(expected.value(layer), 0) << layer.toStdString();
        EXPECT_EQ(drawn.value(layer), expected.value(layer)) << layer.toStdString() << "\n" << out.toStdString();
    }
    // The model: 2 stretches x (2 slope + 2 platform) faces and the ground.
    EXPECT_TRUE(out.contains(QStringLiteral("model 32 3DFACE 4"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("model 33 3DFACE 4"))) << out.toStdString();

    // "Planimetrie assi": every axis with its footprint in a new drawing.
    form->hide();
    list->hide();
    w.findChild<QAction *>(QStringLiteral("Disegniassi1"))->trigger();
    const QString plans = folders.work.filePath(QStringLiteral("plans.dxf"));
    ASSERT_EQ(cad->Salva_disegno(plans), platform::S_OK);
    QString counted;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("dxf/count_by_layer.py"))
                                          + u' ' + plans,
                                      &counted),
              0)
        << counted.toStdString();
    // Only the presence of lines is checked here, not their number. The leading newline ties the
    // layer to the start of a line, so 7 is not found inside 17.
    for (const QString &layer : {QStringLiteral("7"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("16")})
        EXPECT_TRUE(counted.contains(QStringLiteral("\n%1 LINE ").arg(layer))) << layer.toStdString() << counted.toStdString();
    EXPECT_TRUE(dialogs.allUsed());
}
