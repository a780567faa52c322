/*
 * Turns a section held by the editor into drawing items: the ground and layer lines above a datum,
 * a table of levels and distances below it, titles, tags and scale arrows. `CrossSectionSheet` and
 * `CorrelatedSectionItems` share one path, from `prepareSection` through `widen` and `layoutSheet`
 * to the table, frame and layer passes, while `SectionSheet` lays out a fixed table for the ground
 * and layer 1. Offsets and levels in metres become sheet units through `kx` and `ky`. Preparing a
 * section rebuilds the editor's current list and clips its stored layers, so areas and solids are
 * taken before that. Items are referred to by index while the list grows, and table texts without
 * room are removed only at the end.
 */
#include "sections/core/SectionSheets.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/SheetTextRow.h"
#include "foundation/core/mie_routine.h"
#include "sections/core/DerivedRecord.h"
#include "sections/core/SectionEditor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sections {

using foundation::TlistSezione;
using foundation::TSectionPoint;

namespace {

// Some of these serve more than one purpose: the head layer also takes the verticals from the
// datum to the vertices, and the fill layer also takes the project line of `SectionSheet`.
constexpr int kSheetHeadLayer = 12;
constexpr int kSheetGroundLayer = 13;
constexpr int kSheetFillLayer = 14;
constexpr int kSheetTableLayer = 16;
constexpr int kSheetAxisLineLayer = 21;
constexpr int kSheetTagLeaderLayer = 27;
// Offsets read from the file as decimals: 2.6 m is 2.6 m even when the subtraction of two of
// them falls a few units in the last place short.
constexpr double kSheetTolerance = 1e-9;

TDrawItem shLine(double x1, double y1, double x2, double y2, int layer)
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

// The rotation of a text is in degrees, 90 reading upwards, while the arrow symbols further down
// are turned in radians.
TDrawItem shText(double x, double y, const QString &s, double size, double rotation, int layer = kSheetTableLayer)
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

TDrawItem shSolid(std::vector<foundation::TRpoint2D> corners, int layer)
{
    TDrawItem d;
    d.kind = TDrawKind::Solid;
    d.points = std::move(corners);
    d.layer = layer;
    return d;
}

QString sheetWord(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Factors and thresholds of the sheets, from the project settings.
struct TSheetFactors {
    // `kx` and `ky` are sheet units per metre, `h` and `L` are sheet lengths, `wH` and `wV` are
    // distances in metres to compare with offsets along the section.
    double kx, ky, h, L, wH, wV, rule, textSize;
    int decimals;
    explicit TSheetFactors(const TEditorSettings &s)
    {
        // At 1:100 a metre is one sheet unit and at 1:200 half a unit. Both scales must differ
        // from zero, as the factors are also divided by.
        kx = 100.0 / s.ScaleX;
        ky = 100.0 / s.ScaleY;
        // Captions are 70% of half a row high and their column is twenty such heights wide: a row
        // of 1.0 gives 0.35 and 7.0.
        h = s.RuleSize / 2.0 * 0.7;
        L = 20.0 * h;
        // The shortest distance between vertices that takes a horizontal figure, seven characters
        // wide, and the shortest that takes an upright one. With a text size of 0.2 at 1:100 they
        // are 1.4 m and 0.26 m.
        wH = 7.0 * s.TextSize / kx;
        wV = (s.TextSize + 0.06) / kx;
        rule = s.RuleSize;
        textSize = s.TextSize;
        decimals = s.Decimals;
    }
    QString num(double v) const { return foundation::FloatToTextN(decimals, v); }
};

// A text of a table row: its place among the sheet's items, its row, and whether it stands at a
// labelled vertex.
struct TRowText {
    // An index and not a pointer, because the list of items goes on growing after the text is
    // noted and may move in memory.
    std::size_t item;
    int row;
    bool atVertex;
};

// A line across a row of the table (a vertex's tick): the row's texts keep clear of it.
struct TRowLine {
    int row;
    foundation::TSheetBox box;
};

// Lays out the texts of each row so that none runs into another: the texts at labelled vertices
// first, then the others, clear of the lines across the row too, each left to right, every text
// where it stands when it fits there, otherwise moved right by at most its own width, otherwise
// left out.
void layOutRowTexts(std::vector<TDrawItem> &items, std::vector<TRowText> texts, const std::vector<TRowLine> &lines = {})
{
    // Row by row, vertex texts before the rest, then by position. The sort is stable, so texts at
    // the same place keep the order in which they were added.
    std::stable_sort(texts.begin(), texts.end(), [&](const TRowText &a, const TRowText &b) {
        if (a.row != b.row)
            return a.row < b.row;
        if (a.atVertex != b.atVertex)
            return a.atVertex;
        return items[a.item].x1 < items[b.item].x1;
    });
    // Texts without room are only marked during the loop, since removing one at once would shift
    // the indices held by the others.
    std::vector<bool> dropped(items.size(), false);
    foundation::TSheetTextRow row;
    const auto keepLines = [&](int r) {
        for (const TRowLine &l : lines)
            if (l.row == r)
                row.Keep(l.box);
    };
    bool linesKept = false;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // A new row starts empty: what was placed in the row above does not count against it.
        if (k == 0 || texts[k].row != texts[k - 1].row) {
            row = foundation::TSheetTextRow();
            linesKept = false;
        }
        // The texts at labelled vertices stand beside their own ticks where the vertex puts them;
        // the others keep clear of every tick.
        if (!texts[k].atVertex && !linesKept) {
            keepLines(texts[k].row);
            linesKept = true;
        }
        TDrawItem &d = items[texts[k].item];
        const foundation::TSheetBox box = foundation::SheetTextBox(d.x1, d.y1, d.text, d.size, d.rotation);
        // Only the horizontal place changes, so a text keeps its baseline and its row.
        if (const std::optional<double> shift = row.Place(box, box.x1 - box.x0))
            d.x1 += *shift;
        else
            dropped[texts[k].item] = true;
    }
    // From here on the indices in `texts` no longer fit the list, so this must be the last step
    // that uses them.
    std::vector<TDrawItem> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!dropped[i])
            kept.push_back(std::move(items[i]));
    items = std::move(kept);
}

// The list counts its points from 1 and the vector from 0. The result is a copy, untouched by
// later changes to the list.
std::vector<TSectionPoint> pointsOf(const TlistSezione &list)
{
    std::vector<TSectionPoint> points(static_cast<std::size_t>(list.count()));
    for (int i = 1; i <= list.count(); ++i)
        list.GetItem(i, points[static_cast<std::size_t>(i - 1)]);
    return points;
}

