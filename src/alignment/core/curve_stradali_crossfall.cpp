// The axis path's crossfall table.
#include "alignment/core/curve_stradali_p.h"

#include <algorithm>

namespace alignment {

bool TPercors::Configure(std::int32_t kind, bool crowned, double leftHalfWidth,
                         double rightHalfWidth)
{
    m_kind = kind;
    m_crowned = crowned;
    m_leftHalfWidth = leftHalfWidth;
    m_rightHalfWidth = rightHalfWidth;
    if (kind == 1)
        BuildCrossfallTable();
    return true;
}

void TPercors::GetCrossfallEntry(int index, bool exchangeSides, TCrossfallEntry &entry) const
{
    if (index < 0 || index >= CrossfallCount()) {
        entry = {};
        return;
    }
    entry = m_table[static_cast<size_t>(index)];
    if (exchangeSides) {
        std::swap(entry.leftCrossfall, entry.rightCrossfall);
        std::swap(entry.leftRise, entry.rightRise);
    }
}

namespace {

constexpr double kBase = 0.025;   // base crossfall
constexpr double kRate = 0.001;   // rotation rate, per metre
constexpr double kFlatMin = 5.0;  // shortest straight kept flat
constexpr double kRunMin = 0.5;   // shortest run

double sg(double v)
{
    return static_cast<double>(SignEps(v));
}

// What lies between the end of one arc and the start of the next one (or the end of the path):
// the lengths over which the crossfall runs out of the arc, stays flat and runs into the next,
// and the crossfall it takes in between.
struct Stretch {
    double runOut = 0.0;
    double flat = 0.0;
    double runIn = 0.0;
    double between = 0.0;
    // The straight's own crossfall, turned to the side the road falls to, when one straight
    // makes the whole stretch.
    bool hasStraight = false;
    double straight = 0.0;
};

// Writes the table of one path: the lead-in before its first arc, each arc with the stretch
// that follows it, and the lead-out after its last arc.
class CrossfallBuilder
{
public:
    CrossfallBuilder(const std::vector<std::unique_ptr<TElemStradale>> &elements, bool crowned,
                     std::vector<TCrossfallEntry> &table)
        : m_elements(elements), m_crowned(crowned), m_table(table),
          m_count(static_cast<int>(elements.size()))
    {
    }

    void build()
    {
        std::vector<int> arcs;
        for (int i = 0; i < m_count; ++i)
            if (dynamic_cast<const TArco *>(E(i)))
                arcs.push_back(i);
        if (arcs.empty()) {
            straightsOnly();
            return;
        }
        if (m_count < 3)
            return;
        leadIn(arcs.front());
        for (size_t k = 0; k < arcs.size(); ++k) {
            arc(arcs[k]);
            if (k + 1 < arcs.size())
                betweenArcs(arcs[k], arcs[k + 1]);
            else
                leadOut(arcs[k]);
        }
        repeat(E(m_count - 1)->EndProgressive());
    }

private:
    const TElemStradale *E(int i) const { return m_elements[static_cast<size_t>(i)].get(); }

    void append(double p, double left, double right)
    {
        TCrossfallEntry e;
        e.progressive = p;
        e.leftCrossfall = left;
        e.rightCrossfall = right;
        m_table.push_back(e);
    }

    // The last entry again at p.
    void repeat(double p)
    {
        if (m_table.empty())
            return;
        TCrossfallEntry e = m_table.back();
        e.progressive = p;
        m_table.push_back(e);
    }

    // The last entry again at p, its sides exchanged.
    void repeatSwapped(double p)
    {
        if (m_table.empty())
            return;
        repeat(p);
        std::swap(m_table.back().leftCrossfall, m_table.back().rightCrossfall);
    }

    // A one-sided road turning from one side to the other through the base crossfall: the
    // last entry moves back to where the base crossfall starts turning, and the turned
    // crossfall follows as far beyond.
    void turnOverThroughBase(double &p, double sA)
    {
        p -= kBase / kRate;
        m_table.back() = {};
        m_table.back().progressive = p;
        m_table.back().leftCrossfall = -sA * kBase;
        m_table.back().rightCrossfall = sA * kBase;
        p += 2.0 * kBase / kRate;
        repeatSwapped(p);
    }

    // Each element's own crossfall from its start.
    void straightsOnly()
    {
        for (int i = 0; i < m_count; ++i) {
            const double c = E(i)->StartCrossfall();
            if (m_crowned)
                append(E(i)->StartProgressive(), -std::fabs(c), -std::fabs(c));
            else
                append(E(i)->StartProgressive(), -c, c);
        }
        repeat(E(m_count - 1)->EndProgressive());
    }

