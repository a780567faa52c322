// The engine's search index, kept in step with the entity list.
#include "cadserver/engine/CadengIndex.h"

#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;

// Defined where TEntityIndex is a complete type, so code that sees only a forward declaration can
// still own one through this deleter.
void TEntityIndexDeleter::operator()(TEntityIndex *index) const
{
    delete index;
}

// Created on first use and synchronised on every call, so callers should ask again after changing
// entities rather than hold on to the reference. Group and fill data are not covered: they need
// SyncStructure as well.
TEntityIndex &Tcadeng::Index()
{
    if (!m_index)
        m_index.reset(new TEntityIndex);
    m_index->Sync(*this);
    return *m_index;
}

// Returns the width for a text size of 1, measured at 1000 for precision and divided back; the
// entry keeps the text height beside it for scaling. The current cache is tried first, then the
// widths saved from before the rebuild, and only then is the text laid out.
double TEntityIndex::textWidth(const QString &text) const
{
    if (const auto it = m_widths.constFind(text); it != m_widths.constEnd())
        return *it;
    double w;
    if (const auto it = m_lastWidths.constFind(text); it != m_lastWidths.constEnd())
        w = *it;
    else
        w = TCadCanvas::textExtentOf(m_face, 1000, text).width() / 1000.0;
    // A drawing of very many texts keeps the widths of the first ones only (its memory).
    if (m_widths.size() < kKeptWidths)
        m_widths.insert(text, w);
    return w;
}

// Condenses a record into a kind and up to six numbers whose meaning depends on the kind: two 3D
// ends for a line, a point with unit width and height for a text, min and max corners for shapes.
// A null record becomes kNone and matches nothing.
void TEntityIndex::entryOf(const TEntityRecord *r, Entry &e) const
{
    e.kind = kNone;
    std::fill(std::begin(e.g), std::end(e.g), 0.0);
    if (!r)
        return;
    auto box = [&e](std::initializer_list<TRpoint> points) {
        // The box starts inverted, and fmin and fmax pass over a NaN when the other value is a
        // number. If every x or y is NaN the infinities stay, and buildGrid leaves the record out.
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
        e = Entry{{a.x, a.y, a.z, b.x, b.y, b.z}, kLine, 0};
        break;
    }
    case etText: {
        const TRpoint a = r->p1();
        e = Entry{{a.x, a.y, textWidth(r->text()), r->textHeight(), 0, 0}, kText, 0};
        if (!std::isfinite(e.g[2]) || !std::isfinite(e.g[3]))
            e.kind = kOther; // never hit: its extent is no number
        break;
    }
    case etLegacyCircle: {
        const TRpoint a = r->p1();
        e = Entry{{a.x, a.y, a.z, 0, 0, 0}, kPoint3, 0};
        break;
    }
    case etShape: {
        const TRpoint p4 = r->p4();
        if (r->flags() & (kShapeArc | kShapeCircle)) {
            // The box covers the full circle around p4 even for an arc, so it may be too large but
            // never cuts the curve off. Centre (10, 10) and radius 4 give at least 6 to 14 both
            // ways.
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
        e = Entry{{a.x, a.y, a.z, 0, 0, 0}, kNode, 0};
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
    // Set last because several cases above replace the whole entry.
    e.visible = r->type() > 0;
}

// Reads every record afresh and marks the four derived structures stale; each is built again when
// next asked for. engine.Entities must not be null, and m_face must already hold the current font,
// as Sync ensures.
void TEntityIndex::rebuild(const Tcadeng &engine)
{
    const TcadList &list = *engine.Entities;
    list.Settle();
    // The widths of the texts measured for the last build are taken again (a rebuild after a
    // deletion lays out no text); those of texts no longer drawn go.
    m_lastWidths.clear();
    // Widths measured with another font are useless, so they are carried over only while the face
    // is the same.
    if (m_widthsFace == m_face)
        m_lastWidths.swap(m_widths);
    m_widths.clear();
    m_widthsFace = m_face;
    m_entries.resize(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i)
        entryOf(list.RecordAt(i), m_entries[static_cast<size_t>(i)]);
    m_lastWidths.clear();
    m_structureValid = false;
    m_gridValid = false;
    m_nodesValid = false;
    m_linesValid = false;
}

// Entity indices of the nodes in rising order, gathered on the first call after they went stale.
// Sync appends new nodes to this same vector.
const std::vector<int32_t> &TEntityIndex::Nodes()
{
    if (!m_nodesValid) {
        m_nodes.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].kind == kNode)
                m_nodes.push_back(static_cast<int32_t>(i));
        m_nodesValid = true;
    }
    return m_nodes;
}

