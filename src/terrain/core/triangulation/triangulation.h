// The constrained triangulation library: five C entry points and their in/out record, with
// the fields in their published order. Arrays are allocated by the library with malloc and
// released by _freetriangleio; input arrays stay the caller's.
#pragma once

#include <cstdint>

namespace terrain::triangulation {

struct TTriangulationIO {
    double *pointlist = nullptr;          // x, y pairs
    double *pointattributelist = nullptr; // attributes per point
    int32_t *pointmarkerlist = nullptr;   // point numbers
    int32_t numberofpoints = 0;
    int32_t numberofpointattributes = 0;
    int32_t *trianglelist = nullptr; // corners, 0-based
    double *triangleattributelist = nullptr;
    double *trianglearealist = nullptr;
    int32_t *neighborlist = nullptr; // three per triangle, -1 where there is none
    int32_t numberoftriangles = 0;
    int32_t numberofcorners = 0;
    int32_t numberoftriangleattributes = 0;
    int32_t *segmentlist = nullptr; // pairs, 0-based
    int32_t *segmentmarkerlist = nullptr;
    int32_t numberofsegments = 0;
    double *holelist = nullptr; // x, y pairs
    int32_t numberofholes = 0;
    double *regionlist = nullptr;
    int32_t numberofregions = 0;
    int32_t *edgelist = nullptr;
    int32_t *edgemarkerlist = nullptr;
    double *normlist = nullptr;
    int32_t numberofedges = 0;
};

// Results of _triangulate.
inline constexpr int32_t kTriOk = 0;
inline constexpr int32_t kTriBadInput = 1;       // no points, bad indices, non-finite coordinates
inline constexpr int32_t kTriCrossing = 2;       // constraints cross: a new point would be needed
inline constexpr int32_t kTriOpenHole = 3;       // a hole's fill reaches the outside
inline constexpr int32_t kTriNoTriangle = 4;     // nothing left to triangulate
inline constexpr int32_t kTriNoBuffer = 5;       // _openiobuffer was not called

// The message buffer: rows x columns of text the library writes its complaints into.
void _openiobuffer(int32_t rows, int32_t columns);
void _cleariobuffer();
// Switches: 'z' 0-based indices (always), 'n' neighbours, 'e' edges; others are accepted and
// have no effect. The output gives the points and their attributes in the input order (no
// point markers), the triangles with their neighbours and the segments; the Voronoi record is
// left empty.
int32_t _triangulate(const char *switches, TTriangulationIO *in, TTriangulationIO *out, TTriangulationIO *vorout);
void _freetriangleio(TTriangulationIO *io);
void _freeiobuffer();

// The buffer's text, lines joined by '\n' (empty when there is no buffer).
const char *iobuffertext();

} // namespace terrain::triangulation
