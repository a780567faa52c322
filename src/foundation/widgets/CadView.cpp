#include "foundation/widgets/CadView.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/widgets/CadCheck.h"

#include <QRectF>

#include <algorithm>
#include <optional>

namespace foundation {

namespace {

// The plan box the CAD window shows; none when the module cannot tell (the view then stays).
std::optional<QRectF> shownBox(kelvast::IComKelvast *cad)
{
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    if (!CadCheck(cad, cad->LeggiEstensioneMondo(&x1, &y1, &z1, &x2, &y2, &z2), QStringLiteral("LeggiEstensioneMondo")))
        return std::nullopt;
    return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
}

bool inside(const QRectF &box, const QPointF &p)
{
    return p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom();
}

// Zooms to the drawing's extents when the view shows none of the points (`needAll` false) or
// misses any of them (`needAll` true); answers whether it zoomed.
bool zoomUnlessShown(kelvast::IComKelvast *cad, int count, const std::function<QPointF(int)> &pointAt, bool needAll)
{
    if (!cad || count < 1)
        return false;
    const std::optional<QRectF> box = shownBox(cad);
    if (!box)
        return false;
    int shown = 0;
    for (int i = 1; i <= count; ++i)
        if (inside(*box, pointAt(i)))
            ++shown;
    if (needAll ? shown == count : shown > 0)
        return false;
    CadCheck(cad, cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    return true;
}

} // namespace

bool CadShowSomeOf(kelvast::IComKelvast *cad, int count, const std::function<QPointF(int)> &pointAt)
{
    return zoomUnlessShown(cad, count, pointAt, false);
}

bool CadShowAllOf(kelvast::IComKelvast *cad, int count, const std::function<QPointF(int)> &pointAt)
{
    return zoomUnlessShown(cad, count, pointAt, true);
}

} // namespace foundation