// What the cross-section drawings prepare before laying out: the merged ground, the drawn
// layers in order (the ground first) and the pair areas.
struct TPreparedSection {
    std::vector<TSectionPoint> ground;
    std::vector<std::vector<TSectionPoint>> drawn; // drawn[0] is the ground
    // The editor's layer number for each entry of `drawn`. The two differ when a layer is switched
    // off: with layer 1 off, layers 0 and 2 give tags 0 and 2 at places 0 and 1.
    std::vector<int> drawnTags;
    std::vector<TPairAreas> areas;
    bool showAreas = true;
    // The huge value stands for no wall and leaves any minimum taken with it unchanged.
    double wallZmin = 1e300;
};

// Works on the editor's own lists: its current list, its stored layers and their tags are changed
// when this returns. `axisVertex` adds a ground vertex at offset 0, which the single sheet asks
// for and the correlated one does not.
TPreparedSection prepareSection(TSectionEditor &editor, bool axisVertex, const TMountedWallFoundation &walls)
{
    TPreparedSection prep;
    // Taken first, before the steps below rebuild the current list and clip the stored layers.
    for (const TAreaPair &pair : editor.AreaPairs())
        prep.areas.push_back(editor.LayerPairAreas(pair.a, pair.b));

    editor.RebuildCurrentList();
    editor.MergeGroundAndProject();
    TlistSezione &ground = editor.CurrentList();
    if (axisVertex) {
        double z = 0.0;
        // The axis vertex gets the level of the ground line at offset 0. Where the ground has no
        // level there, none is added.
        if (ground.ElevationAt(z, 0.0)) {
            TSectionPoint axis;
            axis.name = QStringLiteral("0");
            axis.secondText = QStringLiteral("ASSE");
            axis.progressive = 0.0;
            axis.elevation = z;
            ground.AddItem(axis);
        }
    }
    prep.ground = pointsOf(ground);

    // The layers are taken in their order without reordering the editor's lists: the layers
    // switched off for cross sections are left out of the drawn ones only.
    const std::vector<TLayerFlags> &flags = editor.LayerFlags();
    for (int i = 0; i < editor.LayerCount(); ++i) {
        TlistSezione *list = editor.StoredLayerList(i);
        if (!list)
            continue;
        // Clipping comes before the assignment below, so layer 0 ends as the merged ground, axis
        // vertex included, whatever the clipping did to it.
        editor.ApplyClipping(*list);
        if (i == 0)
            list->Assign(&ground);
        list->setTag(i);
        // The ground is drawn whatever its flag, and a layer beyond the end of the flags counts as
        // switched on.
        const bool on = i == 0 || i >= static_cast<int>(flags.size()) || flags[static_cast<std::size_t>(i)].crossSections;
        if (!on)
            continue;
        prep.drawn.push_back(i == 0 ? prep.ground : pointsOf(*list));
        prep.drawnTags.push_back(i);
    }
    // Leaves at least the ground, so the table has one group of rows.
    if (prep.drawn.empty()) {
        prep.drawn.push_back(prep.ground);
        prep.drawnTags.push_back(0);
    }

    if (walls) {
        const foundation::TSectionRecord &section = editor.GetSection();
        if (section.TemplateFamily.trimmed().compare(QStringLiteral("STANDARD"), Qt::CaseInsensitive) == 0 && section.TemplateNumber > 0) {
            const TSectionRoadData road = editor.ReadRoadData();
            if (road.Exists) {
                // From kind 5 upwards the area titles are left blank.
                prep.showAreas = road.SectionKind < 5;
                // The foot of a wall is its level less `*walls`: level 102.0 with 1.5 gives 100.5.
                // The lower of the two walls is kept and later pulls the datum below it.
                if (road.LeftWall)
                    prep.wallZmin = road.LeftWallLevel - *walls;
                if (road.RightWall)
                    prep.wallZmin = std::min(prep.wallZmin, road.RightWallLevel - *walls);
            }
        }
    }
    return prep;
}

// Extents of the merged ground and every drawn layer.
void widen(const TPreparedSection &prep, double &xMin, double &xMax, double &zMin, double &zMax)
{
    // The limits are widened and not reset, so the caller sets the starting values and can gather
    // several sections in the same four numbers. Empty lists leave them as they were.
    auto add = [&](const std::vector<TSectionPoint> &points) {
        for (const TSectionPoint &p : points) {
            xMin = std::min(xMin, p.progressive);
            xMax = std::max(xMax, p.progressive);
            zMin = std::min(zMin, p.elevation);
            zMax = std::max(zMax, p.elevation);
        }
    };
    add(prep.ground);
    for (const auto &layer : prep.drawn)
        add(layer);
}

// The sheet laid out from the extents: datum, row lines, table and frame limits.
struct TLayout {
    // The extents and `Zd` are in metres, the members from `y` on in sheet units. `r` is the
    // number of table rows each drawn layer takes.
    double Xmin, Xmax, Zmin, Zmax;
    double Zd;
    int r;
    std::vector<double> y; // y[0] datum line .. y[N]
    // Left edge of the captions, right edge of the table, the line between captions and figures,
    // and the top of the frame.
    double xL, xR, xT, yT;
    // A number outside the table is held to its first or last line instead of reading past the
    // vector.
    double y_(int k) const { return y[static_cast<std::size_t>(std::clamp(k, 0, static_cast<int>(y.size()) - 1))]; }
};

TLayout layoutSheet(const TEditorSettings &s, const TSheetFactors &f, int drawnCount, double Xmin, double Xmax, double Zd, double Zmax)
{
    TLayout l;
    l.Xmin = Xmin;
    l.Xmax = Xmax;
    l.Zmax = Zmax;
    l.Zd = Zd;
    l.Zmin = Zd;
    // Levels and partial distances, plus the offsets when they are shown. Two drawn layers with
    // offsets make six rows and so seven lines.
    l.r = s.ShowProgressive ? 3 : 2;
    const int N = l.r * drawnCount;
    for (int k = 0; k <= N; ++k)
        l.y.push_back(f.ky * Zd - k * s.RuleSize);
    l.xL = f.kx * Xmin - f.L;
    l.xR = f.kx * Xmax + s.RuleSize;
    l.xT = f.kx * Xmin - s.RuleSize;
    // The frame has the set height unless the drawing is taller, and then ends one unit above the
    // highest point: with the last line at 95, the top at 110 and a set height of 12, `H` becomes
    // 16 and the frame ends at 111.
    double H = s.SheetHeight;
    const double yN = l.y.back();
    if (f.ky * Zmax - yN >= s.SheetHeight)
        H = f.ky * Zmax - yN + 1.0;
    l.yT = yN + H;
    return l;
}