// Builds parallel arrays in which one position describes one line, with the ends in XY only.
// m_linePos leads back from entity index to position, with -1 for entities not listed.
const TEntityIndex::LineList &TEntityIndex::Lines()
{
    if (!m_linesValid) {
        LineList &l = m_lines;
        l.at.clear(), l.x1.clear(), l.y1.clear(), l.x2.clear(), l.y2.clear();
        m_linePos.assign(m_entries.size(), -1);
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (listedLine(m_entries[i])) {
                const Entry &e = m_entries[i];
                m_linePos[i] = l.Count();
                l.at.push_back(static_cast<int32_t>(i));
                l.x1.push_back(e.g[0]), l.y1.push_back(e.g[1]), l.x2.push_back(e.g[3]), l.y2.push_back(e.g[4]);
            }
        m_deadLines = 0;
        // The highest entity index listed so far; lineChanged compares with it to decide whether a
        // line can simply be appended.
        m_lineTail = l.Count() > 0 ? l.at.back() : -1;
        m_linesValid = true;
    }
    return m_lines;
}

// Keeps the line list in step with entry i just rewritten (or appended, past the list's end).
void TEntityIndex::lineChanged(int32_t i, bool wasListed)
{
    // Nothing to keep in step: Lines() will read all the entries anyway.
    if (!m_linesValid)
        return;
    const Entry &e = m_entries[static_cast<size_t>(i)];
    const bool listed = listedLine(e);
    if (static_cast<size_t>(i) >= m_linePos.size())
        m_linePos.resize(m_entries.size(), -1);
    const int32_t k = m_linePos[static_cast<size_t>(i)];
    if (listed && k < 0) {
        // A new line goes at the end only when it follows every line ever listed.
        if (i <= m_lineTail) {
            // A record that stops being a listed line and later becomes one again lands here: its
            // old slot is gone and its index is not past the tail. Inserting it in the middle
            // would shift every later position, so Lines() starts over.
            m_linesValid = false;
            return;
        }
        m_linePos[static_cast<size_t>(i)] = m_lines.Count();
        m_lineTail = i;
        m_lines.at.push_back(i);
        m_lines.x1.push_back(e.g[0]), m_lines.y1.push_back(e.g[1]);
        m_lines.x2.push_back(e.g[3]), m_lines.y2.push_back(e.g[4]);
    } else if (listed) {
        const size_t s = static_cast<size_t>(k);
        // The line keeps its slot and only its ends are rewritten.
        m_lines.x1[s] = e.g[0], m_lines.y1[s] = e.g[1], m_lines.x2[s] = e.g[3], m_lines.y2[s] = e.g[4];
    } else if (wasListed && k >= 0) {
        // The slot is marked -1 instead of removed, so other positions stay valid; whoever walks
        // the list must skip such slots.
        m_lines.at[static_cast<size_t>(k)] = -1;
        m_linePos[static_cast<size_t>(i)] = -1;
        // Dead slots are tolerated up to 1024 or a quarter of the list, whichever is larger: 2500
        // for 10000 slots. Beyond that the next Lines() call packs the list.
        if (++m_deadLines > std::max(1024, m_lines.Count() / 4))
            m_linesValid = false;
    }
}

// The grid still files a changed entry under its old place, so the entry is also put on a list
// offered with every query until the next buildGrid. The flag keeps it there once however often it
// changes. Without a valid grid there is nothing to correct.
void TEntityIndex::noteRecent(int32_t i)
{
    if (!m_gridValid)
        return;
    if (m_isRecent.size() < m_entries.size())
        m_isRecent.resize(m_entries.size(), 0);
    if (!m_isRecent[static_cast<size_t>(i)]) {
        m_isRecent[static_cast<size_t>(i)] = 1;
        m_recent.push_back(i);
    }
}

