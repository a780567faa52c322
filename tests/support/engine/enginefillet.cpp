/*
 * Installs a callback that draws the two legs of a corner as lines in a real engine, lets the
 * engine fillet them and hands the result back through the caller's arrays. The callback owns the
 * engine through a shared pointer, so the engine outlives this function and serves every later
 * call.
 */
#include "support/engine/enginefillet.h"

#include "cadserver/engine/Cadeng.h"
#include "support/core/RecordingKelvast.h"
#include "support/engine/engineonimage.h"

#include <memory>

namespace testsupport {

void AnswerFilletsWithEngine(TRecordingKelvast &cad)
{
    auto engine = std::make_shared<EngineOnImage>();
    cad.FilletAnswer = [engine](double *p, double radius, double *centre, double &ang1, double &ang2) {
        kelvast::Tcadeng &e = engine->engine;
        // On entry p holds nine numbers: first end, corner, second end. On success they become
        // first tangent point, middle, second tangent point.
        const foundation::TRpoint p1{p[0], p[1], p[2]}, v{p[3], p[4], p[5]}, p2{p[6], p[7], p[8]};
        drawing::TEntityRecord first, second, arc;
        e.AddLine(p1, v, -1, false, first);
        e.AddLine(v, p2, -1, false, second);
        // A refusal returns before any output is written.
        if (!e.FilletLines(first, second, false, radius, arc))
            return false;
        // Same answer as the module's member: a radius too small for an arc gives the corner.
        const bool isArc = arc.type() == drawing::etShape;
        // The legs run p1 to v and v to p2, so the ends trimmed at the corner are the first line's
        // P2 and the second's P1.
        const foundation::TRpoint t1 = first.p2(), t2 = second.p1();
        const foundation::TRpoint middle = isArc ? arc.p2() : v, c = isArc ? arc.p4() : v;
        const foundation::TRpoint outs[3] = {t1, middle, t2};
        for (int i = 0; i < 3; ++i) {
            p[3 * i] = outs[i].x;
            p[3 * i + 1] = outs[i].y;
            p[3 * i + 2] = outs[i].z;
        }
        centre[0] = c.x;
        centre[1] = c.y;
        centre[2] = c.z;
        ang1 = isArc ? arc.startAngle() : 0.0;
        ang2 = isArc ? arc.sweep() : 0.0;
        return true;
    };
}

} // namespace testsupport
