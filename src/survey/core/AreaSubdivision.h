// Division of a closed contour by straight dividers: one divider cutting off a given area, or
// dividers cutting it into equal parts, each either parallel to a direction or through a pole.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <vector>

namespace survey {

using foundation::TRpoint;

struct TDivideFailure;

class TAreaDivider
{
public:
    // vertices: the contour's vertices in order, the first not repeated at the end.
    // measureRight: the measured part lies right of the divider's direction (else left).
    TAreaDivider(const std::vector<TRpoint> &vertices, bool measureRight);

    int VertexCount() const { return m_n; }
    // The contour's area (either sense, positive).
    double TotalArea() const;

    // Cuts the contour by the line a1 -> a2. bounded: only the first two crossings ahead of a1
    // count. On success a1, a2 become the chord (running like the line), PartA() the measured
    // part, PartB() the other.
    bool Cut(TRpoint &a1, TRpoint &a2, bool bounded);
    // The measured part's area after a successful cut; 0 after a failed one.
    double CutOffArea(bool bounded, TRpoint a1, TRpoint a2);
    // Coarse parallel placement: the best of nine parallels across the contour.
    void ScanParallel(TRpoint &a1, TRpoint &a2, double target);
    // Newton placement of the parallel; on success a1, a2 are the chord.
    bool RefineParallel(TRpoint &a1, TRpoint &a2, double target);
    // Divider through the pole a1 in three stages of angles; on success a1, a2 are the chord.
    bool SearchPolar(TRpoint &a1, TRpoint &a2, double target);
    // CutOffArea(true, pole, toward) without building the parts: the crossings of the edges
    // that can meet the ray, the areas from running sums of the contour, the sides from the
    // parts' sense. Falls back on CutOffArea where that would not be sure (a vertex on the ray,
    // an edge along it, a chord of a few centimetres).
    double PolarCutOffArea(TRpoint pole, TRpoint toward);
    // Why no divider (parallel to a1 -> a2, or through the pole a1) cuts off `target`: fills the
    // reason, meetings and nearest of `failure`.
    void ExplainFailure(bool pole, TRpoint a1, TRpoint a2, double target, TDivideFailure &failure);

    const std::vector<TRpoint> &PartA() const { return m_partA; }
    const std::vector<TRpoint> &PartB() const { return m_partB; }

private:
    std::vector<TRpoint> m_ring; // vertices 0..n-1 and n = copy of 0
    int m_n = 0;
    bool m_right = true;
    std::vector<TRpoint> m_partA, m_partB, m_closed;
    std::vector<double> m_a, m_b;
    std::vector<char> m_crossed;
    // Running sums of the contour's trapezoids about m_n0: m_sums[k] over the edges before k.
    std::vector<double> m_sums;
    double m_n0 = 0.0;
    std::vector<int> m_rayEdges; // the edges rays of the angles being searched can meet

    // The edges a ray from the pole at an angle in [from, to] (radians) can meet; every edge for
    // a sector of a quarter turn or more.
    void edgesTowards(TRpoint pole, double R, double from, double to, std::vector<int> &edges) const;
    // The measured area of the bounded cut along pole -> toward over those edges; false where
    // the quick answer would not be sure.
    bool quickPolarArea(TRpoint pole, TRpoint toward, const std::vector<int> &edges, double &area) const;
    // The distinct points where the line a1 -> a2 (ahead of a1 only when ray) meets the boundary.
    int meetings(TRpoint a1, TRpoint a2, bool ray) const;
    // The area of the contour on the measured side of the whole line a1 -> a2.
    double sideArea(TRpoint a1, TRpoint a2) const;
};

struct TDividerRow {
    TRpoint from, to;
    double area = 0.0;
};

enum class TDivideOutcome { Done, AreaTooLarge, Failed };

// Why a divider could not be placed.
enum class TDivideReason {
    None,
    NoDirection, // the start line has no length
    PoleInside,  // the pole lies inside the contour: every line from it crosses the boundary once
    Reentrant,   // the divider that would cut the area meets the boundary at more than two points
    NotReached,  // no divider was found on the area (nearest tells the closest one's)
};

// The divider that failed: which one, on what area, and why.
struct TDivideFailure {
    int part = 0;         // 0: the divider of the given area; k >= 1: the k-th of the equal parts
    int parts = 0;        // the equal parts asked (0 for a given area)
    double target = 0.0;  // the area the divider was to cut off (for part k, k parts together)
    TDivideReason reason = TDivideReason::None;
    int meetings = 0;     // Reentrant: the points where that divider meets the boundary
    // Pole dividers: the areas on either side of the turn where the area cut off jumps over the
    // target (none: -1), or else the area of the divider nearest to it (none: -1).
    double gapFrom = -1, gapTo = -1;
    double nearest = -1;
};

// The parallel command (pole false) or the pole command: one divider for `area` (when above
// 0.1) and `parts` equal parts (when above 1.9). Each row carries the area of its own part: the
// cut-off area and then, reversed, the rest; or one equal part per row. Rows found before a
// failure stay in `rows`.
// failure (may be null) receives, on Failed, which divider failed and why.
TDivideOutcome DivideContour(TAreaDivider &divider, bool pole, TRpoint a1, TRpoint a2, double area, double parts,
                             std::vector<TDividerRow> &rows, TDivideFailure *failure = nullptr);

// Where each row's letter goes: two text sizes from its divider's midpoint into the part the row
// stands for, nearer the divider where the part is narrower than that, so that the letter lies
// inside its own part. The side is the one where the first row's part lies (the dividers of one
// calculation all measure their parts on one side). A divider 0.1 long or shorter carries its
// letter at its first end.
std::vector<TRpoint> DividerLabelPoints(const std::vector<TRpoint> &vertices, const std::vector<TDividerRow> &rows,
                                        double textSize);

} // namespace survey
