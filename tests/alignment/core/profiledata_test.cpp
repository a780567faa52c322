// The data of a profile drawing without windows: the sheet settings of the project, the
// progressives of double sections, the design profiles and the terrain-model profile layers.
#include "alignment/core/ProfileData.h"
#include "foundation/core/TOPOGTYPES.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace alignment;

namespace {

// Builds a section point by hand. Passing set as false clears the flag, which stands for a section
// that has no level at this progressive; its elevation is then a mere placeholder.
foundation::TSectionPoint point(double p, double z, bool set = true, double radius = 0)
{
    foundation::TSectionPoint v;
    v.progressive = p;
    v.elevation = z;
    v.radius = radius;
    v.flag = set ? 1 : 0;
    return v;
}

// Turns a whole list into one string so that a single comparison checks order, levels and flags.
// Items are numbered from 1, and a trailing "-" marks a cleared flag: a point at 50 without a
// level prints as "50.000:0.000-".
QString describe(const foundation::TlistSezione &list)
{
    QStringList out;
    for (int i = 1; i <= list.count(); ++i) {
        foundation::TSectionPoint p;
        list.GetItem(i, p);
        out << QStringLiteral("%1:%2%3").arg(p.progressive, 0, 'f', 3).arg(p.elevation, 0, 'f', 3).arg(p.flag ? "" : "-");
    }
    return out.join(u' ');
}

// A throwaway project folder. The .POL path is only named, no such file is written; the settings
// come from the .TOP file beside it with the same base name. dir must stay declared before pol,
// because members are initialised in declaration order and pol is built from dir.
struct TProject {
    QTemporaryDir dir;
    QString pol = dir.filePath(QStringLiteral("PRJ.POL"));
    void top(const QByteArray &text) { testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), text); }
};

} // namespace

TEST(ProfileSettings, DefaultsWithoutAProjectOrWithoutKeys)
{
    TProject project;
    project.top("[STRATI]\r\nNUM@=2\r\n");
    for (const QString &pol : {QString(), project.pol}) {
        const TProfileSettings s = ReadProfileSettings(pol);
        EXPECT_DOUBLE_EQ(s.textHeight, 0.2);
        EXPECT_DOUBLE_EQ(s.scaleX, 1000);
        EXPECT_DOUBLE_EQ(s.scaleY, 100);
        EXPECT_DOUBLE_EQ(s.rowHeight, 1.0);
        EXPECT_DOUBLE_EQ(s.pageHeight, 20.0);
        EXPECT_TRUE(s.extraRow.isEmpty());
        EXPECT_EQ(s.decimals, 3);
        EXPECT_FALSE(s.levelDifferences || s.drawnDifferences || s.verticalStakes);
        EXPECT_DOUBLE_EQ(s.symbolSize, 1.0);
        // The number of layers has no default other than 0, so it shows whether the file was read
        // at all. With NUM@=2 and no FLAGPROFILI@ keys, both layers count as drawn.
        if (pol.isEmpty()) {
            EXPECT_EQ(s.layerCount, 0);
            EXPECT_TRUE(s.layerDrawn.empty());
        } else {
            EXPECT_EQ(s.layerCount, 2);
            EXPECT_EQ(s.layerDrawn, std::vector<bool>({true, true}));
        }
    }
}

