// The plan drawing of an axis: one named group holding the polygon of its vertices with a stake
// at each, the computed elements and, by style, the carriageway edges or the dimensioned plan
// with its vertex and curve tables.
#pragma once

#include "alignment/core/AxisBuilder.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kelvast {
class IComKelvast;
}

namespace alignment {

class TPercors;

struct TAxisDrawingOptions {
    int style = 0;              // 0 axis only, 1 dimensioned with tables, 2 (and 3) carriageway
    bool construction = false;  // full circles of the arcs
    bool groupedTables = false; // vertex and curve tables in columns beside the axis
    double tableOffset = 0.0;   // X offset of the grouped tables, metres
    bool batch = false;         // style 0 on layer 16 whatever was chosen
    int layerOverride = -1;
    bool suspendUpdates = true; // false while a redraw of the whole axis runs
};

class TAxisDrawer
{
public:
    TAxisDrawer(kelvast::IComKelvast *cad, const TVertexTable &table, const TPercors &path, double textHeight);

    // Deletes the old group, recomputes the path (`compute` widens the extents and answers the
    // vertex points), draws the new group and answers its head (0 when none). Nothing at all
    // with fewer than 2 vertices (the old head is answered). A failed CAD call closes the group
    // and resumes the sheet's updates before it is raised again.
    std::int32_t DrawAxis(std::int32_t oldHead, const TAxisDrawingOptions &options, const QString &axisName,
                          int axisNumber, const std::function<const std::vector<TRpoint> &(TAxisExtents &)> &compute);

    static int ElementLayer(const TAxisDrawingOptions &options);

private:
    void drawStake(const QString &label, double s, double e, double n);
    void drawTableBox(int rows, int kind, const QStringList &labels, TRpoint corner);
    TRpoint tableLinePosition(int row, TRpoint corner) const;
    TRpoint placeGroupedEntry(TRpoint origin, TRpoint &cursor, int rows, double height) const;
    void line(TRpoint a, TRpoint b, int layer);
    void text(TRpoint p, const QString &s, double height, double rotation, int layer);
    void dimension(TRpoint a, TRpoint b, const QString &prefix, double offset, int layer, int kind);
    void check(int32_t status, const char *member);

    kelvast::IComKelvast *m_cad;
    const TVertexTable &m_table;
    const TPercors &m_path;
    double m_t;
};

} // namespace alignment
