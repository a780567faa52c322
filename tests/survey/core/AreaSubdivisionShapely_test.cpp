// Areas and dividers of random contours in national-grid coordinates, judged by shapely.
#include "survey/core/AreaSubdivision.h"
#include "survey/core/Contours.h"

#include "support/core/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <numbers>
#include <random>
#include <gtest/gtest.h>

using namespace survey;

namespace {

// Vertices about a centre of the national grid, counter-clockwise or clockwise; a convex one
// lies on an ellipse, a concave one has radii that come and go.
std::vector<TRpoint> randomContour(std::mt19937 &rng, bool convex, bool clockwise)
{
    std::uniform_int_distribution<int> count(5, 40);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = count(rng);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(unit(rng) * 2 * std::numbers::pi);
    std::sort(angles.begin(), angles.end());
    const double E0 = 1500000 + unit(rng) * 500000, N0 = 4500000 + unit(rng) * 600000;
    const double a = 40 + unit(rng) * 200, b = 40 + unit(rng) * 200;
    std::vector<TRpoint> v;
    for (double t : angles) {
        const double r = convex ? 1.0 : 0.4 + 0.6 * unit(rng);
        v.push_back({E0 + a * r * std::cos(t), N0 + b * r * std::sin(t), 0});
    }
    if (clockwise)
        std::reverse(v.begin(), v.end());
    return v;
}

QString coords(const TRpoint &p)
{
    return QString::number(p.x, 'f', 9) + u',' + QString::number(p.y, 'f', 9);
}

} // namespace

TEST(AreaSubdivisionShapely, AreasAndDividersOfRandomContoursMatchShapely)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")) || testsupport::runCommand(QStringLiteral("/usr/bin/python3 -c \"import shapely\"")) != 0)
        GTEST_SKIP() << "python3-shapely is not installed";
    std::mt19937 rng(20261213);
    QTemporaryDir dir;
    const QString cases = dir.filePath(QStringLiteral("cases.txt"));
    QFile f(cases);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QTextStream out(&f);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int found = 0;
    for (int k = 0; k < 120; ++k) {
        const bool convex = k % 2 == 0, pole = k % 3 == 0;
        const std::vector<TRpoint> v = randomContour(rng, convex, k % 4 < 2);
        std::vector<TVertexPoint> pts;
        QStringList vertices;
        for (const TRpoint &p : v) {
            pts.push_back({p.x, p.y, 0});
            vertices << coords(p);
        }
        const double area = PolygonArea(pts);
        TAreaDivider divider(v, true);
        EXPECT_NEAR(divider.TotalArea(), area, 1e-9 * area);
        const double asked = area * (0.1 + 0.8 * unit(rng));
        // A parallel direction through the contour's first vertex, or a pole on that vertex.
        const double t = unit(rng) * 2 * std::numbers::pi;
        const TRpoint a1 = v[0], a2{v[0].x + 10 * std::cos(t), v[0].y + 10 * std::sin(t), 0};
        std::vector<TDividerRow> rows;
        QString divided;
        if (DivideContour(divider, pole, a1, a2, asked, 0, rows) == TDivideOutcome::Done && !rows.empty()) {
            ++found;
            divided = coords(rows[0].from) + u';' + coords(rows[0].to) + u';' + QString::number(asked, 'f', 9);
            // The reversed row: the rest of the contour; and where both letters go.
            const std::vector<TRpoint> labels = DividerLabelPoints(v, rows, 0.5);
            if (rows.size() == 2 && labels.size() == 2)
                divided += u';' + QString::number(rows[1].area, 'f', 9) + u';' + coords(labels[0]) + u';' + coords(labels[1]);
        }
        out << vertices.join(u' ') << u';' << QString::number(area, 'f', 9) << u';' << divided << u'\n';
    }
    f.close();
    QString report;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 ") + testsupport::dataPath(QStringLiteral("survey/check_division.py"))
                                          + u' ' + cases,
                                      &report),
              0)
        << report.toStdString();
    // Most contours take their divider; a cut through a concavity may be refused.
    EXPECT_GT(found, 60) << report.toStdString();
}