TEST(ProfileSettings, ReadFromTheProjectsSettingsFile)
{
    TProject project;
    project.top("[PROFILI]\r\nDIMTESTO@=0.35\r\nSCALAX@=2000\r\nSCALAY@=scala\r\nDIMRIGO@=1,5\r\nHPAGINA@=29.7\r\n"
                "RIGASUPP@=" + QByteArray(300, 'X') + "\r\nNCIFRE@=2\r\nFLAGDISLIVELLI@=1\r\nFLAGTRACCIADISLIVELLI@=1\r\n"
                "FLAGPICCHETTIVERT@=1\r\n[CODICI]\r\nDIMSIM@=2.5\r\n"
                "[STRATI]\r\nNUM@=4\r\nFLAGPROFILI@1=1\r\nFLAGPROFILI@3=0\r\n");
    const TProfileSettings s = ReadProfileSettings(project.pol);
    EXPECT_DOUBLE_EQ(s.textHeight, 0.35);
    EXPECT_DOUBLE_EQ(s.scaleX, 2000);
    EXPECT_DOUBLE_EQ(s.scaleY, 0) << "a text that is no number reads as 0";
    EXPECT_DOUBLE_EQ(s.pageHeight, 29.7);
    // The file holds 300 characters for the extra row and 255 of them are kept.
    EXPECT_EQ(s.extraRow, QString(255, u'X'));
    EXPECT_EQ(s.decimals, 2);
    EXPECT_TRUE(s.levelDifferences && s.drawnDifferences && s.verticalStakes);
    EXPECT_DOUBLE_EQ(s.symbolSize, 2.5);
    EXPECT_EQ(s.layerCount, 4);
    // The keys count layers from 1 and the vector from 0, so FLAGPROFILI@3=0 clears element 2.
    // Layers 2 and 4 have no key and stay drawn.
    EXPECT_EQ(s.layerDrawn, std::vector<bool>({true, true, false, true}));
}

TEST(ProfileSettings, StylePreselectedByAxisKind)
{
    EXPECT_EQ(StyleForKind(0), TProfileStyle::Road);
    EXPECT_EQ(StyleForKind(1), TProfileStyle::Road);
    EXPECT_EQ(StyleForKind(2), TProfileStyle::Network);
    EXPECT_EQ(StyleForKind(-1), TProfileStyle::Road);
}

// Sections at one place stay apart in a profile, however many there are.
TEST(ProfileData, DoubleSectionsKeepTheirOwnProgressives)
{
    struct Case {
        std::vector<double> in;
        std::vector<double> out;
    };
    // A progressive too close to the previous one, or just behind it, becomes the larger of the
    // two plus 0.00001: 100.0005 after 100 gives 100.00051, while 99.9995 after 100 gives
    // 100.00001. A gap of 0.002 is left alone.
    const Case cases[] = {
        {{90, 100, 100}, {90, 100, 100.00001}},
        {{100, 100, 100}, {100, 100.00001, 100.00002}},
        {{100, 100.0005, 110}, {100, 100.00051, 110}},
        {{100, 99.9995}, {100, 100.00001}},
        {{100, 100.002}, {100, 100.002}},
    };
    for (const Case &c : cases) {
        // Starts far below every input so that the first section is never moved. NudgeProgressive
        // then updates it by reference, which is why a third section at 100 is measured from
        // 100.00001 and lands on 100.00002.
        double previous = -1e300;
        foundation::TlistSezione list;
        std::vector<double> got;
        for (double x : c.in) {
            got.push_back(NudgeProgressive(previous, x));
            EXPECT_DOUBLE_EQ(previous, got.back());
            list.AddItem(point(got.back(), 0));
        }
        ASSERT_EQ(got.size(), c.out.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.out[i], 1e-9) << i;
        EXPECT_EQ(list.count(), static_cast<int>(c.in.size())) << "every section keeps its point";
    }
}

