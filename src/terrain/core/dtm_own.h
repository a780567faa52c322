// The tests that decide the own triangulation, shared by its indexed search and by any plain
// transcription of it, so both judge every candidate with the same arithmetic.
#pragma once

#include "terrain/core/dtm_eng.h"

#include <cmath>

namespace terrain::own {

// Two pi less 1e-5: a point whose corner angles reach this is surrounded by triangles.
inline constexpr double kSurrounded = 6.283175307179587;

inline double planDistance(double x, double y, const TRpoint &p)
{
    const double dx = p.x - x, dy = p.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

inline double edgeSide(const TRpoint &P, const TRpoint &Q, const TRpoint &i)
{
    return (Q.x - P.x) * (i.y - P.y) - (Q.y - P.y) * (i.x - P.x);
}

// A point on the side of the existing triangle R, or on the line PQ itself, is excluded.
inline bool sideExcluded(double sideR, const TRpoint &P, const TRpoint &Q, const TRpoint &i)
{
    return edgeSide(P, Q, i) * sideR >= 0;
}

bool SegmentsCross(const TDtm_Eng &e, int32_t A, int32_t B, int32_t C, int32_t D);
bool AnglesAboveMinimum(const TDtm_Eng &e, int32_t P, int32_t Q, int32_t C);
void AddCornerAngles(TDtm_Eng &e, int32_t P, int32_t Q, int32_t C);
// q inside triangle PQC or on one of its edges (1e-10 on the cross products).
bool InsideOrOn(const TRpoint &P, const TRpoint &Q, const TRpoint &C, const TRpoint &q);
// Centroid of PQC inside the boundary (true when there is none).
bool CentroidInBoundary(const TDtm_Eng &e, int32_t P, int32_t Q, int32_t C);

} // namespace terrain::own
