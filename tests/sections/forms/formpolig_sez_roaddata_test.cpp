// Saving the sections of an axis writes the crossfalls of the crossfall nodes and the curve
// widening of the path into the road data of every section of a road axis.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisSections.h"
#include "alignment/core/curve_stradali.h"
#include "foundation/core/BigIni.h"

#include <QByteArray>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The straight of the double from (1000, 2000) east to 100 m, then an arc turning right of radius
// 100 (a quarter circle to 257.08), widening coefficient 45: 2 x 45 / 100 = 0.90 m on the arc.
class TRoadPathVertices : public testsupport::TStraightAxisDouble
{
public:
    TRoadPathVertices() : TStraightAxisDouble(257)
    {
        path.Add(new alignment::Trettifilo(1000, 2000, 1100, 2000, 0, 60, 2.5, 2.5, 45));
        path.Add(new alignment::TArco(2, 1100, 2000, 1200, 2000, 1200, 1900, 1100, 1900, 100, 0, M_PI / 2, 100, 60, 45, 2.5, 2.5));
    }
    alignment::TPercors *Percors() const override { return const_cast<alignment::TPercors *>(&path); }
    bool OrientSections() const override { return orient; }

    alignment::TPercors path;
    bool orient = false;
};

// Crossfalls straight from a formula: left -0.025 + p / 10000, right 0.03 - p / 10000.
class TLinearCrossfalls : public alignment::ICrossfallEditor
{
public:
    int NodeCount() const override { return 0; }
    alignment::TCrossfallEntry NodeEntry(int) const override { return {}; }
    void SetAxis(const alignment::TAxisRecord &) override {}
    alignment::TCrossfallEntry CrossfallAt(double p) const override { return {p, -0.025 + p / 10000, 0.03 - p / 10000, 0, 0}; }
};

// Sections of "A.1" at 50 (on the straight) and 150 (on the arc), one of axis "B" at 150, all
// mounted with a road template and holding road data of their own.
QByteArray mountedSections()
{
    QByteArray bytes = "[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n";
    const struct {
        int code;
        const char *name, *axis;
        double progressive;
    } rows[] = {{1, "S1", "A.1", 50}, {2, "S2", "A.1", 150}, {3, "T1", "B", 150}};
    for (const auto &r : rows)
        bytes += testsupport::AxisSection(r.code, r.code, r.name, r.axis, r.progressive, 1000 + r.progressive, 2010, 1000 + r.progressive, 1990)
                 + "TIPO=1\r\nNOMETIPO=STANDARD\r\n";
    for (int code = 1; code <= 3; ++code)
        bytes += "[EX_STRADALE_@" + QByteArray::number(code)
                 + "]\r\nESISTE=1\r\nPENDSX=0.111\r\nPENDDX=0.222\r\nALLARGCSX=0.333\r\nALLARGCDX=0.444\r\nLARGPAVSX=4.250\r\n";
    return bytes;
}

struct TRoadDataFixture : testsupport::TAxisSectionsWindow<TRoadPathVertices> {
    TLinearCrossfalls crossfalls;

    TRoadDataFixture() : TAxisSectionsWindow({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, mountedSections(), QString()) {}
    void open(int axisKind)
    {
        list.ResetForFile(sez, false);
        list.LoadSections(false);
        editor.ResetForFile(sez, false, false);
        form.ResetForFile(pol, true, nullptr, nullptr, &crossfalls, &editor, &list, &vertices);
        form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), axisKind});
    }
    double value(int code, const char *key)
    {
        foundation::TBigIniFile file(sez);
        return file.ReadString(QStringLiteral("EX_STRADALE_@%1").arg(code), QString::fromLatin1(key), QString()).toDouble();
    }
};

} // namespace

TEST(AxisSectionsRoadData, SavingARoadAxisWritesCrossfallsAndTheWideningOnItsSide)
{
    // The widening w at a progressive goes to the left when positive, to the right when negative;
    // the orientation flag of the sections turns its sign.
    const struct {
        bool orient;
        double leftOnArc, rightOnArc;
    } cases[] = {{false, 0.9, 0.0}, {true, 0.0, 0.9}};
    for (const auto &c : cases) {
        TRoadDataFixture f;
        f.vertices.orient = c.orient;
        f.open(1);
        f.form.SaveAll();
        // On the straight: no widening; both crossfalls at 50.
        EXPECT_NEAR(f.value(1, "PENDSX"), -0.020, 1e-9) << c.orient;
        EXPECT_NEAR(f.value(1, "PENDDX"), 0.025, 1e-9) << c.orient;
        EXPECT_EQ(f.value(1, "ALLARGCSX"), 0.0) << c.orient;
        EXPECT_EQ(f.value(1, "ALLARGCDX"), 0.0) << c.orient;
        // On the arc at 150.
        EXPECT_NEAR(f.value(2, "PENDSX"), -0.010, 1e-9) << c.orient;
        EXPECT_NEAR(f.value(2, "PENDDX"), 0.015, 1e-9) << c.orient;
        EXPECT_NEAR(f.value(2, "ALLARGCSX"), c.leftOnArc, 1e-9) << c.orient;
        EXPECT_NEAR(f.value(2, "ALLARGCDX"), c.rightOnArc, 1e-9) << c.orient;
        // The rest of the road data stays; the section of another axis is not touched.
        EXPECT_NEAR(f.value(2, "LARGPAVSX"), 4.25, 1e-9) << c.orient;
        EXPECT_NEAR(f.value(3, "PENDSX"), 0.111, 1e-9) << c.orient;
        EXPECT_NEAR(f.value(3, "ALLARGCDX"), 0.444, 1e-9) << c.orient;
        // The section editor is let go of the file.
        EXPECT_TRUE(f.editor.Editor().SectionsFile().isEmpty()) << c.orient;
    }
}

TEST(AxisSectionsRoadData, SavingANetworkAxisWritesNoRoadData)
{
    TRoadDataFixture f;
    f.open(2);
    f.form.SaveAll();
    for (int code = 1; code <= 2; ++code) {
        EXPECT_NEAR(f.value(code, "PENDSX"), 0.111, 1e-9) << code;
        EXPECT_NEAR(f.value(code, "PENDDX"), 0.222, 1e-9) << code;
        EXPECT_NEAR(f.value(code, "ALLARGCSX"), 0.333, 1e-9) << code;
        EXPECT_NEAR(f.value(code, "ALLARGCDX"), 0.444, 1e-9) << code;
    }
}
