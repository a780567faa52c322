// Builds road axes for the tests: straights and symmetric curves (entry clothoid, arc, exit
// clothoid) laid out as the axis builder lays them, from a start point and heading.
#pragma once

#include "alignment/core/curve_stradali.h"

#include <cmath>
#include <numbers>

namespace axisfixture {

using alignment::TRpoint;

// Each call starts at the current point and heading and leaves them, with progressive, at the end
// of what it added, so calls must follow the order of the road. The speed and straight crossfall
// are read at each call and may be changed in between. The path is held by reference and must
// outlive the builder's use.
struct AxisBuilder {
    alignment::TPercors &path;
    TRpoint at{0, 0, 0};
    // Radians, counter-clockwise from the x axis.
    double heading = 0.0;
    double progressive = 0.0;
    double speed = 80.0;
    double straightCrossfall = 2.5; // percent
    // Number given to the next arc. Only curves raise it, so the first arc gets 2 and the second
    // 3, whatever straights lie between.
    int vertex = 2;

    void straight(double length)
    {
        const TRpoint end{at.x + length * std::cos(heading), at.y + length * std::sin(heading), 0};
        path.Add(new alignment::Trettifilo(at.x, at.y, end.x, end.y, progressive, speed,
                                           straightCrossfall, straightCrossfall, 0.0));
        // Advanced only after the Add, because the element takes the progressive of its own start.
        progressive += length;
        at = end;
    }

    // A curve turning left (sign 1) or right (sign -1) by the deflection, with clothoids of
    // parameter A and exponent n (no clothoids when A is 0) and an arc of radius R.
    void curve(double sign, double R, double A, double n, double deflection,
               double curveCrossfall = 5.0, double widening = 0.0)
    {
        using namespace alignment;
        const bool left = sign > 0;
        const double tau = A > 0 ? ClothoidAngleAtRadius(n, A, R) : 0.0;
        const double L = A > 0 ? ClothoidLengthAtRadius(n, A, R) : 0.0;
        const TRpoint p = A > 0 ? ClothoidPoint(n, A, tau) : TRpoint{};
        // Centre of the arc in the curve's own frame, with x along the heading and y towards the
        // inside: from the clothoid's end p, a distance R along the normal there.
        const double xm = p.x - R * std::sin(tau);
        const double ym = p.y + R * std::cos(tau);
        // Distance from the curve's start to the vertex v. With A 0, R 100 and a deflection of π/2
        // it is 0 + 100 · 1 = 100: from (0,0) along x, v is (100,0) and a left curve ends at
        // (100,100). The deflection must stay below π, where the tangent has no bound.
        const double tt = xm + ym * std::tan(deflection / 2.0);
        const double ux = std::cos(heading), uy = std::sin(heading);
        const auto world = [&](double ox, double oy, double ax, double ay, double lx, double ly) {
            return TRpoint{ox + lx * ax - ly * ay, oy + lx * ay + ly * ax, 0};
        };
        const TRpoint o = at;
        const TRpoint v{o.x + tt * ux, o.y + tt * uy, 0};
        const double h2 = heading + sign * deflection;
        const TRpoint w{v.x + tt * std::cos(h2), v.y + tt * std::sin(h2), 0};
        const double shift = A > 0 ? ClothoidShift(n, A, R) : 0.0;
        if (A > 0) {
            path.Add(new Tclotoide(left, true, o.x, o.y, v.x, v.y, R, -1, A, progressive, shift,
                                   speed, straightCrossfall, curveCrossfall, widening, n));
            progressive += L;
        }
        const TRpoint c = world(o.x, o.y, ux, uy, xm, sign * ym);
        const TRpoint e1 = world(o.x, o.y, ux, uy, p.x, sign * p.y);
        const double bx = std::cos(h2 + std::numbers::pi), by = std::sin(h2 + std::numbers::pi);
        // Seen from w looking back, left and right swap, hence the sign opposite to e1's. The exit
        // clothoid gets !left for the same reason.
        const TRpoint e2 = world(w.x, w.y, bx, by, p.x, -sign * p.y);
        // What the two clothoids leave to the arc. The deflection must exceed 2 · tau, or the arc
        // has no positive length.
        const double sweep = deflection - 2.0 * tau;
        const auto angleOf = [&](TRpoint q) {
            return VectorAngle(q.x - c.x, q.y - c.y);
        };
        // The sweep runs counter-clockwise, so a right curve, travelled clockwise, has its start
        // angle at its exit point e2.
        const double start = left ? angleOf(e1) : angleOf(e2);
        const TRpoint m{c.x + R * std::cos(start + sweep / 2), c.y + R * std::sin(start + sweep / 2), 0};
        path.Add(new TArco(vertex++, e1.x, e1.y, m.x, m.y, e2.x, e2.y, c.x, c.y, R, start, sweep,
                           progressive, speed, widening, curveCrossfall, curveCrossfall));
        progressive += R * sweep;
        if (A > 0) {
            path.Add(new Tclotoide(!left, false, w.x, w.y, v.x, v.y, R, -1, A, progressive, shift,
                                   speed, straightCrossfall, curveCrossfall, widening, n));
            progressive += L;
        }
        at = w;
        heading = h2;
    }

    static double VectorAngle(double dx, double dy)
    {
        // atan2 gives negative angles below the x axis; a full turn is added to them, so (0,-1)
        // gives 3π/2 and not -π/2.
        double a = std::atan2(dy, dx);
        if (a < 0)
            a += 2 * std::numbers::pi;
        return a;
    }
};

} // namespace axisfixture