// Makes two passes, first for the extents of all finite boxes and then to file each entry in the
// cells its box touches. With no finite box at all m_gridValid stays false, and gridCandidates
// sends the caller to a full walk.
void TEntityIndex::buildGrid()
{
    m_gridValid = false;
    m_cells.clear();
    m_big.clear();
    m_recent.clear();
    m_isRecent.assign(m_entries.size(), 0);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto boxOf = [](const Entry &e, double &a, double &b, double &c, double &d) {
        switch (e.kind) {
        case kLine:
            a = std::min(e.g[0], e.g[3]), b = std::min(e.g[1], e.g[4]);
            c = std::max(e.g[0], e.g[3]), d = std::max(e.g[1], e.g[4]);
            return true;
        case kPoint3:
        case kNode:
            a = c = e.g[0], b = d = e.g[1];
            return true;
        case kCurve:
        case kFace:
            a = e.g[0], b = e.g[1], c = e.g[2], d = e.g[3];
            return true;
        default:
            return false;
        }
    };
    for (const Entry &e : m_entries) {
        double a, b, c, d;
        if (boxOf(e, a, b, c, d) && std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d))
            x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, d);
    }
    if (!(x0 <= x1) || !(y0 <= y1))
        return;
    // Aims at about four entries per cell: 40000 entries give 100 cells a side, with a ceiling of
    // 2048.
    m_g = static_cast<int32_t>(std::clamp(std::sqrt(m_entries.size() / 4.0), 1.0, 2048.0));
    m_gx0 = x0, m_gy0 = y0;
    m_cw = (x1 - x0) / m_g, m_ch = (y1 - y0) / m_g;
    // Entries all on one vertical line have no width to divide by; a cell width of 1 puts them all
    // in the first column.
    if (!(m_cw > 0) || !std::isfinite(m_cw))
        m_cw = 1;
    if (!(m_ch > 0) || !std::isfinite(m_ch))
        m_ch = 1;
    m_cells.assign(static_cast<size_t>(m_g) * m_g, {});
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        double a, b, c, d;
        if (!boxOf(e, a, b, c, d)) {
            // Texts reach as far as the scale makes them; fill ends are always offered.
            if (e.kind == kText || e.kind == kFillEnd)
                m_big.push_back(static_cast<int32_t>(i));
            continue;
        }
        if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
            continue; // meets no box
        // The far edge of the extents gives a quotient of m_g, one past the last column, hence the
        // clamp.
        const int32_t c0 = std::clamp(static_cast<int32_t>((a - m_gx0) / m_cw), 0, m_g - 1);
        const int32_t c1 = std::clamp(static_cast<int32_t>((c - m_gx0) / m_cw), 0, m_g - 1);
        const int32_t r0 = std::clamp(static_cast<int32_t>((b - m_gy0) / m_ch), 0, m_g - 1);
        const int32_t r1 = std::clamp(static_cast<int32_t>((d - m_gy0) / m_ch), 0, m_g - 1);
        // An entry touching more than 64 cells goes on the long list instead: 8 by 8 is still
        // filed in the cells, 9 by 8 is not. Entries are visited in index order, which leaves
        // m_big sorted, as the merge in gridCandidates requires.
        if (int64_t(c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
            m_big.push_back(static_cast<int32_t>(i));
            continue;
        }
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c2 = c0; c2 <= c1; ++c2)
                m_cells[static_cast<size_t>(r) * m_g + c2].push_back(static_cast<int32_t>(i));
    }
    m_gridValid = true;
}

// On true, m_candidates holds the entity indices that may meet the box, rising and without
// repeats; they share a cell with it at best, so each still needs its own test. On false it says
// nothing about the box, and the caller has to go through all entries.
bool TEntityIndex::gridCandidates(double x0, double y0, double x1, double y1)
{
    if (Count() < GridFrom || !(x0 <= x1) || !(y0 <= y1))
        return false;
    // Every query carries all recent entries, so the grid is rebuilt once they pass 4096 or a
    // sixteenth of the total, whichever is larger: 10000 for 160000 entries.
    if (!m_gridValid || m_recent.size() > std::max<size_t>(4096, m_entries.size() / 16))
        buildGrid();
    if (!m_gridValid)
        return false;
    // Anything outside the grid's extents lies in the edge cells, so a box is clamped onto them.
    const double c0 = std::floor((x0 - m_gx0) / m_cw), c1 = std::floor((x1 - m_gx0) / m_cw);
    const double r0 = std::floor((y0 - m_gy0) / m_ch), r1 = std::floor((y1 - m_gy0) / m_ch);
    if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(r0) || !std::isfinite(r1))
        return false;
    // Clamped while still a double, because converting a value beyond the range of int32_t is
    // undefined.
    const int32_t a = static_cast<int32_t>(std::clamp(c0, 0.0, double(m_g - 1)));
    const int32_t b = static_cast<int32_t>(std::clamp(c1, 0.0, double(m_g - 1)));
    const int32_t c = static_cast<int32_t>(std::clamp(r0, 0.0, double(m_g - 1)));
    const int32_t d = static_cast<int32_t>(std::clamp(r1, 0.0, double(m_g - 1)));
    // A box over a large part of the drawing is walked in one pass.
    if (int64_t(b - a + 1) * (d - c + 1) * 8 > int64_t(m_g) * m_g)
        return false;
    // The box now covers at most an eighth of the cells, for example 1250 of the 10000 when m_g is
    // 100.
    m_candidates.clear();
    for (int32_t r = c; r <= d; ++r)
        for (int32_t k = a; k <= b; ++k) {
            const auto &cell = m_cells[static_cast<size_t>(r) * m_g + k];
            m_candidates.insert(m_candidates.end(), cell.begin(), cell.end());
        }
    m_candidates.insert(m_candidates.end(), m_recent.begin(), m_recent.end());
    std::sort(m_candidates.begin(), m_candidates.end());
    // The long list (texts, fill ends, wide records) is kept in order: merged, not sorted again.
    m_merged.resize(m_candidates.size() + m_big.size());
    m_merged.erase(std::merge(m_candidates.begin(), m_candidates.end(), m_big.begin(), m_big.end(), m_merged.begin()),
                   m_merged.end());
    // An index repeats when its entry spans several of the cells or is also on the recent list.
    m_merged.erase(std::unique(m_merged.begin(), m_merged.end()), m_merged.end());
    m_candidates.swap(m_merged);
    return true;
}