void addAll(std::vector<TDrawItem> &to, std::vector<TDrawItem> from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Datum symbol, table lines and row labels.
void drawTable(const TSectionEditor &editor, const TSheetFactors &f, const TLayout &l, const TPreparedSection &prep,
               std::vector<TDrawItem> &items)
{
    const TEditorSettings &s = editor.Settings();
    // With scale arrows drawn, the symbol starts beyond the horizontal one, which runs from `xL`
    // for `6 * f.h`.
    const double symbolX = s.DrawScale ? l.xL + 6 * f.h + 1.5 * f.h * s.SymbolScale : l.xL + f.h;
    items.push_back(LevelSymbolItem(editor, symbolX, l.y.front(), l.Zd, f.h));
    for (double yk : l.y)
        items.push_back(shLine(l.xL, yk, l.xR, yk, kSheetTableLayer));
    for (double x : {l.xL, l.xT, l.xR})
        items.push_back(shLine(x, l.y.front(), x, l.y.back(), kSheetTableLayer));
    for (std::size_t p = 0; p < prep.drawn.size(); ++p) {
        const QString name = editor.LayerName(prep.drawnTags[p]);
        // Each layer's rows follow those of the one before: with three rows a layer, the second
        // layer has rows 4 to 6.
        const int base = static_cast<int>(p) * l.r;
        items.push_back(shText(l.xL + 0.03, l.y_(base + 1) + 0.03, SheetText(sheetWord("QUOTA") + u' ' + name), f.h, 0));
        items.push_back(shText(l.xL + 0.03, l.y_(base + 2) + 0.03, SheetText(sheetWord("PARZ.") + u' ' + name), f.h, 0));
        if (s.ShowProgressive)
            items.push_back(shText(l.xL + 0.03, l.y_(base + 3) + 0.03, SheetText(sheetWord("PROG.") + u' ' + name), f.h, 0));
    }
}

void drawFrame(const TSheetFactors &, const TLayout &l, std::vector<TDrawItem> &items)
{
    // Only sides and top are drawn, from the datum line upwards; the datum line itself, drawn with
    // the table, closes the frame below.
    const double y0 = l.y.front();
    items.push_back(shLine(l.xL, y0, l.xL, l.yT, kSheetTableLayer));
    items.push_back(shLine(l.xL, l.yT, l.xR, l.yT, kSheetTableLayer));
    items.push_back(shLine(l.xR, l.yT, l.xR, y0, kSheetTableLayer));
    items.push_back(shLine(l.xT, l.yT, l.xT, y0, kSheetTableLayer));
}

// The notes of a section whose project line or ground no longer matches its sources (the level
// it was mounted on, the grade line, crossfall, template, ground or terrain model), or that has
// no project level: the sheet does not pass its figures off as current.
QStringList sourceNotes(const TSectionEditor &editor)
{
    // With fewer than two layers there is no layer 1 to check against its sources.
    if (editor.LayerCount() < 2)
        return {};
    return TDerivedRecord::CheckSection(editor, 1).Notes();
}

// One string makes one row of the title column, in this order from the top, since `TextRowItems`
// stacks them downwards.
QStringList titleStrings(const TSectionEditor &editor, const TSheetFactors &f, const TPreparedSection &prep, const QString &progressiveWord)
{
    const foundation::TSectionRecord &section = editor.GetSection();
    QStringList titles;
    titles << section.Axis.toUpper();
    titles << sheetWord("Sez.") + u' ' + section.Name;
    titles << progressiveWord + f.num(section.Progressive) + QStringLiteral(" ml");
    titles << sheetWord("Qt=") + u' ' + f.num(foundation::SectionLevelByIndex(0, section)) + QStringLiteral(" ml");
    titles << sheetWord("Qp=") + u' ' + f.num(foundation::SectionLevelByIndex(1, section)) + QStringLiteral(" ml");
    // What the project line no longer matches of what it was made from, under its level.
    titles << sourceNotes(editor);
    // Two titles for each pair, numbered from 1. Hidden areas give empty strings and not fewer
    // rows, so the column keeps its length. The fill is shown without its sign.
    for (std::size_t n = 0; n < prep.areas.size(); ++n) {
        const QString index = QString::number(n + 1);
        titles << (prep.showAreas ? QStringLiteral("Sc") + index + QStringLiteral("= ") + f.num(prep.areas[n].cut) + QStringLiteral(" mq") : QString());
        titles << (prep.showAreas ? QStringLiteral("Ri") + index + QStringLiteral("= ") + f.num(std::fabs(prep.areas[n].fill)) + QStringLiteral(" mq")
                                  : QString());
    }
    return titles;
}

int verticalLayer(const TLayout &l, double sheetX)
{
    // The product is zero or negative just when the extents include offset 0: -5 and 8 give -40, 2
    // and 8 give 16. Then a vertical within 0.001 of the origin is the axis.
    return l.Xmin * l.Xmax <= 0.0 && std::fabs(sheetX) <= 0.001 ? kSheetAxisLineLayer : kSheetHeadLayer;
}

// The ground pass and the further layers' pass.
void drawLayers(const TSectionEditor &editor, const TSheetFactors &f, const TLayout &l, const TPreparedSection &prep,
                std::vector<TDrawItem> &items)
{
    const TEditorSettings &s = editor.Settings();
    const double T = s.TextSize;
    const double datumY = f.ky * l.Zd;

    // The texts of the table, laid out once both passes are done, clear of the ticks.
    std::vector<TRowText> rowTexts;
    std::vector<TRowLine> ticks;
    const auto rowOf = [&](double baseline) {
        for (int k = 1; k < static_cast<int>(l.y.size()); ++k)
            if (baseline > l.y_(k) - 1e-9 && baseline < l.y_(k - 1))
                return k;
        return 0;
    };
    const auto text = [&](bool atVertex, TDrawItem d) {
        // The index is noted before the item is added, when the size of the list is the place the
        // item will take.
        rowTexts.push_back({items.size(), rowOf(d.y1), atVertex});
        items.push_back(std::move(d));
    };
    // One line is drawn across the rows, but a box is kept for each row it crosses, because texts
    // are laid out row by row.
    const auto tick = [&](double x, int fromRow, int toRow) {
        items.push_back(shLine(x, l.y_(fromRow), x, l.y_(toRow), kSheetTableLayer));
        for (int k = fromRow + 1; k <= toRow; ++k)
            ticks.push_back({k, {x, l.y_(k), x, l.y_(k - 1)}});
    };

    const std::vector<TSectionPoint> &g = prep.ground;
    const int n = static_cast<int>(g.size());
    // Number of the last labelled vertex, from which the next partial distance is measured.
    int last = 1;
    for (int i = 1; i <= n; ++i) {
        const TSectionPoint &v = g[static_cast<std::size_t>(i - 1)];
        bool labelled = true;
        if (i > 1) {
            const TSectionPoint &u = g[static_cast<std::size_t>(i - 2)];
            items.push_back(shLine(f.kx * u.progressive, f.ky * u.elevation, f.kx * v.progressive, f.ky * v.elevation, kSheetGroundLayer));
            // Measured from the last labelled vertex and not from the previous one. With `wV` at
            // 0.26, vertices at 0, 0.1 and 0.3 leave the second without a label and print 0.3 at
            // the third, so the partials still add up to the whole.
            const double d = v.progressive - g[static_cast<std::size_t>(last - 1)].progressive;
            const QString dt = SheetText(f.num(d));
            // A wide gap takes the figure horizontally in its middle, counting each character as
            // one text size; a narrower one takes it upright beside the vertex's line; a gap under
            // `wV` takes none.
            if (d >= f.wH - kSheetTolerance)
                text(true, shText(f.kx * g[static_cast<std::size_t>(last - 1)].progressive + (f.kx * d - dt.size() * T) / 2, l.y_(2) + 0.03, dt, T, 0));
            else if (d >= f.wV - kSheetTolerance)
                text(true, shText(f.kx * v.progressive - 0.03, l.y_(2) + 0.03, dt, T, 90));
            if (d >= f.wV - kSheetTolerance)
                last = i;
            else
                labelled = false;
        }
        // Vertices too close to the last labelled one get no line and no figures, except the final
        // one, where the section ends.
        if (!labelled && i != n)
            continue;
        const double x = f.kx * v.progressive;
        items.push_back(shLine(x, datumY, x, f.ky * v.elevation, verticalLayer(l, x)));
        tick(x, 0, l.r);
        // The final vertex, when it is too close, has its figures to the right of its line,
        // because the room on the left belongs to the vertex before.
        const double tx = labelled ? x - 0.03 : x + T + 0.02;
        text(labelled, shText(tx, l.y_(1) + 0.03, SheetText(f.num(v.elevation)), T, 90));
        if (s.ShowProgressive)
            text(labelled, shText(tx, l.y_(3) + 0.03, SheetText(f.num(v.progressive)), T, 90));
    }

    // Built again as a list so that the level of the ground can be found at any offset of the
    // other layers.
    TlistSezione mergedGround;
    for (const TSectionPoint &p : g)
        mergedGround.AddItem(p);
    for (std::size_t p = 1; p < prep.drawn.size(); ++p) {
        const std::vector<TSectionPoint> &pts = prep.drawn[p];
        const int m = static_cast<int>(pts.size());
        const int base = static_cast<int>(p) * l.r;
        const int layer = TSectionEditor::LayerCadLayer(static_cast<int>(p));
        int lastP = 1;
        bool haveText = false;
        double lastText = 0.0;
        for (int i = 1; i <= m; ++i) {
            const TSectionPoint &v = pts[static_cast<std::size_t>(i - 1)];
            const double x = f.kx * v.progressive;
            bool labelled = true;
            if (i > 1) {
                const TSectionPoint &u = pts[static_cast<std::size_t>(i - 2)];
                items.push_back(shLine(f.kx * u.progressive, f.ky * u.elevation, x, f.ky * v.elevation, layer));
                // Same rule as for the ground, but a horizontal figure starts just after the last
                // labelled vertex instead of standing in the middle.
                const double d = v.progressive - pts[static_cast<std::size_t>(lastP - 1)].progressive;
                const QString dt = SheetText(f.num(d));
                if (d >= f.wH - kSheetTolerance)
                    text(true, shText(f.kx * pts[static_cast<std::size_t>(lastP - 1)].progressive + 0.1, l.y_(base + 2) + 0.03, dt, T, 0));
                else if (d >= f.wV - kSheetTolerance)
                    text(true, shText(x - 0.03, l.y_(base + 2) + 0.03, dt, T, 90));
                if (d >= f.wV - kSheetTolerance)
                    lastP = i;
                else
                    labelled = i == m;
            }
            if (labelled) {
                items.push_back(shLine(x, datumY, x, f.ky * v.elevation, verticalLayer(l, x)));
                tick(x, base, base + l.r);
            }
            double value = v.elevation;
            double groundLevel = 0.0;
            // In this mode the figure is the height over the ground: 102.5 over ground at 101.2
            // prints as 1.3. Where the ground has no level, the layer's own level is printed.
            if (s.LevelPrintMode == 1 && mergedGround.ElevationAt(groundLevel, v.progressive))
                value = v.elevation - groundLevel;
            // Of the vertices too close to the last labelled one, only the first can print its
            // level, and only if it differs by more than 0.001 from the last one printed. A
            // vertical step so shows both its levels, while a third vertex at the same place adds
            // nothing.
            if (i != lastP && (i - lastP > 1 || (haveText && std::fabs(value - lastText) <= 0.001)))
                continue;
            // At the labelled vertex the text stands left of the line; the one vertex after it
            // goes a text size and 0.05 further right.
            const double tx = x - 0.03 + (i - lastP) * (T + 0.05);
            text(i == lastP, shText(tx, l.y_(base + 1) + 0.03, SheetText(f.num(value)), T, 90));
            haveText = true;
            lastText = value;
            if (s.ShowProgressive)
                text(i == lastP, shText(tx, l.y_(base + 3) + 0.03, SheetText(f.num(v.progressive)), T, 90));
        }
    }
    // Has to wait for both passes, since a text can be placed only when the texts and ticks of its
    // row are known.
    layOutRowTexts(items, rowTexts, ticks);
}

// The highest point of the part of a line inside a box (touching its edge is not inside); false
// when the line does not pass through the box.
bool lineTopInBox(const TDrawItem &line, const foundation::TSheetBox &b, double &top)
{
    // Shrinks the box by a hair on each side, so a line that runs along an edge does not count as
    // inside.
    constexpr double eps = 1e-9;
    // The part of the line inside the box runs from `t0` to `t1`, as fractions of its length. Each
    // of the four sides can only narrow it, and when the ends cross, nothing is inside.
    double t0 = 0, t1 = 1;
    const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1 - (b.x0 + eps), (b.x1 - eps) - line.x1, line.y1 - (b.y0 + eps), (b.y1 - eps) - line.y1};
    for (int k = 0; k < 4; ++k) {
        // The line is parallel to this side: it is either wholly outside it, or the side sets no
        // limit and the division must be skipped.
        if (std::fabs(p[k]) < 1e-15) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    // A straight line is highest at one end of the part inside. For a box from (0, 0) to (2, 1)
    // and a line from (-1, 0) to (3, 1), the part runs from 0.25 to 0.75 and the top is 0.75.
    top = std::max(line.y1 + t0 * dy, line.y1 + t1 * dy);
    return true;
}

// The project-level tag (its triangle, leader and text from index tag on) reads clear of the
// sheet's lines: its text stands beside the leader with what hangs under its baseline clear of
// it, and goes up over any line that would cross it (the ground over a cut, a vertex's line), the
// leader growing with it.
void keepTagClear(std::vector<TDrawItem> &items, std::size_t tag)
{
    // Relies on the order in which `VerticalTagItems` adds its three items: triangle, leader,
    // text.
    if (tag + 2 >= items.size())
        return;
    TDrawItem &leader = items[tag + 1];
    TDrawItem &text = items[tag + 2];
    const double s = text.size;
    // The text reads upwards, so its baseline faces the leader and a tenth of its size hangs
    // towards it. From a size of 0.3 on, the usual gap of 0.03 is too small: at 0.5 the text moves
    // to 0.07 from the leader.
    if (0.1 * s >= 0.03)
        text.x1 = leader.x1 - 0.1 * s - 0.02;
    // Going over one line can bring the text onto another, so the test is repeated until no line
    // crosses it. The limit on passes makes sure the loop ends.
    for (int pass = 0; pass < 100; ++pass) {
        const foundation::TSheetBox box = foundation::SheetTextBox(text.x1, text.y1, text.text, s, text.rotation);
        double top = -1e300;
        for (std::size_t k = 0; k < items.size(); ++k) {
            double y = 0;
            // The tag's own leader is left out, and only lines count, not other texts or symbols.
            if (k != tag + 1 && items[k].kind == TDrawKind::Line && lineTopInBox(items[k], box, y))
                top = std::max(top, y);
        }
        if (top < -1e299)
            break;
        // The text starts again one text size above the highest point at which a line crossed it.
        text.y1 = top + s;
    }
    // The leader reaches the end of the text, counted as one text size a character, and is not
    // shortened if it was longer.
    leader.y2 = std::max(leader.y2, text.y1 + s * text.text.size());
}

TDrawItem commandsItem(double originX, double kx, double ky, int member, bool mirrorY)
{
    // Here `x2` and `y2` carry the two scale factors and not a second point.
    TDrawItem d;
    d.kind = TDrawKind::Commands;
    d.x1 = originX;
    d.y1 = 0.0;
    d.x2 = kx;
    d.y2 = ky;
    d.number = member;
    d.mirrorY = mirrorY;
    return d;
}

void advance(double &x, double &y, double dx, double dy)
{
    // A coordinate below zero is left as it is, so that direction does not advance from sheet to
    // sheet. The small margin lets a zero with rounding error count as zero.
    if (x > -1e-10)
        x += dx;
    if (y > -1e-10)
        y += dy;
}

} // namespace

