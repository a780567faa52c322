// The engine's arrays, settings and input, and the steps every triangulation shares.
#include "terrain/core/dtm_eng.h"

#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_index.h"
#include "terrain/core/dtm_internal.h"

#include <QFileInfo>
#include <unordered_map>

namespace terrain {

using namespace detail;

// Each edge's unordered pair of points, with the entry it was filed from.
struct TDtmEdgeKeys {
    // Maps an edgeKey to its entry number in Edges. On a full refiling a pair listed twice keeps
    // its first entry, since emplace does not overwrite.
    std::unordered_map<uint64_t, int32_t> index;
    int32_t filed = 0; // Edges[1 .. filed] are in the map
    // Cleared by edgesReplaced, which makes the next AddEdge file the whole list again.
    bool valid = false;
};

namespace {

// The smaller number goes in the high 32 bits and the larger in the low ones, so (7, 3) and (3, 7)
// give one key and two different pairs never share one.
uint64_t edgeKey(int32_t a, int32_t b)
{
    const auto lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

} // namespace

// Needed wherever Edges is rewritten: AddEdge checks just the count and the last entry by itself,
// so other replaced entries could pass unnoticed. The refiling waits for the next AddEdge.
void TDtm_Eng::edgesReplaced()
{
    if (m_edgeKeys)
        m_edgeKeys->valid = false;
}

// Points, triangles, edges and source rows are numbered from 1, hence the extra slot in their
// arrays. Boundary is filled from slot 0 and has exactly its capacity, which the outline, its
// closing copy and the holes share.
TDtm_Eng::TDtm_Eng(IDtmMemo *memo, const TDtmCapacity &capacity) : Memo(memo), m_capacity(capacity)
{
    const auto pts = static_cast<size_t>(capacity.points);
    Dist.assign(pts + 1, 0.0);
    AngleSum.assign(pts + 1, 0.0);
    SideFlag.assign(pts + 1, 0);
    Candidates.assign(pts + 1, 0);
    HoleEnds.assign(pts + 1, 0);
    SourceNumber.assign(pts + 1, 0);
    EngineIndex.assign(static_cast<size_t>(capacity.rows) + 1, 0);
    OtherLevels.assign(pts + 1, 0.0);
    Points.assign(pts + 1, TRpoint{});
    Normals.assign(pts + 1, TRpoint{});
    Boundary.assign(static_cast<size_t>(capacity.boundary), TRpoint{});
    Triangles.assign(static_cast<size_t>(capacity.triangles) + 1, TTinTriangle{});
    EdgeFlags.assign(3 * static_cast<size_t>(capacity.triangles), 0);
    Edges.assign(static_cast<size_t>(capacity.edges) + 1, TDtmEdge{});
    SetSwitches(QStringLiteral("pzAevnY"));
}

TDtm_Eng::~TDtm_Eng() = default;

void TDtm_Eng::SetEngine(int value)
{
    Engine = static_cast<uint8_t>(value);
}

// Trims the text and appends whichever of n and z is missing, so " pA " is kept as "pAnz". The
// test is case-sensitive.
void TDtm_Eng::SetSwitches(const QString &text)
{
    QString s = text.trimmed();
    if (!s.contains(u'n'))
        s += u'n';
    if (!s.contains(u'z'))
        s += u'z';
    Switches = s;
}

// Only the counts go back to zero; the arrays keep their old contents, which later additions
// overwrite.
void TDtm_Eng::ClearConstraints()
{
    EdgeCount = 0;
    edgesReplaced();
    BoundaryCount = 0;
    HoleCount = 0;
}

// Returns false in every case, so that a caller can report and refuse in one return statement.
bool TDtm_Eng::capacityRefused(const QString &what)
{
    ShowError(tr("Capacità del modello superata: ") + what);
    return false;
}

// Adds an undirected constraint once. False means a zero point number, a pair already listed or a
// full list, and only the last of these shows an error.
bool TDtm_Eng::AddEdge(int32_t a, int32_t b)
{
    if (a == 0 || b == 0)
        return false;
    if (!m_edgeKeys)
        m_edgeKeys = std::make_unique<TDtmEdgeKeys>();
    TDtmEdgeKeys &keys = *m_edgeKeys;
    // The map stands for the list while the list is what was filed: same count, and the last
    // filed entry still the pair it was filed as.
    if (keys.valid && keys.filed == EdgeCount && EdgeCount > 0) {
        const TDtmEdge &last = Edges[EdgeCount];
        const auto it = keys.index.find(edgeKey(last.a, last.b));
        keys.valid = last.a != 0 && last.b != 0 && it != keys.index.end() && it->second == EdgeCount;
    }
    if (!keys.valid || keys.filed != EdgeCount) {
        keys.index.clear();
        // Room for twice the present edges, so that a run of additions after the refiling seldom
        // rehashes.
        keys.index.reserve(static_cast<size_t>(EdgeCount) * 2 + 16);
        for (int32_t i = 1; i <= EdgeCount; ++i)
            keys.index.emplace(edgeKey(Edges[i].a, Edges[i].b), i);
        keys.filed = EdgeCount;
        keys.valid = true;
    }
    if (const auto it = keys.index.find(edgeKey(a, b)); it != keys.index.end()) {
        const TDtmEdge &e = Edges[it->second];
        if ((e.a == a && e.b == b) || (e.a == b && e.b == a))
            return false;
        // That entry was changed in place since: the list itself decides.
        for (int32_t i = 1; i <= EdgeCount; ++i)
            if ((Edges[i].a == a && Edges[i].b == b) || (Edges[i].a == b && Edges[i].b == a))
                return false;
    }
    if (EdgeCount >= m_capacity.edges)
        return capacityRefused(tr("spigoli vincolati"));
    Edges[++EdgeCount] = TDtmEdge{a, b};
    // Assignment rather than emplace: a stale entry may still hold this key after an in-place
    // change, and it has to point to the new edge.
    keys.index[edgeKey(a, b)] = EdgeCount;
    // Moves on together with EdgeCount; otherwise the next call would refile the whole list and a
    // long run of additions would become quadratic.
    keys.filed = EdgeCount;
    return true;
}

// Holes follow the outline in Boundary, and HoleEnds[k] is the last slot of hole k. A new hole
// starts out empty, its end equal to the previous end. The outline must be complete before the
// first hole, because points added to it later would overwrite the hole's slots.
bool TDtm_Eng::BeginHole()
{
    if (HoleCount >= m_capacity.points)
        return capacityRefused(tr("fori"));
    const int32_t start = HoleCount == 0 ? BoundaryCount : HoleEnds[HoleCount];
    HoleEnds[++HoleCount] = start;
    return true;
}

bool TDtm_Eng::AddHolePoint(const TRpoint &p)
{
    if (HoleCount == 0)
        return false;
    if (HoleEnds[HoleCount] + 1 >= m_capacity.boundary)
        return capacityRefused(tr("vertici di frontiera e fori"));
    Boundary[++HoleEnds[HoleCount]] = p;
    return true;
}

bool TDtm_Eng::AddBoundaryPoint(const TRpoint &p)
{
    // The closing copy needs one more slot.
    if (BoundaryCount + 1 >= m_capacity.boundary)
        return capacityRefused(tr("vertici di frontiera e fori"));
    Boundary[BoundaryCount++] = p;
    return true;
}

// BoundaryCount is not raised, so it keeps counting the vertices without the copy: with 4 vertices
// the copy sits in slot 4 and the first hole begins at slot 5.
void TDtm_Eng::CloseBoundary()
{
    if (BoundaryCount > 0)
        Boundary[BoundaryCount] = Boundary[0];
}

// Grows only, and keeps the rows already mapped; the new rows read 0, meaning no point.
void TDtm_Eng::PrepareSourceRows(int32_t rows)
{
    if (rows >= 0 && static_cast<size_t>(rows) + 1 > EngineIndex.size())
        EngineIndex.resize(static_cast<size_t>(rows) + 1, 0);
}

bool TDtm_Eng::SkipSourceRow(int32_t row)
{
    if (row < 1 || static_cast<size_t>(row) >= EngineIndex.size())
        return capacityRefused(tr("righe del file dei punti"));
    EngineIndex[row] = 0;
    return true;
}

// Keeps two inverse maps, row to point and point to row: with row 2 skipped, row 3 becomes point
// 2. Both limits are tested before anything is written, so a refusal changes nothing.
bool TDtm_Eng::AddSourcePoint(int32_t row, const TRpoint &p)
{
    if (row < 1 || static_cast<size_t>(row) >= EngineIndex.size())
        return capacityRefused(tr("righe del file dei punti"));
    if (PointCount >= m_capacity.points)
        return capacityRefused(tr("punti"));
    ++PointCount;
    Points[PointCount] = p;
    EngineIndex[row] = PointCount;
    SourceNumber[PointCount] = row;
    return true;
}

// Runs the chosen engine and then judges its result through Valid. An Engine other than 0 or 1
// returns at once, with Valid and the memo untouched.
void TDtm_Eng::Triangulate()
{
    if (Engine == 0)
        TriangulateOwn();
    else if (Engine == 1)
        TriangulateLibrary();
    else
        return;
    // A run that ends with no triangle (holes covering the whole network) made no model.
    if (Valid != 0 && TriangleCount <= 0) {
        Valid = 0;
        ShowError(tr("Triangolazione non eseguita: il modello non ha alcun triangolo."));
    }
    // A failed run says so in the progress box, which read "in progress" on after the error.
    if (Valid == 0) {
        SetMemo(1, tr("Triangolazione non eseguita"));
        SetMemo(2, QString());
    }
}

void TDtm_Eng::SetMemo(int line, const QString &text)
{
    if (Memo)
        Memo->SetLine(line, text);
}

void TDtm_Eng::MemoDone()
{
    SetMemo(1, QStringLiteral("Attesa"));
    SetMemo(2, QStringLiteral("Ok"));
}

void TDtm_Eng::ProcessMessages()
{
    if (OnProcessMessages)
        OnProcessMessages();
}

void TDtm_Eng::ShowError(const QString &translatedText)
{
    if (OnError)
        OnError(translatedText);
}

// Tests the corner numbers against 1 to PointCount; t itself must already be a valid triangle
// number.
bool TDtm_Eng::CornersValid(int32_t t) const
{
    const TTinTriangle &tr = Triangles[t];
    return tr.a >= 1 && tr.b >= 1 && tr.c >= 1 && tr.a <= PointCount && tr.b <= PointCount && tr.c <= PointCount;
}

// To be called when triangles change while the counts stay equal: index() passes matches only the
// two counts. The remembered search positions go too, as they refer to the dropped index.
void TDtm_Eng::TrianglesChanged()
{
    m_index.reset();
    m_smoothIndex.reset();
    m_lastBlock = -1;
    m_lastEntry = -1;
    LastTriangle = -1;
}

// Builds the index on first use and again when the counts no longer match. The old one is released
// first, so a reference from an earlier call may dangle after this one.
TDtmSpatialIndex &TDtm_Eng::index(bool smooth)
{
    std::unique_ptr<TDtmSpatialIndex> &slot = smooth ? m_smoothIndex : m_index;
    if (!slot || !slot->matches(TriangleCount, PointCount)) {
        slot.reset();
        slot = std::make_unique<TDtmSpatialIndex>(*this, smooth);
        if (!smooth) {
            m_lastBlock = -1;
            m_lastEntry = -1;
        }
    }
    return *slot;
}

// Both slots are inclusive. With BoundaryCount 4 and HoleEnds[1] = 9, hole 1 takes slots 5 to 9
// and hole 2 starts at 10. An empty hole gives last = first - 1.
void HoleSlots(const TDtm_Eng &e, int k, int32_t &first, int32_t &last)
{
    first = (k == 1 ? e.BoundaryCount : e.HoleEnds[k - 1]) + 1;
    last = e.HoleEnds[k];
}

void TDtm_Eng::CutHoles()
{
    SetMemo(1, QStringLiteral("Creazione forature"));
    ProcessMessages();
    // Deleting one triangle moves no centroid, so removing every triangle whose centroid is in
    // the hole, keeping the others in order, is what deleting them one at a time gives.
    for (int k = 1; k <= HoleCount; ++k) {
        int32_t first = 0, last = 0;
        HoleSlots(*this, k, first, last);
        const int32_t n = last - first + 1;
        // The closing point is counted in n, so a three-sided hole has 4 slots and anything
        // shorter encloses no area.
        if (n < 4)
            continue;
        const std::span<const TRpoint> hole(Boundary.data() + first, static_cast<size_t>(n));
        int32_t kept = 0;
        for (int32_t t = 1; t <= TriangleCount; ++t) {
            const TTinTriangle &tr = Triangles[t];
            const TRpoint &a = Points[tr.a], &b = Points[tr.b], &c = Points[tr.c];
            const TRpoint g{(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, 0};
            if (foundation::PointInPolygon(hole, n - 1, g))
                continue;
            // Compacts in place: kept never passes t, so no triangle is overwritten before it has
            // been read.
            Triangles[++kept] = tr;
        }
        TriangleCount = kept;
    }
    MemoDone();
}

int32_t TDtm_Eng::PointsInNoTriangle() const
{
    return static_cast<int32_t>(PointsLeftOut().size());
}

// Marks every point that is a corner of a valid triangle, then lists the others in ascending
// order, except those inside a hole, which are expected to have no triangle.
std::vector<int32_t> TDtm_Eng::PointsLeftOut() const
{
    std::vector<uint8_t> cornered(static_cast<size_t>(std::max(PointCount, 0)) + 1, 0);
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        if (!CornersValid(t))
            continue;
        cornered[static_cast<size_t>(Triangles[t].a)] = 1;
        cornered[static_cast<size_t>(Triangles[t].b)] = 1;
        cornered[static_cast<size_t>(Triangles[t].c)] = 1;
    }
    std::vector<int32_t> left;
    for (int32_t i = 1; i <= PointCount; ++i) {
        if (cornered[static_cast<size_t>(i)])
            continue;
        bool inHole = false;
        for (int k = 1; k <= HoleCount && !inHole; ++k) {
            int32_t first = 0, last = 0;
            HoleSlots(*this, k, first, last);
            const int32_t n = last - first + 1;
            if (n >= 4)
                inHole = foundation::PointInPolygon(std::span<const TRpoint>(Boundary.data() + first, static_cast<size_t>(n)), n - 1, Points[i]);
        }
        if (!inHole)
            left.push_back(i);
    }
    return left;
}

// An edge used by one triangle lies on the border and gets flag 1; a shared one gets 0. For
// triangles (1, 2, 3) and (2, 1, 4), edge 1-2 is counted twice and the other four once. Flags 0, 1
// and 2 stand for a-b, b-c and c-a.
void TDtm_Eng::FlagBoundaryEdges()
{
    SetMemo(1, tr("Individuazione frontiera"));
    std::unordered_map<uint64_t, int32_t> uses;
    uses.reserve(static_cast<size_t>(TriangleCount) * 2);
    const auto key = [](int32_t a, int32_t b) {
        const uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
        return (static_cast<uint64_t>(lo) << 32) | hi;
    };
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        const TTinTriangle &tr = Triangles[t];
        // A triangle that names one edge twice (a degenerate one) shares it with nobody else.
        const uint64_t k0 = key(tr.a, tr.b), k1 = key(tr.b, tr.c), k2 = key(tr.c, tr.a);
        ++uses[k0];
        if (k1 != k0)
            ++uses[k1];
        if (k2 != k0 && k2 != k1)
            ++uses[k2];
    }
    // A separate pass, because a count is final only after all triangles have been seen.
    for (int32_t t = 1; t <= TriangleCount; ++t) {
        const TTinTriangle &tr = Triangles[t];
        EdgeFlag(t, 0) = uses[key(tr.a, tr.b)] > 1 ? 0 : 1;
        EdgeFlag(t, 1) = uses[key(tr.b, tr.c)] > 1 ? 0 : 1;
        EdgeFlag(t, 2) = uses[key(tr.c, tr.a)] > 1 ? 0 : 1;
        if (t % 1000 == 0) {
            SetMemo(2, QString::number(t));
            ProcessMessages();
        }
    }
    MemoDone();
}

} // namespace terrain
