// The sections of an axis for the grade lines editor's tests: a few sections (name, comment,
// progressive, ten levels with their bits, parent row), every service the editor uses, and the
// insertion's silent refusals (outside the first and last section, or at an existing progressive).
#pragma once

#include "alignment/core/AxisSections.h"
#include "alignment/core/curve_stradali.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace testsupport {

// One grid row. Bit i of bits says whether levels[i] holds a value, so a level of 0 with its bit
// set differs from a layer without a level.
struct TSectionDouble {
    QString name, comment;
    double progressive = 0;
    double levels[10] = {};
    unsigned bits = 0;
    int parent = 0;
    alignment::TSimProfiloPlan structure; // what StructureSymbol answers for the section
};

// Crossfall nodes set by a test.
class TCrossfallNodesDouble : public alignment::ICrossfallNodes
{
public:
    std::vector<alignment::TCrossfallEntry> nodes;
    int NodeCount() const override { return static_cast<int>(nodes.size()); }
    alignment::TCrossfallEntry NodeEntry(int i) const override
    {
        // The index is zero-based, unlike the one-based section rows. Outside the range a default
        // entry comes back instead of a read past the vector.
        return i >= 0 && i < NodeCount() ? nodes[static_cast<std::size_t>(i)] : alignment::TCrossfallEntry{};
    }
};

// A manhole of a trench template, as the sections form gives it.
inline alignment::TSimProfiloPlan ManholeStructure(double width, double top, double base, const QString &description)
{
    alignment::TSimProfiloPlan s;
    // A manhole sets both flags. The pier below sets only hasSymbol and the plain trench only
    // valid, so the three builders cover different combinations.
    s.valid = s.hasSymbol = true;
    s.widthA = width;
    s.topLevel = top;
    s.baseLevel = base;
    s.profileSymbol = QStringLiteral("POZZETTO_PROFILO1");
    s.planSymbol = QStringLiteral("POZZETTO1");
    s.description = description;
    return s;
}

// The pier of a viaduct section.
inline alignment::TSimProfiloPlan PierStructure(double foot, double top)
{
    alignment::TSimProfiloPlan s;
    s.hasSymbol = true;
    // The foot goes into sideB, not into baseLevel as for a manhole.
    s.sideB = foot;
    s.topLevel = top;
    s.profileSymbol = QStringLiteral("PILAVIADOTTO");
    s.planSymbol = QStringLiteral("VIADOTTO");
    s.description = QStringLiteral("VIADOTTO");
    return s;
}

// A trench template without a manhole.
inline alignment::TSimProfiloPlan TrenchStructure(double trenchBottom, double diameter, double laying)
{
    alignment::TSimProfiloPlan s;
    s.valid = true;
    s.trenchBottom = trenchBottom;
    s.pipeDiameter = diameter;
    s.pipeBedLevel = laying;
    return s;
}

// Rows are one-based, so row r is sections[r - 1]. The sections must stand in ascending
// progressive, because the insertion takes the first and last as the ends of the axis and
// interpolates between neighbours.
class TAxisSectionsDouble : public alignment::IAxisSections
{
public:
    std::vector<TSectionDouble> sections;     // grid rows 1..n
    std::vector<TSectionDouble> projectList;  // the project's sections list, rows 1..
    // Not owned: the test that sets it keeps the path alive.
    alignment::TPercors *path = nullptr;
    TCrossfallNodesDouble crossfall;
    bool hasCrossfallForm = true;
    std::int32_t category = 1;
    // Log of the calls that change or save something, and of SetAxis. Plain reads leave no entry.
    QStringList calls;

    // Appends without sorting, so tests add in ascending progressive. The returned reference lasts
    // only until the next add or insertion, which may move the vector's storage.
    TSectionDouble &add(const QString &name, double progressive, double ground = 0, bool hasGround = true)
    {
        TSectionDouble s;
        s.name = name;
        s.progressive = progressive;
        if (hasGround) {
            s.levels[0] = ground;
            s.bits = 1;
        }
        sections.push_back(s);
        return sections.back();
    }