QString SheetText(const QString &text)
{
    return text.left(80);
}

double DatumLevel(double zMin, double ky)
{
    // Taking half off before rounding gives a whole metre not above the lowest point, and one more
    // sheet unit is left below it. At 1:100, 101.7 rounds to 101 and the datum is 100. `ky` must
    // not be zero.
    return std::nearbyint(zMin - 0.5) - 1.0 / ky;
}

TDrawItem LevelSymbolItem(const TSectionEditor &editor, double x, double y, double level, double scale)
{
    const TEditorSettings &s = editor.Settings();
    TDrawItem d;
    d.kind = TDrawKind::Symbol;
    d.text = QStringLiteral("QUOTASEZIONE");
    d.layer = kSheetTableLayer;
    d.field = QStringLiteral("nome");
    // The level is passed as the value of the symbol's field and not as a text of its own.
    d.value = foundation::FloatToTextN(s.Decimals, level) + QStringLiteral(" m. ");
    d.x1 = x;
    d.y1 = y + 0.03;
    d.sx = s.SymbolScale * scale;
    d.sy = s.SymbolScale * scale;
    return d;
}

std::vector<TDrawItem> TextRowItems(double &y, double x, double height, double width, const QStringList &texts)
{
    std::vector<TDrawItem> items;
    for (int k = 1; k <= texts.size(); ++k) {
        // Each row is two text heights high, its line below the text and the text half a height
        // above that line.
        const double rowY = y - 2 * k * height;
        items.push_back(shLine(x, rowY, x + width, rowY, kSheetTableLayer));
        items.push_back(shText(x + 0.03, rowY + height / 2, texts[k - 1], height, 0));
    }
    // The caller's `y` moves to the last line, so a further call goes on below: five texts of
    // height 0.35 lower it by 3.5.
    y -= 2 * texts.size() * height;
    return items;
}

