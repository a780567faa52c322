// Section editor tools: areas between layers, clipping, sections related to a master section.
#include "sections/core/SectionEditor.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"
#include "sections/core/SectionsList.h"

#include <algorithm>
#include <cmath>

using foundation::TlistSezione;
using foundation::TRpoint;
using foundation::TSectionPoint;
using foundation::TSectionRecord;

namespace sections {

namespace {

// The copy belongs to the caller, so breakpoints can be added to it without touching the layer it
// came from.
std::unique_ptr<TlistSezione> copyOf(const TlistSezione &source)
{
    auto copy = std::make_unique<TlistSezione>();
    copy->Assign(&source);
    return copy;
}

// Offset and level of a profile point, kept apart from its texts.
struct TOffsetLevel {
    double x = 0.0;
    double z = 0.0;
};

// TlistSezione::ElevationAt on the offsets and levels of a sorted list without empty slots.
bool levelOn(const std::vector<TOffsetLevel> &points, double x, double &z)
{
    // How far outside the ends an offset may lie and still get the end point's level. With points
    // from 0 to 20, an offset of 20.005 gets the level at 20, while 20.02 gets none.
    constexpr double kEndSnap = 0.01;
    z = 0.0;
    if (points.empty())
        return false;
    if (points.size() == 1) {
        if (std::fabs(points.front().x - x) <= kEndSnap) {
            z = points.front().z;
            return true;
        }
        return false;
    }
    // Finds the first point from the second on that is not left of x by more than the tolerance;
    // the segment ending there contains x. With offsets 0, 10 and 20, x = 10 picks the segment 0
    // to 10 and x = 12 the segment 10 to 20. The binary search relies on ascending offsets.
    const auto reaches = std::partition_point(points.begin() + 1, points.end(),
                                              [x](const TOffsetLevel &q) { return q.x + foundation::kZeroTolerance < x; });
    if (reaches != points.end()) {
        const TOffsetLevel &p = *(reaches - 1);
        const TOffsetLevel &q = *reaches;
        // Fails just when x lies left of the first point; that case falls through to the end snap
        // below.
        if (p.x - foundation::kZeroTolerance <= x) {
            double len = q.x - p.x;
            // On a nearly vertical segment x is practically p.x, so dividing by 1 instead of the
            // tiny length gives about p's level and avoids a division by zero.
            if (std::fabs(len) < foundation::kZeroTolerance)
                len = 1.0;
            z = p.z + (x - p.x) * (q.z - p.z) / len;
            return true;
        }
    }
    if (std::fabs(points.front().x - x) < kEndSnap) {
        z = points.front().z;
        return true;
    }
    if (std::fabs(points.back().x - x) < kEndSnap) {
        z = points.back().z;
        return true;
    }
    return false;
}

// Adds every point of `from` that lies within `to` to `to`, at the level of `to` there, in the
// order of `from`: each level is taken on `to` with the points added before it. `to` is a copy
// made by Assign (no empty slots). The levels are found on its offsets and levels alone and the
// points added at the end, so that the list is not sorted again after every addition.
void addBreakpointsWithin(const TlistSezione &from, TlistSezione &to)
{
    to.reserve(to.count() + from.count());
    // The fast path below copies what a sorted list that rejects duplicates does. For a list with
    // other settings the points go in one at a time through AddItem, so that the list's own rules
    // apply.
    if (!to.rejectDuplicates() || !to.autoSort()) {
        for (int i = 1; i <= from.count(); ++i) {
            TSectionPoint p;
            from.GetItem(i, p);
            double z = 0.0;
            if (to.ElevationAt(z, p.progressive)) {
                p.elevation = z;
                to.AddItem(p);
            }
        }
        return;
    }
    std::vector<TOffsetLevel> levels;
    levels.reserve(static_cast<std::size_t>(to.count() + from.count()));
    for (int i = 1; i <= to.count(); ++i) {
        TSectionPoint p;
        to.GetItem(i, p);
        levels.push_back({p.progressive, p.elevation});
    }
    std::vector<TSectionPoint> added;
    for (int i = 1; i <= from.count(); ++i) {
        TSectionPoint p;
        from.GetItem(i, p);
        double z = 0.0;
        if (!levelOn(levels, p.progressive, z))
            continue;
        // As AddItem stores it: a level that is no finite number as 0, no second point within
        // the tolerance of one held.
        p.elevation = std::isfinite(z) ? z : 0.0;
        // The insertion place is also where a duplicate would show: in a sorted array only the
        // neighbours on each side of it can lie within the tolerance. Inserting there keeps the
        // order that levelOn needs for the next point.
        const auto at = std::upper_bound(levels.begin(), levels.end(), p.progressive,
                                         [](double x, const TOffsetLevel &q) { return x < q.x; });
        if ((at != levels.end() && std::fabs(at->x - p.progressive) < foundation::kZeroTolerance)
            || (at != levels.begin() && std::fabs((at - 1)->x - p.progressive) < foundation::kZeroTolerance))
            continue;
        // The working array must grow along with the added points, because later levels and
        // duplicate checks are taken on it.
        levels.insert(at, {p.progressive, p.elevation});
        added.push_back(std::move(p));
    }
    to.AddItems(added);
}

} // namespace

// The current list is rebuilt before it is read. The result is empty when the list gives no level
// at x, which keeps a missing level apart from a level of 0.
std::optional<double> TSectionEditor::LevelAtOffset(double x)
{
    RebuildCurrentList();
    double z = 0.0;
    if (!m_currentList->ElevationAt(z, x))
        return std::nullopt;
    return z;
}

// Works on copies and leaves the layers alone. The result has both lists, or neither when one of
// the layers is missing. List a ends up with its own points, those of b within its range and the
// crossings; list b gets the crossings only. A caller that compares the two point by point must
// therefore walk a and interpolate on b, as LayerDifference does.
TMergedLayers TSectionEditor::MergeLayerBreakpoints(int a, int b)
{
    TMergedLayers merged;
    TlistSezione *la = LayerList(a);
    if (!la)
        return merged;
    auto q = copyOf(*la);
    TlistSezione *lb = LayerList(b);
    if (!lb)
        return merged;
    auto p = copyOf(*lb);

    // With b's breakpoints added to a, both layers are straight between two neighbouring points of
    // a, so one linear solution per interval is enough to find a crossing.
    addBreakpointsWithin(*p, *q);
    p->reserve(p->count() + q->count());
    for (int i = 1; i < q->count(); ++i) {
        TSectionPoint qi;
        TSectionPoint qj;
        q->GetItem(i, qi);
        q->GetItem(i + 1, qj);
        double pa = 0.0;
        double pb = 0.0;
        if (!p->ElevationAt(pa, qi.progressive) || !p->ElevationAt(pb, qj.progressive))
            continue;
        // Height of b above a at the two ends of the interval. Opposite signs mean that the layers
        // cross in between; a product of 0.001 or more means that both ends are on the same side.
        const double dA = pa - qi.elevation;
        const double dB = pb - qj.elevation;
        if (dA * dB >= 0.001)
            continue;
        const double c = dB - dA;
        const double dx = qj.progressive - qi.progressive;
        // Guards the two divisions below: dx is almost zero on a vertical step, and c is almost
        // zero where the layers run parallel.
        if (std::fabs(dx) < 1e-5 || std::fabs(c) < 0.001)
            continue;
        // Zero of the linear height difference. For an interval from 10 to 20 with dA = 1 and dB =
        // -3, c / dx is -0.4 and x = 10 + 2.5 = 12.5.
        const double x = qi.progressive - dA / (c / dx);
        double z = 0.0;
        if (!p->ElevationAt(z, x))
            continue;
        TSectionPoint crossing;
        crossing.name = qi.name + u'a';
        crossing.progressive = x;
        crossing.elevation = z;
        p->AddItem(crossing);
    }
    // The second pass brings the crossings, so far held by b alone, into a.
    addBreakpointsWithin(*p, *q);
    merged.a = std::move(q);
    merged.b = std::move(p);
    return merged;
}

// Walks the points of l1, so l1 must already hold every offset where the difference bends. Points
// that l2 does not reach are dropped. The results are appended, so out has to be empty on entry
// unless an accumulation is wanted.
void TSectionEditor::LayerDifference(const TlistSezione &l1, const TlistSezione &l2, TlistSezione &out)
{
    for (int i = 1; i <= l1.count(); ++i) {
        TSectionPoint p;
        l1.GetItem(i, p);
        double z = 0.0;
        if (!l2.ElevationAt(z, p.progressive))
            continue;
        p.elevation -= z;
        p.furtherValue = z;
        out.AddItem(p);
    }
}

// Splits the area between two layers by sign: a above b counts as cut, a below b as fill, and the
// fill stays negative. The crossings added by the merge keep an interval from mixing the two.
// Differences of 2 and 1 over a width of 10 give 15 of cut.
TPairAreas TSectionEditor::LayerPairAreas(int a, int b, bool texts)
{
    TPairAreas areas;
    const TMergedLayers merged = MergeLayerBreakpoints(a, b);
    if (!merged.a || !merged.b)
        return areas;
    TlistSezione difference;
    LayerDifference(*merged.a, *merged.b, difference);
    if (!texts) {
        for (int k = 1; k < difference.count(); ++k) {
            const double area = difference.TrapezoidArea(k);
            (area > 0.0 ? areas.cut : areas.fill) += area;
        }
        return areas;
    }
    for (int k = 1; k < difference.count(); ++k) {
        QString formula;
        const double area = difference.TrapezoidArea(k, formula, true);
        // An interval without a formula is left out of the total as well, so that the printed
        // terms and the total cover the same intervals.
        if (formula.isEmpty())
            continue;
        if (area > 0.0) {
            areas.cut += area;
            areas.cutText += formula + QStringLiteral("\r\n");
        } else {
            areas.fill += area;
            areas.fillText += formula + QStringLiteral("\r\n");
        }
    }
    return areas;
}

// The result keeps the order of m_areaPairs; AreaReport depends on that when it looks up the layer
// names by the same index. A pair without a stored name gets an empty one.
std::vector<TPairAreasNamed> TSectionEditor::AllPairAreas()
{
    std::vector<TPairAreasNamed> out;
    for (std::size_t i = 0; i < m_areaPairs.size(); ++i) {
        TPairAreasNamed named;
        static_cast<TPairAreas &>(named) = LayerPairAreas(m_areaPairs[i].a, m_areaPairs[i].b);
        named.name = m_areaPairNames.value(static_cast<qsizetype>(i));
        out.push_back(std::move(named));
    }
    return out;
}

void TSectionEditor::AreaReport(QStringList &lines)
{
    auto tr = [](const char *text) { return drawing::TranslateText(QString::fromUtf8(text)); };
    lines.append(QStringLiteral("____________________________________________"));
    lines.append(tr("SEZIONE : ") + m_section.Name);
    const std::vector<TPairAreasNamed> all = AllPairAreas();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TPairAreasNamed &p = all[i];
        lines.append(tr("DENOMINAZIONE") + QStringLiteral(" : ") + p.name);
        lines.append(tr("STRATI CONFRONTATI") + QStringLiteral(" : ") + LayerName(m_areaPairs[i].a) + QStringLiteral(" - ")
                     + LayerName(m_areaPairs[i].b));
        lines.append(QStringLiteral("\t\t") + tr("SCAVO"));
        lines.append(platform::splitLines(p.cutText));
        lines.append(QStringLiteral("\t\t") + tr("TOTALE") + u'\t' + foundation::FloatToText2(p.cut) + QStringLiteral(" mq."));
        lines.append(QStringLiteral(" "));
        lines.append(QStringLiteral("\t\t") + tr("RIPORTO"));
        lines.append(platform::splitLines(p.fillText));
        // 0 - fill, not -fill: an empty fill must read "0.00", not "-0.00".
        lines.append(QStringLiteral("\t\t") + tr("TOTALE") + u'\t' + foundation::FloatToText2(0.0 - p.fill) + QStringLiteral(" mq."));
        lines.append(QStringLiteral(" "));
    }
}