TEST(ProfileData, DesignProfilesAreSectionPointsThenTheGradeLineAlongItsCurves)
{
    TProject project;
    project.top("[STRATI]\r\nNUM@=3\r\n");
    TProfileData data;
    // Reset supplies the project path that ReadSettings needs, and the layer count read there
    // sizes the profile lists filled below.
    data.Reset(project.pol);
    data.ReadSettings();
    ASSERT_EQ(data.LayerCount(), 3);
    ASSERT_EQ(data.DesignProfiles().size(), 3u);
    // Layer 1: levels at 0 and 100, none at 50; layer 2 has sections but no grade line.
    for (std::size_t layer = 0; layer < 3; ++layer) {
        auto &profile = *data.SectionProfiles()[layer];
        profile.AddItem(point(0, 100 + layer));
        profile.AddItem(point(50, 0, false));
        profile.AddItem(point(100, 102 + layer));
    }
    // Only two lists for three layers: index 0 stays empty and layer 2 has none, which covers the
    // case of fewer grade lines than layers.
    TProfileLists grade;
    grade.push_back(std::make_unique<foundation::TlistSezione>());
    grade.push_back(std::make_unique<foundation::TlistSezione>());
    grade[1]->AddItem(point(0, 90));
    // The slope goes from 6/60 = 0.1 to 0, so the tangent is 1000 * 0.1 / 2 = 50 and fits into the
    // 60 on either side of the vertex.
    grade[1]->AddItem(point(60, 96, true, 1000));
    grade[1]->AddItem(point(120, 96));
    data.BuildDesignProfiles(&grade);

    EXPECT_EQ(data.DesignProfiles()[0]->count(), 0) << "the ground has no design profile";
    const foundation::TlistSezione &one = *data.DesignProfiles()[1];
    foundation::TSectionPoint p;
    one.GetItem(1, p);
    EXPECT_DOUBLE_EQ(p.elevation, 101) << "the section's level wins over the grade line's at 0";
    const int at50 = one.IndexAtOrAfter(50);
    one.GetItem(at50, p);
    EXPECT_DOUBLE_EQ(p.progressive, 50);
    EXPECT_EQ(p.flag, 0) << "a section without a level keeps its flag off";
    // The curve of radius 1000 between slope 0.1 and level: tangent 50, points from 10 to 110.
    EXPECT_GT(one.count(), 10);
    // 80 lies inside the curve, about 30² / 2000 = 0.45 below the level tangent at 96. The
    // comparison to 1e-9 also needs a profile point at 80 itself, as the level at a later point
    // would differ.
    double z = 0;
    ASSERT_TRUE(grade[1]->ElevationWithCurvesAt(z, 80));
    one.GetItem(one.IndexAtOrAfter(80), p);
    EXPECT_NEAR(p.elevation, z, 1e-9);
    // The last section is at 100, so a final point at 120 can only come from the grade line.
    one.GetItem(one.count(), p);
    EXPECT_DOUBLE_EQ(p.progressive, 120);
    EXPECT_EQ(describe(*data.DesignProfiles()[2]), QStringLiteral("0.000:102.000 50.000:0.000- 100.000:104.000"))
        << "a layer beyond the grade lines keeps its section points";

    data.BuildDesignProfiles(nullptr);
    EXPECT_EQ(describe(*data.DesignProfiles()[1]), QStringLiteral("0.000:101.000 50.000:0.000- 100.000:103.000"))
        << "rebuilt from scratch; without the grade lines editor only the sections";
}

TEST(ProfileData, TerrainProfileLayersOnlyForExistingFiles)
{
    TProject project;
    TProfileData data;
    data.Reset(project.pol);
    data.Axis().name = QStringLiteral("Strada");
    // The file name carries both axis and layer. TERRENO exists only for another axis and SCAVO
    // for none, so PROGETTO alone is expected.
    testsupport::writeBytes(foundation::ProfileFromDtmFileName(project.pol, QStringLiteral("Strada"), QStringLiteral("PROGETTO")), "0,0\r\n");
    testsupport::writeBytes(foundation::ProfileFromDtmFileName(project.pol, QStringLiteral("Altro"), QStringLiteral("TERRENO")), "0,0\r\n");
    EXPECT_EQ(data.DtmProfileLayers({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO"), QStringLiteral("SCAVO")}),
              QStringList{QStringLiteral("PROGETTO")});
    // Without Reset there is no project path to look beside, and the answer is an empty list.
    TProfileData none;
    EXPECT_TRUE(none.DtmProfileLayers({QStringLiteral("PROGETTO")}).isEmpty());
}
