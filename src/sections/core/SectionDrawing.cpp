/*
 * Builds the plan trace of a section and the editor's live view as groups of plain draw items,
 * with no call to a CAD server. TraceDrawing works in plan coordinates and takes a section's
 * children from the sections list. LayersDrawing works in offset and level: it turns the grid rows
 * of the current layer and the lists of the other layers into lines, and collects their extent on
 * the way. The reference line, arrow, title and marks are sized from that extent, so they can be
 * added only after every layer has been passed.
 */
#include "sections/core/SectionDrawing.h"

#include "foundation/core/ListSezione.h"
#include "foundation/core/mie_routine.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sections {

using foundation::TSectionPoint;
using foundation::TSectionRecord;

namespace {

TDrawItem line(double x1, double y1, double x2, double y2, int layer)
{
    TDrawItem d;
    d.kind = TDrawKind::Line;
    d.x1 = x1;
    d.y1 = y1;
    d.x2 = x2;
    d.y2 = y2;
    d.layer = layer;
    return d;
}

TDrawItem text(double x, double y, const QString &s, double size, double rotation, int layer)
{
    TDrawItem d;
    d.kind = TDrawKind::Text;
    d.x1 = x;
    d.y1 = y;
    d.text = s;
    d.size = size;
    d.rotation = rotation;
    d.layer = layer;
    return d;
}

// The bounds start inverted, so the first point added sets all four of them, and empty() holds
// until then.
struct TExtent {
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    void add(double x, double y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    bool empty() const { return minX > maxX; }
};

} // namespace

TGroupDrawing TraceDrawing(const TSectionsList &list, const TSectionRecord &r, double textSize, int layer)
{
    TGroupDrawing g;
    g.name = QStringLiteral("SEZIONE_TOPOG");
    g.layer = layer;
    // The angle is brought from radians to degrees, the unit in which a Text item is rotated.
    const double a = foundation::VectorAngle(r.E2 - r.E1, r.N2 - r.N1) * 180.0 / std::numbers::pi;
    // A blank axis name is what marks a free section; it has no children to link, so the list is
    // not asked.
    if (r.Axis.trimmed().isEmpty()) {
        g.items.push_back(line(r.E1, r.N1, r.E2, r.N2, layer));
        g.items.push_back(text(r.E1, r.N1, r.Name, textSize, a, layer));
        g.items.push_back(text(r.E2, r.N2, r.Name, textSize, a, layer));
        return g;
    }
    const int row = list.RowOfCode(r.Code);
    const TRelatedRows related = list.RelatedSectionRows(row);
    if (related.found) {
        for (int child : {related.leftRow, related.rightRow}) {
            // Rows count from 1, so a section not in the list or a side without a child simply
            // gives no line.
            if (row > 0 && child > 0) {
                const TOriginAndDirection o1 = list.SectionOriginAndDirection(row);
                const TOriginAndDirection o2 = list.SectionOriginAndDirection(child);
                g.items.push_back(line(o1.e, o1.n, o2.e, o2.n, 1));
            }
        }
    }
    g.items.push_back(text(r.E1, r.N1, r.Name, textSize, a + 90.0, layer));
    g.items.push_back(line(r.E1, r.N1, r.E2, r.N2, layer));
    return g;
}

TGroupDrawing LayersDrawing(TSectionEditor &editor)
{
    TGroupDrawing g;
    g.name = QStringLiteral("TERRENO_TOPOG");
    g.layer = 12;
    const bool executive = editor.ExecutiveView();
    TExtent ext;

    // The current layer, from the point rows as they stand (rows not yet confirmed are no points).
    const int currentLayerLine = executive ? 13 : 23;
    bool havePrevious = false;
    double px = 0.0, py = 0.0;
    for (int r = 1; r <= editor.PointCount(); ++r) {
        if (editor.IsBlankRow(r))
            continue;
        const TPointRow p = editor.GetPointRow(r);
        // A blank row is skipped without ending the line, so its two neighbours are joined
        // directly.
        if (havePrevious)
            g.items.push_back(line(px, py, p.offset, p.level, currentLayerLine));
        if (!executive) {
            TDrawItem node;
            node.kind = TDrawKind::Node;
            node.x1 = p.offset;
            node.y1 = p.level;
            // The node carries the grid row and not a running count: with row 2 blank the numbers
            // go 1, 3.
            node.number = r;
            node.size = -19.0;
            node.layer = 16;
            g.items.push_back(node);
        }
        ext.add(p.offset, p.level);
        px = p.offset;
        py = p.level;
        havePrevious = true;
    }

    const int current = editor.CurrentLayerIndex();
    for (int k = 0; k < editor.LayerCount(); ++k) {
        if (k == current)
            continue;
        // The list comes back with the clipping applied, so the extent covers what is drawn and
        // not the whole stored layer.
        foundation::TlistSezione *list = editor.LayerList(k);
        if (!list)
            continue;
        TSectionPoint p, q;
        for (int i = 1; i <= list->count(); ++i) {
            list->GetItem(i, q);
            if (i > 1)
                g.items.push_back(line(p.progressive, p.elevation, q.progressive, q.elevation, TSectionEditor::LayerCadLayer(k + 1)));
            ext.add(q.progressive, q.elevation);
            p = q;
        }
    }

    // Without a single point a view 100 wide and 5 high stands in, which keeps the inverted bounds
    // out of the sizes below.
    if (ext.empty()) {
        ext.minX = -50.0;
        ext.maxX = 50.0;
        ext.minY = 0.0;
        ext.maxY = 5.0;
    }
    // One fortieth of the width is the unit for the arrow, title, circle and crosses: a width of
    // 100 gives 2.5.
    const double A = (ext.maxX - ext.minX) / 40.0;
    const TSectionRecord &section = editor.GetSection();
    const bool freeSection = section.Axis.trimmed().isEmpty();
    double ref = executive ? editor.GetMasterFrame().Shift : 0.0;
    // A free section has no axis to refer to, so its left end replaces either value above.
    if (freeSection)
        ref = ext.minX;
    // Levels from 100 to 110 give vertical lines from 95 to 115.5.
    const double top = ext.maxY * 1.05;
    const double bottom = ext.minY * 0.95;

    if (!executive)
        g.items.push_back(line(ext.minX, ext.minY, ext.maxX * 1.05, ext.minY, 16));
    g.items.push_back(line(ref, bottom, ref, top, 44));
    g.items.push_back(line(ref, top, ref - A / 2, top - A / 2, 16));
    g.items.push_back(line(ref, top, ref + A / 2, top - A / 2, 16));
    QString title = section.Axis + QLatin1Char('/') + section.Name;
    if (!executive)
        title += QStringLiteral(" / ") + editor.CurrentLayerName();
    g.items.push_back(text(ref, top + 2 * A, title, A, 90.0, 16));

    const TMasterFrame &frame = editor.GetMasterFrame();
    if (frame.Valid) {
        const double x = frame.MasterDistance;
        g.items.push_back(line(x, bottom, x, top, 7));
        TDrawItem circle;
        circle.kind = TDrawKind::Circle;
        circle.x1 = x;
        circle.y1 = top + A / 2;
        circle.size = A / 2;
        circle.layer = 7;
        g.items.push_back(circle);
    }

    if (!executive) {
        const TClipping &clip = editor.GetClipping();
        // A mark is the vertical line at the cut with a cross of side A centred on its top.
        auto mark = [&](double x) {
            g.items.push_back(line(x, bottom, x, top, 19));
            g.items.push_back(line(x - A / 2, top + A / 2, x + A / 2, top - A / 2, 14));
            g.items.push_back(line(x + A / 2, top + A / 2, x - A / 2, top - A / 2, 14));
        };
        // Flag 1 cuts on the left, 2 on the right and 3 on both sides; another value draws no
        // mark.
        if (clip.Flag == 1 || clip.Flag == 3)
            mark(clip.Left);
        if (clip.Flag == 2 || clip.Flag == 3)
            mark(clip.Right);
    }
    return g;
}

} // namespace sections
