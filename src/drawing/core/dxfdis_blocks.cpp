// The DXF reader's blocks: their definitions, kept with what an insert of each makes, and
// their expansion at the inserts among the entities, nested blocks included.
#include "drawing/core/dxfdis_p.h"

#include "drawing/core/CurveObj.h"

namespace drawing::dxfread {

namespace {

// A circle or arc stays one under equal x and y factors (a mirror included); unequal ones make
// it an ellipse.
bool stretches(double sx, double sy)
{
    const double ax = std::fabs(sx), ay = std::fabs(sy);
    return std::fabs(ax - ay) > 1e-12 * std::max(ax, ay);
}

} // namespace

// The points of a circle or arc record at the drawing library's arc step, from its start
// counter-clockwise.
std::vector<TRpoint> roundSamples(const TEntityRecord &r)
{
    static const TListaVerticiPolilinea sampler;
    std::vector<TRpoint> buffer(128);
    int count = 0;
    sampler.ArcSamplePoints(r, buffer, true, count);
    return {buffer.begin() + 1, buffer.begin() + 1 + count};
}

// Applies the placements chain[upto - 1] (the innermost) down to chain[0] (the insert among the
// entities) and appends the result. A circle or arc met by a placement whose x and y factors
// differ becomes the ellipse it really makes, as segments at the arc step on its layer, and
// the segments go on through the placements left.
void TDxfReader::appendPlaced(TEntityRecord r, const std::vector<TPlacement> &chain, std::size_t upto)
{
    for (std::size_t k = upto; k-- > 0;) {
        const TPlacement &p = chain[k];
        if (p.stretching && isRound(r)) {
            const std::vector<TRpoint> points = roundSamples(r);
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                TEntityRecord segment;
                segment.setType(etLine);
                segment.setLayer(r.layer());
                segment.setP1(points[i]);
                segment.setP2(points[i + 1]);
                appendPlaced(segment, chain, k + 1);
            }
            return;
        }
        PlaceEntityRecord(p.base, p.insertion, p.rotation, p.sx, p.sy, p.sz, r);
    }
    append(r);
}

// Walks the block and, depth first, the blocks it refers to, without recursion: nesting may
// be as deep as the file is long.
void TDxfReader::expandBlock(const TBlockPlan &plan, const TPlacement &at)
{
    struct TFrame {
        const TBlockPlan *plan;
        int32_t records;
        std::size_t refs;
        int32_t nextRecord = 1; // past the block's own head
        std::size_t nextRef = 0;
    };
    std::vector<TPlacement> chain{at};
    std::vector<TFrame> stack{TFrame{&plan, plan.list->LastIndex() + 1, plan.refs.size()}};
    while (!stack.empty()) {
        TFrame &f = stack.back();
        if (f.nextRef < f.refs && f.plan->refs[f.nextRef].position <= f.nextRecord) {
            const TBlockRef &ref = f.plan->refs[f.nextRef++];
            chain.push_back(ref.at);
            stack.push_back(TFrame{ref.block, ref.records, ref.refs});
            continue;
        }
        if (f.nextRecord < f.records) {
            const TEntityRecord *src = f.plan->list->RecordAt(f.nextRecord++);
            // Nested group heads and ends stay behind: only the placement and the entities.
            if (src && src->absType() < 126)
                appendPlaced(*src, chain, chain.size());
            continue;
        }
        stack.pop_back();
        chain.pop_back();
    }
}