    // From the start of the path to the first arc: the first element's crossfall turned to
    // the arc's side, kept until the run-in (on a crowned road, the outer side turns over
    // first).
    void leadIn(int a)
    {
        const double cA = E(a)->StartCrossfall();
        const double sA = sg(cA);
        const double c0 = sA * std::fabs(E(0)->StartCrossfall());
        if (m_crowned)
            append(E(0)->StartProgressive(), -std::fabs(c0), -std::fabs(c0));
        else
            append(E(0)->StartProgressive(), -c0, c0);
        double p1;
        if (a >= 2) {
            p1 = E(1)->StartProgressive();
        } else {
            const double d0 = m_crowned ? (std::fabs(c0) + std::fabs(cA)) / kRate
                                        : (std::fabs(cA) - std::fabs(c0)) / kRate;
            p1 = E(0)->EndProgressive() - std::min(E(0)->Length(), d0);
        }
        repeat(p1);
        if (m_crowned) {
            const double Lr = E(a)->StartProgressive() - p1;
            const double d = Lr > 0.0 ? 2.0 * std::fabs(c0) /
                                            std::max((std::fabs(c0) + std::fabs(cA)) / Lr, kRate)
                                      : (std::fabs(cA) - std::fabs(c0)) / kRate;
            if (sA == 1.0) {
                repeat(p1 + d);
                m_table.back().rightCrossfall = -m_table.back().rightCrossfall;
            } else if (sA == -1.0) {
                repeat(p1 + d);
                m_table.back().leftCrossfall = -m_table.back().leftCrossfall;
            }
        }
    }

    // The arc, one-sided also on crowned roads.
    void arc(int a)
    {
        const double c = E(a)->StartCrossfall();
        append(E(a)->StartProgressive(), -c, c);
        repeat(E(a)->EndProgressive());
    }

    void betweenArcs(int a, int next)
    {
        const double cA = E(a)->StartCrossfall();
        const double cN = E(next)->StartCrossfall();
        writeStretch(a, cA, cN, measureStretch(a, next, cN, false));
    }

    // After the last arc the crossfall runs out to the last element's, on the arc's side.
    void leadOut(int a)
    {
        const double cA = E(a)->StartCrossfall();
        const double cN = sg(cA) * std::fabs(E(m_count - 1)->EndCrossfall());
        writeStretch(a, cA, cN, measureStretch(a, m_count, cN, true));
    }

    // The elements from the arc a up to next (an arc, or the end of the path when last).
    Stretch measureStretch(int a, int next, double cN, bool last) const
    {
        const double cA = E(a)->StartCrossfall();
        const double sA = sg(cA);
        const double sAN = sg(cA * cN);
        const int g = next - a;
        Stretch s;
        if (g == 2) {
            // One straight (or clothoid) between.
            const double cM = E(a + 1)->EndCrossfall();
            s.between = cM;
            s.straight = m_crowned ? -std::fabs(cM) : -sA * std::fabs(cM);
            s.hasStraight = true;
            s.runOut = m_crowned ? (std::fabs(s.straight) + std::fabs(cA)) / kRate
                                 : (std::fabs(cA) - std::fabs(s.straight)) / kRate;
            s.runIn = m_crowned ? (std::fabs(s.straight) + std::fabs(cN)) / kRate
                                : (std::fabs(cN) - sAN * std::fabs(s.straight)) / kRate;
            if (last)
                s.runIn = 0.0;
            s.flat = E(a + 1)->Length();
            if (s.flat - kFlatMin < s.runOut + s.runIn)
                s.runOut = s.runIn = 0.0;
            else
                s.flat -= s.runOut + s.runIn;
        } else if (g == 3) {
            // Exit clothoid and entry clothoid meeting at a point.
            s.between = (E(a + 1)->EndCrossfall() + E(a + 2)->StartCrossfall()) / 2.0;
            s.runOut = E(a + 1)->Length();
            s.runIn = E(a + 2)->Length();
            if (last) {
                s.runIn = 0.0;
                s.between = E(a + 1)->EndCrossfall();
            }
        } else if (g >= 4) {
            // Clothoid, straights, clothoid: the elements between the two clothoids make
            // the flat stretch (one straight in the usual case).
            const int lastIn = next - 1;
            s.runOut = E(a + 1)->Length();
            for (int i = a + 2; i < lastIn; ++i)
                s.flat += E(i)->Length();
            s.runIn = E(lastIn)->Length();
            s.between = E(a + 2)->StartCrossfall();
            if (s.flat < kFlatMin) {
                s.between = (E(a + 1)->EndCrossfall() + E(lastIn)->StartCrossfall()) / 2.0;
                s.runOut += s.flat / 2.0;
                s.runIn += s.flat / 2.0;
                s.flat = 0.0;
            }
        }
        // g = 1 (two arcs that touch): no run lengths; the crossfall turns from one arc's
        // entry to the next one's.
        return s;
    }

