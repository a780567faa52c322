// Reference grids drawn into the drawing as ordinary records: the labelled coordinate grid and
// the plain step grid, both in the view plane at one z.
#include "cadserver/engine/Cadeng.h"

#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;

namespace {

// Rounds to the nearest integer, halves to the even one; 0 for what is no number.
double roundEven(double v)
{
    return std::isfinite(v) ? std::nearbyint(v) : 0;
}

// The most lines a step grid draws in one direction.
constexpr double kMaxStepGridLines = 1000000;

} // namespace

// Returns what AddGroupHead gave, or -1, which stands both for refused input and for a grid drawn
// without a group. Step and sizes are multiplied by scaleDenominator / 100, so step 10 at scale
// 500 makes cells of w = 50.
int32_t Tcadeng::CreateViewGrid(int32_t kind, int32_t layer, double z, double x1, double y1, double x2, double y2,
                                double step, double symbolSize, double textSize, double scaleDenominator, bool store,
                                bool asGroup, int32_t digits)
{
    if (!(step >= 1e-10) || !(scaleDenominator >= 0.5) || !DrawingOpen || !Entities)
        return -1;
    const double h = textSize > 0 ? scaleDenominator * textSize / 100 : textSize;
    const bool labels = h > 1e-6;
    const double s = symbolSize > 0 ? scaleDenominator * symbolSize / 100 : symbolSize;
    const double w = step * scaleDenominator / 100;
    // A window 200 wide with w = 50 gives 200 / 50 + 1 = 5 columns. Swapped corners give a count
    // below 1 and a non-finite width gives exactly 1, so the test below refuses both, along with
    // more than 1000 columns or rows.
    const double columns = roundEven((x2 - x1) / w) + 1, rows = roundEven((y2 - y1) / w) + 1;
    if (!(columns > 1 && columns <= 1000 && rows > 1 && rows <= 1000))
        return -1;
    const int32_t a = static_cast<int32_t>(columns), b = static_cast<int32_t>(rows);
    // Adding 0 turns an origin of -0 into 0, so that it is not written "-0".
    const double x0 = w * std::trunc((x1 - w / 2) / w) + 0.0, y0 = w * std::trunc((y1 - w / 2) / w) + 0.0;
    QString east = QStringLiteral("X = "), north = QStringLiteral("Y = ");
    // Kinds from 10 up are the same layouts labelled E and N instead of X and Y: kind 13 draws as
    // kind 3.
    if (kind >= 10) {
        kind -= 10;
        east = QStringLiteral("E = ");
        north = QStringLiteral("N = ");
    }
    const int32_t head =
        asGroup && store ? AddGroupHead(QStringLiteral("RETICOLO"), 0, true, TGroupAttributes{}, layer) : -1;
    TEntityRecord r;
    auto value = [&](double v) { return foundation::FloatToTextN(digits, v); };
    auto text = [&](double x, double y, const QString &t, double angle) {
        if (labels)
            AddText({x, y, z}, layer, t.left(TEntityRecord::kTextRoom), h, angle, false, store, r);
    };
    auto line = [&](double xa, double ya, double xb, double yb) { AddLine({xa, ya, z}, {xb, yb, z}, layer, store, r); };

    const bool symbols = kind == 4 || kind == 5 || kind == 6;
    const int32_t number = kind == 0 || symbols ? -1 : 0;
    const double size = symbols ? s : 0;
    const int32_t style = symbols ? 1 : NodeStyle;
    // Nodes go on the inner crossings only, whatever the kind. With a = 5 cells across there are 4
    // columns of them, at x0 + w to x0 + 4w, and none on the edge.
    for (int32_t i = 1; i < a; ++i)
        for (int32_t j = 1; j < b; ++j)
            AddNode({x0 + w * i, y0 + w * j, z}, layer, number, size, style, store, r);

    const double xe = x0 + w * a, ye = y0 + w * b;
    if (kind == 0) {
        line(x0, y0, xe, y0);
        line(x0, ye, xe, ye);
        line(x0, y0, x0, ye);
        line(xe, y0, xe, ye);
        text(x0 + h / 2, y0 + h / 2, north + value(y0), 0);
        text(x0 - h / 2, y0 + h / 2, east + value(x0), 90);
    }
    // Kind 3 passes through this block and the next, giving both line directions. b cells need b +
    // 1 lines, hence j <= b, and only the first label carries the prefix.
    if (kind == 1 || kind == 3)
        for (int32_t j = 0; j <= b; ++j) {
            const double y = y0 + w * j;
            line(x0, y, xe, y);
            text(x0 + h / 2, y + h / 2, j == 0 ? north + value(y) : value(y), 0);
        }
    if (kind == 2 || kind == 3)
        for (int32_t i = 0; i <= a; ++i) {
            const double x = x0 + w * i;
            line(x, y0, x, ye);
            text(x - h / 2, y0 + h / 2, i == 0 ? east + value(x) : value(x), 90);
        }
    if (kind == 4 || kind == 5) {
        // The axes of kind 4 are two cells long, those of kind 5 reach to x2 and y2. Each ends in
        // a triangular arrowhead, made from a four-cornered solid by giving the last corner twice.
        TRpoint e{kind == 5 ? x2 : x0 + 2 * w, y0, z};
        line(x0, y0, e.x, e.y);
        AddSolid({e.x, e.y - w / 8, z}, {e.x + w / 4, e.y, z}, {e.x, e.y + w / 8, z}, {e.x, e.y + w / 8, z}, layer, store,
                 r);
        text(e.x + w / 4 + w / 16, e.y, QStringLiteral("X"), 0);
        e = {x0, kind == 5 ? y2 : y0 + 2 * w, z};
        line(x0, y0, e.x, e.y);
        AddSolid({e.x - w / 8, e.y, z}, {e.x + w / 8, e.y, z}, {e.x, e.y + w / 4, z}, {e.x, e.y + w / 4, z}, layer, store,
                 r);
        text(e.x + w / 8 + w / 16, e.y, QStringLiteral("Y"), 0);
    }
    // The group is closed only if a head was added; an end without a head would leave the group
    // records unpaired.
    if (head >= 0)
        AddGroupEnd(true);
    return head;
}

