// Torsion and shear constants of a plane section made of outer contours and holes, by boundary
// elements: the warping function and the two flexure functions are harmonic problems with given
// normal derivatives on the boundary, solved on linear elements of about 3 drawing units with two
// Gauss points each and the logarithmic singularity integrated analytically.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvast {

// One closed contour (the edge after the last vertex returns to the first).
struct TSectionContour {
    std::vector<double> x, y;
    bool hole = false;
};

// The result in this order: centroid, principal angle (radians, in [-pi/4, pi/4]), area,
// principal moments about the axis at theta (Iu) and about the one across it (Iv), torsion
// constant, shear factors, shear centre in the principal frame from the centroid (u, v), section
// moduli, torsion modulus, perimeter of the outer contours.
struct TSectionResult {
    double Xg = 0, Yg = 0, theta = 0, A = 0, Iu = 0, Iv = 0, J = 0, Chix = 0, Chiy = 0, Chixy = 0, Xt = 0, Yt = 0, Wx = 0,
           Wy = 0, Wt = 0, perimeter = 0;
};

enum class TSectionStatus {
    Ok,
    NoContours,   // nothing with 3 vertices or more
    Degenerate,   // no area, no moment, or numbers that have no meaning
    TooManyNodes, // the matrix would not fit: see kMaxSectionNodes
    Singular,     // a pivot of the system below 1e-15
};

inline constexpr double kSectionPoisson = 0.12;
inline constexpr double kSectionElementLength = 3.0;
// The N x N system of doubles: 6000 nodes hold 288 MB.
inline constexpr int kMaxSectionNodes = 6000;

// The element division: every edge of length L is cut into round(L / 3) + 1 equal elements
// (halves to even). Nodes are the vertices, each followed by the division points of its edge.
struct TSectionNodes {
    std::vector<int> count;      // nodes per contour
    std::vector<double> x, y;    // global nodes, contour after contour
    std::vector<double> length;  // element from each node to the next of its contour
    std::vector<double> nx, ny;  // its unit normal, out of the material
};
void ResampleSectionContours(const std::vector<TSectionContour> &contours, TSectionNodes &nodes);

// Contours are turned counter-clockwise first (outer and holes alike), so the drawn direction
// does not matter. Contours of fewer than 3 vertices take no part. nodeCount receives the
// number of boundary nodes (also when the count is refused).
TSectionStatus ComputeTorsionShear(std::vector<TSectionContour> contours, TSectionResult &result, int *nodeCount = nullptr);

// The shear centre of a result in drawing coordinates.
void ShearCentreInDrawing(const TSectionResult &r, double &x, double &y);

} // namespace kelvast
