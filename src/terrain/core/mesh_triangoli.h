// A triangle divided into small cells for the volume computation: a bilinear patch whose fourth
// corner coincides with the third, so rows of nodes run parallel to the first side and the
// cells tile the triangle exactly.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <cstdint>
#include <vector>

namespace terrain {

using foundation::TRpoint;

class TMeshTriangolo
{
public:
    // Nodes one mesh may hold; a finer step over a larger triangle is refused.
    static constexpr int64_t kMaxNodes = 4000000;

    TRpoint P1{}, P2{}, P3{}, P4{};
    double Step = 0;
    int32_t nI = 0, nJ = 0;

    // False (and no grid) when the step is not a positive number or the mesh would exceed
    // kMaxNodes.
    bool Init(const TRpoint &p1, const TRpoint &p2, double step, const TRpoint &p3);
    TRpoint Node(int32_t i, int32_t j) const;
    double &Value(int32_t i, int32_t j) { return m_grid[static_cast<size_t>(i) * (static_cast<size_t>(nJ) + 1) + j]; }
    double Value(int32_t i, int32_t j) const { return m_grid[static_cast<size_t>(i) * (static_cast<size_t>(nJ) + 1) + j]; }

private:
    std::vector<double> m_grid; // (nI + 1) x (nJ + 1)
};

} // namespace terrain
