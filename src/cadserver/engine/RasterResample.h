// Resampling of the background raster, pixel by pixel, without any window: the georeferencing
// dialog and the engine's rotation both run it.
#pragma once

#include "cadserver/engine/BrevoBMP.h"

#include <QString>
#include <functional>

namespace kelvast {

struct TProgressSink;

// Turns the source picture by theta (radians, counter-clockwise in the drawing) into target,
// black where no source pixel falls. (x0, y0) is the lower-left corner of the source in the
// drawing and s the size of a pixel; they come back as the target's corner. The picture turns
// about its own centre, or with aboutCentre that centre itself turns about (cx, cy).
// False, with target and corner untouched, when a side of the result would be under 7 or over
// 10,001 pixels; std::bad_alloc when there is no memory for the result.
bool ResampleRotated(TbrevBMP &source, TbrevBMP &target, double &x0, double &y0, double s, double theta,
                     double cx, double cy, bool aboutCentre, const TProgressSink *progress);

// Gauss-Jordan elimination with full pivoting of the n x n system a (n <= 4) with m right-hand
// sides (m <= 2): a becomes its inverse and b the solutions. False for a pivot under 1e-10 in
// magnitude or a column chosen twice.
bool SolveGaussJordan(double a[][4], int n, double b[][2], int m);

// Fitting the raster onto known points: the working state of one georeferencing. The picked
// points P1..P4 are places on the picture as it lies in the drawing; each Adapt call starts again
// from the state the fit was set up with, so that a failed or refused attempt leaves nothing
// behind.
class TRasterFit
{
public:
    // source: the picture as shown (copied); origin and scale its placement; count picked points
    // (3 or 4; with 3, P4 is a copy of P3).
    TRasterFit(const QImage &source, double x0, double y0, double scale, const double px[4], const double py[4],
               int count);

    // Fits the picture to the real coordinates rx, ry of the picked points: by scale, shift and
    // rotation from P1 and P2, and with deform the remaining distortion at P3 (and P4). False
    // when it cannot be done or the user refused the deformation; the result is then left as it
    // was before.
    bool Adapt(const double rx[4], const double ry[4], bool deform);

    // The Yes/No question with the deformation report (true: go on), the error box, and the
    // progress of the resampling. Without Confirm the deformation is applied.
    std::function<bool(const QString &)> Confirm;
    std::function<void(const QString &)> Error;
    const TProgressSink *Progress = nullptr;

    int32_t Count = 3;
    // The result of the last successful Adapt (the starting placement until then).
    QImage Result;
    double X0 = 0, Y0 = 0, Scale = 1;

private:
    bool deformThreePoints(TbrevBMP &source, TbrevBMP &target, double x0, double y0, double s,
                           const double rx[4], const double ry[4], double p3x, double p3y);
    bool deformFourPoints(TbrevBMP &source, TbrevBMP &target, double x0, double y0, double s,
                          const double rx[4], const double ry[4], double p3x, double p3y, double p4x, double p4y);
    bool confirmDeformation(const double rx[4], const double ry[4], double p3x, double p3y);

    QImage m_source;
    double m_x0, m_y0, m_scale;
    double m_px[4], m_py[4];
};

} // namespace kelvast
