// Slope and elevation maps: every triangle filled with the colour of its class (layers 46 and
// up), out-of-range triangles outlined, and a legend beside the model.
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_internal.h"

namespace terrain {

using namespace detail;

namespace {
// Classes land on layers 46 .. 46 + classes, and the server has 1000 layers.
constexpr int32_t kMaxClasses = 999 - 46;
} // namespace

// The horizontal part of the normal points down or up the steepest line, so slope gets its unit
// direction in x and y and the gradient in percent in z. A normal of (3, 0, 4) gives h = 3 and a
// slope of (1, 0, 75). A level triangle has no direction and gets zeros. A vertical one has no
// finite percentage, so the normal is handed over unchanged.
void TDtm_Eng::TriangleSlope(int32_t t, TRpoint &normal, TRpoint &slope) const
{
    const TTinTriangle &tr = Triangles[t];
    foundation::TriangleNormal(Points[tr.a], Points[tr.b], Points[tr.c], normal);
    const double h = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    if (h < 1e-10)
        slope = TRpoint{0, 0, 0};
    else if (std::fabs(normal.z) < 1e-10)
        slope = normal;
    else
        slope = TRpoint{normal.x / h, normal.y / h, h / std::fabs(normal.z) * 100};
}

// Scales the value to 0 .. ColourClasses and rounds to the nearest class, so there is one layer
// more than ColourClasses says. With limits 0 and 100 and ColourClasses 4, a value of 30 gives k =
// 1.2, class 1 and layer 47, while 100 gives layer 50.
int32_t TDtm_Eng::ColourClass(double value, double lowest, double highest) const
{
    double range = highest - lowest;
    // When all values are equal the division would be by zero; a range of 1 puts them on the first
    // class instead.
    if (range < 1e-10)
        range = 1.0;
    const double k = (value - lowest) / range * ColourClasses;
    // The upper bound is kept at zero or more because std::clamp needs its bounds in order. A NaN
    // passes through the clamp unchanged and is caught below, before the cast to an integer.
    const double clamped = std::clamp(std::nearbyint(k), 0.0, static_cast<double>(std::max(0, ColourClasses)));
    // A value that is no number lands on the first class.
    return 46 + (std::isnan(clamped) ? 0 : static_cast<int32_t>(clamped));
}

void TDtm_Eng::DrawSlopeMap(bool newDrawing, int32_t classes, double minimum, double maximum)
{
    // Triangles are numbered from 1 and the values from 0, so triangle t has its value at t - 1. A
    // skipped triangle keeps its place with a zero, which holds the two in step.
    std::vector<double> values(static_cast<size_t>(std::max(0, TriangleCount)));
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        if (!CornersValid(t))
            continue;
        TRpoint n, s;
        TriangleSlope(t, n, s);
        values[static_cast<size_t>(t - 1)] = s.z;
    }
    drawMap(newDrawing, classes, minimum, maximum, values, QStringLiteral("PENDENZE"));
}

void TDtm_Eng::DrawElevationMap(bool newDrawing, int32_t classes, double minimum, double maximum)
{
    std::vector<double> values(static_cast<size_t>(std::max(0, TriangleCount)));
    for (int32_t t = 1; t <= TriangleCount; ++t)
        if (CornersValid(t)) {
            const TTinTriangle &tr = Triangles[t];
            // The mean of the three corner heights is the height of the triangle's plane at its
            // centroid.
            values[static_cast<size_t>(t - 1)] = (Points[tr.a].z + Points[tr.b].z + Points[tr.c].z) / 3;
        }
    drawMap(newDrawing, classes, minimum, maximum, values, QStringLiteral("QUOTEDTM"));
}

// The argument classes is the number of the highest class, so classes + 1 layers are used, and
// that is the count the error message shows. The values are changed in place.
void TDtm_Eng::drawMap(bool newDrawing, int32_t classes, double minimum, double maximum, std::vector<double> &values,
                       const QString &title)
{
    if (classes < 0 || classes > kMaxClasses) {
        ShowError(tr("Numero di livelli della mappa non valido: ") + QString::number(classes + 1));
        return;
    }
    const int32_t kept = ColourClasses;
    // DrawColourMap, ColourClass and DrawMapLegend read the class count from this member, so it is
    // lent to them for this map and put back afterwards.
    ColourClasses = classes;
    std::vector<bool> inRange(values.size(), true);
    for (size_t i = 0; i < values.size(); ++i) {
        // A value beyond a limit is moved to the limit so that it cannot stretch the colour scale,
        // and its flag has the triangle outlined rather than filled. With a maximum of 50, a value
        // of 80 becomes 50 with the flag false.
        if (values[i] < minimum) {
            values[i] = minimum;
            inRange[i] = false;
        }
        if (values[i] > maximum) {
            values[i] = maximum;
            inRange[i] = false;
        }
    }
    DrawColourMap(newDrawing, values, title, inRange);
    ColourClasses = kept;
}