// Uses the current list as it stands, without rebuilding it. When layer 1 is missing, out is left
// as it was.
void TSectionEditor::CurrentMinusProject(TlistSezione &out)
{
    const TlistSezione *project = StoredLayerList(1);
    if (project)
        LayerDifference(*m_currentList, *project, out);
}

// Writes the merged lists back, so unlike MergeLayerBreakpoints this changes the section's own
// data. Nothing is written when either layer is missing.
bool TSectionEditor::MergeGroundAndProject()
{
    TMergedLayers merged = MergeLayerBreakpoints(0, 1);
    if (!merged.a || !merged.b)
        return false;
    m_currentList->Assign(merged.a.get());
    if (TlistSezione *project = StoredLayerList(1))
        project->Assign(merged.b.get());
    return true;
}

// The merge comes first because the difference is taken only at the points of the current list,
// which must include the crossings by then. If the merge fails, the difference is still taken on
// the lists as they are.
void TSectionEditor::GroundMinusProject(TlistSezione &out)
{
    MergeGroundAndProject();
    CurrentMinusProject(out);
}

// --- clipping and related sections ------------------------------------------------------

void TSectionEditor::ApplyClipping(TlistSezione &list) const
{
    if (m_applyClippingFlag && m_clipping.Flag != 0)
        foundation::TrimToRange(list, m_clipping.Left, m_clipping.Right);
}