    // The entries of a stretch, from the end of the arc a.
    void writeStretch(int a, double cA, double cN, const Stretch &s)
    {
        double p = E(a)->EndProgressive();
        const bool sameSide = sg(cA * cN) >= 0.0;
        if (!m_crowned && sameSide)
            oneSidedSameSide(p, cA, s);
        else if (!m_crowned)
            oneSidedTurningOver(p, cA, cN, s);
        else if (sameSide || s.flat >= 0.5)
            crowned(p, cA, cN, s);
        else
            crownedTurningOver(p, cA, cN, s);
    }

    void oneSidedSameSide(double &p, double cA, const Stretch &s)
    {
        const double sA = sg(cA);
        const double aM = std::fabs(s.between);
        if (s.runOut > kRunMin) {
            p += s.runOut;
            append(p, -sA * aM, sA * aM);
        }
        if (s.runIn > kRunMin && s.flat > kRunMin) {
            p += s.flat;
            repeat(p);
        }
    }

    void oneSidedTurningOver(double &p, double cA, double cN, const Stretch &s)
    {
        const double sA = sg(cA);
        const double aM = std::fabs(s.between);
        bool runOut = false;
        if (s.runOut > kRunMin) {
            p += s.runOut;
            append(p, -sA * aM, sA * aM);
            runOut = true;
        }
        if (!(s.runIn > kRunMin))
            return;
        if (s.flat > kRunMin) {
            p += s.flat;
            repeat(p);
            double cs = -cA;
            if (s.hasStraight)
                cs = s.straight;
            else if (runOut)
                cs = -sA * aM;
            if ((std::fabs(cN) + std::fabs(cs)) / kRate < s.runIn) {
                p += 2.0 * std::fabs(cs) / kRate;
                repeatSwapped(p);
            }
        } else if ((std::fabs(cN) + std::fabs(cA)) / kRate < s.runOut + s.runIn) {
            turnOverThroughBase(p, sA);
        }
    }

    void crowned(double &p, double cA, double cN, const Stretch &s)
    {
        const double sA = sg(cA);
        const double aM = std::fabs(s.between);
        if (s.runOut > kRunMin) {
            const double d = 2.0 * aM / std::max((std::fabs(cA) + aM) / s.runOut, kRate);
            p += s.runOut - d;
            append(p, -sA * aM, sA * aM);
            p += d;
            append(p, -aM, -aM);
        }
        if (s.flat > kRunMin)
            p += s.flat;
        if (s.runIn > kRunMin) {
            repeat(p);
            const double d = 2.0 * aM / std::max((std::fabs(cN) + aM) / s.runIn, kRate);
            p += d;
            append(p, -sg(cN) * aM, sg(cN) * aM);
        }
    }

    // A crowned road between arcs turning opposite ways with no flat stretch: it passes
    // through level and turns over like a one-sided road.
    void crownedTurningOver(double &p, double cA, double cN, const Stretch &s)
    {
        p += s.runOut;
        append(p, 0.0, 0.0);
        if ((std::fabs(cN) + std::fabs(cA)) / kRate < s.runOut + s.runIn)
            turnOverThroughBase(p, sg(cA));
    }

    const std::vector<std::unique_ptr<TElemStradale>> &m_elements;
    const bool m_crowned;
    std::vector<TCrossfallEntry> &m_table;
    const int m_count;
};

} // namespace

void TPercors::BuildCrossfallTable()
{
    m_table.clear();
    if (m_elements.empty())
        return;
    CrossfallBuilder(m_elements, m_crowned, m_table).build();

    // The rise of each edge over the axis, with the widening on the side it lies on.
    for (TCrossfallEntry &e : m_table) {
        const double w = WideningAt(false, e.progressive);
        e.leftRise = ((w > 0.0 ? w : 0.0) + m_leftHalfWidth) * e.leftCrossfall;
        e.rightRise = ((w < 0.0 ? std::fabs(w) : 0.0) + m_rightHalfWidth) * e.rightCrossfall;
    }
}

} // namespace alignment
