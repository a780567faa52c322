// The constrained triangulation library on CGAL's constrained Delaunay triangulation (exact
// predicates). The only unit that includes CGAL.
#include "terrain/core/triangulation/triangulation.h"

#include "platform/core/largepages.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/property_map.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/spatial_sort.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

namespace terrain::triangulation {

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
struct VertexInfo {
    int32_t index = -1; // the lowest input point at this position
};
// One int per face keeps the faces small: the whole structure is memory-bound.
constexpr int32_t kInHole = -2;
struct FaceInfo {
    int32_t out = -1; // output number; -1 for a face not numbered yet or left out, kInHole inside a hole
};
using Vb = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, K>;
// The info sits above the constraint flags so that both fill the bytes the plain face leaves
// over: the face is no larger than a plain Delaunay one.
using Fb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K, CGAL::Constrained_triangulation_face_base_2<K>>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;
// The same structure built by plain Delaunay insertion: without constraints yet a Delaunay
// triangulation is the constrained one, and its insertion skips the constraint checks.
using DT = CGAL::Delaunay_triangulation_2<K, Tds>;
using Tr2 = CGAL::Triangulation_2<K, Tds>;
using Point = K::Point_2;

struct TBuffer {
    int32_t rows = 0, columns = 0;
    std::vector<std::string> lines;
    std::string joined;
};
TBuffer *g_buffer = nullptr;

void complain(const std::string &text)
{
    if (!g_buffer)
        return;
    if (static_cast<int32_t>(g_buffer->lines.size()) >= g_buffer->rows)
        g_buffer->lines.erase(g_buffer->lines.begin());
    g_buffer->lines.push_back(text.substr(0, static_cast<size_t>(std::max(0, g_buffer->columns))));
}

template <class T>
T *allocate(size_t n)
{
    T *block = static_cast<T *>(std::calloc(n == 0 ? 1 : n, sizeof(T)));
    // The output arrays are written in full at once; their first touch dominates otherwise.
    platform::AdviseLargePages(block, n * sizeof(T));
    return block;
}

int32_t run(const char *switches, const TTriangulationIO &in, TTriangulationIO &out)
{
    const int32_t n = in.numberofpoints;
    if (n < 3 || !in.pointlist) {
        complain("fewer than three points");
        return kTriBadInput;
    }
    for (int32_t i = 0; i < 2 * n; ++i)
        if (!std::isfinite(in.pointlist[i])) {
            complain("a coordinate is not a number");
            return kTriBadInput;
        }
    for (int32_t s = 0; s < 2 * in.numberofsegments; ++s)
        if (!in.segmentlist || in.segmentlist[s] < 0 || in.segmentlist[s] >= n) {
            complain("a segment names no point");
            return kTriBadInput;
        }

    // Inserted along a space-filling curve, each point located from the last: the work of a
    // bulk insertion, but here the lowest of coincident points keeps the vertex. The points
    // travel with their numbers so the sort moves contiguous records. The records live in a
    // malloc'd block: once the points are in, its pages become the corner list of the output
    // (3 corners of at most 2n triangles take no more than n records), so the largest output
    // array costs no fresh memory.
    using Numbered = std::pair<Point, int32_t>;
    static_assert(std::is_trivially_destructible_v<Numbered> && sizeof(Numbered) >= 6 * sizeof(int32_t));
    std::unique_ptr<void, decltype(&std::free)> block(std::malloc(sizeof(Numbered) * static_cast<size_t>(n)), &std::free);
    if (!block)
        throw std::bad_alloc();
    platform::AdviseLargePages(block.get(), sizeof(Numbered) * static_cast<size_t>(n));
    Numbered *const sorted = static_cast<Numbered *>(block.get());
    for (int32_t i = 0; i < n; ++i)
        new (sorted + i) Numbered(Point(in.pointlist[2 * i], in.pointlist[2 * i + 1]), i);
    using SortTraits = CGAL::Spatial_sort_traits_adapter_2<K, CGAL::First_of_pair_property_map<Numbered>>;
    CGAL::spatial_sort(sorted, sorted + n, SortTraits());

    // Handles by point number, wanted only by the constrained segments.
    std::vector<CDT::Vertex_handle> handle(in.numberofsegments > 0 ? static_cast<size_t>(n) : 0);
    CDT cdt;
    {
        DT dt;
        CDT::Face_handle hint;
        for (const Numbered &p : std::span<const Numbered>(sorted, static_cast<size_t>(n))) {
            CDT::Vertex_handle v = dt.insert(p.first, hint);
            if (v->info().index < 0 || p.second < v->info().index)
                v->info().index = p.second;
            if (!handle.empty())
                handle[static_cast<size_t>(p.second)] = v;
            hint = v->face();
        }
        static_cast<Tr2 &>(cdt).swap(dt);
    }
    const size_t distinct = cdt.number_of_vertices();
    for (int32_t s = 0; s < in.numberofsegments; ++s) {
        const auto a = handle[static_cast<size_t>(in.segmentlist[2 * s])];
        const auto b = handle[static_cast<size_t>(in.segmentlist[2 * s + 1])];
        if (a != b)
            cdt.insert_constraint(a, b);
    }
    if (cdt.number_of_vertices() != distinct) {
        complain("constrained segments cross");
        return kTriCrossing;
    }

    // Holes: the faces reached from each hole point without crossing a constraint.
    for (int32_t h = 0; h < in.numberofholes; ++h) {
        const Point p(in.holelist[2 * h], in.holelist[2 * h + 1]);
        CDT::Face_handle start = cdt.locate(p);
        if (start == nullptr || cdt.is_infinite(start)) {
            complain("a hole point lies outside the points");
            return kTriOpenHole;
        }
        if (start->info().out == kInHole)
            continue;
        std::vector<CDT::Face_handle> stack{start};
        start->info().out = kInHole;
        while (!stack.empty()) {
            CDT::Face_handle f = stack.back();
            stack.pop_back();
            for (int k = 0; k < 3; ++k) {
                if (f->is_constrained(k))
                    continue;
                CDT::Face_handle g = f->neighbor(k);
                if (cdt.is_infinite(g)) {
                    complain("a hole is not closed by constrained segments");
                    return kTriOpenHole;
                }
                if (g->info().out != kInHole) {
                    g->info().out = kInHole;
                    stack.push_back(g);
                }
            }
        }
    }

    int32_t count = 0;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        f->info().out = f->info().out == kInHole ? -1 : count++;
    if (count == 0) {
        complain("no triangle");
        return kTriNoTriangle;
    }

    out.numberofpoints = n;
    out.numberofpointattributes = in.numberofpointattributes;
    out.pointlist = allocate<double>(2 * static_cast<size_t>(n));
    std::memcpy(out.pointlist, in.pointlist, sizeof(double) * 2 * static_cast<size_t>(n));
    const size_t attrs = static_cast<size_t>(n) * static_cast<size_t>(std::max(0, in.numberofpointattributes));
    if (attrs > 0 && in.pointattributelist) {
        out.pointattributelist = allocate<double>(attrs);
        std::memcpy(out.pointattributelist, in.pointattributelist, sizeof(double) * attrs);
    }
    // Points keep their numbers (the input order), so the markers are not given back.
    out.numberoftriangles = count;
    out.numberofcorners = 3;
    // A planar triangulation of n points has fewer than 2n triangles, so the corners fit.
    if (3 * sizeof(int32_t) * static_cast<size_t>(count) > sizeof(Numbered) * static_cast<size_t>(n))
        throw std::logic_error("more triangles than a planar triangulation has");
    out.trianglelist = static_cast<int32_t *>(std::realloc(block.get(), 3 * sizeof(int32_t) * static_cast<size_t>(count)));
    if (!out.trianglelist)
        throw std::bad_alloc();
    block.release();
    out.neighborlist = allocate<int32_t>(3 * static_cast<size_t>(count));
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        const int32_t t = f->info().out;
        if (t < 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            out.trianglelist[3 * t + k] = f->vertex(k)->info().index;
            const CDT::Face_handle g = f->neighbor(k);
            // The infinite faces and those left out were never numbered (-1).
            out.neighborlist[3 * t + k] = g->info().out < 0 ? -1 : g->info().out;
        }
    }
    out.numberofsegments = in.numberofsegments;
    if (in.numberofsegments > 0) {
        out.segmentlist = allocate<int32_t>(2 * static_cast<size_t>(in.numberofsegments));
        out.segmentmarkerlist = allocate<int32_t>(static_cast<size_t>(in.numberofsegments));
        std::memcpy(out.segmentlist, in.segmentlist, sizeof(int32_t) * 2 * static_cast<size_t>(in.numberofsegments));
        for (int32_t s = 0; s < in.numberofsegments; ++s)
            out.segmentmarkerlist[s] = in.segmentmarkerlist ? in.segmentmarkerlist[s] : s;
    }
    (void)switches;
    return kTriOk;
}

} // namespace

