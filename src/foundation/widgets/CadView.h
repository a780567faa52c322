// What the CAD window shows of the plan, for the editors that draw into it while the user works:
// what they draw is brought into view when the view would leave it out.
#pragma once

#include <QPointF>

#include <functional>

namespace kelvast {
class IComKelvast;
}

namespace foundation {

// Zooms the CAD window to the drawing's extents when it shows none of the plan points that
// pointAt gives for 1 .. count (a new drawing keeps the prototype's view, wherever the project
// lies); nothing when there is no point. True when it zoomed.
bool CadShowSomeOf(kelvast::IComKelvast *cad, int count, const std::function<QPointF(int)> &pointAt);

// Zooms the CAD window to the drawing's extents when any of the plan points that pointAt gives
// for 1 .. count lies outside what it shows (what an edit has just moved or added). True when it
// zoomed.
bool CadShowAllOf(kelvast::IComKelvast *cad, int count, const std::function<QPointF(int)> &pointAt);

} // namespace foundation