void TDtm_Eng::DrawColourMap(bool newDrawing, const std::vector<double> &values, const QString &title, const std::vector<bool> &inRange)
{
    // Both arrays are read at t - 1 for triangles up to TriangleCount, so arrays that are too
    // short end the drawing before anything is sent to the server.
    if (values.size() < static_cast<size_t>(std::max(0, TriangleCount)) || inRange.size() < values.size())
        return;
    if (!Cad) {
        ShowError(tr("Server CAD non collegato"));
        return;
    }
    const QString upper = title.toUpper();
    guardedProduct(*this, [&] {
        if (newDrawing)
            detail::newDrawing(*this);
        cadCheck(Cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        SetMemo(1, QStringLiteral("Creazione file disegno ") + upper);
        TRpoint lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        for (int32_t i = 1; i <= PointCount; ++i) {
            const TRpoint &p = Points[i];
            lo = TRpoint{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = TRpoint{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        // Without points the corners would still be infinite and would spoil the legend's
        // coordinates.
        if (PointCount == 0)
            lo = hi = TRpoint{0, 0, 0};
        // The scale runs over the values present after limiting, not over the limits asked for:
        // limits of 0 and 100 with values from 20 to 60 give a scale from 20 to 60.
        double lowest = INFINITY, highest = -INFINITY;
        for (int32_t t = 1; t <= TriangleCount; ++t) {
            lowest = std::min(lowest, values[static_cast<size_t>(t - 1)]);
            highest = std::max(highest, values[static_cast<size_t>(t - 1)]);
        }
        if (TriangleCount == 0)
            lowest = highest = 0;
        int32_t h = 0;
        for (int32_t t = 1; t <= TriangleCount; ++t) {
            SetMemo(2, QString::number(t));
            if (t % 1000 == 0)
                ProcessMessages();
            if (!CornersValid(t))
                continue;
            const TTinTriangle &tr = Triangles[t];
            const TRpoint &a = Points[tr.a], &b = Points[tr.b], &c = Points[tr.c];
            // The solid takes four corners, so the third is given twice to make a triangle. All
            // heights are zero, as the map is drawn in plan.
            if (inRange[static_cast<size_t>(t - 1)])
                cadCheck(Cad->Traccia_solid(a.x, a.y, 0, b.x, b.y, 0, c.x, c.y, 0, c.x, c.y, 0,
                                            ColourClass(values[static_cast<size_t>(t - 1)], lowest, highest), 0, &h),
                         "Traccia_solid");
            else
                cadCheck(Cad->traccia_3D_TRIA(a.x, a.y, 0, b.x, b.y, 0, c.x, c.y, 0, false, 27, 0, &h), "traccia_3D_TRIA");
        }
        DrawMapLegend(lo, hi, lowest, highest, upper);
        cadCheck(Cad->Aggiorna_foglio(), "Aggiorna_foglio");
        if (newDrawing)
            saveCompanionDrawing(*this, upper);
        MemoDone();
    });
}

// Stacks c + 1 colour boxes to the right of the model, together as tall as the model. For a height
// of 100 and c = 4, each box has a side s of 20; with values from 0 to 100 the labels at their
// lower edges read 0, 20, 40, 60 and 80, and the one on top reads 100.
void TDtm_Eng::DrawMapLegend(const TRpoint &lowCorner, const TRpoint &highCorner, double lowest, double highest, const QString &title)
{
    const double x0 = lowCorner.x, y0 = lowCorner.y, x1 = highCorner.x, y1 = highCorner.y;
    const int32_t c = std::max(0, ColourClasses);
    double s = (y1 - y0) / (c + 1);
    if (s < 1e-10)
        s = 1.0;
    const double v = (highest - lowest) / (c + 1);
    int32_t h = 0;
    const auto text = [&](double x, double y, const QString &t, double height, double rot, int32_t layer) {
        cadCheck(Cad->traccia_Testo(x, y, 0, t, height, rot, false, layer, 0, &h), "traccia_Testo");
    };
    const auto line = [&](double ax, double ay, double bx, double by) {
        cadCheck(Cad->traccia_retta(ax, ay, 0, bx, by, 0, 13, 0, &h), "traccia_retta");
    };
    for (int32_t k = 0; k <= c; ++k) {
        const double ya = y0 + k * s, yb = y0 + (k + 1) * s;
        // The corners go row by row, lower left, lower right, upper left, upper right, and not
        // round the box.
        cadCheck(Cad->Traccia_solid(x1 + s, ya, 0, x1 + 2 * s, ya, 0, x1 + s, yb, 0, x1 + 2 * s, yb, 0, 46 + k, 0, &h), "Traccia_solid");
        text(x1 + 2 * s + s / 5, ya, foundation::FloatToText3(lowest + k * v), s / 5, 0, 14);
    }
    text(x1 + 2 * s + s / 5, y1, foundation::FloatToText3(highest), s / 5, 0, 14);
    // The frame reaches one box width to the left of the model; that strip holds the title, turned
    // by 90 degrees and four fifths of the strip high.
    line(x0 - s, y0, x1 + 2 * s, y0);
    line(x0 - s, y1, x1 + 2 * s, y1);
    line(x0 - s, y0, x0 - s, y1);
    line(x0, y0, x0, y1);
    text(x0 - s / 10, y0 + s / 10, title, 4 * s / 5, 90, 13);
    line(x1 + s, y0, x1 + s, y1);
    line(x1 + 2 * s, y0, x1 + 2 * s, y1);
}

} // namespace terrain
