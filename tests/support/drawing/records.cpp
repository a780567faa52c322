/*
 * Builds line and arc records, copies the live records out of a list and prints a record as one
 * line of text, so that tests can compare drawings as strings. Coordinates, sizes and angles share
 * one fixed-decimals formatter, which makes equal geometry give equal words. Engine angles of arcs
 * are in radians and are turned into degrees only when printed.
 */
#include "support/drawing/records.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <cmath>
#include <initializer_list>
#include <numbers>

using drawing::TEntityRecord;
using foundation::TRpoint;

namespace testsupport {

namespace {

QString fmt(double v)
{
    return QString::number(v, 'f', 9);
}

QString points(std::initializer_list<TRpoint> ps)
{
    QStringList out;
    for (const TRpoint &p : ps)
        out << fmt(p.x) << fmt(p.y) << fmt(p.z);
    return out.join(u' ');
}

// std::fmod keeps the sign of its argument, so a negative rest needs one more turn: 450 gives 90,
// while -90 stays -90 and becomes 270.
double normDeg(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360 : a;
}

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

} // namespace

TEntityRecord lineRecord(const TRpoint &a, const TRpoint &b, int32_t layer)
{
    TEntityRecord r;
    r.setLayer(layer);
    r.setType(drawing::etLine);
    r.setP1(a);
    r.setP2(b);
    return r;
}

TEntityRecord arcRecord(const TRpoint &centre, double radius, double start, double sweep, int32_t layer)
{
    TEntityRecord r;
    r.setLayer(layer);
    r.setType(drawing::etShape);
    r.setFlags(drawing::kShapeArc);
    r.setP4(centre);
    r.setRadius(radius);
    r.setStartAngle(start);
    r.setSweep(sweep);
    // A point of the circle at angle a, in the plane of the centre's z. With centre (0, 0), radius
    // 10, start 0 and sweep pi, P1 is (10, 0), P2 (0, 10) and P3 (-10, 0), up to rounding.
    auto at = [&](double a) {
        return TRpoint{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z};
    };
    r.setP1(at(start));
    r.setP2(at(start + sweep / 2));
    r.setP3(at(start + sweep));
    return r;
}

void expectPoint(const TRpoint &p, double x, double y, double z, double tol)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

std::vector<TEntityRecord> recordsOf(const drawing::TcadList &list)
{
    std::vector<TEntityRecord> out;
    // LastIndex() is itself a valid index, hence <=. Skipped slots close up, so a position in the
    // result can differ from the index in the list.
    for (int32_t i = 0; i <= list.LastIndex(); ++i)
        if (const TEntityRecord *r = list.RecordAt(i))
            out.push_back(*r);
    return out;
}

QString describeRecord(const TEntityRecord &r, const QString &layer)
{
    switch (r.absType()) {
    case drawing::etLine:
        return QStringLiteral("LINE %1 %2").arg(layer, points({r.p1(), r.p2()}));
    case drawing::etNode:
        return QStringLiteral("POINT %1 %2").arg(layer, points({r.p1()}));
    case drawing::etText:
        // The strings go in by one arg() call, which replaces all markers in a single pass: a text
        // that itself holds "%1" is printed unchanged.
        return QStringLiteral("TEXT %1 %2 %3 %4 %5")
            .arg(layer, points({r.p1()}), fmt(r.textHeight()), fmt(normDeg(r.textAngle())), r.text());
    case drawing::etShape:
        // The circle flag is tested first, so a shape with both flags prints as CIRCLE; one with
        // neither is a FACE.
        if (r.flags() & drawing::kShapeCircle)
            return QStringLiteral("CIRCLE %1 %2 %3").arg(layer, points({r.p4()}), fmt(r.radius()));
        // The sweep is not brought into one turn, since its sign and size matter: a start of -90
        // degrees prints as 270, a sweep of -90 stays -90.
        if (r.flags() & drawing::kShapeArc)
            return QStringLiteral("ARC %1 %2 %3 %4 %5")
                .arg(layer, points({r.p4()}), fmt(r.radius()), fmt(normDeg(degrees(r.startAngle()))),
                     fmt(degrees(r.sweep())));
        return QStringLiteral("FACE %1 %2 %3 %4")
            .arg(layer, points({r.p1(), r.p2(), r.p3(), r.p4()}))
            .arg(r.flags())
            .arg(r.fill());
    case drawing::etGroupHead:
        return QStringLiteral("HEAD %1 %2").arg(layer, r.groupName());
    case drawing::etGroupEnd:
        return QStringLiteral("END %1").arg(layer);
    case drawing::etPlacement:
        return QStringLiteral("PLACE %1").arg(points({r.p1()}));
    default:
        return QStringLiteral("TYPE %1").arg(r.type());
    }
}

} // namespace testsupport