    void SetAxis(const alignment::TAxisRecord &axis) override { calls << QStringLiteral("SetAxis(%1)").arg(axis.name); }
    // Row 0 is counted too: three sections give 4, and the last section is row 3.
    int GridRowCount() const override { return static_cast<int>(sections.size()) + 1; }
    alignment::TPercors *AxisPath() const override { return path; }
    std::int32_t RoadCategory() const override { return category; }
    void SectionProfilePoint(int layer, int row, foundation::TSectionPoint &p) const override
    {
        // Cleared before the range check, so a row out of range reads as "no level" while the
        // other fields keep what the caller had in them.
        p.flag = 0;
        p.radius = 0;
        if (row < 1 || row > static_cast<int>(sections.size()))
            return;
        const TSectionDouble &s = sections[static_cast<std::size_t>(row - 1)];
        p.name = s.name;
        p.secondText = s.comment;
        p.east = p.north = p.elevation = 0;
        p.progressive = s.progressive;
        // Layer 0 tests bit 1, layer 3 bit 8. The layer itself is not checked and must be 0 to 9.
        if (s.bits & (1u << layer)) {
            p.flag = 1;
            p.elevation = s.levels[layer];
        }
    }
    void SetSectionLevel(int layer, int row, bool set, double level) override
    {
        calls << QStringLiteral("SetSectionLevel(%1, %2, %3, %4)").arg(layer).arg(row).arg(set).arg(level, 0, 'f', 3);
        // Unlike the reads, a wrong row throws here. Row 0 does too, since -1 becomes a huge
        // index.
        TSectionDouble &s = sections.at(static_cast<std::size_t>(row - 1));
        if (set) {
            s.levels[layer] = level;
            s.bits |= 1u << layer;
        } else {
            // The old number stays in levels, so readers have to look at the bit first.
            s.bits &= ~(1u << layer);
        }
    }
    void ListRowProfilePoint(int layer, int listRow, foundation::TSectionPoint &p) const override
    {
        const TSectionDouble &s = projectList.at(static_cast<std::size_t>(listRow - 1));
        p = {};
        // Name and comment are joined in one text, S1 with comment x giving A:S1\x, where
        // SectionProfilePoint keeps them apart.
        p.name = QStringLiteral("A:") + s.name + u'\\' + s.comment;
        p.progressive = s.progressive;
        if (s.bits & (1u << layer)) {
            p.flag = 1;
            p.elevation = s.levels[layer];
        }
    }
    bool RelatedSections(int row, int &left, int &parent, int &right) const override
    {
        // Only the parent can differ from 0. A section without one still returns true, with parent
        // 0.
        left = parent = right = 0;
        if (row < 1 || row > static_cast<int>(sections.size()))
            return false;
        parent = sections[static_cast<std::size_t>(row - 1)].parent;
        return true;
    }
    bool InsertSectionAt(const QString &name, const QString &comment, double level, bool hasLevel, double x) override
    {
        // Logged before the checks, so a refused insertion also shows up in calls.
        calls << QStringLiteral("InsertSectionAt(%1, %2, %3, %4, %5)").arg(name, comment).arg(level, 0, 'f', 3).arg(hasLevel).arg(x, 0, 'f', 3);
        // As the sections window: a progressive outside the sections or on one of them is
        // refused without a message of its own.
        if (sections.size() < 2 || x <= sections.front().progressive || x >= sections.back().progressive)
            return false;
        // Within 1 mm counts as the same place: beside a section at 100, 100.0005 is refused and
        // 100.002 accepted.
        for (const TSectionDouble &s : sections)
            if (std::abs(s.progressive - x) < 0.001)
                return false;
        // The checks above put x strictly between first and last section, so this finds a section
        // and it is never the first: after - 1 is valid.
        auto after = std::find_if(sections.begin(), sections.end(), [x](const TSectionDouble &s) { return s.progressive > x; });
        const TSectionDouble &b = *after, &a = *(after - 1);
        TSectionDouble s;
        s.name = name;
        s.comment = comment;
        s.progressive = x;
        // Between sections at 100 and 200, x = 125 gives t = 0.25, and levels 10 and 14 give 11.
        const double t = (x - a.progressive) / (b.progressive - a.progressive);
        // A layer is interpolated only when both neighbours have it, otherwise its bit stays
        // clear.
        for (int i = 0; i < 10; ++i)
            if ((a.bits & b.bits) & (1u << i)) {
                s.levels[i] = a.levels[i] + t * (b.levels[i] - a.levels[i]);
                s.bits |= 1u << i;
            }
        // After the loop, so that a given level replaces the interpolated ground.
        if (hasLevel) {
            s.levels[0] = level;
            s.bits |= 1;
        }
        // Inserting before the first later section keeps the order. The references a and b are no
        // longer valid after this.
        sections.insert(after, s);
        return true;
    }
    void SaveAll() override { calls << QStringLiteral("SaveAll"); }
    void StructureSymbol(int row, alignment::TSimProfiloPlan &structure) const override
    {
        // Reset first, so a wrong row gives an empty structure and not the caller's old one.
        structure = {};
        if (row >= 1 && row <= static_cast<int>(sections.size()))
            structure = sections[static_cast<std::size_t>(row - 1)].structure;
    }
    const alignment::ICrossfallNodes *CrossfallForm() const override { return hasCrossfallForm ? &crossfall : nullptr; }
};

} // namespace testsupport