QString TSectionEditor::ClipBoxRefusal() const
{
    if (!foundation::TrimControls(m_section.Axis).isEmpty() && m_section.ParentCode > 0)
        return drawing::TranslateText(QStringLiteral("Il taglio delle sezioni correlate va fatto sulla sezione MASTER"));
    return {};
}

// The two points may come in either order: 5 and -3 give the range -3 to 5. A box narrower than
// 0.1 removes the clipping. Flag 3 means limited on both sides, 0 not limited.
void TSectionEditor::ClipBoxFromPoints(double x1, double x2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (x2 - x1 < 0.1)
        m_clipping = TClipping{0, -1e10, 1e10};
    else
        m_clipping = TClipping{3, x1, x2};
}

// Rewrites the layers, the rows and the clipping from this section's offsets to the master's: x
// becomes x + shift when both run the same way, and shift - x otherwise. The data are moved in
// place, so each call moves them again.
void TSectionEditor::ReferToMasterSection(const TSectionRecord &master)
{
    TMasterFrame f;
    f.Valid = true;
    bool same = true;
    double shift = 0.0;
    double masterDistance = 0.0;
    f.Angle = foundation::LinesMeetingPoint(TRpoint{master.E1, master.N1, 0.0}, TRpoint{master.E2, master.N2, 0.0},
                                            TRpoint{m_section.E1, m_section.N1, 0.0}, TRpoint{m_section.E2, m_section.N2, 0.0},
                                            master.Origin, m_section.Origin, f.MeetingPoint, same, shift, masterDistance);
    f.SameDirection = same;
    f.Shift = shift;
    f.MasterDistance = masterDistance;
    m_masterFrame = f;

    // The list is both source and target, so the points are read from a temporary copy while the
    // list is rewritten.
    for (auto &list : m_layerLists) {
        TlistSezione source;
        source.Assign(list.get());
        if (source.count() > 0)
            foundation::CopyShiftedOrReversed(list.get(), &source, same, shift);
    }

    // The rows are rewritten in place: a row-by-row write would be refused half way by the
    // offset order of its neighbours.
    if (!same)
        ReverseRows();
    // Rows count from 1 and column 2 holds the offset. After the reversal above, mirrored offsets
    // still ascend: 2 and 5 with a shift of 10 become 8 and 5, in rows already swapped.
    for (int r = 1; r <= PointCount(); ++r) {
        if (IsBlankRow(r))
            continue;
        auto &cell = m_points[static_cast<std::size_t>(r)][2];
        const double x = foundation::TextToFloat(cell);
        cell = foundation::FloatToText3(same ? x + shift : shift - x);
    }

    if (m_clipping.Flag != 0) {
        if (same) {
            m_clipping.Left += shift;
            m_clipping.Right += shift;
        } else {
            // Mirroring swaps the limits, so both are worked out before either is stored. Limits 2
            // and 5 with a shift of 10 become 5 and 8.
            const double left = shift - m_clipping.Right;
            const double right = shift - m_clipping.Left;
            m_clipping.Left = left;
            m_clipping.Right = right;
        }
    }
}