void _openiobuffer(int32_t rows, int32_t columns)
{
    delete g_buffer;
    g_buffer = new TBuffer;
    g_buffer->rows = std::max(1, rows);
    g_buffer->columns = std::max(1, columns);
}

void _cleariobuffer()
{
    if (g_buffer)
        g_buffer->lines.clear();
}

int32_t _triangulate(const char *switches, TTriangulationIO *in, TTriangulationIO *out, TTriangulationIO *vorout)
{
    if (!g_buffer)
        return kTriNoBuffer;
    if (!in || !out) {
        complain("no in/out record");
        return kTriBadInput;
    }
    if (vorout)
        *vorout = TTriangulationIO{};
    try {
        const int32_t r = run(switches ? switches : "", *in, *out);
        if (r != kTriOk)
            _freetriangleio(out);
        return r;
    } catch (const std::exception &e) {
        _freetriangleio(out);
        complain(e.what());
    } catch (...) {
        _freetriangleio(out);
        complain("triangulation failed");
    }
    return kTriBadInput;
}

void _freetriangleio(TTriangulationIO *io)
{
    if (!io)
        return;
    std::free(io->pointlist);
    std::free(io->pointattributelist);
    std::free(io->pointmarkerlist);
    std::free(io->trianglelist);
    std::free(io->triangleattributelist);
    std::free(io->trianglearealist);
    std::free(io->neighborlist);
    std::free(io->segmentlist);
    std::free(io->segmentmarkerlist);
    std::free(io->holelist);
    std::free(io->regionlist);
    std::free(io->edgelist);
    std::free(io->edgemarkerlist);
    std::free(io->normlist);
    *io = TTriangulationIO{};
}

void _freeiobuffer()
{
    delete g_buffer;
    g_buffer = nullptr;
}

const char *iobuffertext()
{
    if (!g_buffer)
        return "";
    g_buffer->joined.clear();
    for (const std::string &l : g_buffer->lines) {
        if (!g_buffer->joined.empty())
            g_buffer->joined += '\n';
        g_buffer->joined += l;
    }
    return g_buffer->joined.c_str();
}

} // namespace terrain::triangulation