std::vector<TDrawItem> VerticalTagItems(const QString &text, double x, double y, double s)
{
    std::vector<TDrawItem> items;
    // A solid takes four corners, so the last is repeated to make a triangle with its tip at the
    // point marked.
    items.push_back(shSolid({{x, y}, {x - s, y + s}, {x + s, y + s}, {x + s, y + s}}, kSheetTableLayer));
    // Long enough for the triangle and the whole text: six characters at 0.2 give 0.4 + 1.2 = 1.6.
    items.push_back(shLine(x, y, x, y + 2 * s + s * text.size(), kSheetTagLeaderLayer));
    items.push_back(shText(x - 0.03, y + 2 * s, text, s, 90.0));
    return items;
}

std::vector<TDrawItem> ScaleArrowItems(const TSectionEditor &editor, double length, double height, double y, double x)
{
    const TEditorSettings &st = editor.Settings();
    const double s = st.SymbolScale * height * 0.6;
    auto arrow = [&](double ax, double ay, double rotation) {
        TDrawItem d;
        d.kind = TDrawKind::Symbol;
        d.text = QStringLiteral("FRECCIAPIENA");
        d.layer = kSheetTableLayer;
        d.x1 = ax;
        d.y1 = ay;
        d.sx = s;
        d.sy = s;
        d.rotation = rotation;
        return d;
    };
    std::vector<TDrawItem> items;
    items.push_back(shText(x, y + 0.05, QStringLiteral("1/") + QString::number(std::llround(st.ScaleX)), height, 0));
    items.push_back(shLine(x, y, x + length, y, kSheetTableLayer));
    // The arrow points up when not turned, so the horizontal one takes a quarter turn clockwise,
    // in radians.
    items.push_back(arrow(x + length, y, -std::numbers::pi / 2));
    items.push_back(shText(x - 0.1, y, QStringLiteral("1/") + QString::number(std::llround(st.ScaleY)), height, 90));
    items.push_back(shLine(x, y, x, y + length, kSheetTableLayer));
    items.push_back(arrow(x, y + length, 0.0));
    return items;
}

