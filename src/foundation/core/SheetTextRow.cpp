/*
 * Estimates how much room a drawn text takes and moves texts to the right along a row until they
 * clear what already stands there. SheetTextBox takes its width from SheetTextLength, and Place
 * tests with SheetBoxesOverlap against the boxes accepted so far, so the order of calls decides
 * which text gives way.
 */
#include "foundation/core/SheetTextRow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace foundation {

double SheetTextLength(const QString &text, double height)
{
    return 0.9 * std::fabs(height) * static_cast<double>(text.size());
}

TSheetBox SheetTextBox(double x, double y, const QString &text, double height, double rotation)
{
    const double h = std::fabs(height), w = SheetTextLength(text, height);
    const double a = rotation * std::numbers::pi / 180.0;
    double c = std::cos(a), s = std::sin(a);
    // Quarter turns exactly, so that upright texts give upright boxes.
    if (std::fabs(c) < 1e-12)
        c = 0;
    if (std::fabs(s) < 1e-12)
        s = 0;
    const std::array<std::pair<double, double>, 4> corners{{{0, -0.1 * h}, {w, -0.1 * h}, {w, h}, {0, h}}};
    TSheetBox b{1e300, 1e300, -1e300, -1e300};
    for (const auto &[u, v] : corners) {
        const double px = x + u * c - v * s, py = y + u * s + v * c;
        b.x0 = std::min(b.x0, px);
        b.x1 = std::max(b.x1, px);
        b.y0 = std::min(b.y0, py);
        b.y1 = std::max(b.y1, py);
    }
    return b;
}

bool SheetBoxesOverlap(const TSheetBox &a, const TSheetBox &b, double gap)
{
    // Boxes that only touch within rounding keep clear.
    constexpr double eps = 1e-9;
    return a.x0 < b.x1 + gap - eps && b.x0 < a.x1 + gap - eps && a.y0 < b.y1 + gap - eps && b.y0 < a.y1 + gap - eps;
}

std::optional<double> TSheetTextRow::Place(const TSheetBox &box, double maxShift)
{
    // The smallest clear shift is either none or one that puts the left side just gap past a
    // placed box, so only these are tried, in rising order. With a box from 0 to 2 placed, a gap
    // of 0.02 and a new box starting at 1, the candidates are 0 and 1.02.
    std::vector<double> shifts{0.0};
    for (const TSheetBox &p : m_placed)
        shifts.push_back(p.x1 + m_gap - box.x0);
    std::sort(shifts.begin(), shifts.end());
    for (double d : shifts) {
        if (d < 0.0)
            continue;
        if (d > maxShift + m_gap + 1e-9)
            break;
        const TSheetBox moved{box.x0 + d, box.y0, box.x1 + d, box.y1};
        if (std::none_of(m_placed.begin(), m_placed.end(), [&](const TSheetBox &p) { return SheetBoxesOverlap(moved, p, m_gap); })) {
            m_placed.push_back(moved);
            return d;
        }
    }
    return std::nullopt;
}

} // namespace foundation