// SaveRelatedClipping writes nothing until this has been called.
void TSectionEditor::SetRelatedFrames(const TMasterFrame &left, const TMasterFrame &right)
{
    m_relatedLeft = left;
    m_relatedRight = right;
    m_relatedFramesSet = true;
}

// Turns a master limit into the child's own offsets by inverting x + shift or shift - x. For a
// left child with the master's limit at -4 and a shift of 10, the same direction gives a right
// limit of -14 (flag 2) and the opposite direction a left limit of 14 (flag 1). A master not
// limited on both sides gives an unlimited child.
TClipping TSectionEditor::RelatedClipping(bool leftChild, const TMasterFrame &frame, const TClipping &master)
{
    // Each child keeps the part of it beyond the master's clipping offset on its side.
    if (master.Flag != 3 || !frame.Valid)
        return TClipping{0, -1e10, 1e10};
    const double s = master.Left;
    const double e = master.Right;
    if (leftChild)
        return frame.SameDirection ? TClipping{2, -1e10, s - frame.Shift} : TClipping{1, frame.Shift - s, 1e10};
    return frame.SameDirection ? TClipping{1, e - frame.Shift, 1e10} : TClipping{2, -1e10, frame.Shift - e};
}

// Children are written even when the master has no clipping: they then get flag 0, which replaces
// an earlier limit. A child code of 0 or less means that there is no child on that side.
void TSectionEditor::SaveRelatedClipping()
{
    if (!m_relatedFramesSet || !m_store)
        return;
    auto write = [this](std::int32_t code, const TClipping &c) {
        const QString section = QStringLiteral("DATITAGLIOSEZ@") + QString::number(code);
        auto &ini = m_store->Ini();
        ini.WriteInteger(section, QStringLiteral("FLAGTAGLIATA"), c.Flag);
        ini.WriteFloat(section, QStringLiteral("PROGSXTAGLIATA"), c.Left);
        ini.WriteFloat(section, QStringLiteral("PROGDXTAGLIATA"), c.Right);
    };
    if (m_section.LeftChildCode > 0)
        write(m_section.LeftChildCode, RelatedClipping(true, m_relatedLeft, m_clipping));
    if (m_section.RightChildCode > 0)
        write(m_section.RightChildCode, RelatedClipping(false, m_relatedRight, m_clipping));
}

} // namespace sections