std::vector<TDrawItem> AreaSolidItems(TSectionEditor &editor, int a, int b)
{
    std::vector<TDrawItem> items;
    // Brings both layers to common breakpoints, so that each strip between two of them has
    // straight edges above and below. If either layer is missing there is nothing to fill.
    const TMergedLayers merged = editor.MergeLayerBreakpoints(a, b);
    if (!merged.a || !merged.b)
        return items;
    const TSheetFactors f(editor.Settings());
    TlistSezione difference;
    TSectionEditor::LayerDifference(*merged.a, *merged.b, difference);
    const std::vector<TSectionPoint> d = pointsOf(difference);
    // Written as `g + 1 < d.size()` because the size is unsigned: an empty difference ends the
    // loop at once instead of wrapping round.
    for (std::size_t g = 0; g + 1 < d.size(); ++g) {
        QString formula;
        const double area = difference.TrapezoidArea(static_cast<int>(g + 1), formula, true);
        const TSectionPoint &p = d[g];
        const TSectionPoint &q = d[g + 1];
        // The sign of the strip's area picks the layer: positive goes to the CAD layer of `b`, or
        // to 7 when `b` is 0 or 1, and the rest to the fill layer.
        const int layer = area > 0.0 ? (b > 1 ? TSectionEditor::LayerCadLayer(b) : 7) : kSheetFillLayer;
        // In the difference, `furtherValue` is the level of one edge and `elevation` the height to
        // the other, so the sum is the opposite edge.
        items.push_back(shSolid({{f.kx * p.progressive, f.ky * p.furtherValue},
                                 {f.kx * q.progressive, f.ky * q.furtherValue},
                                 {f.kx * q.progressive, f.ky * (q.furtherValue + q.elevation)},
                                 {f.kx * p.progressive, f.ky * (p.furtherValue + p.elevation)}},
                                layer));
    }
    return items;
}

TSheetDrawing CrossSectionSheet(TSectionEditor &editor, double x, double y, int mode, double marginLeft, double marginBottom,
                                const TMountedWallFoundation &walls)
{
    TSheetDrawing sheet;
    // A section needs at least two points; with fewer, the sheet comes back with `drawn` still
    // false.
    if (editor.PointCount() + 1 <= 2)
        return sheet;
    const TEditorSettings &s = editor.Settings();
    const TSheetFactors f(s);
    std::vector<TDrawItem> &items = sheet.group.items;
    sheet.group.name = editor.GetSection().Name;
    sheet.group.layer = kSheetHeadLayer;

    if (mode == 1) {
        // The solids come from the layers as stored, before the ground is merged.
        std::vector<TDrawItem> solids;
        for (const TAreaPair &pair : editor.AreaPairs())
            addAll(solids, AreaSolidItems(editor, pair.a, pair.b));
        addAll(items, std::move(solids));
    }
    const TPreparedSection prep = prepareSection(editor, true, walls);

    // The lowest level starts from the foot of the walls, so a wall going below the ground and the
    // layers still lies above the datum.
    double Xmin = 1e300, Xmax = -1e300, Zmin = prep.wallZmin, Zmax = -1e300;
    widen(prep, Xmin, Xmax, Zmin, Zmax);
    // Without a vertex there is no sheet to lay out: nothing is drawn rather than a sheet at
    // the far ends of the number range.
    if (!(Xmin <= Xmax) || !(Zmax >= -1e299) || !(Zmin <= 1e299))
        return {};

    const TLayout l = layoutSheet(s, f, static_cast<int>(prep.drawn.size()), Xmin, Xmax, DatumLevel(Zmin, f.ky), Zmax);
    drawTable(editor, f, l, prep, items);

    const foundation::TSectionRecord &section = editor.GetSection();
    std::optional<std::size_t> tag;
    // The tag needs an axis name and the bit 2 of `LevelFlags`, and shows the level of index 1.
    if (!section.Axis.trimmed().isEmpty() && (section.LevelFlags & 2) != 0) {
        const double level = foundation::SectionLevelByIndex(1, section);
        // The tag's place is kept as an index, because the items added afterwards may move the
        // list in memory.
        tag = items.size();
        addAll(items, VerticalTagItems(SheetText(f.num(level)), 0.0, f.ky * level, s.TextSize));
    }
    drawFrame(f, l, items);
    if (s.DrawScale)
        addAll(items, ScaleArrowItems(editor, 6 * f.h, f.h, l.y.front(), l.xL));
    // A copy, because `TextRowItems` lowers the value it is given.
    double top = l.yT;
    addAll(items, TextRowItems(top, l.xL, f.h, f.L - s.RuleSize, titleStrings(editor, f, prep, sheetWord("Pr.") + u' ')));
    if (mode == 0)
        items.push_back(commandsItem(0.0, f.kx, f.ky, 0, false));
    drawLayers(editor, f, l, prep, items);
    // Done last, when all the lines that could cross the text are in the list. The index still
    // holds, since `drawLayers` removes only texts that it added itself, after the tag.
    if (tag)
        keepTagClear(items, *tag);

    // The sheet is built in its own coordinates; this brings the lower left corner of the table to
    // the place asked for.
    TDrawItem move;
    move.kind = TDrawKind::GroupMove;
    move.x1 = l.xL;
    move.y1 = l.y.back();
    move.x2 = x;
    move.y2 = y;
    sheet.after.push_back(move);
    if (marginLeft > 0.01 || marginBottom > 0.01) {
        TDrawItem corner;
        corner.kind = TDrawKind::Node;
        corner.x1 = -marginLeft;
        corner.y1 = -marginBottom;
        corner.number = 0;
        corner.size = 0.001;
        corner.layer = 1;
        sheet.after.push_back(corner);
    }
    // The next sheet's place is this one's plus the width and height from the table's lower left
    // corner to the highest and rightmost points.
    sheet.nextX = x;
    sheet.nextY = y;
    advance(sheet.nextX, sheet.nextY, f.kx * Xmax - l.xL, f.ky * Zmax - l.y.back());
    sheet.drawn = true;
    return sheet;
}