TFieldsEnd TDxfReader::readInsert()
{
    int32_t layer = 0;
    QString name;
    TRpoint ins{}, n{0, 0, 1};
    double sx = 1, sy = 1, sz = 1, rotation = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 2: name = decode(v); break;
        case 8: layer = layerOf(v); break;
        case 10: ins.x = length(v); break;
        case 20: ins.y = length(v); break;
        case 30:
        case 38: ins.z = length(v); break;
        // Factors are ratios: the block's contents were already read at the reading scale.
        case 41: sx = real(v); break;
        case 42: sy = real(v); break;
        case 43: sz = real(v); break;
        case 50: rotation = real(v); break;
        default: readExtrusion(code, v, n); break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    // The insertion point and rotation are the insert's own plane's; seen from below, the
    // block is mirrored.
    if (const TOcs ocs = TOcs::of(n); !ocs.world) {
        ins = ocs.toWorld(ins);
        rotation = ocs.planDegrees(rotation);
        if (ocs.mirrors()) {
            sy = -sy;
            sz = -sz;
        }
    }
    if (name.isEmpty() || name.startsWith(u'*'))
        return end;
    TcadList *block = m_blocks.FindBlock(name);
    const auto planIt = block ? m_plans.find(block) : m_plans.end();
    if (planIt == m_plans.end())
        return end;
    const TBlockPlan &plan = *planIt->second;
    // The records the block holds with its references expanded, as the rule on tiny blocks counts them.
    if (addCount(block->Count(), plan.refRecords) < 3)
        return end;
    const TEntityRecord *placement = block->RecordAt(1);
    if (!placement || placement->absType() != etPlacement)
        return end;

    TPlacement at;
    at.base = placement->p1();
    at.insertion = ins;
    at.sx = sx;
    at.sy = sy;
    at.sz = sz;
    at.stretching = stretches(sx, sy);
    const double r = std::sqrt(ins.x * ins.x + ins.y * ins.y + ins.z * ins.z);
    AxisRotationMatrix(ins, TRpoint{ins.x, ins.y, ins.z + r + 100}, at.rotation, rotation * kPi / 180);
    const int64_t makes = at.stretching ? plan.stretched : plan.plain;

    if (m_inBlocks) {
        // Inside a block definition the insert joins the enclosing block, expanded where that
        // block is inserted. When it is the block itself, only what it held before counts.
        TBlockRef ref;
        ref.block = &plan;
        ref.records = block->LastIndex() + 1;
        ref.refs = plan.refs.size();
        ref.position = m_target->LastIndex() + 1;
        ref.at = at;
        const int64_t stretched = plan.stretched;
        m_plan->refs.push_back(ref);
        m_plan->plain = addCount(m_plan->plain, makes);
        m_plan->stretched = addCount(m_plan->stretched, stretched);
        m_plan->refRecords = addCount(m_plan->refRecords, makes);
        return end;
    }
    // Counted before anything is made: nested blocks multiply beyond any memory long before
    // the records would reach the limit one by one.
    if (addCount(m_records, addCount(makes, 2)) > g_recordLimit.load())
        tooMany();
    appendGroupHead(name, layer, 0);
    expandBlock(plan, at);
    appendGroupEnd(layer);
    return end;
}

TFieldsEnd TDxfReader::readBlock(bool &opened)
{
    opened = false;
    int32_t layer = 0;
    QString name;
    TRpoint base{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 2: name = decode(v).trimmed(); break;
        case 8: layer = layerOf(v); break;
        case 10: base.x = length(v); break;
        case 20: base.y = length(v); break;
        case 30:
        case 38: base.z = length(v); break;
        default: break;
        }
    });
    if (end == TFieldsEnd::BadCode || name.isEmpty() || name.startsWith(u'*'))
        return end;
    TcadList *list = m_blocks.AddBlock(name);
    auto plan = std::make_unique<TBlockPlan>();
    plan->list = list;
    setTarget(list, plan.get());
    m_plans.emplace(list, std::move(plan));
    appendGroupHead(name, layer, 0);
    TEntityRecord placement;
    placement.setType(etPlacement);
    placement.setLayer(layer);
    placement.setP1(base);
    placement.setP2({base.x + 1, base.y, base.z});
    placement.setP3({base.x, base.y + 1, base.z});
    placement.setP4({base.x, base.y, base.z + 1});
    append(placement);
    opened = true;
    return end;
}

} // namespace drawing::dxfread

namespace drawing {

TcadList *TBLOCKList::AddBlock(const QString &name)
{
    m_lists.push_back(std::make_unique<TcadList>(TcadList::WithoutHandles{}));
    TcadList *list = m_lists.back().get();
    m_byName.try_emplace(name.toUpper(), list);
    return list;
}

TcadList *TBLOCKList::FindBlock(const QString &name) const
{
    const auto it = m_byName.find(name.toUpper());
    return it == m_byName.end() ? nullptr : it->second;
}

} // namespace drawing