void Tcadeng::ViewGridStep(const TRpoint &first, const TRpoint &second, int32_t n)
{
    if (n != 2)
        return;
    const TViewGridSettings &g = ViewGridSettings;
    // The two picks may come in any order, but CreateViewGrid refuses a window whose second corner
    // is the smaller one, so they are sorted here.
    CreateViewGrid(g.kind, CurrentLayer, DefaultZ, std::min(first.x, second.x), std::min(first.y, second.y),
                   std::max(first.x, second.x), std::max(first.y, second.y), g.step, g.symbolSize, g.textSize,
                   g.scaleDenominator, true, true, g.digits);
}

bool Tcadeng::AddStepGrid(double xStep, double yStep)
{
    if (!DrawingOpen || !Entities)
        return false;
    const TRpoint a = InputPoints[1], b = InputPoints[2];
    const double xmin = std::min(a.x, b.x), xmax = std::max(a.x, b.x), ymin = std::min(a.y, b.y),
                 ymax = std::max(a.y, b.y), z = (a.z + b.z) / 2;
    if (!(xStep > 0) || !(yStep > 0))
        return false;
    // The step is kept and the window gives way: a width of 10 with step 3 makes m = 3 and the
    // grid ends at xmin + 9. The limit also keeps the casts to int32_t below in range.
    const double m = roundEven((xmax - xmin) / xStep), k = roundEven((ymax - ymin) / yStep);
    if (!(m <= kMaxStepGridLines) || !(k <= kMaxStepGridLines))
        return false;
    const double right = xmin + m * xStep, top = ymin + k * yStep;
    TEntityRecord r;
    // Positions are computed from the index rather than by adding the step repeatedly, so rounding
    // errors do not build up. k steps give k + 1 lines.
    for (int32_t j = 0; j <= static_cast<int32_t>(k); ++j)
        AddLine({xmin, ymin + j * yStep, z}, {right, ymin + j * yStep, z}, CurrentLayer, true, r);
    for (int32_t i = 0; i <= static_cast<int32_t>(m); ++i)
        AddLine({xmin + i * xStep, ymin, z}, {xmin + i * xStep, top, z}, CurrentLayer, true, r);
    return true;
}

} // namespace kelvast
