// A drawing holding every composite entity, written by the DXF writer and read back by ezdxf:
// the file passes ezdxf's audit and holds on each layer the entities the composites are made of.
#include "engine_fixture.h"

#include "support/core/testsupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

std::vector<TRpoint> pointList(std::initializer_list<TRpoint> points)
{
    std::vector<TRpoint> v(1);
    v.insert(v.end(), points);
    v.resize(v.size() + 4);
    return v;
}

// "layer KIND" -> count, as ezdxf reads the file; fails the test on audit errors.
QMap<QString, int> ezdxfCounts(const QString &path)
{
    QString out;
    const int rc = testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") +
                                               testsupport::dataPath(QStringLiteral("dxf/count_by_layer.py")) + u' ' + path,
                                           &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    QMap<QString, int> counts;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        if (f.size() == 3 && f[0] != u"errors")
            counts[f[0] + u' ' + f[1]] = f[2].toInt();
    }
    return counts;
}

} // namespace

TEST(CadengCompositeDxf, EveryCompositePassesTheOutsideReader)
{
    Drawing d;
    Tcadeng &e = d.engine;
    const auto square = pointList({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    // 1 dimension with filled arrowheads, 2 angular dimension with its sides, 3 spline,
    // 4 polygon, 5 filled polygon, 6/7 hatch (outline / lines), 8 labelled polygon, 9 grid,
    // 11 ellipse, 12 ellipse through five points (its axes on 22), 13 3D circle (axes on 23).
    e.AddLinearDimension({0, 0, 0}, {10, 0, 0}, true, true, 2, 1, 2, 0, 1, 0.5, false, {}, QStringLiteral(" "), {});
    e.AddAngularDimension({0, 0, 0}, {10, 0, 0}, true, true, 2, 2, 1, 4, 0.5, false, {}, {}, {5, 5, 0}, {0, 10, 0});
    e.AddFittedSpline(pointList({{0, 0, 0}, {5, 3, 0}, {10, 0, 0}}), 3, true, true, false, 0.5, {}, 3, 8, 0);
    e.AddPolygon(square, 5, true, true, 0, 0.5, QStringLiteral("P"), 4);
    e.AddFilledPolygon(square, 5, 5, true, 0, QStringLiteral("F"), 0.5, 0, true, true);
    e.AddVectorHatch(square, 5, true, true, 1, 0, 7, 6);
    e.AddLabelledPolygon(pointList({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 0, 0}}), 5, true, true,
                         QStringLiteral("AB"), 1, 1, 1, 8, 8);
    e.CreateViewGrid(0, 9, 0, 0, 0, 4, 3, 1, 0.3, 0.3, 100, true, true, 1);
    e.AddEllipse({5, 5, 0}, 11, true, true, 0, 2 * std::numbers::pi, 0, 2, 3);
    e.CurrentLayer = 12;
    const TRpoint five[5] = {{5, 0, 0}, {0, 2, 0}, {-5, 0, 0}, {0, -2, 0}, {3, 1.6, 0}};
    for (int i = 0; i < 5; ++i)
        e.AddEllipse5P({}, five[i], i + 1);
    TEntityRecord out;
    e.AddCircle3D({3, 0, 0}, {0, 3, 0}, {-3, 0, 0}, 13, false, true, out);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("composites.dxf"));
    e.SaveDrawing(path, 1);
    const QMap<QString, int> n = ezdxfCounts(path);

    EXPECT_EQ(n.value(QStringLiteral("1 LINE")), 2);
    EXPECT_EQ(n.value(QStringLiteral("1 TEXT")), 1);
    EXPECT_EQ(n.value(QStringLiteral("1 SOLID")), 2);
    EXPECT_EQ(n.value(QStringLiteral("2 ARC")), 1);
    EXPECT_EQ(n.value(QStringLiteral("2 LINE")), 2);
    EXPECT_EQ(n.value(QStringLiteral("2 TEXT")), 1);
    EXPECT_EQ(n.value(QStringLiteral("3 POLYLINE")), 1);
    EXPECT_EQ(n.value(QStringLiteral("4 LINE")), 4);
    EXPECT_EQ(n.value(QStringLiteral("4 TEXT")), 1);
    EXPECT_EQ(n.value(QStringLiteral("5 LINE")), 4);
    EXPECT_EQ(n.value(QStringLiteral("5 TEXT")), 1);
    EXPECT_EQ(n.value(QStringLiteral("6 LINE")), 4);
    EXPECT_EQ(n.value(QStringLiteral("7 LINE")), 10);
    EXPECT_EQ(n.value(QStringLiteral("8 TEXT")), 1);
    EXPECT_GT(n.value(QStringLiteral("8 LINE")), 4);
    EXPECT_EQ(n.value(QStringLiteral("9 POINT")), 4 * 3); // A = 5, B = 4
    EXPECT_EQ(n.value(QStringLiteral("9 LINE")), 4);
    EXPECT_EQ(n.value(QStringLiteral("9 TEXT")), 2);
    EXPECT_EQ(n.value(QStringLiteral("11 POLYLINE")), 1);
    EXPECT_EQ(n.value(QStringLiteral("12 POINT")), 1);
    EXPECT_GT(n.value(QStringLiteral("12 LINE")), 100);
    EXPECT_EQ(n.value(QStringLiteral("22 LINE")), 4);
    EXPECT_EQ(n.value(QStringLiteral("13 POINT")), 1);
    EXPECT_EQ(n.value(QStringLiteral("13 LINE")), 362);
    EXPECT_EQ(n.value(QStringLiteral("23 LINE")), 4);
}
