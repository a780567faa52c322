// The engine's search index, kept in step with the entity list.
#include "cadserver/engine/CadengIndex.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;

void TEntityIndexDeleter::operator()(TEntityIndex *index) const
{
    delete index;
}

TEntityIndex &Tcadeng::Index()
{
    if (!m_index)
        m_index.reset(new TEntityIndex);
    m_index->Sync(*this);
    return *m_index;
}

void TEntityIndex::entryOf(const TEntityRecord *r, Entry &e) const
{
    e.kind = kNone;
    std::fill(std::begin(e.g), std::end(e.g), 0.0);
    if (!r)
        return;
    auto box = [&e](std::initializer_list<TRpoint> points) {
        e.g[0] = e.g[1] = INFINITY;
        e.g[2] = e.g[3] = -INFINITY;
        for (const TRpoint &p : points) {
            // A coordinate that is no number cannot meet any box: NaN comparisons all fail.
            e.g[0] = std::fmin(e.g[0], p.x), e.g[1] = std::fmin(e.g[1], p.y);
            e.g[2] = std::fmax(e.g[2], p.x), e.g[3] = std::fmax(e.g[3], p.y);
        }
    };
    switch (r->absType()) {
    case etLine: {
        const TRpoint a = r->p1(), b = r->p2();
        e = Entry{{a.x, a.y, a.z, b.x, b.y, b.z}, kLine};
        break;
    }
    case etText: {
        const TRpoint a = r->p1();
        const QSizeF s = TCadCanvas::textExtentOf(m_face, 1000, r->text());
        e = Entry{{a.x, a.y, s.width() / 1000.0, r->textHeight(), 0, 0}, kText};
        if (!std::isfinite(e.g[2]) || !std::isfinite(e.g[3]))
            e.kind = kOther; // never hit: its extent is no number
        break;
    }
    case etLegacyCircle: {
        const TRpoint a = r->p1();
        e = Entry{{a.x, a.y, a.z, 0, 0, 0}, kPoint3};
        break;
    }
    case etShape: {
        const TRpoint p4 = r->p4();
        if (r->flags() & (kShapeArc | kShapeCircle)) {
            const double rad = std::fabs(r->radius());
            box({r->p1(), r->p2(), r->p3(), p4, {p4.x - rad, p4.y - rad, 0}, {p4.x + rad, p4.y + rad, 0}});
            e.kind = kCurve;
        } else {
            box({r->p1(), r->p2(), r->p3(), p4});
            e.kind = kFace;
        }
        break;
    }
    case etNode: {
        const TRpoint a = r->p1();
        e = Entry{{a.x, a.y, a.z, 0, 0, 0}, kNode};
        break;
    }
    case etFillBegin:
        e.kind = kFillBegin;
        break;
    case etFillEnd:
        e.kind = kFillEnd;
        break;
    case etGroupHead:
        e.kind = kHead;
        break;
    case etGroupEnd:
        e.kind = kEnd;
        break;
    case etDeleted:
        e.kind = kNone;
        break;
    default:
        e.kind = kOther;
        break;
    }
}

void TEntityIndex::rebuild(const Tcadeng &engine)
{
    const TcadList &list = *engine.Entities;
    m_entries.resize(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i)
        entryOf(list.RecordAt(i), m_entries[static_cast<size_t>(i)]);
    m_structureValid = false;
}

void TEntityIndex::Sync(const Tcadeng &engine)
{
    if (!engine.Entities) {
        m_entries.clear();
        m_instance = 0;
        m_structureValid = false;
        return;
    }
    const TcadList &list = *engine.Entities;
    const QString face = engine.DefaultFont.faceName();
    if (list.InstanceId() != m_instance || list.LayoutSerial() != m_layout || engine.ViewMatrix != m_view ||
        face != m_face || list.Count() < Count() || !list.ChangesSince(m_serial, m_changed)) {
        m_instance = list.InstanceId();
        m_layout = list.LayoutSerial();
        m_view = engine.ViewMatrix;
        m_face = face;
        rebuild(engine);
        m_serial = list.ChangeSerial();
        return;
    }
    const int32_t old = Count();
    for (const int32_t i : m_changed)
        if (i >= 0 && i < old) {
            Entry &e = m_entries[static_cast<size_t>(i)];
            const uint8_t before = e.kind;
            entryOf(list.RecordAt(i), e);
            if (before >= kFillBegin || e.kind >= kFillBegin)
                m_structureValid = false;
        }
    m_serial = list.ChangeSerial();
    if (list.Count() > old) {
        m_entries.resize(static_cast<size_t>(list.Count()));
        for (int32_t i = old; i < list.Count(); ++i) {
            entryOf(list.RecordAt(i), m_entries[static_cast<size_t>(i)]);
            if (m_entries[static_cast<size_t>(i)].kind >= kFillBegin)
                m_structureValid = false;
        }
        // Plain records appended after a plain record outside every group share its fill;
        // anything else is worked out afresh when a search needs it.
        const int32_t last = old - 1;
        if (m_structureValid && last >= 0 && m_entries[static_cast<size_t>(last)].kind < kFillBegin &&
            m_group[static_cast<size_t>(last)] < 0) {
            const size_t n = m_entries.size();
            m_group.resize(n, -1);
            m_composite.resize(n, -1);
            m_fill.resize(n, m_fill[static_cast<size_t>(last)]);
            m_end.resize(n, -1);
        } else {
            m_structureValid = false;
        }
    }
}

void TEntityIndex::SyncStructure(const Tcadeng &engine)
{
    if (m_structureValid || !engine.Entities)
        return;
    const TcadList &list = *engine.Entities;
    const size_t n = m_entries.size();
    m_group.assign(n, -1);
    m_composite.assign(n, -1);
    m_fill.assign(n, -1);
    m_end.assign(n, -1);
    // Open heads, innermost last, each with the innermost composite head at or below it.
    std::vector<std::pair<int32_t, int32_t>> open;
    int32_t fill = -1;
    for (size_t i = 0; i < n; ++i) {
        m_group[i] = open.empty() ? -1 : open.back().first;
        m_composite[i] = open.empty() ? -1 : open.back().second;
        m_fill[i] = fill;
        switch (m_entries[i].kind) {
        case kHead: {
            const TEntityRecord *r = list.RecordAt(static_cast<int32_t>(i));
            const int32_t below = open.empty() ? -1 : open.back().second;
            const bool composite = r && Tcadeng::IsCompositeGroupName(r->groupName());
            open.emplace_back(static_cast<int32_t>(i), composite ? static_cast<int32_t>(i) : below);
            break;
        }
        case kEnd:
            if (!open.empty()) {
                m_end[static_cast<size_t>(open.back().first)] = static_cast<int32_t>(i);
                open.pop_back();
            }
            break;
        case kFillBegin:
            fill = static_cast<int32_t>(i);
            break;
        case kFillEnd:
            fill = -1;
            break;
        default:
            break;
        }
    }
    m_structureValid = true;
}

} // namespace kelvast