// Brings the entries up to date with the list. It rereads only changed and appended records when
// it can, and rebuilds when the list, its layout, the view or the font is another one, when the
// list has shrunk, or when the changes since m_serial cannot be told.
void TEntityIndex::Sync(const Tcadeng &engine)
{
    if (!engine.Entities) {
        m_entries.clear();
        m_instance = 0;
        m_structureValid = false;
        m_linesValid = false;
        return;
    }
    const TcadList &list = *engine.Entities;
    const QString face = engine.DefaultFont.faceName();
    if (list.InstanceId() != m_instance || list.LayoutSerial() != m_layout || engine.ViewMatrix != m_view ||
        face != m_face || list.Count() < Count() || !list.ChangesSince(m_serial, m_changed)) {
        m_instance = list.InstanceId();
        m_layout = list.LayoutSerial();
        m_view = engine.ViewMatrix;
        // Stored before rebuild, which measures texts with m_face and compares it with the font of
        // the cached widths.
        m_face = face;
        rebuild(engine);
        // Read after rebuild, so that whatever its Settle() call does to the serial is already
        // included.
        m_serial = list.ChangeSerial();
        return;
    }
    const int32_t old = Count();
    // Changed indices from old upwards are skipped here because the loop over appended records
    // reads them.
    for (const int32_t i : m_changed)
        if (i >= 0 && i < old) {
            Entry &e = m_entries[static_cast<size_t>(i)];
            // The former kind and listing must be noted before entryOf overwrites the entry: a
            // record that stops being a node or a group mark affects the derived data just as a
            // new one does.
            const uint8_t before = e.kind;
            const bool wasListed = listedLine(e);
            entryOf(list.RecordAt(i), e);
            noteRecent(i);
            lineChanged(i, wasListed);
            if (before == kNode || e.kind == kNode)
                m_nodesValid = false;
            // Relies on the fill and group marks standing from kFillBegin upwards in the
            // enumeration; a new kind placed there would also discard the structure.
            if (before >= kFillBegin || e.kind >= kFillBegin)
                m_structureValid = false;
        }
    m_serial = list.ChangeSerial();
    if (list.Count() > old) {
        m_entries.resize(static_cast<size_t>(list.Count()));
        for (int32_t i = old; i < list.Count(); ++i) {
            entryOf(list.RecordAt(i), m_entries[static_cast<size_t>(i)]);
            noteRecent(i);
            lineChanged(i, false);
            // Appended indices are higher than all before them, so the node list stays in rising
            // order.
            if (m_nodesValid && m_entries[static_cast<size_t>(i)].kind == kNode)
                m_nodes.push_back(i);
            if (m_entries[static_cast<size_t>(i)].kind >= kFillBegin)
                m_structureValid = false;
        }
        // Plain records appended after a plain record outside every group share its fill;
        // anything else is worked out afresh when a search needs it.
        const int32_t last = old - 1;
        if (m_structureValid && last >= 0 && m_entries[static_cast<size_t>(last)].kind < kFillBegin &&
            m_group[static_cast<size_t>(last)] < 0) {
            const size_t n = m_entries.size();
            // resize fills only the new places. If record 99 has fill 40, records 100 to 119
            // receive 40 as well, with no group and no end.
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
        // Noted before the switch opens or closes anything, so a head belongs to the group around
        // it while an end belongs to the group it closes.
        m_group[i] = open.empty() ? -1 : open.back().first;
        m_composite[i] = open.empty() ? -1 : open.back().second;
        m_fill[i] = fill;
        switch (m_entries[i].kind) {
        case kHead: {
            const TEntityRecord *r = list.RecordAt(static_cast<int32_t>(i));
            // A plain head hands on the composite head found further out, which spares a search
            // down the stack for every entry.
            const int32_t below = open.empty() ? -1 : open.back().second;
            const bool composite = r && Tcadeng::IsCompositeGroupName(r->groupName());
            open.emplace_back(static_cast<int32_t>(i), composite ? static_cast<int32_t>(i) : below);
            break;
        }
        case kEnd:
            // An end with no open head is passed over, and a head that is never closed keeps -1 in
            // m_end.
            if (!open.empty()) {
                m_end[static_cast<size_t>(open.back().first)] = static_cast<int32_t>(i);
                open.pop_back();
            }
            break;
        // Fills do not nest: a second beginning replaces the first, and any fill end closes
        // whatever is open.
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