// Meant for several calls that share `e`: with `draw` false a call only widens the extents, so all
// sections can be gathered before any is drawn. The drawing calls then agree on one scale of
// offsets and levels.
std::vector<TDrawItem> CorrelatedSectionItems(TSectionEditor &editor, TCorrelatedExtents &e, bool draw, const TMountedWallFoundation &walls)
{
    std::vector<TDrawItem> items;
    if (editor.PointCount() + 1 <= 2)
        return items;
    const TEditorSettings &s = editor.Settings();
    const TSheetFactors f(s);
    const TPreparedSection prep = prepareSection(editor, false, walls);
    e.Zmin = std::min(e.Zmin, prep.wallZmin);
    widen(prep, e.Xmin, e.Xmax, e.Zmin, e.Zmax);
    if (!draw)
        return items;
    if (!(e.Xmin <= e.Xmax) || !(e.Zmax >= -1e299) || !(e.Zmin <= 1e299))
        return items;

    const bool master = !editor.ExecutiveView();
    // Replaces the lowest level by the datum, which the following sections take as it is. The
    // master must so be drawn before them, or they would stand on a different line.
    if (master)
        e.Zmin = DatumLevel(e.Zmin, f.ky);
    const TLayout l = layoutSheet(s, f, static_cast<int>(prep.drawn.size()), e.Xmin, e.Xmax, e.Zmin, e.Zmax);
    if (master)
        drawTable(editor, f, l, prep, items);

    const foundation::TSectionRecord &section = editor.GetSection();
    const TMasterFrame &frame = editor.GetMasterFrame();
    // Distance of this section's axis from the origin of the shared drawing, zero without a valid
    // frame.
    const double shift = frame.Valid ? frame.Shift : 0.0;
    std::optional<std::size_t> tagAt;
    if (!section.Axis.trimmed().isEmpty() && (section.LevelFlags & 2) != 0) {
        const double level = foundation::SectionLevelByIndex(1, section);
        const QString tag = section.Axis + u':' + section.Name + u' ' + sheetWord("Qp=") + f.num(level);
        tagAt = items.size();
        addAll(items, VerticalTagItems(SheetText(tag), f.kx * shift, f.ky * level, s.TextSize));
    }
    if (master) {
        drawFrame(f, l, items);
        // The master sets where the titles begin, and each section then lowers `TitleTop` by its
        // own rows, so their titles follow one another down the same column.
        e.TitleTop = l.yT;
        if (s.DrawScale)
            addAll(items, ScaleArrowItems(editor, 6 * f.h, f.h, l.y.front(), l.xL));
    }
    addAll(items, TextRowItems(e.TitleTop, l.xL, f.h, f.L - s.RuleSize, titleStrings(editor, f, prep, QStringLiteral("Pr. "))));
    // A section running against the master's direction is marked as mirrored.
    items.push_back(commandsItem(-shift, f.kx, f.ky, 1, frame.Valid && !frame.SameDirection));
    drawLayers(editor, f, l, prep, items);
    if (tagAt)
        keepTagClear(items, *tagAt);
    return items;
}

