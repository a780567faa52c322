/*
 * Draws a curvature diagram of an axis path as a framed band below minY in the CAD drawing. A
 * first pass over the elements finds the curvature range, which fixes the vertical scale; a second
 * draws each element as a labelled line from its start to its end curvature. Progressives serve
 * directly as x coordinates. Each CAD call's status goes through the same check.
 */
#include "alignment/forms/CurvatureBand.h"

#include "alignment/core/curve_stradali.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"

#include <algorithm>
#include <cmath>

namespace alignment {

namespace {
void check(kelvast::IComKelvast *cad, int32_t status, const char *member)
{
    foundation::CadCheck(cad, status, QString::fromLatin1(member));
}
} // namespace

double DrawCurvatureBand(kelvast::IComKelvast *cad, const TPercors *path, double maxY, double minY, double maxProg, double minProg,
                         double divisor, int stepLayer)
{
    // The frame is 2h high and the text h / 10: a height of 100 with divisor 5 gives h = 20, a
    // frame of 40 and text of 2.
    const double h = (maxY - minY) / divisor;
    const double textSize = h / 10;
    if (!cad)
        return textSize;
    int32_t v = 0;
    check(cad, cad->set_punto(minProg, minY - 2 * h, 0, 1), "set_punto");
    check(cad, cad->set_punto(maxProg, minY - 2 * h, 0, 2), "set_punto");
    check(cad, cad->set_punto(maxProg, minY, 0, 3), "set_punto");
    check(cad, cad->set_punto(minProg, minY, 0, 4), "set_punto");
    check(cad, cad->Poligono(4, QString(), 1.0, 13, false, 0, &v), "Poligono");

    const int count = path ? path->Count() : 0;
    // Starting both at 0 keeps zero curvature inside the range, so the zero line stays within the
    // frame.
    double cmin = 0, cmax = 0;
    for (int i = 0; i < count; ++i) {
        const TElemStradale *e = path->Element(i);
        for (double c : {e->CurvatureAt(e->StartProgressive()), e->CurvatureAt(e->EndProgressive())}) {
            cmin = std::min(cmin, c);
            cmax = std::max(cmax, c);
        }
    }
    // A path of straights only, or an empty one, has no spread; this avoids dividing by zero in Y.
    if (cmax - cmin < 1e-6)
        cmax = cmin + 1;
    // Maps cmin to minY - 1.5h and cmax to minY - 0.5h, leaving h / 2 free at top and bottom.
    auto Y = [&](double c) { return minY - 1.5 * h + h * (c - cmin) / (cmax - cmin); };
    check(cad, cad->traccia_retta(minProg, Y(0), 0, maxProg, Y(0), 0, 12, 0, &v), "traccia_retta");
    double yPrev = Y(0);
    for (int i = 0; i < count; ++i) {
        const TElemStradale *e = path->Element(i);
        const double x1 = e->StartProgressive(), x2 = e->EndProgressive();
        const double y1 = Y(e->CurvatureAt(x1)), y2 = Y(e->CurvatureAt(x2));
        // Where curvature jumps between elements, as from a straight straight into an arc, a
        // vertical line joins the two levels.
        if (std::fabs(yPrev - y1) > 1e-5)
            check(cad, cad->traccia_retta(x1, yPrev, 0, x1, y1, 0, stepLayer, 0, &v), "traccia_retta");
        yPrev = y2;
        QString label = e->ShortLabel();
        // Takes each character as one textSize wide; a label longer than its line shrinks to a
        // dot.
        if (label.size() * textSize > foundation::Distance2D(TRpoint{x1, y1, 0}, TRpoint{x2, y2, 0}))
            label = QStringLiteral(".");
        check(cad, cad->traccia_quotatura(x1, y1, 0, x2, y2, 0, QString(), label, textSize, 1.0, 0, false, 3, stepLayer, -2, 0, &v),
              "traccia_quotatura");
    }
    return textSize;
}

} // namespace alignment
