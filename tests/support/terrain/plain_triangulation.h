// The own triangulation written out plainly: every point filtered for every edge, every
// triangle tested for every candidate, shared edges and holes found by scanning. The engine's
// indexed search must give exactly what this gives. Compiled as the libraries are, not as the
// test files: the scans are quadratic, and unoptimised under the sanitizers they cost a minute.
#pragma once

#include "foundation/core/mie_routine.h"
#include "terrain/core/dtm_own.h"

#include <vector>

namespace plain {

using terrain::TDtm_Eng;
using terrain::TRpoint;
using terrain::TTinTriangle;
namespace own = terrain::own;

struct TResult {
    bool ok = false;
    std::vector<TTinTriangle> triangles; // 0-based list
    std::vector<uint8_t> flags;          // 3 per triangle
};

TResult triangulate(const TDtm_Eng &e);

} // namespace plain