TSheetDrawing SectionSheet(TSectionEditor &editor, double x, double y)
{
    TSheetDrawing sheet;
    if (editor.PointCount() + 1 <= 2)
        return sheet;
    const TEditorSettings &s = editor.Settings();
    const TSheetFactors f(s);
    const double T = s.TextSize;
    // Taken before the ground is merged and the project layer clipped.
    const TPairAreas areas = editor.LayerPairAreas(0, 1);

    editor.RebuildCurrentList();
    editor.MergeGroundAndProject();
    TlistSezione &groundList = editor.CurrentList();
    double z0 = 0.0;
    if (groundList.ElevationAt(z0, 0.0)) {
        TSectionPoint axis;
        axis.name = QStringLiteral("0");
        axis.secondText = QStringLiteral("ASSE");
        axis.elevation = z0;
        groundList.AddItem(axis);
    }
    const std::vector<TSectionPoint> ground = pointsOf(groundList);
    // Stays empty when there is no layer 1; the sheet then shows the ground with an empty row of
    // project levels.
    std::vector<TSectionPoint> project;
    if (TlistSezione *p = editor.StoredLayerList(1)) {
        editor.ApplyClipping(*p);
        project = pointsOf(*p);
    }

    double Xmin = 1e300, Xmax = -1e300, Zmin = 1e300, Zmax = -1e300;
    for (const std::vector<TSectionPoint> *pts : std::initializer_list<const std::vector<TSectionPoint> *>{&ground, &project})
        for (const TSectionPoint &p : *pts) {
            Xmin = std::min(Xmin, p.progressive);
            Xmax = std::max(Xmax, p.progressive);
            Zmin = std::min(Zmin, p.elevation);
            Zmax = std::max(Zmax, p.elevation);
        }
    if (!(Xmin <= Xmax))
        return sheet;

    const double Zd = DatumLevel(Zmin, f.ky);
    const double xL = f.kx * Xmin - f.L;
    const double xR = f.kx * Xmax + s.RuleSize;
    const double xT = f.kx * Xmin - s.RuleSize;
    // The first and last rows are half as high as the four between. With the datum at 100 and a
    // row of 1.0 the lines are at 100, 99.5, 98.5, 97.5, 96.5, 95.5 and 95.
    std::array<double, 7> yl{};
    yl[0] = f.ky * Zd;
    yl[1] = yl[0] - s.RuleSize / 2;
    for (int k = 2; k <= 5; ++k)
        yl[static_cast<std::size_t>(k)] = yl[static_cast<std::size_t>(k - 1)] - s.RuleSize;
    yl[6] = yl[5] - s.RuleSize / 2;
    auto Y = [&](int k) { return yl[static_cast<std::size_t>(k)]; };
    const double datumY = f.ky * Zd;
    auto vLayer = [&](double sx) { return Xmin * Xmax <= 0.0 && std::fabs(sx) <= 0.001 ? kSheetAxisLineLayer : kSheetHeadLayer; };

    sheet.group.name = editor.GetSection().Name;
    sheet.group.layer = kSheetHeadLayer;
    std::vector<TDrawItem> &items = sheet.group.items;
    items.push_back(LevelSymbolItem(editor, xL + f.h, Y(0), Zd, f.h));
    for (double yk : yl)
        items.push_back(shLine(xL, yk, xR, yk, kSheetTableLayer));
    items.push_back(shLine(xL, Y(0), xL, Y(6), kSheetTableLayer));
    // Stops one line short of the others, because the last row holds a single text that runs over
    // the full width.
    items.push_back(shLine(xT, Y(0), xT, Y(5), kSheetTableLayer));
    items.push_back(shLine(xR, Y(0), xR, Y(6), kSheetTableLayer));

    // The captions and the one-line texts of a row stand in the middle of their row (capitals
    // are as high as the text), clear of the table lines above and below them.
    auto midRow = [](double lower, double rowHeight, double height) { return lower + std::max(0.03, (rowHeight - height) / 2); };
    const char *labels[] = {"PICCHETTO", "QUOTA DI PROGETTO", "QUOTA TERRENO", "DIST. PARZIALI", "PROGRESSIVE"};
    for (int k = 0; k < 5; ++k)
        items.push_back(shText(xL + 0.1, midRow(Y(k + 1), k == 0 ? s.RuleSize / 2 : s.RuleSize, f.h), SheetText(sheetWord(labels[k])), f.h, 0));
    const foundation::TSectionRecord &section = editor.GetSection();
    // The fill is subtracted from zero to turn its sign: -3.2 prints as 3.2, and zero stays a
    // plain zero instead of a negative one.
    const QString info = QStringLiteral("/") + section.Name + QStringLiteral("/1:") + QString::number(std::llround(s.ScaleX)) + QStringLiteral(" 1:")
                         + QString::number(std::llround(s.ScaleY)) + QStringLiteral(" Pr. ") + f.num(section.Progressive) + QStringLiteral(" ml.")
                         + QStringLiteral(" Sc.=") + f.num(areas.cut) + QStringLiteral(" mq. Rip.=") + f.num(0.0 - areas.fill)
                         + QStringLiteral(" mq.");
    items.push_back(shText(xL + 0.1, midRow(Y(6), s.RuleSize / 2, T), SheetText(info), T, 0));
    {
        // The notes go below the table, one under another at one and a half text sizes, and take
        // no row.
        double noteY = Y(6) - s.RuleSize / 2;
        for (const QString &note : sourceNotes(editor)) {
            noteY -= T * 1.5;
            items.push_back(shText(xL + 0.1, noteY, SheetText(note), T, 0));
        }
    }

    // The texts of the five rows, laid out once both passes are done: those at a labelled
    // vertex first, where the vertex puts them, then the others in what room is left.
    enum TRow { kNames, kProjectLevels, kGroundLevels, kPartials, kOffsets };
    std::vector<TRowText> rowTexts;
    auto rowText = [&](TRow row, bool atVertex, TDrawItem text) {
        rowTexts.push_back({items.size(), row, atVertex});
        items.push_back(std::move(text));
    };
    const double nameY = midRow(Y(1), s.RuleSize / 2, T);

    // Ground pass. The stakes are numbered along the row, whatever the names of the vertices.
    const int n = static_cast<int>(ground.size());
    int last = 1;
    int stake = 0;
    // Follows the labelling rule of `drawLayers`: distances run from the last labelled vertex, and
    // vertices too close to it are passed over, except the final one.
    for (int i = 1; i <= n; ++i) {
        const TSectionPoint &v = ground[static_cast<std::size_t>(i - 1)];
        const double vx = f.kx * v.progressive;
        bool labelled = true;
        if (i > 1) {
            const TSectionPoint &u = ground[static_cast<std::size_t>(i - 2)];
            items.push_back(shLine(f.kx * u.progressive, f.ky * u.elevation, vx, f.ky * v.elevation, kSheetGroundLayer));
            const double lastX = ground[static_cast<std::size_t>(last - 1)].progressive;
            const double d = v.progressive - lastX;
            const QString dt = SheetText(f.num(d));
            if (d >= f.wH - kSheetTolerance)
                rowText(kPartials, true, shText(f.kx * lastX + (f.kx * d - dt.size() * T) / 2, Y(4) + 0.03, dt, T, 0));
            else if (d >= f.wV - kSheetTolerance)
                rowText(kPartials, true, shText(vx - 0.03, Y(4) + 0.03, dt, T, 90));
            if (d >= f.wV - kSheetTolerance)
                last = i;
            else
                labelled = false;
        }
        if (!labelled && i != n)
            continue;
        items.push_back(shLine(vx, datumY, vx, f.ky * v.elevation, vLayer(vx)));
        // Crosses the three rows that belong to the ground. The project levels have their own
        // ticks from the project pass, as their vertices may lie elsewhere.
        items.push_back(shLine(vx, Y(5), vx, Y(2), kSheetTableLayer));
        const double nameX = labelled ? vx : vx + T + 0.02;
        const double tx = labelled ? vx - 0.03 : vx + T + 0.02;
        // The number grows only for vertices that get a column, so the stakes run without gaps
        // past those left out.
        rowText(kNames, labelled, shText(nameX, nameY, QString::number(++stake), T, 0));
        rowText(kGroundLevels, labelled, shText(tx, Y(3) + 0.03, SheetText(f.num(v.elevation)), T, 90));
        rowText(kOffsets, labelled, shText(tx, Y(5) + 0.03, SheetText(f.num(v.progressive)), T, 90));
    }

    // Project pass.
    const int m = static_cast<int>(project.size());
    int lastP = 1;
    bool haveText = false;
    double lastText = 0.0;
    for (int i = 1; i <= m; ++i) {
        const TSectionPoint &v = project[static_cast<std::size_t>(i - 1)];
        const double vx = f.kx * v.progressive;
        bool labelled = true;
        if (i > 1) {
            const TSectionPoint &u = project[static_cast<std::size_t>(i - 2)];
            items.push_back(shLine(f.kx * u.progressive, f.ky * u.elevation, vx, f.ky * v.elevation, kSheetFillLayer));
            if (v.progressive - project[static_cast<std::size_t>(lastP - 1)].progressive >= f.wV - kSheetTolerance)
                lastP = i;
            else
                labelled = i == m;
        }
        if (labelled) {
            items.push_back(shLine(vx, Y(1), vx, Y(2), kSheetTableLayer));
            items.push_back(shLine(vx, datumY, vx, f.ky * v.elevation, vLayer(vx)));
        }
        // A second level close to a labelled vertex is printed only for the very next vertex and
        // only if it differs, as at a vertical step.
        if (i != lastP && (i - lastP > 1 || (haveText && std::fabs(v.elevation - lastText) <= 0.001)))
            continue;
        rowText(kProjectLevels, i == lastP, shText(vx - 0.03 + (i - lastP) * (T + 0.05), Y(2) + 0.03, SheetText(f.num(v.elevation)), T, 90));
        haveText = true;
        lastText = v.elevation;
    }
    // No ticks are passed here, so the texts keep clear only of each other.
    layOutRowTexts(items, rowTexts);

    TDrawItem move;
    move.kind = TDrawKind::GroupMove;
    move.x1 = xL;
    move.y1 = Y(6);
    move.x2 = x;
    move.y2 = y;
    sheet.after.push_back(move);
    sheet.nextX = x;
    sheet.nextY = y;
    advance(sheet.nextX, sheet.nextY, f.kx * Xmax - xL, f.ky * Zmax - Y(6));
    sheet.drawn = true;
    return sheet;
}

} // namespace sections
